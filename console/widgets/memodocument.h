// SPDX-License-Identifier: GPL-3.0-or-later
// A memo's content made ready on a worker thread: Scintilla's loader copies
// the bytes and finds the lines there, and the memo that takes the document
// only swaps it in. For a large first content that should not hold up the
// window's thread.
#pragma once

#include "memo.h"

#include <QByteArray>
#include <future>

class ILoader;

class memodocument
{
public:
    // Starts at once: the worker waits for text, then fills a document of
    // the kind every memo has. Needs the application object (an editor
    // makes the loader).
    explicit memodocument(std::future<QByteArray> text);
    ~memodocument();
    memodocument(const memodocument &) = delete;
    memodocument &operator=(const memodocument &) = delete;

    // Waits for the worker; then memo holds the text, as settext would
    // leave it. Once only. What getting the text threw comes out here.
    void moveinto(TMemo &memo);

    // The documents made here that no memo has taken and that are not freed
    // yet, counted over all memodocuments: one that went without freeing
    // its own leaves it counted, which a test sees in any build, not only
    // where the leak checker runs.
    static int unclaimed();

private:
    struct filled
    {
        ILoader *loader = nullptr; // the same object as document
        void *document = nullptr;  // null when the loader failed
        QByteArray text;           // kept for settext when it did
    };
    std::future<filled> result;
};
