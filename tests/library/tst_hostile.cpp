// SPDX-License-Identifier: GPL-3.0-or-later
// The file operations against an unlucky or hostile caller: a folder that
// forbids the removal, a file with other names, the permissions of outputs
// and temporaries, a crash part-way, unpaired surrogates and long names in
// paths, and a source that changes while it is read.
#include "support.h"

#include <doctest/doctest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#ifdef __linux__
#include <sys/inotify.h>
#endif
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <regex>
#include <string>

using namespace support;

namespace {

using names = std::vector<std::wstring>;
using std::filesystem::path;

const std::wregex deletepattern(L"^\\.qvdelete[0-9a-f]{24}$");

std::string narrow(const std::wstring &name)
{
    return path(name).string();
}

unsigned modeof(const path &file)
{
    struct stat st;
    return ::stat(file.c_str(), &st) == 0 ? st.st_mode & 07777 : 0xFFFF;
}

void chmodto(const path &file, unsigned mode)
{
    CHECK(::chmod(file.c_str(), mode) == 0);
}

// Whether the file system of folder gives files without a name.
bool unnamedtemporaries(const path &folder)
{
#ifdef O_TMPFILE
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
#else
    (void)folder;
    return false;
#endif
}

// The umask for the length of a test.
class umaskfor
{
public:
    explicit umaskfor(mode_t mask) : previous(::umask(mask)) {}
    ~umaskfor() { ::umask(previous); }

private:
    mode_t previous;
};

const bytes &plain()
{
    static const bytes made = fixture::pattern(3 * chunk + 5);
    return made;
}

const bytes &encoded()
{
    static const bytes made = encodedform(plain());
    return made;
}

const char *opname(int op)
{
    return op == encoding ? "encode" : op == decoding ? "decode" : "delete";
}

path fill(const fixture::folder &dir, int op, const std::wstring &name = L"source")
{
    const path file = dir / name;
    fixture::writefile(file, op == decoding ? encoded() : plain());
    return file;
}

names withtmp(const names &all)
{
    names found;
    std::copy_if(all.begin(), all.end(), std::back_inserter(found),
                 [](const std::wstring &name) { return name.find(L".tmp") != std::wstring::npos; });
    return found;
}

} // namespace

// Where the caller may write the file but not remove it, nothing is
// touched: the folder is read-only, or sticky and someone else's.
TEST_CASE("a delete the folder forbids")
{
    const struct
    {
        const char *name;
        unsigned foldermode;
        int result;
    } cases[] = {
        {"read-only folder", 0555u, QV_ACCESS_DENIED},
        {"sticky folder of another user", 01777u, QV_ACCESS_DENIED},
        {"open folder", 0777u, QV_SUCCESS},
    };
    for (const auto &c : cases) {
        CAPTURE(c.name);
        if (geteuid() != 0 && (c.foldermode & 01000)) {
            MESSAGE("a folder of another user needs root to set up");
            continue;
        }
        const fixture::folder dir;
        chmodto(dir.path(), 0755);
        const path folder = dir / L"folder";
        REQUIRE(std::filesystem::create_directory(folder));
        const path victim = folder / "victim";
        fixture::writefile(victim, plain());
        chmodto(victim, 0666);
        chmodto(folder, c.foldermode);
        const int rc = geteuid() == 0 ? inchild([&] { return runfile(deleting, victim, path()); }, true)
                                      : runfile(deleting, victim, path());
        chmodto(folder, 0755);
        CHECK_MESSAGE(rc != -1, "the child could not become nobody");
        CHECK(rc == c.result);
        if (c.result == QV_SUCCESS) {
            CHECK(std::filesystem::is_empty(folder));
        } else {
            CHECK(std::filesystem::exists(victim));
            CHECK(std::distance(std::filesystem::directory_iterator(folder), {}) == 1);
            CHECK(fixture::readfile(victim) == plain());
        }
    }
}

