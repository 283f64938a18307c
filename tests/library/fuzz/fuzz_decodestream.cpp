// Any bytes as an encoded stream: decodeStream_qv answers with one of its
// codes and, unless it succeeds, writes nothing to the output.
#include "bytestream.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    qv::bytestream<std::vector<uint8_t>> in, out;
    in.bytes.assign(data, data + size);
    in.position = int64_t(size / 2);
    qv_stream *inp = &in, *outp = &out;
    const int32_t rc = decodeStream_qv(&inp, &outp, u"fuzz", nullptr);
    if (rc != QV_SUCCESS && rc != QV_INVALID_DATA && rc != QV_INVALID_PASSWORD && rc != QV_NOT_ENOUGH_MEMORY)
        std::abort();
    if (rc != QV_SUCCESS && !out.bytes.empty())
        std::abort();
    if (inp != &in || outp != &out)
        std::abort();
    return 0;
}
