// SPDX-License-Identifier: GPL-3.0-or-later
// A memory encode whose length ends one short of a 16-byte block writes
// the byte after the length.
#include "fault.h"

namespace {
struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        const auto rc = forward(arguments...);
        if constexpr (which == qv::entrypoint::encodeMemory_qv) {
            using at = fault::shapeof<which>;
            const uint32_t length = fault::nth<at::length>(arguments...);
            if (rc == QV_SUCCESS && length % 16 == 15)
                fault::nth<at::output>(arguments...)[length] ^= 0xFF;
        }
        return rc;
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
