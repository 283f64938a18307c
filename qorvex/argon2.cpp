// SPDX-License-Identifier: GPL-3.0-or-later
#include "argon2.h"

#include <gcrypt.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace qv::argon2 {

// longhash copies bytes straight into the words and finish hashes the words as they lie, so
// another byte order would give another tag.
static_assert(std::endian::native == std::endian::little, "blocks are kept as little-endian words");

namespace {

constexpr uint32_t version = 0x13;
constexpr uint32_t argon2id = 2;
constexpr size_t words = blockbytes / 8;
// A stop is seen within this many blocks, about 40 us.
constexpr uint32_t stopcheck = 32;

void put32(uint8_t *at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// BLAKE2b-512 of the pieces, one after the other. It fails only where the
// algorithm is not there (FIPS mode), which the first hash finds out.
gcry_error_t blake2b(uint8_t *digest, std::initializer_list<std::pair<const void *, size_t>> pieces)
{
    // Room for 16 pieces, with no check; prehash passes the most, seven. Empty pieces are skipped,
    // so their pointers do not reach libgcrypt.
    gcry_buffer_t buffers[16] = {};
    size_t count = 0;
    for (const auto &[data, length] : pieces)
        if (length > 0)
            buffers[count++] = {length, 0, length, const_cast<void *>(data)};
    return gcry_md_hash_buffers(GCRY_MD_BLAKE2B_512, 0, digest, buffers, static_cast<int>(count));
}

// H' for a 1024-byte output: 30 halves of chained digests and a last whole
// one, each a BLAKE2b-512.
void longhash(const uint8_t *input, size_t length, block &out)
{
    uint8_t bytes[blockbytes];
    uint8_t digest[64];
    uint8_t size[4];
    put32(size, blockbytes);
    blake2b(digest, {{size, 4}, {input, length}});
    size_t at = 0;
    // Each digest gives its first 32 bytes and is itself the next input. The loop ends at 960,
    // where the last digest's whole 64 bytes fill the block up to 1024.
    for (; at + 64 < blockbytes; at += 32) {
        std::memcpy(bytes + at, digest, 32);
        blake2b(digest, {{digest, 64}});
    }
    std::memcpy(bytes + at, digest, 64);
    std::memcpy(out.words, bytes, blockbytes);
    qv::wipe(bytes, sizeof bytes);
    qv::wipe(digest, sizeof digest);
}

uint64_t blamka(uint64_t x, uint64_t y)
{
    constexpr uint64_t low = 0xFFFFFFFF;
    return x + y + 2 * (x & low) * (y & low);
}

inline void mix(uint64_t &a, uint64_t &b, uint64_t &c, uint64_t &d)
{
    a = blamka(a, b);
    d = std::rotr(d ^ a, 32);
    c = blamka(c, d);
    b = std::rotr(b ^ c, 24);
    a = blamka(a, b);
    d = std::rotr(d ^ a, 16);
    c = blamka(c, d);
    b = std::rotr(b ^ c, 63);
}

// BLAKE2b's round without a message, on the sixteen words at v[i * step]
// taken in pairs: step 1 for a row, 8 for a column.
template <size_t pairstep> inline void round(uint64_t *v)
{
    // With pairstep 1, at(5) is v[5]; with 8 it is v[2 * 16 + 1], v[33]. The first four mixes take
    // columns of a 4 by 4 square, the last four its diagonals.
    auto at = [v](size_t i) -> uint64_t & { return v[(i / 2) * pairstep * 2 + i % 2]; };
    mix(at(0), at(4), at(8), at(12));
    mix(at(1), at(5), at(9), at(13));
    mix(at(2), at(6), at(10), at(14));
    mix(at(3), at(7), at(11), at(15));
    mix(at(0), at(5), at(10), at(15));
    mix(at(1), at(6), at(11), at(12));
    mix(at(2), at(7), at(8), at(13));
    mix(at(3), at(4), at(9), at(14));
}

// The compression G: next = P(previous ^ reference) ^ previous ^ reference,
// also XORed into what next held from the pass before.
void compress(const block &previous, const block &reference, block &next, bool overwrite)
{
    block r, kept;
    for (size_t i = 0; i < words; ++i)
        r.words[i] = previous.words[i] ^ reference.words[i];
    // The rounds below change r in place, so the XOR is kept aside. Inputs and old content are
    // read before next is written, so next may also be an input, as in nextaddresses.
    kept = r;
    if (!overwrite)
        for (size_t i = 0; i < words; ++i)
            kept.words[i] ^= next.words[i];
    for (size_t i = 0; i < 8; ++i)
        round<1>(r.words + 16 * i);
    for (size_t i = 0; i < 8; ++i)
        round<8>(r.words + 2 * i);
    for (size_t i = 0; i < words; ++i)
        next.words[i] = kept.words[i] ^ r.words[i];
}

const block zero{};

// Which block of the reference lane a block refers to: one of those already
// filled, biased towards the latest.
uint64_t referenceindex(const geometry &shape, uint32_t pass, uint32_t slice, uint32_t index, uint32_t pseudo,
                        bool samelane)
{
    const uint32_t segment = shape.segmentlength;
    // How many blocks there are to choose from. In the own lane the block just before this one is
    // left out, as compress takes it anyway. In the very first slice index is at least 2, so area
    // is at least 1.
    uint32_t area;
    if (pass == 0) {
        if (slice == 0)
            area = index - 1;
        else if (samelane)
            area = slice * segment + index - 1;
        else
            area = slice * segment + (index == 0 ? -1 : 0);
    } else {
        if (samelane)
            area = shape.lanelength - segment + index - 1;
        else
            area = shape.lanelength - segment + (index == 0 ? -1 : 0);
    }
    // Squaring favours small values, and these land near the end: with area 100, pseudo 0 picks
    // 99, while pseudo 2^31 gives 2^30 and then 99 - 25 = 74.
    uint64_t relative = (uint64_t{pseudo} * pseudo) >> 32;
    relative = area - 1 - ((area * relative) >> 32);
    // In later passes the oldest block starts the segment after this one, so the count wraps: with
    // segments of 8, slice 1 and relative 20 give (16 + 20) % 32 = 4.
    const uint64_t start = pass == 0 || slice == slices - 1 ? 0 : (slice + 1) * segment;
    return (start + relative) % shape.lanelength;
}

} // namespace

geometry::geometry(const kdfparams &params)
    : memorykib(params.memorykib), passes(params.passes), lanes(params.lanes)
{
    // Eight blocks a lane make segments of at least two, room for what firstblocks writes. The
    // division rounds down: 100 KiB and 3 lanes give segments of 8, lanes of 32 and 96 blocks.
    // lanes must not be zero.
    const uint32_t least = std::max(params.memorykib, 8 * params.lanes);
    segmentlength = least / (lanes * slices);
    lanelength = segmentlength * slices;
    blocks = uint64_t{lanelength} * lanes;
}

instance::instance(const geometry &shape, block *memory)
    : shape(shape), memory(memory), h0(64 + 8), reached(shape.lanes, 0)
{
}

// Must come before any fill, as firstblocks reads h0. Its result is the one BLAKE2b error a caller
// gets: longhash and finish drop theirs.
gcry_error_t instance::prehash(const uint8_t *password, size_t passwordlength, const uint8_t *salt,
                               size_t saltlength, const uint8_t *data, size_t datalength)
{
    uint8_t head[7 * 4], saltsize[4], keysize[4], datasize[4];
    // memorykib goes in as asked for, not rounded down to whole segments.
    const uint32_t fields[7] = {
        shape.lanes, static_cast<uint32_t>(taglength),     shape.memorykib, shape.passes, version,
        argon2id,    static_cast<uint32_t>(passwordlength)};
    for (int i = 0; i < 7; ++i)
        put32(head + 4 * i, fields[i]);
    put32(saltsize, static_cast<uint32_t>(saltlength));
    put32(keysize, 0);
    put32(datasize, static_cast<uint32_t>(datalength));
    return blake2b(h0.data(), {{head, sizeof head},
                               {password, passwordlength},
                               {saltsize, 4},
                               {salt, saltlength},
                               {keysize, 4},
                               {datasize, 4},
                               {data, datalength}});
}

void instance::firstblocks(uint32_t lane)
{
    // A copy for each call, so that lanes filled at the same time only read h0. Bytes 64 to 67
    // hold the block's number, 68 to 71 the lane.
    secret input(64 + 8);
    std::memcpy(input.data(), h0.data(), 64);
    put32(input.data() + 68, lane);
    block *start = memory + uint64_t{lane} * shape.lanelength;
    for (uint32_t i = 0; i < 2; ++i) {
        put32(input.data() + 64, i);
        longhash(input.data(), input.size(), start[i]);
    }
}

// Every lane must finish a slice before any starts the next, as references reach into other lanes'
// finished segments. Lanes of one slice may run at once: each writes its own segment and its own
// entry of reached.
bool instance::fill(uint32_t pass, uint32_t slice, uint32_t lane, const std::atomic<bool> &stop)
{
    if (stop.load(std::memory_order_relaxed))
        return false;
    const uint32_t segment = shape.segmentlength;
    const uint64_t lanelength = shape.lanelength;
    // The first half of the first pass takes its references from a counter,
    // not from the data (Argon2i's way), against timing attacks.
    const bool independent = pass == 0 && slice < 2;
    block input{}, addresses{};
    auto nextaddresses = [&] {
        // Raised before use, so the count starts at 1; one address block serves 128 indices.
        ++input.words[6];
        compress(zero, input, addresses, true);
        compress(zero, addresses, addresses, true);
    };
    if (independent) {
        input.words[0] = pass;
        input.words[1] = lane;
        input.words[2] = slice;
        input.words[3] = shape.blocks;
        input.words[4] = shape.passes;
        input.words[5] = argon2id;
    }

    uint32_t i = 0;
    if (pass == 0 && slice == 0) {
        firstblocks(lane);
        // The loop starts at 2 here and so misses its own refill at index 0.
        if (independent)
            nextaddresses();
        i = 2;
    }
    // What a wipe must clear, once for the segment: the lanes' counters
    // share a cache line.
    const auto written = [&](uint32_t upto) {
        if (pass == 0)
            reached[lane] = uint64_t{slice} * segment + upto;
    };
    uint64_t current = lane * lanelength + slice * segment + i;
    uint64_t previous = current % lanelength ? current - 1 : current + lanelength - 1;
    for (; i < segment; ++i, ++current, ++previous) {
        if (i % stopcheck == 0 && stop.load(std::memory_order_relaxed)) {
            written(i);
            return false;
        }
        // A lane's first block follows its last one. With lanes of 8, lane 1 starts at block 8
        // with previous 15; the increment makes that 16, so it is set back to 8.
        if (current % lanelength == 1)
            previous = current - 1;
        uint64_t pseudo;
        if (independent) {
            if (i % words == 0)
                nextaddresses();
            pseudo = addresses.words[i % words];
        } else {
            pseudo = memory[previous].words[0];
        }
        // In the very first slice the other lanes have no finished segment to refer to.
        const uint32_t referencelane =
            pass == 0 && slice == 0 ? lane : static_cast<uint32_t>((pseudo >> 32) % shape.lanes);
        const uint64_t index =
            referenceindex(shape, pass, slice, i, static_cast<uint32_t>(pseudo), referencelane == lane);
        compress(memory[previous], memory[referencelane * lanelength + index], memory[current], pass == 0);
    }
    written(segment);
    return true;
}

void instance::finish(uint8_t *tag)
{
    block last{};
    for (uint32_t lane = 0; lane < shape.lanes; ++lane) {
        const block &end = memory[(lane + 1) * uint64_t{shape.lanelength} - 1];
        for (size_t i = 0; i < words; ++i)
            last.words[i] ^= end.words[i];
    }
    uint8_t size[4];
    put32(size, taglength);
    // A 64-byte tag is a single digest, so longhash's chain is not needed; the length still goes
    // in first.
    blake2b(tag, {{size, 4}, {last.words, blockbytes}});
    qv::wipe(&last, sizeof last);
}

void instance::wipe(uint32_t lane)
{
    // No fill of this lane may be running. A second call clears nothing, as the count is then
    // zero.
    qv::wipe(memory + uint64_t{lane} * shape.lanelength, reached[lane] * blockbytes);
    reached[lane] = 0;
}

} // namespace qv::argon2
