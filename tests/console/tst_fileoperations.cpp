// SPDX-License-Identifier: GPL-3.0-or-later
// Encode File, Delete File and Decode File through the window, against the
// scripted library: their log blocks, preconditions, cancel, codes, the
// derived name, errors inside the call and one operation at a time.
#include "answerboxes.h"
#include "opendialog.h"
#include "windowfixture.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <stdexcept>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString password = u"pass\u00E9 1"_s;

void writefile(const QString &name, const QByteArray &bytes)
{
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray encodedbytes()
{
    return QByteArray(fileheader.data(), fileheader.size()) + QByteArray(300, 'x');
}

QList<QByteArray> loglines(const TForm1 &form)
{
    const QByteArray text = form.Memo3->text();
    return text.isEmpty() ? QList<QByteArray>{} : text.split('\n');
}

} // namespace

class tst_fileoperations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void logblocks_data();
    void logblocks();
    void busyduringcall_data();
    void busyduringcall();
    void preconditions_data();
    void preconditions();
    void confirmations_data();
    void confirmations();
    void cancel_data();
    void cancel();
    void nocallback_data();
    void nocallback();
    void highcodes_data();
    void highcodes();
    void decodednames_data();
    void decodednames();
    void errorinsidecall_data();
    void errorinsidecall();
    void oneoperationatatime_data();
    void oneoperationatatime();
    void clickbetweendecodelocks();
    void filechoicebetweendecodelocks();
    void closeduringcall();
    // Last: it runs the application's main loop to its end.
    void closeduringcallthenerror();

private:
    QPushButton *button(const QString &operation) const;
    // Points the edits at usable files for operation and refreshes.
    void prepare(const QString &operation);
    // Runs operation through its button while answering its boxes, a
    // question with reply: the outcome and error boxes, the questions asked
    // kept in asked.
    QStringList run(const QString &operation, QMessageBox::StandardButton reply = QMessageBox::Yes);
    // As the file choice gives it: in the system's own separators.
    QString path(const QString &name) const { return QDir::toNativeSeparators(dir.filePath(name)); }

    QTemporaryDir dir;
    const std::unique_ptr<TForm1> form = shownwindow();
    QStringList asked;
};

void tst_fileoperations::initTestCase()
{
    QVERIFY(dir.isValid());
}

void tst_fileoperations::init()
{
    Form1 = form.get();
    form->Edit1->clear();
    form->Edit2->clear();
    form->Edit3->clear();
    form->Edit4->setText(password);
    idlewindow(*form);
    writefile(path(u"plain.bin"_s), QByteArray(1000, 'p'));
    writefile(path(u"victim.bin"_s), QByteArray(300, 'v'));
    writefile(path(u"encoded.bin"_s), encodedbytes());
}

void tst_fileoperations::cleanup()
{
    QDir::setCurrent(QDir::tempPath());
}

QPushButton *tst_fileoperations::button(const QString &operation) const
{
    if (operation == u"encode"_s)
        return form->Button1;
    if (operation == u"delete"_s)
        return form->Button2;
    if (operation == u"decode"_s)
        return form->Button4;
    qFatal("no file operation is named %s", qPrintable(operation));
}

void tst_fileoperations::prepare(const QString &operation)
{
    if (operation == u"encode"_s) {
        form->Edit1->setText(path(u"plain.bin"_s));
        form->Edit3->setText(path(u"out.enc"_s));
    } else if (operation == u"delete"_s) {
        form->Edit2->setText(path(u"victim.bin"_s));
    } else if (operation == u"decode"_s) {
        form->Edit3->setText(path(u"encoded.bin"_s));
    } else {
        qFatal("no file operation is named %s", qPrintable(operation));
    }
    QVERIFY(button(operation)->isEnabled());
}

QStringList tst_fileoperations::run(const QString &operation, QMessageBox::StandardButton reply)
{
    answerboxes answers;
    answers.reply = reply;
    button(operation)->click();
    asked = answers.questions();
    return answers.outcomes();
}

