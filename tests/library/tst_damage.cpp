// SPDX-License-Identifier: GPL-3.0-or-later
// A damaged input gives QV_INVALID_DATA and a wrong password
// QV_INVALID_PASSWORD, both with nothing written: no output file, no
// temporary, an existing destination as it was, an output stream empty.
#include "qtsupport.h"

#include <gcrypt.h>

#include <QTest>

using namespace qtsupport;

namespace {

const std::u16string password = u"open sesame";
// Two full records and a short last one.
constexpr qint64 record = chunk + tag;
constexpr qint64 second = prefix + record;
constexpr qint64 third = prefix + 2 * record;

QByteArray flipped(QByteArray bytes, qint64 at)
{
    bytes[at] = static_cast<char>(bytes[at] ^ 0x10);
    return bytes;
}

void put32(QByteArray &bytes, qint64 at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// What someone who knows the format can do: change a field and make the
// unkeyed checksum fit again.
QByteArray resealed(QByteArray bytes)
{
    gcry_md_hash_buffer(GCRY_MD_SHA256, bytes.data() + 314, bytes.constData(), 314);
    return bytes;
}

} // namespace

class tst_damage : public QObject
{
    Q_OBJECT

    QByteArray original;
    QByteArray encoded;

    // Decodes input both ways and checks the result and that nothing came out.
    void decodeboth(const QByteArray &input, int expected)
    {
        QTemporaryDir dir;
        writefile(dir.filePath(QStringLiteral("input")), input);
        writefile(dir.filePath(QStringLiteral("output")), "previous");
        const auto source = utf16(dir.filePath(QStringLiteral("input")));
        const auto destination = utf16(dir.filePath(QStringLiteral("output")));
        QCOMPARE(decodefile_qv(source.c_str(), destination.c_str(), password.c_str(), nullptr), expected);
        QCOMPARE(readfile(dir.filePath(QStringLiteral("output"))), QByteArray("previous"));
        QCOMPARE(entries(dir.path()), QStringList({QStringLiteral("input"), QStringLiteral("output")}));

        memorystream in(input), out;
        qv_stream *inp = &in, *outp = &out;
        QCOMPARE(decodeStream_qv(&inp, &outp, password.c_str(), nullptr), expected);
        QCOMPARE(out.bytes.size(), 0);
    }

private slots:
    void initTestCase()
    {
        original = pattern(2 * chunk + 100);
        memorystream in(original), out;
        qv_stream *inp = &in, *outp = &out;
        QCOMPARE(encodeStream_qv(&inp, &outp, password.c_str(), nullptr), 0);
        encoded = out.bytes;
        QCOMPARE(encoded.size(), third + 100 + tag);
    }

    void intact()
    {
        QTemporaryDir dir;
        writefile(dir.filePath(QStringLiteral("input")), encoded);
        const auto source = utf16(dir.filePath(QStringLiteral("input")));
        const auto destination = utf16(dir.filePath(QStringLiteral("output")));
        QCOMPARE(decodefile_qv(source.c_str(), destination.c_str(), password.c_str(), nullptr), 0);
        QVERIFY(readfile(dir.filePath(QStringLiteral("output"))) == original);
    }

