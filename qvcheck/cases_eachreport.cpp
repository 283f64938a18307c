// SPDX-License-Identifier: GPL-3.0-or-later
// What holds at every report of a file call: its files locked against
// another process, its source kept from writers on Windows, a sparse file's
// holes left without blocks by a delete, and a delete cancelled at any of
// its reports leaving the file under its own name.
#include "operations.h"

#include <fstream>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace qvcheck {

namespace {

using qv::entrypoint;
namespace fs = std::filesystem;

// Slower than the interval between reports, so that every piece of work
// gets a report of its own.
constexpr std::chrono::milliseconds slowwindow{35};

// At every report another process tries the lock on each file: it must find
// it taken. A delete renames its file while it works: that one is reached
// through a descriptor opened before the call.
observation locked(context &c, entrypoint op)
{
    const bool deleting = op == entrypoint::deletefile_qv;
#if !defined(__linux__)
    if (deleting)
        return {"", "", "the renamed file is reached through /proc, which only Linux has"};
#endif
    writefile(c.file("source"), decodes(op) ? c.encodedsample() : c.plainsample());
    std::vector<std::pair<std::string, fs::path>> files{{"source", c.file("source")}};
    if (!deleting) {
        writefile(c.file("destination"), previous);
        files.push_back({"destination", c.file("destination")});
    }
#if defined(__linux__)
    const int held = open(c.file("source").c_str(), O_RDONLY | O_CLOEXEC);
    if (deleting)
        files[0].second = "/proc/self/fd/" + std::to_string(held);
#endif
    std::string free;
    progressrecord record;
    record.delay = slowwindow;
    record.during = [&](uint64_t, uint64_t) {
        for (const auto &[name, path] : files)
            if (free.empty() && sys::foreignlock(path).held())
                free = name + " not locked at report " + std::to_string(record.calls.size());
    };
    const int64_t rc =
        runfile(c, op, sys::utf16(c.file("source")), sys::utf16(c.file("destination")), record.callback());
#if defined(__linux__)
    close(held);
#endif
    const std::string which = deleting ? "the file" : "source and destination";
    return {code(rc) + ", " + (free.empty() ? which + " locked at every report" : free),
            std::to_string(record.calls.size()) + " reports", ""};
}

// At every report another process tries to open the source for writing,
// sharing it with every other open: on Windows nobody may while the call
// reads it. It may before the call, which shows the try can succeed.
observation sourceshared(context &c, entrypoint op)
{
#if !defined(_WIN32)
    (void)c;
    (void)op;
    return {"", "", "only Windows keeps others from opening a file for writing while it is read"};
#else
    writefile(c.file("source"), decodes(op) ? c.encodedsample() : c.plainsample());
    const std::string before =
        sys::othercanwrite(c.file("source")) ? "writable before the call" : "not writable before the call";
    std::string opened;
    progressrecord record;
    record.delay = slowwindow;
    record.during = [&](uint64_t, uint64_t) {
        if (opened.empty() && sys::othercanwrite(c.file("source")))
            opened = "opened for writing at report " + std::to_string(record.calls.size());
    };
    const int64_t rc =
        runfile(c, op, sys::utf16(c.file("source")), sys::utf16(c.file("destination")), record.callback());
    const std::string during = record.calls.empty() ? "no report"
                               : opened.empty()     ? "no writer at any report"
                                                    : opened;
    return {before + ", " + code(rc) + ", " + during, std::to_string(record.calls.size()) + " reports", ""};
#endif
}

// Cancelled at its first report, then its second, and so on until a call
// has no report left to cancel at: each time 1223 and the file back under
// its own name, empty after a cancel at the last report.
observation cancelledateach(context &c)
{
    const bytes original = content(12 << 20, 71);
    size_t reports = 0;
    for (size_t at = 0; at < 64; ++at) {
        writefile(c.file("victim"), original);
        progressrecord record;
        record.delay = slowwindow;
        record.cancelwhen = [&record, at](uint64_t, uint64_t) { return record.calls.size() == at; };
        const uint32_t rc = c.qv.deletefile_qv(sys::utf16(c.file("victim")).c_str(), record.callback());
        if (record.calls.size() <= at) {
            if (rc != QV_SUCCESS)
                return {"uncancelled " + code(rc), "", ""};
            break;
        }
        ++reports;
        const std::string where = " at report " + std::to_string(at);
        if (rc != QV_CANCELLED)
            return {code(rc) + where, "", ""};
        if (entries(c.folder) != std::vector<std::string>{"victim"})
            return {"left " + joined(entries(c.folder)) + where, "", ""};
        std::error_code error;
        const auto size = fs::file_size(c.file("victim"), error);
        if (record.calls.back().done == record.calls.back().total && size != 0)
            return {std::to_string(size) + " bytes left after the last report", "", ""};
        if (size > original.size())
            return {"the file grew" + where, "", ""};
        fs::remove(c.file("victim"), error);
    }
    return {"1223 at each report, the file back under its name, empty after the last",
            std::to_string(reports) + " reports", ""};
}

// 1 MiB of data, a hole of 31 MiB and 1 MiB more: the delete counts the
// 2 MiB of data, and no report finds more blocks than the file had.
observation sparse(context &c)
{
#if defined(_WIN32)
    (void)c;
    return {"", "", "a file is sparse on Windows only when asked, which qvcheck does not"};
#else
    constexpr uint64_t piece = 1 << 20, hole = 31 << 20;
    {
        std::ofstream out(c.file("sparse"), std::ios::binary);
        const bytes data = content(piece, 72);
        out.write(reinterpret_cast<const char *>(data.data()), std::streamsize(piece));
        out.seekp(std::streamoff(piece + hole));
        out.write(reinterpret_cast<const char *>(data.data()), std::streamsize(piece));
        if (!out.flush())
            return {"", "", "cannot write the sparse file"};
    }
    const int held = open(c.file("sparse").c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st
    {
    };
    fstat(held, &st);
    const blkcnt_t blocks = st.st_blocks;
    if (lseek(held, 0, SEEK_HOLE) != off_t(piece) || uint64_t(blocks) * 512 >= piece + hole) {
        close(held);
        return {"", "", "the file system keeps no holes"};
    }
    blkcnt_t most = 0;
    progressrecord record;
    record.delay = slowwindow;
    record.during = [&](uint64_t, uint64_t) {
        struct stat now
        {
        };
        if (fstat(held, &now) == 0)
            most = std::max(most, now.st_blocks);
    };
    const uint32_t rc = c.qv.deletefile_qv(sys::utf16(c.file("sparse")).c_str(), record.callback());
    close(held);
    std::string got = code(rc);
    if (record.calls.empty() || record.calls.front().total != 2 * piece)
        got +=
            ", total " + (record.calls.empty() ? "never told" : std::to_string(record.calls.front().total));
    else
        got += ", total the data's 2 MiB";
    got += most > blocks ? ", holes filled: " + std::to_string(most) + " blocks of " + std::to_string(blocks)
                         : ", holes kept";
    return {got, "", ""};
#endif
}

// Another name made at the first report, before any byte is overwritten:
// the delete counts the names again there, refuses, and the file is back
// under its own name.
observation linkedatfirst(context &c)
{
    const bytes original = content(3 * chunk + 9, 73);
    writefile(c.file("victim"), original);
    std::string made = "no report";
    bool linked = false;
    progressrecord record;
    record.during = [&](uint64_t, uint64_t) {
        // By then the file has the random name of its own in the folder.
        const auto names = entries(c.folder);
        std::error_code error;
        if (record.calls.size() != 1)
            return;
        if (names.size() == 1)
            fs::create_hard_link(c.folder / names.front(), c.file("other"), error);
        made = names.size() != 1 ? "the folder held " + joined(names) : error ? error.message() : "";
        linked = made.empty();
    };
    const uint32_t rc = c.qv.deletefile_qv(sys::utf16(c.file("victim")).c_str(), record.callback());
    if (!linked)
        return {"", "", "no other name made at the first report: " + made};
    const bool intact = readfile(c.file("victim")) == original && readfile(c.file("other")) == original;
    return {code(rc) + (intact ? ", both names, content intact" : ", content lost"), "", ""};
}

} // namespace

void addeachreportcases(std::vector<testcase> &table)
{
    addfilecoders(table, {{"locked.",
                           "files locked at every report, ",
                           "0, source and destination locked at every report",
                           [](context &c, entrypoint op) { return locked(c, op); },
                           {"encodefile.lock"}}});
    addfilecoders(table, {{"sourceshared.",
                           "source opened for writing at every report, ",
                           "writable before the call, 0, no writer at any report",
                           [](context &c, entrypoint op) { return sourceshared(c, op); },
                           {"encodefile.sourceshared"}}});
    const operationrow &deleting = operations().at(size_t(entrypoint::deletefile_qv));
    table.push_back({"locked.deletefile",
                     "file locked at every report, delete file",
                     "0, the file locked at every report",
                     deleting.needs,
                     "",
                     [](context &c) { return locked(c, entrypoint::deletefile_qv); },
                     {"encodefile.lock"}});
    table.push_back({"cancel.deletefile.each",
                     "delete file cancelled at each report",
                     "1223 at each report, the file back under its name, empty after the last",
                     deleting.needs,
                     "",
                     cancelledateach,
                     {"deletefile.cancel", "cancel.stops"}});
    table.push_back({"delete.linkedatfirst",
                     "delete file, another name made at its first report",
                     "1142, both names, content intact",
                     deleting.needs,
                     "",
                     linkedatfirst,
                     {"deletefile.linkrecount", "deletefile.hardlinks"}});
    table.push_back({"delete.sparse",
                     "delete a sparse file",
                     "0, total the data's 2 MiB, holes kept",
                     deleting.needs,
                     "",
                     sparse,
                     {"deletefile.sparse", "deletefile.progress"}});
}

} // namespace qvcheck
