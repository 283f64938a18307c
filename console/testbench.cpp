// The program's entry. The loader binds the library's seven functions before
// any of this runs; without libqorvex.so.1 the program does not start.
#include "Test1.h"
#include "Test1state.h"
#include "commandline.h"
#include "fontwarnings.h"
#include "memo.h"
#include "showprobe.h"

#include "qorvex.h"

#include <QApplication>
#include <QIcon>
#include <Qsci/qsciscintilla.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The addresses of the seven entry points, so that the loader binds every one
// of them as the program starts (lazy binding would wait for the first call):
// without the library, or without any one of them, the program does not
// start.
[[gnu::used]] const void *const boundentrypoints[] = {
    reinterpret_cast<const void *>(&encodefile_qv),   reinterpret_cast<const void *>(&decodefile_qv),
    reinterpret_cast<const void *>(&deletefile_qv),   reinterpret_cast<const void *>(&encodeStream_qv),
    reinterpret_cast<const void *>(&decodeStream_qv), reinterpret_cast<const void *>(&encodeMemory_qv),
    reinterpret_cast<const void *>(&decodeMemory_qv)};

} // namespace

int main(int argc, char *argv[])
{
    QApplication::setApplicationName(u"testbench"_s);
    QApplication::setApplicationVersion(QStringLiteral(TESTBENCH_VERSION));
    if (const int code = commandline::handle(argc, argv); code != commandline::startwindow)
        return code;

    // Ready while Qt starts and the window is built.
    preparetesttext();
    fontwarnings::install();

    // Qt 6 scales windows laid out in 96-dpi pixels to the screen's density
    // by itself.
    QApplication app(argc, argv);
    QApplication::setWindowIcon(QIcon(u":/testbench.png"_s));

    // FormCreate runs while the window is built, before it is shown.
    Form1 = new TForm1;
    showprobe::install(Form1->Memo1->viewport());
    Form1->show();
    const int code = QApplication::exec();

    // Closing frees the window; this is for a loop that ended otherwise.
    delete Form1;
    releasestate();
    return code;
}
