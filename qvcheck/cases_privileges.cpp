// SPDX-License-Identifier: GPL-3.0-or-later
// What the file operations promise where rights and room run out: a
// destination that may not be written is refused, a replaced file keeps its
// owner, group and special bits as the header says, and a full disk gives
// QV_DISK_FULL with the destination as it was. Each case runs in a process
// of its own, so that one may give up root or take a mount namespace.
#include "operations.h"

#if !defined(_WIN32)
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#if defined(__linux__)
#include <sched.h>
#include <sys/mount.h>
#endif

#include <cerrno>
#include <cstring>

namespace qvcheck {

namespace {

using qv::entrypoint;
namespace fs = std::filesystem;

[[maybe_unused]] std::string failure(const char *what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

[[maybe_unused]] std::string untouched(const fs::path &destination)
{
    return readfile(destination) == previous ? ", destination untouched" : ", destination changed";
}

#if !defined(_WIN32)
struct account
{
    uid_t uid = 65534;
    gid_t gid = 65534;
};

account nobody()
{
    account a;
    if (const passwd *p = getpwnam("nobody")) {
        a.uid = p->pw_uid;
        a.gid = p->pw_gid;
    }
    return a;
}

} // namespace

std::string unprivileged(const context &c)
{
    if (geteuid() != 0)
        return "";
    const account who = nobody();
    std::error_code error;
    for (const auto &entry : fs::recursive_directory_iterator(c.folder, error))
        if (lchown(entry.path().c_str(), who.uid, who.gid) != 0)
            return failure("cannot give the case's files to nobody");
    if (chown(c.folder.c_str(), who.uid, who.gid) != 0)
        return failure("cannot give the case's folder to nobody");
    if (setgroups(0, nullptr) != 0 || setgid(who.gid) != 0 || setuid(who.uid) != 0)
        return failure("cannot become nobody");
    if (access(c.folder.c_str(), W_OK | X_OK) != 0)
        return "nobody cannot reach the case's folder";
    return "";
}

namespace {
#endif

// A destination its owner has made read-only, replaced by somebody who may
// not override that.
observation readonly(context &c, entrypoint op)
{
    writefile(c.file("source"), smallinput(c, op));
    writefile(c.file("destination"), previous);
    // On Windows, the read-only attribute.
    fs::permissions(c.file("destination"), fs::perms(0444));
#if !defined(_WIN32)
    if (const std::string why = unprivileged(c); !why.empty())
        return {"", "", why};
#endif
    const auto before = entries(c.folder);
    const int64_t rc = runfile(c, op, sys::utf16(c.file("source")), sys::utf16(c.file("destination")));
    std::string got = code(rc) + untouched(c.file("destination")) +
                      (entries(c.folder) == before ? ", nothing new" : ", left " + joined(entries(c.folder)));
    // Windows removes no read-only file, and the case's folder goes after it.
    std::error_code error;
    fs::permissions(c.file("destination"), fs::perms(0644), error);
    return {got, "", ""};
}

// Root replaces nobody's file with setuid, setgid and the sticky bit: the
// output stays nobody's, in nobody's group, and keeps all but setuid.
observation ownerkept(context &c, entrypoint op)
{
#if defined(_WIN32)
    (void)c;
    (void)op;
    return {"", "", "Windows has no POSIX owner, group and mode"};
#else
    if (geteuid() != 0)
        return {"", "", "only root may replace another owner's file"};
    const account who = nobody();
    writefile(c.file("source"), smallinput(c, op));
    writefile(c.file("destination"), previous);
    if (chown(c.file("destination").c_str(), who.uid, who.gid) != 0 ||
        chmod(c.file("destination").c_str(), 07755) != 0)
        return {"", "", failure("cannot set the destination's owner and mode")};
    const int64_t rc = runfile(c, op, sys::utf16(c.file("source")), sys::utf16(c.file("destination")));
    struct stat st
    {
    };
    if (stat(c.file("destination").c_str(), &st) != 0)
        return {code(rc) + ", no destination", "", ""};
    const bool kept = st.st_uid == who.uid && st.st_gid == who.gid;
    return {code(rc) + (kept ? ", owner and group kept" : ", owner and group changed") + ", mode " +
                modetext(st.st_mode),
            "", ""};
#endif
}

// A file system of 256 KiB of its own, in a mount namespace of the case's
// own, which ends with its process.
observation diskfull(context &c, entrypoint op)
{
#if defined(__linux__)
    if (unshare(CLONE_NEWNS) != 0)
        return {"", "", failure("no mount namespace of its own to mount a small file system in")};
    // Nothing mounted here may reach the system's own namespace.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return {"", "", failure("cannot make the mounts private")};
    const fs::path full = c.file("full");
    fs::create_directory(full);
    if (mount("qvcheck", full.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k") != 0)
        return {"", "", failure("cannot mount a small file system")};
    writefile(c.file("source"), decodes(op) ? c.encodedsample() : c.plainsample());
    writefile(full / "destination", previous);
    const auto before = entries(full);
    const int64_t rc = runfile(c, op, sys::utf16(c.file("source")), sys::utf16(full / "destination"));
    return {code(rc) + untouched(full / "destination") +
                (entries(full) == before ? ", nothing new" : ", left " + joined(entries(full))),
            "", ""};
#else
    (void)c;
    (void)op;
    return {"", "", "qvcheck makes a full disk on Linux only"};
#endif
}

} // namespace

void addprivilegecases(std::vector<testcase> &table)
{
    addfilecoders(table, {{"readonly.destination.",
                           "read-only destination, ",
                           "5, destination untouched, nothing new",
                           [](context &c, entrypoint op) { return readonly(c, op); },
                           {"encodefile.accessdenied"}},
                          {"owner.replaced.",
                           "another owner's file replaced by root, ",
                           "0, owner and group kept, mode 3755",
                           [](context &c, entrypoint op) { return ownerkept(c, op); },
                           {"encodefile.owner", "encodefile.specialbits"}},
                          {"diskfull.",
                           "full disk, ",
                           "112, destination untouched, nothing new",
                           [](context &c, entrypoint op) { return diskfull(c, op); },
                           {"codes.diskfull", "encodefile.atomic"}}});
}

} // namespace qvcheck
