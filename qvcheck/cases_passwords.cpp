// SPDX-License-Identifier: GPL-3.0-or-later
// Passwords that qvcheck makes itself, each pair through files, streams and
// memory, encoded under one and decoded under the other and the other way
// round: a pair that differs anywhere, however little, opens none of the
// other's outputs, and one whose UTF-8 forms are the same opens each other's.
#include "operations.h"

#include <filesystem>

namespace qvcheck {

namespace {

using qv::entrypoint;

// A password past any buffer of a fixed size: text of every width, with
// characters beyond the Basic Multilingual Plane, ending in last.
std::u16string longpassword(std::u16string_view last)
{
    constexpr size_t codeunits = 100000;
    const std::u16string_view piece = u"ab\u00e9\u043a\u9375\U0001F511";
    std::u16string made;
    while (made.size() + piece.size() + last.size() <= codeunits)
        made += piece;
    made.resize(codeunits - last.size(), u'x');
    return made + std::u16string(last);
}

struct passwordpair
{
    const char *id;
    const char *label;
    std::u16string one;
    std::u16string other;
    // Whether their UTF-8 forms are the same: then each opens the other's
    // outputs, else none does.
    bool same;
};

const std::vector<passwordpair> &pairs()
{
    static const std::vector<passwordpair> rows{
        {"nonascii", "non-ASCII against '?'", u"P\u00e4ssw\u00f6rd-\u043a\u043b\u044e\u0447-\u9375",
         u"P?ssw?rd-" + std::u16string(4, u'?') + u"-?", false},
        // Each half of a surrogate pair taken alone would become U+FFFD.
        {"beyondbmp", "beyond the BMP against U+FFFD", u"key-\U0001F511-\U00020000",
         u"key-\uFFFD\uFFFD-\uFFFD\uFFFD", false},
        // U+1F511 and U+1F512: only the low surrogate differs.
        {"long", "100 000 code units, last differs", longpassword(u"\U0001F511"), longpassword(u"\U0001F512"),
         false},
        // U+0041 and U+0141 share their low byte.
        {"highbyte", "one character's high byte", u"pAssword", u"p\u0141ssword", false},
        {"case", "case alone", u"Secret-\u00e4", u"secret-\u00e4", false},
        // A lone low surrogate first, a low before a high one, a lone high
        // one last: each becomes U+FFFD.
        {"lonesurrogates", "unpaired surrogates against U+FFFD",
         u"\xDC00"
         u"a\xDC00\xD800"
         u"b\xD800",
         u"\uFFFD"
         u"a\uFFFD\uFFFD"
         u"b\uFFFD",
         true},
    };
    return rows;
}

// One call under a password of the case's own; a file's output read back
// and removed, so that the next call starts from none.
callresult under(context &c, entrypoint op, const bytes &input, const std::u16string &password)
{
    context with(c.qv, password);
    with.folder = c.folder;
    callresult result = invoke(with, op, input, nullptr);
    if (qv::infoof(op).family == qv::family::file) {
        result.output = readfile(c.file("destination"));
        std::error_code ignored;
        std::filesystem::remove(c.file("destination"), ignored);
    }
    return result;
}

std::string outcome(const callresult &decoded, const bytes &plain)
{
    return code(decoded.rc) + (decoded.rc != QV_SUCCESS  ? ""
                               : decoded.output == plain ? " input"
                                                         : " garbage");
}

// Files and streams: a wrong password is told apart by its code.
observation encoded(context &c, qv::family family, const passwordpair &p)
{
    const entrypoint encode =
        family == qv::family::file ? entrypoint::encodefile_qv : entrypoint::encodeStream_qv;
    const entrypoint decode =
        family == qv::family::file ? entrypoint::decodefile_qv : entrypoint::decodeStream_qv;
    const bytes plain = content(1000, 31);
    const callresult one = under(c, encode, plain, p.one), other = under(c, encode, plain, p.other);
    std::string got = "encoded " + code(one.rc) + " " + code(other.rc) + "; own password " +
                      outcome(under(c, decode, one.output, p.one), plain) + ", " +
                      outcome(under(c, decode, other.output, p.other), plain) + "; the other's " +
                      outcome(under(c, decode, one.output, p.other), plain) + ", " +
                      outcome(under(c, decode, other.output, p.one), plain);
    return {got, "", ""};
}

// Memory: a wrong password decodes to garbage with 0, so the outputs and
// what comes back tell.
observation memory(context &c, const passwordpair &p)
{
    const bytes plain = content(1000, 32);
    const callresult one = under(c, entrypoint::encodeMemory_qv, plain, p.one),
                     other = under(c, entrypoint::encodeMemory_qv, plain, p.other);
    const auto back = [&](const callresult &from, const std::u16string &password) {
        return outcome(under(c, entrypoint::decodeMemory_qv, from.output, password), plain);
    };
    std::string got = "encoded " + code(one.rc) + " " + code(other.rc) +
                      (one.output == other.output ? ", same output" : ", outputs differ") +
                      "; own password " + back(one, p.one) + ", " + back(other, p.other) + "; the other's " +
                      back(one, p.other) + ", " + back(other, p.one);
    return {got, "", ""};
}

std::string expectation(qv::family family, bool same)
{
    const std::string theirs = same                           ? "0 input, 0 input"
                               : family == qv::family::memory ? "0 garbage, 0 garbage"
                                                              : "86, 86";
    const std::string outputs = family != qv::family::memory ? ""
                                : same                       ? ", same output"
                                                             : ", outputs differ";
    return "encoded 0 0" + outputs + "; own password 0 input, 0 input; the other's " + theirs;
}

} // namespace

void addpasswordcases(std::vector<testcase> &table)
{
    struct familyrow
    {
        qv::family family;
        const char *id;
        std::vector<std::string_view> needs;
    };
    const familyrow families[] = {
        {qv::family::file, "file", {"encodefile_qv", "decodefile_qv"}},
        {qv::family::stream, "stream", {"encodeStream_qv", "decodeStream_qv"}},
        {qv::family::memory, "memory", {"encodeMemory_qv", "decodeMemory_qv"}},
    };
    for (const familyrow &f : families)
        for (size_t i = 0; i < pairs().size(); ++i) {
            const passwordpair &p = pairs()[i];
            const qv::family family = f.family;
            std::vector<std::string_view> promises{p.same ? "password.surrogate" : "password.utf8"};
            if (!p.same)
                promises.push_back(family == qv::family::memory ? "memorypair.permutation"
                                                                : "codes.invalidpassword");
            table.push_back({std::string("password.") + p.id + "." + f.id,
                             std::string("password, ") + p.label + ", " + f.id, expectation(family, p.same),
                             f.needs, "",
                             [family, i](context &c) {
                                 const passwordpair &p = pairs()[i];
                                 return family == qv::family::memory ? memory(c, p) : encoded(c, family, p);
                             },
                             promises});
        }
}

} // namespace qvcheck
