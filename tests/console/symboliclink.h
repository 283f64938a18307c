// SPDX-License-Identifier: GPL-3.0-or-later
// A symbolic link made the way this system makes one. Qt's QFile::link
// makes a shortcut file on Windows, which the console rightly takes for a
// plain file.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

// A link at link to target, which need not exist. False when the system
// made none: Windows makes them only with the privilege or in developer
// mode, and wine reports success but makes none.
inline bool makesymboliclink(const QString &target, const QString &link)
{
#ifdef Q_OS_WIN
    const std::wstring from = QDir::toNativeSeparators(link).toStdWString();
    const std::wstring to = QDir::toNativeSeparators(target).toStdWString();
    DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
    if (QFileInfo(target).isDir())
        flags |= SYMBOLIC_LINK_FLAG_DIRECTORY;
    if (!CreateSymbolicLinkW(from.c_str(), to.c_str(), flags))
        return false;
    // The link's own attributes, not its target's.
    const DWORD attributes = GetFileAttributesW(from.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
#else
    return QFile::link(target, link);
#endif
}

// Why a case that needs a link is skipped where none can be made.
inline constexpr const char *nosymboliclinks =
    "this system made no symbolic link (Windows makes them only with the privilege or in developer "
    "mode; wine reports success but makes none)";
