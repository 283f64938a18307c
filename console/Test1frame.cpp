// SPDX-License-Identifier: GPL-3.0-or-later
#include "Test1frame.h"

#include "Test1.h"

#include "Test1state.h"
#include "memo.h"
#include "memorystream.h"
#include "messagebox.h"
#include "platform.h"
#include "progressscale.h"
#include "ratetext.h"
#include "reportformat.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLocale>
#include <QProgressBar>
#include <string>
#include <utility>

void progresscallback(uint64_t done, uint64_t total, qv_bool *cancel) noexcept
{
    if (Form1) {
        const auto [maximum, position] = core::scaleprogress(done, total);
        Form1->ProgressBar1->setMaximum(maximum);
        Form1->ProgressBar1->setValue(position);
    }
    lastdone = done;
    lasttotal = total;
    *cancel = cancelrequested ? 1 : 0;
    QCoreApplication::processEvents();
}

bool stoppedbycancel(int64_t code)
{
    return cancelrequested && code != 0;
}

void TForm1::beginoperation(core::operation which)
{
    lastoperation = which;
    cancelrequested = false;
    lastdone = 0;
    lasttotal = 0;
    operated = true;
    setbusy();
}

void TForm1::showhourglass()
{
    setCursor(Qt::WaitCursor);
}

qv_progress TForm1::choosecallback() const
{
    return CheckBox1->isChecked() ? &progresscallback : nullptr;
}

void TForm1::addlogline(const std::string &line)
{
    Memo3->addline(QByteArray::fromStdString(line));
}

void TForm1::addtiminglines(double size, int64_t code, core::operation which)
{
    addtiminglines(size, code, core::reportof(which).closinglength);
}

void TForm1::addtiminglines(double size, int64_t code, int closinglength)
{
    const int64_t elapsed = endtick - starttick;
    addlogline(core::timeline(elapsed));
    if (elapsed > 0) {
        // A stopped call worked through only part of its size.
        const double worked = stoppedbycancel(code) ? static_cast<double>(lastdone) : size;
        const double rate = worked / (static_cast<double>(elapsed) * 1024.0);
        // The locale's own two characters, not its formatting: QLocale
        // groups by two in en_IN, not at all below 10000 in es_ES, and uses
        // native digits in ar_EG. C asks for no grouping.
        const QLocale locale;
        const std::string group = locale.numberOptions() & QLocale::OmitGroupSeparator
                                      ? std::string()
                                      : locale.groupSeparator().toStdString();
        Memo3->addline(
            "Rate: " +
            QByteArray::fromStdString(core::ratetext(rate, locale.decimalPoint().toStdString(), group)) +
            " MB/Sec");
    }
    // The block of a stopped call says so, as its outcome box shows 240. With
    // no report from the library the whole size was still to do.
    if (stoppedbycancel(code))
        addlogline(core::cancelledline(lastdone, lasttotal != 0 ? lasttotal : static_cast<uint64_t>(size)));
    Memo3->addline(QByteArray(closinglength, '='));
}

using namespace Qt::Literals::StringLiterals;

namespace {

// The cancel check, the cursor and the outcome: the last steps of every
// closing.
template <class Code> void showoutcome(TForm1 &form, Code &code, core::operation which)
{
    // A request that came too late to stop the library: its work is done,
    // and the outcome says so instead of hiding the success behind the
    // cancelled code.
    const bool late = cancelrequested && code == 0;
    if (stoppedbycancel(code))
        code = static_cast<Code>(cancelledcode);
    form.unsetCursor();
    QString text = QString::number(code) + u' ' +
                   QString::fromUtf8(platform::systemmessage(static_cast<uint32_t>(code)));
    if (late)
        text += u'\n' + latecanceltext;
    messagebox::showmessage(&form, text, u"Result of "_s + QLatin1StringView(core::reportof(which).name));
}

} // namespace

void TForm1::finishoperation(int32_t &code)
{
    refreshcontrols();
    ProgressBar1->setValue(0);
    showoutcome(*this, code, lastoperation);
}

void TForm1::finishoperation(uint32_t &code)
{
    refreshcontrols();
    ProgressBar1->setValue(0);
    showoutcome(*this, code, lastoperation);
}

void TForm1::finishoperation(int32_t &code, qv_stream *&input, qv_stream *&output)
{
    ProgressBar1->setValue(0);
    // The operation created both as memorystream objects.
    delete static_cast<memorystream *>(std::exchange(input, nullptr));
    delete static_cast<memorystream *>(std::exchange(output, nullptr));
    refreshcontrols();
    showoutcome(*this, code, lastoperation);
}

void TForm1::finishoperation(int32_t &code, std::unique_ptr<uint8_t[]> &input,
                             std::unique_ptr<uint8_t[]> &output)
{
    input.reset();
    output.reset();
    ProgressBar1->setValue(0);
    refreshcontrols();
    showoutcome(*this, code, lastoperation);
}
