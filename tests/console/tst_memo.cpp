// SPDX-License-Identifier: GPL-3.0-or-later
// The memo holds bytes exactly and raises one change per real change.
#include "memo.h"
#include "memodocument.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <Qsci/qsciscintilla.h>
#include <future>
#include <new>

using namespace Qt::Literals::StringLiterals;

class tst_memo : public QObject
{
    Q_OBJECT

private slots:
    void holdsbytes_data();
    void holdsbytes();
    void onechangeperwrite();
    void addline_data();
    void addline();
    void emptiness();
    void typing();
    void readonlystillwritable();
    void undokeepswrites();
    void droppedtext();
    void writesskipnotifications();
    void scrollbars();
    void loadeddocument_data();
    void loadeddocument();
    void loadeddocumentedits();
    void loadeddocumentuntaken();
    void loadeddocumentnotext();
};

void tst_memo::holdsbytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QByteArray every;
    for (int b = 1; b < 256; ++b)
        every += static_cast<char>(b);
    QTest::newRow("every byte but zero, invalid UTF-8 included") << every;
    // The length is given because the literal alone would end at its first zero byte.
    QTest::newRow("zero bytes") << QByteArray("a\0b\0\0c", 6);
    // Characters a QPlainTextEdit splits or rewrites.
    QTest::newRow("separators and non-characters") << QByteArray("x\u2028y\u2029z\uFDD0\uFDD1\u00A0");
    QTest::newRow("lone CR and LF kept as they are") << QByteArray("a\rb\nc\r\n\r\nd");
    QTest::newRow("four-byte character") << QByteArray("\xF4\x8F\xB0\x80");
    QTest::newRow("ends with a line break") << QByteArray("line\r\n");
}

void tst_memo::holdsbytes()
{
    QFETCH(QByteArray, bytes);
    TMemo memo;
    memo.settext(bytes);
    QCOMPARE(memo.text(), bytes);
}

void tst_memo::onechangeperwrite()
{
    TMemo memo;
    QSignalSpy changes(&memo, &TMemo::changed);
    // Clearing an empty memo changes nothing and must stay silent.
    memo.clear();
    QCOMPARE(changes.count(), 0);
    memo.settext("first");
    QCOMPARE(changes.count(), 1);
    memo.settext("first");
    QCOMPARE(changes.count(), 1);
    memo.settext("second");
    QCOMPARE(changes.count(), 2);
    // A large text still counts as a single change, however it is handed to the editor.
    memo.settext(QByteArray(3'000'000, 'x'));
    QCOMPARE(changes.count(), 3);
    // A separate array with equal bytes: the comparison is by content, so no signal is sent.
    memo.settext(QByteArray(3'000'000, 'x'));
    QCOMPARE(changes.count(), 3);
    memo.clear();
    QCOMPARE(changes.count(), 4);
    QVERIFY(memo.isempty());
}

void tst_memo::addline_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<int>("changes");
    QTest::newRow("first line") << QByteArray() << QByteArray("a") << QByteArray("a") << 1;
    // The line break goes in front of the new line, not behind it, so the text never ends in a
    // break of its own. An empty line after text therefore adds just the CR LF.
    QTest::newRow("next line") << QByteArray("a") << QByteArray("b") << QByteArray("a\r\nb") << 1;
    QTest::newRow("empty line after text") << QByteArray("a") << QByteArray() << QByteArray("a\r\n") << 1;
    // With no text before it there is no break to add, so nothing changes and no signal is sent.
    QTest::newRow("empty line into nothing") << QByteArray() << QByteArray() << QByteArray() << 0;
}

void tst_memo::addline()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, after);
    QFETCH(int, changes);
    TMemo memo;
    memo.settext(before);
    // Attached after settext, so that the change made by the starting text is not counted.
    QSignalSpy spy(&memo, &TMemo::changed);
    memo.addline(line);
    QCOMPARE(memo.text(), after);
    QCOMPARE(spy.count(), changes);
}

