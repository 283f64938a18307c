// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandline.h"

#include "platform.h"
#include "qorvex.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <algorithm>
#include <iterator>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace commandline {

namespace {

// The exit code of a usage error, as for other command-line tools.
constexpr int usageerror = 2;

// The options of QGuiApplication, QApplication and the xcb platform, which
// the application takes out of argv once it is made; Qt has no call that
// lists them, so they are known here only so that they pass before there is
// a display. Whether Qt really took one is checked afterwards (leftover), so
// an option this list has and the running platform lacks is still refused.
struct qtoption
{
    const char16_t *name;
    bool hasvalue;
    // Qt takes a value as the next argument; only the style options also
    // take it after "=".
    bool joinedvalue = false;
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
    {u"style", true, true},
    {u"stylesheet", true, true},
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

// The first of Qt's options that was given as "-name=value" where Qt takes
// only "-name value", which Qt would leave unread; empty when none was.
QString unreadbyqt(const QStringList &arguments)
{
    for (const QString &argument : arguments.sliced(1)) {
        if (argument == u"--"_s)
            break;
        const qsizetype equals = argument.indexOf(u'=');
        if (!argument.startsWith(u'-') || equals < 0)
            continue;
        const QString name = argument.first(equals).remove(0, argument.startsWith(u"--"_s) ? 2 : 1);
        const auto named = [&name](const qtoption &option) {
            return option.hasvalue && !option.joinedvalue && name == QStringView(option.name);
        };
        if (std::any_of(std::begin(qtoptions), std::end(qtoptions), named))
            return argument.first(equals);
    }
    return {};
}

// Qt lays out the options of its help for 79 columns, whatever the
// console, and leaves the description as it is: broken at blanks to match,
// so that the help fits a console of 80.
constexpr qsizetype helpcolumns = 79;

QString wrapped(const QString &text)
{
    QStringList lines;
    for (const QString &paragraph : text.split(u'\n')) {
        QString line;
        for (const QString &word : paragraph.split(u' ', Qt::SkipEmptyParts)) {
            if (!line.isEmpty() && line.size() + 1 + word.size() > helpcolumns) {
                lines.append(line);
                line.clear();
            }
            line += (line.isEmpty() ? QString() : u" "_s) + word;
        }
        lines.append(line);
    }
    return lines.join(u'\n');
}

void show(const QString &text, bool error)
{
    platform::showtext(text.toStdString(), error, QCoreApplication::applicationName().toStdString());
}

int refuse(const QString &reason)
{
    const QString program = QCoreApplication::applicationName();
    show(program + u": "_s + reason + u'\n' +
             QCoreApplication::translate("commandline", "Try '%1 --help' for more information.\n")
                 .arg(program),
         true);
    return usageerror;
}

// The library file the loader bound the program to, found from one of its
// functions, with the file's version where it has one.
QString libraryline()
{
    const platform::loadedfile library =
        platform::loadedfileof(reinterpret_cast<const void *>(&encodefile_qv));
    if (library.utf8path.empty())
        return QCoreApplication::translate("commandline", "Library: not found among the loaded files.");
    const QString path = QDir::toNativeSeparators(QDir::cleanPath(QString::fromStdString(library.utf8path)));
    if (library.version.empty())
        return QCoreApplication::translate("commandline", "Library: %1, which gives no version.").arg(path);
    return QCoreApplication::translate("commandline", "Library: %1, version %2.")
        .arg(path, QString::fromStdString(library.version));
}

} // namespace

int handle(int argc, char *argv[])
{
    if (argc <= 1)
        return startwindow;
    // Core only: help, version and usage errors need no display. On a copy
    // of argv, which the application may shorten: main's stays whole for
    // the window's application, made after this one has gone.
    std::vector<char *> copy(argv, argv + argc + 1);
    int count = argc;
    QCoreApplication reader(count, copy.data());
    QCommandLineParser parser;
    // Qt's own are single-dash words (-style); "-hv" is not two options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(wrapped(
        QCoreApplication::translate("commandline", "Drives the functions of the qorvex library by hand.\n"
                                                   "Qt's standard options (-style, -platform, -reverse, ...) "
                                                   "are taken as every Qt program takes them.")));
    // Own options rather than addHelpOption(): that one offers --help-all,
    // which lists Qt's options in a form (--style) of the parser's own.
    const QCommandLineOption help({u"h"_s, u"help"_s},
                                  QCoreApplication::translate("commandline", "Displays this help."));
    const QCommandLineOption version(
        {u"v"_s, u"version"_s},
        QCoreApplication::translate("commandline",
                                    "Displays version information and the library file loaded."));
    parser.addOption(help);
    parser.addOption(version);
    for (const qtoption &option : qtoptions) {
        QCommandLineOption qt(QString::fromUtf16(option.name));
        if (option.hasvalue)
            qt.setValueName(u"value"_s);
        qt.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(qt);
    }

    const QStringList arguments = QCoreApplication::arguments();
    if (!parser.parse(arguments))
        return refuse(parser.errorText());
    if (const QString option = unreadbyqt(arguments); !option.isEmpty())
        return refuse(
            QCoreApplication::translate("commandline", "Option '%1' takes its value as the next argument.")
                .arg(option));
    if (!parser.positionalArguments().isEmpty())
        return refuse(QCoreApplication::translate("commandline", "Unexpected argument '%1'.")
                          .arg(parser.positionalArguments().constFirst()));
    if (parser.isSet(help)) {
        show(parser.helpText(), false);
        return 0;
    }
    if (parser.isSet(version)) {
        show(QCoreApplication::applicationName() + u' ' + QCoreApplication::applicationVersion() + u'\n' +
                 libraryline() + u'\n',
             false);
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
