// The file operations: Encode File, Delete File and Decode File, each run
// in the operation frame.
#include "Test1.h"

#include "Test1state.h"
#include "convert.h"
#include "memo.h"
#include "messagebox.h"
#include "platform.h"

#include <QCoreApplication>
#include <QLineEdit>

using namespace Qt::Literals::StringLiterals;

namespace {

QByteArray header(int before, const char *name, int after)
{
    return QByteArray(before, '=') + ' ' + name + ' ' + QByteArray(after, '=');
}

// A name line carries the edit's text as the console's 8-bit text.
QByteArray nameline(const char *prefix, const QString &name)
{
    return prefix + QByteArray::fromStdString(toutf8(name)) + '"';
}

QByteArray sizeline(int64_t size)
{
    return "FileSize: " + QByteArray::number(size) + " Byte";
}

// Zero-terminated and never null, also for an empty text.
const char16_t *librarytext(const QString &text)
{
    return reinterpret_cast<const char16_t *>(text.utf16());
}

bool fileexists(const QString &name)
{
    return platform::fileexists(toutf8(name));
}

// An output that exists is replaced only when the user says so.
bool mayreplace(const QString &output)
{
    return !fileexists(output) || messagebox::askyesno(output + u" exists. Replace it?"_s);
}

bool maydelete(const QString &name)
{
    return messagebox::askyesno(u"Delete "_s + name + u" for good? It cannot be recovered."_s);
}

} // namespace

void TForm1::Button1Click()
{
    const operationscope scope(*this);
    // No to a question ends the click as silently as a failed precondition.
    if (!scope || !fileexists(Edit1->text()) || !mayreplace(Edit3->text()))
        return;
    beginoperation();
    showhourglass();
    QCoreApplication::processEvents();
    int32_t code = nocode;
    runprotected(
        [&] {
            const QString source = Edit1->text();
            const QString destination = Edit3->text();
            const QString password = Edit4->text();
            Memo3->addline(header(26, "Encode File", 23));
            Memo3->addline(nameline("Filename: \"", Edit1->text()));
            const int64_t size = getfilesize(toutf16(Edit1->text()));
            Memo3->addline(sizeline(size));
            const qv_progress callback = choosecallback();
            starttick = platform::tickcount();
            code =
                encodefile_qv(librarytext(source), librarytext(destination), librarytext(password), callback);
            endtick = platform::tickcount();
            Memo3->addline(nameline("Encoded Filename: \"", Edit3->text()));
            addtiminglines(static_cast<double>(size), code, 58);
        },
        [&] { finishoperation(code); });
}

void TForm1::Button2Click()
{
    const operationscope scope(*this);
    if (!scope || !fileexists(Edit2->text()) || !maydelete(Edit2->text()))
        return;
    beginoperation();
    // Taken before the call: the size of the file that is then deleted.
    const int64_t size = getfilesize(toutf16(Edit2->text()));
    Memo3->addline(header(25, "Delete File", 24));
    Memo3->addline(nameline("Filename: \"", Edit2->text()));
    Memo3->addline(sizeline(size));
    const qv_progress callback = choosecallback();
    showhourglass();
    QCoreApplication::processEvents();
    uint32_t code = static_cast<uint32_t>(nocode);
    runprotected(
        [&] {
            QCoreApplication::processEvents();
            const QString path = Edit2->text();
            starttick = platform::tickcount();
            code = deletefile_qv(librarytext(path), callback);
            endtick = platform::tickcount();
            addtiminglines(static_cast<double>(size), code, 59);
        },
        [&] { finishoperation(code); });
}

void TForm1::Button4Click()
{
    const operationscope scope(*this);
    if (!scope || !isv4kfile(toutf16(Edit3->text())))
        return;
    // Known before Edit1 is written, so that No leaves Edit1 as it was.
    const QString derived = decodedname(Edit3->text());
    if (!mayreplace(derived))
        return;
    beginoperation();
    QCoreApplication::processEvents();
    // The write refreshes the window through Edit1's change, as typing
    // would; a click that this lets through finds the operation running.
    locked = false;
    Edit1->setText(derived);
    setbusy();
    QCoreApplication::processEvents();
    const int64_t size = getfilesize(toutf16(Edit3->text()));
    Memo3->addline(header(25, "Decode File", 25));
    Memo3->addline(nameline("Filename: \"", Edit3->text()));
    Memo3->addline(sizeline(size));
    const qv_progress callback = choosecallback();
    showhourglass();
    QCoreApplication::processEvents();
    int32_t code = nocode;
    runprotected(
        [&] {
            const QString destination = Edit1->text();
            const QString source = Edit3->text();
            const QString password = Edit4->text();
            starttick = platform::tickcount();
            code =
                decodefile_qv(librarytext(source), librarytext(destination), librarytext(password), callback);
            endtick = platform::tickcount();
            Memo3->addline(nameline("Decoded Filename: \"", Edit1->text()));
            addtiminglines(static_cast<double>(size), code, 58);
        },
        [&] { finishoperation(code); });
}
