// A cancel answered at the first, a middle and the last progress call of
// every operation: QV_CANCELLED at once, and nothing changed or left.
#include "operations.h"

#include <algorithm>

namespace qvcheck {

namespace {

enum class moment
{
    first,
    middle,
    last
};

const bytes previous{'p', 'r', 'e', 'v', 'i', 'o', 'u', 's'};

std::string expectation(operation op, moment when)
{
    const std::string stopped = "1223, stopped at the cancel";
    switch (op) {
    case operation::encodefile:
    case operation::decodefile:
        return stopped + ", destination untouched, nothing left behind";
    case operation::deletefile:
        return stopped + ", file still there";
    case operation::decodestream:
        // At the last call the whole input is authenticated: the output may
        // already hold it.
        return when == moment::last ? stopped : stopped + ", output empty";
    case operation::encodememory:
    case operation::decodememory:
        return stopped + ", output zeroed";
    default:
        return stopped;
    }
}

observation cancelled(context &c, operation op, moment when)
{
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

    if (op == operation::encodefile || op == operation::decodefile)
        writefile(c.file("destination"), previous);
    const callresult result = invoke(c, op, samplefor(c, op), record.callback());

    const bool asked =
        std::any_of(record.calls.begin(), record.calls.end(), [](auto &k) { return k.cancelled; });
    std::string got = code(result.rc) + ", " +
                      (!asked                     ? "no call to cancel at"
                       : record.stoppedatcancel() ? "stopped at the cancel"
                                                  : "went on after the cancel");
    const auto left = entries(c.folder);
    switch (op) {
    case operation::encodefile:
    case operation::decodefile:
        got +=
            readfile(c.file("destination")) == previous ? ", destination untouched" : ", destination changed";
        got += left == std::vector<std::string>{"destination", "source"} ? ", nothing left behind"
                                                                         : ", left " + joined(left);
        break;
    case operation::deletefile:
        got += left == std::vector<std::string>{"source"} ? ", file still there" : ", left " + joined(left);
        break;
    case operation::decodestream:
        if (when != moment::last)
            got += result.output.empty() ? ", output empty"
                                         : ", " + std::to_string(result.output.size()) + " bytes written";
        break;
    case operation::encodememory:
    case operation::decodememory:
        got += std::all_of(result.output.begin(), result.output.end(), [](uint8_t b) { return b == 0; })
                   ? ", output zeroed"
                   : ", output not zeroed";
        break;
    default:
        break;
    }
    return {got, ""};
}

} // namespace

void addcancels(std::vector<testcase> &table)
{
    const std::pair<moment, const char *> moments[] = {
        {moment::first, "first call"}, {moment::middle, "a middle call"}, {moment::last, "last call"}};
    for (const operationrow &row : operations())
        for (const auto &[when, label] : moments) {
            const operation op = row.op;
            const moment at = when;
            table.push_back({std::string("cancel, ") + row.label + ", " + label, expectation(op, at),
                             row.needs, "", [op, at](context &c) { return cancelled(c, op, at); }});
        }
}

} // namespace qvcheck
