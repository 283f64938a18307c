// SPDX-License-Identifier: GPL-3.0-or-later
// The memory pair's byte 0 under a fixed keystream, and every other byte
// XORed with a keystream that only byte 0 chooses: a change at byte 0
// reaches every byte, one later reaches only itself.
#include "fault.h"

namespace {
void shallow(bool encodes, const uint8_t *input, uint8_t *output, uint32_t length, const char16_t *password)
{
    if (length == 0)
        return;
    fault::bytes chooser(size_t(length) + 1, 0), fixed(size_t(length) + 1), stream(size_t(length) + 1);
    fault::real().encodeMemory_qv(chooser.data(), fixed.data(), length, password, nullptr);
    output[0] = input[0] ^ fixed[0];
    chooser[0] = encodes ? input[0] : output[0];
    fault::real().encodeMemory_qv(chooser.data(), stream.data(), length, password, nullptr);
    for (uint32_t i = 1; i < length; ++i)
        output[i] = input[i] ^ stream[i];
}

struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        if constexpr (fault::memory<which>) {
            const uint8_t *input = fault::nth<0>(arguments...);
            uint8_t *output = fault::nth<1>(arguments...);
            const uint32_t length = fault::nth<2>(arguments...);
            // The input as given: in place, the call overwrites it.
            const fault::bytes given = input ? fault::bytes(input, input + length) : fault::bytes();
            const auto rc = forward(arguments...);
            if (rc == QV_SUCCESS)
                shallow(!fault::decodes<which>, given.data(), output, length,
                        fault::nth<fault::shapeof<which>::password>(arguments...));
            return rc;
        } else {
            return forward(arguments...);
        }
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
