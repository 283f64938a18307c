// SPDX-License-Identifier: GPL-3.0-or-later
#include "cpath.h"
#include "platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <cstring>

static_assert(sizeof(off_t) == 8, "file sizes over 4 GiB need a 64-bit off_t");

namespace platform {

namespace {

// Only * and ? are wildcards, as in the Windows search; every other
// character fnmatch would read as special is made literal.
std::string fnmatchpattern(std::string_view name)
{
    std::string pattern;
    for (char c : name) {
        if (c == '[' || c == ']' || c == '\\')
            pattern.push_back('\\');
        pattern.push_back(c);
    }
    return pattern;
}

// A link reports its target's size, which is what gets read through it; a
// dangling link still is an entry and reports its own.
bool entrysize(int folder, const char *name, int64_t &size)
{
    struct stat st;
    if (fstatat(folder, name, &st, 0) != 0 && fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    size = st.st_size;
    return true;
}

// The matches are taken in byte order of their names, so that "first" does
// not depend on the order the file system keeps its entries in.
int64_t searchsize(const std::string &folder, std::string_view name)
{
    DIR *dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return -1;
    const std::string pattern = fnmatchpattern(name);
    std::string best;
    int64_t bestsize = -1;
    while (const dirent *entry = readdir(dir)) {
        const char *candidate = entry->d_name;
        // The entries that only point back at a folder are not its content.
        if (std::strcmp(candidate, ".") == 0 || std::strcmp(candidate, "..") == 0)
            continue;
        // No FNM_PERIOD: hidden names match a leading wildcard too.
        if (fnmatch(pattern.c_str(), candidate, 0) != 0)
            continue;
        if (bestsize >= 0 && best.compare(candidate) <= 0)
            continue;
        int64_t size;
        if (entrysize(dirfd(dir), candidate, size)) {
            best = candidate;
            bestsize = size;
        }
    }
    closedir(dir);
    return bestsize;
}

} // namespace

bool fileexists(std::string_view utf8path)
{
    const auto path = posix::cpath(utf8path);
    struct stat st;
    return path && stat(path->c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

int64_t findfilesize(std::string_view utf8path)
{
    const auto path = posix::cpath(utf8path);
    if (!path)
        return -1;
    const size_t slash = path->rfind('/');
    const size_t namestart = slash == std::string::npos ? 0 : slash + 1;
    const std::string_view name = std::string_view(*path).substr(namestart);
    // * and ? are ordinary characters of a POSIX name: a name that exists as
    // written is its own entry, and only one that nothing has is a pattern.
    int64_t size;
    if (entrysize(AT_FDCWD, path->c_str(), size))
        return size;
    // Wildcards count in the last part only.
    if (name.find_first_of("*?") == std::string_view::npos)
        return -1;
    return searchsize(path->substr(0, namestart), name);
}

} // namespace platform
