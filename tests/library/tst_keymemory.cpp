// SPDX-License-Identifier: GPL-3.0-or-later
// After a file or stream call, the payload key, its AES round keys and the
// blocks of the key derivation are nowhere in the process's memory: a child
// runs one call and waits, and this test derives the key from the output's
// salt, as the library does, and searches every readable mapping of the
// child through /proc/PID/mem.
#include "argon2.h"
#include "support.h"

#include <doctest/doctest.h>

#include <gcrypt.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

using namespace support;

namespace {

using block = std::array<uint8_t, 16>;

constexpr uint64_t hugemapping = uint64_t(4) << 30;

uint32_t get32(const uint8_t *b)
{
    return b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
}

const char context[] = "qorvex file";

// The derivation's inputs in an encoded block's header: "P" and the
// password's UTF-8 as its password, the header's salt and parameters.
struct derivation
{
    bytes passphrase;
    bytes salt;
    qv::kdfparams params;

    derivation(const bytes &encoded, const std::string &password)
        : passphrase(joined({text("P"), text(password.c_str())})), salt(piece(encoded, 114, 32))
    {
        const uint8_t *fields = encoded.data() + 90;
        params = {get32(fields + 12), get32(fields + 16), get32(fields + 20)};
    }
};

// The payload key: Argon2id with the context "qorvex file", its first 32
// bytes.
bytes payloadkey(const derivation &from)
{
    const unsigned long settings[4] = {64, from.params.passes, from.params.memorykib, from.params.lanes};
    gcry_kdf_hd_t handle = nullptr;
    if (gcry_kdf_open(&handle, GCRY_KDF_ARGON2, GCRY_KDF_ARGON2ID, settings, 4, from.passphrase.data(),
                      from.passphrase.size(), from.salt.data(), from.salt.size(), nullptr, 0, context,
                      sizeof context - 1) != 0)
        return {};
    bytes key(64, 0);
    const bool done =
        gcry_kdf_compute(handle, nullptr) == 0 && gcry_kdf_final(handle, key.size(), key.data()) == 0;
    gcry_kdf_close(handle);
    return done ? piece(key, 0, 32) : bytes();
}

// The derivation's memory as it stands at its end, on one thread: the
// lanes' last blocks give the key again, and any block is as good a sign
// that the memory was left unwiped. Its tag, checked against libgcrypt's,
// shows that these are the blocks the library computed.
struct finalblocks
{
    std::vector<qv::argon2::block> blocks;
    bytes tag;
    // Each block by its first word.
    std::unordered_map<uint64_t, size_t> byfirstword;

    explicit finalblocks(const derivation &from)
    {
        const qv::argon2::geometry shape(from.params);
        blocks.resize(shape.blocks);
        qv::argon2::instance work(shape, blocks.data());
        if (work.prehash(from.passphrase.data(), from.passphrase.size(), from.salt.data(), from.salt.size(),
                         reinterpret_cast<const uint8_t *>(context), sizeof context - 1) != 0)
            return;
        const std::atomic<bool> stop = false;
        for (uint32_t pass = 0; pass < shape.passes; ++pass)
            for (uint32_t slice = 0; slice < qv::argon2::slices; ++slice)
                for (uint32_t lane = 0; lane < shape.lanes; ++lane)
                    work.fill(pass, slice, lane, stop);
        tag = bytes(qv::argon2::taglength, 0);
        work.finish(tag.data());
        for (size_t i = 0; i < blocks.size(); ++i)
            byfirstword.emplace(blocks[i].words[0], i);
    }

