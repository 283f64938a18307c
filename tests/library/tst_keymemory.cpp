// SPDX-License-Identifier: GPL-3.0-or-later
// After a file or stream call, the payload key, its AES round keys and the
// blocks of the key derivation are nowhere in the process's memory: a child
// runs one call and waits, and this test derives the key from the output's
// salt, as the library does, and searches every readable mapping of the
// child through /proc/PID/mem.
#include "argon2.h"
#include "qtsupport.h"

#include <QProcess>
#include <QTest>

#include <gcrypt.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

using namespace qtsupport;

namespace {

using block = std::array<uint8_t, 16>;

constexpr uint64_t hugemapping = uint64_t(4) << 30;

uint32_t get32(const char *at)
{
    const auto *b = reinterpret_cast<const uint8_t *>(at);
    return b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
}

const char context[] = "qorvex file";

// The derivation's inputs in an encoded block's header: "P" and the
// password's UTF-8 as its password, the header's salt and parameters.
struct derivation
{
    QByteArray passphrase;
    QByteArray salt;
    qv::kdfparams params;

    derivation(const QByteArray &encoded, const QByteArray &password)
        : passphrase('P' + password), salt(encoded.mid(114, 32))
    {
        const char *fields = encoded.constData() + 90;
        params = {get32(fields + 12), get32(fields + 16), get32(fields + 20)};
    }
};

// The payload key: Argon2id with the context "qorvex file", its first 32
// bytes.
QByteArray payloadkey(const derivation &from)
{
    const unsigned long settings[4] = {64, from.params.passes, from.params.memorykib, from.params.lanes};
    gcry_kdf_hd_t handle = nullptr;
    if (gcry_kdf_open(&handle, GCRY_KDF_ARGON2, GCRY_KDF_ARGON2ID, settings, 4, from.passphrase.constData(),
                      size_t(from.passphrase.size()), from.salt.constData(), size_t(from.salt.size()),
                      nullptr, 0, context, sizeof context - 1) != 0)
        return {};
    QByteArray key(64, '\0');
    const bool done =
        gcry_kdf_compute(handle, nullptr) == 0 && gcry_kdf_final(handle, size_t(key.size()), key.data()) == 0;
    gcry_kdf_close(handle);
    return done ? key.left(32) : QByteArray();
}

// The derivation's memory as it stands at its end, on one thread: the
// lanes' last blocks give the key again, and any block is as good a sign
// that the memory was left unwiped. Its tag, checked against libgcrypt's,
// shows that these are the blocks the library computed.
struct finalblocks
{
    std::vector<qv::argon2::block> blocks;
    QByteArray tag;
    // Each block by its first word.
    std::unordered_map<uint64_t, size_t> byfirstword;

    explicit finalblocks(const derivation &from)
    {
        const qv::argon2::geometry shape(from.params);
        blocks.resize(shape.blocks);
        qv::argon2::instance work(shape, blocks.data());
        if (work.prehash(reinterpret_cast<const uint8_t *>(from.passphrase.constData()),
                         size_t(from.passphrase.size()),
                         reinterpret_cast<const uint8_t *>(from.salt.constData()), size_t(from.salt.size()),
                         reinterpret_cast<const uint8_t *>(context), sizeof context - 1) != 0)
            return;
        const std::atomic<bool> stop = false;
        for (uint32_t pass = 0; pass < shape.passes; ++pass)
            for (uint32_t slice = 0; slice < qv::argon2::slices; ++slice)
                for (uint32_t lane = 0; lane < shape.lanes; ++lane)
                    work.fill(pass, slice, lane, stop);
        tag = QByteArray(qv::argon2::taglength, '\0');
        work.finish(reinterpret_cast<uint8_t *>(tag.data()));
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
std::vector<block> roundkeys(const QByteArray &key)
{
    static const auto box = sbox();
    std::vector<uint8_t> w(240);
    std::memcpy(w.data(), key.constData(), 32);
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
    qint64 searched = 0;
    qint64 skipped = 0;
    QString where;

    int roundtotal() const
    {
        int n = 0;
        for (int r : rounds)
            n += r;
        return n;
    }
};

findings search(qint64 pid, const QByteArray &key, const std::vector<block> &rounds,
                const finalblocks &derived)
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
            found.skipped += qint64(end - start);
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
        const int keyhits = count(key.constData(), size_t(key.size()));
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
            found.where += QString::fromStdString(
                " " + (name.empty() ? std::string("anonymous") : name) + "[" +
                std::to_string((end - start) >> 10) + " KiB]:" + std::to_string(keyhits) + "/" +
                std::to_string(roundhits) + "/" + std::to_string(blockhits));
    }
    ::close(mem);
    return found;
}

} // namespace

class tst_keymemory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
#ifndef __linux__
        QSKIP("reads another process's memory through Linux's /proc/PID/mem");
#endif
        QVERIFY(gcry_check_version(nullptr));
    }

    void keysgone_data()
    {
        QTest::addColumn<QString>("op");
        for (const char *op : {"encodefile", "decodefile", "encodestream", "decodestream"})
            QTest::newRow(op) << QString::fromLatin1(op);
    }
    void keysgone()
    {
        QFETCH(QString, op);
        QTemporaryDir dir;
        const QString plain = dir.filePath(QStringLiteral("plain"));
        const QString encoded = dir.filePath(QStringLiteral("encoded"));
        const QString output = dir.filePath(QStringLiteral("output"));
        // Several records, so that several workers take part.
        writefile(plain, pattern(5 * chunk + 17));
        const bool encoding = op.startsWith(QStringLiteral("encode"));
        if (!encoding)
            QCOMPARE(encodefile_qv(utf16(plain).c_str(), utf16(encoded).c_str(), u"probe", nullptr), 0);

        QProcess probe;
        probe.start(QStringLiteral(KEYPROBE), {op, encoding ? plain : encoded, output});
        QVERIFY(probe.waitForStarted());
        QByteArray said;
        while (!said.contains('\n') && probe.waitForReadyRead(60000))
            said += probe.readAllStandardOutput();
        QCOMPARE(said, QByteArray("done 0\n"));

        const derivation inputs(readfile(encoding ? output : encoded), "probe");
        const QByteArray key = payloadkey(inputs);
        QCOMPARE(key.size(), 32);
        const finalblocks derived(inputs);
        QVERIFY(derived.tag.startsWith(key));
        const findings found = search(probe.processId(), key, roundkeys(key), derived);
        probe.closeWriteChannel();
        QVERIFY(probe.waitForFinished());
        QVERIFY2(found.searched > 0, "the child's memory could not be read");
        QString rounds;
        for (int r : found.rounds)
            rounds += QString::number(r) + u' ';
        qInfo("%s: %lld bytes searched (%lld in huge mappings skipped), key %d, round keys %s, derivation "
              "blocks %d (by mapping, key/round/block: %s)",
              qPrintable(op), found.searched, found.skipped, found.key, qPrintable(rounds), found.blocks,
              qPrintable(found.where));
        QCOMPARE(found.key, 0);
        QCOMPARE(found.roundtotal(), 0);
        QCOMPARE(found.blocks, 0);
    }
};

QTEST_GUILESS_MAIN(tst_keymemory)
#include "tst_keymemory.moc"
