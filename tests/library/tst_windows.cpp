// SPDX-License-Identifier: GPL-3.0-or-later
// qorvex.dll under Windows paths and Windows locks: what the file layer of
// the Windows build decides (names, sharing, replacement, removal) and the
// round trips through it.
#include "bytestream.h"
#include "encodedfile.h"
#include "fixture.h"
#include "platform.h"
#include "qorvex.h"

#include <doctest/doctest.h>

#include <algorithm>
#include <cstring>
#include <string>

using fixture::bytes;

namespace {

const char16_t password[] = u"90725146";
const std::u16string u16password = password;

// Passes both paths as temporary UTF-16 strings, which live until the full expression ends, so the
// pointers stay valid for the whole call. The library's code comes back unchanged, for the cases
// to compare with the failure they expect.
int32_t encode(const std::filesystem::path &from, const std::filesystem::path &to,
               qv_progress callback = nullptr, const char16_t *key = password)
{
    return encodefile_qv(fixture::utf16(from).c_str(), fixture::utf16(to).c_str(), key, callback);
}

// Takes the key so that a case can try a wrong one; no progress callback is passed, so decodes of
// files are not cancelled here.
int32_t decode(const std::filesystem::path &from, const std::filesystem::path &to,
               const char16_t *key = password)
{
    return decodefile_qv(fixture::utf16(from).c_str(), fixture::utf16(to).c_str(), key, nullptr);
}

// Asks for the cancel at every report, so the first one a call makes already carries the request.
void cancelatonce(uint64_t, uint64_t, qv_bool *cancel)
{
    *cancel = 1;
}

// A growable in-memory stream, as the console hands them over.
using vectorstream = qv::bytestream<bytes>;

} // namespace

TEST_CASE("a file round trip keeps every byte, under any spelling of a Windows path")
{
    fixture::folder dir;
    std::filesystem::create_directories(dir / L"sub folder");
    // Drive letter and backslashes, slashes, and names beyond ASCII and
    // beyond the BMP.
    const struct
    {
        std::wstring source, encoded, decoded;
        // The sizes used are 0, 1, 1,048,577 (one byte over 1 MiB) and 3,145,721 (seven bytes
        // short of 3 MiB).
        size_t size;
    } cases[] = {
        {L"report.bin", L"Encoded_report.bin", L"Decoded_report.bin", 0},
        {L"a.bin", L"a.enc", L"a.out", 1},
        {L"Grüße – 文件 \U0001F510.bin", L"Encoded_Grüße – 文件 \U0001F510.bin", L"Zurück.bin",
         (1 << 20) + 1},
        {L"sub folder\\one.bin", L"sub folder/one.enc", L"sub folder\\.\\one.out", 3 * (1 << 20) - 7},
    };
    for (const auto &c : cases) {
        // The four sizes differ, so the size alone tells which row failed.
        CAPTURE(c.size);
        const auto source = dir / c.source;
        const bytes content = fixture::pattern(c.size, static_cast<uint32_t>(c.size));
        fixture::writefile(source, content);
        // The folder's own string keeps the backslashes; the names may use slashes.
        const std::filesystem::path encoded = dir.path().wstring() + L"\\" + c.encoded;
        const std::filesystem::path decoded = dir.path().wstring() + L"\\" + c.decoded;
        // Guards the premise of the case: the path must begin like C:\, or the drive letter
        // spelling would go untested.
        REQUIRE(encoded.wstring().substr(1, 2) == L":\\");
        REQUIRE(encode(source, encoded) == QV_SUCCESS);
        // Holds for the empty source too, since even no content is encoded with a header and one
        // record.
        CHECK(std::filesystem::file_size(encoded) >= QV_MINIMUM_ENCODED_SIZE);
        CHECK(core::isencodedfile(fixture::utf16(encoded)));
        REQUIRE(decode(encoded, decoded) == QV_SUCCESS);
        CHECK(fixture::readfile(decoded) == content);
        // Neither call may have changed the source on the way.
        CHECK(fixture::readfile(source) == content);
    }
}

