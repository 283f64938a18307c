// SPDX-License-Identifier: GPL-3.0-or-later
#include "fontwarnings.h"

#include <QtGlobal>

using namespace Qt::Literals::StringLiterals;

namespace fontwarnings {
namespace {

QtMessageHandler previous = nullptr;

void filter(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && isopentypewarning(message))
        return;
    if (previous)
        previous(type, context, message);
}

} // namespace

bool isopentypewarning(const QString &message)
{
    // Qt indents it by two blanks.
    return message.trimmed().startsWith(u"OpenType support missing for "_s);
}

void install()
{
    // Call once only: a second call would save filter as its own predecessor, and passing a
    // message on would recurse endlessly.
    previous = qInstallMessageHandler(filter);
}

} // namespace fontwarnings
