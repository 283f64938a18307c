// SPDX-License-Identifier: GPL-3.0-or-later
// The names and modes a file call's own files have while it works: on Linux
// an output's temporary has no name and only its owner may read it; a
// delete first renames its file, leaves it under ".qvdelete<24 hex digits>"
// when its process is killed, and cuts it from the end in steps of 256 MiB;
// where files cannot be unnamed, an output killed in the middle leaves its
// temporary under ".qv<24 hex digits>.tmp".
#include "operations.h"
#include "options.h"
#include "platform.h"
#include "text.h"

#include <algorithm>
#include <regex>

#if !defined(_WIN32)
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace qvcheck {

namespace {

using qv::entrypoint;
namespace fs = std::filesystem;

// Slower than the interval between reports, so that every piece of work
// gets a report of its own.
constexpr std::chrono::milliseconds slowwindow{35};

constexpr size_t victimsize = 12 << 20;

// A multi-chunk input of op's own, into a new destination, with a look at
// every report.
[[maybe_unused]] int64_t watchedoutput(context &c, entrypoint op, progressrecord &record)
{
    writefile(c.file("source"),
              decodes(op) ? c.encodedsample() : content(victimsize, uint64_t(90 + size_t(op))));
    record.delay = slowwindow;
    return runfile(c, op, sys::utf16(c.file("source")), sys::utf16(c.file("destination")), record.callback());
}

observation unnamed(context &c, entrypoint op)
{
#if !defined(__linux__)
    (void)c;
    (void)op;
    return {"", "", "only Linux has unnamed files"};
#else
    std::string named;
    progressrecord record;
    record.during = [&](uint64_t, uint64_t) {
        if (const auto names = entries(c.folder);
            named.empty() && names != std::vector<std::string>{"source"})
            named = joined(names) + " at report " + std::to_string(record.calls.size());
    };
    const int64_t rc = watchedoutput(c, op, record);
    return {code(rc) + ", " + (named.empty() ? "no new name at any report" : named),
            std::to_string(record.calls.size()) + " reports", ""};
#endif
}

#if defined(__linux__)
// The mode of every file open in this process in folder but the one with
// inode skip: the call's temporary.
std::vector<mode_t> openmodesin(const fs::path &folder, ino_t skip)
{
    std::vector<mode_t> modes;
    std::error_code error;
    for (const auto &entry : fs::directory_iterator("/proc/self/fd", error)) {
        const std::string target = fs::read_symlink(entry.path(), error).string();
        struct stat st
        {
        };
        if (error || fs::path(target).parent_path() != folder || stat(entry.path().c_str(), &st) != 0)
            continue;
        if (st.st_ino != skip)
            modes.push_back(st.st_mode);
    }
    return modes;
}
#endif

observation privatetemporary(context &c, entrypoint op)
{
#if !defined(__linux__)
    (void)c;
    (void)op;
    return {"", "", "the open temporary is found through /proc, which only Linux has"};
#else
    const fs::path folder = fs::canonical(c.folder);
    struct stat source
    {
    };
    std::string loosest;
    size_t found = 0;
    progressrecord record;
    record.during = [&](uint64_t, uint64_t) {
        if (source.st_ino == 0)
            stat(c.file("source").c_str(), &source);
        for (mode_t mode : openmodesin(folder, source.st_ino)) {
            ++found;
            if ((mode & 077) != 0 && loosest.empty())
                loosest = modetext(mode) + " at report " + std::to_string(record.calls.size());
        }
    };
    const int64_t rc = watchedoutput(c, op, record);
    const std::string got = found == 0        ? "no temporary open at any report"
                            : loosest.empty() ? "the temporary 0600 or stricter"
                                              : "the temporary " + loosest;
    return {code(rc) + ", " + got, std::to_string(found) + " sightings", ""};
#endif
}

// At the first report the file has a name of its own in its folder.
observation renamedfirst(context &c)
{
    writefile(c.file("victim"), content(victimsize, 91));
    std::string first = "no report";
    progressrecord record;
    record.during = [&](uint64_t, uint64_t) {
        if (record.calls.size() != 1)
            return;
        const auto names = entries(c.folder);
        first = names.size() == 1 && names.front() != "victim" ? "renamed at the first report"
                                                               : joined(names) + " at the first report";
    };
    const uint32_t rc = c.qv.deletefile_qv(sys::utf16(c.file("victim")).c_str(), record.callback());
    return {code(rc) + ", " + first, "", ""};
}

// In a folder that may not be written the rename fails: nothing is touched.
observation fixedfolder(context &c)
{
#if defined(_WIN32)
    (void)c;
    return {"", "",
            "a folder that refuses a rename to its owner needs an access list, which qvcheck does not set"};
#else
    const bytes original = content(1 << 20, 92);
    writefile(c.file("victim"), original);
    if (const std::string why = unprivileged(c); !why.empty())
        return {"", "", why};
    fs::permissions(c.folder, fs::perms(0555));
    const uint32_t rc = c.qv.deletefile_qv(sys::utf16(c.file("victim")).c_str(), nullptr);
    const auto names = entries(c.folder);
    fs::permissions(c.folder, fs::perms(0755));
    if (names != std::vector<std::string>{"victim"})
        return {code(rc) + ", the folder holds " + joined(names), "", ""};
    return {code(rc) + (readfile(c.file("victim")) == original ? ", untouched" : ", content changed"), "",
            ""};
#endif
}

#if !defined(_WIN32)
// Whether any 16 bytes of got are those of original at the same place:
// random bytes written over them would match by chance once in 2^128.
bool anysame(const bytes &got, const bytes &original)
{
    constexpr size_t granule = 16;
    for (size_t at = 0; at + granule <= std::min(got.size(), original.size()); at += granule)
        if (std::equal(got.begin() + at, got.begin() + at + granule, original.begin() + at))
            return true;
    return false;
}
#endif

// The child's callback: the process dies at the first report between the
// ends, as a crash or a kill from outside would end it.
void killedinthemiddle(uint64_t done, uint64_t total, qv_bool *cancel)
{
    *cancel = 0;
    std::this_thread::sleep_for(slowwindow);
    if (done > 0 && done < total)
        sys::killself();
}

[[maybe_unused]] std::string utf8(const fs::path &path)
{
    return reinterpret_cast<const char *>(path.u8string().c_str());
}

// An output whose process is killed in the middle of the call, in a process
// of qvcheck's own (runkilledcall): where files cannot be unnamed, the
// folder holds the source and the temporary under its documented name.
observation killedoutput(context &c, entrypoint op)
{
#if !defined(_WIN32)
    (void)c;
    (void)op;
    return {"", "", "only Windows is sure to have no unnamed files: on Linux unnamed.* checks the temporary"};
#else
    writefile(c.file("source"), decodes(op) ? c.encodedsample() : content(victimsize, 95));
    const void *function = reinterpret_cast<const void *>(c.qv.encodefile_qv);
    const sys::childend end = sys::runapart([] { return std::string(); },
                                            {killedcalloption, utf8(sys::libraryholding(function)),
                                             operations().at(size_t(op)).id, utf8(c.file("source")),
                                             utf8(c.file("destination")), platform::utf16toutf8(c.password)},
                                            60);
    if (end.answer)
        return {*end.answer, "", ""};
    // Ended, not crashed, timed out or never started.
    if (!end.failure.starts_with("ended with code"))
        return {"the call's process " + end.failure, "", ""};
    std::vector<std::string> left;
    for (const std::string &name : entries(c.folder))
        if (name != "source")
            left.push_back(name);
    static const std::regex temporary(R"(\.qv[0-9a-fA-F]{24}\.tmp)");
    if (left.size() == 1 && std::regex_match(left.front(), temporary))
        return {"killed in the middle, the output left as .qv<24 hex digits>.tmp", "", ""};
    return {"killed in the middle, beside the source " + joined(left), "", ""};
#endif
}

observation leftover(context &c)
{
#if defined(_WIN32)
    (void)c;
    return {"", "", "qvcheck kills a call in a forked child, and Windows has no fork"};
#else
    writefile(c.file("victim"), content(victimsize, 93));
    // A call that returns, never killed, sends its code back; read once the
    // child has ended, whatever of the library's may still hold the pipe.
    int answer[2];
    if (pipe2(answer, O_CLOEXEC | O_NONBLOCK) != 0)
        return {"", "", "cannot make the pipe for the child's answer"};
    const pid_t child = fork();
    if (child == 0) {
        const uint32_t rc = c.qv.deletefile_qv(sys::utf16(c.file("victim")).c_str(), killedinthemiddle);
        _exit(write(answer[1], &rc, sizeof rc) == sizeof rc ? 0 : 1);
    }
    close(answer[1]);
    int status = 0;
    const bool waited = child > 0 && waitpid(child, &status, 0) == child;
    uint32_t rc = 0;
    const bool answered = waited && read(answer[0], &rc, sizeof rc) == sizeof rc;
    close(answer[0]);
    if (!waited)
        return {"", "", "cannot start the child that is killed"};
    // As with a cancel, whether a report between the ends was owed rests on
    // how long the call worked, which the cadence cases judge: a call that
    // gave none has nothing to be killed at.
    if (answered && rc == QV_SUCCESS)
        return {"", "", "no middle report to kill at (the cadence cases judge whether one was owed)"};
    if (answered)
        return {code(rc) + " with no report between the ends", "", ""};
    if (!WIFSIGNALED(status))
        return {"the call's process ended with code " + std::to_string(WEXITSTATUS(status)) + ", no answer",
                "", ""};
    if (WTERMSIG(status) != SIGKILL)
        return {"the call's process ended with signal " + std::to_string(WTERMSIG(status)), "", ""};
    const auto names = entries(c.folder);
    static const std::regex hidden(R"(\.qvdelete[0-9a-fA-F]{24})");
    if (names.size() == 1 && std::regex_match(names.front(), hidden))
        return {"killed in the middle, the file left as .qvdelete<24 hex digits>", "", ""};
    return {"killed in the middle, the folder holds " + joined(names), "", ""};
#endif
}

// 1 MiB of data at each end of a sparse file of 1 GiB and 3 MiB: the sizes
// that the reports find step down by 256 MiB from the end. The overwrite
// is over by then, so the data still before the cut is none of the
// original's, whatever pieces the build overwrote it in.
observation cutsteps(context &c)
{
#if defined(_WIN32)
    (void)c;
    return {"", "",
            "qvcheck makes a large file cheaply only as a sparse one, which Windows makes only when asked"};
#else
    constexpr off_t mib = 1 << 20, size = 1027 * mib;
    const bytes data = content(size_t(mib), 94);
    const int held = open(c.file("victim").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    const bool written = pwrite(held, data.data(), data.size(), 0) == mib &&
                         pwrite(held, data.data(), data.size(), size - mib) == mib;
    struct stat st
    {
    };
    if (!written || fstat(held, &st) != 0 || off_t(st.st_blocks) * 512 >= size / 2) {
        close(held);
        return {"", "", "the file system keeps no holes"};
    }
    std::vector<off_t> sizes;
    bool looked = false, kept = false;
    progressrecord record;
    record.delay = slowwindow;
    record.during = [&](uint64_t, uint64_t) {
        struct stat now
        {
        };
        if (fstat(held, &now) != 0)
            return;
        if (sizes.empty() || sizes.back() != now.st_size)
            sizes.push_back(now.st_size);
        if (now.st_size < mib || now.st_size == size)
            return;
        bytes left(data.size());
        looked = true;
        kept = kept || pread(held, left.data(), left.size(), 0) != mib || anysame(left, data);
    };
    const uint32_t rc = c.qv.deletefile_qv(sys::utf16(c.file("victim")).c_str(), record.callback());
    close(held);
    std::string got = code(rc) + ", sizes at the reports";
    for (off_t s : sizes)
        got += " " + (s % mib == 0 ? std::to_string(s / mib) : std::to_string(s) + " bytes of");
    got += " MiB";
    if (looked)
        got += kept ? ", original data left during the cut" : ", the data left overwritten";
    return {got, "", ""};
#endif
}

} // namespace

void addtemporarycases(std::vector<testcase> &table)
{
    addfilecoders(table, {{"unnamed.",
                           "no new name in the folder at any report, ",
                           "0, no new name at any report",
                           [](context &c, entrypoint op) { return unnamed(c, op); },
                           {"encodefile.unnamed"}},
                          {"private.",
                           "the open temporary only its owner's, ",
                           "0, the temporary 0600 or stricter",
                           [](context &c, entrypoint op) { return privatetemporary(c, op); },
                           {"encodefile.private"}}});
    addfilecoders(table, {{"killed.",
                           "the process killed in the middle, ",
                           "killed in the middle, the output left as .qv<24 hex digits>.tmp",
                           [](context &c, entrypoint op) { return killedoutput(c, op); },
                           {"encodefile.leftover"}}});
    const operationrow &deleting = operations().at(size_t(entrypoint::deletefile_qv));
    table.push_back({"delete.renamedfirst",
                     "delete file, its name gone at the first report",
                     "0, renamed at the first report",
                     deleting.needs,
                     "",
                     renamedfirst,
                     {"deletefile.renamefirst"}});
    table.push_back({"delete.fixedfolder",
                     "delete file in a folder that may not be written",
                     "5, untouched",
                     deleting.needs,
                     "",
                     fixedfolder,
                     {"deletefile.renamefirst"}});
    table.push_back({"delete.killed",
                     "delete file, its process killed in the middle",
                     "killed in the middle, the file left as .qvdelete<24 hex digits>",
                     deleting.needs,
                     "",
                     leftover,
                     {"deletefile.leftover"}});
    table.push_back({"delete.cutsteps",
                     "delete a sparse file of 1027 MiB",
                     "0, sizes at the reports 1027 771 515 259 3 0 MiB, the data left overwritten",
                     deleting.needs,
                     "",
                     cutsteps,
                     {"deletefile.cutsteps", "deletefile.overwrites"}});
}

int runkilledcall(const std::vector<std::string> &arguments)
{
    sys::becomechild();
    if (arguments.size() != 6)
        return 2;
    std::string error;
    const std::unique_ptr<library> lib = library::loadhere(pathfromutf8(arguments[1]), error);
    if (!lib) {
        sys::answer("cannot load the library: " + error);
        return 0;
    }
    for (const operationrow &row : operations())
        if (row.id == arguments[2]) {
            context c(lib->functions(), utf8toutf16(arguments[5]));
            const int64_t rc =
                runfile(c, row.op, utf8toutf16(arguments[3]), utf8toutf16(arguments[4]), killedinthemiddle);
            sys::answer(code(rc) + ", no report between the ends");
            return 0;
        }
    sys::answer("no file operation " + arguments[2]);
    return 0;
}

} // namespace qvcheck
