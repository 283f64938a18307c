// SPDX-License-Identifier: GPL-3.0-or-later
// The frame every library operation runs in: progress, cancel, timing, the
// common report lines and the closing with its outcome (Test1frame.cpp).
// Its steps are members of TForm1 (Test1.h). An operation is a handler that
// starts with an operationscope and puts these steps in its own order:
//   reset, busy:  beginoperation(which)
//   hourglass:    showhourglass()
//   messages:     QCoreApplication::processEvents()
//   choice:       choosecallback()
//   lines:        addlogline(...)
//   call:         starttick = tickclock::now(); code = ..._qv(...);
//                 endtick = tickclock::now();
//   after it:     addtiminglines(size, operation)
// Its protected part runs through runprotected(), with the finishoperation
// of its family as the closing.
#pragma once

#include "qorvex.h"

#include <QString>
#include <cstdint>

// The library's progress callback: shows done of total on ProgressBar1 (a
// 64-bit total scaled into the bar's 32-bit range), answers cancelrequested,
// and lets pending events run once. Reaches the window through Form1.
void progresscallback(uint64_t done, uint64_t total, qv_bool *cancel) noexcept;

// An operation's protected part: closing runs whether body returns or
// throws, and what body threw goes on after the closing (to the handler's
// errorreport::run). The memory operations catch inside body instead, as
// they discard such errors.
template <class Body, class Closing> void runprotected(Body &&body, Closing &&closing)
{
    try {
        body();
    } catch (...) {
        closing();
        throw;
    }
    closing();
}

// The codes the frame shows of its own: nocode when the protected part
// failed before the library call returned, cancelledcode in place of the
// library's when the user asked to cancel.
inline constexpr int32_t nocode = -1;
// 240 is Windows' code for a cancelled session, which the system's message
// table explains.
inline constexpr int32_t cancelledcode = 240;

// The call was stopped by the user: a cancel was requested and the library
// did not return 0. A call that returned 0 did all of its work, however late
// the request came.
bool stoppedbycancel(int64_t code);

inline const QString latecanceltext = QStringLiteral("The cancel came after the work had completed.");