void tst_fileoperations::logblocks_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("slow");
    QTest::addColumn<bool>("emptyoutput");
    for (const QString &operation : {u"encode"_s, u"delete"_s, u"decode"_s})
        for (const bool slow : {false, true})
            QTest::addRow("%s, %s", qPrintable(operation), slow ? "over 0 ms" : "0 ms")
                << operation << slow << false;
    QTest::newRow("encode, empty Edit3") << u"encode"_s << false << true;
}

// The whole block as text; only the rate's digits are left to the frame's
// own test.
void tst_fileoperations::logblocks()
{
    QFETCH(QString, operation);
    QFETCH(bool, slow);
    QFETCH(bool, emptyoutput);
    prepare(operation);
    if (emptyoutput)
        form->Edit3->clear();
    form->Memo3->addline("earlier block");
    QString derived = path(u"Decoded_encoded.bin"_s);

    // The clock stands still unless the call moves it on.
    steppedclock clock;
    fakeqorvex::next().code = 13;
    fakeqorvex::next().during = [&] {
        if (operation == u"delete"_s)
            QFile::remove(path(u"victim.bin"_s));
        if (slow)
            clock.advance(3);
    };
    const QStringList shown = run(operation);
    QCOMPARE(shown, QStringList{withmessage(13)});
    const int64_t elapsed = endtick - starttick;
    QCOMPARE(elapsed > 0, slow);

    QList<QByteArray> expected{"earlier block"};
    const auto name = [](const char *prefix, const QString &file) { return prefix + file.toUtf8() + '"'; };
    QByteArray closing;
    if (operation == u"encode"_s) {
        const QString output = emptyoutput ? QString() : path(u"out.enc"_s);
        expected << "========================== Encode File ======================="
                 << name("Filename: \"", path(u"plain.bin"_s)) << "FileSize: 1000 Byte"
                 << name("Encoded Filename: \"", output);
        closing = "==========================================================";
    } else if (operation == u"delete"_s) {
        expected << "========================= Delete File ========================"
                 << name("Filename: \"", path(u"victim.bin"_s)) << "FileSize: 300 Byte";
        closing = "===========================================================";
    } else {
        expected << "========================= Decode File ========================="
                 << name("Filename: \"", path(u"encoded.bin"_s)) << "FileSize: 390 Byte"
                 << name("Decoded Filename: \"", derived);
        closing = "==========================================================";
    }
    expected << "Time: " + QByteArray::number(elapsed) + " ms";
    QList<QByteArray> lines = loglines(*form);
    for (QByteArray &line : lines)
        line.replace('\r', "");
    if (slow) {
        const QByteArray rate = lines.size() > expected.size() ? lines.takeAt(expected.size()) : QByteArray();
        QVERIFY2(
            QRegularExpression(u"^Rate: \\d+\\.\\d\\d MB/Sec$"_s).match(QString::fromUtf8(rate)).hasMatch(),
            rate.constData());
    }
    expected << closing;
    QCOMPARE(lines, expected);

    QCOMPARE(fakeqorvex::calls().size(), size_t{1});
    const fakeqorvex::call &call = fakeqorvex::calls().front();
    QVERIFY(call.callback && !call.nulltext);
    if (operation == u"encode"_s) {
        QCOMPARE(call.function, "encodefile_qv");
        QCOMPARE(call.source, path(u"plain.bin"_s).toStdU16String());
        QCOMPARE(call.destination, (emptyoutput ? QString() : path(u"out.enc"_s)).toStdU16String());
    } else if (operation == u"delete"_s) {
        QCOMPARE(call.function, "deletefile_qv");
        QCOMPARE(call.source, path(u"victim.bin"_s).toStdU16String());
    } else {
        QCOMPARE(call.function, "decodefile_qv");
        QCOMPARE(call.source, path(u"encoded.bin"_s).toStdU16String());
        QCOMPARE(call.destination, derived.toStdU16String());
    }
    if (operation != u"delete"_s)
        QCOMPARE(call.password, password.toStdU16String());
}

