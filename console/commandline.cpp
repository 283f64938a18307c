#include "commandline.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace commandline {
namespace {

// The exit code of a usage error, as for other command-line tools.
constexpr int usageerror = 2;

void print(std::FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

} // namespace

int handle(int argc, char *argv[])
{
    if (argc <= 1)
        return startwindow;
    // Core only: help and version need no display. Every run with arguments
    // ends here, so the window's application is never made after this one.
    QCoreApplication reader(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QCoreApplication::translate(
        "commandline", "Drives the seven functions of the qorvex library by hand."));
    // Own options rather than addHelpOption(): that one offers --help-all,
    // which lists Qt's options, and the console takes none of them.
    const QCommandLineOption help({u"h"_s, u"help"_s},
                                  QCoreApplication::translate("commandline", "Displays this help."));
    const QCommandLineOption version(
        {u"v"_s, u"version"_s}, QCoreApplication::translate("commandline", "Displays version information."));
    parser.addOption(help);
    parser.addOption(version);

    const QString program = QCoreApplication::applicationName();
    const auto refuse = [&](const QString &reason) {
        print(stderr,
              program + u": "_s + reason + u'\n' +
                  QCoreApplication::translate("commandline", "Try '%1 --help' for more information.\n")
                      .arg(program));
        return usageerror;
    };
    if (!parser.parse(QCoreApplication::arguments()))
        return refuse(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return refuse(QCoreApplication::translate("commandline", "Unexpected argument '%1'.")
                          .arg(parser.positionalArguments().constFirst()));
    if (parser.isSet(help)) {
        print(stdout, parser.helpText());
        return 0;
    }
    if (parser.isSet(version)) {
        print(stdout, program + u' ' + QCoreApplication::applicationVersion() + u'\n');
        return 0;
    }
    // Only "--" was given.
    return refuse(QCoreApplication::translate("commandline", "No option given."));
}

} // namespace commandline
