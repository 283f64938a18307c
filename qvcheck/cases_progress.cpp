// SPDX-License-Identifier: GPL-3.0-or-later
// Progress of every operation: the first call at 0, done never going
// back, every total the input's size and the last call at it.
#include "operations.h"

namespace qvcheck {

void addprogress(std::vector<testcase> &table)
{
    for (const operationrow &row : operations()) {
        const qv::entrypoint op = row.op;
        // Its callback takes its time, as one that pumps an event loop does.
        std::vector<std::string_view> promises{"progress.thread", "progress.first", "progress.counts",
                                               "progress.last", "progress.eventloop"};
        if (op == qv::entrypoint::decodeStream_qv)
            promises.push_back("stream.halfprogress");
        if (op == qv::entrypoint::deletefile_qv)
            promises.push_back("deletefile.progress");
        table.push_back({"progress." + row.id, "progress, " + row.label, "0, from 0 to total, never back",
                         row.needs, "",
                         [op](context &c) {
                             const bytes &input = samplefor(c, op);
                             progressrecord record;
                             // Slower than the interval between reports, so that
                             // there are several between the ends, each recorded:
                             // one step back among them is a fault.
                             record.delay = std::chrono::milliseconds(35);
                             const int64_t rc = invoke(c, op, input, record.callback()).rc;
                             return observation{code(rc) + ", " + record.shape(input.size()),
                                                std::to_string(record.calls.size()) + " calls", ""};
                         },
                         promises});
    }
}

} // namespace qvcheck
