// SPDX-License-Identifier: GPL-3.0-or-later
#include "fault.h"

#include <fstream>
#include <iterator>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace fault {

// The library loads on the first call, and later calls return the same table; initialising a
// function-local static is thread-safe. The module is never unloaded, so the pointers stay valid.
const entrypoints &real()
{
    static const entrypoints found = [] {
        entrypoints e;
#if defined(_WIN32)
        // qorvex.dll lies beside the program, where the loader looks first.
        const HMODULE module = LoadLibraryW(L"qorvex.dll");
#define QORVEX_FAULT_FIND(name, ...)                                                                         \
    e.name = reinterpret_cast<decltype(&::name)>(reinterpret_cast<void *>(GetProcAddress(module, #name)));
#else
        void *module = dlopen(QORVEX_FAULT_STANDIN, RTLD_NOW | RTLD_LOCAL);
#define QORVEX_FAULT_FIND(name, ...) e.name = reinterpret_cast<decltype(&::name)>(dlsym(module, #name));
#endif
        if (module) {
            QORVEX_ENTRYPOINTS(QORVEX_FAULT_FIND)
        }
#undef QORVEX_FAULT_FIND
        return e;
    }();
    return found;
}

std::filesystem::path pathof(const char16_t *path)
{
#if defined(_WIN32)
    return std::filesystem::path(reinterpret_cast<const wchar_t *>(path));
#else
    // A path with no UTF-8 form, which the stand-in refuses anyway, keeps
    // its low bytes.
    try {
        return std::filesystem::path(std::u16string(path));
    } catch (const std::exception &) {
        std::string narrow;
        // A lone surrogate 0xD83D, for example, becomes the byte 0x3D.
        for (const char16_t *p = path; *p; ++p)
            narrow.push_back(static_cast<char>(*p));
        return narrow;
    }
#endif
}

// A file that cannot be opened gives the same empty result as an empty one.
bytes readall(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeall(const std::filesystem::path &path, const bytes &data)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(data.data()), std::streamsize(data.size()));
}

// Reads the stream from its start, whatever its position, and puts that position back afterwards.
// A negative size counts as empty.
bytes readall(qv_stream *s)
{
    const int64_t at = s->seek(s, 0, QV_SEEK_CUR), size = s->size(s);
    bytes out(size_t(std::max<int64_t>(size, 0)));
    s->seek(s, 0, QV_SEEK_SET);
    for (size_t done = 0; done < out.size();) {
        const int64_t n = s->read(s, out.data() + done, int64_t(out.size() - done));
        // A read may return less than asked, hence the loop. An early end or an error keeps what
        // came: 60 of 100 bytes give a result of 60.
        if (n <= 0) {
            out.resize(done);
            break;
        }
        done += size_t(n);
    }
    s->seek(s, at, QV_SEEK_SET);
    return out;
}

void writepartial(const char16_t *path)
{
    const char text[] = "partial output";
    // The array holds 15 chars with its terminator; 14 are written.
    writeall(pathof(path), bytes(text, text + sizeof text - 1));
}

__attribute__((no_sanitize_undefined)) bool isempty(const char16_t *text)
{
    // The volatile read has to take place even where the compiler could predict its result, so a
    // null pointer faults right here.
    return *static_cast<const volatile char16_t *>(text) == 0;
}

uintmax_t linkcount(const std::filesystem::path &file, std::error_code &error)
{
#if defined(_WIN32)
    const HANDLE handle = CreateFileW(file.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle, &information);
    if (handle != INVALID_HANDLE_VALUE)
        CloseHandle(handle);
    // Any failure gets this one code. Success leaves error untouched here, so pass in a clear one,
    // and test it before the count: a failure returns 0 here but the largest uintmax_t from
    // hard_link_count.
    if (!known)
        error = std::make_error_code(std::errc::no_such_file_or_directory);
    return known ? information.nNumberOfLinks : 0;
#else
    return std::filesystem::hard_link_count(file, error);
#endif
}

std::filesystem::path renamedfordelete(const std::filesystem::path &path)
{
    std::error_code error;
    // Matches by prefix alone, so it gives whichever such entry is listed first, and an empty path
    // if there is none or the folder cannot be read.
    for (const auto &entry : std::filesystem::directory_iterator(path.parent_path(), error))
        if (entry.path().filename().string().starts_with(".qvdelete"))
            return entry.path();
    return {};
}

int unnamedin(const std::filesystem::path &folder)
{
#if defined(__linux__)
    std::error_code error;
    // Linux shows resolved paths in these links, so a folder reached through a symlink would not
    // compare equal unresolved.
    const std::filesystem::path where = std::filesystem::canonical(folder, error);
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (!error && target.ends_with(" (deleted)") && std::filesystem::path(target).parent_path() == where)
            return std::stoi(entry.path().filename().string());
    }
#else
    (void)folder;
#endif
    return -1;
}

kdfcost costof(const bytes &e)
{
    // Little-endian on any host: bytes 0, 0, 1, 0 give 65536.
    const auto at = [&e](size_t i) {
        return uint32_t(e[i]) | uint32_t(e[i + 1]) << 8 | uint32_t(e[i + 2]) << 16 | uint32_t(e[i + 3]) << 24;
    };
    // The size is tested first because at() does not check its index; the last field ends at byte
    // 113.
    return e.size() < prefix ? kdfcost{} : kdfcost{at(102), at(106), at(110)};
}

} // namespace fault
