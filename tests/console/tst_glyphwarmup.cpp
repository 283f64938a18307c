// SPDX-License-Identifier: GPL-3.0-or-later
// The warm-up after the first paint: it waits for that paint, ends by itself
// and leaves the memo as it was; it covers the test text's characters.
#include "glyphwarmup.h"
#include "memo.h"
#include "testtext.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace Qt::Literals::StringLiterals;

class tst_glyphwarmup : public QObject
{
    Q_OBJECT

private slots:
    void leavesthememo_data();
    void leavesthememo();
    void memogoesfirst();
    void testtextrun();
};

void tst_glyphwarmup::leavesthememo_data()
{
    QTest::addColumn<long>("lines");
    QTest::newRow("none") << 0L;
    QTest::newRow("fewer than a page") << 3L;
    QTest::newRow("more than the document holds") << 1000000L;
}

void tst_glyphwarmup::leavesthememo()
{
    QFETCH(long, lines);
    QByteArray text;
    for (int line = 0; line < 400; ++line)
        text += u"%1 \u0410\u05D0\u0915\u4E00\r\n"_s.arg(line).toUtf8();
    TMemo memo;
    memo.resize(300, 200);
    memo.settext(text);
    memo.setreadonly(true);
    memo.SendScintilla(TMemo::SCI_SETFIRSTVISIBLELINE, 7);
    const QSignalSpy changes(&memo, &TMemo::changed);
    QObject owner;
    glyphwarmup::start(memo, lines, &owner);
    const QPointer<QObject> warmup = owner.findChild<QObject *>(u"idlewarmup"_s);
    QVERIFY(warmup);

    // Nothing before the memo's first paint.
    QCoreApplication::processEvents();
    QVERIFY(warmup);
    memo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&memo));
    QTRY_VERIFY_WITH_TIMEOUT(!warmup, 60000);

    QCOMPARE(memo.SendScintilla(TMemo::SCI_GETFIRSTVISIBLELINE), 7);
    QCOMPARE(memo.text(), text);
    QVERIFY(memo.readonly());
    QCOMPARE(changes.count(), 0);
    // The document outlives the view that shared it.
    memo.addline("last");
    QVERIFY(memo.text().endsWith("\r\nlast"));
}

// In a window, the memo is freed before the warm-up that the window also
// owns, while it still runs.
void tst_glyphwarmup::memogoesfirst()
{
    auto window = std::make_unique<QWidget>();
    auto *memo = new TMemo(window.get());
    memo->resize(300, 200);
    QByteArray text;
    for (int line = 0; line < 2000; ++line)
        text += "line\r\n";
    memo->settext(text);
    glyphwarmup::start(*memo, 1000000, window.get());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QCoreApplication::processEvents();
    QVERIFY(window->findChild<QObject *>(u"idlewarmup"_s));
    window.reset();
}

void tst_glyphwarmup::testtextrun()
{
    const QList<QByteArray> lines = QByteArray::fromStdString(core::testtext()).split('\n');
    const int run = core::testtextrunlines();
    QVERIFY(run < lines.size());
    QVERIFY(lines.at(run - 1).endsWith(u"\uFFFC\r"_s.toUtf8()));
    QVERIFY(lines.at(run).startsWith("!\"#$"));
    QVERIFY(!lines.at(run - 2).startsWith("!"));
}

QTEST_MAIN(tst_glyphwarmup)
#include "tst_glyphwarmup.moc"
