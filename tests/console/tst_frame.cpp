// SPDX-License-Identifier: GPL-3.0-or-later
// The frame every operation runs in: progresscallback, the timing lines, the
// closings of the three families with their outcome, and what happens to an
// error raised inside an operation.
#include "answerboxes.h"
#include "errorreport.h"
#include "memorystream.h"
#include "windowfixture.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QCheckBox>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <array>
#include <iterator>
#include <memory>
#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace {

// A Cancel click that waits in the event queue until events next run.
void queuecancelclick(TForm1 &form)
{
    // click() does nothing on a disabled button, so the request counts only if Button3 is enabled
    // when the queued event is delivered.
    QMetaObject::invokeMethod(form.Button3, &QPushButton::click, Qt::QueuedConnection);
}

} // namespace

// Every test drives one shared TForm1 together with the globals cancelrequested, starttick and
// endtick. A test sets that state directly, calls progresscallback, addtiminglines or a
// finishoperation overload, and then reads the widgets or the recorded boxes. As window and
// globals outlive each test, a new test must set whatever it depends on or rely on init.
class tst_frame : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every data row, not just once per function, so the rows of one
    // table don't see each other's bar, memo or cancel state.
    void init();
    void progress_data();
    void progress();
    void progresscancelanswer();
    void emptytotalstandsstill();
    void timinglines_data();
    void timinglines();
    void ratelocales_data();
    void ratelocales();
    void cancelledrate_data();
    void cancelledrate();
    void closing_data();
    void closing();
    void outcomeboxisreal();
    void outcomeboxparent();
    void errorafterclosing_data();
    void errorafterclosing();

private:
    // Built with the test object, which QTEST_MAIN creates after the QApplication that widgets
    // need. The const fixes the pointer only; the tests change the window freely.
    const std::unique_ptr<TForm1> form = shownwindow();
};

void tst_frame::init()
{
    idlewindow(*form);
}

// The bar counts in int, so a total up to 2147483647 is used as it is and a larger one is scaled
// down to that maximum. Position is done * 2147483647 / total, rounded.
void tst_frame::progress_data()
{
    QTest::addColumn<quint64>("done");
    QTest::addColumn<quint64>("total");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("position");
    const quint64 top = ~quint64{0};
    QTest::newRow("total 0") << quint64{0} << quint64{0} << 0 << 0;
    QTest::newRow("small") << quint64{40} << quint64{100} << 100 << 40;
    QTest::newRow("largest unscaled")
        << quint64{2147483646} << quint64{2147483647} << 2147483647 << 2147483646;
    // The first total that needs scaling: 1 * 2147483647 / 2147483648 is just under 1 and must
    // round up to 1, not be cut to 0.
    QTest::newRow("just above") << quint64{1} << quint64{2147483648} << 2147483647 << 1;
    // Scale 2: the halves go to the even neighbour.
    QTest::newRow("half of 1") << quint64{1} << quint64{4294967294} << 2147483647 << 0;
    QTest::newRow("half of 3") << quint64{3} << quint64{4294967294} << 2147483647 << 2;
    QTest::newRow("half of 5") << quint64{5} << quint64{4294967294} << 2147483647 << 2;
    QTest::newRow("half of 7") << quint64{7} << quint64{4294967294} << 2147483647 << 4;
    QTest::newRow("2^64-1, none done") << quint64{0} << top << 2147483647 << 0;
    // 2^63 of 2^64-1 is a hair over one half, giving about 1073741823.5, which rounds to
    // 1073741824. Both values exceed the signed 64-bit range, so a signed conversion on the way
    // would show here.
    QTest::newRow("2^64-1, half done") << (quint64{1} << 63) << top << 2147483647 << 1073741824;
    QTest::newRow("2^64-1, all done") << top << top << 2147483647 << 2147483647;
}

