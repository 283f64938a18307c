// SPDX-License-Identifier: GPL-3.0-or-later
// The console's rules that need no window, on every system: name derivation
// (on the path rules of the system that runs it), encoded-file recognition,
// progress, the rate and the report's lines.
#include "encodedfile.h"
#include "filenames.h"
#include "fixture.h"
#include "platform.h"
#include "progressscale.h"
#include "ratetext.h"
#include "reportformat.h"
#include "testtext.h"

#include <doctest/doctest.h>

#include <algorithm>
#include <string>

using fixture::bytes;

namespace {

// Turns a row's UTF-16 path into a byte string for CAPTURE, so that a failing check prints which
// input it was about.
std::string utf8(const std::u16string &text)
{
    return platform::utf16toutf8(text);
}

} // namespace

// An empty input stays empty, because a separator after it would turn a bare file name into a path
// from the root. The function looks at the last character alone: on Windows "D:/data/" still gets
// a backslash, on other systems "/data/" is kept as it is.
TEST_CASE("addbackslash appends the system's separator to whatever does not end in it")
{
    const struct
    {
        std::u16string in, out;
    } cases[] = {
        {u"", u""},
#ifdef _WIN32
        // Only a final backslash is kept as it is: a slash or a colon gets one after it.
        {u"\\", u"\\"},
        {u"C:", u"C:\\"},
        {u"C:\\", u"C:\\"},
        {u"D:\\data", u"D:\\data\\"},
        {u"data", u"data\\"},
        {u"D:/data/", u"D:/data/\\"},
        {u"\\\\server\\share", u"\\\\server\\share\\"},
#else
        {u"/", u"/"},
        {u"/data", u"/data/"},
        {u"/data/", u"/data/"},
        {u"data", u"data/"},
        // Backslash and colon are name characters here.
        {u"C:", u"C:/"},
        {u"D:\\data\\", u"D:\\data\\/"},
#endif
    };
    for (const auto &c : cases) {
        CAPTURE(utf8(c.in));
        CHECK(core::addbackslash(c.in) == c.out);
    }
}