namespace {

// The questions asked before a file is replaced or deleted.
QString replacing(const QString &file)
{
    return file + u" exists. Replace it?"_s;
}

QString deleting(const QString &file)
{
    return u"Delete "_s + file + u" for good? It cannot be recovered."_s;
}

void addoperations()
{
    QTest::addColumn<QString>("operation");
    for (const QString &operation : {u"encode"_s, u"delete"_s, u"decode"_s})
        QTest::newRow(qPrintable(operation)) << operation;
}

} // namespace

void tst_fileoperations::busyduringcall_data()
{
    addoperations();
}

// While the library works: every input locked but Cancel, the hourglass on,
// and the bar following the reports; afterwards the bar is back at 0 with
// the last maximum.
void tst_fileoperations::busyduringcall()
{
    QFETCH(QString, operation);
    prepare(operation);
    fakeqorvex::next().progress = {{0, 1000}, {400, 1000}};
    QString during = u"no call"_s;
    Qt::CursorShape cursor = Qt::ArrowCursor;
    int position = -1;
    fakeqorvex::next().during = [&] {
        during = expectedwindow::mismatches(*form, expectedwindow::callback, expectedwindow::phase::busy);
        cursor = form->cursor().shape();
        position = form->ProgressBar1->value();
    };
    QCOMPARE(run(operation).size(), 1);
    QCOMPARE(during, QString());
    QCOMPARE(cursor, Qt::WaitCursor);
    QCOMPARE(position, 0);
    QCOMPARE(fakeqorvex::calls().front().cancels, (std::vector<bool>{false, false}));
    QCOMPARE(form->ProgressBar1->value(), 0);
    QCOMPARE(form->ProgressBar1->maximum(), 1000);
    QCOMPARE(form->cursor().shape(), Qt::ArrowCursor);
    QVERIFY(form->Button5->isEnabled());
}

void tst_fileoperations::preconditions_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("change");
    for (const QString &operation : {u"encode"_s, u"delete"_s, u"decode"_s})
        for (const QString &change : {u"deleted"_s, u"folder"_s})
            QTest::addRow("%s, %s", qPrintable(operation), qPrintable(change)) << operation << change;
    QTest::newRow("decode, header gone") << u"decode"_s << u"plain"_s;
}

// The file changed after the last refresh, so the button is still enabled:
// the click does nothing at all.
void tst_fileoperations::preconditions()
{
    QFETCH(QString, operation);
    QFETCH(QString, change);
    prepare(operation);
    const QString file = operation == u"encode"_s   ? path(u"plain.bin"_s)
                         : operation == u"delete"_s ? path(u"victim.bin"_s)
                                                    : path(u"encoded.bin"_s);
    QVERIFY(QFile::remove(file));
    if (change == u"folder"_s)
        QVERIFY(QDir().mkdir(file));
    else if (change == u"plain"_s)
        writefile(file, QByteArray(400, 'x'));
    form->Memo3->addline("before");
    const QString enabled = expectedwindow::enabledcontrols(*form);
    const QString edit1 = form->Edit1->text();
    for (const bool cancel : {false, true}) {
        cancelrequested = cancel;
        QVERIFY(run(operation).isEmpty());
        QVERIFY(asked.isEmpty());
        QCOMPARE(cancelrequested, cancel);
    }
    QCOMPARE(form->Memo3->text(), QByteArray("before"));
    QCOMPARE(expectedwindow::enabledcontrols(*form), enabled);
    QCOMPARE(form->Edit1->text(), edit1);
    QVERIFY(!form->testAttribute(Qt::WA_SetCursor) || form->cursor().shape() == Qt::ArrowCursor);
    QVERIFY(fakeqorvex::calls().empty());
    if (change == u"folder"_s)
        QVERIFY(QDir().rmdir(file));
}

