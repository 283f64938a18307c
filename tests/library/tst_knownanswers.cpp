// Encodings kept from an earlier build (vectors/README.md) still decode to
// their content, through the file, the stream and the memory calls: a
// change to the key derivation or the format that a build makes the same
// way on both sides would otherwise orphan every file written before.
#include "support.h"

#include <QTest>

using namespace support;

namespace {

const std::u16string password = u"known answer";

QString vector(const QString &name)
{
    return QStringLiteral(QORVEX_VECTORS "/") + name;
}

QByteArray content(qint64 size)
{
    QByteArray bytes(size, '\0');
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char(i * 31 + 7);
    return bytes;
}

} // namespace

class tst_knownanswers : public QObject
{
    Q_OBJECT

private slots:
    void encodings_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("size");
        QTest::newRow("production cost, empty") << QStringLiteral("file-production-0.qv") << qint64(0);
        QTest::newRow("8 KiB, 1 pass, 1 lane") << QStringLiteral("file-8k1p1l-1.qv") << qint64(1);
        QTest::newRow("64 KiB, 2 passes, 4 lanes") << QStringLiteral("file-64k2p4l-200.qv") << qint64(200);
        QTest::newRow("100 KiB, 3 passes, 3 lanes") << QStringLiteral("file-100k3p3l-64.qv") << qint64(64);
        QTest::newRow("256 KiB, 1 pass, 16 lanes") << QStringLiteral("file-256k1p16l-65.qv") << qint64(65);
    }

    void encodings()
    {
        QFETCH(QString, name);
        QFETCH(qint64, size);
        QTemporaryDir dir;
        const QString output = dir.filePath(QStringLiteral("out"));
        QCOMPARE(decodefile_qv(utf16(vector(name)).c_str(), utf16(output).c_str(), password.c_str(), nullptr),
                 QV_SUCCESS);
        QVERIFY(readfile(output) == content(size));

        memorystream in(readfile(vector(name)));
        memorystream out;
        qv_stream *inp = &in, *outp = &out;
        QCOMPARE(decodeStream_qv(&inp, &outp, password.c_str(), nullptr), QV_SUCCESS);
        QVERIFY(out.bytes == content(size));
    }

    // The memory pair is deterministic: both directions are known.
    void memory_data()
    {
        QTest::addColumn<qint64>("length");
        for (qint64 length : {1, 31, 32, 1000})
            QTest::addRow("%lld bytes", length) << length;
    }

    void memory()
    {
        QFETCH(qint64, length);
        const QByteArray encoded = readfile(vector(QStringLiteral("memory-%1.bin").arg(length)));
        QCOMPARE(encoded.size(), length);
        const QByteArray plain = content(length);
        QByteArray output(length + 1, '\0');
        const auto out = reinterpret_cast<uint8_t *>(output.data());
        QCOMPARE(decodeMemory_qv(reinterpret_cast<const uint8_t *>(encoded.constData()), out,
                                 uint32_t(length), password.c_str(), nullptr),
                 QV_SUCCESS);
        QVERIFY(output.left(length) == plain);
        QCOMPARE(encodeMemory_qv(reinterpret_cast<const uint8_t *>(plain.constData()), out, uint32_t(length),
                                 password.c_str(), nullptr),
                 QV_SUCCESS);
        QVERIFY(output.left(length) == encoded);
    }
};

QTEST_GUILESS_MAIN(tst_knownanswers)
#include "tst_knownanswers.moc"
