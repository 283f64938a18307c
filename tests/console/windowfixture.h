// SPDX-License-Identifier: GPL-3.0-or-later
// What the window's tests share: a clock they set, a shown window, the
// window idle as a test starts and the outcome text of a code.
#pragma once

#include "Test1.h"
#include "Test1frame.h"
#include "Test1state.h"
#include "expectedwindow.h"
#include "fakeqorvex.h"
#include "memo.h"
#include "platform.h"
#include "textview.h"
#include "tickclock.h"

#include <QCheckBox>
#include <QLocale>
#include <memory>

// The operations' clock while it lives: time stands still until the test
// moves it on, so that a call takes exactly as long as the test says.
class steppedclock
{
public:
    steppedclock()
    {
        tickclock::settickssource([this] { return ticks; });
    }
    ~steppedclock() { tickclock::settickssource({}); }
    steppedclock(const steppedclock &) = delete;
    steppedclock &operator=(const steppedclock &) = delete;
    void advance(int64_t milliseconds) { ticks += milliseconds; }

private:
    int64_t ticks = 1000000;
};

// A window made and shown for the tests of one class, which hold it as a
// member: it is made with them, after the application, and goes with them.
inline std::unique_ptr<TForm1> shownwindow()
{
    auto form = std::make_unique<TForm1>();
    form->show();
    return form;
}

// The outcome box's text for code as the window shows it: its decimal (a
// Delete File code unsigned), a blank and the system's text for it.
inline QString withmessage(qint64 shown)
{
    return QString::number(shown) + u' ' +
           QString::fromUtf8(platform::systemmessage(static_cast<uint32_t>(shown)));
}

// The window idle as a test starts: the scripted library fresh, no cancel
// request, resultbuffer, Memo2 and the log empty, the callback on, the C
// locale for the rate.
inline void idlewindow(TForm1 &form)
{
    fakeqorvex::reset();
    resultbuffer.clear();
    cancelrequested = false;
    QLocale::setDefault(QLocale::c());
    form.CheckBox1->setChecked(true);
    form.Memo2->clear();
    form.Memo3->clear();
    form.refreshcontrols();
}
