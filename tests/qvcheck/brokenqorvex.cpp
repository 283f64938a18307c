// A library that forwards every call to the stand-in and breaks one
// promise, chosen when it is built, so that qvcheck can be shown to catch
// it. Each BROKEN_ name below is one such build; what it breaks is said
// where it does so.
#define QORVEX_BUILDING
#include "qorvex.h"
#include "qorvexentrypoints.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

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

using bytes = std::vector<uint8_t>;

[[maybe_unused]] std::filesystem::path pathof(const char16_t *path)
{
#if defined(_WIN32)
    return std::filesystem::path(reinterpret_cast<const wchar_t *>(path));
#else
    // The scratch paths of the tests are ASCII.
    std::string narrow;
    for (const char16_t *p = path; *p; ++p)
        narrow.push_back(static_cast<char>(*p));
    return narrow;
#endif
}

[[maybe_unused]] bytes readall(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

[[maybe_unused]] void writeall(const std::filesystem::path &path, const bytes &data)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(data.data()), std::streamsize(data.size()));
}

// The whole content of a caller's stream; its position stays where it was.
[[maybe_unused]] bytes readall(qv_stream *s)
{
    const int64_t at = s->seek(s, 0, QV_SEEK_CUR), size = s->size(s);
    bytes out(size_t(std::max<int64_t>(size, 0)));
    s->seek(s, 0, QV_SEEK_SET);
    for (size_t done = 0; done < out.size();) {
        const int64_t n = s->read(s, out.data() + done, int64_t(out.size() - done));
        if (n <= 0) {
            out.resize(done);
            break;
        }
        done += size_t(n);
    }
    s->seek(s, at, QV_SEEK_SET);
    return out;
}

// A stream of the wrapper's own, in memory.
struct bufferstream : qv_stream
{
    bytes data;
    int64_t position = 0;
    explicit bufferstream(bytes initial = {}) : qv_stream{}, data(std::move(initial))
    {
        read = [](qv_stream *s, void *buffer, int64_t count) -> int64_t {
            auto &b = *static_cast<bufferstream *>(s);
            const int64_t n = std::clamp<int64_t>(int64_t(b.data.size()) - b.position, 0, count);
            std::copy_n(b.data.begin() + b.position, n, static_cast<uint8_t *>(buffer));
            b.position += n;
            return n;
        };
        write = [](qv_stream *s, const void *buffer, int64_t count) -> int64_t {
            auto &b = *static_cast<bufferstream *>(s);
            if (b.data.size() < size_t(b.position + count))
                b.data.resize(size_t(b.position + count));
            std::copy_n(static_cast<const uint8_t *>(buffer), count, b.data.begin() + b.position);
            b.position += count;
            return count;
        };
        seek = [](qv_stream *s, int64_t offset, int origin) -> int64_t {
            auto &b = *static_cast<bufferstream *>(s);
            const int64_t base = origin == QV_SEEK_SET   ? 0
                                 : origin == QV_SEEK_CUR ? b.position
                                                         : int64_t(b.data.size());
            return b.position = base + offset;
        };
        size = [](qv_stream *s) -> int64_t { return int64_t(static_cast<bufferstream *>(s)->data.size()); };
    }
};

// The stand-in's layout: a 346-byte prefix, then records of a 1 MiB chunk
// and a 16-byte tag.
constexpr size_t prefix = QV_MINIMUM_ENCODED_SIZE, record = (1 << 20) + 16;

// BROKEN_CUTACCEPTED: an input that ends where a record does is taken
// as whole.
[[maybe_unused]] bool cutatrecord(const bytes &e)
{
    return e.size() > prefix && (e.size() - prefix) % record == 0;
}

