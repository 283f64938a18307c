// SPDX-License-Identifier: GPL-3.0-or-later
// The fuzzer's inputs: the encodings the library made, what can be seen of
// their format from outside, and the mutations made of them.
#pragma once

#include "fixtures.h"

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace qvcheck::fuzzing {

enum class target
{
    file,
    stream,
    memory
};

// The decoder an input goes to, and the file name suffix that says so.
const char *entrypointof(target to);
const char *suffixof(target to);

struct sample
{
    target to;
    bytes data;
    // "file encoding of 1000 bytes", "bit 3 of byte 400 flipped in ...".
    std::string how;
};

// What the library's own encodings show of the format.
struct structure
{
    // Bytes before the first record and the size of a full record, its tag
    // included: guessed from how the encoded size grows with the input.
    // Zero when no step was seen.
    uint64_t prefix = 0;
    uint64_t record = 0;
    uint64_t tag = 0;
    // Offsets of the 32-bit words after the header that hold the same
    // non-zero value in every encoding: fields, such as sizes.
    std::vector<size_t> fields;
    // Whether the library's encodings verify under the checksum of
    // docs/format.md (seal.h): then header mutations are sealed again.
    // Found by the parent, not serialised.
    bool resealing = false;

    std::string serialised() const;
    static structure parsed(const std::string &text);
};

// Every place where a cut is worth trying for data: the header's end, the
// minimum size, each record boundary, and either side of the last tag.
std::vector<uint64_t> boundaries(const structure &seen, uint64_t size);

// The offsets of the fields, from the file and stream encodings.
std::vector<size_t> fieldsof(const std::vector<sample> &encodings);

using generator = std::mt19937_64;

// The mutations that reach the format's edges, each tried once, in a fixed
// order: cuts at every boundary, the last and first record's bytes, the
// header, the fields, appended bytes, splices, records repeated and swapped;
// then, when resealing, every header field across and beyond its range and
// the header's other parts, each with its checksum computed again.
std::vector<std::function<sample()>> structural(const std::vector<sample> &seeds, const structure &seen);
// One to three mutations of one seed, chosen by random; when resealing,
// half of them are of the header, sealed again, their records now and then
// cut or grown.
sample mutated(const std::vector<sample> &seeds, const structure &seen, generator &random);

} // namespace qvcheck::fuzzing
