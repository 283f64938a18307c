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

#include <gcrypt.h>

#include <QTest>

#include <algorithm>
#include <cstring>
#include <string>

Q_DECLARE_METATYPE(qv::kdfparams)

namespace {

qv::secret secretof(const std::string &text)
{
    qv::secret bytes(text.size());
    std::memcpy(bytes.data(), text.data(), text.size());
    return bytes;
}

// What the library called before it computed the derivation itself: its
// password with a first byte 'P', the context as associated data.
QByteArray libgcrypt(const std::string &password, const std::string &salt, const char *context,
                     const qv::kdfparams &params)
{
    const std::string passphrase = "P" + password;
    const unsigned long settings[4] = {qv::kdflength, params.passes, params.memorykib, params.lanes};
    gcry_kdf_hd_t handle = nullptr;
    if (gcry_kdf_open(&handle, GCRY_KDF_ARGON2, GCRY_KDF_ARGON2ID, settings, 4, passphrase.data(),
                      passphrase.size(), salt.data(), salt.size(), nullptr, 0, context, std::strlen(context)))
        return {};
    QByteArray key(qv::kdflength, '\0');
    const bool done = !gcry_kdf_compute(handle, nullptr) && !gcry_kdf_final(handle, key.size(), key.data());
    gcry_kdf_close(handle);
    return done ? key : QByteArray();
}

QByteArray library(const std::string &password, const std::string &salt, const char *context,
                   const qv::kdfparams &params, unsigned threads)
{
    qv::workerpool pool(threads);
    qv::progress none(nullptr, 0);
    qv::secret key;
    if (qv::argon2id(secretof(password), reinterpret_cast<const uint8_t *>(salt.data()), salt.size(), context,
                     params, pool, none, key) != QV_SUCCESS)
        return QByteArrayLiteral("failed");
    return QByteArray(reinterpret_cast<const char *>(key.data()), qsizetype(key.size()));
}

} // namespace

class tst_argon2 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(qv::crypto::ready()); }

    void samebytes_data()
    {
        QTest::addColumn<qv::kdfparams>("params");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<unsigned>("threads");
        const QByteArray salt32(32, 's');
        QTest::newRow("least: 8 KiB, 1 pass, 1 lane") << qv::kdfparams{8, 1, 1} << QByteArray("pass") << 1u;
        QTest::newRow("empty password") << qv::kdfparams{64, 2, 2} << QByteArray() << 2u;
        QTest::newRow("100 KiB over 3 lanes, 3 passes")
            << qv::kdfparams{100, 3, 3} << QByteArray("\xc3\xa9t\xc3\xa9") << 2u;
        QTest::newRow("16 lanes on 3 threads") << qv::kdfparams{1000, 2, 16} << QByteArray("x") << 3u;
        QTest::newRow("4 passes, 2 lanes on 8 threads") << qv::kdfparams{4096, 4, 2} << QByteArray("y") << 8u;
        QTest::newRow("production on 1 thread") << qv::productionkdf << QByteArray("pass") << 1u;
        QTest::newRow("production on 4 threads") << qv::productionkdf << QByteArray("pass") << 4u;
    }
    void samebytes()
    {
        QFETCH(qv::kdfparams, params);
        QFETCH(QByteArray, password);
        QFETCH(unsigned, threads);
        const std::string pw = password.toStdString();
        for (const char *context : {"qorvex file", "qorvex memory"}) {
            const std::string salt = std::string(32, 'S') + context;
            const QByteArray expected = libgcrypt(pw, salt, context, params);
            QCOMPARE(expected.size(), qsizetype(qv::kdflength));
            QCOMPARE(library(pw, salt, context, params, threads).toHex(), expected.toHex());
        }
    }

    // The wipe clears every block that was written, also when the work
    // stopped part-way through the first pass, and only those.
    void wipe()
    {
        const qv::argon2::geometry shape(qv::kdfparams{1024, 2, 4});
        const size_t bytes = shape.blocks * qv::argon2::blockbytes;
        qv::largememory memory(bytes);
        QVERIFY(memory.data());
        const auto begin = static_cast<const uint8_t *>(memory.data());
        const auto zero = [&](uint64_t from, uint64_t to) {
            return std::all_of(begin + from * qv::argon2::blockbytes, begin + to * qv::argon2::blockbytes,
                               [](uint8_t b) { return b == 0; });
        };
        qv::argon2::instance work(shape, static_cast<qv::argon2::block *>(memory.data()));
        QCOMPARE(work.prehash(reinterpret_cast<const uint8_t *>("pw"), 2,
                              reinterpret_cast<const uint8_t *>("salt"), 4, nullptr, 0),
                 0u);
        std::atomic<bool> stop = false;
        for (uint32_t lane = 0; lane < shape.lanes; ++lane)
            QVERIFY(work.fill(0, 0, lane, stop));
        QVERIFY(work.fill(0, 1, 0, stop));
        stop = true;
        QVERIFY(!work.fill(0, 1, 1, stop));
        QVERIFY(!zero(0, 2 * shape.segmentlength));
        QVERIFY(zero(2 * shape.segmentlength, shape.lanelength));
        for (uint32_t lane = 0; lane < shape.lanes; ++lane)
            work.wipe(lane);
        QVERIFY(zero(0, shape.blocks));
    }
};

QTEST_GUILESS_MAIN(tst_argon2)
#include "tst_argon2.moc"