void tst_fileoperations::confirmations_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QMessageBox::StandardButton>("reply");
    QTest::addColumn<QString>("question");
    const QString encoded = path(u"out.enc"_s);
    const QString decoded = path(u"Decoded_encoded.bin"_s);
    const QString remove = deleting(path(u"victim.bin"_s));
    for (const QMessageBox::StandardButton reply : {QMessageBox::No, QMessageBox::Yes}) {
        const char *answer = reply == QMessageBox::Yes ? "Yes" : "No";
        QTest::addRow("encode, output exists, %s", answer)
            << u"encode"_s << encoded << reply << replacing(encoded);
        QTest::addRow("decode, output exists, %s", answer)
            << u"decode"_s << decoded << reply << replacing(decoded);
        QTest::addRow("delete, %s", answer) << u"delete"_s << QString() << reply << remove;
    }
    QTest::newRow("encode, no output") << u"encode"_s << QString() << QMessageBox::No << QString();
    QTest::newRow("decode, no output") << u"decode"_s << QString() << QMessageBox::No << QString();
    // Not a file that could be replaced: the library reports on it.
    QTest::newRow("encode, output is a folder") << u"encode"_s << u"folder"_s << QMessageBox::No << QString();
}

// An output that exists, and every delete, is asked about before anything
// else happens; No then leaves everything as a failed precondition does.
void tst_fileoperations::confirmations()
{
    QFETCH(QString, operation);
    QFETCH(QString, output);
    QFETCH(QMessageBox::StandardButton, reply);
    QFETCH(QString, question);
    prepare(operation);
    form->Edit1->setText(operation == u"encode"_s ? path(u"plain.bin"_s) : path(u"earlier.txt"_s));
    if (output == u"folder"_s)
        QVERIFY(QDir().mkdir(path(u"out.enc"_s)));
    else if (!output.isEmpty())
        writefile(output, "edited by hand");
    form->Memo3->addline("before");
    cancelrequested = true;
    const QString enabled = expectedwindow::enabledcontrols(*form);
    const QString edit1 = form->Edit1->text();

    answerboxes answers;
    answers.reply = reply;
    bool untouched = false;
    answers.whileshown = [&] {
        if (answers.boxes.back().question())
            untouched = cancelrequested && expectedwindow::enabledcontrols(*form) == enabled &&
                        form->cursor().shape() != Qt::WaitCursor && form->Edit1->text() == edit1 &&
                        form->Memo3->text() == "before" && fakeqorvex::calls().empty();
    };
    button(operation)->click();
    const bool runs = question.isEmpty() || reply == QMessageBox::Yes;
    QCOMPARE(answers.questions(), question.isEmpty() ? QStringList() : QStringList{question});
    if (!question.isEmpty()) {
        const answerboxes::box &asked = answers.boxes.front();
        QVERIFY(untouched);
        QCOMPARE(asked.buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(asked.defaultbutton, QMessageBox::No);
        QCOMPARE(asked.escapebutton, QMessageBox::No);
        QCOMPARE(asked.modality, Qt::ApplicationModal);
    }
    QCOMPARE(answers.outcomes().size(), runs ? 1 : 0);
    QCOMPARE(fakeqorvex::calls().size(), size_t{runs});
    if (!runs) {
        QVERIFY(cancelrequested);
        QCOMPARE(form->Memo3->text(), QByteArray("before"));
        QCOMPARE(expectedwindow::enabledcontrols(*form), enabled);
        QCOMPARE(form->Edit1->text(), edit1);
        QVERIFY(!form->testAttribute(Qt::WA_SetCursor) || form->cursor().shape() == Qt::ArrowCursor);
    }
    if (output == u"folder"_s)
        QVERIFY(QDir().rmdir(path(u"out.enc"_s)));
    else if (!output.isEmpty())
        QVERIFY(QFile::remove(output));
}

void tst_fileoperations::cancel_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("when");
    QTest::addColumn<bool>("honour");
    QTest::addColumn<int>("steps");
    QTest::addColumn<std::vector<bool>>("answers");
    QTest::addColumn<QString>("shown");
    // The line before the block's closing one when the call was stopped.
    QTest::addColumn<QByteArray>("logged");
    const QString completed = withmessage(0);
    const QString cancelled = withmessage(240);
    const QString late = completed + u"\nThe cancel came after the work had completed."_s;
    for (const QString &operation : {u"encode"_s, u"delete"_s, u"decode"_s}) {
        const auto row = [&](const char *when) -> QTestData & {
            return QTest::addRow("%s, %s", qPrintable(operation), when);
        };
        row("before the call") << operation << u"before"_s << true << 3
                               << std::vector<bool>{false, false, false} << completed << QByteArray();
        // Waiting with the operation's own click: handled once the window
        // is locked, after the reset, and answered at the first report.
        row("queued with the click") << operation << u"queued"_s << true << 3 << std::vector<bool>{true}
                                     << cancelled << "The call was cancelled with 0 of 9 Byte done."_ba;
        // Handled in the second report's pass, answered at the third.
        row("during the call") << operation << u"during"_s << true << 3
                               << std::vector<bool>{false, false, true} << cancelled
                               << "The call was cancelled with 9 of 9 Byte done."_ba;
        // Queued after the last report: handled in the closing's refresh,
        // when the library has done all of its work and returned 0.
        row("in the closing") << operation << u"during"_s << true << 1 << std::vector<bool>{false} << late
                              << QByteArray();
        // Answered, but the library finished all the same.
        row("ignored by the library") << operation << u"during"_s << false << 3
                                      << std::vector<bool>{false, false, true} << late << QByteArray();
    }
}

