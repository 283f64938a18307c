// SPDX-License-Identifier: GPL-3.0-or-later
// One input under one password always encodes the same, in a file and in
// a stream.
#include "fault.h"

#include <string>

namespace {
// Remembers one encoding, shared by file and stream calls: a file encode and then a stream encode
// of the same input and password give the same bytes. Another input or password replaces it, so
// after A, B, A the second A gets a new output.
fault::bytes samesalt(const fault::bytes &input, const char16_t *password, const fault::bytes &encoded)
{
    static fault::bytes lastinput, lastoutput;
    static std::u16string lastpassword;
    // An empty lastoutput means nothing is remembered yet. Without this test, a first call with
    // empty input and an empty password would match the initial values and return no bytes.
    if (!lastoutput.empty() && input == lastinput && lastpassword == password)
        return lastoutput;
    lastinput = input;
    lastpassword = password;
    lastoutput = encoded;
    return encoded;
}

// Made into a stream of the build's own, then written to the caller's.
int32_t samesaltstream(qv_stream **input, qv_stream **output, const char16_t *password, qv_progress callback)
{
    if (!input || !*input || !output || !*output || *input == *output || !(*output)->write || !password)
        return fault::real().encodeStream_qv(input, output, password, callback);
    fault::bufferstream made;
    qv_stream *into = &made;
    const int32_t rc = fault::real().encodeStream_qv(input, &into, password, callback);
    if (rc == QV_SUCCESS) {
        const fault::bytes out = samesalt(fault::readall(*input), password, made.bytes);
        // A write that takes fewer bytes than offered, or fails, is answered as a full disk.
        if ((*output)->write(*output, out.data(), int64_t(out.size())) != int64_t(out.size()))
            return QV_DISK_FULL;
    }
    return rc;
}

struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        if constexpr (which == qv::entrypoint::encodeStream_qv) {
            return samesaltstream(arguments...);
        } else {
            const auto rc = forward(arguments...);
            if constexpr (which == qv::entrypoint::encodefile_qv)
                if (rc == QV_SUCCESS) {
                    const auto source = fault::pathof(fault::nth<0>(arguments...));
                    const auto destination = fault::pathof(fault::nth<1>(arguments...));
                    const auto password = fault::nth<fault::shapeof<which>::password>(arguments...);
                    fault::writeall(destination,
                                    samesalt(fault::readall(source), password, fault::readall(destination)));
                }
            return rc;
        }
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