    // Whole blocks in bytes, at any 8-byte step.
    int count(const char *bytes, size_t length) const
    {
        int hits = 0;
        for (size_t at = 0; at + qv::argon2::blockbytes <= length; at += 8) {
            uint64_t word;
            std::memcpy(&word, bytes + at, sizeof word);
            const auto found = byfirstword.find(word);
            if (found != byfirstword.end() &&
                std::memcmp(bytes + at, &blocks[found->second], qv::argon2::blockbytes) == 0)
                ++hits;
        }
        return hits;
    }
};

uint8_t times2(uint8_t b)
{
    return uint8_t(b << 1) ^ (b & 0x80 ? 0x1B : 0);
}

// The AES S-box: the multiplicative inverse in GF(2^8), then the affine map.
std::array<uint8_t, 256> sbox()
{
    std::array<uint8_t, 256> box{};
    for (int x = 0; x < 256; ++x) {
        uint8_t inverse = 0;
        for (int y = 1; y < 256 && x; ++y) {
            uint8_t product = 0, a = uint8_t(x), b = uint8_t(y);
            for (; b; b >>= 1, a = times2(a))
                if (b & 1)
                    product ^= a;
            if (product == 1) {
                inverse = uint8_t(y);
                break;
            }
        }
        uint8_t s = inverse;
        for (int shift = 1; shift <= 4; ++shift)
            s ^= uint8_t(inverse << shift | inverse >> (8 - shift));
        box[size_t(x)] = s ^ 0x63;
    }
    return box;
}

// The 15 round keys of AES-256 under key (FIPS-197 key expansion).
std::vector<block> roundkeys(const bytes &key)
{
    static const auto box = sbox();
    std::vector<uint8_t> w(240);
    std::memcpy(w.data(), key.data(), 32);
    uint8_t rcon = 1;
    for (size_t i = 8; i < 60; ++i) {
        uint8_t t[4];
        std::memcpy(t, &w[4 * (i - 1)], 4);
        if (i % 8 == 0) {
            const uint8_t first = t[0];
            t[0] = box[t[1]] ^ rcon;
            t[1] = box[t[2]];
            t[2] = box[t[3]];
            t[3] = box[first];
            rcon = times2(rcon);
        } else if (i % 8 == 4) {
            for (uint8_t &b : t)
                b = box[b];
        }
        for (int j = 0; j < 4; ++j)
            w[4 * i + size_t(j)] = w[4 * (i - 8) + size_t(j)] ^ t[j];
    }
    std::vector<block> keys(15);
    for (size_t r = 0; r < 15; ++r)
        std::memcpy(keys[r].data(), &w[16 * r], 16);
    return keys;
}

// Copies of the key, of each round key and of the derivation's blocks in
// the readable memory of pid.
struct findings
{
    int key = 0;
    std::array<int, 15> rounds{};
    int blocks = 0;
    int64_t searched = 0;
    int64_t skipped = 0;
    std::string where;

    int roundtotal() const
    {
        int n = 0;
        for (int r : rounds)
            n += r;
        return n;
    }
};

findings search(pid_t pid, const bytes &key, const std::vector<block> &rounds, const finalblocks &derived)
{
    findings found;
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    const int mem = ::open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
    if (mem < 0)
        return found;
    for (std::string line; std::getline(maps, line);) {
        std::istringstream fields(line);
        std::string range, perms, offset, device, inode, name;
        fields >> range >> perms >> offset >> device >> inode;
        std::getline(fields >> std::ws, name);
        if (perms[0] != 'r' || name == "[vvar]" || name == "[vsyscall]")
            continue;
        const uint64_t start = std::stoull(range.substr(0, range.find('-')), nullptr, 16);
        const uint64_t end = std::stoull(range.substr(range.find('-') + 1), nullptr, 16);
        // The address sanitizer's shadow reserves terabytes that nothing
        // has touched; the stacks and heaps that matter are far smaller.
        if (end - start > hugemapping) {
            found.skipped += int64_t(end - start);
            continue;
        }
        std::vector<char> bytes(end - start);
        const ssize_t n = ::pread(mem, bytes.data(), bytes.size(), off_t(start));
        if (n <= 0)
            continue;
        found.searched += n;
        const auto count = [&](const char *needle, size_t length) {
            int hits = 0;
            for (const char *at = bytes.data(), *stop = bytes.data() + n;
                 (at = static_cast<const char *>(memmem(at, size_t(stop - at), needle, length))); ++at)
                ++hits;
            return hits;
        };
        const int keyhits = count(reinterpret_cast<const char *>(key.data()), key.size());
        int roundhits = 0;
        for (size_t r = 0; r < rounds.size(); ++r) {
            const int hits = count(reinterpret_cast<const char *>(rounds[r].data()), 16);
            found.rounds[r] += hits;
            roundhits += hits;
        }
        const int blockhits = derived.count(bytes.data(), size_t(n));
        found.key += keyhits;
        found.blocks += blockhits;
        if (keyhits + roundhits + blockhits > 0)
            found.where += " " + (name.empty() ? std::string("anonymous") : name) + "[" +
                           std::to_string((end - start) >> 10) + " KiB]:" + std::to_string(keyhits) + "/" +
                           std::to_string(roundhits) + "/" + std::to_string(blockhits);
    }
    ::close(mem);
    return found;
}

// The probe: a child that runs one call, says "done" and its result, and
// waits until its standard input closes.
class probe
{
public:
    explicit probe(const std::vector<std::string> &arguments)
    {
        int out[2], in[2];
        if (pipe(out) != 0 || pipe(in) != 0)
            return;
        pid = fork();
        if (pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            dup2(in[0], STDIN_FILENO);
            close(out[0]);
            close(out[1]);
            close(in[0]);
            close(in[1]);
            std::vector<char *> argv{const_cast<char *>(KEYPROBE)};
            for (const std::string &each : arguments)
                argv.push_back(const_cast<char *>(each.c_str()));
            argv.push_back(nullptr);
            execv(KEYPROBE, argv.data());
            _exit(127);
        }
        close(out[1]);
        close(in[0]);
        reading = out[0];
        writing = in[1];
    }
    probe(const probe &) = delete;
    probe &operator=(const probe &) = delete;
    ~probe() { finish(); }