// The outcome is 240 only when the library stopped; a cancel that came too
// late shows the library's 0 with a line that says so.
void tst_fileoperations::cancel()
{
    QFETCH(QString, operation);
    QFETCH(QString, when);
    QFETCH(bool, honour);
    QFETCH(int, steps);
    QFETCH(std::vector<bool>, answers);
    QFETCH(QString, shown);
    QFETCH(QByteArray, logged);
    prepare(operation);
    fakeqorvex::next().honourcancel = honour;
    fakeqorvex::next().progress.assign({{0, 9}, {5, 9}, {9, 9}});
    fakeqorvex::next().progress.resize(steps);
    if (when == u"before"_s)
        form->Button3->click();
    else if (when == u"queued"_s)
        QMetaObject::invokeMethod(form->Button3, &QPushButton::click, Qt::QueuedConnection);
    else
        fakeqorvex::next().during = [&] {
            QMetaObject::invokeMethod(form->Button3, &QPushButton::click, Qt::QueuedConnection);
        };
    QVERIFY(cancelrequested == (when == u"before"_s));
    QCOMPARE(run(operation), QStringList{shown});
    QCOMPARE(fakeqorvex::calls().front().cancels, answers);
    QCOMPARE(cancelrequested, when != u"before"_s);
    // The lines after the call are written all the same.
    const QByteArrayList lines = loglines(*form);
    QVERIFY(lines.last().startsWith("====="));
    const QByteArray beforeclosing = lines.value(lines.size() - 2).chopped(1);
    if (logged.isEmpty())
        QVERIFY2(!beforeclosing.startsWith("The call was cancelled"), beforeclosing.constData());
    else
        QCOMPARE(beforeclosing, logged);
}

void tst_fileoperations::nocallback_data()
{
    addoperations();
}

// Unchecked: no callback, so no progress and no Cancel; the library's own
// code is shown.
void tst_fileoperations::nocallback()
{
    QFETCH(QString, operation);
    form->CheckBox1->setChecked(false);
    prepare(operation);
    form->ProgressBar1->setRange(0, 77);
    form->ProgressBar1->setValue(0);
    fakeqorvex::next().code = 86;
    fakeqorvex::next().progress = {{0, 10}, {10, 10}};
    bool cancelenabled = true;
    fakeqorvex::next().during = [&] {
        cancelenabled = form->Button3->isEnabled();
        form->Button3->click();
    };
    QCOMPARE(run(operation), QStringList{withmessage(86)});
    QVERIFY(!cancelenabled);
    QVERIFY(!fakeqorvex::calls().front().callback);
    QVERIFY(fakeqorvex::calls().front().cancels.empty());
    QCOMPARE(form->ProgressBar1->maximum(), 77);
    QVERIFY(!form->Button3->isEnabled());
}

