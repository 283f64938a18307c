// SPDX-License-Identifier: GPL-3.0-or-later
// The file operations against the file system: the same file under another
// name, missing files and folders, locks held by other processes, and what
// deletefile_qv leaves behind.
#include "support.h"

#include <doctest/doctest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>

using namespace support;

namespace {

using names = std::vector<std::wstring>;

const bytes &plain()
{
    static const bytes made = fixture::pattern(chunk + 3);
    return made;
}

const bytes &encoded()
{
    static const bytes made = encodedform(plain());
    return made;
}

// A folder with the file "source" holding what op works on.
void fill(const fixture::folder &dir, int op)
{
    fixture::writefile(dir / L"source", op == decoding ? encoded() : plain());
}

const char *opname(int op)
{
    return op == encoding ? "encode" : op == decoding ? "decode" : "delete";
}

std::string joinednames(const names &list)
{
    std::string text;
    for (const std::wstring &name : list)
        text += (text.empty() ? "" : " ") + std::string(name.begin(), name.end());
    return text;
}

bool contains(const names &list, const std::wstring &name)
{
    return std::find(list.begin(), list.end(), name) != list.end();
}

// A file of size bytes that holds data only in the pieces written at their
// offsets; the rest is holes where the file system keeps them.
void writesparse(const std::filesystem::path &path, int64_t size,
                 std::initializer_list<std::pair<int64_t, bytes>> pieces)
{
    {
        std::ofstream file(path, std::ios::binary);
        for (const auto &[at, content] : pieces) {
            REQUIRE(file.seekp(at));
            REQUIRE(
                file.write(reinterpret_cast<const char *>(content.data()), std::streamsize(content.size())));
        }
    }
    std::filesystem::resize_file(path, uint64_t(size));
}

// The working folder for one case, the one before again at its end.
class workingfolder
{
public:
    explicit workingfolder(const std::filesystem::path &path) : before(std::filesystem::current_path())
    {
        std::filesystem::current_path(path);
    }
    workingfolder(const workingfolder &) = delete;
    workingfolder &operator=(const workingfolder &) = delete;
    ~workingfolder() { std::filesystem::current_path(before); }

private:
    std::filesystem::path before;
};

} // namespace

TEST_CASE("the same file under another name is refused")
{
    REQUIRE(!encoded().empty());
    for (const int op : {encoding, decoding})
        for (const std::wstring alias : {L"source", L"./source", L"sub/../source", L"hard", L"soft"}) {
            CAPTURE(opname(op));
            CAPTURE(std::string(alias.begin(), alias.end()));
            const fixture::folder dir;
            fill(dir, op);
            const auto source = dir / L"source";
            const bytes before = fixture::readfile(source);
            std::filesystem::create_directory(dir / L"sub");
            REQUIRE(::link(source.c_str(), (dir / L"hard").c_str()) == 0);
            std::filesystem::create_symlink(source, dir / L"soft");
            const names listed = dir.entries();

            CHECK(runfile(op, source, dir / alias) == QV_INVALID_PARAMETER);
            CHECK(fixture::readfile(source) == before);
            CHECK(dir.entries() == listed);
        }
}

TEST_CASE("missing files and folders")
{
    struct row
    {
        std::string name;
        int op;
        std::u16string source, destination;
        int result;
    };
    std::vector<row> cases;
    for (const int op : {encoding, decoding}) {
        const std::string name = std::string(opname(op)) + ", ";
        cases.insert(cases.end(),
                     {
                         {name + "no source", op, u"none", u"out", QV_FILE_NOT_FOUND},
                         {name + "no source folder", op, u"none/source", u"out", QV_FILE_NOT_FOUND},
                         {name + "empty source", op, u"", u"out", QV_FILE_NOT_FOUND},
                         {name + "source is a folder", op, u"folder", u"out", QV_ACCESS_DENIED},
                         {name + "no destination folder", op, u"source", u"none/out", QV_PATH_NOT_FOUND},
                         {name + "a file as folder", op, u"source", u"source/out", QV_PATH_NOT_FOUND},
                         {name + "empty destination", op, u"source", u"", QV_PATH_NOT_FOUND},
                         {name + "destination is a folder", op, u"source", u"folder", QV_ACCESS_DENIED},
                     });
    }
    cases.insert(cases.end(), {
                                  {"delete, no file", deleting, u"none", u"", QV_FILE_NOT_FOUND},
                                  {"delete, empty path", deleting, u"", u"", QV_FILE_NOT_FOUND},
                                  {"delete, a folder", deleting, u"folder", u"", QV_ACCESS_DENIED},
                              });
    for (const row &c : cases) {
        CAPTURE(c.name);
        const fixture::folder dir;
        fill(dir, c.op);
        std::filesystem::create_directory(dir / L"folder");
        // Relative names resolve against the folder, as an empty one must stay empty.
        const workingfolder inside(dir.path());
        const names listed = dir.entries();
        CHECK(runfile(c.op, c.source, c.destination) == c.result);
        CHECK(dir.entries() == listed);
        CHECK(std::filesystem::is_empty(dir / L"folder"));
    }
}

