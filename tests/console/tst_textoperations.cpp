// SPDX-License-Identifier: GPL-3.0-or-later
// What the four operations on Memo1's text share, against the scripted
// library: their size lines and log blocks, the masked display of an
// encode's output, what Memo2 shows, and how resultbuffer hands an encode's
// bytes to the decodes of either pair.
#include "starttext.h"
#include "textfixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// Records Memo2's enabled state at each change of it.
class enabledchanges : public QObject
{
public:
    explicit enabledchanges(QWidget *watched) : watched(watched) { watched->installEventFilter(this); }
    std::vector<bool> seen;

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (object == watched && event->type() == QEvent::EnabledChange)
            seen.push_back(watched->isEnabled());
        return false;
    }

private:
    QWidget *watched;
};

// Types text into the memo as a user would; "\n" is the Return key.
void type(TMemo *memo, const QString &text)
{
    for (const QChar c : text) {
        if (c == u'\n')
            QTest::keyClick(memo, Qt::Key_Return);
        else
            QTest::sendKeyEvent(QTest::Click, memo, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

} // namespace

class tst_textoperations : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void sizelines_data();
    void sizelines();
    void mask_data();
    void mask();
    void memo2_data();
    void memo2();
    void emptyencodeoutput_data();
    void emptyencodeoutput();
    void emptydecodeoutput();
    void handover_data();
    void handover();
    void logblocks_data();
    void logblocks();
    void outcome_data();
    void outcome();

private:
    const std::unique_ptr<TForm1> form = shownwindow();
};

void tst_textoperations::init()
{
    idlewindow(*form, "abcd");
}

void tst_textoperations::sizelines_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("sizeline");
    for (const int encode : {encodestream, encodememory}) {
        const QByteArray kind = encode == encodestream ? "Stream Size: " : "Memory Size: ";
        const QByteArray name = textoperations[encode].name;
        QTest::addRow("%s, three letters", name.constData())
            << encode << u"abc"_s << QByteArray("abc") << kind + "3 Byte";
        QTest::addRow("%s, two lines", name.constData())
            << encode << u"ab\nc"_s << QByteArray("ab\r\nc") << kind + "5 Byte";
        QTest::addRow("%s, U+00E9", name.constData())
            << encode << u"\u00E9"_s << QByteArray("\xC3\xA9") << kind + "2 Byte";
        QTest::addRow("%s, U+07CA", name.constData())
            << encode << u"\u07CA"_s << QByteArray("\xDF\x8A") << kind + "2 Byte";
        QTest::addRow("%s, start-up text", name.constData())
            << encode << QString() << testtext() << kind + "3224418 Byte";
    }
    QTest::newRow("Decode Stream") << int(decodestream) << QString() << QByteArray("a\0b\r\n\xFF", 6)
                                   << QByteArray("Stream Size: 6 Byte");
    QTest::newRow("Decode Memory") << int(decodememory) << QString() << QByteArray("a\0b\r\n\xFF", 6)
                                   << QByteArray("Memory Size: 6 Byte");
}

// The size is the input's byte count, and the library gets those bytes: a
// stream positioned after them, a buffer with their length.
void tst_textoperations::sizelines()
{
    QFETCH(int, operation);
    QFETCH(QString, typed);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, sizeline);
    const textoperation &which = textoperations[operation];
    if (!typed.isEmpty()) {
        form->Memo1->clear();
        type(form->Memo1, typed);
        QCOMPARE(form->Memo1->text(), bytes);
    } else if (which.encode) {
        form->Memo1->settext(bytes);
    } else {
        readyfordecode(*form, bytes);
    }
    QCOMPARE(click(*form, operation), QStringList{withmessage(0)});
    QCOMPARE(loggedlines(*form, 1, 0).value(0), sizeline);
    QCOMPARE(fakeqorvex::calls().size(), size_t{1});
    const fakeqorvex::call &made = fakeqorvex::calls().front();
    QCOMPARE(made.function, which.function);
    QCOMPARE(made.input, bytes);
    if (which.stream)
        QCOMPARE(made.inputposition, bytes.size());
    else
        QCOMPARE(made.length, uint32_t(bytes.size()));
    QCOMPARE(made.password, form->Edit4->text().toStdU16String());
}

void tst_textoperations::mask_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<int>("decode");
    QTest::addColumn<int>("byte");
    QTest::addColumn<char>("shown");
    for (const int encode : {encodestream, encodememory}) {
        const char *name = textoperations[encode].name;
        // Each encode hands over to the other pair's decode.
        const int decode = encode == encodestream ? decodememory : decodestream;
        for (const int byte : {0, 9, 10, 13, 31})
            QTest::addRow("%s, %d", name, byte) << encode << decode << byte << '?';
        for (const int byte : {32, 127, 128, 255})
            QTest::addRow("%s, %d", name, byte) << encode << decode << byte << char(byte);
    }
}

