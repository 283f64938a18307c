// SPDX-License-Identifier: GPL-3.0-or-later
// The text Memo1 starts with, built on a worker while the window is made.
#include "starttext.h"

#include "testtext.h"

#include <future>

namespace {

QByteArray maketesttext()
{
    return QByteArray::fromStdString(core::testtext());
}

std::future<QByteArray> prepared;

} // namespace

void preparetesttext()
{
    prepared = std::async(std::launch::async, maketesttext);
}

QByteArray testtext()
{
    return prepared.valid() ? prepared.get() : maketesttext();
}