void tst_memo::emptiness()
{
    TMemo memo;
    QVERIFY(memo.isempty());
    memo.settext("\r\n");
    QVERIFY(!memo.isempty());
    // Emptiness goes by length, so a single zero byte counts as text.
    memo.settext(QByteArray("\0", 1));
    QVERIFY(!memo.isempty());
    memo.clear();
    QVERIFY(memo.isempty());
}

void tst_memo::typing()
{
    TMemo memo;
    QSignalSpy changes(&memo, &TMemo::changed);
    QTest::keyClicks(&memo, u"ab"_s);
    QTest::keyClick(&memo, Qt::Key_Return);
    // One change per key: Return inserts CR and LF together and still counts once.
    QCOMPARE(changes.count(), 3);
    QCOMPARE(memo.text(), QByteArray("ab\r\n"));
    // One Backspace takes both bytes of the break, never leaving a lone CR.
    QTest::keyClick(&memo, Qt::Key_Backspace);
    QCOMPARE(memo.text(), QByteArray("ab"));
    // Only a lower bound, as the number of signals for a deletion is left open.
    QVERIFY(changes.count() > 3);
}

void tst_memo::readonlystillwritable()
{
    TMemo memo;
    memo.setreadonly(true);
    memo.settext("shown");
    // Read-only stops the keyboard but not the program's own settext and addline.
    QTest::keyClicks(&memo, u"typed"_s);
    QCOMPARE(memo.text(), QByteArray("shown"));
    memo.addline("more");
    QCOMPARE(memo.text(), QByteArray("shown\r\nmore"));
    // The writes must leave the read-only state as they found it.
    QVERIFY(memo.readonly());
}

void tst_memo::undokeepswrites()
{
    TMemo memo;
    memo.settext("written");
    QTest::keyClick(&memo, Qt::Key_End);
    QSignalSpy changes(&memo, &TMemo::changed);
    QTest::keyClicks(&memo, u"!"_s);
    QCOMPARE(memo.text(), QByteArray("written!"));
    QTest::keyClick(&memo, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(&memo, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(memo.text(), QByteArray("written"));
    // The typed key and its undo; the second undo finds nothing to undo.
    QCOMPARE(changes.count(), 2);
}

// Text dropped on the viewport is an edit that comes by no key: it raises
// its change as the drop is handled.
void tst_memo::droppedtext()
{
    TMemo memo;
    memo.resize(300, 100);
    memo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&memo));
    QSignalSpy changes(&memo, &TMemo::changed);
    QMimeData data;
    data.setText(u"dropped"_s);
    const QPoint at(10, 10);
    for (QEvent::Type type : {QEvent::DragEnter, QEvent::DragMove}) {
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier, type);
        QCoreApplication::sendEvent(memo.viewport(), &move);
    }
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(memo.viewport(), &drop);
    QCOMPARE(memo.text(), QByteArray("dropped"));
    QCOMPARE(changes.count(), 1);
}

// Every modification notice runs QScintilla's accessibility hook, which
// counts characters from the start: the program's own writes must not send
// any, or a growing log slows down with the square of its length; nor must
// typing while no assistive technology listens, or a key at the end of the
// start-up text waits for the count.
void tst_memo::writesskipnotifications()
{
    QVERIFY(!QAccessible::isActive());
    TMemo memo;
    QSignalSpy modified(&memo, &QsciScintillaBase::SCN_MODIFIED);
    QSignalSpy changes(&memo, &TMemo::changed);
    memo.settext("one");
    memo.addline("two");
    memo.clear();
    QTest::keyClicks(&memo, u"x"_s);
    QCOMPARE(modified.count(), 0);
    QCOMPARE(changes.count(), 4);
    QCOMPARE(memo.text(), QByteArray("x"));
}

void tst_memo::scrollbars()
{
    for (const bool wrap : {false, true}) {
        TMemo memo;
        memo.resize(300, 200);
        memo.setwordwrap(wrap);
        memo.settext("short");
        memo.show();
        // isVisible is true only once the window is shown, so the scroll bars cannot be checked
        // earlier.
        QVERIFY(QTest::qWaitForWindowExposed(&memo));
        // The vertical bar is there even for one short line.
        QVERIFY(memo.verticalScrollBar()->isVisible());
        QVERIFY(!memo.horizontalScrollBar()->isVisible());
        memo.addline(QByteArray(200, 'w'));
        // 200 wide letters do not fit into 300 pixels, so the horizontal bar appears unless the
        // text wraps. It may take an event pass to show up, hence the retrying comparison.
        QTRY_COMPARE(memo.horizontalScrollBar()->isVisible(), !wrap);
        QVERIFY(memo.verticalScrollBar()->isVisible());
    }
}

