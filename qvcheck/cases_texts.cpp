// SPDX-License-Identifier: GPL-3.0-or-later
// The texts a call takes: an empty password is a password like any other,
// for files, streams and memory alike, and on other systems than Windows a
// path becomes UTF-8, characters beyond the Basic Multilingual Plane
// included.
#include "operations.h"

namespace qvcheck {

namespace {

using qv::entrypoint;
namespace fs = std::filesystem;

// A pointer to a terminated text and not null, so that the calls are given a password argument
// rather than none.
const char16_t *const emptypassword = u"";
const char16_t *const otherpassword = u"not empty";

// Encoded and decoded under the empty password, then decoded under another:
// the round trip gives the input back, and the other password is refused.
observation emptyfiles(context &c)
{
    // Three whole chunks and five bytes more, so that the last chunk is a partial one.
    const bytes plain = content(3 * chunk + 5, 81);
    writefile(c.file("plain"), plain);
    // Returns a string by value. The pointer from c_str() lasts until the end of the full
    // expression, so the conversion has to stand inside the call that uses it.
    const auto path = [&c](const char *name) { return sys::utf16(c.file(name)); };
    const int32_t encoded =
        c.qv.encodefile_qv(path("plain").c_str(), path("encoded").c_str(), emptypassword, nullptr);
    // Runs even if the encode failed: nothing is checked between the calls, and a failure shows up
    // as a code in the text that the table's expected text does not have.
    const int32_t decoded =
        c.qv.decodefile_qv(path("encoded").c_str(), path("decoded").c_str(), emptypassword, nullptr);
    // Goes to a file of its own, so that nothing this decode does can touch "decoded", which is
    // compared below.
    const int32_t other =
        c.qv.decodefile_qv(path("encoded").c_str(), path("other").c_str(), otherpassword, nullptr);
    return {code(encoded) + ", " + code(decoded) + ", " + compared(readfile(c.file("decoded")), plain) +
                ", another password " + code(other),
            "", ""};
}

// The same three calls as emptyfiles and a text of the same form, with streams in memory in place
// of files.
observation emptystreams(context &c)
{
    const bytes plain = content(3 * chunk + 5, 82);
    memorystream in(plain), encoded;
    // The calls take the address of a qv_stream pointer. The address of a memorystream pointer
    // would not convert to that, hence a variable of the base type for each stream.
    qv_stream *inp = &in, *encodedp = &encoded;
    const int32_t encodedrc = c.qv.encodeStream_qv(&inp, &encodedp, emptypassword, nullptr);
    memorystream encodedin(encoded.bytes), decoded, other;
    qv_stream *encodedinp = &encodedin, *decodedp = &decoded, *otherp = &other;
    const int32_t decodedrc = c.qv.decodeStream_qv(&encodedinp, &decodedp, emptypassword, nullptr);
    // A new stream over the encoded bytes, so that this decode starts at their beginning however
    // far the first one read.
    memorystream again(encoded.bytes);
    qv_stream *againp = &again;
    const int32_t otherrc = c.qv.decodeStream_qv(&againp, &otherp, otherpassword, nullptr);
    return {code(encodedrc) + ", " + code(decodedrc) + ", " + compared(decoded.bytes, plain) +
                ", another password " + code(otherrc),
            "", ""};
}

// Memory has no authenticator: another password decodes to other bytes.
observation emptymemory(context &c)
{
    const bytes plain = content(100000, 83);
    const auto length = uint32_t(plain.size());
    // Each buffer is one byte longer than the length passed. The extra byte has to go before the
    // comparison: 100001 bytes never equal 100000, however right the first 100000 are.
    bytes encoded(plain.size() + 1), decoded(plain.size() + 1), other(plain.size() + 1);
    const int32_t encodedrc =
        c.qv.encodeMemory_qv(plain.data(), encoded.data(), length, emptypassword, nullptr);
    const int32_t decodedrc =
        c.qv.decodeMemory_qv(encoded.data(), decoded.data(), length, emptypassword, nullptr);
    const int32_t otherrc =
        c.qv.decodeMemory_qv(encoded.data(), other.data(), length, otherpassword, nullptr);
    decoded.resize(plain.size());
    other.resize(plain.size());
    // The code cannot tell a wrong password here, so the bytes have to. An output equal to the
    // input gives a text other than the expected one and fails the case.
    return {code(encodedrc) + ", " + code(decodedrc) + ", " + compared(decoded, plain) +
                ", another password " + code(otherrc) +
                (other == plain ? " and the input back" : " and other bytes"),
            "", ""};
}

// Names with two-, three- and four-byte UTF-8 characters: the files are
// found and made under exactly those bytes.
observation utf8paths(context &c)
{
#if defined(_WIN32)
    (void)c;
    // The reason for not running goes into the third field, and the first, the text that is
    // compared with the expected one, stays empty.
    return {"", "", "Windows takes a path as it is, not as UTF-8"};
#else
    // The same three names twice, once as bytes and once as UTF-16; a change to one has to be made
    // in the other. U+00E9 takes two bytes, U+540D three and U+1D11E four, so "source-" and these
    // are 16 bytes but 11 UTF-16 units, the last character being a surrogate pair. The narrow
    // literals hold UTF-8 only if that is the compiler's execution character set.
    const std::string source = "source-\u00e9\u540d\U0001D11E", encoded = "encoded-\u00fc\U0001F600",
                      decoded = "decoded-\u00f1\U00010348";
    const std::u16string source16 = u"source-\u00e9\u540d\U0001D11E", encoded16 = u"encoded-\u00fc\U0001F600",
                         decoded16 = u"decoded-\u00f1\U00010348";
    const bytes plain = content(1000, 84);
    // Made under the narrow name, while the library is given the UTF-16 one: the encode finds the
    // file only if its conversion gives these very bytes.
    writefile(c.folder / source, plain);
    const auto in = [&c](const std::u16string &name) { return sys::utf16(c.folder) + u"/" + name; };
    const int32_t encodedrc =
        c.qv.encodefile_qv(in(source16).c_str(), in(encoded16).c_str(), c.password.c_str(), nullptr);
    const int32_t decodedrc =
        c.qv.decodefile_qv(in(encoded16).c_str(), in(decoded16).c_str(), c.password.c_str(), nullptr);
    // Sorted because the vectors are compared position by position. Equality also means that
    // nothing else is in the folder, so a file left behind fails the case too.
    std::vector<std::string> wanted{decoded, encoded, source};
    std::sort(wanted.begin(), wanted.end());
    const auto names = entries(c.folder);
    std::string got = code(encodedrc) + ", " + code(decodedrc);
    if (names != wanted)
        return {got + ", the folder holds " + joined(names), "", ""};
    return {got + ", the UTF-8 names, " + compared(readfile(c.folder / decoded), plain), "", ""};
#endif
}

// The same names on Windows, which takes a path as it is: the files are
// found and made under exactly those UTF-16 names.
observation widepaths(context &c)
{
#if !defined(_WIN32)
    (void)c;
    return {"", "", "other systems take a path as UTF-8"};
#else
    const std::u16string source = u"source-\u00e9\u540d\U0001D11E", encoded = u"encoded-\u00fc\U0001F600",
                         decoded = u"decoded-\u00f1\U00010348";
    const auto in = [&c](const std::u16string &name) { return sys::utf16(c.folder) + u"\\" + name; };
    // Copies unit by unit, which keeps surrogate pairs whole because wchar_t has 16 bits on
    // Windows.
    const auto path = [&in](const std::u16string &name) {
        const std::u16string full = in(name);
        return std::filesystem::path(std::wstring(full.begin(), full.end()));
    };
    const bytes plain = content(1000, 85);
    writefile(path(source), plain);
    const int32_t encodedrc =
        c.qv.encodefile_qv(in(source).c_str(), in(encoded).c_str(), c.password.c_str(), nullptr);
    const int32_t decodedrc =
        c.qv.decodefile_qv(in(encoded).c_str(), in(decoded).c_str(), c.password.c_str(), nullptr);
    std::vector<std::u16string> wanted{decoded, encoded, source}, names;
    std::sort(wanted.begin(), wanted.end());
    // If the folder cannot be opened, the iterator starts at its end and the case reports 0 names
    // instead of throwing.
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(c.folder, error))
        names.push_back(sys::utf16(entry.path().filename()));
    std::sort(names.begin(), names.end());
    std::string got = code(encodedrc) + ", " + code(decodedrc);
    if (names != wanted)
        return {got + ", " + std::to_string(names.size()) + " names in the folder, not those given", "", ""};
    return {got + ", the names as given, " + compared(readfile(path(decoded)), plain), "", ""};
#endif
}

} // namespace

