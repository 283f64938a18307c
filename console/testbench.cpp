// SPDX-License-Identifier: GPL-3.0-or-later
// The program's entry. The loader binds the library's functions before any of
// this runs (the program is linked to bind at load time): without
// libqorvex.so.1, or without one of its functions, the program does not start.
#include "Test1.h"
#include "Test1state.h"
#include "commandline.h"
#include "fontwarnings.h"
#include "glyphwarmup.h"
#include "memo.h"
#include "preloadfonts.h"
#include "showprobe.h"
#include "starttext.h"
#include "testtext.h"
#include "transientsettings.h"
#include "windowicon.h"

#include <QApplication>
#include <Qsci/qsciscintilla.h>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char *argv[])
{
    QApplication::setApplicationName(u"testbench"_s);
    QApplication::setApplicationVersion(QStringLiteral(TESTBENCH_VERSION));
#ifdef TESTBENCH_APP_ID
    // The desktop entry's name: a Wayland shell ties the window to its
    // launcher and icon by it. On X11 the window's class, the application
    // name, does that through the entry's StartupWMClass.
    QGuiApplication::setDesktopFileName(QStringLiteral(TESTBENCH_APP_ID));
#endif
    if (const int code = commandline::handle(argc, argv); code != commandline::startwindow)
        return code;

    // Ready while Qt starts and the window is built.
    preparetesttext();
    preloadfonts();
    fontwarnings::install();

    // Qt 6 scales windows laid out in 96-dpi pixels to the screen's density
    // by itself.
    QApplication app(argc, argv);
    if (const int code = commandline::leftover(argc, argv); code != commandline::startwindow)
        return code;
    // Memo1's document and the icon, on workers while the window is built.
    preparetestdocument();
    windowicon::prepare();
    const transientsettings settings;

    // FormCreate runs while the window is built, before it is shown.
    Form1 = new TForm1;
    // The first scroll through the test text's scripts would otherwise load
    // a font for each of them.
    glyphwarmup::start(*Form1->Memo1, core::testtextrunlines(), Form1);
    showprobe::install(Form1->Memo1->viewport());
    windowicon::apply();
    Form1->show();
    const int code = QApplication::exec();

    // Closing frees the window; this is for a loop that ended otherwise.
    delete Form1;
    releasestate();
    return code;
}
