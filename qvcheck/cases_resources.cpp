// SPDX-License-Identifier: GPL-3.0-or-later
// What a call does with the process's memory: with too little address
// space for the key derivation's 64 MiB, every entry point that derives a
// key answers 8 and leaves no output; with enough, the 64 MiB stay mapped
// for the next call of that cost, which maps no more; and once the calls
// are over no copy of the password's UTF-8 form is left anywhere; and the
// locked memory of the secure pool does not grow with calls or loads.
#include "operations.h"

#include <algorithm>
#include <random>

#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>

#include <dlfcn.h>
#include <fcntl.h>

#include <fstream>
#include <sstream>
#endif

namespace qvcheck {

namespace {

namespace fs = std::filesystem;

#if defined(__linux__)
// The address space the process has mapped now, from /proc/self/statm.
size_t mappedbytes()
{
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0;
    statm >> pages;
    return pages * size_t(sysconf(_SC_PAGESIZE));
}

// The address space limited to what is mapped and headroom more while it
// lives, for the buffers of a small call but not for 64 MiB at once.
class addresslimit
{
public:
    explicit addresslimit(size_t headroom)
    {
        getrlimit(RLIMIT_AS, &saved);
        rlimit lowered = saved;
        lowered.rlim_cur = rlim_t(mappedbytes() + headroom);
        set = setrlimit(RLIMIT_AS, &lowered) == 0;
    }
    addresslimit(const addresslimit &) = delete;
    addresslimit &operator=(const addresslimit &) = delete;
    ~addresslimit() { setrlimit(RLIMIT_AS, &saved); }
    bool held() const { return set; }

private:
    rlimit saved{};
    bool set = false;
};
#endif

// What a failed call left: a file call nothing but its source in the
// folder, a stream call nothing written, a memory call zeroes.
[[maybe_unused]] std::string leftover(context &c, qv::entrypoint op, const callresult &result)
{
    switch (qv::infoof(op).family) {
    case qv::family::file: {
        std::error_code error;
        for (const fs::directory_entry &entry : fs::directory_iterator(c.folder, error))
            if (entry.path().filename() != "source")
                return ", left " + entry.path().filename().string();
        return "";
    }
    case qv::family::stream:
        return result.output.empty() ? "" : ", wrote " + std::to_string(result.output.size()) + " bytes";
    case qv::family::memory:
        return std::all_of(result.output.begin(), result.output.end(), [](uint8_t b) { return b == 0; })
                   ? ""
                   : ", output not zero";
    }
    return "";
}

// 32 MiB: the stand-in's buffers for one small call and its threads fit,
// the 64 MiB of the key derivation do not.
constexpr size_t headroom = size_t(32) << 20;

observation outofmemory(context &c, qv::entrypoint op)
{
#if defined(__linux__)
    if (sanitized)
        return {"", "", "AddressSanitizer's shadow leaves no address space limit to set"};
    // Made before the limit: the call alone runs short.
    const bytes input = smallinput(c, op);
    callresult result;
    {
        const addresslimit limit(headroom);
        if (!limit.held())
            return {"", "", "the address space limit could not be lowered"};
        result = invoke(c, op, input, nullptr);
    }
    return {code(result.rc) + leftover(c, op, result), "", ""};
#else
    (void)c;
    (void)op;
    return {"", "", "a process's address space is limited on Linux only"};
#endif
}

#if defined(__linux__)
// Address ranges, [first, second), in address order.
using ranges = std::vector<std::pair<uintptr_t, uintptr_t>>;

// The process's private anonymous memory that may be written, adjacent
// mappings joined: the kernel may merge them or not, which says nothing.
ranges anonymouswritable()
{
    ranges found;
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        std::istringstream fields(line);
        std::string span, perms, offset, device, inode, path;
        fields >> span >> perms >> offset >> device >> inode >> path;
        if (perms != "rw-p" || inode != "0" || !path.empty())
            continue;
        const size_t dash = span.find('-');
        const uintptr_t first = std::stoull(span.substr(0, dash), nullptr, 16),
                        second = std::stoull(span.substr(dash + 1), nullptr, 16);
        if (!found.empty() && found.back().second == first)
            found.back().second = second;
        else
            found.emplace_back(first, second);
    }
    return found;
}

// How many stretches of at least 64 MiB now has that then had not. A
// thread stack is far smaller, and its guard page parts it from the next.
size_t newlarge(const ranges &then, const ranges &now)
{
    constexpr uintptr_t large = uintptr_t(64) << 20;
    size_t count = 0;
    for (const auto &[first, second] : now) {
        uintptr_t from = first;
        for (const auto &[oldfirst, oldsecond] : then) {
            if (oldsecond <= from || oldfirst >= second)
                continue;
            count += oldfirst > from && oldfirst - from >= large;
            from = std::max(from, oldsecond);
        }
        count += second > from && second - from >= large;
    }
    return count;
}
#endif

const char *keptonce = "1 new 64 MiB mapping after the first call, none after the second";

observation kdfkept(context &c)
{
#if defined(__linux__)
    if (sanitized)
        return {"", "", "AddressSanitizer maps memory of its own for the case's process"};
    const bytes input = content(1000, 41);
    bytes output(input.size() + 1);
    const auto call = [&] {
        return c.qv.encodeMemory_qv(input.data(), output.data(), uint32_t(input.size()), c.password.c_str(),
                                    nullptr);
    };
    const ranges before = anonymouswritable();
    const int32_t first = call();
    const ranges afterfirst = anonymouswritable();
    const int32_t second = call();
    const ranges aftersecond = anonymouswritable();
    if (first != QV_SUCCESS || second != QV_SUCCESS)
        return {code(first) + ", " + code(second), "", ""};
    const size_t kept = newlarge(before, afterfirst), more = newlarge(afterfirst, aftersecond);
    if (kept == 1 && more == 0)
        return {keptonce, "", ""};
    return {std::to_string(kept) + " new 64 MiB mappings after the first call, " + std::to_string(more) +
                " after the second",
            "", ""};
#else
    (void)c;
    return {"", "", "the mappings are read from /proc, on Linux only"};
#endif
}

#if defined(__linux__)
// Whether the UTF-8 form of an ASCII text is in a readable mapping of the
// process, read through /proc/self/mem. The text is compared as it is, in
// UTF-16, so that this search makes no UTF-8 copy of its own.
bool inmemory(const std::u16string &text)
{
    const int mem = open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    if (mem < 0)
        return false;
    const auto same = [](uint8_t byte, char16_t unit) { return byte == unit; };
    std::vector<uint8_t> buffer(size_t(1) << 20);
    bool found = false;
    std::ifstream maps("/proc/self/maps");
    for (std::string line; !found && std::getline(maps, line);) {
        std::istringstream fields(line);
        std::string span, perms, offset, device, inode, path;
        fields >> span >> perms >> offset >> device >> inode >> path;
        if (perms[0] != 'r' || path == "[vvar]" || path == "[vsyscall]")
            continue;
        const size_t dash = span.find('-');
        const uintptr_t first = std::stoull(span.substr(0, dash), nullptr, 16),
                        second = std::stoull(span.substr(dash + 1), nullptr, 16);
        // Pieces that overlap by the text's length, so that none is cut.
        for (uintptr_t at = first; !found && at < second; at += buffer.size() - text.size()) {
            const ssize_t got =
                pread(mem, buffer.data(), std::min<uintptr_t>(buffer.size(), second - at), off_t(at));
            if (got <= 0)
                break;
            const auto end = buffer.begin() + got;
            found = std::search(buffer.begin(), end, text.begin(), text.end(), same) != end;
        }
    }
    close(mem);
    return found;
}
#endif

const char *wiped = "0, 0, 0, no UTF-8 copy of the password left";

// A long random password, its UTF-8 form never made here: one that the
// process cannot hold by chance, or through qvcheck.
observation passwordwiped(context &c)
{
#if defined(__linux__)
    if (sanitized)
        return {"", "", "AddressSanitizer's shadow is too large a mapping to read"};
    const std::u16string alphabet = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::mt19937 random(std::random_device{}());
    std::u16string password(48, u' ');
    for (char16_t &unit : password)
        unit = alphabet[random() % alphabet.size()];
    const bytes input = content(1000, 42);
    bytes output(input.size() + 1);
    const int32_t memory =
        c.qv.encodeMemory_qv(input.data(), output.data(), uint32_t(input.size()), password.c_str(), nullptr);
    memorystream plain(input), encoded;
    qv_stream *in = &plain, *out = &encoded;
    const int32_t encoding = c.qv.encodeStream_qv(&in, &out, password.c_str(), nullptr);
    memorystream again(encoded.bytes), decoded;
    in = &again;
    out = &decoded;
    const int32_t decoding = c.qv.decodeStream_qv(&in, &out, password.c_str(), nullptr);
    return {code(memory) + ", " + code(encoding) + ", " + code(decoding) +
                (inmemory(password) ? ", the password's UTF-8 form left in memory"
                                    : ", no UTF-8 copy of the password left"),
            "", ""};
#else
    (void)c;
    return {"", "", "the process's memory is read through /proc, on Linux only"};
#endif
}

#if defined(__linux__)
// The process's locked memory, VmLck of /proc/self/status, in KiB.
size_t lockedkib()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmLck:", 0) == 0)
            return std::stoul(line.substr(6));
    return 0;
}