// The derived names are the folder part after addbackslash, then the prefix, then the name part.
// On Windows "C:report.enc" splits into "C:" and "report.enc"; the folder lacks its backslash and
// gets one, hence "C:\Decoded_report.enc". With no folder at all nothing goes before the prefix.
TEST_CASE("Encoded_ and Decoded_ go before the name part, after the last separator")
{
    const struct
    {
        // In each row folder and name joined give path again: the folder part keeps its separator,
        // and a path ending in one has an empty name. A dot in a folder's name does not matter to
        // the split.
        std::u16string path, folder, name, decoded, encoded;
    } cases[] = {
        {u"report.enc", u"", u"report.enc", u"Decoded_report.enc", u"Encoded_report.enc"},
#ifdef _WIN32
        // Backslash, slash and colon each end the folder part, which gets a
        // backslash unless it ends in one.
        {u"C:\\data\\report.enc", u"C:\\data\\", u"report.enc", u"C:\\data\\Decoded_report.enc",
         u"C:\\data\\Encoded_report.enc"},
        {u"C:\\report.bin", u"C:\\", u"report.bin", u"C:\\Decoded_report.bin", u"C:\\Encoded_report.bin"},
        {u"C:\\data\\README", u"C:\\data\\", u"README", u"C:\\data\\Decoded_README",
         u"C:\\data\\Encoded_README"},
        {u"C:\\a.b\\c", u"C:\\a.b\\", u"c", u"C:\\a.b\\Decoded_c", u"C:\\a.b\\Encoded_c"},
        {u"C:report.enc", u"C:", u"report.enc", u"C:\\Decoded_report.enc", u"C:\\Encoded_report.enc"},
        {u"D:/data/report.enc", u"D:/data/", u"report.enc", u"D:/data/\\Decoded_report.enc",
         u"D:/data/\\Encoded_report.enc"},
        {u"\\\\srv\\share\\Grüße.bin", u"\\\\srv\\share\\", u"Grüße.bin",
         u"\\\\srv\\share\\Decoded_Grüße.bin", u"\\\\srv\\share\\Encoded_Grüße.bin"},
        {u"C:\\dätä\\ß\U0001F600.bin", u"C:\\dätä\\", u"ß\U0001F600.bin",
         u"C:\\dätä\\Decoded_ß\U0001F600.bin", u"C:\\dätä\\Encoded_ß\U0001F600.bin"},
        {u"C:\\data\\", u"C:\\data\\", u"", u"C:\\data\\Decoded_", u"C:\\data\\Encoded_"},
#else
        {u"/data/report.enc", u"/data/", u"report.enc", u"/data/Decoded_report.enc",
         u"/data/Encoded_report.enc"},
        {u"/report.bin", u"/", u"report.bin", u"/Decoded_report.bin", u"/Encoded_report.bin"},
        {u"/a.b/c", u"/a.b/", u"c", u"/a.b/Decoded_c", u"/a.b/Encoded_c"},
        // Backslash and colon are name characters here.
        {u"/x\\y:z/a\\b:c.bin", u"/x\\y:z/", u"a\\b:c.bin", u"/x\\y:z/Decoded_a\\b:c.bin",
         u"/x\\y:z/Encoded_a\\b:c.bin"},
        {u"/dätä/ß\U0001F600.bin", u"/dätä/", u"ß\U0001F600.bin", u"/dätä/Decoded_ß\U0001F600.bin",
         u"/dätä/Encoded_ß\U0001F600.bin"},
        {u"/data/", u"/data/", u"", u"/data/Decoded_", u"/data/Encoded_"},
#endif
    };
    for (const auto &c : cases) {
        CAPTURE(utf8(c.path));
        CHECK(core::folderpart(c.path) == c.folder);
        CHECK(core::namepart(c.path) == c.name);
        CHECK(core::decodedname(c.path) == c.decoded);
        CHECK(core::encodedname(c.path) == c.encoded);
    }
}

TEST_CASE("an encoded file: the header, more than 345 bytes, and nobody else holding it")
{
    // The files of all rows stay in this one folder until the test ends, and the checks after the
    // loop go back to exact.enc from the first row.
    fixture::folder dir;
    const bytes header(core::fileheader.begin(), core::fileheader.end());
    // Takes start by value, so the shared header stays as it is, and fills up with 0x5A to exactly
    // size bytes. 345 and 346 bytes are the two sides of the limit.
    const auto withheader = [&](size_t size, bytes start) {
        start.resize(size, 0x5A);
        return start;
    };
    // The two altered headers differ from the real one in a single byte, at the front and at index
    // 89. Both are padded to 1000 bytes, well over the size limit, so that only the comparison of
    // the header can refuse them.
    bytes lower = header;
    lower[0] = 'v';
    bytes lastbyte = header;
    lastbyte[89] ^= 0x01;
    const struct
    {
        const wchar_t *name;
        bytes content;
        bool encoded;
    } cases[] = {
        {L"exact.enc", withheader(346, header), true},
        {L"Grüße.enc", withheader(5000, header), true},
        {L"short.enc", withheader(345, header), false},
        {L"header only.enc", header, false},
        {L"cut.enc", bytes(header.begin(), header.end() - 1), false},
        {L"lower case.enc", withheader(1000, lower), false},
        {L"last byte.enc", withheader(1000, lastbyte), false},
        {L"empty.enc", {}, false},
    };
    for (const auto &c : cases) {
        CAPTURE(platform::utf16toutf8(fixture::utf16(std::wstring(c.name))));
        fixture::writefile(dir / c.name, c.content);
        CHECK(core::isencodedfile(fixture::utf16(dir / c.name)) == c.encoded);
    }
    // A folder and a name that does not exist are answered with false, like a file of the wrong
    // content.
    CHECK_FALSE(core::isencodedfile(fixture::utf16(dir.path())));
    CHECK_FALSE(core::isencodedfile(fixture::utf16(dir / L"missing.enc")));
    {
#ifdef _WIN32
        // The holder lets others read, and the answer must be false all the same: being readable
        // is not enough.
        const fixture::held reader(dir / L"exact.enc", FILE_SHARE_READ);
#else
        const fixture::held reader(dir / L"exact.enc");
#endif
        // REQUIRE ends the test here if the file could not be held, since the next check would
        // then say nothing about a held file.
        REQUIRE(reader.open());
        CHECK_FALSE(core::isencodedfile(fixture::utf16(dir / L"exact.enc")));
    }
    // The holder went with the block above, so the same unchanged file counts as encoded again.
    CHECK(core::isencodedfile(fixture::utf16(dir / L"exact.enc")));
    // The size is looked up by a pattern, on every system. Of the names written above only
    // exact.enc ends in "act.enc", so the match is unique.
    CHECK(core::filesize(fixture::utf16(dir / L"*act.enc")) == 346);
}

