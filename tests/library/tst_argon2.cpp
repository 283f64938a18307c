// SPDX-License-Identifier: GPL-3.0-or-later
// The library's own Argon2id gives the bytes of libgcrypt's for the same
// inputs, which every file written before was encoded with: memory sizes
// that do and do not divide into whole segments, one to sixteen lanes on
// fewer or more threads, up to four passes, the empty password.
#include "argon2.h"
#include "crypto.h"
#include "kdf.h"
#include "largememory.h"
#include "progress.h"
#include "workerpool.h"

#include <doctest/doctest.h>
#include <gcrypt.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<uint8_t>;

// What the library called before it computed the derivation itself: its
// password with a first byte 'P', the context as associated data.
bytes libgcrypt(const std::string &password, const std::string &salt, const char *context,
                const qv::kdfparams &params)
{
    const std::string passphrase = "P" + password;
    const unsigned long settings[4] = {qv::kdflength, params.passes, params.memorykib, params.lanes};
    gcry_kdf_hd_t handle = nullptr;
    if (gcry_kdf_open(&handle, GCRY_KDF_ARGON2, GCRY_KDF_ARGON2ID, settings, 4, passphrase.data(),
                      passphrase.size(), salt.data(), salt.size(), nullptr, 0, context, std::strlen(context)))
        return {};
    bytes key(qv::kdflength);
    const bool done = !gcry_kdf_compute(handle, nullptr) && !gcry_kdf_final(handle, key.size(), key.data());
    gcry_kdf_close(handle);
    return done ? key : bytes();
}

bytes library(const std::string &password, const std::string &salt, const char *context,
              const qv::kdfparams &params, unsigned threads)
{
    qv::secret pw(password.size());
    std::memcpy(pw.data(), password.data(), password.size());
    qv::workerpool pool(threads);
    qv::progress none(nullptr, 0);
    qv::secret key;
    if (qv::argon2id(pw, reinterpret_cast<const uint8_t *>(salt.data()), salt.size(), context, params, pool,
                     none, key) != QV_SUCCESS)
        return {};
    return bytes(key.data(), key.data() + key.size());
}

} // namespace

TEST_CASE("the library's Argon2id gives libgcrypt's bytes")
{
    REQUIRE(qv::crypto::ready());
    const struct
    {
        const char *what;
        qv::kdfparams params;
        std::string password;
        unsigned threads;
    } cases[] = {
        {"least: 8 KiB, 1 pass, 1 lane", {8, 1, 1}, "pass", 1},
        {"empty password", {64, 2, 2}, "", 2},
        {"100 KiB over 3 lanes, 3 passes", {100, 3, 3}, "\xc3\xa9t\xc3\xa9", 2},
        {"16 lanes on 3 threads", {1000, 2, 16}, "x", 3},
        {"4 passes, 2 lanes on 8 threads", {4096, 4, 2}, "y", 8},
        {"production on 1 thread", qv::productionkdf, "pass", 1},
        {"production on 4 threads", qv::productionkdf, "pass", 4},
    };
    for (const auto &c : cases)
        for (const char *context : {"qorvex file", "qorvex memory"}) {
            CAPTURE(c.what);
            CAPTURE(context);
            const std::string salt = std::string(32, 'S') + context;
            const bytes expected = libgcrypt(c.password, salt, context, c.params);
            REQUIRE(expected.size() == qv::kdflength);
            CHECK(library(c.password, salt, context, c.params, c.threads) == expected);
        }
}

// The wipe clears every block that was written, also when the work stopped
// part-way through the first pass, and only those.
TEST_CASE("a wipe clears what the lanes wrote, also after a stop")
{
    REQUIRE(qv::crypto::ready());
    const qv::argon2::geometry shape(qv::kdfparams{1024, 2, 4});
    qv::largememory memory(shape.blocks * qv::argon2::blockbytes);
    REQUIRE(memory.data());
    const auto begin = static_cast<const uint8_t *>(memory.data());
    const auto zero = [&](uint64_t from, uint64_t to) {
        return std::all_of(begin + from * qv::argon2::blockbytes, begin + to * qv::argon2::blockbytes,
                           [](uint8_t b) { return b == 0; });
    };
    qv::argon2::instance work(shape, static_cast<qv::argon2::block *>(memory.data()));
    REQUIRE(work.prehash(reinterpret_cast<const uint8_t *>("pw"), 2,
                         reinterpret_cast<const uint8_t *>("salt"), 4, nullptr, 0) == 0);
    std::atomic<bool> stop = false;
    for (uint32_t lane = 0; lane < shape.lanes; ++lane)
        REQUIRE(work.fill(0, 0, lane, stop));
    REQUIRE(work.fill(0, 1, 0, stop));
    stop = true;
    REQUIRE(!work.fill(0, 1, 1, stop));
    CHECK(!zero(0, 2 * shape.segmentlength));
    CHECK(zero(2 * shape.segmentlength, shape.lanelength));
    for (uint32_t lane = 0; lane < shape.lanes; ++lane)
        work.wipe(lane);
    CHECK(zero(0, shape.blocks));
}

// The last region of up to 64 MiB stays for the next derivation of its
// size; any other goes back to the system. Read through what a user left in
// it: a kept region still holds it, a new one is zero.
TEST_CASE("the derivation's memory is kept for the next one of its size, and only one")
{
    const auto leaves = [](size_t size, uint8_t mark) {
        qv::largememory memory(size);
        REQUIRE(memory.data());
        static_cast<uint8_t *>(memory.data())[size - 1] = mark;
        return memory.data();
    };
    const auto finds = [](size_t size) {
        qv::largememory memory(size);
        REQUIRE(memory.data());
        return static_cast<const uint8_t *>(memory.data())[size - 1];
    };
    const size_t keptsize = size_t{64} << 20, other = size_t{4} << 20, larger = size_t{80} << 20;
    leaves(keptsize, 0xA5);
    CHECK(finds(keptsize) == 0xA5);
    CHECK(finds(keptsize) == 0xA5);
    CHECK(finds(other) == 0); // another size: a new region, kept instead
    CHECK(finds(keptsize) == 0);
    leaves(larger, 0x5A);
    CHECK(finds(larger) == 0); // too large to be kept
    {
        // Two at once: the kept one and a new one.
        qv::largememory first(keptsize), second(keptsize);
        REQUIRE(first.data());
        REQUIRE(second.data());
        CHECK(first.data() != second.data());
    }
    qv::largememory again(keptsize);
    CHECK(again.data() != nullptr);
}

// Handing back a wiped lane never reaches the bytes around it, which may be
// a neighbour's, also where the lane starts or ends inside a page.
TEST_CASE("handing back a part leaves the bytes around it")
{
    const size_t size = size_t{8} << 20;
    qv::largememory memory(size);
    REQUIRE(memory.data());
    auto *bytes = static_cast<uint8_t *>(memory.data());
    std::memset(bytes, 0x77, size);
    const size_t from = 1000, length = (size_t{3} << 20) + 123;
    memory.handback(bytes + from, length);
    CHECK(bytes[from - 1] == 0x77);
    CHECK(bytes[from] == 0x77); // inside the first, partly handed-back page
    CHECK(bytes[from + length] == 0x77);
    CHECK(std::all_of(bytes + from + length, bytes + size, [](uint8_t b) { return b == 0x77; }));
    CHECK(std::all_of(bytes, bytes + from, [](uint8_t b) { return b == 0x77; }));
    std::memset(bytes, 0, size);
}
