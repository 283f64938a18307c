// SPDX-License-Identifier: GPL-3.0-or-later
// A delete that succeeds leaves an empty file under the name of its
// rename behind, as one that removes the wrong name would.
#include "fault.h"

#include <fstream>

namespace {
struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        const auto rc = forward(arguments...);
        if constexpr (fault::removes<which>)
            if (rc == QV_SUCCESS)
                std::ofstream(fault::pathof(fault::nth<0>(arguments...)).parent_path() /
                              ".qvdelete0123456789abcdef01234567");
        return rc;
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
