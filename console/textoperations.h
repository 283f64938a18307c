// What the four operations on Memo1's text share: their log lines and the
// masked display of an encode's output.
#pragma once

#include <QByteArray>

class textview;

// "========================== Encode Stream =======================" and
// its three siblings.
inline QByteArray operationheader(const char *name)
{
    return QByteArray(26, '=') + ' ' + name + ' ' + QByteArray(23, '=');
}

// The closing line of their report blocks: 60 "=".
inline constexpr int textclosinglength = 60;

// Shows an encode's output in memo with every byte below 32 as "?", the memo
// disabled meanwhile; the caller keeps the raw bytes.
void showencoded(textview &memo, const QByteArray &output);
