// SPDX-License-Identifier: GPL-3.0-or-later
// The encoded form, the same for files and streams. docs/format.md is its
// full description, for qvcheck and a build's developers, with worked
// examples that tst_format checks against the vectors: change both at once.
//
//
//   offset  length  content
//   0       90      QV_FILEHEADER
//   90      4       format version, 1                    (all numbers little-endian)
//   94      4       payload cipher, 1 = AES-256-GCM
//   98      4       chunk size in bytes
//   102     4       Argon2id memory in KiB
//   106     4       Argon2id passes
//   110     4       Argon2id lanes
//   114     32      salt
//   146     136     zero
//   282     32      authenticator: HMAC-SHA256 of bytes 0 to 281 under the key
//   314     32      checksum: SHA-256 of bytes 0 to 313
//   346             records
//
// Argon2id of the password and the salt, with the parameters above, gives
// 64 bytes: the payload key and the authenticator key. The payload is cut
// into chunks of the chunk size, the last one shorter (empty only for an
// empty payload), and chunk i is sealed into record i: its bytes and a
// 16-byte tag (records.h). The checksum tells damage (it needs no key) from
// a wrong password (the authenticator fails although the checksum holds).
#pragma once

#include "kdf.h"
#include "qorvex.h"
#include "secret.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace qv {
class progress;
}

namespace qv::format {

constexpr size_t prefixlength = 346;
constexpr size_t saltlength = 32;
constexpr size_t taglength = 16;
constexpr uint32_t version = 1;
constexpr uint32_t aes256gcm = 1;

// Speed differs by under 10% from 64 KiB to 1 MiB; 1 MiB keeps the tags
// and the per-chunk work of the threads small.
constexpr uint32_t defaultchunk = 1 << 20;
// What a decoder accepts: one record must fit a worker's buffer.
constexpr uint32_t minimumchunk = 64;
constexpr uint32_t maximumchunk = 16 << 20;

struct parameters
{
    uint32_t chunksize = defaultchunk;
    kdfparams kdf = productionkdf;
    std::array<uint8_t, saltlength> salt{};
};

// The keys of one encoded output, from its salt and the password.
struct keys
{
    secret payload;
    secret authenticator;
};

using prefix = std::array<uint8_t, prefixlength>;

// An encoder's start: the first report (QV_CANCELLED if the caller stops
// there), a fresh salt, the keys, and the prefix it writes first.
int beginencoding(progress &report, const secret &password, uint32_t chunksize, const kdfparams &kdf,
                  workerpool &pool, keys &k, prefix &bytes);

// Where each chunk of the payload and each record of the encoded form lie.
struct layout
{
    uint64_t chunksize;
    uint64_t payloadsize;
    uint64_t records;

    static layout forpayload(uint32_t chunksize, uint64_t payloadsize);
    // Empty when no payload encodes to encodedsize bytes.
    static std::optional<layout> forencoded(uint32_t chunksize, uint64_t encodedsize);

    uint64_t encodedsize() const { return prefixlength + payloadsize + records * taglength; }
    uint64_t chunkoffset(uint64_t index) const { return index * chunksize; }
    size_t chunklength(uint64_t index) const;
    uint64_t recordoffset(uint64_t index) const { return prefixlength + index * (chunksize + taglength); }
    size_t recordlength(uint64_t index) const { return chunklength(index) + taglength; }
};

// A decoder's checks that need no key, on the prefix and the encoded size:
// empty unless the header, the checksum, the fields and the size are sound.
std::optional<layout> checkencoded(const prefix &bytes, uint64_t encodedsize, parameters &params);
// Then the first report and the key: QV_INVALID_PASSWORD when the
// authenticator does not fit it.
int unlock(progress &report, const secret &password, const prefix &bytes, const parameters &params,
           workerpool &pool, keys &k);

// Writes the authenticator under k, unless k is null, and then the checksum
// into bytes, as an encoder does; the fuzz targets mend a mutated prefix
// with it.
void seal(prefix &bytes, const keys *k);

} // namespace qv::format