TEST_CASE("a file over the size of many chunks round trips and replaces an existing destination")
{
    fixture::folder dir;
    const bytes content = fixture::pattern((48u << 20) + 5, 7);
    fixture::writefile(dir / L"big.bin", content);
    // Ten old bytes stand at each destination. Both calls must replace them: a refusal would fail
    // the REQUIRE, and bytes left over or appended to would spoil the comparison at the end.
    fixture::writefile(dir / L"big.enc", bytes(10, 'x'));
    fixture::writefile(dir / L"big.out", bytes(10, 'y'));
    REQUIRE(encode(dir / L"big.bin", dir / L"big.enc") == QV_SUCCESS);
    REQUIRE(decode(dir / L"big.enc", dir / L"big.out") == QV_SUCCESS);
    CHECK(fixture::readfile(dir / L"big.out") == content);
    // No temporary is left beside them.
    CHECK(dir.entries() == std::vector<std::wstring>{L"big.bin", L"big.enc", L"big.out"});
}

TEST_CASE("stream and memory round trips")
{
    const bytes content = fixture::pattern(100000, 3);
    vectorstream in(content), encoded, out;
    qv_stream *input = &in, *output = &encoded;
    REQUIRE(encodeStream_qv(&input, &output, password, nullptr) == QV_SUCCESS);
    CHECK(std::equal(encoded.bytes.begin(), encoded.bytes.begin() + QV_FILEHEADER_LENGTH, QV_FILEHEADER));
    // The stream that took the output now serves as the input; the encode left its position behind
    // the last byte written.
    encoded.position = 0;
    input = &encoded;
    output = &out;
    REQUIRE(decodeStream_qv(&input, &output, password, nullptr) == QV_SUCCESS);
    CHECK(out.bytes == content);

    for (const uint32_t length : {0u, 1u, 4097u}) {
        CAPTURE(length);
        // One byte more than the length keeps data() from being null at length 0, because the
        // library refuses null buffers even when there is nothing to transform.
        const bytes plain = fixture::pattern(length + 1, length);
        bytes coded(length + 1), back(length + 1);
        REQUIRE(encodeMemory_qv(plain.data(), coded.data(), length, password, nullptr) == QV_SUCCESS);
        REQUIRE(decodeMemory_qv(coded.data(), back.data(), length, password, nullptr) == QV_SUCCESS);
        // Compares only the length that was handed over; the extra byte at the end is not part of
        // the transform.
        CHECK(std::equal(plain.begin(), plain.begin() + length, back.begin()));
        // A single byte may encode to itself by chance, so only the length 4097 is checked for
        // having changed.
        if (length > 16)
            CHECK(!std::equal(plain.begin(), plain.begin() + length, coded.begin()));
    }
}

TEST_CASE("a wrong password, a damaged file and a cancel leave no output")
{
    fixture::folder dir;
    fixture::writefile(dir / L"plain.bin", fixture::pattern(300000));
    REQUIRE(encode(dir / L"plain.bin", dir / L"plain.enc") == QV_SUCCESS);
    const bytes good = fixture::readfile(dir / L"plain.enc");

    // Differs from the right password in the last digit only.
    CHECK(decode(dir / L"plain.enc", dir / L"out.bin", u"90725147") == QV_INVALID_PASSWORD);
    bytes damaged = good;
    // Flips one bit. The file is over 300,000 bytes, so its middle lies in the encoded content:
    // the password still fits, and the damage must come back as bad data, not as a wrong password.
    damaged[damaged.size() / 2] ^= 0x01;
    fixture::writefile(dir / L"damaged.enc", damaged);
    CHECK(decode(dir / L"damaged.enc", dir / L"out.bin") == QV_INVALID_DATA);
    // Cuts off just the last byte, the smallest truncation there is.
    fixture::writefile(dir / L"short.enc", bytes(good.begin(), good.end() - 1));
    CHECK(decode(dir / L"short.enc", dir / L"out.bin") == QV_INVALID_DATA);
    CHECK(encode(dir / L"plain.bin", dir / L"cancelled.enc", &cancelatonce) == QV_CANCELLED);
    // One listing judges all four failed calls: out.bin, cancelled.enc and any temporary would
    // show up here as extra names.
    CHECK(dir.entries() ==
          std::vector<std::wstring>{L"damaged.enc", L"plain.bin", L"plain.enc", L"short.enc"});

    vectorstream in(good), out;
    qv_stream *input = &in, *output = &out;
    CHECK(decodeStream_qv(&input, &output, u"wrong", nullptr) == QV_INVALID_PASSWORD);
    // The bytes of a stream belong to the caller, so a refused password must not have put a single
    // one there.
    CHECK(out.bytes.empty());
}

