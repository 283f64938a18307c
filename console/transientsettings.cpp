// SPDX-License-Identifier: GPL-3.0-or-later
#include "transientsettings.h"

#include <QCoreApplication>
#include <QSettings>

using namespace Qt::Literals::StringLiterals;

transientsettings::transientsettings()
{
    // Without a temporary folder the store is a folder that cannot be made,
    // one inside the program's file, so that Qt's writes fail rather than
    // land in the registry or the config folder.
    const QString path =
        folder.isValid() ? folder.path() : QCoreApplication::applicationFilePath() + u"/settings"_s;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
            QSettings::setPath(format, scope, path);
}

transientsettings::~transientsettings()
{
    QSettings::setDefaultFormat(QSettings::NativeFormat);
}
