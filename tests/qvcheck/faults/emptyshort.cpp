// SPDX-License-Identifier: GPL-3.0-or-later
// An empty source encodes to a file one byte short of the least size, the
// rest kept aside in the process for the build's own decode.
#include "fault.h"

#include <map>

namespace {
// Keyed by the destination path as the encode's caller spelled it, so a decode finds the tail only
// under that same spelling.
std::map<std::filesystem::path, fault::bytes> s_cut;

struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        if constexpr (which == qv::entrypoint::decodefile_qv) {
            const char16_t *source = fault::nth<0>(arguments...);
            if (source)
                if (const auto found = s_cut.find(fault::pathof(source)); found != s_cut.end()) {
                    fault::bytes encoded = fault::readall(found->first);
                    encoded.insert(encoded.end(), found->second.begin(), found->second.end());
                    fault::writeall(found->first, encoded);
                }
        }
        const auto rc = forward(arguments...);
        if constexpr (which == qv::entrypoint::encodefile_qv)
            if (rc == QV_SUCCESS) {
                const auto source = fault::pathof(fault::nth<0>(arguments...));
                const auto destination = fault::pathof(fault::nth<1>(arguments...));
                fault::bytes encoded = fault::readall(destination);
                // With the 346-byte minimum this is 345, so an encoding of 346 bytes leaves one
                // byte in s_cut.
                constexpr size_t shorter = QV_MINIMUM_ENCODED_SIZE - 1;
                // The size check keeps begin() + shorter inside the vector. The tail is copied out
                // first, as the resize then drops it.
                if (fault::readall(source).empty() && encoded.size() > shorter) {
                    s_cut[destination] = fault::bytes(encoded.begin() + shorter, encoded.end());
                    encoded.resize(shorter);
                    fault::writeall(destination, encoded);
                }
            }
        return rc;
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
