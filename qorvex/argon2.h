// SPDX-License-Identifier: GPL-3.0-or-later
// Argon2id (RFC 9106, version 0x13), one segment of one lane at a time.
//
// Written here, not taken from a library, because none at hand runs in
// the caller's memory in steps that a cancel stops: libgcrypt's gcry_kdf
// allocates and clears its own memory on the calling thread, cannot run in
// steps and cannot be cancelled; libargon2 runs its lanes on threads of its
// own that nothing stops, and Debian has no mingw build of it for the
// Windows library. BLAKE2b still comes from libgcrypt; the derived bytes are
// those of libgcrypt's Argon2id for the same inputs (tst_argon2).
#pragma once

#include "kdf.h"
#include "secret.h"

#include <gcrypt.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv::argon2 {

constexpr size_t blockbytes = 1024;
constexpr size_t taglength = 64;
constexpr uint32_t slices = 4;

struct block
{
    uint64_t words[blockbytes / 8];
};

// Where the blocks lie: each lane is lanelength blocks in one piece, cut
// into four segments.
struct geometry
{
    uint32_t memorykib;
    uint32_t passes;
    uint32_t lanes;
    uint32_t segmentlength;
    uint32_t lanelength;
    uint64_t blocks;

    explicit geometry(const kdfparams &params);
};

class instance
{
public:
    // memory holds shape.blocks blocks; they need not be cleared, as every
    // block is written before it is read.
    instance(const geometry &shape, block *memory);

    // H0 from the inputs: the password, the salt and the associated data.
    // Non-zero when libgcrypt has no BLAKE2b.
    gcry_error_t prehash(const uint8_t *password, size_t passwordlength, const uint8_t *salt,
                         size_t saltlength, const uint8_t *data, size_t datalength);
    // Fills segment slice of lane in pass, the lane's first two blocks
    // included at the very start. False when stop was seen first.
    bool fill(uint32_t pass, uint32_t slice, uint32_t lane, const std::atomic<bool> &stop);
    // The tag once every segment is filled.
    void finish(uint8_t *tag);
    // Zeroes what lane wrote.
    void wipe(uint32_t lane);

private:
    void firstblocks(uint32_t lane);

    const geometry shape;
    block *memory;
    secret h0;
    // Blocks of each lane written so far from its start: what a wipe must
    // clear, no more, so that a cancel early on touches no page anew.
    std::vector<uint64_t> reached;
};

} // namespace qv::argon2
