// SPDX-License-Identifier: GPL-3.0-or-later
// A damaged input gives QV_INVALID_DATA and a wrong password
// QV_INVALID_PASSWORD, both with nothing written: no output file, no
// temporary, an existing destination as it was, an output stream empty.
#include "support.h"

#include <gcrypt.h>

#include <doctest/doctest.h>

#include <string>

using namespace support;

namespace {

const std::u16string password = u"open sesame";
// Two full records and a short last one.
constexpr int64_t record = chunk + tag;
constexpr int64_t second = prefix + record;
constexpr int64_t third = prefix + 2 * record;

const bytes &original()
{
    static const bytes made = fixture::pattern(2 * chunk + 100);
    return made;
}

const bytes &encoded()
{
    static const bytes made = encodedform(original(), password);
    return made;
}

bytes flipped(bytes encoding, int64_t at)
{
    encoding[size_t(at)] ^= 0x10;
    return encoding;
}

void put32(bytes &encoding, int64_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        encoding[size_t(at + i)] = uint8_t(value >> (8 * i));
}

// What someone who knows the format can do: change a field and make the
// unkeyed checksum fit again.
bytes resealed(bytes encoding)
{
    gcry_md_hash_buffer(GCRY_MD_SHA256, encoding.data() + 314, encoding.data(), 314);
    return encoding;
}

// Decodes input both ways and checks the result and that nothing came out.
void decodeboth(const bytes &input, int expected)
{
    const fixture::folder dir;
    fixture::writefile(dir / L"input", input);
    fixture::writefile(dir / L"output", text("previous"));
    const auto source = fixture::utf16(dir / L"input");
    const auto destination = fixture::utf16(dir / L"output");
    CHECK(decodefile_qv(source.c_str(), destination.c_str(), password.c_str(), nullptr) == expected);
    CHECK(fixture::readfile(dir / L"output") == text("previous"));
    CHECK(dir.entries() == std::vector<std::wstring>{L"input", L"output"});

    memorystream in(input), out;
    qv_stream *inp = &in, *outp = &out;
    CHECK(decodeStream_qv(&inp, &outp, password.c_str(), nullptr) == expected);
    CHECK(out.bytes.size() == 0);
}

} // namespace

TEST_CASE("an intact encoding decodes")
{
    REQUIRE(int64_t(encoded().size()) == third + 100 + tag);
    const fixture::folder dir;
    fixture::writefile(dir / L"input", encoded());
    const auto source = fixture::utf16(dir / L"input");
    const auto destination = fixture::utf16(dir / L"output");
    CHECK(decodefile_qv(source.c_str(), destination.c_str(), password.c_str(), nullptr) == 0);
    CHECK(fixture::readfile(dir / L"output") == original());
}

TEST_CASE("damage anywhere is invalid data")
{
    const bytes &e = encoded();
    REQUIRE(int64_t(e.size()) == third + 100 + tag);
    const int64_t end = int64_t(e.size());
    bytes headeronly = text(QV_FILEHEADER);
    headeronly.resize(size_t(prefix + tag), 0);
    const struct
    {
        const char *name;
        bytes input;
    } cases[] = {
        {"header, first byte", flipped(e, 0)},
        {"header, last byte", flipped(e, 89)},
        {"format version", flipped(e, 90)},
        {"chunk size", flipped(e, 98)},
        {"argon2 memory", flipped(e, 102)},
        {"salt", flipped(e, 114)},
        {"zero area", flipped(e, 200)},
        {"authenticator", flipped(e, 282)},
        {"checksum", flipped(e, 345)},
        {"first record", flipped(e, prefix)},
        {"first tag", flipped(e, second - 1)},
        {"last record", flipped(e, third)},
        {"last tag", flipped(e, end - 1)},
        {"cut in the block", piece(e, 0, 300)},
        {"cut after the block", piece(e, 0, prefix)},
        {"cut after the first record", piece(e, 0, second)},
        {"cut after the second record", piece(e, 0, third)},
        {"cut inside a record", piece(e, 0, second + 1000)},
        {"last byte missing", piece(e, 0, end - 1)},
        {"a byte more", joined({e, text("x")})},
        {"a tag more", joined({e, bytes(size_t(tag), 0)})},
        {"a record more", joined({e, piece(e, prefix, record)})},
        {"records swapped",
         joined({piece(e, 0, prefix), piece(e, second, record), piece(e, prefix, record), piece(e, third)})},
        {"record repeated", joined({piece(e, 0, second), piece(e, prefix, record), piece(e, third)})},
        {"empty", {}},
        {"header and zeros", headeronly},
    };
    for (const auto &c : cases) {
        CAPTURE(c.name);
        decodeboth(c.input, QV_INVALID_DATA);
    }
}

TEST_CASE("a wrong password")
{
    memorystream in(encoded()), out;
    qv_stream *inp = &in, *outp = &out;
    CHECK(decodeStream_qv(&inp, &outp, u"open sesame!", nullptr) == QV_INVALID_PASSWORD);
    CHECK(out.bytes.size() == 0);

    const fixture::folder dir;
    fixture::writefile(dir / L"input", encoded());
    const auto source = fixture::utf16(dir / L"input");
    const auto destination = fixture::utf16(dir / L"output");
    CHECK(decodefile_qv(source.c_str(), destination.c_str(), u"Open sesame", nullptr) == QV_INVALID_PASSWORD);
    CHECK(dir.entries() == std::vector<std::wstring>{L"input"});
}

// Fields that a hostile file could set, with the checksum made to fit:
// refused before any key is derived, so no memory or time is spent.
TEST_CASE("hostile parameters")
{
    const struct
    {
        const char *name;
        int64_t at;
        uint32_t value;
    } cases[] = {
        {"version 2", 90, 2u},
        {"cipher 2", 94, 2u},
        {"chunk too small", 98, 63u},
        {"chunk too large", 98, (16u << 20) + 1},
        {"memory over 256 MiB", 102, (256u << 10) + 1},
        {"memory 4 GiB", 102, 0xFFFFFFFFu},
        {"memory under 8 KiB a lane", 102, 31u},
        {"5 passes", 106, 5u},
        {"no pass", 106, 0u},
        {"no lane", 110, 0u},
        {"17 lanes", 110, 17u},
        {"zero area", 278, 1u},
    };
    for (const auto &c : cases) {
        CAPTURE(c.name);
        bytes input = encoded();
        put32(input, c.at, c.value);
        decodeboth(resealed(input), QV_INVALID_DATA);
    }
}

// With the checksum made to fit, a changed authenticator reads as a
// wrong password: what tells the two apart is damage that nobody fixed.
TEST_CASE("a resealed authenticator")
{
    decodeboth(resealed(flipped(encoded(), 300)), QV_INVALID_PASSWORD);
}
