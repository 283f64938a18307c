// SPDX-License-Identifier: GPL-3.0-or-later
#include "seal.h"

#include "qorvex.h"

#include <algorithm>
#include <cstring>
#include <set>

#if defined(_WIN32)
#include <windows.h>

#include <bcrypt.h>
#else
#include <nettle/sha2.h>
#endif

namespace qvcheck::format {

// Builds header variants for the decoder: valuesfor picks replacement values for one field, put32
// writes one in place, and reseal then recomputes the checksum, without which the change would
// stop at the checksum test. The order matters, since any later change to the hashed bytes makes
// sealed return false again.
static_assert(prefixlength == QV_MINIMUM_ENCODED_SIZE);

// The caller makes sure that at + 4 bytes exist. Each byte is widened before its shift, as a byte
// of 0x80 or more moved 24 bits would not fit an int.
uint32_t get32(const bytes &data, size_t at)
{
    return uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16 |
           uint32_t(data[at + 3]) << 24;
}

void put32(bytes &data, size_t at, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        data[at + i] = uint8_t(value >> (8 * i));
}

// Not libgcrypt: a build of the library may use it too, and qvcheck's own
// use would share its one state in the process with the build it checks.
std::array<uint8_t, 32> sha256(const uint8_t *data, size_t length)
{
    std::array<uint8_t, 32> digest{};
#if defined(_WIN32)
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    if (BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) == 0) {
        if (BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0) == 0) {
            // The cast is needed because the parameter is not const, though the call only reads
            // the data.
            BCryptHashData(hash, const_cast<PUCHAR>(data), ULONG(length), 0);
            BCryptFinishHash(hash, digest.data(), ULONG(digest.size()), 0);
            BCryptDestroyHash(hash);
        }
        BCryptCloseAlgorithmProvider(algorithm, 0);
    }
#else
    sha256_ctx context;
    sha256_init(&context);
    sha256_update(&context, length, data);
    sha256_digest(&context, digest.size(), digest.data());
#endif
    return digest;
}

bool sealed(const bytes &data)
{
    // The size is tested first, so that neither comparison reads past a short input.
    if (data.size() < prefixlength || std::memcmp(data.data(), QV_FILEHEADER, QV_FILEHEADER_LENGTH) != 0)
        return false;
    const std::array<uint8_t, 32> digest = sha256(data.data(), checksumoffset);
    return std::equal(digest.begin(), digest.end(), data.begin() + checksumoffset);
}

void reseal(bytes &data)
{
    // The digest covers bytes 0 to 313 and lands in 314 to 345, so resealing twice changes
    // nothing.
    const std::array<uint8_t, 32> digest = sha256(data.data(), checksumoffset);
    std::copy(digest.begin(), digest.end(), data.begin() + checksumoffset);
}

std::vector<uint32_t> valuesfor(const field &f, const bytes &header)
{
    const uint32_t current = get32(header, f.offset);
    // The set drops duplicates, and unsigned arithmetic wraps: a current of 0 gives UINT32_MAX for
    // current - 1. A version of 1 ends up with 0, 2, 0x80000000 and UINT32_MAX.
    std::set<uint32_t> values{0,          f.least - 1, f.least,     f.least + 1, f.most - 1, f.most,
                              f.most + 1, current - 1, current + 1, UINT32_MAX,  0x80000000u};
    // The memory's least rests on the lanes the header asks for.
    if (f.offset == memory.offset) {
        const uint32_t asked = get32(header, lanes.offset);
        // With 4 lanes these are 31, just too small, and 32, just enough.
        values.insert({8 * asked - 1, 8 * asked});
    }
    if (f.most - f.least <= 16)
        for (uint32_t v = f.least; v <= f.most; ++v)
            values.insert(v);
    // The current value would leave the header unchanged.
    values.erase(current);
    return {values.begin(), values.end()};
}

} // namespace qvcheck::format
