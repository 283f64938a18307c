// SPDX-License-Identifier: GPL-3.0-or-later
// Encodings kept from an earlier build (vectors/README.md) still decode to
// their content, through the file, the stream and the memory calls, on
// every system: a change to the key derivation or the format that a build
// makes the same way on both sides would otherwise orphan every file
// written before.
#include "bytestream.h"
#include "fixture.h"
#include "qorvex.h"

#include <doctest/doctest.h>

#include <string>

using fixture::bytes;

namespace {

const char16_t password[] = u"known answer";

std::filesystem::path vector(const std::string &name)
{
    return std::filesystem::path(QORVEX_VECTORS) / name;
}

bytes content(size_t size)
{
    bytes b(size);
    for (size_t i = 0; i < size; ++i)
        b[i] = uint8_t(i * 31 + 7);
    return b;
}

} // namespace

TEST_CASE("file encodings of an earlier build decode to their content as files and as streams")
{
    const struct
    {
        const char *name;
        size_t size;
    } cases[] = {
        {"file-production-0.qv", 0}, {"file-8k1p1l-1.qv", 1},      {"file-64k2p4l-200.qv", 200},
        {"file-100k3p3l-64.qv", 64}, {"file-256k1p16l-65.qv", 65},
    };
    fixture::folder dir;
    for (const auto &c : cases) {
        CAPTURE(c.name);
        const auto output = dir / L"out";
        REQUIRE(decodefile_qv(fixture::utf16(vector(c.name)).c_str(), fixture::utf16(output).c_str(),
                              password, nullptr) == QV_SUCCESS);
        CHECK(fixture::readfile(output) == content(c.size));

        qv::bytestream<bytes> in(fixture::readfile(vector(c.name))), out;
        qv_stream *inp = &in, *outp = &out;
        REQUIRE(decodeStream_qv(&inp, &outp, password, nullptr) == QV_SUCCESS);
        CHECK(out.bytes == content(c.size));
    }
}

// The memory pair is deterministic: both directions are known.
TEST_CASE("memory encodings of an earlier build decode, and encoding gives them again")
{
    for (const uint32_t length : {1u, 31u, 32u, 1000u}) {
        CAPTURE(length);
        const bytes encoded = fixture::readfile(vector("memory-" + std::to_string(length) + ".bin"));
        REQUIRE(encoded.size() == length);
        const bytes plain = content(length);
        bytes output(length + 1, 0);
        REQUIRE(decodeMemory_qv(encoded.data(), output.data(), length, password, nullptr) == QV_SUCCESS);
        CHECK(bytes(output.begin(), output.begin() + length) == plain);
        REQUIRE(encodeMemory_qv(plain.data(), output.data(), length, password, nullptr) == QV_SUCCESS);
        CHECK(bytes(output.begin(), output.begin() + length) == encoded);
    }
}