// A file with another name is left whole, under both names.
TEST_CASE("a file with another name")
{
    const struct
    {
        const char *name;
        std::wstring other;
        bool deleteother;
    } cases[] = {
        {"same folder", L"second", false},
        {"another folder", L"sub/second", false},
        {"the other name", L"sub/second", true},
    };
    for (const auto &c : cases) {
        CAPTURE(c.name);
        const fixture::folder dir;
        const path victim = fill(dir, encoding, L"victim");
        std::filesystem::create_directory(dir / L"sub");
        const path second = dir / c.other;
        REQUIRE(::link(victim.c_str(), second.c_str()) == 0);
        const names before = dir.entries();
        progresslog log;
        CHECK(runfile(deleting, c.deleteother ? second : victim, path(), log.callback()) ==
              QV_TOO_MANY_LINKS);
        CHECK(log.calls.empty());
        CHECK(dir.entries() == before);
        CHECK(fixture::readfile(victim) == plain());
        CHECK(fixture::readfile(second) == plain());
    }
}

// A name made after the claim, here by the first report, is refused
// before a byte changes: the file goes back to its own name, whole
// under both.
TEST_CASE("a name made during a delete")
{
    const fixture::folder dir;
    const path victim = fill(dir, encoding, L"victim");
    const path second = dir / L"second";
    names hidden;
    int linked = -1;
    progresslog log;
    log.during = [&] {
        if (!hidden.empty())
            return;
        hidden = dir.entries();
        if (hidden.size() == 1)
            linked = ::link((dir / hidden.front()).c_str(), second.c_str());
    };
    CHECK(runfile(deleting, victim, path(), log.callback()) == QV_TOO_MANY_LINKS);
    REQUIRE(hidden.size() == 1);
    CHECK(linked == 0);
    CAPTURE(narrow(hidden.front()));
    CHECK(std::regex_match(hidden.front(), deletepattern));
    CHECK(dir.entries() == names{L"second", L"victim"});
    CHECK(fixture::readfile(victim) == plain());
    CHECK(fixture::readfile(second) == plain());
}

// A process killed while it overwrites leaves the file under the name
// that delete alone gives, not under a temporary's.
TEST_CASE("killed during a delete")
{
    const fixture::folder dir;
    const auto victim = fixture::utf16(fill(dir, encoding, L"victim"));
    const pid_t child = fork();
    if (child == 0) {
        const qv_progress die = [](uint64_t done, uint64_t, qv_bool *cancel) {
            *cancel = 0;
            if (done > 0)
                raise(SIGKILL);
        };
        deletefile_qv(victim.c_str(), die);
        _exit(1);
    }
    int status = 0;
    REQUIRE(waitpid(child, &status, 0) == child);
    CHECK((WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL));
    const names left = dir.entries();
    REQUIRE(left.size() == 1);
    CAPTURE(narrow(left.front()));
    CHECK(std::regex_match(left.front(), deletepattern));
}

// The last report comes once the file is overwritten and cut, which a
// cancel there still leaves under its own name.
TEST_CASE("a delete cancelled at its end")
{
    const fixture::folder dir;
    const path victim = fill(dir, encoding);
    progresslog log;
    log.cancelwhen = [](const progresslog &, uint64_t done, uint64_t total) { return done == total; };
    CHECK(runfile(deleting, victim, path(), log.callback()) == QV_CANCELLED);
    CHECK(log.wellformed(uint64_t(plain().size())) == "");
    CHECK(dir.entries() == names{L"source"});
    CHECK(std::filesystem::file_size(victim) == 0);
}

// An output takes the permissions of the file it replaces, or those of
// a new file; while the call runs, no temporary is readable by others.
TEST_CASE("the output's permissions")
{
    const struct
    {
        const char *name;
        int existing;
        unsigned expected;
    } cases[] = {
        // A umask of 027 tells a new file from any fixed mode.
        {"new", -1, 0640u},
        {"over 0600", 0600, 0600u},
        {"over 0640", 0640, 0640u},
        {"over 0664", 0664, 0664u},
        // Setgid and sticky stay; setuid never carries over.
        {"over 2664", 02664, 02664u},
        {"over 1644", 01644, 01644u},
        {"over 4755", 04755, 0755u},
        {"over 6775", 06775, 02775u},
    };
    for (const int op : {encoding, decoding})
        for (const auto &c : cases) {
            CAPTURE(opname(op));
            CAPTURE(c.name);
            const umaskfor mask(027);
            const fixture::folder dir;
            const path source = fill(dir, op);
            const path destination = dir / L"destination";
            if (c.existing >= 0) {
                fixture::writefile(destination, text("previous"));
                chmodto(destination, unsigned(c.existing));
            }
            names open;
            progresslog log;
            log.during = [&] {
                for (const std::wstring &name : dir.entries())
                    if (name != L"source" && name != L"destination" && (modeof(dir / name) & 077) != 0)
                        open.push_back(name);
            };
            CHECK(runfile(op, source, destination, log.callback()) == 0);
            CHECK(!log.calls.empty());
            CHECK(open.empty());
            CHECK(modeof(destination) == c.expected);
            CHECK(dir.entries() == names{L"destination", L"source"});
        }
}