// BROKEN_REORDERACCEPTED: records are not bound to their place: one
// repeated, or two swapped, still decode.
[[maybe_unused]] bool reordered(const bytes &e, const char16_t *password)
{
    const size_t full = e.size() > prefix ? (e.size() - prefix) / record : 0;
    const auto at = [](size_t i) { return std::ptrdiff_t(prefix + i * record); };
    for (size_t i = 0; i < full; ++i)
        for (size_t j = i + 1; j < full; ++j) {
            if (std::equal(e.begin() + at(i), e.begin() + at(i + 1), e.begin() + at(j)))
                return true;
            bytes swapped = e;
            std::swap_ranges(swapped.begin() + at(i), swapped.begin() + at(i + 1), swapped.begin() + at(j));
            bufferstream in(std::move(swapped)), out;
            qv_stream *input = &in, *output = &out;
            if (real().decodeStream_qv(&input, &output, password, nullptr) == QV_SUCCESS)
                return true;
        }
    return false;
}

[[maybe_unused]] int32_t acceptdamage(int32_t rc, [[maybe_unused]] const bytes &input,
                                      [[maybe_unused]] const char16_t *password)
{
#if defined(BROKEN_CUTACCEPTED)
    if (rc == QV_INVALID_DATA && cutatrecord(input))
        return QV_SUCCESS;
#endif
#if defined(BROKEN_REORDERACCEPTED)
    if (rc == QV_INVALID_DATA && reordered(input, password))
        return QV_SUCCESS;
#endif
    return rc;
}

// BROKEN_FIXEDSALT: one input under one password always encodes the same.
[[maybe_unused]] bytes samesalt(const bytes &input, const char16_t *password, const bytes &encoded)
{
    static bytes lastinput, lastoutput;
    static std::u16string lastpassword;
    if (!lastoutput.empty() && input == lastinput && lastpassword == password)
        return lastoutput;
    lastinput = input;
    lastpassword = password;
    lastoutput = encoded;
    return encoded;
}

// What a careless library leaves behind: some bytes under the output's name.
[[maybe_unused]] void writepartial(const char16_t *path)
{
    const char text[] = "partial output";
    writeall(pathof(path), bytes(text, text + sizeof text - 1));
}

[[maybe_unused]] int32_t leaveoutput(int32_t rc, [[maybe_unused]] const char16_t *destination)
{
#if defined(BROKEN_CANCELLEAVES)
    if (rc == QV_CANCELLED)
        writepartial(destination);
#endif
    return rc;
}

// BROKEN_SURROGATEACCEPTED: a path's unpaired surrogate becomes U+FFFD
// instead of QV_INVALID_PARAMETER.
[[maybe_unused]] std::u16string mended(const char16_t *path)
{
    std::u16string out(path);
    for (size_t i = 0; i < out.size(); ++i) {
        const bool high = out[i] >= 0xD800 && out[i] < 0xDC00, low = out[i] >= 0xDC00 && out[i] < 0xE000;
        const bool paired = high && i + 1 < out.size() && out[i + 1] >= 0xDC00 && out[i + 1] < 0xE000;
        if (paired)
            ++i;
        else if (high || low)
            out[i] = u'\xFFFD';
    }
    return out;
}

[[maybe_unused]] const char16_t *pathfor(const char16_t *path, [[maybe_unused]] std::u16string &keep)
{
#if defined(BROKEN_SURROGATEACCEPTED)
    if (path) {
        keep = mended(path);
        return keep.c_str();
    }
#endif
    return path;
}

// After a file output is made: BROKEN_MODE0644 gives it 0644 whatever it replaced.
[[maybe_unused]] int32_t finishfile(int32_t rc, [[maybe_unused]] const char16_t *destination)
{
#if defined(BROKEN_MODE0644)
    if (rc == QV_SUCCESS)
        std::filesystem::permissions(pathof(destination), std::filesystem::perms(0644));
#endif
#if defined(BROKEN_CHANGEIGNORED)
    // A source that changed while it was read goes unreported.
    if (rc == QV_FILE_INVALID)
        return QV_SUCCESS;
#endif
    return rc;
}

