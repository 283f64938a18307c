// SPDX-License-Identifier: GPL-3.0-or-later
// docs/format.md's worked examples against the known-answer vectors they
// name: every field, the checksum, the derived keys, the authenticator, the
// record and the memory pair's rounds, each computed here from what the
// document says with libgcrypt's own primitives (its Argon2id, not the
// library's). The document is what qvcheck and a build's developers go by;
// it cannot drift from the files every build must read.
#include "fixture.h"
#include "qorvex.h"

#include <doctest/doctest.h>
#include <gcrypt.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

using fixture::bytes;

namespace {

// Takes paths relative to the source tree, which is also how the document's "vector" values name
// their files.
std::filesystem::path source(const std::string &relative)
{
    return std::filesystem::path(TESTBENCH_SOURCE) / relative;
}

// The "name: value" lines of the fenced block after heading, hex values
// with the blanks that group them for reading taken out.
std::map<std::string, std::string> example(const std::string &heading)
{
    // A file that can't be opened, or a heading that never matches, leaves the map empty, so
    // callers require it to be non-empty before they use it.
    std::ifstream in(source("docs/format.md"));
    std::map<std::string, std::string> values;
    bool found = false, inside = false;
    for (std::string line; std::getline(in, line);) {
        // The heading is compared as a whole line, so a carriage return left from CRLF line ends
        // would keep it from matching.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!found) {
            found = line == heading;
        } else if (line.starts_with("```")) {
            // The first fence after the heading opens the block and the second ends the search, so
            // later examples can't add to the map.
            if (inside)
                break;
            inside = true;
        } else if (const size_t colon = line.find(": "); inside && colon != std::string::npos) {
            std::string value = line.substr(colon + 2);
            // Only a value made wholly of lowercase hex digits and blanks loses its blanks: "00
            // ff" becomes "00ff", while a password such as "known answer" keeps its blank.
            if (value.find_first_not_of("0123456789abcdef ") == std::string::npos)
                std::erase(value, ' ');
            values[line.substr(0, colon)] = value;
        }
    }
    return values;
}

std::string hex(const uint8_t *data, size_t length)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < length; ++i)
        text += {digits[data[i] >> 4], digits[data[i] & 15]};
    return text;
}

std::string hex(const bytes &data)
{
    return hex(data.data(), data.size());
}

// Copies length bytes starting at from. Nothing is checked here, so the caller must know that the
// range lies within data.
bytes part(const bytes &data, size_t from, size_t length)
{
    return bytes(data.begin() + std::ptrdiff_t(from), data.begin() + std::ptrdiff_t(from + length));
}

// Reads four bytes, lowest first: 00 00 01 00 gives 65536. Each byte is widened before its shift
// so that a top byte of 0x80 or more stays unsigned.
uint32_t le32(const bytes &data, size_t at)
{
    return uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16 |
           uint32_t(data[at + 3]) << 24;
}

// The vectors' content: byte i is (i * 31 + 7) mod 256.
bytes content(size_t size)
{
    bytes b(size);
    for (size_t i = 0; i < size; ++i)
        b[i] = uint8_t(i * 31 + 7);
    return b;
}

bytes argon2id(const std::string &password, const std::string &salt, const std::string &context,
               unsigned long memory, unsigned long passes, unsigned long lanes)
{
    // The password's UTF-8 after a first byte 'P'.
    const std::string passphrase = "P" + password;
    // libgcrypt's order is output length, passes, memory in KiB, lanes, so passes and memory swap
    // places against this function's parameters. The 64 must match the size of key below.
    const unsigned long settings[4] = {64, passes, memory, lanes};
    gcry_kdf_hd_t handle = nullptr;
    // The null pointer and 0 are Argon2's optional secret, unused here; context goes in as the
    // associated data.
    REQUIRE(gcry_kdf_open(&handle, GCRY_KDF_ARGON2, GCRY_KDF_ARGON2ID, settings, 4, passphrase.data(),
                          passphrase.size(), salt.data(), salt.size(), nullptr, 0, context.data(),
                          context.size()) == 0);
    bytes key(64);
    CHECK(gcry_kdf_compute(handle, nullptr) == 0);
    CHECK(gcry_kdf_final(handle, key.size(), key.data()) == 0);
    gcry_kdf_close(handle);
    return key;
}

