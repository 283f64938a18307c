// A library that forwards every call to the stand-in and breaks one
// promise, chosen when it is built, so that qvcheck can be shown to catch
// it: BROKEN_WRONGPASSWORD answers 0 for a wrong password,
// BROKEN_CANCELLEAVES leaves an output file after a cancel,
// BROKEN_DAMAGEWRITES writes a partial file for a damaged input,
// BROKEN_LACKSDELETE has no deletefile_qv, BROKEN_CRASHESONNULL reads
// through a null password in encodeMemory_qv, and BROKEN_HANGS never
// returns from deletefile_qv for a missing file.
#define QORVEX_BUILDING
#include "qorvex.h"
#include "qorvexentrypoints.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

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

// What a careless library leaves behind: some bytes under the output's name.
[[maybe_unused]] void writepartial(const char16_t *path)
{
#if defined(_WIN32)
    std::FILE *file = _wfopen(reinterpret_cast<const wchar_t *>(path), L"wb");
#else
    // The scratch paths of the tests are ASCII.
    std::string narrow;
    for (const char16_t *p = path; *p; ++p)
        narrow.push_back(static_cast<char>(*p));
    std::FILE *file = std::fopen(narrow.c_str(), "wb");
#endif
    if (file) {
        std::fputs("partial output", file);
        std::fclose(file);
    }
}

[[maybe_unused]] int32_t leaveoutput(int32_t rc, [[maybe_unused]] const char16_t *destination)
{
#if defined(BROKEN_CANCELLEAVES)
    if (rc == QV_CANCELLED)
        writepartial(destination);
#endif
    return rc;
}

// A careless null check: it reads first. Out of the sanitizer's sight, so
// that the read crashes as it would in a release build.
[[maybe_unused]] __attribute__((no_sanitize_undefined)) bool isempty(const char16_t *text)
{
    return *static_cast<const volatile char16_t *>(text) == 0;
}

} // namespace

int32_t encodefile_qv(const char16_t *source, const char16_t *destination, const char16_t *password,
                      qv_progress callback)
{
    return leaveoutput(real().encodefile_qv(source, destination, password, callback), destination);
}

int32_t decodefile_qv(const char16_t *source, const char16_t *destination, const char16_t *password,
                      qv_progress callback)
{
    int32_t rc = leaveoutput(real().decodefile_qv(source, destination, password, callback), destination);
#if defined(BROKEN_WRONGPASSWORD)
    if (rc == QV_INVALID_PASSWORD)
        rc = QV_SUCCESS;
#endif
#if defined(BROKEN_DAMAGEWRITES)
    if (rc == QV_INVALID_DATA)
        writepartial(destination);
#endif
    return rc;
}

#if !defined(BROKEN_LACKSDELETE)
uint32_t deletefile_qv(const char16_t *path, qv_progress callback)
{
    const uint32_t rc = real().deletefile_qv(path, callback);
#if defined(BROKEN_HANGS)
    while (rc == QV_FILE_NOT_FOUND)
        std::this_thread::sleep_for(std::chrono::hours(1));
#endif
    return rc;
}
#endif

int32_t encodeStream_qv(qv_stream **input, qv_stream **output, const char16_t *password, qv_progress callback)
{
    return real().encodeStream_qv(input, output, password, callback);
}

int32_t decodeStream_qv(qv_stream **input, qv_stream **output, const char16_t *password, qv_progress callback)
{
    const int32_t rc = real().decodeStream_qv(input, output, password, callback);
#if defined(BROKEN_WRONGPASSWORD)
    if (rc == QV_INVALID_PASSWORD)
        return QV_SUCCESS;
#endif
    return rc;
}

int32_t encodeMemory_qv(const uint8_t *input, uint8_t *output, uint32_t length, const char16_t *password,
                        qv_progress callback)
{
#if defined(BROKEN_CRASHESONNULL)
    // The check the header asks for, done by reading the password first.
    if (isempty(password) && !password)
        return QV_INVALID_PARAMETER;
#endif
    return real().encodeMemory_qv(input, output, length, password, callback);
}

int32_t decodeMemory_qv(const uint8_t *input, uint8_t *output, uint32_t length, const char16_t *password,
                        qv_progress callback)
{
    return real().decodeMemory_qv(input, output, length, password, callback);
}
