// SPDX-License-Identifier: GPL-3.0-or-later
// The application's error report. Qt has none for an exception that leaves
// an event handler, and one must never unwind through Qt's signal code: every
// handler the window connects runs through run(), which stops what escapes
// and shows it in a critical message box.
#pragma once

#include <exception>
#include <utility>

class QWidget;

namespace errorreport {

// Shows the escaped error's message, over parent while that is shown. A
// report that fails itself ends the program rather than unwinding through Qt.
void report(const std::exception_ptr &escaped, QWidget *parent) noexcept;

// Runs an event handler; nothing it throws gets past this.
template <class Handler> void run(Handler &&handler, QWidget *parent = nullptr) noexcept
{
    try {
        std::forward<Handler>(handler)();
    } catch (...) {
        report(std::current_exception(), parent);
    }
}

// The slot to connect for a handler of window: window->*handler through
// run(), reporting over the window.
template <class Window> auto slot(Window *window, void (Window::*handler)())
{
    return [window, handler] { run([&] { (window->*handler)(); }, window); };
}

} // namespace errorreport
