// SPDX-License-Identifier: GPL-3.0-or-later
// The four operations on Memo1's text through the window with the real
// library and the start-up text: each pair gives the text back byte for
// byte, and a wrong password fails as each pair can.
#include "textfixture.h"

#include <QLineEdit>
#include <QTest>
#include <memory>

using namespace Qt::Literals::StringLiterals;

class tst_realtext : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void roundtrip_data();
    void roundtrip();
    void wrongpassword_data();
    void wrongpassword();
    void crosseddecodes_data();
    void crosseddecodes();

private:
    const std::unique_ptr<TForm1> form = shownwindow();
    QByteArray startup;
};

void tst_realtext::initTestCase()
{
    startup = form->Memo1->text();
    QCOMPARE(startup.size(), 3224418);
}

void tst_realtext::init()
{
    form->Edit4->setText(u"90725146"_s);
    form->Memo2->clear();
    resultbuffer.clear();
}

void tst_realtext::roundtrip_data()
{
    QTest::addColumn<int>("encode");
    QTest::addColumn<int>("decode");
    QTest::newRow("streams") << int(encodestream) << int(decodestream);
    QTest::newRow("memory") << int(encodememory) << int(decodememory);
}

void tst_realtext::roundtrip()
{
    QFETCH(int, encode);
    QFETCH(int, decode);
    QCOMPARE(click(*form, encode), QStringList{withmessage(0)});
    const bool stream = textoperations[encode].stream;
    // A stream carries header, salt and tags; a memory block is as long as its input.
    if (stream)
        QVERIFY(resultbuffer.startsWith(QByteArrayView(fileheader.data(), qsizetype(fileheader.size()))));
    else
        QCOMPARE(resultbuffer.size(), startup.size());
    QVERIFY(resultbuffer != startup);
    QByteArray masked = resultbuffer;
    for (char &byte : masked)
        byte = static_cast<unsigned char>(byte) < 32 ? '?' : byte;
    QVERIFY(form->Memo2->text() == masked);
    QCOMPARE(click(*form, decode), QStringList{withmessage(0)});
    QVERIFY(form->Memo2->text() == startup);
}

void tst_realtext::wrongpassword_data()
{
    QTest::addColumn<int>("encode");
    QTest::addColumn<int>("decode");
    QTest::addColumn<int>("code");
    QTest::newRow("streams") << int(encodestream) << int(decodestream) << QV_INVALID_PASSWORD;
    // No room for a tag: garbage, and success.
    QTest::newRow("memory") << int(encodememory) << int(decodememory) << QV_SUCCESS;
}

void tst_realtext::wrongpassword()
{
    QFETCH(int, encode);
    QFETCH(int, decode);
    QFETCH(int, code);
    QCOMPARE(click(*form, encode), QStringList{withmessage(0)});
    form->Edit4->setText(u"90725147"_s);
    QCOMPARE(click(*form, decode), QStringList{withmessage(code)});
    if (textoperations[decode].stream) {
        QVERIFY(form->Memo2->isempty());
        QVERIFY(!form->Button6->isEnabled() && !form->Button8->isEnabled());
    } else {
        QCOMPARE(form->Memo2->text().size(), startup.size());
        QVERIFY(form->Memo2->text() != startup);
    }
}

void tst_realtext::crosseddecodes_data()
{
    QTest::addColumn<int>("encode");
    QTest::addColumn<int>("decode");
    QTest::addColumn<int>("code");
    // No stream header: ERROR_INVALID_DATA.
    QTest::newRow("memory bytes, Decode Stream") << int(encodememory) << int(decodestream) << 13;
    // The memory pair cannot tell: garbage of the same length, and success.
    QTest::newRow("stream bytes, Decode Memory") << int(encodestream) << int(decodememory) << QV_SUCCESS;
}

// Each decode reads the last encoded bytes as its own kind, whichever
// encode made them.
void tst_realtext::crosseddecodes()
{
    QFETCH(int, encode);
    QFETCH(int, decode);
    QFETCH(int, code);
    QCOMPARE(click(*form, encode), QStringList{withmessage(0)});
    const QByteArray encoded = resultbuffer;
    QCOMPARE(click(*form, decode), QStringList{withmessage(code)});
    if (code == QV_SUCCESS) {
        QCOMPARE(form->Memo2->text().size(), encoded.size());
        QVERIFY(form->Memo2->text() != startup);
    } else {
        QVERIFY(form->Memo2->isempty());
    }
}

QTEST_MAIN(tst_realtext)
#include "tst_realtext.moc"
