// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandline.h"

#include "platform.h"
#include "qorvex.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <algorithm>
#include <iterator>

using namespace Qt::Literals::StringLiterals;

namespace commandline {
namespace {

// The exit code of a usage error, as for other command-line tools.
constexpr int usageerror = 2;

// The options that QGuiApplication and QApplication take out of the
// arguments themselves, with a value or without, as Qt documents them. Qt
// has no call that lists them, so they are named here to be let through.
// Qt takes a value as the next argument; only the style options also take
// it after "=".
const char *const s_qtvalueoptions[] = {
    "platform",        "platformpluginpath", "platformtheme", "plugin",
    "qwindowgeometry", "qwindowicon",        "qwindowtitle",  "session",
    "display",         "geometry",           "style",         "stylesheet"};
const char *const s_qtjoinedvalues[] = {"style", "stylesheet"};
const char *const s_qtflags[] = {"reverse", "widgetcount", "nograb", "dograb"};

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
        const auto named = [&name](const char *option) { return name == QLatin1StringView(option); };
        if (std::any_of(std::begin(s_qtvalueoptions), std::end(s_qtvalueoptions), named) &&
            std::none_of(std::begin(s_qtjoinedvalues), std::end(s_qtjoinedvalues), named))
            return argument.first(equals);
    }
    return {};
}

void show(const QString &text, bool error)
{
    platform::showtext(text.toStdString(), error, QCoreApplication::applicationName().toStdString());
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
    // Core only: help and version need no display. The window's application
    // is made after this one has gone.
    QCoreApplication reader(argc, argv);
    QCommandLineParser parser;
    // Qt's own are single-dash words (-style); "-hv" is not two options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QCoreApplication::translate(
        "commandline", "Drives the seven functions of the qorvex library by hand.\n"
                       "Qt's standard options, such as -style, -platform or -reverse, are taken too."));
    // Own options rather than addHelpOption(): that one offers --help-all,
    // which lists Qt's options with Qt's own wording.
    const QCommandLineOption help({u"h"_s, u"help"_s},
                                  QCoreApplication::translate("commandline", "Displays this help."));
    const QCommandLineOption version(
        {u"v"_s, u"version"_s},
        QCoreApplication::translate("commandline",
                                    "Displays version information and the library file loaded."));
    parser.addOption(help);
    parser.addOption(version);
    for (const char *name : s_qtvalueoptions) {
        QCommandLineOption option(QString::fromLatin1(name), {}, u"value"_s);
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char *name : s_qtflags) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }

    const QString program = QCoreApplication::applicationName();
    const auto refuse = [&](const QString &reason) {
        show(program + u": "_s + reason + u'\n' +
                 QCoreApplication::translate("commandline", "Try '%1 --help' for more information.\n")
                     .arg(program),
             true);
        return usageerror;
    };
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
        show(program + u' ' + QCoreApplication::applicationVersion() + u'\n' + libraryline() + u'\n', false);
        return 0;
    }
    // Qt's options alone start the window, which Qt reads them for.
    if (!parser.optionNames().isEmpty())
        return startwindow;
    // Only "--" was given.
    return refuse(QCoreApplication::translate("commandline", "No option given."));
}

} // namespace commandline