void tst_frame::progress()
{
    QFETCH(quint64, done);
    QFETCH(quint64, total);
    QFETCH(int, maximum);
    QFETCH(int, position);
    // A small range first: a position written before its maximum would be
    // refused by the bar.
    form->ProgressBar1->setRange(0, 1);
    form->ProgressBar1->setValue(0);
    // 7 is neither answer, so finding 0 afterwards proves that the callback wrote the flag and did
    // not just leave it alone.
    qv_bool cancel = 7;
    progresscallback(done, total, &cancel);
    QCOMPARE(form->ProgressBar1->minimum(), 0);
    QCOMPARE(form->ProgressBar1->maximum(), maximum);
    QCOMPARE(form->ProgressBar1->value(), position);
    QCOMPARE(cancel, qv_bool{0});
}

// The answer is taken before events run: a click handled in this report's
// pass is answered at the next one.
void tst_frame::progresscancelanswer()
{
    qv_bool cancel = 7;
    queuecancelclick(*form);
    progresscallback(0, 10, &cancel);
    QCOMPARE(cancel, qv_bool{0});
    // The click ran inside the first report, after its answer had been written; the request now
    // waits in the global for the second report to pass on.
    QVERIFY(cancelrequested);
    progresscallback(1, 10, &cancel);
    QCOMPARE(cancel, qv_bool{1});
}

// A total of 0 leaves the maximum at 0, which the style would animate as
// busy until the next call: the bar must draw as an empty one instead.
void tst_frame::emptytotalstandsstill()
{
    QProgressBar *bar = form->ProgressBar1;
    // Counts the running animations among the bar's descendants, at any depth.
    const auto running = [bar] {
        const QList<QAbstractAnimation *> animations = bar->findChildren<QAbstractAnimation *>();
        return std::count_if(animations.begin(), animations.end(), [](const QAbstractAnimation *animation) {
            return animation->state() == QAbstractAnimation::Running;
        });
    };
    qv_bool cancel = 0;
    progresscallback(0, 0, &cancel);
    QCOMPARE(bar->maximum(), 0);
    QCOMPARE(bar->value(), 0);
    // repaint() draws at once instead of waiting for the event loop, so an animation that a style
    // starts while painting would already be running when it is counted.
    bar->repaint();
    QCOMPARE(running(), 0);
    // Drawn as a bar with nothing done.
    const QImage empty = bar->grab().toImage();
    // The reference picture: an ordinary range with value 0. Both grabs come from the same bar at
    // the same size, so the images can be compared pixel by pixel.
    bar->setRange(0, 1);
    bar->setValue(0);
    QCOMPARE(bar->grab().toImage(), empty);
}

// The rate is size / 1024 / elapsed milliseconds, with two decimals. The closing column is the
// number of '=' signs in the last line, which ends without a line break.
void tst_frame::timinglines_data()
{
    QTest::addColumn<double>("size");
    QTest::addColumn<qint64>("elapsed");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<int>("closing");
    QTest::addColumn<QByteArray>("lines");
    const QLocale c = QLocale::c();
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // With no elapsed time there is nothing to divide by, so the rate line is left out altogether;
    // a negative time in the next row is treated the same way but still printed.
    QTest::newRow("0 ms") << 5000.0 << qint64{0} << c << 58
                          << QByteArray("Time: 0 ms\n" + QByteArray(58, '='));
    QTest::newRow("clock went back") << 5000.0 << qint64{-3} << c << 59
                                     << QByteArray("Time: -3 ms\n" + QByteArray(59, '='));
    QTest::newRow("1 ms") << 1024.0 << qint64{1} << c << 60
                          << QByteArray("Time: 1 ms\nRate: 1.00 MB/Sec\n" + QByteArray(60, '='));
    // 1294745436 / 1024 / 1 is 1264399.84. The same size is used for the German and English rows,
    // so only the separators differ between the three.
    QTest::newRow("C has no grouping")
        << 1294745436.0 << qint64{1} << c << 1 << QByteArray("Time: 1 ms\nRate: 1264399.84 MB/Sec\n=");
    QTest::newRow("German") << 1294745436.0 << qint64{1} << german << 1
                            << QByteArray("Time: 1 ms\nRate: 1.264.399,84 MB/Sec\n=");
    QTest::newRow("English") << 1294745436.0 << qint64{1} << english << 1
                             << QByteArray("Time: 1 ms\nRate: 1,264,399.84 MB/Sec\n=");
    // 1 GiB in 0.8 s: 1310.72, and a third of a ms rounds to two decimals.
    QTest::newRow("1 GiB") << 1073741824.0 << qint64{800} << german << 1
                           << QByteArray("Time: 800 ms\nRate: 1.310,72 MB/Sec\n=");
    QTest::newRow("thirds") << 1024.0 << qint64{3} << c << 1
                            << QByteArray("Time: 3 ms\nRate: 0.33 MB/Sec\n=");
    // 3.0e12 / 1024 / 86400000 is 33.91. The time stays ungrouped even under a locale that groups
    // thousands; the separators belong to the rate alone.
    QTest::newRow("long call") << 3.0e12 << qint64{86400000} << english << 1
                               << QByteArray("Time: 86400000 ms\nRate: 33.91 MB/Sec\n=");
}

