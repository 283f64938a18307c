// SPDX-License-Identifier: GPL-3.0-or-later
// The text Memo1 starts with.
#pragma once

#include <QByteArray>

// The 36-characters-a-line text that Memo1 starts with, as UTF-8, CR LF
// between the lines.
QByteArray testtext();
// Starts building it on a worker thread, so that it is ready by the time
// the window is built; the next testtext() takes it from there.
void preparetesttext();
