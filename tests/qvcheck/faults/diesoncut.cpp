// SPDX-License-Identifier: GPL-3.0-or-later
// A stream of the header alone crashes the decoder, and one of the minimum
// size never returns.
#include "fault.h"

#include <chrono>
#include <thread>

namespace {
struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        auto rc = forward(arguments...);
        if constexpr (which == qv::entrypoint::decodeStream_qv) {
            qv_stream *input = *fault::nth<0>(arguments...);
            const int64_t size = input->size(input);
            if (size == QV_FILEHEADER_LENGTH)
                rc = fault::isempty(nullptr);
            while (size == QV_MINIMUM_ENCODED_SIZE)
                std::this_thread::sleep_for(std::chrono::hours(1));
        }
        return rc;
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
