// SPDX-License-Identifier: GPL-3.0-or-later
// The window at start-up, its test text, its enabled-state rules, the lock
// of a running operation, the password box and closing.
#include "symboliclink.h"
#include "windowfixture.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <Qsci/qsciscintilla.h>
#include <memory>

#ifdef Q_OS_WIN
#include <stdlib.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace {

// The operation buttons that are enabled, as "1 3 5": one string per state
// reads better in a table than eight columns.
QString enabledbuttons(const TForm1 &form)
{
    // The table is in ascending order, so the result is too, and a test can compare it with a
    // literal such as "1 5 7". With no button enabled the result is an empty text.
    const std::pair<int, QPushButton *> buttons[] = {{1, form.Button1}, {2, form.Button2}, {3, form.Button3},
                                                     {4, form.Button4}, {5, form.Button5}, {6, form.Button6},
                                                     {7, form.Button7}, {8, form.Button8}};
    QStringList on;
    for (const auto &[number, button] : buttons)
        if (button->isEnabled())
            on << QString::number(number);
    return on.join(u' ');
}

// The setting as the program finds it in its environment. Windows keeps the
// environment in UTF-16: qputenv there takes the local 8-bit code page, not
// UTF-8, so the text goes in through the wide call.
void setpassword(const QByteArray &utf8)
{
#ifdef Q_OS_WIN
    // The wide call takes name and value as one "NAME=value" text.
    _wputenv((u"TESTBENCH_PASSWORD="_s + QString::fromUtf8(utf8)).toStdWString().c_str());
#else
    qputenv("TESTBENCH_PASSWORD", utf8);
#endif
}

// Builds an expected line from consecutive codes, both ends included: 0x21 to 0x44 gives 36
// characters. Each code becomes one UTF-16 unit, so the range must stay within 0xFFFF and clear of
// the surrogates, which toUtf8 would replace when unpaired.
QByteArray utf8of(char32_t first, char32_t last)
{
    QString text;
    for (char32_t c = first; c <= last; ++c)
        text += QChar(static_cast<char16_t>(c));
    return text.toUtf8();
}

} // namespace

// QTest runs the slots in the order declared, with init before each test and each data row. Most
// tests build their own TForm1, since they check start-up values or destroy the window; only the
// rows of enabledstates share one.
class tst_window : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void startup();
    void testtextcounts();
    void testtextlines();
    void enabledstates_data();
    void enabledstates();
    void writesrefreshatonce();
    void busylock();
    void password_data();
    void password();
    void passwordreveal();
    void tabmovesthroughmemos();
    void closeidle();
    void closewhilerunning();

private:
    // Holds the files that initTestCase makes and enabledstates names; the directory is deleted
    // with the test object.
    QTemporaryDir dir;
    // One window serves every row of the state table.
    std::unique_ptr<TForm1> shared;
    // Whether the links of initTestCase were made.
    bool links = false;
    // Names as the user sees them, with the system's separators.
    QString path(const QString &name) const { return QDir::toNativeSeparators(dir.filePath(name)); }
};

// Files of each kind an input can name.
void tst_window::initTestCase()
{
#ifdef Q_OS_WIN
    // Offscreen on Windows reads only the tests' font folder and knows no
    // aliases: Liberation Mono stands in for Courier New, as fontconfig's
    // alias makes it do on Linux.
    QFont::insertSubstitution(u"Courier New"_s, u"Liberation Mono"_s);
#endif
    QVERIFY(dir.isValid());
    // Five bytes without the header: a file that can be encoded or deleted, but not one that
    // counts as encoded.
    QFile plain(path(u"plain.bin"_s));
    QVERIFY(plain.open(QIODevice::WriteOnly) && plain.write("plain") == 5);
    plain.close();
    QFile encoded(path(u"encoded.bin"_s));
    QVERIFY(encoded.open(QIODevice::WriteOnly));
    // The real header with filler behind it is what the rows expect Edit3 to accept as an encoded
    // file.
    encoded.write(fileheader.data(), fileheader.size());
    encoded.write(QByteArray(256, 'x'));
    encoded.close();
    QVERIFY(QDir(dir.path()).mkdir(u"folder"_s));
    // True only when all three links were made, as the first failure ends the chain. Nothing named
    // "gone" is ever created, so the third link points nowhere.
    links = makesymboliclink(path(u"plain.bin"_s), path(u"tofile"_s)) &&
            makesymboliclink(path(u"folder"_s), path(u"tofolder"_s)) &&
            makesymboliclink(path(u"gone"_s), path(u"dangling"_s));
#ifndef Q_OS_WIN
    QVERIFY(links);
#endif
}

