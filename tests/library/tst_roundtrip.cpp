// SPDX-License-Identifier: GPL-3.0-or-later
// Every pair gives back what it was given, across the sizes where the
// records change, with progress that starts at 0 and ends at the total.
#include "support.h"

#include <QTest>

using namespace support;

namespace {

const std::u16string password = u"correct horse";

qint64 encodedsize(qint64 size)
{
    const qint64 records = size == 0 ? 1 : (size + chunk - 1) / chunk;
    return prefix + size + records * tag;
}

void sizes()
{
    QTest::addColumn<qint64>("size");
    for (qint64 size : {qint64(0), qint64(1), chunk - 1, chunk, chunk + 1, 3 * chunk + 17})
        QTest::addRow("%lld", size) << size;
}

} // namespace

class tst_roundtrip : public QObject
{
    Q_OBJECT

private slots:
    void files_data() { sizes(); }
    void files()
    {
        QFETCH(qint64, size);
        QTemporaryDir dir;
        const QByteArray original = pattern(size, uint32_t(size));
        writefile(dir.filePath(QStringLiteral("plain")), original);
        const auto plain = utf16(dir.filePath(QStringLiteral("plain")));
        const auto encoded = utf16(dir.filePath(QStringLiteral("encoded")));
        const auto decoded = utf16(dir.filePath(QStringLiteral("decoded")));

        progresslog encoding;
        QCOMPARE(encodefile_qv(plain.c_str(), encoded.c_str(), password.c_str(), encoding.callback()), 0);
        QCOMPARE(encoding.wellformed(size), QString());
        const QByteArray bytes = readfile(dir.filePath(QStringLiteral("encoded")));
        QCOMPARE(bytes.size(), encodedsize(size));
        QVERIFY(bytes.startsWith(QV_FILEHEADER));

        progresslog decoding;
        QCOMPARE(decodefile_qv(encoded.c_str(), decoded.c_str(), password.c_str(), decoding.callback()), 0);
        QCOMPARE(decoding.wellformed(bytes.size()), QString());
        QVERIFY(readfile(dir.filePath(QStringLiteral("decoded"))) == original);
        QCOMPARE(entries(dir.path()), QStringList({QStringLiteral("decoded"), QStringLiteral("encoded"),
                                                   QStringLiteral("plain")}));
    }

    // The console fills the input stream and hands it over unrewound: the
    // position stands at the end.
    void streams_data() { sizes(); }
    void streams()
    {
        QFETCH(qint64, size);
        const QByteArray original = pattern(size, uint32_t(size) + 7);
        memorystream in(original), out;
        in.position = in.bytes.size();
        qv_stream *input = &in, *output = &out;
        progresslog encoding;
        QCOMPARE(encodeStream_qv(&input, &output, password.c_str(), encoding.callback()), 0);
        QCOMPARE(encoding.wellformed(size), QString());
        QCOMPARE(out.bytes.size(), encodedsize(size));
        QVERIFY(out.bytes.startsWith(QV_FILEHEADER));
        QVERIFY(input == &in && output == &out);

        memorystream back(out.bytes), result;
        back.position = back.bytes.size() / 2;
        qv_stream *encodedin = &back, *decodedout = &result;
        progresslog decoding;
        QCOMPARE(decodeStream_qv(&encodedin, &decodedout, password.c_str(), decoding.callback()), 0);
        QCOMPARE(decoding.wellformed(out.bytes.size()), QString());
        QVERIFY(result.bytes == original);
    }

    // Lengths around the network's changes: a single byte, narrow halves
    // with more rounds, wide halves, and the pieces between progress calls.
    void memory_data()
    {
        QTest::addColumn<quint32>("length");
        for (quint32 length : {0u, 1u, 2u, 3u, 31u, 32u, 33u, 4097u, (4u << 20) * 2 + 5})
            QTest::addRow("%u", length) << length;
    }
    void memory()
    {
        QFETCH(quint32, length);
        const QByteArray original = pattern(length, length);
        // One byte more than the length on each side, as the console allocates.
        QByteArray encoded(length + 1, '\x5A'), decoded(length + 1, '\xA5');
        progresslog encoding;
        QCOMPARE(encodeMemory_qv(reinterpret_cast<const uint8_t *>(original.constData()),
                                 reinterpret_cast<uint8_t *>(encoded.data()), length, password.c_str(),
                                 encoding.callback()),
                 0);
        QCOMPARE(encoding.wellformed(length), QString());
        QCOMPARE(encoded.back(), '\x5A');
        QCOMPARE(decodeMemory_qv(reinterpret_cast<const uint8_t *>(encoded.constData()),
                                 reinterpret_cast<uint8_t *>(decoded.data()), length, password.c_str(),
                                 nullptr),
                 0);
        QCOMPARE(decoded.back(), '\xA5');
        decoded.chop(1);
        QVERIFY(decoded == original);
    }

