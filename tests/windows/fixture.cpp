/*
 * Supplies test data, file access and scratch folders, and opens files in ways that provoke
 * sharing conflicts. Failed reads and writes that are noticed throw, while held and openerror
 * report a failed open by state or return value. An object holding a file must go before its
 * folder, as Windows will not delete a file opened without delete sharing.
 */
#include "fixture.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fixture {

bytes pattern(size_t size, uint32_t seed)
{
    // xorshift32: cheap, and no two seeds give the same run.
    bytes out(size);
    // Adding 1 keeps seed 0 from starting at state 0, which xorshift never leaves.
    uint32_t state = seed * 2654435761u + 1;
    for (auto &b : out) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        b = static_cast<uint8_t>(state >> 24);
    }
    return out;
}

bytes readfile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read a fixture file");
    return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writefile(const std::filesystem::path &path, const bytes &content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(content.data()), static_cast<std::streamsize>(content.size()));
    // One check covers both steps: writing to a stream that failed to open sets its error state
    // too.
    if (!out)
        throw std::runtime_error("cannot write a fixture file");
}

std::u16string utf16(const std::wstring &text)
{
    // Holds on Windows, where wchar_t is a UTF-16 unit, so units are copied without conversion,
    // unpaired surrogates included.
    static_assert(sizeof(wchar_t) == sizeof(char16_t));
    return std::u16string(text.begin(), text.end());
}

std::u16string utf16(const std::filesystem::path &path)
{
    return utf16(path.wstring());
}

folder::folder()
{
    static unsigned serial = 0;
    // The serial separates folders made within the same clock tick; the process id separates test
    // programs running at once.
    const std::wstring name = L"testbench-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(GetTickCount64()) + L"-" + std::to_wstring(++serial);
    root = std::filesystem::temp_directory_path() / name;
    std::filesystem::create_directories(root);
}

folder::~folder()
{
    std::error_code ignored;
    // The overload with an error code does not throw for a file that cannot be removed, since an
    // exception leaving a destructor would end the program.
    std::filesystem::remove_all(root, ignored);
}

std::vector<std::wstring> folder::entries() const
{
    std::vector<std::wstring> names;
    for (const auto &entry : std::filesystem::directory_iterator(root))
        names.push_back(entry.path().filename().wstring());
    // Directory iteration has no promised order; sorting lets tests compare lists.
    std::sort(names.begin(), names.end());
    return names;
}

held::held(const std::filesystem::path &path, DWORD share)
    : handle(CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr))
{
}

held::~held()
{
    // A failed open leaves INVALID_HANDLE_VALUE, which must not be closed.
    if (open())
        CloseHandle(handle);
}

DWORD openerror(const std::filesystem::path &path)
{
    // Sharing nothing makes this fail while another handle has the file open for reading, even one
    // that shares reading itself.
    const HANDLE h =
        CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return GetLastError();
    CloseHandle(h);
    return 0;
}

} // namespace fixture