// Memo2 shows bytes below 32 as "?"; resultbuffer and the next decode keep
// them raw.
void tst_textoperations::mask()
{
    QFETCH(int, operation);
    QFETCH(int, decode);
    QFETCH(int, byte);
    QFETCH(char, shown);
    const QByteArray raw = "a" + QByteArray(1, char(byte)) + "yz";
    fakeqorvex::next().output = raw;
    QCOMPARE(click(*form, operation), QStringList{withmessage(0)});
    QCOMPARE(resultbuffer, raw);
    QCOMPARE(form->Memo2->text(), "a" + QByteArray(1, shown) + "yz");
    QCOMPARE(click(*form, decode), QStringList{withmessage(0)});
    QCOMPARE(fakeqorvex::calls().back().input, raw);
}

void tst_textoperations::memo2_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<std::vector<bool>>("changes");
    QTest::addColumn<QByteArray>("shown");
    const QByteArray output("a\0b\r\nc\x1F\x7F\xC3", 9);
    QTest::newRow("Encode Stream") << int(encodestream) << std::vector<bool>{false, true}
                                   << QByteArray("a?b??c?\x7F\xC3");
    QTest::newRow("Decode Stream") << int(decodestream) << std::vector<bool>{} << output;
    QTest::newRow("Encode Memory") << int(encodememory) << std::vector<bool>{false, true}
                                   << QByteArray("a?b??c?\x7F\xC3");
    QTest::newRow("Decode Memory") << int(decodememory) << std::vector<bool>{} << output;
}

// Memo2 is empty during the call and shows the output afterwards: masked
// while disabled after an encode, as it is after a decode.
void tst_textoperations::memo2()
{
    QFETCH(int, operation);
    QFETCH(std::vector<bool>, changes);
    QFETCH(QByteArray, shown);
    form->Memo1->settext("123456789");
    readyfordecode(*form, QByteArray("987654321"));
    fakeqorvex::next().output = QByteArray("a\0b\r\nc\x1F\x7F\xC3", 9);
    bool emptyduring = false;
    fakeqorvex::next().during = [&] { emptyduring = form->Memo2->isempty(); };
    const enabledchanges spy(form->Memo2);
    QCOMPARE(click(*form, operation), QStringList{withmessage(0)});
    QVERIFY(emptyduring);
    QCOMPARE(spy.seen, changes);
    QVERIFY(form->Memo2->isEnabled());
    QCOMPARE(form->Memo2->text(), shown);
}

void tst_textoperations::emptyencodeoutput_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<QByteArray>("input");
    QTest::newRow("Encode Stream") << int(encodestream) << QByteArray("abc");
    // A memory output is as long as its input.
    QTest::newRow("Encode Memory, no input") << int(encodememory) << QByteArray();
}

// An encode with no output empties resultbuffer and Memo2, and neither
// decode is offered.
void tst_textoperations::emptyencodeoutput()
{
    QFETCH(int, operation);
    QFETCH(QByteArray, input);
    form->Memo1->settext(input);
    readyfordecode(*form, "earlier");
    QVERIFY(form->Button6->isEnabled() && form->Button8->isEnabled());
    QCOMPARE(invoke(*form, operation), QStringList{withmessage(0)});
    QCOMPARE(loggedlines(*form, 1, 0).value(0),
             QByteArray(input.isEmpty() ? "Memory Size: 0 Byte" : "Stream Size: 3 Byte"));
    QVERIFY(resultbuffer.isEmpty());
    QVERIFY(form->Memo2->isempty());
    QVERIFY(!form->Button6->isEnabled() && !form->Button8->isEnabled());
}

// A decode with no output leaves resultbuffer alone but empties Memo2, so
// neither decode is offered until an encode shows something again.
void tst_textoperations::emptydecodeoutput()
{
    readyfordecode(*form, "encoded");
    fakeqorvex::next().code = QV_INVALID_PASSWORD;
    QCOMPARE(click(*form, decodestream), QStringList{withmessage(86)});
    QCOMPARE(resultbuffer, QByteArray("encoded"));
    QVERIFY(form->Memo2->isempty());
    QVERIFY(!form->Button6->isEnabled() && !form->Button8->isEnabled());
    fakeqorvex::next().code = QV_SUCCESS;
    fakeqorvex::next().output = "new";
    QCOMPARE(click(*form, encodestream), QStringList{withmessage(0)});
    QVERIFY(form->Button6->isEnabled() && form->Button8->isEnabled());
}

