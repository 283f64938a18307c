// SPDX-License-Identifier: GPL-3.0-or-later
// Qt's own settings for the length of the process. Qt's file dialog keeps
// its history and last folder in QSettings under "QtProject": in the
// registry on Windows, in the user's config folder elsewhere. The console
// leaves nothing behind: while an object of this class lives, every
// QSettings that keeps its settings in files (the native ones outside
// Windows, and the INI ones, now also the default) keeps them in a
// temporary folder that goes with the object. On Windows the registry is
// kept clean where the dialog goes (TOpenDialog).
#pragma once

#include <QTemporaryDir>

class transientsettings
{
public:
    // Made once the application object is, before a dialog reads settings,
    // and kept until the last dialog has gone.
    transientsettings();
    ~transientsettings();
    transientsettings(const transientsettings &) = delete;
    transientsettings &operator=(const transientsettings &) = delete;

private:
    QTemporaryDir folder;
};