TEST_CASE("a file held by another process")
{
    const struct
    {
        int op;
        std::wstring held;
    } cases[] = {
        {encoding, L"source"},      {encoding, L"destination"}, {decoding, L"source"},
        {decoding, L"destination"}, {deleting, L"source"},
    };
    for (const auto &c : cases) {
        CAPTURE(opname(c.op));
        CAPTURE(std::string(c.held.begin(), c.held.end()));
        const fixture::folder dir;
        fill(dir, c.op);
        fixture::writefile(dir / L"destination", text("previous"));
        const bytes before = fixture::readfile(dir / L"source");
        {
            foreignlock lock(dir / c.held);
            REQUIRE(lock.held());
            CHECK(runfile(c.op, dir / L"source", dir / L"destination") == QV_SHARING_VIOLATION);
        }
        CHECK(fixture::readfile(dir / L"source") == before);
        CHECK(fixture::readfile(dir / L"destination") == text("previous"));
        CHECK(dir.entries() == names{L"destination", L"source"});
    }
}

// While the library works, the console's encoded-file check (the same
// lock) fails on the source, on a temporary with a name and on the
// destination it replaces; afterwards it succeeds again.
TEST_CASE("the library holds its files while it works")
{
    for (const int op : {encoding, decoding, deleting}) {
        CAPTURE(opname(op));
        const fixture::folder dir;
        fill(dir, op);
        const auto source = dir / L"source", destination = dir / L"destination";
        fixture::writefile(destination, text("previous"));
        names locked, free;
        progresslog log;
        log.during = [&] {
            for (const std::wstring &name : dir.entries())
                (lockable(dir / name) ? free : locked).push_back(name);
        };
        CHECK(runfile(op, source, destination, log.callback()) == 0);
        CHECK(!log.calls.empty());
        CAPTURE(joinednames(free));
        CHECK_MESSAGE((!contains(locked, L"destination") || op != deleting), "delete locks only its file");
        CHECK(!contains(free, L"source"));
        if (op != deleting) {
            CHECK(!contains(free, L"destination"));
            // A temporary with a name holds the lock too; on Linux it has
            // none until it takes the destination's.
            CHECK(std::none_of(free.begin(), free.end(), [](const std::wstring &name) {
                return name.find(L".tmp") != std::wstring::npos;
            }));
            CHECK(lockable(source));
            CHECK(lockable(destination));
        }
    }
}

// Overwritten in place: an open of the file from before the call sees
// random bytes wherever progress says the work is done. Then removed,
// and nothing else in the folder.
TEST_CASE("a deleted file is overwritten, then removed")
{
    const fixture::folder dir;
    const auto victim = dir / L"victim";
    const bytes before = fixture::pattern(9 << 20);
    fixture::writefile(victim, before);
    std::filesystem::create_directory(dir / L"other");
    std::ifstream reader(victim, std::ios::binary);
    REQUIRE(reader);

    progresslog log;
    // Slower than the interval between reports: every piece gets one.
    log.delay = std::chrono::milliseconds(35);
    bytes seen;
    log.during = [&] {
        const uint64_t done = log.calls.back().done;
        if (done == 0 || done >= uint64_t(before.size()))
            return;
        reader.clear();
        bytes read(done);
        if (reader.seekg(0) && reader.read(reinterpret_cast<char *>(read.data()), std::streamsize(done)))
            seen = read;
    };
    CHECK(runfile(deleting, victim, std::filesystem::path(), log.callback()) == 0);
    CHECK(log.wellformed(before.size()) == "");
    CHECK(dir.entries() == names{L"other"});
    CAPTURE(seen.size());
    REQUIRE(seen.size() >= 1 << 20);
    // Random bytes: hardly any position keeps its byte, none of the
    // first and the last megabyte's that were done.
    const int64_t megabyte = 1 << 20, last = int64_t(seen.size()) - megabyte;
    CHECK(piece(seen, 0, megabyte) != piece(before, 0, megabyte));
    CHECK(piece(seen, last) != piece(before, last, megabyte));
    CHECK(std::count(seen.begin(), seen.end(), 0) < int64_t(seen.size()) / 128);
}

