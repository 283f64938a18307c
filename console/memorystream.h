// SPDX-License-Identifier: GPL-3.0-or-later
// The console's growable in-memory byte stream, handed to the library's
// stream functions through the qv_stream interface.
#pragma once

#include "qorvex.h"

#include <QBuffer>
#include <QByteArray>

class memorystream : public qv_stream
{
public:
    memorystream();
    memorystream(const memorystream &) = delete;
    memorystream &operator=(const memorystream &) = delete;

    // One write at the position, which is left after the data.
    qint64 writebytes(const QByteArray &bytes);
    qint64 position() const { return buffer.pos(); }
    qint64 streamsize() const { return buffer.size(); }
    bool rewind() { return buffer.seek(0); }
    // Reads up to count bytes at the position; fewer only at the end.
    QByteArray readbytes(qint64 count);

private:
    static memorystream *self(qv_stream *stream) { return static_cast<memorystream *>(stream); }
    static int64_t readcall(qv_stream *stream, void *data, int64_t count);
    static int64_t writecall(qv_stream *stream, const void *data, int64_t count);
    static int64_t seekcall(qv_stream *stream, int64_t offset, int origin);
    static int64_t sizecall(qv_stream *stream);

    QByteArray content;
    QBuffer buffer;
};