// Root replacing another user's file gives the output to that user.
TEST_CASE("the owner is kept")
{
    if (geteuid() != 0) {
        MESSAGE("another user's file needs root to set up");
        return;
    }
    const fixture::folder dir;
    const path source = fill(dir, encoding);
    const path destination = dir / L"destination";
    fixture::writefile(destination, text("previous"));
    REQUIRE(::chown(destination.c_str(), nobody, nobody) == 0);
    chmodto(destination, 0600);
    CHECK(runfile(encoding, source, destination) == 0);
    struct stat st;
    REQUIRE(::stat(destination.c_str(), &st) == 0);
    CHECK(st.st_uid == nobody);
    CHECK(st.st_gid == gid_t(nobody));
    CHECK((st.st_mode & 07777) == 0600u);
}

// One who is not in the replaced file's group gets the output in a
// group of theirs, where setgid would hand that group's rights to
// whoever runs it.
TEST_CASE("setgid for its own group alone")
{
    if (geteuid() != 0) {
        MESSAGE("another group's file needs root to set up");
        return;
    }
    const fixture::folder dir;
    chmodto(dir.path(), 0777);
    const path source = fill(dir, encoding);
    chmodto(source, 0644);
    const path destination = dir / L"destination";
    fixture::writefile(destination, text("previous"));
    chmodto(destination, 02666);
    CHECK(inchild([&] { return runfile(encoding, source, destination); }, true) == 0);
    struct stat st;
    REQUIRE(::stat(destination.c_str(), &st) == 0);
    CHECK(st.st_gid == gid_t(nobody));
    CHECK((st.st_mode & 07777) == 0666u);
}

// A symbolic link as destination is replaced, not written through: the
// file it points to stays as it was and lends the output its mode.
TEST_CASE("a link as destination")
{
    const fixture::folder dir;
    const path source = fill(dir, encoding);
    const path target = dir / L"target";
    const path destination = dir / L"destination";
    fixture::writefile(target, text("previous"));
    chmodto(target, 0604);
    std::filesystem::create_symlink(target, destination);
    CHECK(runfile(encoding, source, destination) == 0);
    CHECK(!std::filesystem::is_symlink(destination));
    CHECK(fixture::readfile(target) == text("previous"));
    CHECK(modeof(destination) == 0604u);
    CHECK(runfile(decoding, destination, dir / L"back") == 0);
    CHECK(fixture::readfile(dir / L"back") == plain());
}

// The folder's events during a commit, from inotify: a new destination
// is the temporary's first name, given after its permissions; one that
// is replaced gets the output's permissions only after the rename, so
// that the named temporary was 0600 all the time it had a name.
TEST_CASE("the order of a commit")
{
#ifdef __linux__
    for (const bool existing : {false, true}) {
        CAPTURE(existing ? "existing destination" : "new destination");
        const umaskfor mask(027);
        const fixture::folder dir;
        if (!unnamedtemporaries(dir.path())) {
            MESSAGE("the file system has no unnamed files");
            return;
        }
        const path source = fill(dir, encoding);
        const path destination = dir / L"destination";
        if (existing) {
            fixture::writefile(destination, text("previous"));
            chmodto(destination, 0640);
        }
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        REQUIRE(watch >= 0);
        REQUIRE(inotify_add_watch(watch, dir.path().c_str(),
                                  IN_CREATE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB) >= 0);
        CHECK(runfile(encoding, source, destination) == 0);
        // An unnamed file's events name it "#" and its inode number.
        struct stat output;
        REQUIRE(::stat(destination.c_str(), &output) == 0);
        const std::string unnamed = "#" + std::to_string(output.st_ino);
        std::string seen;
        alignas(inotify_event) char buffer[64 << 10];
        for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;)
            for (char *at = buffer; at < buffer + n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(at);
                const std::string name = event->len ? event->name : "";
                const char *what = event->mask & IN_CREATE       ? "create "
                                   : event->mask & IN_MOVED_FROM ? "from "
                                   : event->mask & IN_MOVED_TO   ? "to "
                                                                 : "attrib ";
                seen += (seen.empty() ? "" : ",") + std::string(what) +
                        (name.starts_with(".qv") ? "temporary"
                         : name == unnamed       ? "output"
                                                 : name);
                at += sizeof(inotify_event) + event->len;
            }
        close(watch);
        CHECK(modeof(destination) == 0640u);
        if (!existing)
            CHECK(seen == "attrib output,create destination");
        else
            CHECK(seen == "create temporary,from temporary,to destination,attrib output");
    }
