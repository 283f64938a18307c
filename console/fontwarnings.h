// SPDX-License-Identifier: GPL-3.0-or-later
// Keeps one warning of Qt's font matching off the terminal.
//
// Qt 6.4 takes a font for Thaana, N'Ko, Syriac and the Indic scripts only if
// its GSUB table names the script. Noto Sans Thaana, for one, positions its
// marks through GPOS alone and has no GSUB table, so for a Thaana character
// (random bytes shown as UTF-8 hold many, U+0780 to U+07BF) Qt rejects the
// requested family and then every installed family in turn, printing
// "OpenType support missing for ..., script 10" for each: hundreds on a
// machine with many fonts, the first time Memo2 shows encoded output. No
// choice of family passes that check, so the message is dropped instead;
// the glyphs are drawn as before.
#pragma once

#include <QString>

namespace fontwarnings {

// True for that warning.
bool isopentypewarning(const QString &message);

// Drops that warning; every other message goes on to the handler that was
// installed before.
void install();

} // namespace fontwarnings
