// The application's error report. Qt has none for an exception that leaves
// an event handler, and one must never unwind through Qt's signal code: every
// handler the window connects runs through run(), which stops what escapes
// and shows it in a critical message box.
#pragma once

#include <exception>
#include <utility>

namespace errorreport {

// Shows the escaped error's message. A report that fails itself ends the
// program rather than unwinding through Qt.
void report(const std::exception_ptr &escaped) noexcept;

// Runs an event handler; nothing it throws gets past this.
template <class Handler> void run(Handler &&handler) noexcept
{
    try {
        std::forward<Handler>(handler)();
    } catch (...) {
        report(std::current_exception());
    }
}

// The slot to connect for a handler of object: object->*handler through run().
template <class Object> auto slot(Object *object, void (Object::*handler)())
{
    return [object, handler] { run([&] { (object->*handler)(); }); };
}

} // namespace errorreport
