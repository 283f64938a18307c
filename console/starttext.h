// SPDX-License-Identifier: GPL-3.0-or-later
// The text Memo1 starts with.
#pragma once

#include <QByteArray>

class TMemo;

// The 36-characters-a-line text that Memo1 starts with, as UTF-8, CR LF
// between the lines.
QByteArray testtext();
// Starts building it on a worker thread, so that it is ready by the time
// the window is built; the next testtext() takes it from there.
void preparetesttext();
// Once the application object exists: a worker also puts it into a memo
// document, while the window is built.
void preparetestdocument();
// Memo1 gets the text: the prepared document, or else written on the spot.
void filltestmemo(TMemo &memo);