bytes hmacsha256(const uint8_t *key, const bytes &message)
{
    gcry_md_hd_t handle = nullptr;
    REQUIRE(gcry_md_open(&handle, GCRY_MD_SHA256, GCRY_MD_FLAG_HMAC) == 0);
    gcry_md_setkey(handle, key, 32);
    gcry_md_write(handle, message.data(), message.size());
    // gcry_md_read gives a pointer into the handle, so the MAC is copied out before the handle
    // closes.
    const bytes mac(gcry_md_read(handle, 0), gcry_md_read(handle, 0) + 32);
    gcry_md_close(handle);
    return mac;
}

// Returns an open handle with only the key set. The caller sets the nonce or counter and closes
// it.
gcry_cipher_hd_t aes256(int mode, const uint8_t *key)
{
    gcry_cipher_hd_t handle = nullptr;
    REQUIRE(gcry_cipher_open(&handle, GCRY_CIPHER_AES256, mode, 0) == 0);
    REQUIRE(gcry_cipher_setkey(handle, key, 32) == 0);
    return handle;
}

// The first 16 bytes of HMAC-SHA256 under the MAC key of the length (32
// bits, little-endian), the round and the kept half.
bytes counterblock(const bytes &keys, uint32_t length, uint8_t round, const bytes &kept)
{
    // Four length bytes and one round byte come before the kept half; with an empty half the
    // message is just those five bytes.
    bytes message(5 + kept.size());
    for (size_t i = 0; i < 4; ++i)
        message[i] = uint8_t(length >> (8 * i));
    message[4] = round;
    std::copy(kept.begin(), kept.end(), message.begin() + 5);
    return part(hmacsha256(keys.data(), message), 0, 16);
}

// Salt and costs are fixed (65536 KiB, 2 passes, 4 lanes), so the password alone decides the 64
// bytes. The first 32 are the MAC key and the last 32 the AES key, the reverse of a file's keys.
bytes memorykeys(const std::string &password)
{
    return argon2id(password, "qorvex memory transform", "qorvex memory", 65536, 2, 4);
}

} // namespace

TEST_CASE("the worked example of a file is the known-answer vector it names, step by step")
{
    // This call also initialises libgcrypt, so it comes before any other use of it; Argon2 needs
    // at least 1.10.
    REQUIRE(gcry_check_version("1.10.0"));
    std::map<std::string, std::string> doc = example("## Worked example: a file");
    REQUIRE(!doc.empty());
    const bytes file = fixture::readfile(source(doc["vector"]));
    REQUIRE(file.size() == std::stoul(doc["size"]));
    CHECK(std::memcmp(file.data(), QV_FILEHEADER, QV_FILEHEADER_LENGTH) == 0);

    const struct
    {
        const char *name;
        size_t offset;
    } fields[] = {{"version", 90}, {"cipher", 94},  {"chunk size", 98},
                  {"memory", 102}, {"passes", 106}, {"lanes", 110}};
    for (const auto &f : fields) {
        CAPTURE(std::string(f.name));
        CHECK(std::to_string(le32(file, f.offset)) == doc[f.name]);
    }
    CHECK(hex(part(file, 114, 32)) == doc["salt"]);
    // The zero area runs from the salt's end at 146 to the authenticator at 282.
    CHECK(part(file, 146, 136) == bytes(136, 0));

    uint8_t checksum[32];
    // The checksum covers everything before itself, authenticator included.
    gcry_md_hash_buffer(GCRY_MD_SHA256, checksum, file.data(), 314);
    CHECK(hex(checksum, 32) == doc["checksum"]);
    CHECK(hex(part(file, 314, 32)) == doc["checksum"]);

    // Costs and salt come from the file's own fields, compared with the document above.
    const bytes keys = argon2id(doc["password"], std::string(file.begin() + 114, file.begin() + 146),
                                "qorvex file", le32(file, 102), le32(file, 106), le32(file, 110));
    CHECK(hex(keys) == doc["argon2id"]);
    // The second half of the keys is the MAC key; the authenticator covers the 282 bytes before
    // it.
    CHECK(hex(hmacsha256(keys.data() + 32, part(file, 0, 282))) == doc["authenticator"]);
    CHECK(hex(part(file, 282, 32)) == doc["authenticator"]);

    // One record, the last: its body and its tag.
    bytes record = part(file, 346, file.size() - 346);
    CHECK(hex(record) == doc["record"]);
    uint8_t nonce[12] = {};
    nonce[11] = 1;
    CHECK(hex(nonce, sizeof nonce) == doc["nonce"]);
    gcry_cipher_hd_t gcm = aes256(GCRY_CIPHER_MODE_GCM, keys.data());
    REQUIRE(gcry_cipher_setiv(gcm, nonce, sizeof nonce) == 0);
    const size_t body = record.size() - 16;
    gcry_cipher_final(gcm);
    // Decrypts in place, so the record had to be compared with the document before this. The tag
    // can be checked only once the whole body has gone through.
    CHECK(gcry_cipher_decrypt(gcm, record.data(), body, nullptr, 0) == 0);
    CHECK(gcry_cipher_checktag(gcm, record.data() + body, 16) == 0);
    gcry_cipher_close(gcm);
    CHECK(hex(record.data(), body) == doc["content"]);
    CHECK(part(record, 0, body) == content(body));
}

