// The platform layer on the Windows services, under wine in CI.
#include "fixture.h"
#include "platform.h"

#include <doctest/doctest.h>
#include <winioctl.h>

#include <string>

using fixture::bytes;

namespace {

// The platform calls take names in UTF-8, so a path goes through the very converter that the first
// test case compares with the system's.
std::string utf8(const std::filesystem::path &path)
{
    return platform::utf16toutf8(fixture::utf16(path));
}

// What the system converter makes of text: the bytes the shared converter
// must give too.
std::string systemutf8(std::u16string_view text)
{
    // WideCharToMultiByte fails on a length of 0, so empty text is answered here.
    if (text.empty())
        return {};
    const auto *wide = reinterpret_cast<const wchar_t *>(text.data());
    const int units = static_cast<int>(text.size());
    // Called with no buffer, it only returns the bytes needed. The explicit unit count keeps a
    // terminator out of that. With flags 0 an unpaired surrogate becomes U+FFFD instead of an
    // error, so a lone 0xD800 gives the three bytes EF BF BD.
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide, units, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, units, out.data(), length, nullptr, nullptr);
    return out;
}

} // namespace

TEST_CASE("the shared converter gives the bytes of WideCharToMultiByte into code page 65001")
{
    // Besides plain text, these are surrogates alone at both ends of their range, in the wrong
    // order, properly paired (0xDBFF 0xDC00 is U+10FC00) and split by a letter, then
    // noncharacters, which convert like any other unit.
    const std::u16string cases[] = {
        u"plain ASCII",
        u"Grüße – 文件",
        u"\U0001F510 and \U0010FC00",
        {char16_t(0xD800)},
        {char16_t(0xDFFF)},
        {u'a', char16_t(0xDC00), char16_t(0xD800), u'b'},
        {char16_t(0xDBFF), char16_t(0xDC00)},
        {char16_t(0xD83D), u'x', char16_t(0xDE00)},
        {char16_t(0xFFFE), char16_t(0xFFFF), char16_t(0xFDD0), char16_t(0x2028)},
    };
    for (const auto &text : cases)
        CHECK(platform::utf16toutf8(text) == systemutf8(text));

    // Every code unit the console's test text holds, 36 to a line.
    std::u16string line;
    // The range runs through the surrogates too. 0xDBFF and 0xDC00 fall at places 18 and 19 of one
    // line, counted from 0, and so form the one valid pair; the others stand unpaired.
    for (char32_t c = 33; c <= 0xFFFC; ++c) {
        line.push_back(static_cast<char16_t>(c));
        // The 65500 units make 1819 full lines and a rest of 16, which the second condition sends
        // through.
        if (line.size() == 36 || c == 0xFFFC) {
            REQUIRE(platform::utf16toutf8(line) == systemutf8(line));
            line.clear();
        }
    }
}