void tst_frame::timinglines()
{
    QFETCH(double, size);
    QFETCH(qint64, elapsed);
    QFETCH(QLocale, locale);
    QFETCH(int, closing);
    QFETCH(QByteArray, lines);
    // The default locale is process-wide state, which is why each row sets its own before the
    // lines are written.
    QLocale::setDefault(locale);
    // A line already in the memo shows that the timing lines are appended after it, with CR LF
    // between them.
    form->Memo3->addline("before");
    // Only the difference of the two ticks matters. The start is beyond 32 bits, so ticks narrowed
    // on the way would not go unnoticed.
    starttick = 1000000000000;
    endtick = starttick + elapsed;
    form->addtiminglines(size, 0, closing);
    QCOMPARE(form->Memo3->text(), "before\r\n" + lines.replace('\n', "\r\n"));
}

void tst_frame::ratelocales_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<double>("rate");
    QTest::addColumn<QString>("shown");
    // The rates sit on the edges of grouping and rounding: 999.994 stays below 1000, 1000.0 is the
    // shortest number with a separator, and 999999.999 rounds up to 1000000.00, so the groups must
    // be formed from the rounded digits.
    static constexpr double rates[] = {0.5, 999.994, 1000.0, 1234567.891, 999999.999};
    const struct
    {
        const char *name;
        // The length follows rates, and entry i is the text for rates[i]; a new rate needs a text
        // in the same place in every locale.
        std::array<const char16_t *, std::size(rates)> shown;
    } locales[] = {
        {"es_ES", {u"0,50", u"999,99", u"1.000,00", u"1.234.567,89", u"1.000.000,00"}},
        {"pl_PL",
         {u"0,50", u"999,99", u"1\u00A0000,00", u"1\u00A0234\u00A0567,89", u"1\u00A0000\u00A0000,00"}},
        {"en_IN", {u"0.50", u"999.99", u"1,000.00", u"1,234,567.89", u"1,000,000.00"}},
        {"ar_EG",
         {u"0\u066B50", u"999\u066B99", u"1\u066C000\u066B00", u"1\u066C234\u066C567\u066B89",
          u"1\u066C000\u066C000\u066B00"}},
        {"de_DE", {u"0,50", u"999,99", u"1.000,00", u"1.234.567,89", u"1.000.000,00"}},
        {"en_US", {u"0.50", u"999.99", u"1,000.00", u"1,234,567.89", u"1,000,000.00"}},
        {"C", {u"0.50", u"999.99", u"1000.00", u"1234567.89", u"1000000.00"}},
        {"fr_FR",
         {u"0,50", u"999,99", u"1\u202F000,00", u"1\u202F234\u202F567,89", u"1\u202F000\u202F000,00"}},
    };
    // Eight locales by five rates make 40 rows, each named after its locale and rate.
    for (const auto &locale : locales)
        for (size_t i = 0; i < std::size(rates); ++i)
            QTest::addRow("%s, %.3f", locale.name, rates[i])
                << QLocale(QString::fromLatin1(locale.name)) << rates[i]
                << QString::fromUtf16(locale.shown[i]);
}

