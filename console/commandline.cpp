#include "commandline.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace commandline {
namespace {

// The exit code of a usage error, as for other command-line tools.
constexpr int usageerror = 2;

// The options of QGuiApplication, QApplication and the xcb platform, which
// the application takes out of argv once it is made; they are known here
// only so that they pass before there is a display. Whether Qt really took
// one is checked afterwards (leftover), so an option this list has and the
// running platform lacks is still refused.
struct qtoption
{
    const char16_t *name;
    bool hasvalue;
};
constexpr qtoption qtoptions[] = {
    {u"platform", true},
    {u"platformpluginpath", true},
    {u"platformtheme", true},
    {u"plugin", true},
    {u"qwindowgeometry", true},
    {u"qwindowicon", true},
    {u"qwindowtitle", true},
    {u"session", true},
    {u"style", true},
    {u"stylesheet", true},
    {u"qmljsdebugger", true},
    {u"display", true},
    {u"geometry", true},
    {u"title", true},
    {u"icon", true},
    {u"name", true},
    {u"visual", true},
    {u"reverse", false},
    {u"widgetcount", false},
    {u"testability", false},
    {u"nograb", false},
    {u"dograb", false},
    {u"sync", false},
};

void print(std::FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

int refuse(const QString &reason)
{
    const QString program = QCoreApplication::applicationName();
    print(stderr, program + u": "_s + reason + u'\n' +
                      QCoreApplication::translate("commandline", "Try '%1 --help' for more information.\n")
                          .arg(program));
    return usageerror;
}

} // namespace

int handle(int argc, char *argv[])
{
    if (argc <= 1)
        return startwindow;
    // Core only: help, version and usage errors need no display. On a copy
    // of argv, which the application may shorten: main's stays whole for
    // the window's application.
    std::vector<char *> copy(argv, argv + argc + 1);
    int count = argc;
    QCoreApplication reader(count, copy.data());
    QCommandLineParser parser;
    parser.setApplicationDescription(QCoreApplication::translate(
        "commandline", "Drives the seven functions of the qorvex library by hand.\n"
                       "Qt's standard options (-style, -platform, -reverse, ...) "
                       "are taken as every Qt program takes them."));
    // Qt's own options are written with one dash (-style Fusion).
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Own options rather than addHelpOption(): that one offers --help-all,
    // which lists Qt's options in a form (--style) of the parser's own.
    const QCommandLineOption help({u"h"_s, u"help"_s},
                                  QCoreApplication::translate("commandline", "Displays this help."));
    const QCommandLineOption version(
        {u"v"_s, u"version"_s}, QCoreApplication::translate("commandline", "Displays version information."));
    parser.addOption(help);
    parser.addOption(version);
    for (const qtoption &option : qtoptions) {
        QCommandLineOption qt(QString::fromUtf16(option.name));
        if (option.hasvalue)
            qt.setValueName(u"value"_s);
        qt.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(qt);
    }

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
        print(stdout,
              QCoreApplication::applicationName() + u' ' + QCoreApplication::applicationVersion() + u'\n');
        return 0;
    }
    if (parser.optionNames().isEmpty())
        // Only "--" was given.
        return refuse(QCoreApplication::translate("commandline", "No option given."));
    // Qt's options only: the application takes them.
    return startwindow;
}

int leftover(int argc, char *argv[])
{
    if (argc <= 1)
        return startwindow;
    // Named as the parser names an option it does not know: without dashes.
    QString option = QString::fromLocal8Bit(argv[1]);
    while (option.startsWith(u'-'))
        option.remove(0, 1);
    return refuse(QCoreApplication::translate("commandline", "Unknown option '%1'.").arg(option));
}

} // namespace commandline
