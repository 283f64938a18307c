// SPDX-License-Identifier: GPL-3.0-or-later
// The masked display of an encode's output, shared by the encodes of
// Memo1's text.
#pragma once

#include <QByteArray>

class textview;

// Shows an encode's output in memo with every byte below 32 as "?", the memo
// disabled meanwhile; the caller keeps the raw bytes.
void showencoded(textview &memo, const QByteArray &output);
