// SPDX-License-Identifier: GPL-3.0-or-later
// The calls of a comparison, each made in a child process with one build:
// an encode into a file that the other build then decodes, or a round trip
// with the time of each of its two calls.
#pragma once

#include "cases.h"

#include <optional>

namespace qvcheck {

struct comparetask
{
    enum class kind
    {
        encode,
        decode,
        time
    };
    kind what;
    qv::family family;
    size_t bytes;
    // The encoded form that an encode writes and a decode reads.
    std::filesystem::path exchange;

    // As a child started with comparetaskoption gets it.
    std::string text() const;
    static std::optional<comparetask> parse(const std::string &text);
};

// An encode answers its code; a decode its code and, for 0, how the bytes
// compare with the plain input; a time "ENCODE DECODE" in seconds, or
// "failed: " and why. Throws when the task's files cannot be written.
std::string runtask(context &c, const comparetask &t);

// The entry point of a family and a direction.
qv::entrypoint entrypointof(qv::family family, qv::direction direction);

// "file", "stream", "memory".
const char *familyname(qv::family family);

} // namespace qvcheck
