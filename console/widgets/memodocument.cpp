// SPDX-License-Identifier: GPL-3.0-or-later
#include "memodocument.h"

#include <Qsci/qsciscintillabase.h>
#include <atomic>
#include <cstddef>
#include <utility>

// Scintilla's loader interface (ILoader.h), which QScintilla does not
// install: three virtual functions, the same in every Scintilla since 3.6,
// under Scintilla's own name (the sanitizer checks calls by the type's name).
// SCI_METHOD, __stdcall on Windows, changes nothing on x86-64.
class ILoader
{
public:
    virtual int Release() = 0;
    virtual int AddData(const char *data, std::ptrdiff_t length) = 0;
    virtual void *ConvertToDocument() = 0;

protected:
    ~ILoader() = default;
};

namespace {

std::atomic<int> unclaimeddocuments = 0;

// Gives up the loader's reference; the document goes with the last one.
void release(ILoader *loader)
{
    if (loader->Release() == 0)
        --unclaimeddocuments;
}

} // namespace

int memodocument::unclaimed()
{
    return unclaimeddocuments;
}

memodocument::memodocument(std::future<QByteArray> text)
{
    // Any editor makes a loader; the document it fills is nobody's until a
    // memo takes it. Not the memo itself: making a loader also resets the
    // editor's own line folding state to an empty one.
    QsciScintillaBase maker;
    auto *loader = reinterpret_cast<ILoader *>(maker.SendScintilla(
        QsciScintillaBase::SCI_CREATELOADER, 0, QsciScintillaBase::SC_DOCUMENTOPTION_STYLES_NONE));
    if (loader != nullptr)
        ++unclaimeddocuments;
    // Deferred to moveinto when no thread can be had.
    result =
        std::async(std::launch::async | std::launch::deferred, [loader, text = std::move(text)]() mutable {
            filled out{loader, nullptr, {}};
            try {
                out.text = text.get();
            } catch (...) {
                // Passed on to moveinto; no document is left to free.
                if (loader != nullptr)
                    release(loader);
                throw;
            }
            if (loader == nullptr)
                return out;
            if (loader->AddData(out.text.constData(), out.text.size()) != QsciScintillaBase::SC_STATUS_OK) {
                release(loader);
                return out;
            }
            out.document = loader->ConvertToDocument();
            out.text = QByteArray();
            return out;
        });
}

memodocument::~memodocument()
{
    if (!result.valid())
        return;
    try {
        const filled left = result.get();
        if (left.document != nullptr)
            release(left.loader);
    } catch (...) {
        // The text never came, and nobody asked for it.
    }
}

void memodocument::moveinto(TMemo &memo)
{
    filled ready = result.get();
    if (ready.document != nullptr) {
        memo.takedocument(ready.document);
        --unclaimeddocuments;
    } else {
        memo.settext(ready.text);
    }
}