TEST_CASE("names the library refuses")
{
    fixture::folder dir;
    const auto source = dir / L"Report.bin";
    fixture::writefile(source, fixture::pattern(1000));
    std::filesystem::create_directories(dir / L"folder");
    const std::wstring root = dir.path().wstring();
    const struct
    {
        // The first three rows spell the source itself, which an encode must not overwrite; the
        // fourth names an existing folder, the fifth a file in a folder that does not exist.
        std::wstring destination;
        int32_t code;
    } cases[] = {
        // Windows names are case-blind, and slash and backslash are one.
        {root + L"\\Report.bin", QV_INVALID_PARAMETER},    {root + L"\\REPORT.BIN", QV_INVALID_PARAMETER},
        {root + L"/./Report.bin", QV_INVALID_PARAMETER},   {root + L"\\folder", QV_ACCESS_DENIED},
        {root + L"\\missing\\out.enc", QV_PATH_NOT_FOUND},
    };
    for (const auto &c : cases) {
        // Turned into UTF-8 so that a failure message can print the name.
        CAPTURE(platform::utf16toutf8(fixture::utf16(c.destination)));
        CHECK(encode(source, c.destination) == c.code);
    }
    // A missing source gives a different code from a destination whose folder is missing, as in
    // the last row above.
    CHECK(encode(dir / L"missing.bin", dir / L"out.enc") == QV_FILE_NOT_FOUND);
    CHECK(encode(dir / L"folder", dir / L"out.enc") == QV_ACCESS_DENIED);
    // The source must have survived every refused call, above all those that named it as their own
    // destination.
    CHECK(fixture::readfile(source) == fixture::pattern(1000));
}

TEST_CASE("a file that another program holds open gives 32, and the library's own hold refuses others")
{
    fixture::folder dir;
    fixture::writefile(dir / L"plain.bin", fixture::pattern(5000));
    fixture::writefile(dir / L"existing.enc", bytes(3, 'e'));
    {
        // Even a holder that lets others read keeps out an open with no sharing.
        const fixture::held reader(dir / L"plain.bin", FILE_SHARE_READ);
        REQUIRE(reader.open());
        CHECK(encode(dir / L"plain.bin", dir / L"a.enc") == QV_SHARING_VIOLATION);
        CHECK(deletefile_qv(fixture::utf16(dir / L"plain.bin").c_str(), nullptr) == QV_SHARING_VIOLATION);
    }
    {
        // Share mode 0 lets nobody else open the file, so the encode cannot replace it, and its
        // three bytes must still be there afterwards.
        const fixture::held destination(dir / L"existing.enc", 0);
        REQUIRE(destination.open());
        CHECK(encode(dir / L"plain.bin", dir / L"existing.enc") == QV_SHARING_VIOLATION);
    }
    CHECK(fixture::readfile(dir / L"existing.enc") == bytes(3, 'e'));

    // While the library works, the source is closed to everybody else.
    static std::filesystem::path watched;
    // Static because qv_progress is a plain function pointer: only a lambda without captures
    // converts to it, so what it shares with the case cannot be a local variable.
    static DWORD seen;
    watched = dir / L"plain.bin";
    seen = 0;
    const qv_progress probe = [](uint64_t, uint64_t, qv_bool *cancel) {
        // Tries again at each report until an open fails, then keeps that first error.
        if (!seen)
            seen = fixture::openerror(watched);
        *cancel = 0;
    };
    CHECK(encode(dir / L"plain.bin", dir / L"b.enc", probe) == QV_SUCCESS);
    // Also proves that the callback ran, as seen would otherwise still be 0.
    CHECK(seen == ERROR_SHARING_VIOLATION);
}

TEST_CASE("delete overwrites and removes the file, and leaves nothing behind")
{
    fixture::folder dir;
    fixture::writefile(dir / L"keep.bin", bytes(1, 'k'));
    fixture::writefile(dir / L"gone – ö.bin", fixture::pattern(70000));
    CHECK(deletefile_qv(fixture::utf16(dir / L"gone – ö.bin").c_str(), nullptr) == QV_SUCCESS);
    CHECK(dir.entries() == std::vector<std::wstring>{L"keep.bin"});
    CHECK(deletefile_qv(fixture::utf16(dir / L"gone – ö.bin").c_str(), nullptr) == QV_FILE_NOT_FOUND);
    // The cancel comes with the first report, and the byte is intact afterwards: that report must
    // come before any overwriting. A cancel at the last report, tested further down, comes too
    // late for the content.
    CHECK(deletefile_qv(fixture::utf16(dir / L"keep.bin").c_str(), &cancelatonce) == QV_CANCELLED);
    CHECK(fixture::readfile(dir / L"keep.bin") == bytes(1, 'k'));
}