// Latin digits, the locale's decimal point, and its group separator every
// three digits, whatever QLocale itself would write.
void tst_frame::ratelocales()
{
    QFETCH(QLocale, locale);
    QFETCH(double, rate);
    QFETCH(QString, shown);
    QLocale::setDefault(locale);
    starttick = 0;
    endtick = 1;
    // Over 1 ms the rate is size / 1024, so multiplying by 1024 hands the wanted rate back.
    // Scaling by a power of two is exact in a double here, so it adds no rounding of its own.
    form->addtiminglines(rate * 1024, 0, 1);
    // Index 1 is the line after "Time:", which relies on the memo being empty at the start.
    // Splitting at '\n' leaves the '\r' on the line, hence its place in the expected text.
    QCOMPARE(form->Memo3->text().split('\n').value(1), "Rate: " + shown.toUtf8() + " MB/Sec\r");
}

// Each call has a size of 10240 bytes and takes 1 ms, so the rate reads as KiB counted: 3072 bytes
// give 3.00, the whole size 10.00. Only a cancel together with a nonzero code selects the reported
// bytes.
void tst_frame::cancelledrate_data()
{
    QTest::addColumn<std::vector<quint64>>("reports");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<qint64>("code");
    QTest::addColumn<QByteArray>("rate");
    QTest::newRow("stopped at 3 of 10 KiB")
        << std::vector<quint64>{0, 3072} << true << qint64{1223} << QByteArray("3.00");
    // What the previous call reported does not count for this one.
    QTest::newRow("stopped before any report")
        << std::vector<quint64>{} << true << qint64{1223} << QByteArray("0.00");
    QTest::newRow("cancel too late") << std::vector<quint64>{0, 3072, 10240} << true << qint64{0}
                                     << QByteArray("10.00");
    QTest::newRow("failed without a cancel")
        << std::vector<quint64>{0, 3072} << false << qint64{86} << QByteArray("10.00");
}

// A stopped call's rate is over the bytes it worked through, the last done
// the library reported; any other call's over its whole size.
void tst_frame::cancelledrate()
{
    QFETCH(std::vector<quint64>, reports);
    QFETCH(bool, cancel);
    QFETCH(qint64, code);
    QFETCH(QByteArray, rate);
    qv_bool answer = 0;
    // Plays the previous call's last report. If beginoperation did not clear it, the row without
    // reports would show 7.00 instead of 0.00.
    progresscallback(7168, 10240, &answer);
    form->beginoperation(core::operation::encodefile_qv);
    for (const quint64 done : reports)
        progresscallback(done, 10240, &answer);
    // Set directly, after the reports, so the rows depend on the flag and the code at the time of
    // the timing lines and not on a click.
    cancelrequested = cancel;
    starttick = 0;
    endtick = 1;
    form->addtiminglines(10240, code, 1);
    form->refreshcontrols();
    QCOMPARE(form->Memo3->text().split('\n').value(1), "Rate: " + rate + " MB/Sec\r");
}

