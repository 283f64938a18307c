// SPDX-License-Identifier: GPL-3.0-or-later
// The memory pair: deterministic, a permutation of every length, keyed by
// the password, and no keystream: a change anywhere in the input changes
// the whole output.
#include "support.h"

#include <doctest/doctest.h>

#include <set>

using namespace support;

namespace {

bytes transform(bool encode, const bytes &input, const std::u16string &password = u"pass")
{
    bytes output(input.size() + 1, 0);
    // A buffer even for no bytes, as the console hands over.
    bytes source = input;
    source.reserve(input.size() + 1);
    const auto length = uint32_t(input.size());
    const int rc = encode ? encodeMemory_qv(source.data(), output.data(), length, password.c_str(), nullptr)
                          : decodeMemory_qv(source.data(), output.data(), length, password.c_str(), nullptr);
    if (rc != QV_SUCCESS)
        return text("failed");
    output.pop_back();
    return output;
}

int64_t samebytes(const bytes &a, const bytes &b)
{
    int64_t same = 0;
    for (size_t i = 0; i < a.size(); ++i)
        same += a[i] == b[i];
    return same;
}

} // namespace

TEST_CASE("deterministic")
{
    const bytes input = fixture::pattern(1000);
    const bytes once = transform(true, input);
    CHECK(once == transform(true, input));
    CHECK(once != input);
    CHECK(transform(false, once) == input);
}

// A single byte has no halves: different inputs still give different
// outputs, and the map is not the identity.
TEST_CASE("one byte")
{
    std::set<uint8_t> outputs;
    int fixed = 0;
    for (const uint8_t c : {0x00, 0x01, 0x02, 0x7f, 0x80, 0xfe, 0xff}) {
        CAPTURE(int(c));
        const bytes one = transform(true, bytes{c});
        REQUIRE(one.size() == 1);
        outputs.insert(one[0]);
        fixed += one[0] == c;
        CHECK(transform(false, one) == bytes{c});
    }
    CHECK(outputs.size() == 7);
    CHECK(fixed < 7);
}

// A keystream would change exactly the flipped bit; a wide-block
// permutation changes about 255 bytes in 256, wherever the flip is.
TEST_CASE("no keystream")
{
    const struct
    {
        const char *name;
        int64_t length, at;
    } cases[] = {
        {"2 bytes, first", 2, 0},     {"32 bytes, first", 32, 0},     {"32 bytes, last", 32, 31},
        {"33 bytes, middle", 33, 16}, {"4097 bytes, first", 4097, 0}, {"4097 bytes, last", 4097, 4096},
    };
    for (const auto &c : cases) {
        CAPTURE(c.name);
        const bytes a = fixture::pattern(size_t(c.length), 3);
        bytes b = a;
        b[size_t(c.at)] ^= 1;
        const bytes ea = transform(true, a), eb = transform(true, b);
        REQUIRE(int64_t(ea.size()) == c.length);
        // The bytes may agree by chance, one in 256 each; these inputs are fixed.
        CHECK(samebytes(ea, eb) <= c.length / 16);
        // Nor does decoding leak: a flipped encoded bit garbles the whole result.
        bytes damaged = ea;
        damaged[size_t(c.at)] ^= 1;
        CHECK(samebytes(transform(false, damaged), a) <= c.length / 16);
    }
}

TEST_CASE("keyed by the password")
{
    const bytes input = fixture::pattern(64);
    const bytes first = transform(true, input, u"first");
    const bytes second = transform(true, input, u"second");
    CHECK(samebytes(first, second) <= 4);
    // A wrong password is not detected: it decodes to other bytes.
    const bytes wrong = transform(false, first, u"second");
    REQUIRE(wrong.size() == input.size());
    CHECK(samebytes(wrong, input) <= 4);
}
