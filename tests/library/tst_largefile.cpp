// SPDX-License-Identifier: GPL-3.0-or-later
// Past 4 GiB: a sparse file of 4 GiB and a bit goes through encode and
// decode with 64-bit totals and offsets, and comes back byte for byte where
// it holds data. Slow: it writes about 8 GiB.
#include "support.h"

#include <doctest/doctest.h>

#include <fstream>

using namespace support;

namespace {

const std::u16string password = u"pass";
constexpr int64_t size = (int64_t(4) << 30) + chunk + 123;
// Where the bytes that are not holes lie: around 4 GiB and at the ends.
const int64_t marks[] = {0, (int64_t(1) << 32) - 7, size - 9};

bytes readat(const std::filesystem::path &path, int64_t offset, size_t length)
{
    std::ifstream file(path, std::ios::binary);
    bytes read(length);
    if (!file.seekg(offset) || !file.read(reinterpret_cast<char *>(read.data()), std::streamsize(length)))
        return {};
    return read;
}

// Compares two files a megabyte at a time without holding either.
bool samecontent(const std::filesystem::path &a, const std::filesystem::path &b)
{
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    if (!fa || !fb || std::filesystem::file_size(a) != std::filesystem::file_size(b))
        return false;
    bytes ba(1 << 20), bb(1 << 20);
    while (fa) {
        fa.read(reinterpret_cast<char *>(ba.data()), std::streamsize(ba.size()));
        fb.read(reinterpret_cast<char *>(bb.data()), std::streamsize(bb.size()));
        if (fa.gcount() != fb.gcount() || !std::equal(ba.begin(), ba.begin() + fa.gcount(), bb.begin()))
            return false;
    }
    return true;
}

} // namespace

TEST_CASE("beyond 4 GiB")
{
    const fixture::folder dir;
    const auto plain = dir / L"plain";
    {
        std::ofstream file(plain, std::ios::binary);
        REQUIRE(file);
    }
    std::filesystem::resize_file(plain, size);
    {
        std::fstream file(plain, std::ios::binary | std::ios::in | std::ios::out);
        for (const int64_t at : marks) {
            const bytes mark = fixture::pattern(9, uint32_t(at));
            REQUIRE(file.seekp(at));
            REQUIRE(file.write(reinterpret_cast<const char *>(mark.data()), 9));
        }
    }
    const auto from = fixture::utf16(plain);
    const auto encoded = fixture::utf16(dir / L"encoded");
    const auto decoded = fixture::utf16(dir / L"decoded");

    progresslog encoding;
    CHECK(encodefile_qv(from.c_str(), encoded.c_str(), password.c_str(), encoding.callback()) == 0);
    CHECK(encoding.wellformed(size) == "");
    REQUIRE(!encoding.calls.empty());
    CHECK(encoding.calls.back().total > (uint64_t(1) << 32));
    const int64_t records = (size + chunk - 1) / chunk;
    const int64_t encodedsize = prefix + size + records * tag;
    CHECK(std::filesystem::file_size(dir / L"encoded") == uint64_t(encodedsize));

    progresslog decoding;
    CHECK(decodefile_qv(encoded.c_str(), decoded.c_str(), password.c_str(), decoding.callback()) == 0);
    CHECK(decoding.wellformed(encodedsize) == "");
    for (const int64_t at : marks) {
        CAPTURE(at);
        CHECK(readat(dir / L"decoded", at, 9) == fixture::pattern(9, uint32_t(at)));
    }
    CHECK(samecontent(plain, dir / L"decoded"));
}