void tst_window::cleanupTestCase()
{
    shared.reset();
}

// These globals outlive any window. Without the reset, the bytes that a row of enabledstates puts
// in resultbuffer, or the flag that closeidle leaves set, would reach the next test.
void tst_window::init()
{
    fakeqorvex::reset();
    resultbuffer.clear();
    cancelrequested = false;
}

void tst_window::startup()
{
    TForm1 form;
    QCOMPARE(Form1, &form);
    QCOMPARE(form.windowTitle(), u"Test Qorvex DLL"_s);
    // Equal minimum and maximum sizes mean the user cannot resize the window.
    QCOMPARE(form.minimumSize(), QSize(1106, 833));
    QCOMPARE(form.maximumSize(), QSize(1106, 833));
    QCOMPARE(form.pos(), QPoint(619, 126));
    QVERIFY(!(form.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QVERIFY(form.windowFlags() & Qt::WindowCloseButtonHint);

    // The ticked box enables 3, and the text in Memo1 enables 5 and 7. The others need a usable
    // file name or an earlier result, and there is neither yet.
    QCOMPARE(enabledbuttons(form), u"3 5 7"_s);
    using namespace expectedwindow;
    // An empty text means that the window agrees with the given state; otherwise QCOMPARE prints
    // the differences.
    QCOMPARE(mismatches(form, memo1text | callback, phase::idle), QString());
    QVERIFY(form.CheckBox1->isChecked());
    QVERIFY(form.Edit1->text().isEmpty() && form.Edit2->text().isEmpty() && form.Edit3->text().isEmpty());
    QVERIFY(form.Memo2->isempty() && form.Memo3->isempty());
    QVERIFY(!form.Memo1->readonly() && !form.Memo3->readonly());
    QVERIFY(!form.Memo1->wordwrap() && !form.Memo3->wordwrap());
    QVERIFY(QFontInfo(form.Memo1->font()).fixedPitch());
    QCOMPARE(form.Memo2->font(), form.Memo1->font());
    // Memo2 is read-only and wraps.
    QTest::keyClicks(form.Memo2, u"typed"_s);
    QVERIFY(form.Memo2->isempty());
    form.Memo2->setText(QByteArray(1000, 'x'));
    // A thousand characters without a line break fill more than one row only if the memo wraps.
    QVERIFY(form.Memo2->rowcount() > 1);
    form.Memo2->clear();
    QVERIFY(resultbuffer.isEmpty());
    QVERIFY(!cancelrequested);
    QVERIFY(fakeqorvex::calls().empty());
}

// Counts from the generating rule's outcome, reached by counting rather than
// by generating again.
void tst_window::testtextcounts()
{
    TForm1 form;
    const QByteArray text = form.Memo1->text();
    QCOMPARE(text.size(), 3224418);
    const QList<QByteArray> lines = text.split('\n');
    // Splitting gives one piece more than there are breaks, so there are 29,654 breaks.
    QCOMPARE(lines.size(), 29655);
    qsizetype bytes = 0, units = 0;
    int full = 0, shorter = 0, empty = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (i + 1 < lines.size()) {
            // Every line but the last must end with CR LF. The split took the LF, so the CR is
            // checked and cut here, and any other CR fails the next check.
            QVERIFY2(line.endsWith('\r'), qPrintable(u"line %1"_s.arg(i + 1)));
            line.chop(1);
        }
        QVERIFY(!line.contains('\r'));
        bytes += line.size();
        // Counted in UTF-16 units, so a character above U+FFFF counts as two.
        const qsizetype length = QString::fromUtf8(line).size();
        units += length;
        if (length == 36)
            ++full;
        else if (length == 0)
            ++empty;
        else
            ++shorter;
    }
    // Line bytes without the breaks: 3,165,110 plus 29,654 breaks of two bytes gives the 3,224,418
    // checked above.
    QCOMPARE(bytes, 3165110);
    // A pass from U+0021 to U+FFFC is 65,500 units. Sixteen of them and the last run from U+0021
    // to U+4A5C, 19,004 units, make 1,067,004.
    QCOMPARE(units, 1067004);
    QCOMPARE(full, 29624);
    // Each pass ends with a break of its own while the count to 36 runs on across it. Fifteen of
    // the sixteen ends therefore cut a line in two, such as 16 and 20 units, which gives 30 short
    // lines; the remaining end falls on a full line and leaves the empty one.
    QCOMPARE(shorter, 30);
    QCOMPARE(empty, 1);
    // Sixteen full passes: each pairs 0xDBFF with 0xDC00 into U+10FC00 and
    // turns its other 2,046 surrogates into U+FFFD each.
    QCOMPARE(text.count("\xF4\x8F\xB0\x80"), 16);
    // A pass stops at U+FFFC, so U+FFFD is never written for itself and each one found stands for
    // a surrogate.
    QCOMPARE(text.count("\xEF\xBF\xBD"), 16 * 2046);
    // Bytes that were not valid UTF-8 would come back as U+FFFD and differ.
    QCOMPARE(QString::fromUtf8(text).toUtf8(), text);
}

void tst_window::testtextlines()
{
    TForm1 form;
    const QList<QByteArray> lines = form.Memo1->text().split('\n');
    // Takes line numbers counted from one and drops the CR that the split leaves.
    const auto line = [&](int number) {
        QByteArray l = lines.at(number - 1);
        if (l.endsWith('\r'))
            l.chop(1);
        return l;
    };
    QCOMPARE(line(1), utf8of(0x21, 0x44));
    QCOMPARE(line(2), utf8of(0x45, 0x68));
    QCOMPARE(line(1820), utf8of(0xFFED, 0xFFFC));
    QCOMPARE(line(1821), utf8of(0x21, 0x34));
    QCOMPARE(line(1822), utf8of(0x35, 0x58));
    QCOMPARE(QString::fromUtf8(line(16383)).size(), 36);
    // Nine passes are 589,500 units, exactly 16,375 lines of 36. With the eight earlier pass ends
    // that makes 16,383 lines, so the ninth pass's own break leaves this line empty.
    QVERIFY(line(16384).isEmpty());
    // A full line ending with U+4A5C: the four codes after it stay unadded.
    QCOMPARE(line(29655), utf8of(0x4A39, 0x4A5C));
}

// The first seven columns are what enabledstates puts into the window; the last is the expected
// verdict on the three names, stated by hand so that the test does not repeat the window's own
// file checks.
void tst_window::enabledstates_data()
{
    QTest::addColumn<QString>("edit1");
    QTest::addColumn<QString>("edit2");
    QTest::addColumn<QString>("edit3");
    QTest::addColumn<QByteArray>("memo1");
    QTest::addColumn<QByteArray>("memo2");
    QTest::addColumn<QByteArray>("result");
    QTest::addColumn<bool>("checked");
    // Which of the edits name what their buttons need.
    QTest::addColumn<int>("files");
    using expectedwindow::edit1file, expectedwindow::edit2file, expectedwindow::edit3encoded;
    const int nofile = 0;
    // Typed constants matter here: QTest turns a bare literal into a QString, which does not fit a
    // QByteArray column.
    const QByteArray text = "text", none;
    const QString empty;
    // clang-format off
    QTest::newRow("nothing at all")        << empty << empty << empty << none << none << none << true << nofile;
    QTest::newRow("file to encode")        << u"plain.bin"_s << empty << empty << text << none << none << true << edit1file;
    QTest::newRow("encoded file encodes")  << u"encoded.bin"_s << empty << empty << text << none << none << true << edit1file;
    QTest::newRow("folder to encode")      << u"folder"_s << empty << empty << text << none << none << true << nofile;
    QTest::newRow("missing file")          << u"gone"_s << empty << empty << text << none << none << true << nofile;
    QTest::newRow("link to a file")        << u"tofile"_s << empty << empty << text << none << none << true << edit1file;
    QTest::newRow("link to a folder")      << u"tofolder"_s << empty << empty << text << none << none << true << nofile;
    QTest::newRow("dangling link")         << u"dangling"_s << empty << empty << text << none << none << true << nofile;
    QTest::newRow("file to delete")        << empty << u"plain.bin"_s << empty << text << none << none << true << edit2file;
    QTest::newRow("folder to delete")      << empty << u"folder"_s << empty << text << none << none << true << nofile;
    QTest::newRow("encoded file")          << empty << empty << u"encoded.bin"_s << text << none << none << true << edit3encoded;
    QTest::newRow("plain file to decode")  << empty << empty << u"plain.bin"_s << text << none << none << true << nofile;
    QTest::newRow("folder to decode")      << empty << empty << u"folder"_s << text << none << none << true << nofile;
    // This row and the next three show that decoding needs both Memo2's text and resultbuffer, and
    // does not depend on Memo1.
    QTest::newRow("output and result")     << empty << empty << empty << text << text << text << true << nofile;
    QTest::newRow("output, no result")     << empty << empty << empty << text << text << none << true << nofile;
    QTest::newRow("result, no output")     << empty << empty << empty << text << none << text << true << nofile;
    QTest::newRow("decode with empty text")<< empty << empty << empty << none << text << text << true << nofile;
    QTest::newRow("unchecked")             << empty << empty << empty << text << none << none << false << nofile;
    QTest::newRow("everything usable")     << u"plain.bin"_s << u"plain.bin"_s << u"encoded.bin"_s << text << text << text << false << (edit1file | edit2file | edit3encoded);
    // clang-format on
}

void tst_window::enabledstates()
{
    QFETCH(QString, edit1);
    QFETCH(QString, edit2);
    QFETCH(QString, edit3);
    QFETCH(QByteArray, memo1);
    QFETCH(QByteArray, memo2);
    QFETCH(QByteArray, result);
    QFETCH(bool, checked);
    QFETCH(int, files);
    const QStringList linknames{u"tofile"_s, u"tofolder"_s, u"dangling"_s};
    // Only Edit1 is ever given a link, so the other two names need no check.
    if (!links && linknames.contains(edit1))
        QSKIP(nosymboliclinks);
    // Built by the first row that gets this far. Later rows find the previous row's values in it,
    // so each row must set every input.
    if (!shared)
        shared = std::make_unique<TForm1>();
    TForm1 *form = shared.get();
    // An empty name must stay empty, because path() would turn it into the directory itself.
    const auto at = [&](const QString &name) { return name.isEmpty() ? name : path(name); };
    form->Edit1->setText(at(edit1));
    form->Edit2->setText(at(edit2));
    form->Edit3->setText(at(edit3));
    form->Memo1->settext(memo1);
    form->Memo2->setText(memo2);
    form->CheckBox1->setChecked(checked);
    // Assigning to the global raises no change signal, so refreshcontrols has to be called for the
    // buttons to follow it.
    resultbuffer = result;
    form->refreshcontrols();
    using namespace expectedwindow;
    // The qualified name is needed because the fetched column "result" hides the flag of the same
    // name.
    const int state = files | (memo1.isEmpty() ? none : memo1text) | (memo2.isEmpty() ? none : memo2text) |
                      (result.isEmpty() ? none : expectedwindow::result) | (checked ? callback : none);
    QCOMPARE(mismatches(*form, state, phase::idle), QString());
}

// Writing a text raises its change, which refreshes at once; Edit4 and Memo3
// refresh nothing.
void tst_window::writesrefreshatonce()
{
    const QString file = path(u"appears.bin"_s);
    QFile::remove(file);
    TForm1 form;
    form.Edit1->setText(file);
    // The file does not exist yet. Creating it below raises no text change, so the button stays
    // off until an edit that does refresh.
    QVERIFY(!form.Button1->isEnabled());
    QFile created(file);
    QVERIFY(created.open(QIODevice::WriteOnly));
    created.close();
    QTest::keyClicks(form.Edit4, u"x"_s);
    form.Memo3->addline("log");
    QTest::keyClicks(form.Memo3, u"y"_s);
    QVERIFY(!form.Button1->isEnabled());
    // With a separator at its end the text no longer names a file. The Backspace then restores the
    // name by a real key press, and that refresh finds the file.
    form.Edit1->setText(file + QDir::separator());
    QVERIFY(!form.Button1->isEnabled());
    QTest::keyClick(form.Edit1, Qt::Key_Backspace);
    QVERIFY(form.Button1->isEnabled());

    form.Memo1->clear();
    QCOMPARE(enabledbuttons(form), u"1 3"_s);
    QTest::keyClicks(form.Memo1, u"z"_s);
    QCOMPARE(enabledbuttons(form), u"1 3 5 7"_s);
    form.CheckBox1->setChecked(false);
    QCOMPARE(enabledbuttons(form), u"1 5 7"_s);
}

void tst_window::busylock()
{
    TForm1 form;
    for (const bool checked : {true, false}) {
        form.CheckBox1->setChecked(checked);
        form.setbusy();
        using namespace expectedwindow;
        // While busy, only the check box decides what is enabled, so the state passed leaves out
        // Memo1's text.
        QCOMPARE(mismatches(form, checked ? callback : none, phase::busy), QString());
        QCOMPARE(form.CheckBox1->isChecked(), checked);

        // An edit made while the call runs must not offer a second operation.
        QTest::keyClicks(form.Memo1, u"typed"_s);
        form.Edit1->setText(path(u"plain.bin"_s));
        QCOMPARE(enabledbuttons(form), checked ? u"3"_s : QString());

        // Ends the busy state and takes in the edits made during it: Button1 comes on for the name
        // typed meanwhile.
        form.refreshcontrols();
        QCOMPARE(enabledbuttons(form), checked ? u"1 3 5 7"_s : u"1 5 7"_s);
        form.Edit1->clear();
    }
}

void tst_window::password_data()
{
    QTest::addColumn<QByteArray>("setting");
    // Tells a variable that is absent, which gives the default, from one that is present but
    // empty, which gives an empty box.
    QTest::addColumn<bool>("set");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no setting") << QByteArray() << false << u"90725146"_s;
    QTest::newRow("setting") << QByteArray("s\xC3\xA9same") << true << u"s\u00E9same"_s;
    QTest::newRow("empty setting") << QByteArray() << true << QString();
}

void tst_window::password()
{
    QFETCH(QByteArray, setting);
    QFETCH(bool, set);
    QFETCH(QString, expected);
#ifdef Q_OS_WIN
    if (set && setting.isEmpty())
        QSKIP(
            "Windows' C runtime removes a variable set to an empty text: no empty setting can be made here");
#endif
    if (set)
        setpassword(setting);
    else
        qunsetenv("TESTBENCH_PASSWORD");
    TForm1 form;
    // The window has read the setting by now. It is removed before the checks because a failing
    // QCOMPARE returns at once and would leave it for later windows.
    qunsetenv("TESTBENCH_PASSWORD");
    QCOMPARE(form.Edit4->text(), expected);
    QCOMPARE(form.Edit4->echoMode(), QLineEdit::Password);
    QCOMPARE(form.Edit4->placeholderText(), u"Password"_s);
}

void tst_window::passwordreveal()
{
    TForm1 form;
    // The action is found by its object name, so renaming it breaks this test.
    auto *reveal = form.Edit4->findChild<QAction *>(u"revealpassword"_s);
    QVERIFY(reveal);
    reveal->trigger();
    QCOMPARE(form.Edit4->echoMode(), QLineEdit::Normal);
    reveal->trigger();
    QCOMPARE(form.Edit4->echoMode(), QLineEdit::Password);
    QCOMPARE(form.Edit4->text(), u"90725146"_s);
}

void tst_window::tabmovesthroughmemos()
{
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // Button4 is disabled without an encoded file, and a disabled widget cannot take the focus.
    form.Button4->setEnabled(true);
    form.Button4->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form.Memo1);
    const QByteArray before = form.Memo1->text();
    // Tab must move on to Button5 and leave the text as it was, not insert a tab character.
    QTest::keyClick(form.Memo1, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form.Button5);
    QCOMPARE(form.Memo1->text(), before);
    QTest::keyClick(form.Button5, Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), form.Memo1);
}

