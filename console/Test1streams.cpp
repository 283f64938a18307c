// The stream operations: Encode Stream and Decode Stream, each run in the
// operation frame. The library gets the addresses of the two stream
// variables, so after the call everything goes through them.
#include "Test1.h"

#include "Test1state.h"
#include "convert.h"
#include "memo.h"
#include "memorystream.h"
#include "platform.h"
#include "textoperations.h"
#include "textview.h"

#include <QCoreApplication>
#include <QLineEdit>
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
QByteArray runstreams(TForm1 &form, const char *name, streamfunction function, const QString &password,
                      qv_stream *&input, qv_stream *&output, int32_t &code, const QByteArray &data)
{
    auto *created = new memorystream;
    input = created;
    output = new memorystream;
    writeinput(*created, data);
    const qv_progress callback = form.choosecallback();
    form.Memo3->addline(operationheader(name));
    form.Memo3->addline("Stream Size: " + QByteArray::number(streamsize(input)) + " Byte");
    starttick = platform::tickcount();
    code = function(&input, &output, toutf16(password).data(), callback);
    endtick = platform::tickcount();
    form.addtiminglines(static_cast<double>(streamsize(input)), code, textclosinglength);
    return readback(output);
}

// From the lock to the closing, which frees whatever the two variables then
// hold; body is the protected part.
template <class Body> void runlocked(TForm1 &form, Body body)
{
    form.beginoperation();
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
    const operationscope scope(*this);
    if (!scope)
        return;
    runlocked(*this, [this](qv_stream *&input, qv_stream *&output, int32_t &code) {
        Memo2->clear();
        const QString password = Edit4->text();
        resultbuffer = runstreams(*this, "Encode Stream", &encodeStream_qv, password, input, output, code,
                                  Memo1->text());
        showencoded(*Memo2, resultbuffer);
    });
}

void TForm1::Button6Click()
{
    const operationscope scope(*this);
    if (!scope)
        return;
    Memo2->clear();
    const QString password = Edit4->text();
    runlocked(*this, [this, &password](qv_stream *&input, qv_stream *&output, int32_t &code) {
        Memo2->setText(runstreams(*this, "Decode Stream", &decodeStream_qv, password, input, output, code,
                                  resultbuffer));
    });
}
