// SPDX-License-Identifier: GPL-3.0-or-later
// The window's file name rules on its texts: the rules of core/filenames.h
// between UTF-16 QStrings.
#pragma once

#include <QString>

// Appends the separator to a non-empty text that does not end in one.
QString addbackslash(const QString &path);
// The file choice's output name: "Encoded_" before the name part.
QString encodedname(const QString &chosen);
// Decode File's output name: "Decoded_" before the name part.
QString decodedname(const QString &encoded);
