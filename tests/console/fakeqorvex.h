// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for the library's functions, every one of qorvexentrypoints.h,
// that tests script: the code to return, the progress to report, whether to
// honour a cancel answer and the output to write; and a record of what each
// call was given.
#pragma once

#include "qorvex.h"

#include <QByteArray>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fakeqorvex {

struct step
{
    uint64_t done;
    uint64_t total;
};

// What the coming calls do; reset() restores these defaults.
struct script
{
    int32_t code = QV_SUCCESS;
    // Reported in order, when the call is given a callback.
    std::vector<step> progress;
    // Stop with QV_CANCELLED at the first cancel answer.
    bool honourcancel = true;
    // Written to the output stream, or to the output buffer up to length + 1
    // bytes, when the call is not cancelled.
    QByteArray output;
    // Runs inside the call: after the first progress report, or at its start
    // when there is none.
    std::function<void()> during;
    // Stream functions, once the output is written: gets the caller's two
    // variables, to swap them or to change the streams they hold.
    std::function<void(qv_stream **input, qv_stream **output)> streams;
};

struct call
{
    std::string function;
    // deletefile_qv's path is its source.
    std::u16string source;
    std::u16string destination;
    std::u16string password;
    // True when any text pointer was null.
    bool nulltext = false;
    // The whole input stream or the input buffer's length bytes.
    QByteArray input;
    // Stream functions: the input stream's position when the call began.
    int64_t inputposition = -1;
    uint32_t length = 0;
    bool callback = false;
    // The cancel answer the callback gave to each report.
    std::vector<bool> cancels;
};

script &next();
const std::vector<call> &calls();
void reset();

} // namespace fakeqorvex
