// SPDX-License-Identifier: GPL-3.0-or-later
// The exclusive open: what it opens, its reads, and that nobody else may
// hold the file while it lives, nor it while somebody else does.
#include "fixture.h"
#include "platform.h"

#include <doctest/doctest.h>

#include <string>

#ifdef _WIN32
TEST_CASE("the exclusive open: no sharing either way")
{
    fixture::folder dir;
    const auto path = dir / L"report.enc";
    const fixture::bytes content = fixture::pattern(200);
    fixture::writefile(path, content);
    {
        // The inner block sets how long the exclusive file lives: it is destroyed at the closing
        // brace, before the check after the block opens the path again.
        const auto file = platform::openexclusive(fixture::utf16(path));
        REQUIRE(file);
        // Another open, even one that shares everything, is refused meanwhile.
        const fixture::held other(path, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
        CHECK_FALSE(other.open());
        CHECK(GetLastError() == ERROR_SHARING_VIOLATION);
        fixture::bytes head(90);
        // The read asks for fewer bytes than the file's 200, so a full 90 must come back, starting
        // at the first byte.
        CHECK(file->read(head.data(), 90) == 90);
        CHECK(head == fixture::bytes(content.begin(), content.begin() + 90));
    }
    CHECK(fixture::openerror(path) == 0);
    {
        // The reverse order: the other handle comes first and is still open while the exclusive
        // open is tried.
        const fixture::held reader(path, FILE_SHARE_READ);
        REQUIRE(reader.open());
        CHECK_FALSE(platform::openexclusive(fixture::utf16(path)));
    }
    CHECK_FALSE(platform::openexclusive(fixture::utf16(dir.path())));
    CHECK_FALSE(platform::openexclusive(fixture::utf16(dir / L"missing")));
    CHECK_FALSE(platform::openexclusive(u""));
    // The explicit length of 3 keeps the zero unit and the b in the string; built from the literal
    // alone, it would end after the a.
    CHECK_FALSE(platform::openexclusive(std::u16string(u"a\0b", 3)));
}
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <memory>

namespace {

// A flock on the file through an open of its own, taken in this process or,
// through the shared lock holder, in a child; released when this object goes.
class lockholder
{
public:
    // With inchild set, the lock is left to the child and fd stays -1, so the destructor closes
    // nothing. Otherwise this object opens the path itself. Failure does not throw; callers must
    // ask held().
    lockholder(const std::filesystem::path &path, int operation, bool inchild)
    {
        if (inchild) {
            foreign = std::make_unique<testing::foreignlock>(path.string(), operation);
            locked = foreign->held();
            return;
        }
        // A flock belongs to the open file description, so this separate open conflicts with other
        // opens of the file even within one process.
        fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        // LOCK_NB makes a conflicting lock fail at once; without it the test would wait here for
        // the other holder.
        locked = fd >= 0 && flock(fd, operation | LOCK_NB) == 0;
    }
    // A copy would close the same descriptor a second time.
    lockholder(const lockholder &) = delete;
    lockholder &operator=(const lockholder &) = delete;
    ~lockholder()
    {
        if (fd >= 0)
            close(fd);
    }
    bool held() const { return locked; }

private:
    int fd = -1;
    std::unique_ptr<testing::foreignlock> foreign;
    bool locked = false;
};

// The probe's lock ends when the function returns, so asking leaves the file unlocked. A path that
// cannot be opened also gives false.
bool lockable(const std::filesystem::path &path)
{
    lockholder probe(path, LOCK_EX, false);
    return probe.held();
}

// The files every case uses.
struct files
{
    fixture::folder dir;
    fixture::bytes content;

    files()
    {
        // The values wrap at 256 and none repeats within the 100 bytes: index 0 holds 1, index 90
        // holds 631 - 512 = 119. A read from the wrong offset therefore shows.
        for (int i = 0; i < 100; ++i)
            content.push_back(static_cast<uint8_t>(i * 7 + 1));
        fixture::writefile(dir / L"plain.bin", content);
        fixture::writefile(dir / L"\u00E9\U0001D11E.bin", content);
        fixture::writefile(dir / L"empty.bin", {});
        std::filesystem::create_directories(dir / L"sub");
        std::filesystem::create_symlink(dir / L"plain.bin", dir / L"tofile");
    }
};

} // namespace

TEST_CASE("what it opens: regular files and links to them, nothing else")
{
    const files f;
    const auto at = [&](const std::wstring &name) { return fixture::utf16(f.dir / name); };
    const struct
    {
        const char *name;
        std::u16string path;
        bool opened;
    } cases[] = {
        {"regular file", at(L"plain.bin"), true},
        {"empty file", at(L"empty.bin"), true},
        {"non-ASCII name", at(L"\u00E9\U0001D11E.bin"), true},
        {"link to a file", at(L"tofile"), true},
        {"folder", at(L"sub"), false},
        {"device", u"/dev/null", false},
        {"missing", at(L"nothing.bin"), false},
        {"empty path", u"", false},
        {"cut by a zero unit", at(L"plain.bin") + u'\0' + u"x", false},
    };
    for (const auto &c : cases) {
        CAPTURE(c.name);
        // The opened file is a temporary that goes before the next case. This matters because the
        // link leads to plain.bin, which the first case has already opened.
        CHECK((platform::openexclusive(c.path) != nullptr) == c.opened);
    }
}

TEST_CASE("each read is one call that returns what the file has, up to the count")
{
    const files f;
    auto file = platform::openexclusive(fixture::utf16(f.dir / L"plain.bin"));
    REQUIRE(file);
    char buffer[92] = {};
    CHECK(file->read(buffer, 90) == 90);
    CHECK(fixture::bytes(buffer, buffer + 90) == fixture::bytes(f.content.begin(), f.content.begin() + 90));
    // Only 10 of the 100 bytes are left after the first read, so the count is short; the next read
    // gives 0 for the end.
    CHECK(file->read(buffer, 90) == 10);
    CHECK(fixture::bytes(buffer, buffer + 10) == fixture::bytes(f.content.begin() + 90, f.content.end()));
    CHECK(file->read(buffer, 90) == 0);
    CHECK(file->read(buffer, -1) == -1);
}

TEST_CASE("a FIFO is refused at once, not waited on for a writer")
{
    const files f;
    const auto fifo = f.dir / L"fifo";
    REQUIRE(mkfifo(fifo.c_str(), 0600) == 0);
    // The open runs in a thread of its own, so that this one can stop waiting after ten seconds.
    auto opening = std::async(std::launch::async, [path = fixture::utf16(fifo)] {
        return platform::openexclusive(path) != nullptr;
    });
    if (opening.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Be the writer it waits for, so that the test ends.
        const int writer = open(fifo.c_str(), O_WRONLY);
        close(writer);
        // The future must be finished before FAIL leaves the test, since the destructor of a
        // future from std::async blocks until its task ends.
        opening.wait();
        FAIL("the open waited for a writer");
    }
    CHECK_FALSE(opening.get());
}

TEST_CASE("a file that somebody else holds, exclusively or shared, is refused until released")
{
    const files f;
    const auto path = f.dir / L"plain.bin";
    const struct
    {
        const char *name;
        int operation;
        bool inchild;
    } cases[] = {
        {"exclusive, this process", LOCK_EX, false},
        {"exclusive, another process", LOCK_EX, true},
        {"shared, this process", LOCK_SH, false},
        {"shared, another process", LOCK_SH, true},
    };
    for (const auto &c : cases) {
        CAPTURE(c.name);
        {
            // The holder lives only in this block, so the open after it shows that the refusal
            // ends with the lock.
            lockholder holder(path, c.operation, c.inchild);
            CHECK(holder.held());
            CHECK_FALSE(platform::openexclusive(fixture::utf16(path)));
        }
        CHECK(platform::openexclusive(fixture::utf16(path)));
    }
}

TEST_CASE("the open holds the file while it lives")
{
    const files f;
    const auto path = f.dir / L"plain.bin";
    auto file = platform::openexclusive(fixture::utf16(path));
    REQUIRE(file);
    CHECK_FALSE(lockable(path));
    CHECK_FALSE(platform::openexclusive(fixture::utf16(path)));
    // Destroying the file must release its lock, or the last probe fails.
    file.reset();
    CHECK(lockable(path));
}
#endif
