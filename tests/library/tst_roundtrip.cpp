// SPDX-License-Identifier: GPL-3.0-or-later
// Every pair gives back what it was given, across the sizes where the
// records change, with progress that starts at 0 and ends at the total.
#include "support.h"

#include <doctest/doctest.h>

#include <algorithm>
#include <string>

using namespace support;

namespace {

// Encodes and decodes files, streams and memory buffers, and compares the result with the input,
// along with return codes, encoded sizes and progress calls. The rows from sizes() drive both the
// file and the stream test, and encodedsize() gives the length each of their encodings must have.
// Other tests pin the header bytes, decode a file's encoding as a stream and the reverse, and pair
// passwords that must or must not open each other's output. Each test builds its own input, so
// none depends on another having run.
const std::u16string password = u"correct horse";

int64_t encodedsize(int64_t size)
{
    const int64_t records = size == 0 ? 1 : (size + chunk - 1) / chunk;
    return prefix + size + records * tag;
}

const int64_t sizes[] = {0, 1, chunk - 1, chunk, chunk + 1, 3 * chunk + 17};

const bytes header = text(QV_FILEHEADER);

} // namespace

TEST_CASE("files give back what they were given")
{
    for (const int64_t size : sizes) {
        CAPTURE(size);
        const fixture::folder dir;
        const bytes original = fixture::pattern(size_t(size), uint32_t(size));
        fixture::writefile(dir / L"plain", original);
        const auto plain = fixture::utf16(dir / L"plain");
        const auto encoded = fixture::utf16(dir / L"encoded");
        const auto decoded = fixture::utf16(dir / L"decoded");

        progresslog encoding;
        CHECK(encodefile_qv(plain.c_str(), encoded.c_str(), password.c_str(), encoding.callback()) == 0);
        CHECK(encoding.wellformed(size) == "");
        const bytes encodedbytes = fixture::readfile(dir / L"encoded");
        CHECK(int64_t(encodedbytes.size()) == encodedsize(size));
        CHECK(startswith(encodedbytes, header));

        progresslog decoding;
        CHECK(decodefile_qv(encoded.c_str(), decoded.c_str(), password.c_str(), decoding.callback()) == 0);
        CHECK(decoding.wellformed(encodedbytes.size()) == "");
        CHECK(fixture::readfile(dir / L"decoded") == original);
        CHECK(dir.entries() == std::vector<std::wstring>{L"decoded", L"encoded", L"plain"});
    }
}

// The console fills the input stream and hands it over unrewound: the
// position stands at the end.
TEST_CASE("streams give back what they were given")
{
    for (const int64_t size : sizes) {
        CAPTURE(size);
        const bytes original = fixture::pattern(size_t(size), uint32_t(size) + 7);
        memorystream in(original), out;
        in.position = int64_t(in.bytes.size());
        qv_stream *input = &in, *output = &out;
        progresslog encoding;
        CHECK(encodeStream_qv(&input, &output, password.c_str(), encoding.callback()) == 0);
        CHECK(encoding.wellformed(size) == "");
        CHECK(int64_t(out.bytes.size()) == encodedsize(size));
        CHECK(startswith(out.bytes, header));
        CHECK((input == &in && output == &out));

        memorystream back(out.bytes), result;
        back.position = int64_t(back.bytes.size()) / 2;
        qv_stream *encodedin = &back, *decodedout = &result;
        progresslog decoding;
        CHECK(decodeStream_qv(&encodedin, &decodedout, password.c_str(), decoding.callback()) == 0);
        CHECK(decoding.wellformed(out.bytes.size()) == "");
        CHECK(result.bytes == original);
    }
}

// Lengths around the network's changes: a single byte, narrow halves
// with more rounds, wide halves, and the pieces between progress calls.
TEST_CASE("memory gives back what it was given")
{
    for (const uint32_t length : {0u, 1u, 2u, 3u, 31u, 32u, 33u, 4097u, (4u << 20) * 2 + 5}) {
        CAPTURE(length);
        bytes original = fixture::pattern(length, length);
        // A buffer even for no bytes, as the console hands over.
        original.reserve(length + 1);
        // One byte more than the length on each side, as the console allocates.
        bytes encoded(length + 1, 0x5A), decoded(length + 1, 0xA5);
        progresslog encoding;
        CHECK(encodeMemory_qv(original.data(), encoded.data(), length, password.c_str(),
                              encoding.callback()) == 0);
        CHECK(encoding.wellformed(length) == "");
        CHECK(encoded.back() == 0x5A);
        CHECK(decodeMemory_qv(encoded.data(), decoded.data(), length, password.c_str(), nullptr) == 0);
        CHECK(decoded.back() == 0xA5);
        decoded.pop_back();
        CHECK(decoded == original);
    }
}

