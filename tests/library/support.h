// SPDX-License-Identifier: GPL-3.0-or-later
// Fixtures shared by the library's tests, on its C header alone: calls of
// any entry point, a progress recorder, an in-memory stream, a lock held by
// another process and a child process to run a call in.
#pragma once

#include "bytestream.h"
#include "fixture.h"
#include "format.h"
#include "lockholder.h"
#include "qorvex.h"
#include "qorvexentrypoints.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace support {

using fixture::bytes;

constexpr int64_t chunk = qv::format::defaultchunk;
constexpr int64_t prefix = qv::format::prefixlength;
constexpr int64_t tag = qv::format::taglength;

// What one call of any entry point works on: files by path (a delete uses
// only the source), streams, or memory.
struct callinputs
{
    std::u16string source;
    std::u16string destination;
    qv_stream *input = nullptr;
    qv_stream *output = nullptr;
    const uint8_t *in = nullptr;
    uint8_t *out = nullptr;
    uint32_t length = 0;
    std::u16string password;
    qv_progress callback = nullptr;
};
int call(qv::entrypoint which, callinputs &inputs);

// The file operations by their entry points under one password, for tables
// of cases; a delete uses only the source.
constexpr int encoding = static_cast<int>(qv::entrypoint::encodefile_qv);
constexpr int decoding = static_cast<int>(qv::entrypoint::decodefile_qv);
constexpr int deleting = static_cast<int>(qv::entrypoint::deletefile_qv);
inline const std::u16string filepassword = u"pass";
int runfile(int op, const std::u16string &source, const std::u16string &destination,
            qv_progress callback = nullptr);
int runfile(int op, const std::filesystem::path &source, const std::filesystem::path &destination,
            qv_progress callback = nullptr);

// Every progress call, with a rule that may ask to stop and a delay that
// stands for a slow window redraw.
struct progresslog
{
    struct call
    {
        uint64_t done;
        uint64_t total;
    };
    std::vector<call> calls;
    std::function<bool(const progresslog &, uint64_t done, uint64_t total)> cancelwhen;
    std::chrono::milliseconds delay{0};
    std::function<void()> during;

    // The callback of the call that runs now; one progresslog at a time.
    qv_progress callback();
    // Empty when the calls start at 0, never go back nor pass the total,
    // keep one total and end at it; else what is wrong.
    std::string wellformed(uint64_t total) const;
};

// A growable in-memory stream, as the console hands them over.
using memorystream = qv::bytestream<bytes>;

// bytes as encodeStream_qv encodes them under password.
bytes encodedform(const bytes &plain, const std::u16string &password = filepassword);

// Whether bytes begin with start.
bool startswith(const bytes &whole, const bytes &start);
bytes text(const char *characters);
// The bytes of whole from at, count of them or to the end.
bytes piece(const bytes &whole, int64_t at, int64_t count = -1);
bytes joined(std::initializer_list<bytes> pieces);

// A flock(LOCK_EX) on path, taken and held by a child process until this
// object goes; held() tells whether the child got it.
class foreignlock : public testing::foreignlock
{
public:
    explicit foreignlock(const std::filesystem::path &path);
};

// True when this process can take the exclusive lock right now.
bool lockable(const std::filesystem::path &path);

// The user and group of nobody, for the calls that root makes as another.
constexpr unsigned nobody = 65534;

// Runs work in a child process and returns its result; as nobody, with no
// groups, when asked. -1 when the child could not become nobody or did not
// tell its result.
int inchild(const std::function<int()> &work, bool asnobody);

} // namespace support