void tst_fileoperations::highcodes_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<qint64>("code");
    QTest::addColumn<qint64>("shown");
    QTest::newRow("encode, 2^31") << u"encode"_s << qint64{INT32_MIN} << qint64{INT32_MIN};
    QTest::newRow("decode, 2^31") << u"decode"_s << qint64{INT32_MIN} << qint64{INT32_MIN};
    QTest::newRow("delete, 2^31") << u"delete"_s << qint64{INT32_MIN} << qint64{2147483648};
    QTest::newRow("encode, 2^32-1") << u"encode"_s << qint64{-1} << qint64{-1};
    QTest::newRow("delete, 2^32-1") << u"delete"_s << qint64{-1} << qint64{4294967295};
    QTest::newRow("delete, 2^31-1") << u"delete"_s << qint64{INT32_MAX} << qint64{INT32_MAX};
}

void tst_fileoperations::highcodes()
{
    QFETCH(QString, operation);
    QFETCH(qint64, code);
    QFETCH(qint64, shown);
    prepare(operation);
    fakeqorvex::next().code = static_cast<int32_t>(code);
    QCOMPARE(run(operation), QStringList{withmessage(shown)});
}

void tst_fileoperations::decodednames_data()
{
    QTest::addColumn<QString>("encoded");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("derived");
    const QString d = QDir::toNativeSeparators(dir.path());
    const QString s = QDir::separator();
    QTest::newRow("with folder") << d + s + u"report.enc"_s << QString() << d + s + u"Decoded_report.enc"_s;
    QTest::newRow("without folder") << u"report.enc"_s << QString() << u"Decoded_report.enc"_s;
    QTest::newRow("doubled separators")
        << d + s + s + u"report.enc"_s << QString() << d + s + s + u"Decoded_report.enc"_s;
#ifdef Q_OS_WIN
    // A slash and a drive's colon end the folder part too, and the folder
    // part gets a backslash after them; "C:report.enc" is in drive C's
    // current folder, its output in the drive's root.
    const QString slashes = dir.path();
    QTest::newRow("slashes") << slashes + u"/report.enc"_s << QString()
                             << slashes + u"/\\Decoded_report.enc"_s;
    const QString drive = d.left(2);
    QTest::newRow("drive and name") << drive + u"report.enc"_s << QString()
                                    << drive + u"\\Decoded_report.enc"_s;
#else
    // On POSIX a backslash and a colon are ordinary name characters.
    QTest::newRow("backslash and colon") << d + u"/C:a\\b.enc"_s << QString() << d + u"/Decoded_C:a\\b.enc"_s;
#endif
    QTest::newRow("already derived") << d + s + u"report.enc"_s << d + s + u"Decoded_report.enc"_s
                                     << d + s + u"Decoded_report.enc"_s;
}

void tst_fileoperations::decodednames()
{
    QFETCH(QString, encoded);
    QFETCH(QString, before);
    QFETCH(QString, derived);
    QVERIFY(QDir::setCurrent(dir.path()));
    writefile(encoded, encodedbytes());
    form->Edit1->setText(before);
    form->Edit3->setText(encoded);
    QVERIFY(form->Button4->isEnabled());
    QSignalSpy changes(form->Edit1, &QLineEdit::textChanged);
    QCOMPARE(run(u"decode"_s).size(), 1);
    QCOMPARE(form->Edit1->text(), derived);
    QCOMPARE(changes.size(), before == derived ? 0 : 1);
    QCOMPARE(fakeqorvex::calls().front().destination, derived.toStdU16String());
    QCOMPARE(fakeqorvex::calls().front().source, encoded.toStdU16String());
    QVERIFY(loglines(*form).contains("Decoded Filename: \"" + derived.toUtf8() + "\"\r"));
    QFile::remove(encoded);
}

void tst_fileoperations::errorinsidecall_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<qint64>("shown");
    QTest::addColumn<int>("prelines");
    QTest::newRow("encode") << u"encode"_s << qint64{-1} << 3;
    QTest::newRow("delete") << u"delete"_s << qint64{4294967295} << 3;
    QTest::newRow("decode") << u"decode"_s << qint64{-1} << 3;
}

