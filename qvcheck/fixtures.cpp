// SPDX-License-Identifier: GPL-3.0-or-later
#include "fixtures.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace qvcheck {

// Bytes left over in word carry into the next call, so filling 3 and then 5 bytes gives the same
// run as filling 8 at once.
void contentstream::fill(uint8_t *out, size_t size)
{
    for (size_t i = 0; i < size; ++i) {
        if (left == 0) {
            // splitmix64: cheap, and no two seeds share a run of bytes.
            uint64_t z = state += 0x9E3779B97F4A7C15ull;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            word = z ^ (z >> 31);
            left = 8;
        }
        // Lowest byte first by shifting, so the content is the same whatever the machine's byte
        // order.
        out[i] = static_cast<uint8_t>(word);
        word >>= 8;
        --left;
    }
}

bytes content(size_t size, uint64_t seed)
{
    bytes out(size);
    contentstream(seed).fill(out.data(), size);
    return out;
}

bytes readfile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as empty, the same as a file with no bytes.
    return in ? bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) : bytes{};
}

void writefile(const std::filesystem::path &path, const bytes &data)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(data.data()), static_cast<std::streamsize>(data.size()));
    // The flush pushes buffered bytes out while a failure can still be thrown; a failed open or
    // write shows here too, as the stream keeps its error state.
    if (!out.flush())
        throw std::runtime_error("cannot write " + path.filename().string());
}

std::vector<std::string> entries(const std::filesystem::path &folder)
{
    std::vector<std::string> names;
    std::error_code error;
    // With the error code, a folder that cannot be opened gives an empty list rather than an
    // exception.
    for (const auto &entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    // The order of a directory listing is unspecified; sorting makes two lists comparable.
    std::sort(names.begin(), names.end());
    return names;
}

std::string joined(const std::vector<std::string> &names)
{
    std::string out;
    for (const auto &name : names)
        out += (out.empty() ? "" : " ") + name;
    return out.empty() ? "nothing" : out;
}

std::string modetext(unsigned mode)
{
    char text[8];
    // The mask drops the file type bits: 0100644 becomes "0644".
    std::snprintf(text, sizeof text, "%04o", mode & 07777u);
    return text;
}

std::string compared(const bytes &got, const bytes &wanted)
{
    if (got == wanted)
        return "same bytes";
    if (got.size() != wanted.size())
        return std::to_string(got.size()) + " bytes of " + std::to_string(wanted.size());
    // The sizes are equal here, so mismatch stays within both; the position counts from 0.
    const auto at = std::mismatch(got.begin(), got.end(), wanted.begin()).first - got.begin();
    return "differs at byte " + std::to_string(at);
}

namespace {
// The callback has no user data: the record of the call that runs now.
progressrecord *current = nullptr;
} // namespace

qv_progress progressrecord::callback()
{
    // The lambda can capture nothing and reaches the record through current: the record must
    // outlive the call, and a later callback() on another record takes its place.
    current = this;
    caller = std::this_thread::get_id();
    return [](uint64_t done, uint64_t total, qv_bool *cancel) {
        const auto entered = std::chrono::steady_clock::now();
        progressrecord &record = *current;
        const bool stop = record.cancelwhen && record.cancelwhen(done, total);
        // Recorded before during runs, so that hook finds its own call already in the list.
        record.calls.push_back({done, total, stop});
        if (std::this_thread::get_id() != record.caller)
            record.otherthread = true;
        if (record.during)
            record.during(done, total);
        if (record.delay.count() > 0)
            std::this_thread::sleep_for(record.delay);
        *cancel = stop ? 1 : 0;
        record.incalls += std::chrono::steady_clock::now() - entered;
    };
}

std::string progressrecord::shape(uint64_t total) const
{
    if (calls.empty())
        return "no progress call";
    if (otherthread)
        return "called on another thread";
    if (calls.front().done != 0)
        return "first done " + std::to_string(calls.front().done);
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].total != total)
            return "total " + std::to_string(calls[i].total) + " of " + std::to_string(total);
        // Equal values in a row pass, only a drop is reported: 0, 60, 40 gives "back from 60 to
        // 40".
        if (i > 0 && calls[i].done < calls[i - 1].done)
            return "back from " + std::to_string(calls[i - 1].done) + " to " + std::to_string(calls[i].done);
    }
    if (calls.back().done != total)
        return "last done " + std::to_string(calls.back().done) + " of " + std::to_string(total);
    return "from 0 to total, never back";
}

bool progressrecord::stoppedatcancel() const
{
    const auto first = std::find_if(calls.begin(), calls.end(), [](const call &c) { return c.cancelled; });
    // True only when the first cancelled call is also the last one; no cancel at all gives false.
    return first != calls.end() && first + 1 == calls.end();
}

} // namespace qvcheck
