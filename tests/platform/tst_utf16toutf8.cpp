/*
 * Checks platform::utf16toutf8 in three ways: a table of texts with their exact bytes, a view that
 * ends inside a pair, and a comparison with Qt's encoder over all Unicode scalar values. The table
 * covers the limits of each encoded length and the ill-formed inputs, where every surrogate
 * without its partner becomes U+FFFD, the bytes EF BF BD. Qt serves as reference for well-formed
 * text only.
 */
#include "platform.h"

#include <QTest>

#include <string>

Q_DECLARE_METATYPE(std::u16string)

class tst_utf16toutf8 : public QObject
{
    Q_OBJECT

private slots:
    void knownbytes_data();
    void knownbytes();
    void endsatviewend();
    void everyscalarvalue();
};

void tst_utf16toutf8::knownbytes_data()
{
    QTest::addColumn<std::u16string>("text");
    QTest::addColumn<QByteArray>("utf8");

    QTest::newRow("empty") << std::u16string() << QByteArray();
    QTest::newRow("ascii") << std::u16string(u"Hello, 1!") << QByteArray("Hello, 1!");
    // The explicit length is needed on both sides, since a plain literal would end at the zero.
    QTest::newRow("zero unit kept") << std::u16string(u"a\0b", 3) << QByteArray("a\0b", 3);
    QTest::newRow("last one-byte") << std::u16string{0x7F} << QByteArray::fromHex("7F");
    // From 0x80 on, a value needs two bytes: the upper bits, 2, go into C2 and the lower six, 0,
    // into 80.
    QTest::newRow("first two-byte") << std::u16string{0x80} << QByteArray::fromHex("C280");
    QTest::newRow("last two-byte") << std::u16string{0x7FF} << QByteArray::fromHex("DFBF");
    QTest::newRow("first three-byte") << std::u16string{0x800} << QByteArray::fromHex("E0A080");
    QTest::newRow("below surrogates") << std::u16string{0xD7FF} << QByteArray::fromHex("ED9FBF");
    QTest::newRow("above surrogates") << std::u16string{0xE000} << QByteArray::fromHex("EE8080");
    QTest::newRow("last three-byte") << std::u16string{0xFFFF} << QByteArray::fromHex("EFBFBF");
    QTest::newRow("mixed widths") << std::u16string(u"a\u00E9\u20AC") << QByteArray::fromHex("61C3A9E282AC");
    QTest::newRow("first pair") << std::u16string{0xD800, 0xDC00} << QByteArray::fromHex("F0908080");
    QTest::newRow("last pair") << std::u16string{0xDBFF, 0xDFFF} << QByteArray::fromHex("F48FBFBF");
    QTest::newRow("pair DBFF DC00") << std::u16string{0xDBFF, 0xDC00} << QByteArray::fromHex("F48FB080");
    // The low ten bits of each half join above 0x10000: 0x34 shifted left by ten is 0xD000, plus
    // 0x11E and 0x10000 gives U+1D11E.
    QTest::newRow("pair D834 DD1E") << std::u16string{0xD834, 0xDD1E} << QByteArray::fromHex("F09D849E");
    QTest::newRow("lone high") << std::u16string{0xD800} << QByteArray::fromHex("EFBFBD");
    QTest::newRow("lone high, last") << std::u16string{0xDBFF} << QByteArray::fromHex("EFBFBD");
    QTest::newRow("lone low") << std::u16string{0xDC00} << QByteArray::fromHex("EFBFBD");
    QTest::newRow("lone low, last") << std::u16string{0xDFFF} << QByteArray::fromHex("EFBFBD");
    // Only the high half is replaced; the unit after it must still be encoded on its own, not
    // swallowed as a partner.
    QTest::newRow("lone high before ascii")
        << std::u16string{0xD800, u'A'} << QByteArray::fromHex("EFBFBD41");
    QTest::newRow("lone high before three-byte")
        << std::u16string{0xD800, 0xE000} << QByteArray::fromHex("EFBFBDEE8080");
    QTest::newRow("low before high") << std::u16string{0xDC00, 0xD800} << QByteArray::fromHex("EFBFBDEFBFBD");
    QTest::newRow("high at the end") << std::u16string{u'A', 0xD83D} << QByteArray::fromHex("41EFBFBD");
    // The first high half fails because another high follows it, but that second one must still
    // pair with the low half after it.
    QTest::newRow("two highs, then a low")
        << std::u16string{0xD800, 0xD800, 0xDC00} << QByteArray::fromHex("EFBFBDF0908080");
    QTest::newRow("low, then a pair")
        << std::u16string{0xDC00, 0xD800, 0xDC00} << QByteArray::fromHex("EFBFBDF0908080");
    QTest::newRow("pair, then a low")
        << std::u16string{0xD800, 0xDC00, 0xDC00} << QByteArray::fromHex("F0908080EFBFBD");
}

void tst_utf16toutf8::knownbytes()
{
    QFETCH(std::u16string, text);
    QFETCH(QByteArray, utf8);
    QCOMPARE(QByteArray::fromStdString(platform::utf16toutf8(text)), utf8);
}

// A view that ends between the two halves of a pair must not reach past its
// end for the low half.
void tst_utf16toutf8::endsatviewend()
{
    // The string holds the low half just behind the view, so reading too far would give F0 90 80
    // 80 instead of a replacement.
    const std::u16string whole{u'A', 0xD800, 0xDC00};
    QCOMPARE(QByteArray::fromStdString(platform::utf16toutf8(std::u16string_view(whole).substr(0, 2))),
             QByteArray::fromHex("41EFBFBD"));
}

// For well-formed text Qt's encoder is an independent reference.
void tst_utf16toutf8::everyscalarvalue()
{
    QString text;
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        // Surrogates are no scalar values, and a lone one would make the text ill-formed. That
        // leaves 1112064 code points, those above 0xFFFF stored as two units each.
        if (cp >= 0xD800 && cp <= 0xDFFF)
            continue;
        text.append(QChar::fromUcs4(cp));
    }
    // The view borrows the string's buffer, so text must not change until the conversion is done.
    const std::u16string_view units(reinterpret_cast<const char16_t *>(text.constData()), text.size());
    const std::string utf8 = platform::utf16toutf8(units);
    // The lengths go first because a mismatch there prints two numbers, while the check after it
    // reports only that more than four million bytes differ somewhere.
    QCOMPARE(utf8.size(), size_t(text.toUtf8().size()));
    QVERIFY(QByteArray::fromStdString(utf8) == text.toUtf8());
}

QTEST_GUILESS_MAIN(tst_utf16toutf8)
#include "tst_utf16toutf8.moc"