void tst_window::closeidle()
{
    // On the heap because closing deletes the window; the QPointer turns null when that happens.
    QPointer<TForm1> form = new TForm1;
    form->show();
    QTest::mouseClick(form->Button3, Qt::LeftButton);
    QVERIFY(cancelrequested);
    // Cleared so that the check after close() shows the close setting it, not the click.
    cancelrequested = false;
    QVERIFY(form->close());
    QVERIFY(cancelrequested);
    // The deletion runs from the event loop, so the check keeps processing events until the
    // pointer is null.
    QTRY_VERIFY(form.isNull());
    QCOMPARE(Form1, nullptr);
}

void tst_window::closewhilerunning()
{
    QPointer<TForm1> form = new TForm1;
    form->show();
    {
        // Stands in for a running operation for as long as the block lasts. A close is then
        // refused, but it still asks the operation to cancel.
        TForm1::operationscope running(*form, form->Button1);
        QVERIFY(bool(running));
        QVERIFY(!form->close());
        QVERIFY(cancelrequested);
        // Whatever the close left queued, a deletion included, runs now.
        QCoreApplication::sendPostedEvents();
        // A plain sendPostedEvents call can leave deferred deletions waiting, so they are asked
        // for by type.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!form.isNull() && form->isVisible());
        // A scope that tests false was not granted: no second operation may start while the first
        // one runs.
        TForm1::operationscope second(*form, form->Button1);
        QVERIFY(!second);
    }
    // No second close() is made: the refused one is carried out once the scope has ended.
    QTRY_VERIFY(form.isNull());
}

QTEST_MAIN(tst_window)
#include "tst_window.moc"