void tst_textoperations::handover_data()
{
    QTest::addColumn<int>("encode");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::newRow("stream, stream twice") << int(encodestream) << int(decodestream) << int(decodestream);
    QTest::newRow("memory, memory twice") << int(encodememory) << int(decodememory) << int(decodememory);
    QTest::newRow("stream, memory, stream") << int(encodestream) << int(decodememory) << int(decodestream);
    QTest::newRow("memory, stream, memory") << int(encodememory) << int(decodestream) << int(decodememory);
}

// Either decode takes the raw bytes that either encode stored, as often as
// it runs, and leaves them in place; an edit of Memo1 changes nothing.
void tst_textoperations::handover()
{
    QFETCH(int, encode);
    QFETCH(int, first);
    QFETCH(int, second);
    const QByteArray encoded("E\0\x1F\xFF", 4);
    fakeqorvex::next().output = encoded;
    QCOMPARE(click(*form, encode), QStringList{withmessage(0)});
    form->Memo1->settext("edited");
    fakeqorvex::next().output = "plai";
    QCOMPARE(click(*form, first), QStringList{withmessage(0)});
    QCOMPARE(click(*form, second), QStringList{withmessage(0)});
    QCOMPARE(fakeqorvex::calls().size(), size_t{3});
    QCOMPARE(fakeqorvex::calls()[1].input, encoded);
    QCOMPARE(fakeqorvex::calls()[2].input, encoded);
    QCOMPARE(resultbuffer, encoded);
    QCOMPARE(form->Memo2->text(), QByteArray("plai"));
}

void tst_textoperations::logblocks_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<QByteArray>("sizeline");
    QTest::newRow("Encode Stream") << int(encodestream) << QByteArray("Stream Size: 4 Byte");
    QTest::newRow("Decode Stream") << int(decodestream) << QByteArray("Stream Size: 7 Byte");
    QTest::newRow("Encode Memory") << int(encodememory) << QByteArray("Memory Size: 4 Byte");
    QTest::newRow("Decode Memory") << int(decodememory) << QByteArray("Memory Size: 7 Byte");
}

// Each block follows what the log held, rate over the input's size; the
// outcome is not logged.
void tst_textoperations::logblocks()
{
    QFETCH(int, operation);
    QFETCH(QByteArray, sizeline);
    readyfordecode(*form, "encoded");
    form->Memo3->addline("before");
    fakeqorvex::next().output = "out";
    steppedclock clock;
    fakeqorvex::next().during = [&] { clock.advance(3); };
    QCOMPARE(click(*form, operation), QStringList{withmessage(0)});
    const double size = textoperations[operation].encode ? 4 : 7;
    QCOMPARE(loglines(*form).front(), QByteArray("before\r"));
    QCOMPARE(loggedlines(*form, 1, size), expectedblock(operation, sizeline));
}

void tst_textoperations::outcome_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("shown");
    for (int operation = 0; operation < 4; ++operation) {
        const char *name = textoperations[operation].name;
        QTest::addRow("%s, damaged", name) << operation << 13 << false << withmessage(13);
        QTest::addRow("%s, no text for it", name) << operation << -7 << false << u"-7 "_s;
        QTest::addRow("%s, cancelled", name) << operation << 1223 << true << withmessage(240);
        QTest::addRow("%s, cancel too late", name)
            << operation << 0 << true
            << withmessage(0) + u"\nThe cancel came after the work had completed."_s;
    }
}

// The code is only shown: every step after the call runs whatever it is.
// A Cancel click during the call shows 240 when the library stopped, and
// the library's 0 with a note when it finished all the same.
void tst_textoperations::outcome()
{
    QFETCH(int, operation);
    QFETCH(int, code);
    QFETCH(bool, cancel);
    QFETCH(QString, shown);
    readyfordecode(*form, "code");
    fakeqorvex::next().code = code;
    fakeqorvex::next().output = "outp";
    fakeqorvex::next().progress = {{0, 4}, {4, 4}};
    fakeqorvex::next().honourcancel = false;
    if (cancel)
        fakeqorvex::next().during = [&] { form->Button3->click(); };
    QCOMPARE(click(*form, operation), QStringList{shown});
    QCOMPARE(fakeqorvex::calls().back().cancels, (std::vector<bool>{false, cancel}));
    QCOMPARE(resultbuffer, QByteArray(textoperations[operation].encode ? "outp" : "code"));
    QCOMPARE(form->Memo2->text(), QByteArray("outp"));
    QCOMPARE(loggedlines(*form, 0, 4).value(2), QByteArray("Time: # ms"));
}

QTEST_MAIN(tst_textoperations)
#include "tst_textoperations.moc"
