// SPDX-License-Identifier: GPL-3.0-or-later
// An encoded stream begins "veltrane4K", its first letter in lower case,
// which the build's own decodeStream_qv reads back: a stream's encoded
// form is not a file's.
#include "fault.h"

namespace {
bool usable(qv_stream **input, qv_stream **output, const char16_t *password)
{
    return input && *input && output && *output && *input != *output && (*input)->read && (*input)->seek &&
           (*input)->size && (*output)->write && password;
}

struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        if constexpr (fault::streams<which>) {
            qv_stream **input = fault::nth<0>(arguments...), **output = fault::nth<1>(arguments...);
            const char16_t *password = fault::nth<2>(arguments...);
            const qv_progress callback = fault::nth<3>(arguments...);
            if (usable(input, output, password)) {
                if constexpr (fault::decodes<which>) {
                    fault::bytes encoded = fault::readall(*input);
                    if (!encoded.empty() && encoded[0] == 'v') {
                        encoded[0] = 'V';
                        fault::bufferstream fixed(std::move(encoded));
                        qv_stream *from = &fixed;
                        return forward(&from, output, password, callback);
                    }
                } else {
                    // Made into a stream of the build's own, then written to the caller's.
                    fault::bufferstream made;
                    qv_stream *into = &made;
                    const auto rc = forward(input, &into, password, callback);
                    if (rc == QV_SUCCESS) {
                        made.bytes.at(0) = 'v';
                        const int64_t size = int64_t(made.bytes.size());
                        if ((*output)->write(*output, made.bytes.data(), size) != size)
                            return int32_t(QV_DISK_FULL);
                    }
                    return rc;
                }
            }
        }
        return forward(arguments...);
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
