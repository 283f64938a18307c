// SPDX-License-Identifier: GPL-3.0-or-later
// The encoded header as docs/format.md writes it down: what qvcheck assumes
// of a build's files and streams when it mutates a header and computes its
// checksum again, so that its inputs reach the decoder behind the checksum.
#pragma once

#include "fixtures.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qvcheck::format {

// The checksum is SHA-256 of every byte before it, with no key.
constexpr size_t checksumoffset = 314;
constexpr size_t checksumlength = 32;
constexpr size_t prefixlength = checksumoffset + checksumlength;
constexpr size_t saltoffset = 114;
constexpr size_t zerooffset = 146;
constexpr size_t authenticatoroffset = 282;

// A 32-bit little-endian field of the header and the values a decoder
// accepts in it. The memory's least depends on the lanes: 8 KiB a lane.
struct field
{
    const char *name;
    size_t offset;
    uint32_t least;
    uint32_t most;
};
constexpr field version{"version", 90, 1, 1};
constexpr field cipher{"cipher", 94, 1, 1};
constexpr field chunksize{"chunk size", 98, 64, 16u << 20};
constexpr field memory{"Argon2id memory", 102, 8, QV_KDF_MAXIMUM_MEMORY_KIB};
constexpr field passes{"Argon2id passes", 106, 1, QV_KDF_MAXIMUM_PASSES};
constexpr field lanes{"Argon2id lanes", 110, 1, QV_KDF_MAXIMUM_LANES};
inline constexpr field fields[] = {version, cipher, chunksize, memory, passes, lanes};

uint32_t get32(const bytes &data, size_t at);
void put32(bytes &data, size_t at, uint32_t value);

std::array<uint8_t, 32> sha256(const uint8_t *data, size_t length);

// Whether data begins with the header text and its checksum holds.
bool sealed(const bytes &data);
// Computes the checksum of data's header again; data holds a whole header.
void reseal(bytes &data);

// The values worth trying in a field of header, other than the one it
// holds: every value in the range when there are few, else the range's ends
// and their neighbours, and values beyond it.
std::vector<uint32_t> valuesfor(const field &f, const bytes &header);

} // namespace qvcheck::format
