// A library that forwards every call to the stand-in and breaks one
// promise, chosen when it is built, so that qvcheck can be shown to catch
// it: BROKEN_WRONGPASSWORD answers 0 for a wrong password,
// BROKEN_CANCELLEAVES leaves an output file after a cancel,
// BROKEN_DAMAGEWRITES writes a partial file for a damaged input,
// BROKEN_LACKSDELETE has no deletefile_qv, BROKEN_CRASHESONNULL reads
// through a null password in encodeMemory_qv, BROKEN_HANGS never
// returns from deletefile_qv for a missing file, BROKEN_TRUNCATEDOK
// decodes a file cut at a record boundary with 0, and BROKEN_DIESONCUT
// crashes in decodeStream_qv on the header alone and never returns for a
// stream of the minimum size, and BROKEN_MEMORYOVERRUN writes the byte
// after the length in decodeMemory_qv.
#define QORVEX_BUILDING
#include "qorvex.h"
#include "qorvexentrypoints.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <tuple>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

#define BROKEN_POINTER(name, ...) decltype(&::name) name = nullptr;
struct entrypoints
{
    QORVEX_ENTRYPOINTS(BROKEN_POINTER)
};
#undef BROKEN_POINTER

// The stand-in, loaded at the first call: a DLL may not load another
// while it is being loaded itself.
const entrypoints &real()
{
    static const entrypoints found = [] {
        entrypoints e;
#if defined(_WIN32)
        // qorvex.dll lies beside the program, where the loader looks first.
        const HMODULE module = LoadLibraryW(L"qorvex.dll");
#define BROKEN_FIND(name, ...)                                                                               \
    e.name = reinterpret_cast<decltype(&::name)>(reinterpret_cast<void *>(GetProcAddress(module, #name)));
#else
        void *module = dlopen(BROKEN_REAL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
#define BROKEN_FIND(name, ...) e.name = reinterpret_cast<decltype(&::name)>(dlsym(module, #name));
#endif
        if (module) {
            QORVEX_ENTRYPOINTS(BROKEN_FIND)
        }
#undef BROKEN_FIND
        return e;
    }();
    return found;
}

[[maybe_unused]] std::FILE *openfile(const char16_t *path, const char *mode)
{
#if defined(_WIN32)
    const std::wstring widemode(mode, mode + std::char_traits<char>::length(mode));
    return _wfopen(reinterpret_cast<const wchar_t *>(path), widemode.c_str());
#else
    // The scratch paths of the tests are ASCII.
    std::string narrow;
    for (const char16_t *p = path; *p; ++p)
        narrow.push_back(static_cast<char>(*p));
    return std::fopen(narrow.c_str(), mode);
#endif
}

// A decoder that stops at the end of the last whole record it finds takes
// this input for a whole one: the header, and records of the chunk size
// that the prefix names (a little-endian word at 98) with a 16-byte tag.
[[maybe_unused]] bool cutatrecord(const char16_t *path)
{
    std::FILE *file = openfile(path, "rb");
    if (!file)
        return false;
    std::string head(QV_MINIMUM_ENCODED_SIZE, '\0');
    const size_t got = std::fread(head.data(), 1, head.size(), file);
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fclose(file);
    if (got != head.size() || head.compare(0, QV_FILEHEADER_LENGTH, QV_FILEHEADER) != 0)
        return false;
    uint32_t chunk = 0;
    for (int i = 3; i >= 0; --i)
        chunk = chunk << 8 | static_cast<uint8_t>(head[98 + size_t(i)]);
    return size >= QV_MINIMUM_ENCODED_SIZE &&
           (uint64_t(size) - QV_MINIMUM_ENCODED_SIZE) % (uint64_t(chunk) + 16) == 0;
}

// What a careless library leaves behind: some bytes under the output's name.
[[maybe_unused]] void writepartial(const char16_t *path)
{
    std::FILE *file = openfile(path, "wb");
    if (file) {
        std::fputs("partial output", file);
        std::fclose(file);
    }
}

// A careless null check: it reads first. Out of the sanitizer's sight, so
// that the read crashes as it would in a release build.
[[maybe_unused]] __attribute__((no_sanitize_undefined)) bool isempty(const char16_t *text)
{
    return *static_cast<const volatile char16_t *>(text) == 0;
}

// The promise this build breaks, on the result of the stand-in's call.
template <qv::entrypoint which, class... Arguments>
auto broken(auto rc, [[maybe_unused]] Arguments... arguments)
{
    [[maybe_unused]] constexpr auto info = qv::infoof(which);
    [[maybe_unused]] constexpr bool filedecode =
        info.family == qv::family::file && info.direction == qv::direction::decode;
#if defined(BROKEN_CANCELLEAVES)
    if constexpr (info.family == qv::family::file && info.direction != qv::direction::remove)
        if (rc == QV_CANCELLED)
            writepartial(std::get<1>(std::tuple(arguments...)));
#endif
#if defined(BROKEN_WRONGPASSWORD)
    if constexpr (info.direction == qv::direction::decode && info.family != qv::family::memory)
        if (rc == QV_INVALID_PASSWORD)
            rc = QV_SUCCESS;
#endif
#if defined(BROKEN_DAMAGEWRITES)
    if constexpr (filedecode)
        if (rc == QV_INVALID_DATA)
            writepartial(std::get<1>(std::tuple(arguments...)));
#endif
#if defined(BROKEN_TRUNCATEDOK)
    if constexpr (filedecode)
        if (rc == QV_INVALID_DATA && cutatrecord(std::get<0>(std::tuple(arguments...)))) {
            writepartial(std::get<1>(std::tuple(arguments...)));
            rc = QV_SUCCESS;
        }
#endif
#if defined(BROKEN_DIESONCUT)
    if constexpr (which == qv::entrypoint::decodeStream_qv) {
        qv_stream *input = *std::get<0>(std::tuple(arguments...));
        const int64_t size = input->size(input);
        if (size == QV_FILEHEADER_LENGTH)
            rc = isempty(nullptr);
        while (size == QV_MINIMUM_ENCODED_SIZE)
            std::this_thread::sleep_for(std::chrono::hours(1));
    }
#endif
#if defined(BROKEN_MEMORYOVERRUN)
    if constexpr (which == qv::entrypoint::decodeMemory_qv)
        std::get<1>(std::tuple(arguments...))[std::get<2>(std::tuple(arguments...))] = 0;
#endif
#if defined(BROKEN_CRASHESONNULL)
    // The check the header asks for, done by reading the password first.
    if constexpr (which == qv::entrypoint::encodeMemory_qv)
        if (isempty(std::get<3>(std::tuple(arguments...))))
            rc = QV_INVALID_PARAMETER;
#endif
#if defined(BROKEN_HANGS)
    if constexpr (which == qv::entrypoint::deletefile_qv)
        while (rc == QV_FILE_NOT_FOUND)
            std::this_thread::sleep_for(std::chrono::hours(1));
#endif
    return rc;
}

} // namespace

// Each entry point forwards to the stand-in's; BROKEN_LACKSDELETE leaves out
// the one that removes.
#define BROKEN_DEFINE(name, result, parameters, arguments)                                                   \
    result name parameters                                                                                   \
    {                                                                                                        \
        return broken<qv::entrypoint::name>(real().name arguments, BROKEN_EXPAND arguments);                 \
    }
#define BROKEN_EXPAND(...) __VA_ARGS__
#define BROKEN_ENTRYPOINT(name, family, direction) BROKEN_##direction(name, family, direction)
#define BROKEN_encode(name, family, direction) QORVEX_SHAPE(BROKEN_DEFINE, name, family, direction)
#define BROKEN_decode BROKEN_encode
#if defined(BROKEN_LACKSDELETE)
#define BROKEN_remove(...)
#else
#define BROKEN_remove BROKEN_encode
#endif
QORVEX_ENTRYPOINTS(BROKEN_ENTRYPOINT)
