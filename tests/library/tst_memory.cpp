// SPDX-License-Identifier: GPL-3.0-or-later
// The memory pair: deterministic, a permutation of every length, keyed by
// the password, and no keystream: a change anywhere in the input changes
// the whole output.
#include "qtsupport.h"

#include <QSet>
#include <QTest>

using namespace qtsupport;

namespace {

QByteArray transform(bool encode, const QByteArray &input, const std::u16string &password = u"pass")
{
    QByteArray output(input.size() + 1, '\0');
    const auto in = reinterpret_cast<const uint8_t *>(input.constData());
    const auto out = reinterpret_cast<uint8_t *>(output.data());
    const auto length = uint32_t(input.size());
    const int rc = encode ? encodeMemory_qv(in, out, length, password.c_str(), nullptr)
                          : decodeMemory_qv(in, out, length, password.c_str(), nullptr);
    if (rc != QV_SUCCESS)
        return QByteArrayLiteral("failed");
    output.chop(1);
    return output;
}

qint64 samebytes(const QByteArray &a, const QByteArray &b)
{
    qint64 same = 0;
    for (qint64 i = 0; i < a.size(); ++i)
        same += a[i] == b[i];
    return same;
}

} // namespace

class tst_memory : public QObject
{
    Q_OBJECT

private slots:
    void deterministic()
    {
        const QByteArray input = pattern(1000);
        const QByteArray once = transform(true, input);
        QVERIFY(once == transform(true, input));
        QVERIFY(once != input);
        QVERIFY(transform(false, once) == input);
    }

    // A single byte has no halves: different inputs still give different
    // outputs, and the map is not the identity.
    void onebyte()
    {
        QSet<char> outputs;
        int fixed = 0;
        for (char c : QByteArray("\x00\x01\x02\x7f\x80\xfe\xff", 7)) {
            const QByteArray one = transform(true, QByteArray(1, c));
            QCOMPARE(one.size(), 1);
            outputs.insert(one[0]);
            fixed += one[0] == c;
            QCOMPARE(transform(false, one), QByteArray(1, c));
        }
        QCOMPARE(outputs.size(), 7);
        QVERIFY(fixed < 7);
    }

    // A keystream would change exactly the flipped bit; a wide-block
    // permutation changes about 255 bytes in 256, wherever the flip is.
    void nokeystream_data()
    {
        QTest::addColumn<qint64>("length");
        QTest::addColumn<qint64>("at");
        QTest::newRow("2 bytes, first") << qint64(2) << qint64(0);
        QTest::newRow("32 bytes, first") << qint64(32) << qint64(0);
        QTest::newRow("32 bytes, last") << qint64(32) << qint64(31);
        QTest::newRow("33 bytes, middle") << qint64(33) << qint64(16);
        QTest::newRow("4097 bytes, first") << qint64(4097) << qint64(0);
        QTest::newRow("4097 bytes, last") << qint64(4097) << qint64(4096);
    }
    void nokeystream()
    {
        QFETCH(qint64, length);
        QFETCH(qint64, at);
        const QByteArray a = pattern(length, 3);
        QByteArray b = a;
        b[at] = static_cast<char>(b[at] ^ 1);
        const QByteArray ea = transform(true, a), eb = transform(true, b);
        QCOMPARE(ea.size(), length);
        // The bytes may agree by chance, one in 256 each; these inputs are fixed.
        QVERIFY2(samebytes(ea, eb) <= length / 16, qPrintable(QString::number(samebytes(ea, eb))));
        // Nor does decoding leak: a flipped encoded bit garbles the whole result.
        QByteArray damaged = ea;
        damaged[at] = static_cast<char>(damaged[at] ^ 1);
        QVERIFY(samebytes(transform(false, damaged), a) <= length / 16);
    }

    void keyedbypassword()
    {
        const QByteArray input = pattern(64);
        const QByteArray first = transform(true, input, u"first");
        const QByteArray second = transform(true, input, u"second");
        QVERIFY(samebytes(first, second) <= 4);
        // A wrong password is not detected: it decodes to other bytes.
        const QByteArray wrong = transform(false, first, u"second");
        QCOMPARE(wrong.size(), input.size());
        QVERIFY(samebytes(wrong, input) <= 4);
    }
};

QTEST_GUILESS_MAIN(tst_memory)
#include "tst_memory.moc"
