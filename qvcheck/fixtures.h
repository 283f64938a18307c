// SPDX-License-Identifier: GPL-3.0-or-later
// What the cases work with: content, files in the case's folder, an
// in-memory stream and a record of the progress calls.
#pragma once

#include "bytestream.h"
#include "qorvex.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace qvcheck {

using bytes = std::vector<uint8_t>;

// Size bytes that look random and are the same for one seed on every run.
bytes content(size_t size, uint64_t seed);
// The same bytes a piece at a time, for files too large to hold.
class contentstream
{
public:
    explicit contentstream(uint64_t seed) : state(0x9E3779B97F4A7C15ull * (seed + 1)) {}
    void fill(uint8_t *out, size_t size);

private:
    uint64_t state;
    uint64_t word = 0;
    unsigned left = 0;
};

bytes readfile(const std::filesystem::path &path);
// Throws when the file cannot be written: the case cannot be set up.
void writefile(const std::filesystem::path &path, const bytes &data);
// The names in a folder, sorted: what a call left behind.
std::vector<std::string> entries(const std::filesystem::path &folder);
std::string joined(const std::vector<std::string> &names);

// Permission bits as ls -l's octal: "0640", "3755".
std::string modetext(unsigned mode);

// "same bytes", or where the first difference lies.
std::string compared(const bytes &got, const bytes &wanted);

// A growable in-memory stream, as the console hands them over.
using memorystream = qv::bytestream<bytes>;

// Every progress call, with a rule that may answer cancel and a delay that
// stands for a slow window redraw. One record at a time is current.
struct progressrecord
{
    struct call
    {
        uint64_t done;
        uint64_t total;
        bool cancelled;
    };
    std::vector<call> calls;
    std::function<bool(uint64_t done, uint64_t total)> cancelwhen;
    std::chrono::milliseconds delay{0};
    // What a call also does, such as change a file the library reads.
    std::function<void(uint64_t done, uint64_t total)> during;
    // Whether a call came on a thread other than the one that made the record's callback.
    bool otherthread = false;
    // The time spent in the calls, measured: a loaded machine oversleeps
    // the delay, which is not the library's work.
    std::chrono::steady_clock::duration incalls{};

    qv_progress callback();
    std::thread::id caller;
    // "from 0 to total, never back" or the first fault.
    std::string shape(uint64_t total) const;
    // Whether the call that answered cancel was the last one made.
    bool stoppedatcancel() const;
};

} // namespace qvcheck