// The expected text depends on three things: a code of 0 always shows success, with an extra line
// if a cancel was requested; a nonzero code with a request shows the cancel text, whatever the
// code; otherwise the code itself is shown.
void tst_frame::closing_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<qint64>("code");
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<bool>("clickinrefresh");
    QTest::addColumn<QString>("shown");
    // Bit 31 alone separates the signed from the unsigned closings: the same 32 bits read
    // -2147483648 for file and memory, and 2147483648 for delete.
    const qint64 high = qint64{1} << 31;
    const QString cancel = withmessage(240);
    const QString late = withmessage(0) + u"\nThe cancel came after the work had completed."_s;
    // clang-format off
    QTest::newRow("file, success")         << u"file"_s << qint64{0} << false << false << withmessage(0);
    QTest::newRow("file, wrong password")  << u"file"_s << qint64{86} << false << false << withmessage(86);
    QTest::newRow("file, no text for it")  << u"file"_s << qint64{4711} << false << false << u"4711 "_s;
    QTest::newRow("file, high bit")        << u"file"_s << high << false << false << u"-2147483648 "_s;
    QTest::newRow("file, all bits")        << u"file"_s << qint64{0xFFFFFFFF} << false << false << u"-1 "_s;
    QTest::newRow("delete, high bit")      << u"delete"_s << high << false << false << u"2147483648 "_s;
    QTest::newRow("delete, all bits")      << u"delete"_s << qint64{0xFFFFFFFF} << false << false << u"4294967295 "_s;
    QTest::newRow("delete, success")       << u"delete"_s << qint64{0} << false << false << withmessage(0);
    QTest::newRow("stream, success")       << u"stream"_s << qint64{0} << false << false << withmessage(0);
    QTest::newRow("memory, high bit")      << u"memory"_s << high << false << false << u"-2147483648 "_s;
    QTest::newRow("file, cancelled")       << u"file"_s << qint64{1223} << true << false << cancel;
    QTest::newRow("delete, cancelled")     << u"delete"_s << high << true << false << cancel;
    QTest::newRow("stream, cancelled")     << u"stream"_s << qint64{1223} << true << false << cancel;
    QTest::newRow("memory, cancelled")     << u"memory"_s << qint64{13} << true << false << cancel;
    // The library returned 0: the work is done, whenever the request came.
    QTest::newRow("file, late cancel")     << u"file"_s << qint64{0} << true << false << late;
    QTest::newRow("delete, late cancel")   << u"delete"_s << qint64{0} << true << false << late;
    QTest::newRow("stream, late cancel")   << u"stream"_s << qint64{0} << true << false << late;
    QTest::newRow("memory, late cancel")   << u"memory"_s << qint64{0} << true << false << late;
    // In these rows the flag is still clear when the closing is called; the click is handled while
    // it runs, so the outcome must be chosen after that point.
    QTest::newRow("file, click in refresh")   << u"file"_s << qint64{0} << false << true << late;
    QTest::newRow("delete, click in refresh") << u"delete"_s << qint64{0} << false << true << late;
    QTest::newRow("stream, click in refresh") << u"stream"_s << qint64{0} << false << true << late;
    QTest::newRow("memory, click in refresh") << u"memory"_s << qint64{0} << false << true << late;
    QTest::newRow("file, click in refresh after a failure") << u"file"_s << qint64{86} << false << true << cancel;
    QTest::newRow("delete, click in refresh after a failure") << u"delete"_s << high << false << true << cancel;
    // clang-format on
}

