// SPDX-License-Identifier: GPL-3.0-or-later
#include "memorycodec.h"

#include "codec.h"
#include "crypto.h"
#include "kdf.h"
#include "workerpool.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace qv {

namespace {

// Encodes or decodes a caller's buffer under a password without changing its length.
// transformmemory copies the input to the output, derives the keys and then hands the output to
// widetransform, which works in place through a feistel object. One progress object passes through
// all of it, so a cancel can surface from the key derivation, between pieces or at the last
// report. A failure anywhere ends with a cleared output, unless input and output are the same
// buffer.
constexpr char fixedsalt[] = "qorvex memory transform";
// The first half keys the HMAC and the second AES-256; swapping them would make everything encoded
// before undecodable.
constexpr size_t keyslength = 2 * crypto::keylength;
// Progress and cancel are looked at between pieces of this size.
constexpr size_t piece = 4 << 20;

// Four rounds make a strong pseudorandom permutation once both halves hold
// 16 bytes; narrow halves take more rounds.
int roundsfor(uint32_t length)
{
    // A length of 31 splits into 15 and 16 bytes, so it takes 12 rounds; 32 splits into 16 and 16
    // and takes 4. Encode and decode must agree on the count.
    return length < 32 ? 12 : 4;
}

class feistel
{
public:
    // Keeps pointers into keys, not copies, so the secret must outlive the object.
    feistel(const secret &keys, uint32_t length, progress &report)
        : mackey(keys.data()), ctrkey(keys.data() + crypto::keylength), length(length),
          rounds(roundsfor(length)), report(report)
    {
    }

    int run(uint8_t *data, bool encode)
    {
        if (length == 1)
            return substitute(data, encode);
        uint8_t *left = data;
        uint8_t *right = data + length / 2;
        const size_t leftlength = length / 2;
        const size_t rightlength = length - leftlength;
        for (int i = 0; i < rounds; ++i) {
            // A round only XORs a keystream drawn from the half it leaves alone, so repeating it
            // undoes it. With four rounds, encoding runs 0, 1, 2, 3 and decoding 3, 2, 1, 0; even
            // ones change the left half, odd ones the right.
            const int r = encode ? i : rounds - 1 - i;
            const int rc = r % 2 == 0 ? round(r, right, rightlength, left, leftlength)
                                      : round(r, left, leftlength, right, rightlength);
            if (rc != QV_SUCCESS)
                return rc;
        }
        return QV_SUCCESS;
    }

private:
    // The counter block for round r, from the half that stays as it is. The
    // length and the round number come first, so that no two rounds and no
    // two lengths hash the same message.
    int counter(int r, const uint8_t *half, size_t halflength, uint8_t *block)
    {
        auto mac = crypto::hmac(mackey);
        if (!mac)
            return QV_NOT_ENOUGH_MEMORY;
        uint8_t head[5];
        // Low byte first on any machine: a length of 300 gives 2C 01 00 00.
        for (int i = 0; i < 4; ++i)
            head[i] = static_cast<uint8_t>(length >> (8 * i));
        head[4] = static_cast<uint8_t>(r);
        gcry_md_write(mac.get(), head, sizeof head);
        for (size_t at = 0; at < halflength; at += piece) {
            const size_t n = std::min(piece, halflength - at);
            gcry_md_write(mac.get(), half + at, n);
            if (advance(n))
                return QV_CANCELLED;
        }
        std::memcpy(block, gcry_md_read(mac.get(), 0), 16);
        return QV_SUCCESS;
    }

    crypto::cipher keystream(const uint8_t *block)
    {
        auto ctr = crypto::aes256(GCRY_CIPHER_MODE_CTR, ctrkey);
        if (ctr && gcry_cipher_setctr(ctr.get(), block, 16) != 0)
            ctr.reset();
        return ctr;
    }

