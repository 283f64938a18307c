// The file operations against the file system: one file as source and
// destination, missing files and folders, files held by another process,
// and what a delete leaves.
#include "cases.h"

namespace qvcheck {

namespace {

enum class fileop
{
    encoding,
    decoding,
    deleting
};

const char *label(fileop op)
{
    return op == fileop::encoding ? "encode file" : op == fileop::decoding ? "decode file" : "delete file";
}

std::vector<std::string_view> needs(fileop op)
{
    if (op == fileop::encoding)
        return {"encodefile_qv"};
    if (op == fileop::decoding)
        return {"encodeStream_qv", "decodefile_qv"};
    return {"deletefile_qv"};
}

int64_t run(context &c, fileop op, const std::filesystem::path &source,
            const std::filesystem::path &destination)
{
    const auto from = sys::utf16(source), to = sys::utf16(destination);
    if (op == fileop::encoding)
        return c.qv.encodefile_qv(from.c_str(), to.c_str(), c.password.c_str(), nullptr);
    if (op == fileop::decoding)
        return c.qv.decodefile_qv(from.c_str(), to.c_str(), c.password.c_str(), nullptr);
    return c.qv.deletefile_qv(from.c_str(), nullptr);
}

// The folder holds "source" with what op works on.
bytes fill(context &c, fileop op)
{
    const bytes input = op == fileop::decoding ? c.encodedsample() : content(1000, 5);
    writefile(c.file("source"), input);
    return input;
}

std::string unchanged(const context &c, const bytes &before)
{
    return readfile(c.file("source")) == before ? "source unchanged" : "source changed";
}

std::string nothingnew(const context &c, const std::vector<std::string> &before)
{
    const auto after = entries(c.folder);
    return after == before ? "nothing new" : "left " + joined(after);
}

observation samefile(context &c, fileop op, bool respelt)
{
    const bytes before = fill(c, op);
    std::filesystem::create_directory(c.file("sub"));
    const auto names = entries(c.folder);
    const auto alias = respelt ? c.folder / "sub" / ".." / "source" : c.file("source");
    const int64_t rc = run(c, op, c.file("source"), alias);
    return {code(rc) + ", " + unchanged(c, before) + ", " + nothingnew(c, names), ""};
}

observation missing(context &c, fileop op, const char *source, const char *destination)
{
    fill(c, op);
    const auto names = entries(c.folder);
    const int64_t rc = run(c, op, c.file(source), c.file(destination));
    return {code(rc) + ", " + nothingnew(c, names), ""};
}

const bytes previous{'p', 'r', 'e', 'v', 'i', 'o', 'u', 's'};

observation held(context &c, fileop op, const char *name)
{
    const bytes before = fill(c, op);
    if (op != fileop::deleting)
        writefile(c.file("destination"), previous);
    const auto names = entries(c.folder);
    int64_t rc = -1;
    {
        sys::foreignlock lock(c.file(name));
        if (!lock.held())
            return {"another process could not hold " + std::string(name), ""};
        rc = run(c, op, c.file("source"), c.file("destination"));
    }
    std::string got = code(rc) + ", " + unchanged(c, before);
    if (op != fileop::deleting)
        got +=
            readfile(c.file("destination")) == previous ? ", destination untouched" : ", destination changed";
    return {got + ", " + nothingnew(c, names), ""};
}

observation deleted(context &c)
{
    writefile(c.file("victim"), content(3 * chunk + 5, 9));
    const auto path = sys::utf16(c.file("victim"));
    const uint32_t rc = c.qv.deletefile_qv(path.c_str(), nullptr);
    const auto left = entries(c.folder);
    return {code(rc) + ", " + (left.empty() ? "file gone, nothing left behind" : "left " + joined(left)), ""};
}

} // namespace

void addfilecases(std::vector<testcase> &table)
{
    for (fileop op : {fileop::encoding, fileop::decoding}) {
        const std::string name = label(op);
        table.push_back({"same path, " + name, "87, source unchanged, nothing new", needs(op), "",
                         [op](context &c) { return samefile(c, op, false); }});
        table.push_back({"same file, another spelling, " + name, "87, source unchanged, nothing new",
                         needs(op), "", [op](context &c) { return samefile(c, op, true); }});
        table.push_back({"missing source, " + name, "2, nothing new", needs(op), "",
                         [op](context &c) { return missing(c, op, "none", "destination"); }});
        table.push_back({"missing folder, " + name, "3, nothing new", needs(op), "",
                         [op](context &c) { return missing(c, op, "source", "none/destination"); }});
    }
    table.push_back({"missing file, delete file", "2, nothing new", needs(fileop::deleting), "",
                     [](context &c) { return missing(c, fileop::deleting, "none", "none"); }});

    const std::string kept = "32, source unchanged, destination untouched, nothing new";
    for (fileop op : {fileop::encoding, fileop::decoding})
        for (const char *file : {"source", "destination"})
            table.push_back({std::string("held by another process, ") + label(op) + ", " + file, kept,
                             needs(op), "", [op, file](context &c) { return held(c, op, file); }});
    table.push_back({"held by another process, delete file", "32, source unchanged, nothing new",
                     needs(fileop::deleting), "",
                     [](context &c) { return held(c, fileop::deleting, "source"); }});

    table.push_back(
        {"delete file", "0, file gone, nothing left behind", needs(fileop::deleting), "", deleted});
}

} // namespace qvcheck