// One call of encodeMemory_qv through a copy of the library under another
// name, which the system loads afresh, and unloaded after; -1 when the copy
// cannot be loaded.
int64_t callthroughcopy(context &c, const fs::path &original, const char *name)
{
    const fs::path copy = c.file(name);
    std::error_code error;
    fs::copy_file(original, copy, error);
    void *handle = error ? nullptr : dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return -1;
    const auto call = reinterpret_cast<decltype(&::encodeMemory_qv)>(dlsym(handle, "encodeMemory_qv"));
    int64_t rc = -1;
    if (call) {
        bytes output(2);
        const uint8_t input = 1;
        rc = call(&input, output.data(), 1, c.password.c_str(), nullptr);
    }
    dlclose(handle);
    return rc;
}
#endif

const char *poolonce = "locked memory as after the first call";

// The pool is set up at the first call: later calls, and calls through the
// library loaded again, lock no more.
observation poolsetonce(context &c)
{
#if defined(__linux__)
    if (sanitized)
        return {"", "", "under AddressSanitizer mlock locks nothing: there is no locked memory to count"};
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void *>(c.qv.encodeMemory_qv), &info) || !info.dli_fname)
        return {"", "", "the library's file could not be found from its entry point"};
    const fs::path original = info.dli_fname;
    bytes output(2);
    const uint8_t input = 1;
    const auto call = [&] {
        return c.qv.encodeMemory_qv(&input, output.data(), 1, c.password.c_str(), nullptr);
    };
    const int32_t first = call();
    const size_t afterfirst = lockedkib();
    std::string codes = code(first);
    for (int i = 0; i < 3; ++i)
        codes += ", " + code(call());
    for (const char *name : {"copy1", "copy2"})
        codes += ", " + code(callthroughcopy(c, original, name));
    const size_t afterall = lockedkib();
    if (codes.find_first_not_of("0, ") != std::string::npos)
        return {codes, "", ""};
    return {afterall <= afterfirst ? poolonce
                                   : std::to_string(afterall - afterfirst) + " KiB more locked after 5 calls",
            std::to_string(afterfirst) + " KiB locked", ""};
