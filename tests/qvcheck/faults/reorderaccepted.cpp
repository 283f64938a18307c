// SPDX-License-Identifier: GPL-3.0-or-later
// Records are not bound to their place: one repeated, or two swapped, still
// decode.
#include "fault.h"

#include <algorithm>

namespace {
bool reordered(const fault::bytes &e, const char16_t *password)
{
    using fault::prefix, fault::record;
    // Only whole records count, so a shorter last one is never compared or moved. The size test
    // keeps the unsigned subtraction from wrapping on input shorter than the prefix.
    const size_t full = e.size() > prefix ? (e.size() - prefix) / record : 0;
    const auto at = [](size_t i) { return std::ptrdiff_t(prefix + i * record); };
    for (size_t i = 0; i < full; ++i)
        for (size_t j = i + 1; j < full; ++j) {
            // Two equal records pass for a repeat without a decode.
            if (std::equal(e.begin() + at(i), e.begin() + at(i + 1), e.begin() + at(j)))
                return true;
            // Each pair starts from a fresh copy, so just one swap is undone: order 0, 2, 1 is
            // found at i = 1, j = 2, but 1, 2, 0 is not. Four distinct records cost up to six
            // decodes, whose output is dropped.
            fault::bytes swapped = e;
            std::swap_ranges(swapped.begin() + at(i), swapped.begin() + at(i + 1), swapped.begin() + at(j));
            fault::bufferstream in(std::move(swapped)), out;
            qv_stream *input = &in, *output = &out;
            if (fault::real().decodeStream_qv(&input, &output, password, nullptr) == QV_SUCCESS)
                return true;
        }
    return false;
}

struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        auto rc = forward(arguments...);
        if constexpr (fault::decodes<which> && !fault::memory<which>)
            if (rc == QV_INVALID_DATA && reordered(fault::inputof<which>(fault::nth<0>(arguments...)),
                                                   fault::nth<fault::shapeof<which>::password>(arguments...)))
                rc = QV_SUCCESS;
        return rc;
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
