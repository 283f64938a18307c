// SPDX-License-Identifier: GPL-3.0-or-later
// The program's entry. The loader binds the library's functions before any of
// this runs (the program is linked to bind at load time): without
// libqorvex.so.1, or without one of its functions, the program does not start.
#include "Test1.h"
#include "Test1state.h"
#include "commandline.h"
#include "fontwarnings.h"
#include "glyphwarmup.h"
#include "identity.h"
#include "memo.h"
#include "preloadfonts.h"
#include "showprobe.h"
#include "starttext.h"
#include "testtext.h"
#include "transientsettings.h"
#include "windowicon.h"

#include <QApplication>
#include <Qsci/qsciscintilla.h>

int main(int argc, char *argv[])
{
    identity::apply();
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