#else
    (void)c;
    return {"", "", "the locked memory is read from /proc, on Linux only"};
#endif
}

} // namespace

void addresourcecases(std::vector<testcase> &table)
{
    for (const operationrow &row : operations()) {
        if (!deriveskey(row.op))
            continue;
        table.push_back({"outofmemory." + row.id,
                         row.label + ", address space short of 64 MiB",
                         "8",
                         row.needs,
                         "",
                         [op = row.op](context &c) { return outofmemory(c, op); },
                         {"codes.notenoughmemory"}});
    }
    table.push_back({"memory.kdfkept",
                     "memory, the key derivation's 64 MiB kept for the next call",
                     keptonce,
                     {"encodeMemory_qv"},
                     "",
                     kdfkept,
                     {"memory.kdfkept"}});
    table.push_back({"memory.wiped",
                     "memory, no copy of the password left after the calls",
                     wiped,
                     {"encodeMemory_qv", "encodeStream_qv", "decodeStream_qv"},
                     "",
                     passwordwiped,
                     {"memory.wiped"}});
    table.push_back({"memory.pool",
                     "memory, locked memory after more calls and loads",
                     poolonce,
                     {"encodeMemory_qv"},
                     "",
                     poolsetonce,
                     {"memory.pool"}});
}

} // namespace qvcheck
