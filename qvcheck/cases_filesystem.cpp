// SPDX-License-Identifier: GPL-3.0-or-later
// What the file operations promise about the files themselves: the mode of
// the output, a source that changes while it is read, names that cannot be
// used, and a delete that overwrites and spares a file with other names.
#include "operations.h"

#include <fstream>

namespace qvcheck {

namespace {

using qv::entrypoint;
namespace fs = std::filesystem;

const char *posixonly = "POSIX modes and names; Windows has neither";

// An output replacing a 0600 destination keeps 0600; a new one gets 0666
// less the umask.
observation mode(context &c, entrypoint op, bool existing)
{
    if (!sys::posix)
        return {"", "", posixonly};
    writefile(c.file("source"), smallinput(c, op));
    if (existing) {
        writefile(c.file("destination"), {'o', 'l', 'd'});
        fs::permissions(c.file("destination"), fs::perms(0600));
    }
    const int64_t rc = runfile(c, op, sys::utf16(c.file("source")), sys::utf16(c.file("destination")));
    std::error_code error;
    const fs::perms got = fs::status(c.file("destination"), error).permissions();
    const unsigned wanted = existing ? 0600u : 0666u & ~sys::umaskbits();
    return {code(rc) + ", " +
                ((unsigned(got) & 0777u) == wanted ? "mode kept" : "mode " + modetext(unsigned(got) & 0777u)),
            "", ""};
}

// Appended to, or rewritten in place with its size kept, at the first
// report between the ends.
observation sourcechanged(context &c, entrypoint op, bool samesize)
{
    writefile(c.file("source"), decodes(op) ? c.encodedsample() : c.plainsample());
    progressrecord record;
    bool changed = false;
    bool refused = false;
    std::error_code error;
    const auto stamp = fs::last_write_time(c.file("source"), error);
    bool restamped = false;
    record.during = [&](uint64_t done, uint64_t total) {
        if (!changed && !refused && done > 0 && done < total) {
            const auto how = samesize ? std::ios::in | std::ios::out : std::ios::app;
            std::fstream source(c.file("source"), std::ios::binary | how);
            refused = !source.put('!').flush();
            changed = !refused;
            source.close();
            restamped = fs::last_write_time(c.file("source"), error) != stamp;
        }
    };
    // Reports often enough to have one between the ends.
    record.delay = std::chrono::milliseconds(35);
    const int64_t rc =
        runfile(c, op, sys::utf16(c.file("source")), sys::utf16(c.file("destination")), record.callback());
    // Where the library keeps others from writing the source, as on Windows,
    // it cannot change.
    if (refused)
        return {"", "", "the source could not be written while the library read it"};
    if (!changed)
        return {"", "", "no report between the ends to change the source at"};
    // Only its time tells a change of the same size, and the file system
    // keeps it only so finely.
    if (samesize && !restamped)
        return {"", "", "the file system kept the source's time as it was"};
    const auto left = entries(c.folder);
    return {code(rc) + ", " +
                (left == std::vector<std::string>{"source"} ? "no output" : "left " + joined(left)),
            "", ""};
}

// A path with an unpaired surrogate has no UTF-8 form.
observation lonesurrogate(context &c, entrypoint op, bool assource)
{
    if (!sys::posix)
        return {"", "", "Windows takes such a path as it is"};
    writefile(c.file("source"), smallinput(c, op));
    const auto before = entries(c.folder);
    const std::u16string bad = sys::utf16(c.folder) + u"/bad\xD800name";
    const auto good = sys::utf16(c.file(assource ? "destination" : "source"));
    const int64_t rc = assource ? runfile(c, op, bad, good) : runfile(c, op, good, bad);
    const auto after = entries(c.folder);
    return {code(rc) + ", " + (after == before ? "nothing new" : "left " + joined(after)), "", ""};
}

observation folderdestination(context &c, entrypoint op)
{
    writefile(c.file("source"), smallinput(c, op));
    fs::create_directory(c.file("destination"));
    const auto before = entries(c.folder);
    const int64_t rc = runfile(c, op, sys::utf16(c.file("source")), sys::utf16(c.file("destination")));
    std::error_code error;
    const bool kept =
        fs::is_directory(c.file("destination"), error) && fs::is_empty(c.file("destination"), error);
    return {code(rc) +
                (kept && entries(c.folder) == before ? ", folder kept, nothing new" : ", folder changed"),
            "", ""};
}

observation longname(context &c, entrypoint op)
{
    // Windows answers a name past its limit by the file system and the
    // system's long-path setting (wine with 3, for a missing folder).
    if (!sys::posix)
        return {"", "", "what Windows answers for a name of 300 characters depends on the system"};
    writefile(c.file("source"), smallinput(c, op));
    const auto before = entries(c.folder);
    const int64_t rc =
        runfile(c, op, sys::utf16(c.file("source")), sys::utf16(c.folder / std::string(300, 'n')));
    return {code(rc) +
                (entries(c.folder) == before ? ", nothing new" : ", left " + joined(entries(c.folder))),
            "", ""};
}

// Another name of the file, made by a hard link: the delete refuses, and
// the content stays under both.
observation hardlinked(context &c)
{
    const bytes original = content(1000, 32);
    writefile(c.file("victim"), original);
    std::error_code error;
    fs::create_hard_link(c.file("victim"), c.file("other"), error);
    if (error)
        return {"", "", "no hard link here: " + error.message()};
    const uint32_t rc = c.qv.deletefile_qv(sys::utf16(c.file("victim")).c_str(), nullptr);
    const bool intact = readfile(c.file("victim")) == original && readfile(c.file("other")) == original;
    return {code(rc) + (intact ? ", both names, content intact" : ", content lost"), "", ""};
}

// A handle held across the delete still reads the file's own storage: at
// every report between the ends the bytes done are overwritten, and what
// is left afterwards is not the content.
observation overwritten(context &c)
{
    if (!sys::posix)
        return {"", "", "an open handle keeps Windows from deleting the file"};
    const bytes original = content(4 * chunk + 5, 33);
    writefile(c.file("victim"), original);
    std::ifstream held(c.file("victim"), std::ios::binary);
    const auto readheld = [&](size_t count) {
        held.clear();
        held.seekg(0);
        bytes got(count);
        held.read(reinterpret_cast<char *>(got.data()), std::streamsize(count));
        got.resize(size_t(held.gcount()));
        return got;
    };
    bool survived = false, seen = false;
    progressrecord record;
    record.delay = std::chrono::milliseconds(35);
    record.during = [&](uint64_t done, uint64_t) {
        if (done == 0)
            return;
        const bytes got = readheld(size_t(std::min<uint64_t>(done, original.size())));
        if (got.empty())
            return;
        seen = true;
        survived = survived || std::equal(got.begin(), got.end(), original.begin());
    };
    const uint32_t rc = c.qv.deletefile_qv(sys::utf16(c.file("victim")).c_str(), record.callback());
    const bytes after = readheld(original.size());
    survived = survived || (after.size() == original.size() && after == original);
    if (!survived && !seen && rc == QV_SUCCESS)
        return {"", "", "no report between the ends to look at the content"};
    return {code(rc) + (survived ? ", content still there" : ", overwritten"), "", ""};
}

} // namespace

void addfilesystemcases(std::vector<testcase> &table)
{
    addfilecoders(table, {{"mode.replaced.",
                           "0600 destination replaced, ",
                           "0, mode kept",
                           [](context &c, entrypoint op) { return mode(c, op, true); },
                           {"encodefile.mode"}},
                          {"mode.new.",
                           "new destination, ",
                           "0, mode kept",
                           [](context &c, entrypoint op) { return mode(c, op, false); },
                           {"encodefile.mode"}},
                          {"sourcechanged.",
                           "source changed while read, ",
                           "1006, no output",
                           [](context &c, entrypoint op) { return sourcechanged(c, op, false); },
                           {"encodefile.sourcechanged"}},
                          {"sourcerewritten.",
                           "source rewritten in place while read, ",
                           "1006, no output",
                           [](context &c, entrypoint op) { return sourcechanged(c, op, true); },
                           {"encodefile.sourcechanged"}},
                          {"surrogate.source.",
                           "lone surrogate in the source, ",
                           "87, nothing new",
                           [](context &c, entrypoint op) { return lonesurrogate(c, op, true); },
                           {"path.surrogate"}},
                          {"surrogate.destination.",
                           "lone surrogate in the destination, ",
                           "87, nothing new",
                           [](context &c, entrypoint op) { return lonesurrogate(c, op, false); },
                           {"path.surrogate"}},
                          {"folder.destination.",
                           "destination is a folder, ",
                           "5, folder kept, nothing new",
                           [](context &c, entrypoint op) { return folderdestination(c, op); },
                           {"encodefile.accessdenied"}},
                          {"longname.",
                           "name of 300 characters, ",
                           "206, nothing new",
                           [](context &c, entrypoint op) { return longname(c, op); },
                           {"codes.toolong"}}});
    const operationrow &deleting = operations().at(size_t(entrypoint::deletefile_qv));
    table.push_back({"surrogate.source.deletefile",
                     "lone surrogate in the path, delete file",
                     "87, nothing new",
                     deleting.needs,
                     "",
                     [](context &c) { return lonesurrogate(c, entrypoint::deletefile_qv, true); },
                     {"path.surrogate"}});
    table.push_back({"delete.hardlinked",
                     "delete file with another name",
                     "1142, both names, content intact",
                     deleting.needs,
                     "",
                     hardlinked,
                     {"deletefile.hardlinks"}});
    table.push_back({"delete.overwritten",
                     "delete file, content under an open handle",
                     "0, overwritten",
                     deleting.needs,
                     "",
                     overwritten,
                     {"deletefile.overwrites"}});
}

} // namespace qvcheck