// The console and the library must agree on these bytes.
TEST_CASE("the file header")
{
    const std::string written(QV_FILEHEADER);
    CHECK(written.size() == QV_FILEHEADER_LENGTH);
    CHECK(written.starts_with("Veltrane4K "));
    CHECK(written.at(25) == ' ');
    CHECK(std::count(written.begin() + 11, written.begin() + 25, ' ') == 0);
    CHECK(written.substr(26) == "-This File is protected against any kind of unauthorized access-");

    const fixture::folder dir;
    fixture::writefile(dir / L"empty", {});
    const auto empty = fixture::utf16(dir / L"empty");
    bytes twice[2];
    for (int i = 0; i < 2; ++i) {
        const std::wstring name = L"encoded" + std::to_wstring(i);
        const auto encoded = fixture::utf16(dir / name);
        REQUIRE(encodefile_qv(empty.c_str(), encoded.c_str(), password.c_str(), nullptr) == 0);
        twice[i] = fixture::readfile(dir / name);
        REQUIRE(twice[i].size() >= QV_MINIMUM_ENCODED_SIZE);
        CHECK(startswith(twice[i], header));
    }
    // A fresh salt every time: one input never encodes to the same bytes.
    CHECK(bytes(twice[0].begin() + QV_FILEHEADER_LENGTH, twice[0].end()) !=
          bytes(twice[1].begin() + QV_FILEHEADER_LENGTH, twice[1].end()));
}

// A file and a stream have one encoded form: each decodes the other's.
TEST_CASE("files and streams decode each other")
{
    const fixture::folder dir;
    const bytes original = fixture::pattern(chunk + 5);
    fixture::writefile(dir / L"plain", original);
    const auto plain = fixture::utf16(dir / L"plain");
    const auto encoded = fixture::utf16(dir / L"encoded");
    CHECK(encodefile_qv(plain.c_str(), encoded.c_str(), password.c_str(), nullptr) == 0);
    memorystream in(fixture::readfile(dir / L"encoded")), out;
    qv_stream *input = &in, *output = &out;
    CHECK(decodeStream_qv(&input, &output, password.c_str(), nullptr) == 0);
    CHECK(out.bytes == original);

    memorystream again(original), streamed;
    qv_stream *againin = &again, *streamedout = &streamed;
    CHECK(encodeStream_qv(&againin, &streamedout, password.c_str(), nullptr) == 0);
    fixture::writefile(dir / L"streamed", streamed.bytes);
    const auto streamedfile = fixture::utf16(dir / L"streamed");
    const auto decoded = fixture::utf16(dir / L"decoded");
    CHECK(decodefile_qv(streamedfile.c_str(), decoded.c_str(), password.c_str(), nullptr) == 0);
    CHECK(fixture::readfile(dir / L"decoded") == original);
}

// Passwords arrive as UTF-16 and become UTF-8 for the key: one text,
// one key; an unpaired surrogate counts as U+FFFD.
TEST_CASE("passwords")
{
    // Hex escapes, since \u may not name a surrogate; "" "" ends an escape.
    const struct
    {
        const char *name;
        std::u16string encodewith, decodewith;
        int result;
    } cases[] = {
        {"same", u"secret", u"secret", 0},
        {"empty", u"", u"", 0},
        {"case", u"secret", u"Secret", QV_INVALID_PASSWORD},
        {"one more", u"secret", u"secret ", QV_INVALID_PASSWORD},
        {"pair", u"\xD83D\xDE00", u"\U0001F600", 0},
        {"pair against halves", u"\xD83D\xDE00", u"\xFFFD\xFFFD", QV_INVALID_PASSWORD},
        {"lone high", u"a\xD83D", u"a\xFFFD", 0},
        {"lone low",
         u"\xDE00"
         u"b",
         u"\xFFFD"
         u"b",
         0},
        {"high before pair", u"\xD83D\xD83D\xDE00", u"\xFFFD\U0001F600", 0},
        {"not latin-1", u"p\u00e4ss", u"p\u00c3\u00a4ss", QV_INVALID_PASSWORD},
    };
    for (const auto &c : cases) {
        CAPTURE(c.name);
        memorystream in(fixture::pattern(100)), encoded, decoded;
        qv_stream *input = &in, *output = &encoded;
        CHECK(encodeStream_qv(&input, &output, c.encodewith.c_str(), nullptr) == 0);
        memorystream again(encoded.bytes);
        qv_stream *encodedin = &again, *decodedout = &decoded;
        CHECK(decodeStream_qv(&encodedin, &decodedout, c.decodewith.c_str(), nullptr) == c.result);
        CHECK(decoded.bytes.empty() == (c.result != 0));
    }
}
