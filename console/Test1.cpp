// SPDX-License-Identifier: GPL-3.0-or-later
#include "Test1.h"
#include "names.h"
#include "starttext.h"

#include "Test1controls.h"
#include "Test1state.h"
#include "cancelkey.h"
#include "convert.h"
#include "encodedfile.h"
#include "errorreport.h"
#include "filedrops.h"
#include "filenames.h"
#include "memo.h"
#include "opendialog.h"
#include "platform.h"
#include "revealtoggle.h"
#include "textview.h"
#include "windowfit.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QStyle>
#include <QStyleFactory>
#include <string>
#include <utility>

using namespace Qt::Literals::StringLiterals;

TForm1 *Form1 = nullptr;

bool cancelrequested = false;
uint64_t lastdone = 0;
uint64_t lasttotal = 0;
int64_t starttick = 0;
int64_t endtick = 0;
QByteArray resultbuffer;

void releasestate()
{
    resultbuffer = QByteArray();
}

TForm1::TForm1(QWidget *parent) : QWidget(parent)
{
    Q_INIT_RESOURCE(testbench);
    // The design places every control at a fixed spot drawn left to right;
    // mirrored under a right-to-left locale or -reverse, the check box, the
    // scroll bars and the text would flip about controls that keep their
    // places. The program, its dialogs and the memos' painting (which takes
    // the application's direction, not the widget's) stay as drawn.
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    setupUi(this);
    OpenDialog1 = new TOpenDialog(this);
    // Fusion strokes animated stripes across the filled part, about 0.5 ms
    // a repaint: several per cent of a library call that reports every 30 ms.
    // The Windows style fills plain blocks in a few tens of microseconds.
    if (QStyle *plain = QStyleFactory::create(u"Windows"_s)) {
        plain->setParent(ProgressBar1);
        ProgressBar1->setStyle(plain);
    }

    // Fixed size, title bar with the system menu and the close box only; on
    // Windows a frame without a sizing border and a menu without Size.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint);
    // 1106 x 833 at 619,126 where the font and the screen allow.
    windowfit::apply(*this, QSize(1106, 833), QPoint(619, 126), ProgressBar1);
    QFont font = Memo1->font();
    font.setFixedPitch(true);
    font.setStyleHint(QFont::TypeWriter);
    Memo1->setFont(font);
    Memo2->setFont(font);

    // Kept out of the stored design: the password is a setting.
    Edit4->setText(qEnvironmentVariable("TESTBENCH_PASSWORD", u"90725146"_s));
    revealtoggle::add(Edit4);
    for (QLineEdit *edit : {Edit1, Edit2, Edit3})
        filedrops::accept(edit);
    cancelkey::install(this, Button3);
    nameforassistivetechnology();

    // Every handler through the error report: nothing may unwind through Qt.
    using errorreport::slot;
    for (const qv::entrypointinfo &info : qv::entrypoints) {
        const operationcontrols controls = controlsof(*this, info.which);
        connect(controls.button, &QPushButton::clicked, this, slot(this, controls.handler));
    }
    connect(Button3, &QPushButton::clicked, this, slot(this, &TForm1::Button3Click));
    connect(Button9, &QPushButton::clicked, this, slot(this, &TForm1::Button9Click));
    connect(Button10, &QPushButton::clicked, this, slot(this, &TForm1::Button10Click));
    connect(CheckBox1, &QCheckBox::toggled, this, slot(this, &TForm1::CheckBox1Change));
    for (QLineEdit *edit : {Edit1, Edit2, Edit3})
        connect(edit, &QLineEdit::textChanged, this, slot(this, &TForm1::Edit1Change));
    connect(Memo1, &TMemo::changed, this, slot(this, &TForm1::Edit1Change));

    Form1 = this;
    FormCreate();
    // The first control of the tab order, for when the window is shown.
    Edit1->setFocus(Qt::OtherFocusReason);
}

TForm1::~TForm1()
{
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::FormCreate()
{
    // Built whole and written once: one change, no per-line signals.
    filltestmemo(*Memo1);
    refreshcontrols();
}

void TForm1::closeEvent(QCloseEvent *event)
{
    FormClose(event);
}

void TForm1::FormClose(QCloseEvent *event)
{
    cancelrequested = true;
    if (running) {
        closepending = true;
        event->ignore();
        return;
    }
    // Freed on close; being the last window, this ends the program.
    setAttribute(Qt::WA_DeleteOnClose);
    event->accept();
}

void TForm1::Button3Click()
{
    cancelrequested = true;
}

void TForm1::Button9Click()
{
    // A choice made while an operation runs would change the inputs it is
    // about to read.
    if (running || !OpenDialog1->execute(Edit1->text()))
        return;
    const QString chosen = OpenDialog1->filename();
    Edit1->setText(chosen);
    Edit3->setText(encodedname(chosen));
}

void TForm1::Button10Click()
{
    if (!running && OpenDialog1->execute(Edit2->text()))
        Edit2->setText(OpenDialog1->filename());
}

void TForm1::CheckBox1Change()
{
    if (!locked)
        refreshcontrols();
}

void TForm1::Edit1Change()
{
    if (!locked)
        refreshcontrols();
}

bool TForm1::isv4kfile(std::u16string_view path)
{
    return core::isencodedfile(path);
}

int64_t TForm1::getfilesize(std::u16string_view path)
{
    return core::filesize(path);
}

TForm1::operationscope::operationscope(TForm1 &form, QWidget *starter)
    : form(form), starter(starter), owner(!form.running)
{
    if (owner)
        form.operated = false;
    form.running = true;
}

TForm1::operationscope::~operationscope()
{
    if (!owner)
        return;
    form.running = false;
    if (std::exchange(form.closepending, false))
        form.close();
    else if (std::exchange(form.operated, false))
        form.returnfocus(starter);
}
