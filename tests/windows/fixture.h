// Fixtures of the Windows tests: a fresh folder under the user's temporary
// folder (so paths carry a drive letter and backslashes), files with
// varying content, and a file held open the way another program would.
#pragma once

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace fixture {

using bytes = std::vector<uint8_t>;

// Size bytes that differ from one seed to the next.
bytes pattern(size_t size, uint32_t seed = 1);

bytes readfile(const std::filesystem::path &path);
void writefile(const std::filesystem::path &path, const bytes &content);

// UTF-16 as the library and the platform layer take it.
std::u16string utf16(const std::filesystem::path &path);
std::u16string utf16(const std::wstring &text);

// Removed with its content when the object goes.
class folder
{
public:
    folder();
    folder(const folder &) = delete;
    folder &operator=(const folder &) = delete;
    ~folder();

    const std::filesystem::path &path() const { return root; }
    std::filesystem::path operator/(const std::wstring &name) const { return root / name; }
    // The names in it, hidden ones included: what a failed call leaves.
    std::vector<std::wstring> entries() const;

private:
    std::filesystem::path root;
};

// An open of path with the given sharing, as another program holds it.
class held
{
public:
    held(const std::filesystem::path &path, DWORD share);
    held(const held &) = delete;
    held &operator=(const held &) = delete;
    ~held();
    bool open() const { return handle != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle;
};

// The error of an open with no sharing: 0 when it succeeds.
DWORD openerror(const std::filesystem::path &path);

} // namespace fixture