// Each closing leaves the window idle, the bar at 0 and the cursor restored
// by the time its box shows, frees what it was given, and shows the code.
void tst_frame::closing()
{
    QFETCH(QString, family);
    QFETCH(qint64, code);
    QFETCH(bool, cancelled);
    QFETCH(bool, clickinrefresh);
    QFETCH(QString, shown);

    form->beginoperation(core::operation::encodefile_qv);
    form->showhourglass();
    form->ProgressBar1->setRange(0, 100);
    form->ProgressBar1->setValue(60);
    // Makes sure the window really is busy first; otherwise the idle check below could pass
    // without the closing doing anything.
    QVERIFY(!form->Button5->isEnabled());
    QCOMPARE(form->cursor().shape(), Qt::WaitCursor);
    cancelrequested = cancelled;
    if (clickinrefresh)
        queuecancelclick(*form);

    // Must exist before the closing is called, as it answers and records the boxes. The idle flag
    // starts false and is set only while a box is up, so it also fails if none appears.
    answerboxes answers;
    bool idle = false;
    answers.whileshown = [&] {
        idle = form->Button5->isEnabled() && form->ProgressBar1->value() == 0 &&
               form->cursor().shape() == Qt::ArrowCursor;
    };
    qv_stream *input = new memorystream;
    qv_stream *output = new memorystream;
    auto inbuffer = std::make_unique<uint8_t[]>(16);
    auto outbuffer = std::make_unique<uint8_t[]>(16);
    // The table holds codes as qint64 to fit both readings. Going through uint32_t keeps the low
    // 32 bits, so 4294967295 becomes -1 here and stays 4294967295 in the unsigned copy.
    int32_t signedcode = static_cast<int32_t>(static_cast<uint32_t>(code));
    uint32_t unsignedcode = static_cast<uint32_t>(code);
    // The type of the argument picks the overload: int32_t is the file closing and uint32_t the
    // delete closing, so changing either variable's type would silently test the other one.
    if (family == u"file"_s)
        form->finishoperation(signedcode);
    else if (family == u"delete"_s)
        form->finishoperation(unsignedcode);
    else if (family == u"stream"_s)
        form->finishoperation(signedcode, input, output);
    else
        form->finishoperation(signedcode, inbuffer, outbuffer);

    QCOMPARE(answers.texts(), QStringList{shown});
    QCOMPARE(answers.boxes.front().icon, QMessageBox::NoIcon);
    QCOMPARE(answers.boxes.front().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(answers.boxes.front().modality, Qt::ApplicationModal);
    QVERIFY(idle);
    // Only the position goes back to 0; the range of the finished operation is kept.
    QCOMPARE(form->ProgressBar1->maximum(), 100);
    if (family == u"stream"_s) {
        // The closing sets the caller's own pointers to null, so the caller can't free the streams
        // a second time.
        QVERIFY(!input && !output);
    } else {
        // Not the closing's to free.
        delete static_cast<memorystream *>(input);
        delete static_cast<memorystream *>(output);
    }
    // Checked in both directions: the memory closing empties both pointers, while for the other
    // families, which never received the buffers, they must still be set.
    QCOMPARE(family == u"memory"_s, !inbuffer && !outbuffer);
}

// Without an answerer the box really runs, modal, until OK is clicked.
void tst_frame::outcomeboxisreal()
{
    // Has to live across the call: finishoperation does not return until the box has been closed.
    const clickok answer;
    int32_t code = 86;
    form->finishoperation(code);
    QCOMPARE(answer.seen, QStringList{withmessage(86)});
}

// The outcome box stands over the window while it is shown, and alone once
// it has been hidden, as after a close during the call.
void tst_frame::outcomeboxparent()
{
    answerboxes answers;
    int32_t code = 0;
    form->finishoperation(code);
    form->hide();
    form->finishoperation(code);
    // The window is shared, so it is shown again before the checks, any of which may leave the
    // function early.
    form->show();
    // The count comes first, since indexing a missing box would be undefined.
    QCOMPARE(answers.boxes.size(), size_t{2});
    QCOMPARE(answers.boxes[0].parent, form.get());
    QCOMPARE(answers.boxes[1].parent, nullptr);
}

void tst_frame::errorafterclosing_data()
{
    QTest::addColumn<bool>("standard");
    QTest::addColumn<QString>("report");
    QTest::newRow("std::exception") << true << u"disk on fire \u00E9"_s;
    QTest::newRow("anything else") << false << u"An unknown error occurred."_s;
}

// An error in the protected part: the closing runs and shows its outcome,
// the window is idle again, and only then the error reaches the report.
void tst_frame::errorafterclosing()
{
    QFETCH(bool, standard);
    QFETCH(QString, report);
    answerboxes answers;
    // One entry per box, in order: the first for the closing's outcome, the second for the error
    // report.
    std::vector<bool> idle;
    answers.whileshown = [&] {
        idle.push_back(form->Button5->isEnabled() && form->cursor().shape() == Qt::ArrowCursor);
    };
    // Stays false only if the error leaves runprotected after the closing has run; a swallowed
    // error would let the next statement execute.
    bool after = false;
    errorreport::run([&] {
        form->beginoperation(core::operation::encodefile_qv);
        form->showhourglass();
        // Nothing assigns a result before the throw, so the closing shows this initial value,
        // which appears as -1.
        int32_t code = nocode;
        runprotected(
            [&] {
                if (standard)
                    throw std::runtime_error("disk on fire \xC3\xA9");
                // An int is not derived from std::exception and has no text to offer, so the
                // report falls back to its fixed sentence.
                throw 42;
            },
            [&] { form->finishoperation(code); });
        after = true;
    });
    QVERIFY(!after);
    // The outer parentheses are needed: the preprocessor would otherwise split the macro's
    // arguments at the comma inside the braces.
    QCOMPARE(answers.texts(), (QStringList{u"-1 "_s, report}));
    QCOMPARE(answers.boxes[0].icon, QMessageBox::NoIcon);
    QCOMPARE(answers.boxes[1].icon, QMessageBox::Critical);
    QCOMPARE(idle, (std::vector<bool>{true, true}));
}

// Supplies main() with a QApplication. The moc file is included below because the Q_OBJECT class
// is defined in this source file and not in a header.
QTEST_MAIN(tst_frame)
#include "tst_frame.moc"