void tst_memo::loadeddocument_data()
{
    holdsbytes_data();
    QTest::newRow("nothing") << QByteArray();
    QByteArray lines;
    for (int line = 0; line < 100'000; ++line)
        lines += "line of the start-up text\r\n";
    QTest::newRow("many lines") << lines;
}

// Filled on the worker, taken by a memo: the same content and lines as
// settext gives, and one change.
void tst_memo::loadeddocument()
{
    QFETCH(QByteArray, bytes);
    TMemo written;
    written.settext(bytes);
    std::promise<QByteArray> text;
    memodocument document(text.get_future());
    // The worker waits for the text.
    text.set_value(bytes);
    TMemo memo;
    QSignalSpy changes(&memo, &TMemo::changed);
    document.moveinto(memo);
    QCOMPARE(memo.text(), bytes);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(memo.SendScintilla(TMemo::SCI_GETLINECOUNT), written.SendScintilla(TMemo::SCI_GETLINECOUNT));
    QCOMPARE(memo.SendScintilla(TMemo::SCI_GETLINEENDPOSITION, 1),
             written.SendScintilla(TMemo::SCI_GETLINEENDPOSITION, 1));
}

// The settings Scintilla keeps with a document come with the new one:
// UTF-8, CR LF, undo from here on, read-only as it was.
void tst_memo::loadeddocumentedits()
{
    for (const bool readonly : {false, true}) {
        std::promise<QByteArray> text;
        text.set_value("loaded");
        memodocument document(text.get_future());
        TMemo memo;
        memo.setreadonly(readonly);
        document.moveinto(memo);
        QCOMPARE(memo.readonly(), readonly);
        QTest::keyClick(&memo, Qt::Key_End, Qt::ControlModifier);
        // Typed as one key with its text: QTest's own clicks take Latin-1 only.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Eacute, Qt::NoModifier, u"\u00E9"_s);
        QCoreApplication::sendEvent(&memo, &press);
        QTest::keyClick(&memo, Qt::Key_Return);
        QCOMPARE(memo.text(), readonly ? QByteArray("loaded") : QByteArray("loaded\xC3\xA9\r\n"));
        QTest::keyClick(&memo, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(&memo, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(&memo, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(memo.text(), QByteArray("loaded"));
    }
}

// A document nobody takes is freed, also while its text is still coming.
void tst_memo::loadeddocumentuntaken()
{
    const int before = memodocument::unclaimed();
    {
        std::promise<QByteArray> text;
        text.set_value(QByteArray(1'000'000, 'u'));
        memodocument document(text.get_future());
        QCOMPARE(memodocument::unclaimed(), before + 1);
    }
    QCOMPARE(memodocument::unclaimed(), before);
    std::promise<QByteArray> late;
    std::future<void> setter;
    {
        memodocument document(late.get_future());
        setter = std::async(std::launch::async, [&late] { late.set_value("late"); });
    }
    setter.get();
    QCOMPARE(memodocument::unclaimed(), before);
}

// The text's failure reaches whoever asks for the document, and only them.
void tst_memo::loadeddocumentnotext()
{
    const int before = memodocument::unclaimed();
    const auto failing = [] {
        std::promise<QByteArray> text;
        text.set_exception(std::make_exception_ptr(std::bad_alloc()));
        return text.get_future();
    };
    {
        memodocument untaken(failing());
    }
    memodocument document(failing());
    TMemo memo;
    memo.settext("before");
    QVERIFY_THROWS_EXCEPTION(std::bad_alloc, document.moveinto(memo));
    QCOMPARE(memo.text(), QByteArray("before"));
    QCOMPARE(memodocument::unclaimed(), before);
}

QTEST_MAIN(tst_memo)
#include "tst_memo.moc"
