// SPDX-License-Identifier: GPL-3.0-or-later
#include "format.h"

#include "crypto.h"
#include "progress.h"

#include <algorithm>
#include <cstring>

namespace qv::format {

namespace {

// Builds and checks the 346-byte prefix of the encoded form, derives the two keys behind it, and
// works out where chunks and records lie. An encoder goes through beginencoding, which draws a
// salt, derives the keys and returns a sealed prefix. A decoder calls checkencoded first, which
// needs no key and fills the parameters, and then unlock, which spends the Argon2id work on them
// and tests the password. Both sides share derivekeys and authenticatorof, so a change to either
// alters which files can be opened.
constexpr size_t fieldsoffset = QV_FILEHEADER_LENGTH;
constexpr size_t saltoffset = 114;
constexpr size_t zerooffset = saltoffset + saltlength;
constexpr size_t authenticatoroffset = 282;
constexpr size_t checksumoffset = authenticatoroffset + crypto::digestlength;
static_assert(checksumoffset + crypto::digestlength == prefixlength);
static_assert(prefixlength + taglength >= QV_MINIMUM_ENCODED_SIZE);

void put32(uint8_t *at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t get32(const uint8_t *at)
{
    // The top byte is widened first: as a promoted int, a value of 128 or more shifted by 24 would
    // not fit.
    return at[0] | at[1] << 8 | at[2] << 16 | static_cast<uint32_t>(at[3]) << 24;
}

// The MAC covers bytes 0 to 281 and stops short of its own field, so out may point into the same
// prefix, as it does in seal.
void authenticatorof(const prefix &bytes, const keys &k, uint8_t *out)
{
    // Only fails for want of memory; an all-zero result then fails the check.
    std::memset(out, 0, crypto::digestlength);
    if (auto mac = crypto::hmac(k.authenticator.data())) {
        gcry_md_write(mac.get(), bytes.data(), authenticatoroffset);
        std::memcpy(out, gcry_md_read(mac.get(), 0), crypto::digestlength);
    }
}

int derivekeys(const secret &password, const parameters &params, workerpool &pool, progress &report,
               keys &out)
{
    static_assert(kdflength == 2 * crypto::keylength);
    secret material;
    const int rc = argon2id(password, params.salt.data(), params.salt.size(), "qorvex file", params.kdf, pool,
                            report, material);
    if (rc != QV_SUCCESS)
        return rc;
    out.payload = secret(crypto::keylength);
    out.authenticator = secret(crypto::keylength);
    // The first 32 bytes are the payload key, the last 32 the authenticator key; swapping them
    // would make existing files unreadable.
    std::memcpy(out.payload.data(), material.data(), crypto::keylength);
    std::memcpy(out.authenticator.data(), material.data() + crypto::keylength, crypto::keylength);
    return QV_SUCCESS;
}

prefix buildprefix(const parameters &params, const keys &k)
{
    // Zeroed at the start, because readprefix rejects a prefix with anything but zeros in bytes
    // 146 to 281.
    prefix bytes{};
    std::memcpy(bytes.data(), QV_FILEHEADER, QV_FILEHEADER_LENGTH);
    uint8_t *fields = bytes.data() + fieldsoffset;
    put32(fields, version);
    put32(fields + 4, aes256gcm);
    put32(fields + 8, params.chunksize);
    put32(fields + 12, params.kdf.memorykib);
    put32(fields + 16, params.kdf.passes);
    put32(fields + 20, params.kdf.lanes);
    std::memcpy(bytes.data() + saltoffset, params.salt.data(), saltlength);
    seal(bytes, &k);
    return bytes;
}

// On failure params may already hold the rejected values, so they are usable only after
// QV_SUCCESS.
int readprefix(const prefix &bytes, parameters &params)
{
    if (std::memcmp(bytes.data(), QV_FILEHEADER, QV_FILEHEADER_LENGTH) != 0)
        return QV_INVALID_DATA;
    uint8_t checksum[crypto::digestlength];
    crypto::sha256(bytes.data(), checksumoffset, checksum);
    if (std::memcmp(checksum, bytes.data() + checksumoffset, sizeof checksum) != 0)
        return QV_INVALID_DATA;

    const uint8_t *fields = bytes.data() + fieldsoffset;
    params.chunksize = get32(fields + 8);
    params.kdf = {get32(fields + 12), get32(fields + 16), get32(fields + 20)};
    std::memcpy(params.salt.data(), bytes.data() + saltoffset, saltlength);
    const bool zero = std::all_of(bytes.begin() + zerooffset, bytes.begin() + authenticatoroffset,
                                  [](uint8_t b) { return b == 0; });
    // The checksum needs no key, so anyone can make one that fits; these limits bound the memory
    // and work a file can ask for before the password is tried.
    if (get32(fields) != version || get32(fields + 4) != aes256gcm || !zero ||
        params.chunksize < minimumchunk || params.chunksize > maximumchunk || !acceptable(params.kdf))
        return QV_INVALID_DATA;
    return QV_SUCCESS;
}

bool authentic(const prefix &bytes, const keys &k)
{
    uint8_t expected[crypto::digestlength];
    authenticatorof(bytes, k, expected);
    // A plain comparison: the stored value is in the file for anyone to read.
    return std::memcmp(expected, bytes.data() + authenticatoroffset, sizeof expected) == 0;
}

} // namespace

int beginencoding(progress &report, const secret &password, uint32_t chunksize, const kdfparams &kdf,
                  workerpool &pool, keys &k, prefix &bytes)
{
    if (report.report(0))
        return QV_CANCELLED;
    parameters params{chunksize, kdf, {}};
    crypto::randombytes(params.salt.data(), params.salt.size());
    if (const int rc = derivekeys(password, params, pool, report, k))
        return rc;
    bytes = buildprefix(params, k);
    return QV_SUCCESS;
}

std::optional<layout> checkencoded(const prefix &bytes, uint64_t encodedsize, parameters &params)
{
    if (readprefix(bytes, params) != QV_SUCCESS)
        return std::nullopt;
    return layout::forencoded(params.chunksize, encodedsize);
}

// Expects params that checkencoded accepted for the same bytes. After QV_INVALID_PASSWORD k still
// holds the keys of the wrong password.
int unlock(progress &report, const secret &password, const prefix &bytes, const parameters &params,
           workerpool &pool, keys &k)
{
    if (report.report(0))
        return QV_CANCELLED;
    if (const int rc = derivekeys(password, params, pool, report, k))
        return rc;
    return authentic(bytes, k) ? QV_SUCCESS : QV_INVALID_PASSWORD;
}

void seal(prefix &bytes, const keys *k)
{
    // The authenticator goes in before the checksum, which covers it. With a null k the bytes
    // already there stay and are summed as they are.
    if (k)
        authenticatorof(bytes, *k, bytes.data() + authenticatoroffset);
    crypto::sha256(bytes.data(), checksumoffset, bytes.data() + checksumoffset);
}

layout layout::forpayload(uint32_t chunksize, uint64_t payloadsize)
{
    // An empty payload still has one, empty, last record.
    const uint64_t records = payloadsize == 0 ? 1 : (payloadsize + chunksize - 1) / chunksize;
    return {chunksize, payloadsize, records};
}

// Inverts encodedsize(). With 64-byte chunks, 524 bytes leave 178 after the prefix: 3 records of
// up to 80, the last of 18, so a payload of 178 - 48 = 130.
std::optional<layout> layout::forencoded(uint32_t chunksize, uint64_t encodedsize)
{
    if (encodedsize < prefixlength + taglength)
        return std::nullopt;
    const uint64_t rest = encodedsize - prefixlength;
    const uint64_t full = chunksize + taglength;
    const uint64_t records = (rest + full - 1) / full;
    const uint64_t last = rest - (records - 1) * full;
    // The last record holds its tag; only an empty payload has an empty one.
    if (last < taglength || (last == taglength && records > 1))
        return std::nullopt;
    return layout{chunksize, rest - records * taglength, records};
}

// The index must be below records, or the subtraction wraps. For 130 bytes in chunks of 64, index
// 2 gives 2; an empty payload gives 0 for index 0.
size_t layout::chunklength(uint64_t index) const
{
    return static_cast<size_t>(std::min<uint64_t>(chunksize, payloadsize - chunkoffset(index)));
}

} // namespace qv::format