TEST_CASE("the worked example of the memory pair is the known-answer vector it names, round by round")
{
    REQUIRE(gcry_check_version("1.10.0"));
    std::map<std::string, std::string> doc = example("## Worked example: the memory pair");
    REQUIRE(!doc.empty());
    const bytes expected = fixture::readfile(source(doc["vector"]));
    bytes data = content(expected.size());
    CHECK(hex(data) == doc["content"]);
    const bytes keys = memorykeys(doc["password"]);
    CHECK(hex(keys) == doc["argon2id"]);

    const auto length = uint32_t(data.size());
    // Rounds down, so an odd length gives the right half the extra byte: 5 splits into 2 and 3.
    const size_t half = length / 2;
    const int rounds = length < 32 ? 12 : 4;
    CHECK(std::to_string(rounds) == doc["rounds"]);
    for (int r = 0; r < rounds; ++r) {
        CAPTURE(r);
        // Even rounds change the left half from the right, odd ones the right from the left.
        const bool left = r % 2 == 0;
        // The kept half stays unchanged through its round, so the same counter can be computed
        // again to undo it.
        const bytes kept = left ? part(data, half, length - half) : part(data, 0, half);
        const bytes counter = counterblock(keys, length, uint8_t(r), kept);
        CHECK(hex(counter) == doc["round " + std::to_string(r) + " counter"]);
        gcry_cipher_hd_t ctr = aes256(GCRY_CIPHER_MODE_CTR, keys.data() + 32);
        REQUIRE(gcry_cipher_setctr(ctr, counter.data(), 16) == 0);
        uint8_t *changed = left ? data.data() : data.data() + half;
        // CTR mode XORs a key stream over the half in place, so the length stays the same.
        CHECK(gcry_cipher_encrypt(ctr, changed, left ? half : length - half, nullptr, 0) == 0);
        gcry_cipher_close(ctr);
    }
    CHECK(hex(data) == doc["output"]);
    CHECK(data == expected);
}

TEST_CASE("a single byte goes through the memory pair's table as the document shuffles it")
{
    REQUIRE(gcry_check_version("1.10.0"));
    const bytes keys = memorykeys("known answer");
    gcry_cipher_hd_t ctr = aes256(GCRY_CIPHER_MODE_CTR, keys.data() + 32);
    // Length 1, round 0xFF and no kept half: the ordinary rounds stop at 11, so this counter
    // message differs from theirs.
    REQUIRE(gcry_cipher_setctr(ctr, counterblock(keys, 1, 0xFF, {}).data(), 16) == 0);
    uint8_t table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = uint8_t(i);
    bytes stream;
    size_t used = 0;
    // A Fisher-Yates shuffle from the top down; index 0 needs no turn, having only itself left to
    // swap with.
    for (int i = 255; i > 0; --i) {
        int bits = 0;
        // Finds the fewest bits that can hold i: 8 for 255 and 128, 7 for 127, 1 for 1.
        while ((1 << bits) <= i)
            ++bits;
        int pick;
        do {
            if (used == stream.size()) {
                // Encrypting zeros yields the bare key stream. The handle keeps its counter
                // between calls, so each refill continues where the last one ended.
                stream.assign(64, 0);
                CHECK(gcry_cipher_encrypt(ctr, stream.data(), stream.size(), nullptr, 0) == 0);
                used = 0;
            }
            // Picks above i are thrown away rather than reduced, which would favour some
            // positions. At i = 200 the mask is 255, so 201 to 255 are drawn again.
            pick = stream[used++] & ((1 << bits) - 1);
        } while (pick > i);
        std::swap(table[i], table[pick]);
    }
    gcry_cipher_close(ctr);
    const bytes encoded = fixture::readfile(source("tests/library/vectors/memory-1.bin"));
    REQUIRE(encoded.size() == 1);
    // The content's first byte is 7, so entry 7 of the shuffled table must be the vector's only
    // byte.
    CHECK(table[content(1)[0]] == encoded[0]);
}