// Appends five cases, three of them from the rows below. Both path cases are added on every
// system, and on each system one of the two gives a reason for being skipped.
void addtextcases(std::vector<testcase> &table)
{
    struct emptyrow
    {
        const char *id;
        const char *label;
        entrypoint encode, decode;
        const char *expected;
        observation (*run)(context &);
    };
    // The expected texts have to match what the functions put together, character for character.
    // Memory differs from the other two: its decode under another password returns 0, and the
    // bytes show the difference.
    const emptyrow rows[] = {
        {"files", "files", entrypoint::encodefile_qv, entrypoint::decodefile_qv,
         "0, 0, same bytes, another password 86", emptyfiles},
        {"streams", "streams", entrypoint::encodeStream_qv, entrypoint::decodeStream_qv,
         "0, 0, same bytes, another password 86", emptystreams},
        {"memory", "memory", entrypoint::encodeMemory_qv, entrypoint::decodeMemory_qv,
         "0, 0, same bytes, another password 0 and other bytes", emptymemory},
    };
    // The first row becomes the case "emptypassword.files", named "empty password, files both
    // ways".
    for (const emptyrow &row : rows)
        table.push_back({std::string("emptypassword.") + row.id,
                         std::string("empty password, ") + row.label + " both ways",
                         row.expected,
                         {qv::infoof(row.encode).name, qv::infoof(row.decode).name},
                         "",
                         row.run,
                         {"text.empty"}});
    table.push_back({"path.utf8",
                     "non-ASCII file names, in and beyond the Basic Multilingual Plane",
                     "0, 0, the UTF-8 names, same bytes",
                     {"encodefile_qv", "decodefile_qv"},
                     "",
                     utf8paths,
                     {"path.utf8"}});
    table.push_back({"path.windows",
                     "non-ASCII file names on Windows, in and beyond the Basic Multilingual Plane",
                     "0, 0, the names as given, same bytes",
                     {"encodefile_qv", "decodefile_qv"},
                     "",
                     widepaths,
                     {"path.windows"}});
}

} // namespace qvcheck