// An error inside the call: the closing restores the window and shows the
// outcome, then the error report shows the error; no line after the call is
// written.
void tst_fileoperations::errorinsidecall()
{
    QFETCH(QString, operation);
    QFETCH(qint64, shown);
    QFETCH(int, prelines);
    prepare(operation);
    fakeqorvex::next().during = [] { throw std::runtime_error("the disk caught fire"); };
    answerboxes answers;
    QStringList states;
    answers.whileshown = [&] {
        if (!answers.boxes.back().question())
            states << expectedwindow::enabledcontrols(*form) + u' ' + QString::number(form->cursor().shape());
    };
    button(operation)->click();
    QCOMPARE(answers.outcomes(), (QStringList{withmessage(shown), u"the disk caught fire"_s}));
    QCOMPARE(answers.boxes.back().icon, QMessageBox::Critical);
    const QString idle = expectedwindow::enabledcontrols(*form) + u' ' + QString::number(Qt::ArrowCursor);
    QCOMPARE(states, (QStringList{idle, idle}));
    QVERIFY(idle.contains(u"Button5"_s));
    QCOMPARE(loglines(*form).size(), prelines);
}

void tst_fileoperations::oneoperationatatime_data()
{
    QTest::addColumn<QString>("operation");
    // Its own question only: Encode File's output, Edit3, exists here.
    QTest::addColumn<QStringList>("questions");
    QTest::newRow("encode") << u"encode"_s << QStringList{replacing(path(u"encoded.bin"_s))};
    QTest::newRow("delete") << u"delete"_s << QStringList{deleting(path(u"victim.bin"_s))};
    QTest::newRow("decode") << u"decode"_s << QStringList();
}

// What runs during the call, a Memo1 edit included, starts nothing: the
// buttons stay locked, and a handler reached anyway returns at once.
void tst_fileoperations::oneoperationatatime()
{
    QFETCH(QString, operation);
    QFETCH(QStringList, questions);
    form->Edit1->setText(path(u"plain.bin"_s));
    form->Edit2->setText(path(u"victim.bin"_s));
    form->Edit3->setText(path(u"encoded.bin"_s));
    fakeqorvex::next().progress = {{0, 10}, {10, 10}};
    QString during = u"no call"_s;
    answerboxes answers;
    bool inside = false;
    fakeqorvex::next().during = [&] {
        // A second operation reaching the library would come back here.
        if (std::exchange(inside, true))
            return;
        QTest::keyClicks(form->Memo1, u"typed"_s);
        during = expectedwindow::mismatches(*form, expectedwindow::callback, expectedwindow::phase::busy);
        for (QPushButton *other : {form->Button1, form->Button2, form->Button4})
            other->click();
        form->Button1Click();
        form->Button2Click();
        form->Button4Click();
    };
    button(operation)->click();
    QCOMPARE(during, QString());
    QCOMPARE(fakeqorvex::calls().size(), size_t{1});
    QCOMPARE(answers.outcomes().size(), 1);
    QCOMPARE(answers.questions(), questions);
    const QList<QByteArray> lines = loglines(*form);
    QCOMPARE(std::count_if(lines.begin(), lines.end(),
                           [](const QByteArray &line) { return line.startsWith("Filename: "); }),
             1);
}

namespace {

// Queues one click on a button the moment it is next enabled, so that the
// click waits for the very next pass of events.
class clickwhenenabled : public QObject
{
public:
    explicit clickwhenenabled(QPushButton *button) : button(button) { button->installEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::EnabledChange && button->isEnabled() && !queued) {
            queued = true;
            QMetaObject::invokeMethod(button, &QPushButton::click, Qt::QueuedConnection);
        }
        return false;
    }

private:
    QPushButton *button;
    bool queued = false;
};

} // namespace