// BROKEN_PROGRESSBACK: the third report, when it lies between the ends,
// goes back to half of the one before.
qv_progress s_callback = nullptr;
uint64_t s_calls = 0, s_lastdone = 0;

[[maybe_unused]] void backonce(uint64_t done, uint64_t total, qv_bool *cancel)
{
    if (++s_calls == 3 && done > 0 && done < total)
        done = s_lastdone / 2;
    s_lastdone = done;
    s_callback(done, total, cancel);
}

[[maybe_unused]] qv_progress progressfor(qv_progress callback)
{
#if defined(BROKEN_PROGRESSBACK)
    if (callback) {
        s_callback = callback;
        s_calls = 0;
        return backonce;
    }
#endif
    return callback;
}

// BROKEN_COARSEDELETE, which breaks nothing: its delete reports only at
// the ends, as one that overwrites in 64 MiB pieces does for a small file.
qv_progress s_ends = nullptr;

[[maybe_unused]] void endsonly(uint64_t done, uint64_t total, qv_bool *cancel)
{
    if (done == 0 || done == total)
        s_ends(done, total, cancel);
    else
        *cancel = 0;
}

[[maybe_unused]] qv_progress deleteprogress(qv_progress callback)
{
#if defined(BROKEN_COARSEDELETE)
    if (callback) {
        s_ends = callback;
        return endsonly;
    }
#endif
    return progressfor(callback);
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
    std::u16string from, to;
    int32_t rc = real().encodefile_qv(pathfor(source, from), pathfor(destination, to), password,
                                      progressfor(callback));
    rc = finishfile(leaveoutput(rc, destination), destination);
#if defined(BROKEN_FIXEDSALT)
    if (rc == QV_SUCCESS)
        writeall(pathof(destination),
                 samesalt(readall(pathof(source)), password, readall(pathof(destination))));
#endif
#if defined(BROKEN_ENCODEEMPTIES)
    // The source is left empty.
    if (rc == QV_SUCCESS)
        std::filesystem::resize_file(pathof(source), 0);
#endif
    return rc;
}

int32_t decodefile_qv(const char16_t *source, const char16_t *destination, const char16_t *password,
                      qv_progress callback)
{
    std::u16string from, to;
    int32_t rc = real().decodefile_qv(pathfor(source, from), pathfor(destination, to), password,
                                      progressfor(callback));
    rc = finishfile(leaveoutput(rc, destination), destination);
#if defined(BROKEN_WRONGPASSWORD)
    // A wrong password passes.
    if (rc == QV_INVALID_PASSWORD)
        rc = QV_SUCCESS;
#endif
#if defined(BROKEN_DAMAGEWRITES)
    // A damaged input leaves a partial output.
    if (rc == QV_INVALID_DATA)
        writepartial(destination);
#endif
#if defined(BROKEN_CUTACCEPTED) || defined(BROKEN_REORDERACCEPTED)
    if (rc == QV_INVALID_DATA)
        rc = acceptdamage(rc, readall(pathof(source)), password);
#endif
    return rc;
}

#if !defined(BROKEN_LACKSDELETE)
uint32_t deletefile_qv(const char16_t *path, qv_progress callback)
{
#if defined(BROKEN_DELETENOOVERWRITE) || defined(BROKEN_DELETELINKED)
    std::error_code error;
    const auto file = path ? pathof(path) : std::filesystem::path();
    const uintmax_t links = path ? std::filesystem::hard_link_count(file, error) : 0;
#endif
#if defined(BROKEN_DELETENOOVERWRITE)
    // Removed as it is: the content stays on the device.
    if (path && !error && links == 1) {
        const uint64_t size = std::filesystem::file_size(file, error);
        qv_bool cancel = 0;
        if (callback)
            callback(0, size, &cancel);
        if (callback)
            callback(size, size, &cancel);
        std::filesystem::remove(file, error);
        return QV_SUCCESS;
    }
#endif
#if defined(BROKEN_DELETELINKED)
    // A file with other names is overwritten for all of them.
    if (path && !error && links > 1) {
        writeall(file, bytes(size_t(std::filesystem::file_size(file, error)), 0));
        std::filesystem::remove(file, error);
        return QV_SUCCESS;
    }
#endif
    std::u16string keep;
    const uint32_t rc = real().deletefile_qv(pathfor(path, keep), deleteprogress(callback));
#if defined(BROKEN_HANGS)
    // A missing file and the call never returns.
    while (rc == QV_FILE_NOT_FOUND)
        std::this_thread::sleep_for(std::chrono::hours(1));
#endif
    return rc;
}
#endif

