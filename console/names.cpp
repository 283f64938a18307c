// SPDX-License-Identifier: GPL-3.0-or-later
#include "names.h"

#include "convert.h"
#include "filenames.h"

#include <string>

namespace {

// Each name function turns its QString into UTF-16, passes it to the core function of the same
// name and converts the result back through this helper.
QString fromutf16(const std::u16string &text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

QString addbackslash(const QString &path)
{
    return fromutf16(core::addbackslash(toutf16(path)));
}

QString encodedname(const QString &chosen)
{
    return fromutf16(core::encodedname(toutf16(chosen)));
}

QString decodedname(const QString &encoded)
{
    return fromutf16(core::decodedname(toutf16(encoded)));
}