#else
    MESSAGE("inotify is Linux's");
#endif
}

// A process killed part-way leaves no temporary, or, where the file
// system gives no unnamed files, one that only its owner may read.
TEST_CASE("killed part-way")
{
    for (const int op : {encoding, decoding}) {
        CAPTURE(opname(op));
        const fixture::folder dir;
        const auto from = fixture::utf16(fill(dir, op)), to = fixture::utf16(dir / L"destination");
        const pid_t child = fork();
        if (child == 0) {
            const umaskfor mask(0);
            static bool started = false;
            const qv_progress die = [](uint64_t done, uint64_t, qv_bool *cancel) {
                *cancel = 0;
                if (done > 0 || started)
                    raise(SIGKILL);
                started = true;
            };
            runfile(op, from, to, die);
            _exit(1);
        }
        int status = 0;
        REQUIRE(waitpid(child, &status, 0) == child);
        CHECK((WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL));
        const names left = withtmp(dir.entries());
        if (unnamedtemporaries(dir.path()))
            CHECK(left.empty());
        for (const std::wstring &name : left)
            CHECK(modeof(dir / name) == 0600u);
        CHECK(dir.entries().size() == 1 + left.size());
    }
}

// An unpaired surrogate has no UTF-8 form: U+FFFD in its place would
// name another file, which must stay as it is.
TEST_CASE("unpaired surrogates in paths")
{
    const struct
    {
        int op;
        bool insource;
        const char *name;
    } cases[] = {
        {encoding, true, "encode, source"}, {encoding, false, "encode, destination"},
        {decoding, true, "decode, source"}, {decoding, false, "decode, destination"},
        {deleting, true, "delete"},
    };
    for (const char16_t unit : {u'\xD800', u'\xDBFF', u'\xDC00', u'\xDFFF'})
        for (const auto &c : cases) {
            CAPTURE(c.name);
            CAPTURE(int(unit));
            const fixture::folder dir;
            const path lookalike = dir / L"lone\uFFFD";
            const path source = fill(dir, c.op);
            fixture::writefile(lookalike, c.op == decoding ? encoded() : plain());
            const bytes before = fixture::readfile(lookalike);
            const names listed = dir.entries();
            const std::u16string lone = fixture::utf16(dir / L"lone") + unit;
            const std::u16string other = fixture::utf16(c.insource ? dir / L"out" : source);
            CHECK((c.insource ? runfile(c.op, lone, other) : runfile(c.op, other, lone)) ==
                  QV_INVALID_PARAMETER);
            CHECK(dir.entries() == listed);
            CHECK(fixture::readfile(lookalike) == before);
        }
}