TEST_CASE("fileexists: files, hidden ones included, but no folders and no missing names")
{
    fixture::folder dir;
    fixture::writefile(dir / L"plain.txt", bytes(1, 'a'));
    fixture::writefile(dir / L"hidden – ö.txt", bytes(1, 'b'));
    REQUIRE(
        SetFileAttributesW((dir / L"hidden – ö.txt").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    CHECK(platform::fileexists(utf8(dir / L"plain.txt")));
    CHECK(platform::fileexists(utf8(dir / L"hidden – ö.txt")));
    // A slash after a path of backslashes must work as well.
    CHECK(platform::fileexists(utf8(dir.path()) + "/plain.txt"));
    CHECK_FALSE(platform::fileexists(utf8(dir.path())));
    CHECK_FALSE(platform::fileexists(utf8(dir / L"missing.txt")));
    CHECK_FALSE(platform::fileexists(""));
}

TEST_CASE("the exclusive open: no sharing either way")
{
    fixture::folder dir;
    const auto path = dir / L"report.enc";
    const bytes content = fixture::pattern(200);
    fixture::writefile(path, content);
    {
        // Held only to the end of this block, since the check after it expects the file to open
        // again.
        const auto file = platform::openexclusive(fixture::utf16(path));
        REQUIRE(file);
        // Another open, even one that shares everything, is refused meanwhile.
        const fixture::held other(path, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
        CHECK_FALSE(other.open());
        CHECK(GetLastError() == ERROR_SHARING_VIOLATION);
        bytes head(90);
        // The refused open must leave this handle usable, still at the start of the file.
        CHECK(file->read(head.data(), 90) == 90);
        CHECK(head == bytes(content.begin(), content.begin() + 90));
    }
    CHECK(fixture::openerror(path) == 0);
    {
        // The other direction: this reader would let others read, but an open that shares nothing
        // conflicts with the read access already granted.
        const fixture::held reader(path, FILE_SHARE_READ);
        REQUIRE(reader.open());
        CHECK_FALSE(platform::openexclusive(fixture::utf16(path)));
    }
    CHECK_FALSE(platform::openexclusive(fixture::utf16(dir.path())));
    CHECK_FALSE(platform::openexclusive(fixture::utf16(dir / L"missing")));
    CHECK_FALSE(platform::openexclusive(u""));
    // The length is given so that the null stays inside the name; without it the string would end
    // after the a.
    CHECK_FALSE(platform::openexclusive(std::u16string(u"a\0b", 3)));
}

TEST_CASE("findfilesize: from the directory, with the system's wildcards, beyond 4 GiB")
{
    fixture::folder dir;
    fixture::writefile(dir / L"report.enc", bytes(346, 'r'));
    fixture::writefile(dir / L"notes.txt", bytes(12, 'n'));
    fixture::writefile(dir / L"versteckt – ü.dat", bytes(7, 'h'));
    REQUIRE(SetFileAttributesW((dir / L"versteckt – ü.dat").c_str(),
                               FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));
    std::filesystem::create_directories(dir / L"sub");
    const std::string root = utf8(dir.path());
    // A folder counts as found with size 0, while -1 means that nothing matched. Hidden and
    // read-only files match like others, and case does not matter.
    const struct
    {
        std::string pattern;
        int64_t size;
    } cases[] = {
        {root + "\\report.enc", 346},      {root + "/notes.txt", 12},    {root + "\\*.enc", 346},
        {root + "\\report.?nc", 346},      {root + "\\REPORT.ENC", 346}, {root + "\\*.dat", 7},
        {root + "\\versteckt – ü.dat", 7}, {root + "\\sub", 0},          {root + "\\*.none", -1},
        {root + "\\missing.enc", -1},      {root + "\\missing\\*", -1},  {"", -1},
    };
    for (const auto &c : cases) {
        CAPTURE(c.pattern);
        CHECK(platform::findfilesize(c.pattern) == c.size);
    }
    // A pattern over a folder's whole content skips "." and "..", which the
    // search gives first.
    std::filesystem::create_directories(dir / L"one");
    fixture::writefile(dir / L"one" / L"only.bin", bytes(5, 'o'));
    CHECK(platform::findfilesize(utf8(dir / L"one") + "\\*") == 5);
    // The folder itself gives 0 above, but its content is only "." and "..", so nothing is left to
    // find.
    CHECK(platform::findfilesize(utf8(dir / L"sub") + "\\*") == -1);

    // Sparse where the file system allows: only the end is set.
    const auto huge = dir / L"huge.bin";
    const HANDLE h =
        CreateFileW(huge.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    REQUIRE(h != INVALID_HANDLE_VALUE);
    DWORD ignored = 0;
    // The result does not matter: without sparse support the file merely takes more space.
    DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
    LARGE_INTEGER end;
    // 5368709123 bytes, which needs the high half of the size: the low 32 bits alone would give
    // 1073741827.
    end.QuadPart = (int64_t(5) << 30) + 3;
    const bool sized = SetFilePointerEx(h, end, nullptr, FILE_BEGIN) && SetEndOfFile(h);
    // Closed before the check, so that a failure leaves no open handle and the directory entry has
    // its final size when it is searched.
    CloseHandle(h);
    REQUIRE(sized);
    CHECK(platform::findfilesize(utf8(huge)) == end.QuadPart);
}

TEST_CASE("system message texts: the system's table, no trailing line break, empty when it has none")
{
    for (const uint32_t code : {0u, 2u, 5u, 32u, 86u, 87u, 112u, 206u, 1006u, 1142u, 1223u}) {
        CAPTURE(code);
        const std::string text = platform::systemmessage(code);
        CHECK_FALSE(text.empty());
        // Without any break the search gives npos, which differs from the last index. A break
        // inside the text is allowed here.
        CHECK(text.find_last_of("\r\n") != text.size() - 1);
    }
    CHECK(platform::systemmessage(2) != platform::systemmessage(3));
    // 240 has a text on Windows; what wine has for it is shown, not checked.
    MESSAGE("240: \"" << platform::systemmessage(240) << "\"");
    CHECK(platform::systemmessage(240).find_last_of("\r\n") == std::string::npos);
    // Bit 29 marks codes that applications define, so the system's table has no text for this one.
    CHECK(platform::systemmessage(0x20001234u).empty());
}

TEST_CASE("tick count: milliseconds that go forward")
{
    const int64_t first = platform::tickcount();
    Sleep(50);
    const int64_t second = platform::tickcount();
    // Below the 50 ms slept, because the system's tick may advance in steps of up to about 16 ms.
    CHECK(second - first >= 30);
    CHECK(second - first < 60000);
}

TEST_CASE("path rules: backslash, slash and colon end a folder part; backslash joins")
{
    CHECK(platform::ispathseparator('\\'));
    CHECK(platform::ispathseparator('/'));
    // In a name such as C:file the folder part ends at the colon.
    CHECK(platform::ispathseparator(':'));
    CHECK_FALSE(platform::ispathseparator('.'));
    CHECK(platform::preferredseparator() == '\\');
}
