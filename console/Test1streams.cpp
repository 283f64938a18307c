// SPDX-License-Identifier: GPL-3.0-or-later
// The stream operations: Encode Stream and Decode Stream, each run in the
// operation frame. The library gets the addresses of the two stream
// variables, so after the call everything goes through them.
#include "Test1.h"
#include "Test1frame.h"

#include "Test1state.h"
#include "convert.h"
#include "memo.h"
#include "memorystream.h"
#include "textoperations.h"
#include "textview.h"
#include "tickclock.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <cstdint>
#include <stdexcept>

namespace {

using streamfunction = int32_t (*)(qv_stream **, qv_stream **, const char16_t *, qv_progress);

// Contents are counted in signed 32 bits, both ways.
constexpr int64_t largeststream = INT32_MAX;

int64_t streamsize(qv_stream *stream)
{
    return stream->size(stream);
}

// One write at the start of the empty stream, which is left after the data.
void writeinput(memorystream &stream, const QByteArray &bytes)
{
    if (bytes.size() > largeststream || stream.writebytes(bytes) != bytes.size())
        throw std::runtime_error("Stream write error");
}

// The stream's whole content from its start, in one read: a stream that
// gives fewer bytes than its size has failed.
QByteArray readback(qv_stream *stream)
{
    if (stream->seek(stream, 0, QV_SEEK_SET) != 0)
        throw std::runtime_error("Stream seek error");
    const int64_t size = streamsize(stream);
    if (size < 0 || size > largeststream)
        throw std::runtime_error("Stream size error");
    QByteArray bytes(size, Qt::Uninitialized);
    if (size > 0 && stream->read(stream, bytes.data(), size) != size)
        throw std::runtime_error("Stream read error");
    return bytes;
}

// From the new streams to the read-back: both streams, the call with its
// lines, and what the output stream then holds.
QByteArray runstreams(TForm1 &form, core::operation which, streamfunction function, const QString &password,
                      qv_stream *&input, qv_stream *&output, int32_t &code, const QByteArray &data)
{
    auto *created = new memorystream;
    input = created;
    output = new memorystream;
    writeinput(*created, data);
    const qv_progress callback = form.choosecallback();
    form.addlogline(core::headerline(which));
    form.addlogline(core::sizeline(which, streamsize(input)));
    starttick = tickclock::now();
    code = function(&input, &output, toutf16(password).data(), callback);
    endtick = tickclock::now();
    form.addtiminglines(static_cast<double>(streamsize(input)), code, which);
    return readback(output);
}

// A stream operation in the frame, from the lock to the closing, which frees
// whatever the two variables then hold; body is the protected part.
template <class Body> void runstreamoperation(TForm1 &form, core::operation which, Body body)
{
    form.beginoperation(which);
    form.showhourglass();
    QCoreApplication::processEvents();
    int32_t code = nocode;
    qv_stream *input = nullptr;
    qv_stream *output = nullptr;
    runprotected([&] { body(input, output, code); }, [&] { form.finishoperation(code, input, output); });
}

} // namespace

void TForm1::Button5Click()
{
    const operationscope scope(*this, Button5);
    if (!scope)
        return;
    runstreamoperation(*this, core::operation::encodeStream_qv,
                       [this](qv_stream *&input, qv_stream *&output, int32_t &code) {
                           Memo2->clear();
                           const QString password = Edit4->text();
                           resultbuffer =
                               runstreams(*this, core::operation::encodeStream_qv, &encodeStream_qv, password,
                                          input, output, code, Memo1->text());
                           showencoded(*Memo2, resultbuffer);
                       });
}

void TForm1::Button6Click()
{
    const operationscope scope(*this, Button6);
    if (!scope)
        return;
    Memo2->clear();
    const QString password = Edit4->text();
    runstreamoperation(*this, core::operation::decodeStream_qv,
                       [this, &password](qv_stream *&input, qv_stream *&output, int32_t &code) {
                           Memo2->setText(runstreams(*this, core::operation::decodeStream_qv,
                                                     &decodeStream_qv, password, input, output, code,
                                                     resultbuffer));
                       });
}
