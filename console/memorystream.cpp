// SPDX-License-Identifier: GPL-3.0-or-later
#include "memorystream.h"

// Serves one QBuffer in two ways: the console calls the public methods, while the library goes
// through the static callbacks that the constructor puts into qv_stream, which get back to the
// object by a cast. Both sides share one position, so data just written is read back only after a
// rewind or a seek.
memorystream::memorystream() : qv_stream{&readcall, &writecall, &seekcall, &sizecall}, buffer(&content)
{
    buffer.open(QIODevice::ReadWrite);
}

qint64 memorystream::writebytes(const QByteArray &bytes)
{
    return buffer.write(bytes);
}

QByteArray memorystream::readbytes(qint64 count)
{
    return buffer.read(count);
}

int64_t memorystream::readcall(qv_stream *stream, void *data, int64_t count)
{
    if (count < 0)
        return -1;
    return self(stream)->buffer.read(static_cast<char *>(data), count);
}

int64_t memorystream::writecall(qv_stream *stream, const void *data, int64_t count)
{
    if (count < 0)
        return -1;
    return self(stream)->buffer.write(static_cast<const char *>(data), count);
}

int64_t memorystream::seekcall(qv_stream *stream, int64_t offset, int origin)
{
    QBuffer &buffer = self(stream)->buffer;
    qint64 base = 0;
    switch (origin) {
    case QV_SEEK_SET:
        break;
    case QV_SEEK_CUR:
        base = buffer.pos();
        break;
    case QV_SEEK_END:
        base = buffer.size();
        break;
    default:
        return -1;
    }
    // Adding would overflow: base 10 with offset INT64_MAX fails here. base is not negative, so a
    // negative offset cannot overflow.
    if (offset > 0 && base > INT64_MAX - offset)
        return -1;
    const qint64 target = base + offset;
    // QBuffer pads a seek past the end with zeros, as a file would.
    if (target < 0 || !buffer.seek(target))
        return -1;
    return target;
}

int64_t memorystream::sizecall(qv_stream *stream)
{
    return self(stream)->buffer.size();
}