// A sparse file: only the ranges that hold data are overwritten, and
// progress counts those bytes; the holes stay holes while it runs.
TEST_CASE("a sparse file is overwritten where it holds data")
{
    const fixture::folder dir;
    const auto victim = dir / L"sparse";
    constexpr int64_t size = 256 << 20;
    writesparse(victim, size, {{0, fixture::pattern(5000)}, {size / 2, fixture::pattern(9 << 20, 2)}});
    struct stat st;
    REQUIRE(::stat(victim.c_str(), &st) == 0);
    if (uint64_t(st.st_blocks) * 512 >= uint64_t(size)) {
        MESSAGE("the file system keeps no holes");
        return;
    }
    progresslog log;
    log.delay = std::chrono::milliseconds(35);
    uint64_t largest = 0;
    log.during = [&] {
        // The file is under its random name while it is overwritten.
        struct stat now;
        for (const std::wstring &name : dir.entries())
            if (::stat((dir / name).c_str(), &now) == 0)
                largest = std::max(largest, uint64_t(now.st_blocks) * 512);
    };
    CHECK(runfile(deleting, victim, std::filesystem::path(), log.callback()) == 0);
    REQUIRE(!log.calls.empty());
    const uint64_t total = log.calls.back().total;
    CHECK(log.wellformed(total) == "");
    CAPTURE(total);
    CHECK(total >= 5000 + (9 << 20));
    CHECK(total <= uint64_t(st.st_blocks) * 512);
    CAPTURE(largest);
    CHECK(largest <= uint64_t(st.st_blocks) * 512 + (1 << 20));
    CHECK(dir.entries() == names());
}

// Cutting a large file frees its blocks, which takes a while: the
// reports go on while it is cut from its end, and the last one sees it
// empty.
TEST_CASE("a delete reports while it cuts the file")
{
    const fixture::folder dir;
    const auto victim = dir / L"large";
    constexpr int64_t size = int64_t{700} << 20;
    writesparse(victim, size, {{0, fixture::pattern(5000)}});
    progresslog log;
    // Longer than the interval: every chance to report is taken.
    log.delay = std::chrono::milliseconds(35);
    std::vector<int64_t> sizes;
    log.during = [&] {
        for (const std::wstring &name : dir.entries())
            sizes.push_back(int64_t(std::filesystem::file_size(dir / name)));
    };
    CHECK(runfile(deleting, victim, std::filesystem::path(), log.callback()) == 0);
    REQUIRE(!sizes.empty());
    CHECK(log.wellformed(log.calls.back().total) == "");
    const auto cutting =
        std::count_if(sizes.begin(), sizes.end(), [](int64_t s) { return s > 0 && s < size; });
    CHECK_MESSAGE(cutting >= 1, "no report while the file was cut");
    CHECK(sizes.back() == 0);
    CHECK(dir.entries() == names());
}

// Through a link, the file it names is the one overwritten and removed.
TEST_CASE("a delete through a link")
{
    const fixture::folder dir;
    const auto target = dir / L"target";
    fixture::writefile(target, fixture::pattern(1000));
    std::filesystem::create_symlink(target, dir / L"link");
    CHECK(runfile(deleting, dir / L"link", std::filesystem::path()) == 0);
    CHECK(dir.entries() == names{L"link"});
    CHECK(!std::filesystem::exists(target));
}

// An existing destination is replaced as a whole.
TEST_CASE("an existing destination is replaced")
{
    const fixture::folder dir;
    fill(dir, encoding);
    const auto destination = dir / L"destination";
    fixture::writefile(destination, fixture::pattern(5 * chunk));
    CHECK(runfile(encoding, dir / L"source", destination) == 0);
    CHECK(int64_t(std::filesystem::file_size(destination)) == prefix + int64_t(plain().size()) + 2 * tag);
    CHECK(runfile(decoding, destination, dir / L"source") == QV_SUCCESS);
    CHECK(fixture::readfile(dir / L"source") == plain());
}