// Decode File's write of Edit1 refreshes the window and lets events run
// before it locks again: a click handled then reaches Encode File's handler,
// which finds an operation running.
void tst_fileoperations::clickbetweendecodelocks()
{
    writefile(path(u"Decoded_encoded.bin"_s), "exists, so Button1 comes on");
    form->Edit3->setText(path(u"encoded.bin"_s));
    QVERIFY(!form->Button1->isEnabled());
    // The library calls made by the time each click arrived.
    std::vector<size_t> clicks;
    connect(form->Button1, &QPushButton::clicked, this,
            [&] { clicks.push_back(fakeqorvex::calls().size()); });
    const clickwhenenabled click(form->Button1);
    const QStringList shown = run(u"decode"_s);
    disconnect(form->Button1, &QPushButton::clicked, this, nullptr);
    QCOMPARE(clicks, std::vector<size_t>{0});
    QCOMPARE(shown.size(), 1);
    QCOMPARE(fakeqorvex::calls().size(), size_t{1});
    QCOMPARE(fakeqorvex::calls().front().function, "decodefile_qv");
    QCOMPARE(loglines(*form).front(),
             QByteArray("========================= Decode File =========================\r"));
    QFile::remove(path(u"Decoded_encoded.bin"_s));
}

// A file choice let through by the same refresh must not change the
// names Decode File is about to hand the library.
void tst_fileoperations::filechoicebetweendecodelocks()
{
    const QString other = path(u"other.bin"_s);
    writefile(other, "another file");
    form->Edit3->setText(path(u"encoded.bin"_s));
    TOpenDialog::setnextanswer(other);
    const clickwhenenabled click(form->Button9);
    const QStringList shown = run(u"decode"_s);
    TOpenDialog::setnextanswer(QString());
    QCOMPARE(shown.size(), 1);
    QCOMPARE(fakeqorvex::calls().size(), size_t{1});
    QCOMPARE(fakeqorvex::calls().front().destination, path(u"Decoded_encoded.bin"_s).toStdU16String());
    QCOMPARE(fakeqorvex::calls().front().source, path(u"encoded.bin"_s).toStdU16String());
    QCOMPARE(form->Edit1->text(), path(u"Decoded_encoded.bin"_s));
}

// Closing during the call only asks to cancel: the call returns, its outcome
// shows with the window still there, and then the window goes.
void tst_fileoperations::closeduringcall()
{
    QPointer<TForm1> closing = new TForm1;
    closing->show();
    closing->Edit1->setText(path(u"plain.bin"_s));
    closing->Edit3->setText(path(u"out.enc"_s));
    fakeqorvex::next().progress = {{0, 10}, {5, 10}, {10, 10}};
    bool closed = true;
    fakeqorvex::next().during = [&] { closed = closing->close(); };
    answerboxes answers;
    bool presentwhileshown = false;
    answers.whileshown = [&] { presentwhileshown = !closing.isNull() && closing->isVisible(); };
    closing->Button1->click();
    QVERIFY(!closed);
    QCOMPARE(answers.texts(), QStringList{withmessage(240)});
    QVERIFY(presentwhileshown);
    QCOMPARE(fakeqorvex::calls().front().cancels, (std::vector<bool>{false, true}));
    QTRY_VERIFY(closing.isNull());
}

// A close during the call and then an error: both boxes really run, and
// once the error report is dismissed the main loop ends, as the program
// does.
void tst_fileoperations::closeduringcallthenerror()
{
    form->hide();
    QPointer<TForm1> closing = new TForm1;
    closing->show();
    closing->Edit1->setText(path(u"plain.bin"_s));
    closing->Edit3->setText(path(u"out.enc"_s));
    fakeqorvex::next().progress = {{0, 10}, {10, 10}};
    fakeqorvex::next().during = [&] {
        closing->close();
        throw std::runtime_error("failed after the close");
    };
    const clickok answer;
    QTimer::singleShot(0, closing->Button1, &QPushButton::click);
    QTimer stuck;
    stuck.setSingleShot(true);
    connect(&stuck, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    stuck.start(20000);
    QCOMPARE(QApplication::exec(), 0);
    QCOMPARE(answer.seen, (QStringList{withmessage(240), u"failed after the close"_s}));
    QTRY_VERIFY(closing.isNull());
}

QTEST_MAIN(tst_fileoperations)
#include "tst_fileoperations.moc"
