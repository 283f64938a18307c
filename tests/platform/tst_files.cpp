// SPDX-License-Identifier: GPL-3.0-or-later
// fileexists and findfilesize on each system's rules: what counts as a file,
// the wildcards of a search, sizes beyond 4 GiB, taken from the directory.
#include "fixture.h"
#include "platform.h"

#include <doctest/doctest.h>

#include <string>

namespace {

std::string utf8(const std::filesystem::path &path)
{
    return platform::utf16toutf8(fixture::utf16(path));
}

} // namespace

#ifdef _WIN32
#include <winioctl.h>

TEST_CASE("fileexists: files, hidden ones included, but no folders and no missing names")
{
    fixture::folder dir;
    fixture::writefile(dir / L"plain.txt", fixture::bytes(1, 'a'));
    fixture::writefile(dir / L"hidden – ö.txt", fixture::bytes(1, 'b'));
    REQUIRE(
        SetFileAttributesW((dir / L"hidden – ö.txt").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    CHECK(platform::fileexists(utf8(dir / L"plain.txt")));
    CHECK(platform::fileexists(utf8(dir / L"hidden – ö.txt")));
    CHECK(platform::fileexists(utf8(dir.path()) + "/plain.txt"));
    CHECK_FALSE(platform::fileexists(utf8(dir.path())));
    CHECK_FALSE(platform::fileexists(utf8(dir / L"missing.txt")));
    CHECK_FALSE(platform::fileexists(""));
}

TEST_CASE("findfilesize: from the directory, with the system's wildcards, beyond 4 GiB")
{
    fixture::folder dir;
    fixture::writefile(dir / L"report.enc", fixture::bytes(346, 'r'));
    fixture::writefile(dir / L"notes.txt", fixture::bytes(12, 'n'));
    fixture::writefile(dir / L"versteckt – ü.dat", fixture::bytes(7, 'h'));
    REQUIRE(SetFileAttributesW((dir / L"versteckt – ü.dat").c_str(),
                               FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));
    std::filesystem::create_directories(dir / L"sub");
    const std::string root = utf8(dir.path());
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
    fixture::writefile(dir / L"one" / L"only.bin", fixture::bytes(5, 'o'));
    CHECK(platform::findfilesize(utf8(dir / L"one") + "\\*") == 5);
    CHECK(platform::findfilesize(utf8(dir / L"sub") + "\\*") == -1);

    // Sparse where the file system allows: only the end is set.
    const auto huge = dir / L"huge.bin";
    const HANDLE h =
        CreateFileW(huge.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    REQUIRE(h != INVALID_HANDLE_VALUE);
    DWORD ignored = 0;
    DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
    LARGE_INTEGER end;
    end.QuadPart = (int64_t(5) << 30) + 3;
    const bool sized = SetFilePointerEx(h, end, nullptr, FILE_BEGIN) && SetEndOfFile(h);
    CloseHandle(h);
    REQUIRE(sized);
    CHECK(platform::findfilesize(utf8(huge)) == end.QuadPart);
}
#else
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace {

// Low 32 bits with the top bit set: a size cut to 32 bits, signed or not,
// gives another number.
constexpr int64_t bigsize = (int64_t(6) << 30) + 0x80000123;

// One folder for every case: sizes tell which entry a search reported.
struct tree
{
    fixture::folder dir;
    int64_t subsize = -1;

    void makefile(const std::string &name, size_t size)
    {
        fixture::writefile(at(name), fixture::bytes(size, 'x'));
    }
    std::filesystem::path at(const std::string &name) const { return dir.path() / name; }

    tree()
    {
        makefile("a1.bin", 10);
        makefile("a2.bin", 20);
        // Enough names that the file system's own order, by creation or by
        // hash, is almost never name order.
        std::filesystem::create_directories(at("many"));
        for (int i = 0; i < 32; ++i)
            makefile("many/n" + std::string(i < 10 ? "0" : "") + std::to_string(i), 100 + i);
        makefile(".hidden", 30);
        makefile("x1.bin", 40);
        makefile("x[1].bin", 50);
        makefile("back\\slash", 80);
        std::filesystem::create_directories(at("only"));
        makefile("only/z.bin", 60);
        std::filesystem::create_directories(at("st*r"));
        makefile("st*r/f.bin", 70);
        // Names that hold wildcards themselves, each beside names their
        // pattern would match first.
        std::filesystem::create_directories(at("marks"));
        makefile("marks/E!", 11);
        makefile("marks/E*", 33);
        makefile("marks/E?", 94);
        makefile("marks/G[!]", 77);
        makefile("marks/G[?]", 66);
        makefile("marks/L!", 12);
        std::filesystem::create_symlink("missing", at("marks/L?"));
        std::filesystem::create_directories(at("sub"));
        struct stat st;
        REQUIRE(stat(at("sub").c_str(), &st) == 0);
        subsize = st.st_size;
        makefile("big.bin", 0);
        std::filesystem::resize_file(at("big.bin"), bigsize);
        std::filesystem::create_symlink(at("a2.bin"), at("tofile"));
        std::filesystem::create_directory_symlink(at("sub"), at("tofolder"));
        std::filesystem::create_symlink("missing-target", at("dangling"));
    }
};

} // namespace

TEST_CASE("fileexists: files and links to files, nothing else, and no search")
{
    const tree t;
    const struct
    {
        const char *name;
        bool exists;
    } cases[] = {
        {"a1.bin", true},    {".hidden", true},   {"sub", false},      {"sub/", false},
        {"tofile", true},    {"tofolder", false}, {"dangling", false}, {"nothing.bin", false},
        {"a1.bin/x", false}, {"a?.bin", false},
    };
    for (const auto &c : cases) {
        CAPTURE(c.name);
        CHECK(platform::fileexists(utf8(t.at(c.name))) == c.exists);
    }
}

TEST_CASE("findfilesize: the first match by name, the wildcards in the last part only")
{
    const tree t;
    const struct
    {
        const char *name;
        int64_t size;
    } cases[] = {
        {"a2.bin", 20},
        {"nothing.bin", -1},
        {"zz*", -1},
        {"a*.bin", 10},
        {"many/n*", 100},
        {"a?.bin", 10},
        {"*2.bin", 20},
        {".h*", 30},
        {"*hidden", 30},
        {"big.bin", bigsize},
        {"bi?.bin", bigsize},
        {"sub", t.subsize},
        {"su*", t.subsize},
        // A link reports its target; a dangling one reports itself.
        {"tofile", 20},
        {"tofi?e", 20},
        {"dangling", int64_t(strlen("missing-target"))},
        // Brackets and backslashes are literal.
        {"x[1]*", 50},
        {"back\\*", 80},
        // A star skips . and .., which no pattern matches.
        {"only/*", 60},
        {"only/.*", -1},
        // No wildcards in a folder's name.
        {"st*r/f*", 70},
        {"s*/f.bin", -1},
        {"nodir/*", -1},
        // A name that exists, wildcards and all, is the match.
        {"marks/E?", 94},
        {"marks/E*", 33},
        {"marks/E?*", 11},
        {"marks/?!", 11},
        {"marks/G[?]", 66},
        {"marks/G[*", 77},
        {"marks/L?", int64_t(strlen("missing"))},
    };
    for (const auto &c : cases) {
        CAPTURE(c.name);
        CHECK(platform::findfilesize(utf8(t.at(c.name))) == c.size);
    }
}

TEST_CASE("unusable paths: empty, or cut short by a zero byte")
{
    const tree t;
    CHECK_FALSE(platform::fileexists(""));
    CHECK(platform::findfilesize("") == -1);
    // A zero byte must not cut the path short to an existing name.
    const std::string cut = utf8(t.at("a1.bin")) + std::string("\0.x", 3);
    CHECK_FALSE(platform::fileexists(cut));
    CHECK(platform::findfilesize(cut) == -1);
}

TEST_CASE("names without a folder part are looked up in the working folder")
{
    const tree t;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(t.dir.path());
    const bool exists = platform::fileexists("a1.bin");
    const int64_t plain = platform::findfilesize("a1.bin");
    const int64_t pattern = platform::findfilesize("a?.bin");
    std::filesystem::current_path(previous);
    CHECK(exists);
    CHECK(plain == 10);
    CHECK(pattern == 10);
}
#endif
