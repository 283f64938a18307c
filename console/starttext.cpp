// SPDX-License-Identifier: GPL-3.0-or-later
// The text Memo1 starts with, built and loaded on workers while the window
// is made.
#include "starttext.h"

#include "memo.h"
#include "memodocument.h"
#include "testtext.h"

#include <future>
#include <memory>

namespace {

QByteArray maketesttext()
{
    return QByteArray::fromStdString(core::testtext());
}

std::future<QByteArray> prepared;
std::unique_ptr<memodocument> document;

} // namespace

void preparetesttext()
{
    prepared = std::async(std::launch::async, maketesttext);
}

QByteArray testtext()
{
    return prepared.valid() ? prepared.get() : maketesttext();
}

void preparetestdocument()
{
    if (prepared.valid())
        document = std::make_unique<memodocument>(std::move(prepared));
}

void filltestmemo(TMemo &memo)
{
    if (document) {
        document->moveinto(memo);
        document.reset();
    } else {
        memo.settext(testtext());
    }
}
