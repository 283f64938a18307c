// SPDX-License-Identifier: GPL-3.0-or-later
// The file operations against the file system: one file as source and
// destination, missing files and folders, files held by another process,
// and what a delete leaves.
#include "operations.h"

namespace qvcheck {

namespace {

using qv::entrypoint;

// The enum's value is the index, so operations() must list its rows in the order the enumerators
// are declared. A value past the end throws from at().
const operationrow &rowof(entrypoint op)
{
    return operations().at(size_t(op));
}

// Takes ordinary paths and hands runfile their UTF-16 form, with no progress callback. The code
// comes back as it is, for the caller to put into its text.
int64_t run(context &c, entrypoint op, const std::filesystem::path &source,
            const std::filesystem::path &destination)
{
    return runfile(c, op, sys::utf16(source), sys::utf16(destination));
}

// The folder holds "source" with what op works on.
bytes fill(context &c, entrypoint op)
{
    // A decode gets a properly encoded sample, so that a refusal comes from the paths or the lock
    // under test and not from unreadable input. Encode and delete take any bytes.
    const bytes input = decodes(op) ? c.encodedsample() : content(1000, 5);
    writefile(c.file("source"), input);
    return input;
}

std::string unchanged(const context &c, const bytes &before)
{
    return readfile(c.file("source")) == before ? "source unchanged" : "source changed";
}

// The listings are compared whole, so a file that vanished counts as a difference too. Take the
// earlier one after all setup, or the case's own files show up as left behind.
std::string nothingnew(const context &c, const std::vector<std::string> &before)
{
    const auto after = entries(c.folder);
    return after == before ? "nothing new" : "left " + joined(after);
}

// Gives one file as both source and destination, the second time spelt differently if respelt is
// set. The folder "sub" exists in both variants and is made before the listing, so it never counts
// as new.
observation samefile(context &c, entrypoint op, bool respelt)
{
    const bytes before = fill(c, op);
    std::filesystem::create_directory(c.file("sub"));
    const auto names = entries(c.folder);
    // "sub/../source" differs as text but leads to the same file, so comparing the two strings
    // would not notice it. The path resolves on POSIX systems only while "sub" exists.
    const auto alias = respelt ? c.folder / "sub" / ".." / "source" : c.file("source");
    const int64_t rc = run(c, op, c.file("source"), alias);
    return {code(rc) + ", " + unchanged(c, before) + ", " + nothingnew(c, names), "", ""};
}

// "source" is written whatever names are passed. With "none/destination" the source is therefore
// there, and the absent folder is the one thing wrong.
observation missing(context &c, entrypoint op, const char *source, const char *destination)
{
    fill(c, op);
    const auto names = entries(c.folder);
    const int64_t rc = run(c, op, c.file(source), c.file(destination));
    return {code(rc) + ", " + nothingnew(c, names), "", ""};
}

// Runs op while another process holds the named file, then checks that both the contents and the
// folder's listing are as they were.
observation held(context &c, entrypoint op, const char *name)
{
    const bytes before = fill(c, op);
    if (op != entrypoint::deletefile_qv)
        writefile(c.file("destination"), previous);
    const auto names = entries(c.folder);
    int64_t rc = -1;
    {
        // The lock object lives only in this block, so it is gone before the files are read back
        // below.
        sys::foreignlock lock(c.file(name));
        // Without the lock the call would prove nothing. The message is given as the outcome, not
        // as a reason to skip, so it is what gets compared with the expected text.
        if (!lock.held())
            return {"another process could not hold " + std::string(name), "", ""};
        rc = run(c, op, c.file("source"), c.file("destination"));
    }
    std::string got = code(rc) + ", " + unchanged(c, before);
    if (op != entrypoint::deletefile_qv)
        got +=
            readfile(c.file("destination")) == previous ? ", destination untouched" : ", destination changed";
    return {got + ", " + nothingnew(c, names), "", ""};
}

// Three whole chunks and 5 bytes more, so the file ends in a partial chunk. It is the folder's
// only entry: an empty listing shows it gone under any name, a renamed remnant included.
observation deleted(context &c)
{
    writefile(c.file("victim"), content(3 * chunk + 5, 9));
    const auto path = sys::utf16(c.file("victim"));
    const uint32_t rc = c.qv.deletefile_qv(path.c_str(), nullptr);
    const auto left = entries(c.folder);
    return {code(rc) + ", " + (left.empty() ? "file gone, nothing left behind" : "left " + joined(left)), "",
            ""};
}

} // namespace

void addfilecases(std::vector<testcase> &table)
{
    addfilecoders(table,
                  {{"samepath.",
                    "same path, ",
                    "87, source unchanged, nothing new",
                    [](context &c, entrypoint op) { return samefile(c, op, false); },
                    {"codes.samefile", "encodefile.sourcekept"}},
                   {"samefile.",
                    "same file, another spelling, ",
                    "87, source unchanged, nothing new",
                    [](context &c, entrypoint op) { return samefile(c, op, true); },
                    {"codes.samefile", "encodefile.sourcekept"}},
                   {"missing.source.",
                    "missing source, ",
                    "2, nothing new",
                    [](context &c, entrypoint op) { return missing(c, op, "none", "destination"); },
                    {"codes.filenotfound", "codes.only"}},
                   {"missing.folder.",
                    "missing folder, ",
                    "3, nothing new",
                    [](context &c, entrypoint op) { return missing(c, op, "source", "none/destination"); },
                    {"codes.pathnotfound", "codes.only"}}});
    const operationrow &deleting = rowof(entrypoint::deletefile_qv);
    table.push_back({"missing.source.deletefile",
                     "missing file, delete file",
                     "2, nothing new",
                     deleting.needs,
                     "",
                     [](context &c) { return missing(c, entrypoint::deletefile_qv, "none", "none"); },
                     {"codes.filenotfound", "codes.only"}});

    // One text serves both held files: whichever is locked, neither may change.
    const std::string kept = "32, source unchanged, destination untouched, nothing new";
    for (entrypoint op : {entrypoint::encodefile_qv, entrypoint::decodefile_qv})
        for (const char *file : {"source", "destination"}) {
            const operationrow &row = rowof(op);
            // op and file are captured by value because the case runs after these loops have
            // ended. The pointer in file stays valid, being to a string literal.
            table.push_back({"held." + std::string(file) + "." + row.id,
                             "held by another process, " + row.label + ", " + file,
                             kept,
                             row.needs,
                             "",
                             [op, file](context &c) { return held(c, op, file); },
                             {"codes.sharingviolation", "encodefile.lock", "encodefile.atomic",
                              "encodefile.sourcekept"}});
        }
    // A delete has no destination, so held adds no word on one and the expected text has none
    // either.
    table.push_back({"held.source.deletefile",
                     "held by another process, delete file",
                     "32, source unchanged, nothing new",
                     deleting.needs,
                     "",
                     [](context &c) { return held(c, entrypoint::deletefile_qv, "source"); },
                     {"codes.sharingviolation"}});

    table.push_back({"delete.gone",
                     "delete file",
                     "0, file gone, nothing left behind",
                     deleting.needs,
                     "",
                     deleted,
                     {"deletefile.removes"}});
}

} // namespace qvcheck
