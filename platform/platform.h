// SPDX-License-Identifier: GPL-3.0-or-later
// Host services the console needs, one interface for every system.
// posix/ and windows/ implement it; CMake picks the folder.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

// UTF-16 to UTF-8 as the system converter does it: an unpaired surrogate
// becomes U+FFFD, a high-low pair becomes one four-byte character.
std::string utf16toutf8(std::u16string_view text);
// The same, added to the end of out.
void appendutf8(std::string &out, std::u16string_view text);

// True for an existing entry that is not a folder; a link is judged by its
// target. False for an empty path.
bool fileexists(std::string_view utf8path);

// Size of the first directory entry that matches path, from the directory,
// never by reading the file; -1 when nothing matches. The last part of the
// path may hold the wildcards * and ?; where a name may hold them too (POSIX),
// an entry of exactly that name is the match.
int64_t findfilesize(std::string_view utf8path);

// A file opened for reading with no sharing: nobody else may hold it while
// this object lives. Closed when destroyed.
class exclusivefile
{
public:
    virtual ~exclusivefile() = default;
    // Reads up to count bytes with one read; returns the count read, -1 on error.
    virtual int64_t read(void *buffer, int64_t count) = 0;
};

// Null when the path names no regular file or somebody else holds it.
std::unique_ptr<exclusivefile> openexclusive(std::u16string_view path);

// Milliseconds since an arbitrary fixed point, monotonic, 64-bit.
int64_t tickcount();

// The system's text for a result code, in UTF-8, without a trailing line
// break; empty when the system has none.
std::string systemmessage(uint32_t code);

// Path rules of this system: which characters end a folder part, and the
// one that joins a folder to a name.
bool ispathseparator(char c);
char preferredseparator();

// While an object of this class lives, what the process writes to the
// user's part of the registry lands in a scratch key, which goes with the
// object; made where a library writes settings that should not outlive the
// process. Elsewhere, where user settings are files, it does nothing.
class scratchuserregistry
{
public:
    scratchuserregistry();
    ~scratchuserregistry();
    scratchuserregistry(const scratchuserregistry &) = delete;
    scratchuserregistry &operator=(const scratchuserregistry &) = delete;

private:
    // Used on Windows only.
    [[maybe_unused]] void *key = nullptr;
    std::wstring name;
};

// Text for the user from a program that may have no terminal: to standard
// output, or standard error for an error, wherever that leads. On Windows a
// windowed program has neither of its own: the text goes to the console of
// the program that started it, and without one into a message box with
// the title given.
void showtext(std::string_view utf8text, bool error, std::string_view utf8title);

// The file of a loaded program or library, and its version where the file
// has one: on Windows the file version of its version block, elsewhere the
// version its name carries after ".so." once links are followed.
struct loadedfile
{
    std::string utf8path;
    std::string version;
};

// The file that holds address; an empty path when no loaded file holds it.
loadedfile loadedfileof(const void *address);

} // namespace platform
