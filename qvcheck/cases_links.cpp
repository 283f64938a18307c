// SPDX-License-Identifier: GPL-3.0-or-later
// Files reached through links: a destination that is a symbolic link is
// replaced, not written through; a destination that is another name of the
// source is refused; a delete through a symbolic link removes the file it
// points to.
#include "operations.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace qvcheck {

namespace {

using qv::entrypoint;
namespace fs = std::filesystem;

const char *nosymlinks = "a symbolic link needs a privilege on Windows";

int64_t run(context &c, entrypoint op, const char *source, const char *destination)
{
    return runfile(c, op, sys::utf16(c.file(source)), sys::utf16(c.file(destination)));
}

// The output replaces the link itself and takes the mode (and, as root can
// give it, the owner) of the file the link pointed to, which stays as it was.
observation symlinkdestination(context &c, entrypoint op)
{
#if defined(_WIN32)
    (void)c;
    (void)op;
    return {"", "", nosymlinks};
#else
    writefile(c.file("source"), smallinput(c, op));
    writefile(c.file("target"), previous);
    fs::permissions(c.file("target"), fs::perms(0640));
    // Root gives the target to another owner, whom the output must get too.
    const bool root = geteuid() == 0;
    if (root && chown(c.file("target").c_str(), 65534, 65534) != 0)
        return {"", "", "cannot give the target to another owner"};
    fs::create_symlink("target", c.file("destination"));
    struct stat target
    {
    };
    stat(c.file("target").c_str(), &target);
    const int64_t rc = run(c, op, "source", "destination");

    std::string got = code(rc);
    struct stat output
    {
    };
    if (lstat(c.file("destination").c_str(), &output) != 0 || S_ISLNK(output.st_mode)) {
        got += ", link still there";
    } else {
        got += ", link replaced";
        if ((output.st_mode & 07777) != (target.st_mode & 07777))
            got += ", mode " + modetext(output.st_mode);
        else if (output.st_uid != target.st_uid || output.st_gid != target.st_gid)
            got += ", owner " + std::to_string(output.st_uid) + ":" + std::to_string(output.st_gid);
        else
            got += ", target's mode and owner";
    }
    struct stat after
    {
    };
    const bool kept = stat(c.file("target").c_str(), &after) == 0 && readfile(c.file("target")) == previous &&
                      after.st_mode == target.st_mode && after.st_uid == target.st_uid;
    return {got + (kept ? ", target unchanged" : ", target changed"), "", ""};
#endif
}

enum class alias
{
    hardlink,
    symlink
};

// Another name of the source as the destination: refused, and the source,
// reached through either name, stays as it was.
observation sourcealias(context &c, entrypoint op, alias how)
{
    if (how == alias::symlink && !sys::posix)
        return {"", "", nosymlinks};
    const bytes input = smallinput(c, op);
    writefile(c.file("source"), input);
    std::error_code error;
    if (how == alias::hardlink)
        fs::create_hard_link(c.file("source"), c.file("destination"), error);
    else
        fs::create_symlink("source", c.file("destination"), error);
    if (error)
        return {"", "", "cannot make the other name: " + error.message()};
    const auto before = entries(c.folder);
    const int64_t rc = run(c, op, "source", "destination");
    const auto after = entries(c.folder);
    return {code(rc) + (readfile(c.file("source")) == input ? ", source unchanged" : ", source changed") +
                (after == before ? ", nothing new" : ", left " + joined(after)),
            "", ""};
}

// A delete through a link removes the file the link points to; whether the
// link stays, dangling, the header leaves open.
observation deletethroughlink(context &c)
{
    if (!sys::posix)
        return {"", "", nosymlinks};
    writefile(c.file("victim"), content(3 * chunk + 7, 52));
    fs::create_symlink("victim", c.file("link"));
    const uint32_t rc = c.qv.deletefile_qv(sys::utf16(c.file("link")).c_str(), nullptr);
    const auto left = entries(c.folder);
    const bool gone = left.empty() || left == std::vector<std::string>{"link"};
    return {code(rc) +
                (gone ? ", the file it points to gone, nothing left behind" : ", left " + joined(left)),
            "", ""};
}

} // namespace

void addlinkcases(std::vector<testcase> &table)
{
    addfilecoders(table, {{"symlink.destination.",
                           "destination a symlink, ",
                           "0, link replaced, target's mode and owner, target unchanged",
                           [](context &c, entrypoint op) { return symlinkdestination(c, op); },
                           {"encodefile.symlink"}},
                          {"hardlink.samefile.",
                           "destination a hard link of the source, ",
                           "87, source unchanged, nothing new",
                           [](context &c, entrypoint op) { return sourcealias(c, op, alias::hardlink); },
                           {"codes.samefile"}},
                          {"symlink.samefile.",
                           "destination a symlink to the source, ",
                           "87, source unchanged, nothing new",
                           [](context &c, entrypoint op) { return sourcealias(c, op, alias::symlink); },
                           {"codes.samefile"}}});
    const operationrow &deleting = operations().at(size_t(entrypoint::deletefile_qv));
    table.push_back({"symlink.deletefile",
                     "delete through a symbolic link",
                     "0, the file it points to gone, nothing left behind",
                     deleting.needs,
                     "",
                     deletethroughlink,
                     {"deletefile.symlink"}});
}

} // namespace qvcheck