TEST_CASE("the start-up text comes out of the system's converter as on every system")
{
    const std::string text = core::testtext();
    CHECK(text.size() == 3224418);
    // Starts at one because the count is of separators, and the text after the last one is a line
    // too.
    size_t lines = 1;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
        ++lines;
    CHECK(lines == 29655);
    // Each of the 16 full passes over the codes holds the one high-low pair,
    // as U+10FC00, and every other surrogate as U+FFFD.
    const auto count = [&](std::string_view what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    };
    // The pair is U+DBFF and U+DC00, the last high and the first low surrogate, which are
    // neighbours when the codes run upwards.
    CHECK(count("\xF4\x8F\xB0\x80") == 16);
    // Of the 2048 surrogates two make up the pair, so 2046 are left in each pass, 32736 in all. A
    // converter that wrote several replacement characters for one lone surrogate, or dropped it,
    // would miss this number.
    CHECK(count("\xEF\xBF\xBD") == 16 * (2048 - 2));
    CHECK(text.compare(0, 5, "!\"#$%") == 0);
}

TEST_CASE("progress: 64-bit totals scaled into the bar's range, halves to even with every runtime")
{
    constexpr uint64_t top = ~uint64_t{0};
    const struct
    {
        // A total up to 2147483647 is the maximum itself and done is not scaled; a larger one is
        // cut to that maximum and done shrinks in proportion. With a total of 4294967294 the
        // factor is exactly one half: 1, 3, 5 and 7 give 0.5, 1.5, 2.5 and 3.5, rounded to 0, 2, 2
        // and 4. A total of 0 gives 0 without a division, and a done beyond its total is held only
        // to the 32-bit limit, not to the maximum.
        uint64_t done, total;
        int32_t maximum, position;
    } cases[] = {
        {0, 0, 0, 0},
        {40, 100, 100, 40},
        {2147483646, 2147483647, 2147483647, 2147483646},
        {1, 2147483648, 2147483647, 1},
        {1, 4294967294, 2147483647, 0},
        {3, 4294967294, 2147483647, 2},
        {5, 4294967294, 2147483647, 2},
        {7, 4294967294, 2147483647, 4},
        {uint64_t{1} << 63, top, 2147483647, 1073741824},
        {top, top, 2147483647, 2147483647},
        {top, 10, 10, 2147483647},
    };
    for (const auto &c : cases) {
        CAPTURE(c.done);
        CAPTURE(c.total);
        const auto scaled = core::scaleprogress(c.done, c.total);
        CHECK(scaled.maximum == c.maximum);
        CHECK(scaled.position == c.position);
    }
}

