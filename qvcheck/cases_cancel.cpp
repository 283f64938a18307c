// SPDX-License-Identifier: GPL-3.0-or-later
// A cancel answered at the first, a middle and the last progress call of
// every operation: QV_CANCELLED at once, and nothing changed or left.
#include "operations.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace qvcheck {

namespace {

enum class moment
{
    first,
    middle,
    last
};

std::string expectation(qv::entrypoint op, moment when)
{
    using qv::entrypoint;
    const std::string stopped = "1223, stopped at the cancel";
    switch (op) {
    case entrypoint::encodefile_qv:
    case entrypoint::decodefile_qv:
        return stopped + ", destination untouched, nothing left behind";
    case entrypoint::deletefile_qv:
        return stopped + ", file still there";
    case entrypoint::decodeStream_qv:
        // At the last call the whole input is authenticated: the output may
        // already hold it.
        return when == moment::last ? stopped : stopped + ", output empty";
    case entrypoint::encodeMemory_qv:
    case entrypoint::decodeMemory_qv:
        return stopped + ", output zeroed";
    case entrypoint::encodeStream_qv:
        return stopped;
    }
    throw std::logic_error("an entry point outside the list");
}

// What the expectation above rests on.
std::vector<std::string_view> promisesof(qv::entrypoint op, moment when)
{
    using qv::entrypoint;
    std::vector<std::string_view> ids{"cancel.stops"};
    const auto family = qv::infoof(op).family;
    if (family == qv::family::file && when == moment::last)
        ids.push_back("progress.beforename");
    if (op == entrypoint::encodefile_qv || op == entrypoint::decodefile_qv)
        ids.push_back("encodefile.atomic");
    else if (op == entrypoint::deletefile_qv)
        ids.push_back("deletefile.cancel");
    else if (op == entrypoint::decodeStream_qv && when != moment::last)
        ids.push_back("stream.authenticatedfirst");
    else if (family == qv::family::memory)
        ids.push_back("memorypair.cancelzero");
    return ids;
}

observation cancelled(context &c, qv::entrypoint op, moment when)
{
    using qv::entrypoint;
    progressrecord record;
    record.cancelwhen = [when](uint64_t done, uint64_t total) {
        return when == moment::first  ? done == 0
               : when == moment::last ? done == total
                                      : done > 0 && done < total;
    };
    // Slower than the interval between reports, so that the work between
    // the ends gets reports to cancel at.
    if (when == moment::middle)
        record.delay = std::chrono::milliseconds(35);

    if (op == entrypoint::encodefile_qv || op == entrypoint::decodefile_qv)
        writefile(c.file("destination"), previous);
    const bytes &input = samplefor(c, op);
    const callresult result = invoke(c, op, input, record.callback());

    const bool asked =
        std::any_of(record.calls.begin(), record.calls.end(), [](auto &k) { return k.cancelled; });
    // Whether a middle report was owed rests on how long the call worked,
    // which the cadence cases judge on an input sized for it: here a call
    // without one has nothing to cancel at.
    if (!asked && when == moment::middle && result.rc == QV_SUCCESS)
        return {"", "", "no middle report to cancel at (the cadence cases judge whether one was owed)"};
    std::string got = code(result.rc) + ", " +
                      (!asked                     ? "no call to cancel at"
                       : record.stoppedatcancel() ? "stopped at the cancel"
                                                  : "went on after the cancel");
    const auto left = entries(c.folder);
    switch (op) {
    case entrypoint::encodefile_qv:
    case entrypoint::decodefile_qv:
        got +=
            readfile(c.file("destination")) == previous ? ", destination untouched" : ", destination changed";
        got += left == std::vector<std::string>{"destination", "source"} ? ", nothing left behind"
                                                                         : ", left " + joined(left);
        break;
    case entrypoint::deletefile_qv:
        got += left == std::vector<std::string>{"source"} ? ", file still there" : ", left " + joined(left);
        break;
    case entrypoint::decodeStream_qv:
        if (when != moment::last)
            got += result.output.empty() ? ", output empty"
                                         : ", " + std::to_string(result.output.size()) + " bytes written";
        break;
    case entrypoint::encodeMemory_qv:
    case entrypoint::decodeMemory_qv:
        got += std::all_of(result.output.begin(), result.output.end(), [](uint8_t b) { return b == 0; })
                   ? ", output zeroed"
                   : ", output not zeroed";
        break;
    case entrypoint::encodeStream_qv:
        break;
    }
    return {got, "", ""};
}

} // namespace

void addcancels(std::vector<testcase> &table)
{
    struct momentrow
    {
        moment when;
        const char *id;
        const char *label;
    };
    const momentrow moments[] = {{moment::first, "first", "first call"},
                                 {moment::middle, "middle", "a middle call"},
                                 {moment::last, "last", "last call"}};
    for (const operationrow &row : operations())
        for (const momentrow &m : moments) {
            const qv::entrypoint op = row.op;
            const moment at = m.when;
            table.push_back({"cancel." + row.id + "." + m.id, "cancel, " + row.label + ", " + m.label,
                             expectation(op, at), row.needs, "",
                             [op, at](context &c) { return cancelled(c, op, at); }, promisesof(op, at)});
        }
}

} // namespace qvcheck
