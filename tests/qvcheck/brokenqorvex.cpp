// SPDX-License-Identifier: GPL-3.0-or-later
// A library that forwards every call to the stand-in and breaks one
// promise, chosen when it is built, so that qvcheck can be shown to catch
// it. Each BROKEN_ name below is one such build; what it breaks is said
// where it does so.
#define QORVEX_BUILDING
#include "bytestream.h"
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
#include <tuple>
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
using bufferstream = qv::bytestream<bytes>;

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

// The stream pair's encode through samesalt: made into a stream of the
// wrapper's own, then written to the caller's.
[[maybe_unused]] int32_t samesaltstream(qv_stream **input, qv_stream **output, const char16_t *password,
                                        qv_progress callback)
{
    if (!input || !*input || !output || !*output || *input == *output || !(*output)->write || !password)
        return real().encodeStream_qv(input, output, password, callback);
    bufferstream made;
    qv_stream *into = &made;
    const int32_t rc = real().encodeStream_qv(input, &into, password, callback);
    if (rc == QV_SUCCESS) {
        const bytes out = samesalt(readall(*input), password, made.bytes);
        if ((*output)->write(*output, out.data(), int64_t(out.size())) != int64_t(out.size()))
            return QV_DISK_FULL;
    }
    return rc;
}

