// SPDX-License-Identifier: GPL-3.0-or-later
// The memory operations: Encode Memory and Decode Memory, each run in the
// operation frame. Their protected part discards whatever error is raised
// in it: the closing still runs and shows the outcome.
#include "Test1.h"
#include "Test1frame.h"

#include "Test1state.h"
#include "convert.h"
#include "memo.h"
#include "textoperations.h"
#include "textview.h"
#include "tickclock.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <cstring>
#include <memory>
#include <new>

namespace {

using memoryfunction = int32_t (*)(const uint8_t *, uint8_t *, uint32_t, const char16_t *, qv_progress);

// Zeroed, so that the room past the data holds no stale bytes; null when
// memory is short.
std::unique_ptr<uint8_t[]> allocatebuffer(size_t size)
{
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size]());
}

// From the start to the closing: what source gives goes in, and exactly its
// length comes back out to take, whatever the library returned or wrote
// beyond it. The buffers have extra bytes of room each.
template <class Source, class Take>
void runmemoryoperation(TForm1 &form, core::operation which, memoryfunction function, size_t extra,
                        Source source, Take take)
{
    form.beginoperation(which);
    const QString password = form.Edit4->text();
    const QByteArray input = source();
    const auto length = static_cast<uint32_t>(input.size());
    form.Memo2->clear();
    form.showhourglass();
    QCoreApplication::processEvents();
    int32_t code = nocode;
    std::unique_ptr<uint8_t[]> inbuffer = allocatebuffer(length + extra);
    std::unique_ptr<uint8_t[]> outbuffer = inbuffer ? allocatebuffer(length + extra) : nullptr;
    if (!inbuffer || !outbuffer) {
        // Shown as the library would show it, and the window is idle again.
        code = QV_NOT_ENOUGH_MEMORY;
        form.finishoperation(code, inbuffer, outbuffer);
        return;
    }
    try {
        std::memcpy(inbuffer.get(), input.constData(), length);
        const qv_progress callback = form.choosecallback();
        form.addlogline(core::headerline(which));
        form.addlogline(core::sizeline(which, length));
        starttick = tickclock::now();
        code = function(inbuffer.get(), outbuffer.get(), length, toutf16(password).data(), callback);
        endtick = tickclock::now();
        form.addtiminglines(static_cast<double>(length), code, which);
        take(QByteArray(reinterpret_cast<const char *>(outbuffer.get()), length));
    } catch (...) {
        // Dropped: no message and no report line; the outcome follows.
    }
    form.finishoperation(code, inbuffer, outbuffer);
}

} // namespace

void TForm1::Button7Click()
{
    const operationscope scope(*this, Button7);
    if (!scope)
        return;
    runmemoryoperation(
        *this, core::operation::encodeMemory_qv, &encodeMemory_qv, 1, [this] { return Memo1->text(); },
        [this](const QByteArray &output) {
            resultbuffer = output;
            showencoded(*Memo2, resultbuffer);
        });
}

void TForm1::Button8Click()
{
    const operationscope scope(*this, Button8);
    if (!scope)
        return;
    // Its own copy: the input stays what it was, whatever runs during the call.
    runmemoryoperation(
        *this, core::operation::decodeMemory_qv, &decodeMemory_qv, 2, [] { return resultbuffer; },
        [this](const QByteArray &output) { Memo2->setText(output); });
}
