// SPDX-License-Identifier: GPL-3.0-or-later
#include "textoperations.h"

#include "textview.h"

#include <algorithm>

namespace {

// Bytes 0 to 31 as "?", compared unsigned, so that the copy holds no line
// break and no zero; 127 and above stay as they are.
QByteArray displaycopy(QByteArray bytes)
{
    std::replace_if(
        bytes.begin(), bytes.end(), [](char byte) { return static_cast<unsigned char>(byte) < 32; }, '?');
    return bytes;
}

} // namespace

void showencoded(textview &memo, const QByteArray &output)
{
    memo.setEnabled(false);
    memo.setText(displaycopy(output));
    memo.setEnabled(true);
}