    // The console and the library must agree on these bytes.
    void header()
    {
        const QByteArray header(QV_FILEHEADER);
        QCOMPARE(header.size(), QV_FILEHEADER_LENGTH);
        QVERIFY(header.startsWith("Veltrane4K "));
        QCOMPARE(header.at(25), ' ');
        QCOMPARE(header.mid(11, 14).count(' '), 0);
        QCOMPARE(header.mid(26),
                 QByteArray("-This File is protected against any kind of unauthorized access-"));

        QTemporaryDir dir;
        writefile(dir.filePath(QStringLiteral("empty")), {});
        const auto empty = utf16(dir.filePath(QStringLiteral("empty")));
        QByteArray twice[2];
        for (int i = 0; i < 2; ++i) {
            const auto name = utf16(dir.filePath(QStringLiteral("encoded%1").arg(i)));
            QCOMPARE(encodefile_qv(empty.c_str(), name.c_str(), password.c_str(), nullptr), 0);
            twice[i] = readfile(QString::fromStdU16String(name));
            QVERIFY(twice[i].size() >= QV_MINIMUM_ENCODED_SIZE);
            QVERIFY(twice[i].startsWith(header));
        }
        // A fresh salt every time: one input never encodes to the same bytes.
        QVERIFY(twice[0].mid(QV_FILEHEADER_LENGTH) != twice[1].mid(QV_FILEHEADER_LENGTH));
    }

    // A file and a stream have one encoded form: each decodes the other's.
    void filesandstreams()
    {
        QTemporaryDir dir;
        const QByteArray original = pattern(chunk + 5);
        writefile(dir.filePath(QStringLiteral("plain")), original);
        const auto plain = utf16(dir.filePath(QStringLiteral("plain")));
        const auto encoded = utf16(dir.filePath(QStringLiteral("encoded")));
        QCOMPARE(encodefile_qv(plain.c_str(), encoded.c_str(), password.c_str(), nullptr), 0);
        memorystream in(readfile(dir.filePath(QStringLiteral("encoded")))), out;
        qv_stream *input = &in, *output = &out;
        QCOMPARE(decodeStream_qv(&input, &output, password.c_str(), nullptr), 0);
        QVERIFY(out.bytes == original);

        memorystream again(original), streamed;
        qv_stream *againin = &again, *streamedout = &streamed;
        QCOMPARE(encodeStream_qv(&againin, &streamedout, password.c_str(), nullptr), 0);
        writefile(dir.filePath(QStringLiteral("streamed")), streamed.bytes);
        const auto streamedfile = utf16(dir.filePath(QStringLiteral("streamed")));
        const auto decoded = utf16(dir.filePath(QStringLiteral("decoded")));
        QCOMPARE(decodefile_qv(streamedfile.c_str(), decoded.c_str(), password.c_str(), nullptr), 0);
        QVERIFY(readfile(dir.filePath(QStringLiteral("decoded"))) == original);
    }

    // Passwords arrive as UTF-16 and become UTF-8 for the key: one text,
    // one key; an unpaired surrogate counts as U+FFFD.
    void passwords_data()
    {
        QTest::addColumn<QString>("encodewith");
        QTest::addColumn<QString>("decodewith");
        QTest::addColumn<int>("result");
        // Hex escapes, since \u may not name a surrogate; "" "" ends an escape.
        const auto text = [](const char16_t *units) { return QString::fromUtf16(units); };
        QTest::newRow("same") << text(u"secret") << text(u"secret") << 0;
        QTest::newRow("empty") << text(u"") << text(u"") << 0;
        QTest::newRow("case") << text(u"secret") << text(u"Secret") << QV_INVALID_PASSWORD;
        QTest::newRow("one more") << text(u"secret") << text(u"secret ") << QV_INVALID_PASSWORD;
        QTest::newRow("pair") << text(u"\xD83D\xDE00") << text(u"\U0001F600") << 0;
        QTest::newRow("pair against halves")
            << text(u"\xD83D\xDE00") << text(u"\xFFFD\xFFFD") << QV_INVALID_PASSWORD;
        QTest::newRow("lone high") << text(u"a\xD83D") << text(u"a\xFFFD") << 0;
        QTest::newRow("lone low") << text(u"\xDE00"
                                          u"b")
                                  << text(u"\xFFFD"
                                          u"b")
                                  << 0;
        QTest::newRow("high before pair") << text(u"\xD83D\xD83D\xDE00") << text(u"\xFFFD\U0001F600") << 0;
        QTest::newRow("not latin-1") << text(u"p\u00e4ss") << text(u"p\u00c3\u00a4ss") << QV_INVALID_PASSWORD;
    }
    void passwords()
    {
        QFETCH(QString, encodewith);
        QFETCH(QString, decodewith);
        QFETCH(int, result);
        const auto first = utf16(encodewith), second = utf16(decodewith);
        memorystream in(pattern(100)), encoded, decoded;
        qv_stream *input = &in, *output = &encoded;
        QCOMPARE(encodeStream_qv(&input, &output, first.c_str(), nullptr), 0);
        memorystream again(encoded.bytes);
        qv_stream *encodedin = &again, *decodedout = &decoded;
        QCOMPARE(decodeStream_qv(&encodedin, &decodedout, second.c_str(), nullptr), result);
        QCOMPARE(decoded.bytes.isEmpty(), result != 0);
    }
};

QTEST_GUILESS_MAIN(tst_roundtrip)
#include "tst_roundtrip.moc"