// What a careless library leaves behind: some bytes under the output's name.
[[maybe_unused]] void writepartial(const char16_t *path)
{
    const char text[] = "partial output";
    writeall(pathof(path), bytes(text, text + sizeof text - 1));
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

// BROKEN_PROGRESSBACK: the second report that lies between the ends goes
// back to half of the one before. The reports of done 0 while the key is
// derived, as many as it takes, do not count.
qv_progress s_callback = nullptr;
uint64_t s_calls = 0, s_lastdone = 0;

[[maybe_unused]] void backonce(uint64_t done, uint64_t total, qv_bool *cancel)
{
    if (done > 0 && done < total && ++s_calls == 2)
        done = s_lastdone / 2;
    s_lastdone = done;
    s_callback(done, total, cancel);
}

// BROKEN_CANCELIGNORED: a cancel is noted but not obeyed: the call does
// all its work, writes its output, and only then answers QV_CANCELLED.
bool s_cancelasked = false;

[[maybe_unused]] void ignorecancel(uint64_t done, uint64_t total, qv_bool *cancel)
{
    s_callback(done, total, cancel);
    s_cancelasked = s_cancelasked || *cancel;
    *cancel = 0;
}

// BROKEN_PROGRESSSHORT: the report at the total is left out, so that the
// last one stops short of it.
[[maybe_unused]] void shortofend(uint64_t done, uint64_t total, qv_bool *cancel)
{
    if (done > 0 && done == total)
        *cancel = 0;
    else
        s_callback(done, total, cancel);
}

// BROKEN_CANCELNOTZEROED: a cancel at a report while the key is derived
// (done 0, after the first) leaves the memory output holding the input.
uint64_t s_reports = 0;
bool s_cancelinkdf = false;

[[maybe_unused]] void notecancel(uint64_t done, uint64_t total, qv_bool *cancel)
{
    s_callback(done, total, cancel);
    s_cancelinkdf = s_cancelinkdf || (*cancel && done == 0 && s_reports > 0);
    ++s_reports;
}

[[maybe_unused]] qv_progress progressfor(qv_progress callback)
{
    s_cancelasked = false;
    s_reports = 0;
    s_cancelinkdf = false;
    if (!callback)
        return callback;
    s_callback = callback;
#if defined(BROKEN_PROGRESSBACK)
    s_calls = 0;
    return backonce;
#elif defined(BROKEN_CANCELIGNORED)
    return ignorecancel;
#elif defined(BROKEN_PROGRESSSHORT)
    return shortofend;
#elif defined(BROKEN_CANCELNOTZEROED)
    return notecancel;
#else
    return callback;
#endif
}

// BROKEN_COARSEDELETE, which breaks nothing: its delete reports at the
// ends, and between them only once it has worked 30 ms, the header's
// interval, its callback's time left out: as one that overwrites in 64 MiB
// pieces does for a small file. The middle report that it owes comes at
// the latest just before the last, so that it conforms however fast the
// machine runs.
struct coarsereports
{
    using clock = std::chrono::steady_clock;
    qv_progress callback = nullptr;
    clock::time_point start;
    clock::duration incallback{};
    uint64_t lastmiddle = 0;
    bool middlegiven = false;

    bool owed() const { return clock::now() - start - incallback >= std::chrono::milliseconds(30); }
    void call(uint64_t done, uint64_t total, qv_bool *cancel)
    {
        const auto before = clock::now();
        callback(done, total, cancel);
        incallback += clock::now() - before;
    }
};
coarsereports s_coarse;

[[maybe_unused]] void endsonly(uint64_t done, uint64_t total, qv_bool *cancel)
{
    coarsereports &c = s_coarse;
    *cancel = 0;
    if (done > 0 && done < total) {
        c.lastmiddle = done;
        if (!c.owed())
            return;
    } else if (done == total && !c.middlegiven && c.lastmiddle > 0 && c.owed()) {
        c.call(c.lastmiddle, total, cancel);
        c.middlegiven = true;
        if (*cancel)
            return;
    }
    c.middlegiven = c.middlegiven || (done > 0 && done < total);
    c.call(done, total, cancel);
}

[[maybe_unused]] qv_progress deleteprogress(qv_progress callback)
{
#if defined(BROKEN_COARSEDELETE)
    if (callback) {
        s_coarse = {callback, coarsereports::clock::now(), {}, 0, false};
        return endsonly;
    }
#endif
    return progressfor(callback);
}

// BROKEN_SHALLOWMEMORY: the memory pair's byte 0 under a fixed keystream,
// and every other byte XORed with a keystream that only byte 0 chooses: a
// change at byte 0 reaches every byte, one later reaches only itself.
[[maybe_unused]] void shallowmemory(bool encodes, const uint8_t *input, uint8_t *output, uint32_t length,
                                    const char16_t *password)
{
    if (length == 0)
        return;
    bytes chooser(size_t(length) + 1, 0), fixed(size_t(length) + 1), stream(size_t(length) + 1);
    real().encodeMemory_qv(chooser.data(), fixed.data(), length, password, nullptr);
    output[0] = input[0] ^ fixed[0];
    chooser[0] = encodes ? input[0] : output[0];
    real().encodeMemory_qv(chooser.data(), stream.data(), length, password, nullptr);
    for (uint32_t i = 1; i < length; ++i)
        output[i] = input[i] ^ stream[i];
}

// BROKEN_SCRATCHWATCHED, which breaks nothing: a path inside a run's
// scratch folder (qvcheck-*) must find there its own case's folder alone,
// else the call answers a code that the header does not list: the case
// after one whose folder stayed fails.
constexpr int32_t outlived = 0x20000001;

[[maybe_unused]] bool aloneinscratch(const char16_t *path)
{
    if (!path)
        return true;
    for (std::filesystem::path folder = pathof(path); folder.has_relative_path();
         folder = folder.parent_path()) {
        const std::filesystem::path run = folder.parent_path();
        if (run.filename().string().starts_with("qvcheck-")) {
            std::error_code error;
            for (const auto &entry : std::filesystem::directory_iterator(run, error))
                if (entry.path().filename() != folder.filename())
                    return false;
            return true;
        }
    }
    return true;
}

// A careless null check: it reads first. Out of the sanitizer's sight, so
// that the read crashes as it would in a release build.
[[maybe_unused]] __attribute__((no_sanitize_undefined)) bool isempty(const char16_t *text)
{
    return *static_cast<const volatile char16_t *>(text) == 0;
}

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

// The names the file has. Asked of Windows itself there: its
// std::filesystem::hard_link_count gives 1 for every file.
[[maybe_unused]] uintmax_t linkcount(const std::filesystem::path &file, std::error_code &error)
{
#if defined(_WIN32)
    const HANDLE handle = CreateFileW(file.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle, &information);
    if (handle != INVALID_HANDLE_VALUE)
        CloseHandle(handle);
    if (!known)
        error = std::make_error_code(std::errc::no_such_file_or_directory);
    return known ? information.nNumberOfLinks : 0;
#else
    return std::filesystem::hard_link_count(file, error);
#endif
}

// BROKEN_DELETENOOVERWRITE and BROKEN_DELETELINKED, in place of the
// stand-in's delete; false when it is the stand-in's turn.
[[maybe_unused]] bool deleteinstead([[maybe_unused]] const char16_t *path,
                                    [[maybe_unused]] qv_progress callback)
{
#if defined(BROKEN_DELETENOOVERWRITE) || defined(BROKEN_DELETELINKED)
    std::error_code error;
    const auto file = path ? pathof(path) : std::filesystem::path();
    const uintmax_t links = path ? linkcount(file, error) : 0;
    if (!path || error)
        return false;
#endif
#if defined(BROKEN_DELETENOOVERWRITE)
    // Removed as it is: the content stays on the device.
    if (links == 1) {
        const uint64_t size = std::filesystem::file_size(file, error);
        qv_bool cancel = 0;
        if (callback)
            callback(0, size, &cancel);
        if (callback)
            callback(size, size, &cancel);
        std::filesystem::remove(file, error);
        return true;
    }
#endif
#if defined(BROKEN_DELETELINKED)
    // A file with other names is overwritten for all of them.
    if (links > 1) {
        writeall(file, bytes(size_t(std::filesystem::file_size(file, error)), 0));
        std::filesystem::remove(file, error);
        return true;
    }
#endif
    return false;
}

// BROKEN_PASSWORDCUT: a password cut to its first 64 code units, as into a
// fixed buffer. BROKEN_PASSWORDLOWERED: its ASCII letters lower-cased.
// BROKEN_PASSWORDSURROGATES: its unpaired surrogates left out instead of
// becoming U+FFFD.
[[maybe_unused]] const char16_t *passwordfor(const char16_t *password, std::u16string &keep)
{
    if (!password)
        return password;
    keep = password;
#if defined(BROKEN_PASSWORDCUT)
    if (keep.size() > 64)
        keep.resize(64);
#endif
#if defined(BROKEN_PASSWORDSURROGATES)
    // U+FFFD where each unpaired surrogate stood, then those left out.
    const std::u16string marked = mended(password);
    keep.clear();
    for (size_t i = 0; i < marked.size(); ++i)
        if (marked[i] != u'\xFFFD' || password[i] == u'\xFFFD')
            keep.push_back(marked[i]);
#endif
#if defined(BROKEN_PASSWORDLOWERED)
    for (char16_t &c : keep)
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
#endif
    return keep.c_str();
}

// The whole encoded input of a decode, a file's or a stream's.
[[maybe_unused]] bytes inputof(const char16_t *path)
{
    return path ? readall(pathof(path)) : bytes{};
}

[[maybe_unused]] bytes inputof(qv_stream **input)
{
    return input && *input ? readall(*input) : bytes{};
}

// The Argon2id cost that an encoded header asks for, in the stand-in's
// format: memory, passes and lanes at 102, 106 and 110.
struct kdfcost
{
    uint32_t memorykib = 0, passes = 0, lanes = 0;
};

[[maybe_unused]] kdfcost costof(const bytes &e)
{
    const auto at = [&e](size_t i) {
        return uint32_t(e[i]) | uint32_t(e[i + 1]) << 8 | uint32_t(e[i + 2]) << 16 | uint32_t(e[i + 3]) << 24;
    };
    return e.size() < prefix ? kdfcost{} : kdfcost{at(102), at(106), at(110)};
}

// BROKEN_LIMITLATE: a header past the limits is refused only after the
// time a key takes, reported as a derivation is, with done 0.
[[maybe_unused]] int32_t refusedlate(qv_progress callback, uint64_t total)
{
    qv_bool cancel = 0;
    for (int report = 0; callback && report < 5; ++report) {
        callback(0, total, &cancel);
        if (cancel)
            return QV_CANCELLED;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    return QV_INVALID_DATA;
}

// What the build breaks, around the stand-in's call forward: its arguments
// changed before, the call left out, or its result changed after.
template <qv::entrypoint which, class Forward, class... Arguments>
auto broken(Forward forward, Arguments... arguments) -> decltype(forward(arguments...))
{
    [[maybe_unused]] constexpr auto info = qv::infoof(which);
    [[maybe_unused]] constexpr bool files = info.family == qv::family::file;
    [[maybe_unused]] constexpr bool fileoutput = files && info.direction != qv::direction::remove;
    [[maybe_unused]] constexpr bool decodes = info.direction == qv::direction::decode;
    [[maybe_unused]] constexpr size_t callback = sizeof...(Arguments) - 1, password = callback - 1;
    const std::tuple<Arguments...> given(arguments...);
    std::tuple<Arguments...> passed = given;
    std::u16string keepsource, keepdestination;
#if defined(BROKEN_SCRATCHWATCHED)
    if constexpr (files)
        if (!aloneinscratch(std::get<0>(given)))
            return outlived;
#endif
    if constexpr (files)
        std::get<0>(passed) = pathfor(std::get<0>(given), keepsource);
    if constexpr (fileoutput)
        std::get<1>(passed) = pathfor(std::get<1>(given), keepdestination);
    if constexpr (info.direction == qv::direction::remove) {
        std::get<callback>(passed) = deleteprogress(std::get<callback>(given));
        if (deleteinstead(std::get<0>(given), std::get<callback>(given)))
            return QV_SUCCESS;
    } else {
        std::get<callback>(passed) = progressfor(std::get<callback>(given));
    }
    if constexpr (info.family == qv::family::memory) {
#if defined(BROKEN_CRASHESONNULL)
        // The check the header asks for, done by reading the password first.
        if constexpr (which == qv::entrypoint::encodeMemory_qv)
            if (isempty(std::get<password>(given)) && !std::get<password>(given))
                return QV_INVALID_PARAMETER;
#endif
#if defined(BROKEN_XORMEMORY)
        return std::apply(xorred, given);
#endif
        std::get<password>(passed) = memorypassword(std::get<password>(given));
    }
#if defined(BROKEN_FIXEDSALT)
    if constexpr (which == qv::entrypoint::encodeStream_qv)
        return samesaltstream(std::get<0>(given), std::get<1>(given), std::get<password>(given),
                              std::get<callback>(given));
#endif

#if defined(BROKEN_PASSWORDCUT) || defined(BROKEN_PASSWORDLOWERED) || defined(BROKEN_PASSWORDSURROGATES)
    std::u16string keeppassword;
    if constexpr (info.direction != qv::direction::remove)
        std::get<password>(passed) = passwordfor(std::get<password>(passed), keeppassword);
#endif

    // The input as given: in place, the call overwrites it.
    [[maybe_unused]] bytes input;
#if defined(BROKEN_SHALLOWMEMORY)
    if constexpr (info.family == qv::family::memory)
        if (std::get<0>(given))
            input.assign(std::get<0>(given), std::get<0>(given) + std::get<2>(given));
#endif
    [[maybe_unused]] const auto start = std::chrono::steady_clock::now();
    auto rc = std::apply(forward, passed);
#if defined(BROKEN_SLOW)
    // Ten times as long, far past what a busy machine does to a timing.
    if constexpr (which == qv::entrypoint::encodefile_qv)
        std::this_thread::sleep_for(9 * (std::chrono::steady_clock::now() - start));
#endif

#if defined(BROKEN_CANCELIGNORED)
    if (s_cancelasked)
        rc = QV_CANCELLED;
#endif
#if defined(BROKEN_SHALLOWMEMORY)
    if constexpr (info.family == qv::family::memory)
        if (rc == QV_SUCCESS)
            shallowmemory(which == qv::entrypoint::encodeMemory_qv, input.data(), std::get<1>(given),
                          std::get<2>(given), std::get<password>(given));
#endif
#if defined(BROKEN_CHUNKPLUSONE)
    // A decoded file of one byte past the 1 MiB chunk loses that byte.
    if constexpr (which == qv::entrypoint::decodefile_qv)
        if (rc == QV_SUCCESS) {
            const auto destination = pathof(std::get<1>(given));
            std::error_code error;
            if (std::filesystem::file_size(destination, error) == (1u << 20) + 1)
                std::filesystem::resize_file(destination, 1u << 20, error);
        }
#endif
    if constexpr (fileoutput) {
        [[maybe_unused]] const char16_t *destination = std::get<1>(given);
#if defined(BROKEN_CANCELLEAVES)
        if (rc == QV_CANCELLED)
            writepartial(destination);
#endif
#if defined(BROKEN_MODE0644)
        // The output gets 0644 whatever it replaced.
        if (rc == QV_SUCCESS)
            std::filesystem::permissions(pathof(destination), std::filesystem::perms(0644));
#endif
#if defined(BROKEN_CHANGEIGNORED)
        // A source that changed while it was read goes unreported.
        if (rc == QV_FILE_INVALID)
            rc = QV_SUCCESS;
#endif
#if defined(BROKEN_DAMAGEWRITES)
        // A damaged input leaves a partial output.
        if (decodes && rc == QV_INVALID_DATA)
            writepartial(destination);
#endif
    }
    if constexpr (which == qv::entrypoint::encodefile_qv) {
        // Both paths are there when the call succeeded.
        if (rc == QV_SUCCESS) {
            [[maybe_unused]] const auto source = pathof(std::get<0>(given)),
                                        destination = pathof(std::get<1>(given));
#if defined(BROKEN_FIXEDSALT)
            writeall(destination, samesalt(readall(source), std::get<password>(given), readall(destination)));
#endif
#if defined(BROKEN_ENCODEEMPTIES)
            // The source is left empty.
            std::filesystem::resize_file(source, 0);
#endif
        }
    }
    if constexpr (decodes && info.family != qv::family::memory) {
#if defined(BROKEN_WRONGPASSWORD)
        // A wrong password passes.
        if (rc == QV_INVALID_PASSWORD)
            rc = QV_SUCCESS;
#endif
#if defined(BROKEN_CUTACCEPTED) || defined(BROKEN_REORDERACCEPTED)
        if (rc == QV_INVALID_DATA) {
            if constexpr (files)
                rc = acceptdamage(rc, readall(pathof(std::get<0>(given))), std::get<password>(given));
            else
                rc = acceptdamage(rc, readall(*std::get<0>(given)), std::get<password>(given));
        }
#endif
    }
#if defined(BROKEN_TRUNCATEDOK)
    // A file cut where a record ends, or after the header alone, decodes
    // with 0, as from a decoder that stops at the last whole record it finds.
    if constexpr (files && decodes)
        if (rc == QV_INVALID_DATA) {
            const bytes e = readall(pathof(std::get<0>(given)));
            if (e.size() >= prefix && (e.size() - prefix) % record == 0) {
                writepartial(std::get<1>(given));
                rc = QV_SUCCESS;
            }
        }
#endif
#if defined(BROKEN_DIESONCUT)
    // A stream of the header alone crashes the decoder, and one of the
    // minimum size never returns.
    if constexpr (which == qv::entrypoint::decodeStream_qv) {
        qv_stream *input = *std::get<0>(given);
        const int64_t size = input->size(input);
        if (size == QV_FILEHEADER_LENGTH)
            rc = isempty(nullptr);
        while (size == QV_MINIMUM_ENCODED_SIZE)
            std::this_thread::sleep_for(std::chrono::hours(1));
    }
#endif
#if defined(BROKEN_LANESABOVE8)
    // A header that asks for more than 8 lanes is taken as damaged.
    if constexpr (decodes && info.family != qv::family::memory)
        if (rc == QV_INVALID_PASSWORD && costof(inputof(std::get<0>(given))).lanes > 8)
            rc = QV_INVALID_DATA;
#endif
#if defined(BROKEN_LIMITLATE)
    if constexpr (decodes && info.family != qv::family::memory)
        if (rc == QV_INVALID_DATA) {
            const bytes e = inputof(std::get<0>(given));
            const kdfcost k = costof(e);
            if (k.memorykib > QV_KDF_MAXIMUM_MEMORY_KIB || k.passes > QV_KDF_MAXIMUM_PASSES ||
                k.lanes > QV_KDF_MAXIMUM_LANES)
                rc = refusedlate(std::get<callback>(given), e.size());
        }
#endif
#if defined(BROKEN_MEMORYTAILPAST)
    // An encode whose length ends one short of a 16-byte block writes the
    // byte after it.
    if constexpr (which == qv::entrypoint::encodeMemory_qv)
        if (rc == QV_SUCCESS && std::get<2>(given) % 16 == 15)
            std::get<1>(given)[std::get<2>(given)] ^= 0xFF;
#endif
#if defined(BROKEN_CANCELNOTZEROED)
    if constexpr (info.family == qv::family::memory)
        if (rc == QV_CANCELLED && s_cancelinkdf && std::get<0>(given) != std::get<1>(given))
            std::copy(std::get<0>(given), std::get<0>(given) + std::get<2>(given), std::get<1>(given));
#endif
#if defined(BROKEN_MEMORYOVERRUN)
    // The byte after the length is written.
    if constexpr (which == qv::entrypoint::decodeMemory_qv)
        std::get<1>(given)[std::get<2>(given)] = 0;
#endif
#if defined(BROKEN_HANGS)
    // A missing file, and the delete never returns.
    if constexpr (info.direction == qv::direction::remove)
        while (rc == QV_FILE_NOT_FOUND)
            std::this_thread::sleep_for(std::chrono::hours(1));
#endif
    return rc;
}

} // namespace

// Each entry point goes through broken() to the stand-in's; BROKEN_LACKSDELETE
// leaves out the one that removes.
#define BROKEN_DEFINE(name, result, parameters, arguments)                                                   \
    result name parameters                                                                                   \
    {                                                                                                        \
        return broken<qv::entrypoint::name>([](auto... a) { return real().name(a...); },                     \
                                            BROKEN_EXPAND arguments);                                        \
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
