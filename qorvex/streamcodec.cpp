// encodeStream_qv and decodeStream_qv. The caller's stream functions are
// called on the calling thread only, in order; the workers only seal and
// open records in buffers.
#include "codec.h"
#include "crypto.h"
#include "pipeline.h"
#include "progress.h"
#include "workerpool.h"

namespace qv {

namespace {

bool usable(qv_stream **input, qv_stream **output)
{
    if (!input || !output || !*input || !*output || *input == *output)
        return false;
    const qv_stream *in = *input;
    return in->read && in->seek && in->size && (*output)->write;
}

int readall(qv_stream *stream, uint8_t *buffer, size_t length)
{
    while (length > 0) {
        const int64_t got = stream->read(stream, buffer, static_cast<int64_t>(length));
        // An end before the size said is as bad as an error.
        if (got <= 0 || static_cast<uint64_t>(got) > length)
            return QV_ACCESS_DENIED;
        buffer += got;
        length -= static_cast<size_t>(got);
    }
    return QV_SUCCESS;
}

int writeall(qv_stream *stream, const uint8_t *buffer, size_t length)
{
    while (length > 0) {
        const int64_t put = stream->write(stream, buffer, static_cast<int64_t>(length));
        if (put <= 0 || static_cast<uint64_t>(put) > length)
            return QV_DISK_FULL;
        buffer += put;
        length -= static_cast<size_t>(put);
    }
    return QV_SUCCESS;
}

class streamrecords final : public recordio
{
public:
    // A null output only checks the records.
    streamrecords(qv_stream *in, qv_stream *out) : in(in), out(out) {}

    bool concurrentload() const override { return false; }
    int load(uint64_t, uint8_t *buffer, size_t length) override { return readall(in, buffer, length); }
    int store(uint64_t, const uint8_t *buffer, size_t length) override
    {
        return out ? writeall(out, buffer, length) : QV_SUCCESS;
    }

private:
    qv_stream *in;
    qv_stream *out;
};

// The whole input, wherever its position stood.
int rewind(qv_stream *in, int64_t &size)
{
    size = in->size(in);
    return size >= 0 && in->seek(in, 0, QV_SEEK_SET) == 0 ? QV_SUCCESS : QV_ACCESS_DENIED;
}

} // namespace

int encodestream(qv_stream **input, qv_stream **output, const secret &password, qv_progress callback,
                 const encoding &how)
{
    if (!usable(input, output))
        return QV_INVALID_PARAMETER;
    qv_stream *in = *input;
    qv_stream *out = *output;
    int64_t size = 0;
    int rc = rewind(in, size);
    if (rc != QV_SUCCESS)
        return rc;

    progress report(callback, static_cast<uint64_t>(size));
    if (report.report(0))
        return QV_CANCELLED;
    workerpool pool(workercount());
    format::parameters params{how.chunksize, how.kdf, {}};
    crypto::randombytes(params.salt.data(), params.salt.size());
    format::keys keys;
    if ((rc = format::derivekeys(password, params, pool, keys)) != QV_SUCCESS)
        return rc;
    const format::prefix prefix = format::buildprefix(params, keys);
    if ((rc = writeall(out, prefix.data(), prefix.size())) != QV_SUCCESS)
        return rc;

    const auto layout = format::layout::forpayload(params.chunksize, report.total());
    streamrecords io(in, out);
    rc = runrecords({layout, keys.payload.data(), true, [](uint64_t n) { return n; }}, io, pool, report);
    if (rc == QV_SUCCESS && report.report(report.total()))
        rc = QV_CANCELLED;
    return rc;
}

int decodestream(qv_stream **input, qv_stream **output, const secret &password, qv_progress callback)
{
    if (!usable(input, output))
        return QV_INVALID_PARAMETER;
    qv_stream *in = *input;
    qv_stream *out = *output;
    int64_t size = 0;
    int rc = rewind(in, size);
    if (rc != QV_SUCCESS)
        return rc;

    format::prefix prefix;
    format::parameters params;
    if (static_cast<uint64_t>(size) < prefix.size())
        return QV_INVALID_DATA;
    if ((rc = readall(in, prefix.data(), prefix.size())) != QV_SUCCESS ||
        (rc = format::readprefix(prefix, params)) != QV_SUCCESS)
        return rc;
    const auto layout = format::layout::forencoded(params.chunksize, static_cast<uint64_t>(size));
    if (!layout)
        return QV_INVALID_DATA;

    progress report(callback, static_cast<uint64_t>(size));
    if (report.report(0))
        return QV_CANCELLED;
    workerpool pool(workercount());
    format::keys keys;
    if ((rc = format::derivekeys(password, params, pool, keys)) != QV_SUCCESS)
        return rc;
    if (!format::authentic(prefix, keys))
        return QV_INVALID_PASSWORD;

    // A stream cannot be taken back, so the records are read twice: all of
    // them are authenticated before the first byte goes to the output. Each
    // pass counts for half of the progress.
    const uint64_t total = report.total();
    streamrecords check(in, nullptr);
    const auto firsthalf = [](uint64_t n) { return (format::prefixlength + n) / 2; };
    rc = runrecords({*layout, keys.payload.data(), false, firsthalf}, check, pool, report);
    if (rc != QV_SUCCESS)
        return rc;
    if (in->seek(in, format::prefixlength, QV_SEEK_SET) != static_cast<int64_t>(format::prefixlength))
        return QV_ACCESS_DENIED;
    streamrecords write(in, out);
    const auto secondhalf = [total](uint64_t n) { return (total + format::prefixlength + n) / 2; };
    rc = runrecords({*layout, keys.payload.data(), false, secondhalf}, write, pool, report);
    if (rc == QV_SUCCESS && report.report(total))
        rc = QV_CANCELLED;
    return rc;
}

} // namespace qv
