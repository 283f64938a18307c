// SPDX-License-Identifier: GPL-3.0-or-later
// encodeStream_qv and decodeStream_qv. The caller's stream functions are
// called on the calling thread only, in order; the workers only seal and
// open records in buffers.
#include "codec.h"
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

// The whole count in as many reads as it takes; an end before the size
// said is as bad as an error.
int readall(qv_stream *stream, uint8_t *buffer, size_t length)
{
    while (length > 0) {
        const int64_t done = stream->read(stream, buffer, static_cast<int64_t>(length));
        if (done <= 0 || static_cast<uint64_t>(done) > length)
            return QV_ACCESS_DENIED;
        buffer += done;
        length -= static_cast<size_t>(done);
    }
    return QV_SUCCESS;
}

// A write takes all it is given or fails: one that takes less is a full
// output, and no further call of it is made.
int writeall(qv_stream *stream, const uint8_t *buffer, size_t length)
{
    const auto count = static_cast<int64_t>(length);
    return length == 0 || stream->write(stream, buffer, count) == count ? QV_SUCCESS : QV_DISK_FULL;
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

// Checks the arguments and rewinds the input: the whole of it counts,
// wherever its position stood.
int open(qv_stream **input, qv_stream **output, qv_stream *&in, qv_stream *&out, int64_t &size)
{
    if (!usable(input, output))
        return QV_INVALID_PARAMETER;
    in = *input;
    out = *output;
    size = in->size(in);
    return size >= 0 && in->seek(in, 0, QV_SEEK_SET) == 0 ? QV_SUCCESS : QV_ACCESS_DENIED;
}

} // namespace

int encodestream(qv_stream **input, qv_stream **output, const secret &password, qv_progress callback,
                 const encoding &how)
{
    qv_stream *in = nullptr, *out = nullptr;
    int64_t size = 0;
    int rc = open(input, output, in, out, size);
    if (rc != QV_SUCCESS)
        return rc;

    progress report(callback, static_cast<uint64_t>(size));
    workerpool pool(workercount());
    format::keys keys;
    format::prefix prefix;
    if ((rc = format::beginencoding(report, password, how.chunksize, how.kdf, pool, keys, prefix)) !=
            QV_SUCCESS ||
        (rc = writeall(out, prefix.data(), prefix.size())) != QV_SUCCESS)
        return rc;

    const auto layout = format::layout::forpayload(how.chunksize, report.total());
    streamrecords io(in, out);
    rc = runrecords({layout, keys.payload.data(), true, [](uint64_t n) { return n; }}, io, pool, report);
    if (rc == QV_SUCCESS && report.report(report.total()))
        rc = QV_CANCELLED;
    return rc;
}

int decodestream(qv_stream **input, qv_stream **output, const secret &password, qv_progress callback)
{
    qv_stream *in = nullptr, *out = nullptr;
    int64_t size = 0;
    int rc = open(input, output, in, out, size);
    if (rc != QV_SUCCESS)
        return rc;

    format::prefix prefix;
    format::parameters params;
    if (static_cast<uint64_t>(size) < prefix.size())
        return QV_INVALID_DATA;
    if ((rc = readall(in, prefix.data(), prefix.size())) != QV_SUCCESS)
        return rc;
    const auto layout = format::checkencoded(prefix, static_cast<uint64_t>(size), params);
    if (!layout)
        return QV_INVALID_DATA;

    progress report(callback, static_cast<uint64_t>(size));
    workerpool pool(workercount());
    format::keys keys;
    if ((rc = format::unlock(report, password, prefix, params, pool, keys)) != QV_SUCCESS)
        return rc;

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