TEST_CASE("delete touches nothing it may not remove, nor a file with other names")
{
    fixture::folder dir;
    const bytes content = fixture::pattern(70000, 4);
    fixture::writefile(dir / L"linked.bin", content);
    // Both names now lead to the same data, so overwriting through one would destroy what the
    // other still shows. The delete must refuse under either name, before it writes.
    REQUIRE(CreateHardLinkW((dir / L"second.bin").c_str(), (dir / L"linked.bin").c_str(), nullptr));
    fixture::writefile(dir / L"readonly.bin", content);
    REQUIRE(SetFileAttributesW((dir / L"readonly.bin").c_str(), FILE_ATTRIBUTE_READONLY));
    const struct
    {
        std::wstring name;
        uint32_t code;
    } cases[] = {
        {L"linked.bin", QV_TOO_MANY_LINKS},
        {L"second.bin", QV_TOO_MANY_LINKS},
        {L"readonly.bin", QV_ACCESS_DENIED},
    };
    for (const auto &c : cases) {
        CAPTURE(platform::utf16toutf8(fixture::utf16(c.name)));
        CHECK(deletefile_qv(fixture::utf16(dir / c.name).c_str(), nullptr) == c.code);
        // The code alone is not enough: a delete that overwrote first and failed at the removal
        // would give an error as well.
        CHECK(fixture::readfile(dir / c.name) == content);
    }
    // Windows will not delete a read-only file, so the attribute is taken off before the folder
    // goes out of scope.
    SetFileAttributesW((dir / L"readonly.bin").c_str(), FILE_ATTRIBUTE_NORMAL);
    CHECK(dir.entries() == std::vector<std::wstring>{L"linked.bin", L"readonly.bin", L"second.bin"});
}

TEST_CASE("a cancel at delete's last report, when the file is overwritten and cut, leaves it under its name")
{
    fixture::folder dir;
    const bytes content = fixture::pattern(9 << 20, 6);
    fixture::writefile(dir / L"kept.bin", content);
    // True only at the report where done reaches total; each earlier report writes 0 and lets the
    // work go on.
    const qv_progress atend = [](uint64_t done, uint64_t total, qv_bool *cancel) { *cancel = done == total; };
    CHECK(deletefile_qv(fixture::utf16(dir / L"kept.bin").c_str(), atend) == QV_CANCELLED);
    CHECK(dir.entries() == std::vector<std::wstring>{L"kept.bin"});
    // The cancel saves the name, not the content: by the last report the 9 MiB are gone and the
    // file is empty.
    CHECK(std::filesystem::file_size(dir / L"kept.bin") == 0);
}

TEST_CASE("nobody else may write to the source while it is encoded")
{
    fixture::folder dir;
    const bytes content = fixture::pattern(3 << 20, 8);
    fixture::writefile(dir / L"plain.bin", content);
    static std::filesystem::path watched;
    static DWORD refused;
    watched = dir / L"plain.bin";
    refused = 0;
    const qv_progress writer = [](uint64_t done, uint64_t, qv_bool *cancel) {
        *cancel = 0;
        // Skips the report at 0, so the attempt falls while the work is under way, and makes no
        // second attempt once there is an answer.
        if (done == 0 || refused)
            return;
        // Shares reading and writing itself, so that its own share mode does not clash with the
        // library's read access.
        const HANDLE h = CreateFileW(watched.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        refused = h == INVALID_HANDLE_VALUE ? GetLastError() : 0;
        if (h != INVALID_HANDLE_VALUE) {
            // Had the open succeeded, cutting the file to 1000 bytes would make the harm visible
            // in the encode or the round trip.
            SetFilePointer(h, 1000, nullptr, FILE_BEGIN);
            SetEndOfFile(h);
            CloseHandle(h);
            // Marks an open that succeeded: 1 is not ERROR_SHARING_VIOLATION, so the check below
            // fails, and being nonzero it stops further attempts.
            refused = 1;
        }
    };
    const int32_t rc = encode(dir / L"plain.bin", dir / L"plain.enc", writer);
    // Checked before the result of the encode, whose REQUIRE would end the case and hide whether
    // the writer got in.
    CHECK(refused == ERROR_SHARING_VIOLATION);
    REQUIRE(rc == QV_SUCCESS);
    REQUIRE(decode(dir / L"plain.enc", dir / L"back.bin") == QV_SUCCESS);
    CHECK(fixture::readfile(dir / L"back.bin") == content);
}