    int round(int r, const uint8_t *kept, size_t keptlength, uint8_t *changed, size_t changedlength)
    {
        uint8_t block[16];
        if (const int rc = counter(r, kept, keptlength, block))
            return rc;
        auto ctr = keystream(block);
        if (!ctr)
            return QV_NOT_ENOUGH_MEMORY;
        for (size_t at = 0; at < changedlength; at += piece) {
            const size_t n = std::min(piece, changedlength - at);
            if (gcry_cipher_encrypt(ctr.get(), changed + at, n, nullptr, 0) != 0)
                return QV_NOT_ENOUGH_MEMORY;
            if (advance(n))
                return QV_CANCELLED;
        }
        return QV_SUCCESS;
    }

    // One byte has no halves: a permutation of the 256 values, shuffled
    // (Fisher-Yates) by a keystream that only this length uses.
    int substitute(uint8_t *data, bool encode)
    {
        uint8_t block[16];
        // Rounds stop at 11, so 0xFF is a number run never passes.
        if (const int rc = counter(0xFF, nullptr, 0, block))
            return rc;
        auto ctr = keystream(block);
        if (!ctr)
            return QV_NOT_ENOUGH_MEMORY;
        uint8_t table[256];
        std::iota(std::begin(table), std::end(table), 0);
        uint8_t stream[64];
        size_t used = sizeof stream;
        for (int i = 255; i > 0; --i) {
            // The smallest all-ones mask that covers i: 127 for i = 100. A pick above i is drawn
            // again, not reduced modulo i + 1, which would favour some values.
            const int mask = (1 << (32 - __builtin_clz(static_cast<unsigned>(i)))) - 1;
            int pick;
            do {
                if (used == sizeof stream) {
                    std::memset(stream, 0, sizeof stream);
                    gcry_cipher_encrypt(ctr.get(), stream, sizeof stream, nullptr, 0);
                    used = 0;
                }
                pick = stream[used++] & mask;
            } while (pick > i);
            std::swap(table[i], table[pick]);
        }
        *data = encode ? table[*data] : static_cast<uint8_t>(std::find(table, table + 256, *data) - table);
        wipe(table, sizeof table);
        wipe(stream, sizeof stream);
        return QV_SUCCESS;
    }

    bool advance(size_t n)
    {
        // A round counts the half it hashes and the half it changes, length bytes together. With
        // 100 bytes and 4 rounds, the first round ends at 100 / 4 = 25.
        work += n;
        return report.tick(work / rounds);
    }

    const uint8_t *mackey;
    const uint8_t *ctrkey;
    const uint32_t length;
    const int rounds;
    progress &report;
    uint64_t work = 0;
};

} // namespace

int memorykeys(const secret &password, workerpool &pool, progress &report, secret &keys)
{
    static_assert(kdflength == keyslength);
    return argon2id(password, reinterpret_cast<const uint8_t *>(fixedsalt), sizeof fixedsalt - 1,
                    "qorvex memory", productionkdf, pool, report, keys);
}

int widetransform(const secret &keys, uint8_t *data, uint32_t length, bool encode, progress &report)
{
    if (length == 0)
        return QV_SUCCESS;
    feistel network(keys, length, report);
    return network.run(data, encode);
}

int transformmemory(const uint8_t *input, uint8_t *output, uint32_t length, const secret &password,
                    qv_progress callback, bool encode)
{
    progress report(callback, length);
    int rc = report.report(0) ? QV_CANCELLED : QV_SUCCESS;
    if (rc == QV_SUCCESS && length > 0) {
        // The two buffers may overlap or be the same, which memcpy would not allow.
        std::memmove(output, input, length);
        workerpool pool(workercount());
        secret keys;
        rc = memorykeys(password, pool, report, keys);
        if (rc == QV_SUCCESS)
            rc = widetransform(keys, output, length, encode, report);
    }
    // A cancel at this last report still counts, and clears a separate output that was already
    // complete.
    if (rc == QV_SUCCESS && report.report(length))
        rc = QV_CANCELLED;
    // A half-done transform is of no use to anyone; the input stays intact
    // unless it is the output itself.
    if (rc != QV_SUCCESS && output != input)
        std::memset(output, 0, length);
    return rc;
}

} // namespace qv