TEST_CASE("the report block of each operation: header, size line and closing line")
{
    using core::operation;
    const struct
    {
        operation which;
        const char *header;
        const char *sizeline;
        // The number of equals signs in the closing line. It depends on the operation: 58 for
        // encoding or decoding a file, 59 for deleting one, 60 for streams and memory.
        size_t closing;
    } cases[] = {
        {operation::encodefile_qv,
         "========================== Encode File =======================", "FileSize: ", 58},
        {operation::deletefile_qv,
         "========================= Delete File ========================", "FileSize: ", 59},
        {operation::decodefile_qv,
         "========================= Decode File =========================", "FileSize: ", 58},
        {operation::encodeStream_qv,
         "========================== Encode Stream =======================", "Stream Size: ", 60},
        {operation::decodeStream_qv,
         "========================== Decode Stream =======================", "Stream Size: ", 60},
        {operation::encodeMemory_qv,
         "========================== Encode Memory =======================", "Memory Size: ", 60},
        {operation::decodeMemory_qv,
         "========================== Decode Memory =======================", "Memory Size: ", 60},
    };
    for (const auto &c : cases) {
        CAPTURE(c.header);
        CHECK(core::headerline(c.which) == c.header);
        CHECK(core::sizeline(c.which, 0) == std::string(c.sizeline) + "0 Byte");
        CHECK(core::sizeline(c.which, 3224418) == std::string(c.sizeline) + "3224418 Byte");
        CHECK(core::closingline(c.which) == std::string(c.closing, '='));
    }
    // Sizes in plain digits whatever the locale, a minus sign for the -1 of a
    // file the directory no longer lists, and the full 64 bits.
    CHECK(core::sizeline(operation::encodefile_qv, -1) == "FileSize: -1 Byte");
    CHECK(core::sizeline(operation::encodefile_qv, int64_t{5} << 40) == "FileSize: 5497558138880 Byte");
    // 2^32 - 1 must stay positive; passed through a signed 32-bit value it would read -1.
    CHECK(core::sizeline(operation::decodeMemory_qv, 4294967295) == "Memory Size: 4294967295 Byte");
    // The literals are split before "e.bin" because a hex escape takes in every hex digit that
    // follows, and the e would become part of \x9F.
    CHECK(core::nameline("Filename: ", "C:\\data\\Gr\xC3\xBC\xC3\x9F"
                                       "e.bin") == "Filename: \"C:\\data\\Gr\xC3\xBC\xC3\x9F"
                                                   "e.bin\"");
    // An empty name keeps its quotes, so the line has the same form with or without one.
    CHECK(core::nameline("Encoded Filename: ", "") == "Encoded Filename: \"\"");
    CHECK(core::timeline(0) == "Time: 0 ms");
    // A negative time is written as it is, not raised to zero.
    CHECK(core::timeline(-3) == "Time: -3 ms");
}

TEST_CASE("the rate: C digits, the locale's decimal point, its group separator every three digits")
{
    // U+00A0 and U+066B / U+066C as UTF-8: separators of more than one byte.
    const std::string nbsp = "\xC2\xA0";
    const std::string arabicpoint = "\xD9\xAB";
    const std::string arabicgroup = "\xD9\xAC";
    const struct
    {
        double rate;
        // The separators are arguments, so the rows need no locale set. An empty group leaves the
        // digits together, as in "1000.00".
        std::string point, group, text;
    } cases[] = {
        {0.0, ",", ".", "0,00"},
        {0.005, ".", ",", "0.01"},
        {999.994, ",", ".", "999,99"},
        {999.999, ".", ",", "1,000.00"},
        {1000.0, ".", "", "1000.00"},
        {1234567.891, ",", nbsp, "1" + nbsp + "234" + nbsp + "567,89"},
        {12345678.5, arabicpoint, arabicgroup,
         "12" + arabicgroup + "345" + arabicgroup + "678" + arabicpoint + "50"},
        {123456789012345.0, ".", ",", "123,456,789,012,345.00"},
        {-1234.5, ",", ".", "-1.234,50"},
        {-0.0001, ".", ",", "-0.00"},
    };
    for (const auto &c : cases) {
        CAPTURE(c.rate);
        // Rounding to two decimals comes before grouping: 999.999 becomes 1000.00 and only then
        // gets its separator, "1,000.00". Groups are counted leftwards from the decimal point and
        // the minus sign is not a digit, so -1234.5 gives "-1.234,50". A negative rate that rounds
        // to zero keeps its sign.
        CHECK(core::ratetext(c.rate, c.point, c.group) == c.text);
    }
}