// A name longer than the system takes gives 206. A destination at the
// limit of a path in an existing folder is written: its temporary adds
// nothing to the path.
TEST_CASE("long names")
{
    struct row
    {
        std::string name;
        int op;
        std::string where;
        int result;
    };
    std::vector<row> cases;
    for (const int op : {encoding, decoding}) {
        const std::string name = std::string(opname(op)) + ", ";
        cases.insert(cases.end(), {
                                      {name + "source name too long", op, "source", 206},
                                      {name + "destination name too long", op, "destination", 206},
                                      {name + "destination path too long", op, "path", 206},
                                      {name + "destination of the longest name", op, "name", 0},
                                      {name + "destination of the longest path", op, "limit", 0},
                                  });
    }
    cases.push_back({"delete, name too long", deleting, "source", 206});
    for (const row &c : cases) {
        CAPTURE(c.name);
        const fixture::folder dir;
        const path source = fill(dir, c.op);
        const path toolong = dir / std::wstring(NAME_MAX + 1, L'n');
        // Folders deep enough that a name of four bytes, shorter than any
        // temporary's, makes a path of PATH_MAX - 1 bytes, the longest the
        // system takes.
        constexpr int name = 4;
        std::string folder = dir.path().string();
        for (int left; (left = PATH_MAX - 2 - name - int(folder.size())) > 0;) {
            folder += '/' + std::string(size_t(left - 1 <= 250 ? left - 1 : std::min(250, left - 3)), 'd');
            REQUIRE(std::filesystem::create_directory(folder));
        }
        const std::string longest = folder + '/' + std::string(name, 'x');
        REQUIRE(longest.size() == PATH_MAX - 1);

        path from = source, to = dir / L"out";
        if (c.where == "source")
            from = toolong;
        if (c.where == "destination")
            to = toolong;
        if (c.where == "path")
            to = longest + 'x';
        if (c.where == "name") {
            REQUIRE(std::filesystem::create_directory(dir / L"names"));
            to = dir / L"names" / std::wstring(NAME_MAX, L'm');
        }
        if (c.where == "limit")
            to = longest;
        CHECK(runfile(c.op, from, to) == c.result);
        if (c.result != QV_SUCCESS)
            continue;
        CHECK(std::distance(std::filesystem::directory_iterator(to.parent_path()), {}) == 1);
        CHECK(std::filesystem::exists(to));
        const path back = dir / L"back";
        CHECK(runfile(c.op == encoding ? decoding : encoding, to, back) == 0);
        if (c.op == encoding)
            CHECK(fixture::readfile(back) == plain());
    }
}

// A source written to while it is read gives 1006 and no output; only
// reading it beside the library changes nothing.
TEST_CASE("a source that changes while it is read")
{
    const struct
    {
        const char *name;
        int op;
        std::string change;
        int result;
    } cases[] = {
        {"encode, truncated and re-extended", encoding, "truncate and extend", QV_FILE_INVALID},
        {"encode, truncated", encoding, "truncate", QV_FILE_INVALID},
        {"encode, grown", encoding, "append", QV_FILE_INVALID},
        {"encode, rewritten in place", encoding, "rewrite", QV_FILE_INVALID},
        {"encode, only read", encoding, "read", QV_SUCCESS},
        {"decode, rewritten in place", decoding, "rewrite", QV_FILE_INVALID},
        {"decode, only read", decoding, "read", QV_SUCCESS},
    };
    for (const auto &c : cases) {
        CAPTURE(c.name);
        const fixture::folder dir;
        const path source = fill(dir, c.op);
        const path destination = dir / L"destination";
        fixture::writefile(destination, text("previous"));
        const bytes content = fixture::readfile(source);
        const auto half = int64_t(content.size() / 2), end = int64_t(content.size());
        bool changed = false;
        bool changes = true;
        progresslog log;
        // Slower than the interval between reports, so that every record
        // gets one and the change comes between the first and the last.
        log.delay = std::chrono::milliseconds(35);
        log.during = [&] {
            if (changed || log.calls.back().done == 0)
                return;
            changed = true;
            if (c.change == "read") {
                changes = fixture::readfile(source) == content;
                return;
            }
            if (c.change.starts_with("truncate"))
                std::filesystem::resize_file(source, uint64_t(half));
            std::fstream file(source, std::ios::binary | std::ios::in | std::ios::out);
            const auto put = [&](int64_t at, const bytes &what) {
                changes =
                    changes && file.seekp(at) &&
                    file.write(reinterpret_cast<const char *>(what.data()), std::streamsize(what.size()));
            };
            if (c.change == "truncate and extend")
                put(half, fixture::pattern(size_t(end - half), 5));
            if (c.change == "append")
                put(end, text("more"));
            if (c.change == "rewrite")
                put(0, piece(content, 0, 1000));
        };
        CHECK(runfile(c.op, source, destination, log.callback()) == c.result);
        CHECK(changed);
        CHECK(changes);
        CHECK(dir.entries() == names{L"destination", L"source"});
        if (c.result != QV_SUCCESS)
            CHECK(fixture::readfile(destination) == text("previous"));
    }
}