    bool started() const { return pid > 0; }
    pid_t id() const { return pid; }

    // Its first line, with a minute that only ends a hang.
    std::string firstline()
    {
        std::string said;
        pollfd ready{reading, POLLIN, 0};
        char c;
        while (said.find('\n') == std::string::npos && poll(&ready, 1, 60000) == 1 &&
               read(reading, &c, 1) == 1)
            said += c;
        return said;
    }

    // Closes its input, which ends it; true when it ended by itself.
    bool finish()
    {
        if (pid <= 0)
            return false;
        close(writing);
        close(reading);
        int status = 0;
        const bool ended = waitpid(pid, &status, 0) == pid && WIFEXITED(status);
        pid = -1;
        return ended;
    }

private:
    pid_t pid = -1;
    int reading = -1, writing = -1;
};

} // namespace

TEST_CASE("no key is left in memory after a call"
#ifndef __linux__
          // It reads another process's memory through Linux's /proc/PID/mem.
          * doctest::skip()
#endif
)
{
    REQUIRE(gcry_check_version(nullptr));
    for (const std::string op : {"encodefile", "decodefile", "encodestream", "decodestream"}) {
        CAPTURE(op);
        const fixture::folder dir;
        const auto plain = dir / L"plain", encoded = dir / L"encoded", output = dir / L"output";
        // Several records, so that several workers take part.
        fixture::writefile(plain, fixture::pattern(5 * chunk + 17));
        const bool encoding = op.starts_with("encode");
        if (!encoding)
            REQUIRE(encodefile_qv(fixture::utf16(plain).c_str(), fixture::utf16(encoded).c_str(), u"probe",
                                  nullptr) == 0);

        probe child({op, (encoding ? plain : encoded).string(), output.string()});
        REQUIRE(child.started());
        REQUIRE(child.firstline() == "done 0\n");

        const derivation inputs(fixture::readfile(encoding ? output : encoded), "probe");
        const bytes key = payloadkey(inputs);
        REQUIRE(key.size() == 32);
        const finalblocks derived(inputs);
        CHECK(startswith(derived.tag, key));
        const findings found = search(child.id(), key, roundkeys(key), derived);
        CHECK(child.finish());
        CHECK_MESSAGE(found.searched > 0, "the child's memory could not be read");
        std::string rounds;
        for (const int r : found.rounds)
            rounds += std::to_string(r) + ' ';
        MESSAGE(op << ": " << found.searched << " bytes searched (" << found.skipped
                   << " in huge mappings skipped), key " << found.key << ", round keys " << rounds
                   << "derivation blocks " << found.blocks << " (by mapping, key/round/block:" << found.where
                   << ")");
        CHECK(found.key == 0);
        CHECK(found.roundtotal() == 0);
        CHECK(found.blocks == 0);
    }
}
