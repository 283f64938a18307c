// SPDX-License-Identifier: GPL-3.0-or-later
// The file operations: Encode File, Delete File and Decode File, each run
// in the operation frame.
#include "Test1.h"
#include "Test1frame.h"
#include "names.h"

#include "Test1state.h"
#include "convert.h"
#include "messagebox.h"
#include "platform.h"
#include "reportformat.h"
#include "tickclock.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

namespace {

// The lines before the call: the header, the input's name and its size.
void addinputlines(TForm1 &form, core::operation which, const QString &name, int64_t size)
{
    form.addlogline(core::headerline(which));
    form.addlogline(core::nameline("Filename: ", toutf8(name)));
    form.addlogline(core::sizeline(which, size));
}

// Zero-terminated and never null, also for an empty text.
const char16_t *librarytext(const QString &text)
{
    return reinterpret_cast<const char16_t *>(text.utf16());
}

// The call of Encode File or Decode File between the two tick readings.
int32_t callfilefunction(int32_t (*function)(const char16_t *, const char16_t *, const char16_t *,
                                             qv_progress),
                         const QString &source, const QString &destination, const QString &password,
                         qv_progress callback)
{
    starttick = tickclock::now();
    const int32_t code =
        function(librarytext(source), librarytext(destination), librarytext(password), callback);
    endtick = tickclock::now();
    return code;
}

bool fileexists(const QString &name)
{
    return platform::fileexists(toutf8(name));
}

// An output that exists is replaced only when the user says so.
bool mayreplace(QWidget *parent, const QString &output)
{
    return !fileexists(output) || messagebox::askyesno(parent, output + u" exists. Replace it?"_s);
}

bool maydelete(QWidget *parent, const QString &name)
{
    return messagebox::askyesno(parent, u"Delete "_s + name + u" for good? It cannot be recovered."_s);
}

} // namespace

void TForm1::Button1Click()
{
    const operationscope scope(*this, Button1);
    // No to a question ends the click as silently as a failed precondition.
    if (!scope || !fileexists(Edit1->text()) || !mayreplace(this, Edit3->text()))
        return;
    beginoperation(core::operation::encodefile_qv);
    showhourglass();
    QCoreApplication::processEvents();
    int32_t code = nocode;
    runprotected(
        [&] {
            const QString source = Edit1->text();
            const QString destination = Edit3->text();
            const QString password = Edit4->text();
            const int64_t size = getfilesize(toutf16(Edit1->text()));
            addinputlines(*this, core::operation::encodefile_qv, Edit1->text(), size);
            const qv_progress callback = choosecallback();
            code = callfilefunction(&encodefile_qv, source, destination, password, callback);
            addlogline(core::nameline("Encoded Filename: ", toutf8(Edit3->text())));
            addtiminglines(static_cast<double>(size), code, core::operation::encodefile_qv);
        },
        [&] { finishoperation(code); });
}

void TForm1::Button2Click()
{
    const operationscope scope(*this, Button2);
    if (!scope || !fileexists(Edit2->text()) || !maydelete(this, Edit2->text()))
        return;
    beginoperation(core::operation::deletefile_qv);
    // Taken before the call: the size of the file that is then deleted.
    const int64_t size = getfilesize(toutf16(Edit2->text()));
    addinputlines(*this, core::operation::deletefile_qv, Edit2->text(), size);
    const qv_progress callback = choosecallback();
    showhourglass();
    QCoreApplication::processEvents();
    uint32_t code = static_cast<uint32_t>(nocode);
    runprotected(
        [&] {
            QCoreApplication::processEvents();
            const QString path = Edit2->text();
            starttick = tickclock::now();
            code = deletefile_qv(librarytext(path), callback);
            endtick = tickclock::now();
            addtiminglines(static_cast<double>(size), code, core::operation::deletefile_qv);
        },
        [&] { finishoperation(code); });
}

void TForm1::Button4Click()
{
    const operationscope scope(*this, Button4);
    if (!scope || !isv4kfile(toutf16(Edit3->text())))
        return;
    // Known before Edit1 is written, so that No leaves Edit1 as it was.
    const QString derived = decodedname(Edit3->text());
    if (!mayreplace(this, derived))
        return;
    beginoperation(core::operation::decodefile_qv);
    QCoreApplication::processEvents();
    // The write refreshes the window through Edit1's change, as typing
    // would; a click that this lets through finds the operation running.
    locked = false;
    Edit1->setText(derived);
    setbusy();
    QCoreApplication::processEvents();
    const int64_t size = getfilesize(toutf16(Edit3->text()));
    addinputlines(*this, core::operation::decodefile_qv, Edit3->text(), size);
    const qv_progress callback = choosecallback();
    showhourglass();
    QCoreApplication::processEvents();
    int32_t code = nocode;
    runprotected(
        [&] {
            const QString destination = Edit1->text();
            const QString source = Edit3->text();
            const QString password = Edit4->text();
            code = callfilefunction(&decodefile_qv, source, destination, password, callback);
            addlogline(core::nameline("Decoded Filename: ", toutf8(Edit1->text())));
            addtiminglines(static_cast<double>(size), code, core::operation::decodefile_qv);
        },
        [&] { finishoperation(code); });
}