int32_t encodeStream_qv(qv_stream **input, qv_stream **output, const char16_t *password, qv_progress callback)
{
#if defined(BROKEN_FIXEDSALT)
    if (input && *input && output && *output && (*output)->write && password) {
        bufferstream made;
        qv_stream *into = &made;
        const int32_t rc = real().encodeStream_qv(input, &into, password, callback);
        if (rc == QV_SUCCESS) {
            const bytes out = samesalt(readall(*input), password, made.data);
            (*output)->write(*output, out.data(), int64_t(out.size()));
        }
        return rc;
    }
#endif
    return real().encodeStream_qv(input, output, password, progressfor(callback));
}

int32_t decodeStream_qv(qv_stream **input, qv_stream **output, const char16_t *password, qv_progress callback)
{
    int32_t rc = real().decodeStream_qv(input, output, password, progressfor(callback));
#if defined(BROKEN_WRONGPASSWORD)
    if (rc == QV_INVALID_PASSWORD)
        return QV_SUCCESS;
#endif
#if defined(BROKEN_CUTACCEPTED) || defined(BROKEN_REORDERACCEPTED)
    if (rc == QV_INVALID_DATA)
        rc = acceptdamage(rc, readall(*input), password);
#endif
    return rc;
}

namespace {

// BROKEN_XORMEMORY: the memory pair as a plain XOR with a keystream, the
// real encoding of zeros: E(x) XOR E(y) = x XOR y.
[[maybe_unused]] int32_t xorred(const uint8_t *input, uint8_t *output, uint32_t length,
                                const char16_t *password, qv_progress callback)
{
    if (!input || !output || !password)
        return QV_INVALID_PARAMETER;
    const bytes zeros(size_t(length) + 1, 0);
    bytes stream(size_t(length) + 1);
    const int32_t rc = real().encodeMemory_qv(zeros.data(), stream.data(), length, password, callback);
    for (uint32_t i = 0; i < length; ++i)
        output[i] = input[i] ^ stream[i];
    return rc;
}

// BROKEN_MEMORYNOPASSWORD: the memory pair under one fixed password.
[[maybe_unused]] const char16_t *memorypassword(const char16_t *password)
{
#if defined(BROKEN_MEMORYNOPASSWORD)
    return password ? u"fixed" : password;
#else
    return password;
#endif
}

} // namespace

int32_t encodeMemory_qv(const uint8_t *input, uint8_t *output, uint32_t length, const char16_t *password,
                        qv_progress callback)
{
#if defined(BROKEN_CRASHESONNULL)
    // The check the header asks for, done by reading the password first.
    if (isempty(password) && !password)
        return QV_INVALID_PARAMETER;
#endif
#if defined(BROKEN_XORMEMORY)
    return xorred(input, output, length, password, callback);
#endif
    return real().encodeMemory_qv(input, output, length, memorypassword(password), progressfor(callback));
}

int32_t decodeMemory_qv(const uint8_t *input, uint8_t *output, uint32_t length, const char16_t *password,
                        qv_progress callback)
{
#if defined(BROKEN_XORMEMORY)
    return xorred(input, output, length, password, callback);
#endif
    return real().decodeMemory_qv(input, output, length, memorypassword(password), progressfor(callback));
}