    void damaged_data()
    {
        QTest::addColumn<QByteArray>("input");
        const QByteArray &e = encoded;
        QByteArray swapped = e.left(prefix) + e.mid(second, record) + e.mid(prefix, record) + e.mid(third);
        QByteArray repeated = e.left(second) + e.mid(prefix, record) + e.mid(third);
        QByteArray headeronly =
            QByteArray(QV_FILEHEADER) + QByteArray(prefix + tag - QV_FILEHEADER_LENGTH, 0);

        QTest::newRow("header, first byte") << flipped(e, 0);
        QTest::newRow("header, last byte") << flipped(e, 89);
        QTest::newRow("format version") << flipped(e, 90);
        QTest::newRow("chunk size") << flipped(e, 98);
        QTest::newRow("argon2 memory") << flipped(e, 102);
        QTest::newRow("salt") << flipped(e, 114);
        QTest::newRow("zero area") << flipped(e, 200);
        QTest::newRow("authenticator") << flipped(e, 282);
        QTest::newRow("checksum") << flipped(e, 345);
        QTest::newRow("first record") << flipped(e, prefix);
        QTest::newRow("first tag") << flipped(e, second - 1);
        QTest::newRow("last record") << flipped(e, third);
        QTest::newRow("last tag") << flipped(e, e.size() - 1);
        QTest::newRow("cut in the block") << e.left(300);
        QTest::newRow("cut after the block") << e.left(prefix);
        QTest::newRow("cut after the first record") << e.left(second);
        QTest::newRow("cut after the second record") << e.left(third);
        QTest::newRow("cut inside a record") << e.left(second + 1000);
        QTest::newRow("last byte missing") << e.left(e.size() - 1);
        QTest::newRow("a byte more") << e + 'x';
        QTest::newRow("a tag more") << e + QByteArray(tag, 0);
        QTest::newRow("a record more") << e + e.mid(prefix, record);
        QTest::newRow("records swapped") << swapped;
        QTest::newRow("record repeated") << repeated;
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("header and zeros") << headeronly;
    }
    void damaged()
    {
        QFETCH(QByteArray, input);
        decodeboth(input, QV_INVALID_DATA);
    }

    void wrongpassword()
    {
        memorystream in(encoded), out;
        qv_stream *inp = &in, *outp = &out;
        QCOMPARE(decodeStream_qv(&inp, &outp, u"open sesame!", nullptr), QV_INVALID_PASSWORD);
        QCOMPARE(out.bytes.size(), 0);

        QTemporaryDir dir;
        writefile(dir.filePath(QStringLiteral("input")), encoded);
        const auto source = utf16(dir.filePath(QStringLiteral("input")));
        const auto destination = utf16(dir.filePath(QStringLiteral("output")));
        QCOMPARE(decodefile_qv(source.c_str(), destination.c_str(), u"Open sesame", nullptr),
                 QV_INVALID_PASSWORD);
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("input")});
    }

    // Fields that a hostile file could set, with the checksum made to fit:
    // refused before any key is derived, so no memory or time is spent.
    void hostileparameters_data()
    {
        QTest::addColumn<qint64>("at");
        QTest::addColumn<quint32>("value");
        QTest::newRow("version 2") << qint64(90) << 2u;
        QTest::newRow("cipher 2") << qint64(94) << 2u;
        QTest::newRow("chunk too small") << qint64(98) << 63u;
        QTest::newRow("chunk too large") << qint64(98) << (16u << 20) + 1;
        QTest::newRow("memory over 256 MiB") << qint64(102) << (256u << 10) + 1;
        QTest::newRow("memory 4 GiB") << qint64(102) << 0xFFFFFFFFu;
        QTest::newRow("memory under 8 KiB a lane") << qint64(102) << 31u;
        QTest::newRow("5 passes") << qint64(106) << 5u;
        QTest::newRow("no pass") << qint64(106) << 0u;
        QTest::newRow("no lane") << qint64(110) << 0u;
        QTest::newRow("17 lanes") << qint64(110) << 17u;
        QTest::newRow("zero area") << qint64(278) << 1u;
    }
    void hostileparameters()
    {
        QFETCH(qint64, at);
        QFETCH(quint32, value);
        QByteArray input = encoded;
        put32(input, at, value);
        decodeboth(resealed(input), QV_INVALID_DATA);
    }

    // With the checksum made to fit, a changed authenticator reads as a
    // wrong password: what tells the two apart is damage that nobody fixed.
    void resealedauthenticator() { decodeboth(resealed(flipped(encoded, 300)), QV_INVALID_PASSWORD); }
};

QTEST_GUILESS_MAIN(tst_damage)
#include "tst_damage.moc"
