// SPDX-License-Identifier: GPL-3.0-or-later
// Encode Stream and Decode Stream against the scripted library: after the
// call everything goes through the two stream variables, the rate is over
// the input stream's size then, and an error in the protected part ends
// with the outcome and then the error report.
#include "textfixture.h"

#include <QCheckBox>
#include <QTest>
#include <memory>
#include <stdexcept>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

int64_t shortread(qv_stream *, void *, int64_t count)
{
    return count - 1;
}

} // namespace

class tst_streamoperations : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void throughvariables();
    void throughvariables_data() { operations_data(); }
    void rateafterthecall();
    void rateafterthecall_data() { operations_data(); }
    void errors_data();
    void errors();

private:
    static void operations_data();
    const std::unique_ptr<TForm1> form = shownwindow();
};

void tst_streamoperations::init()
{
    idlewindow(*form, "text\r\nin");
    readyfordecode(*form, "encoded");
}

void tst_streamoperations::operations_data()
{
    QTest::addColumn<int>("operation");
    QTest::newRow("Encode Stream") << int(encodestream);
    QTest::newRow("Decode Stream") << int(decodestream);
}

// A library that swaps the two variables: the console reads back what the
// output variable then holds, takes the rate over what the input variable
// holds, and frees each object once.
void tst_streamoperations::throughvariables()
{
    QFETCH(int, operation);
    fakeqorvex::next().output = "out";
    steppedclock clock;
    fakeqorvex::next().during = [&] { clock.advance(3); };
    fakeqorvex::next().streams = [](qv_stream **input, qv_stream **output) { std::swap(*input, *output); };
    QCOMPARE(click(*form, operation), QStringList{withmessage(0)});
    const bool encode = textoperations[operation].encode;
    const QByteArray input = encode ? "text\r\nin" : "encoded";
    QCOMPARE(form->Memo2->text(), encode ? QByteArray("text??in") : input);
    QCOMPARE(resultbuffer, encode ? input : QByteArray("encoded"));
    QCOMPARE(loggedlines(*form, 0, 3),
             expectedblock(operation, "Stream Size: " + QByteArray::number(input.size()) + " Byte"));
}

// The library may add to the input stream; the rate counts what it then holds.
void tst_streamoperations::rateafterthecall()
{
    QFETCH(int, operation);
    fakeqorvex::next().output = "out";
    steppedclock clock;
    fakeqorvex::next().during = [&] { clock.advance(3); };
    fakeqorvex::next().streams = [](qv_stream **input, qv_stream **) {
        const QByteArray more(100000, 'm');
        (*input)->write(*input, more.constData(), more.size());
    };
    QCOMPARE(click(*form, operation), QStringList{withmessage(0)});
    const qsizetype before = textoperations[operation].encode ? 8 : 7;
    QCOMPARE(loggedlines(*form, 0, double(before + 100000)),
             expectedblock(operation, "Stream Size: " + QByteArray::number(before) + " Byte"));
}

void tst_streamoperations::errors_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<bool>("incall");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("report");
    QTest::addColumn<int>("lines");
    for (const int operation : {encodestream, decodestream}) {
        const char *name = textoperations[operation].name;
        QTest::addRow("%s, thrown in the call", name)
            << operation << true << withmessage(nocode) << u"library fell over"_s << 2;
        QTest::addRow("%s, short read-back", name)
            << operation << false << withmessage(0) << u"Stream read error"_s << 4;
    }
}

// The steps after the error are skipped: resultbuffer keeps its bytes and
// Memo2 stays empty. The window is idle by the time either box shows.
void tst_streamoperations::errors()
{
    QFETCH(int, operation);
    QFETCH(bool, incall);
    QFETCH(QString, outcome);
    QFETCH(QString, report);
    QFETCH(int, lines);
    fakeqorvex::next().output = "out";
    if (incall)
        fakeqorvex::next().during = [] { throw std::runtime_error("library fell over"); };
    else
        fakeqorvex::next().streams = [](qv_stream **, qv_stream **output) { (*output)->read = &shortread; };
    answerboxes answers;
    std::vector<bool> idle;
    answers.whileshown = [&] {
        idle.push_back(form->Button5->isEnabled() && form->cursor().shape() == Qt::ArrowCursor);
    };
    (form.get()->*textoperations[operation].button)->click();
    QCOMPARE(answers.texts(), (QStringList{outcome, report}));
    QCOMPARE(answers.boxes[0].icon, QMessageBox::NoIcon);
    QCOMPARE(answers.boxes[1].icon, QMessageBox::Critical);
    QCOMPARE(idle, (std::vector<bool>{true, true}));
    QCOMPARE(loggedlines(*form, 0, textoperations[operation].encode ? 8 : 7).size(), lines);
    QCOMPARE(resultbuffer, QByteArray("encoded"));
    QVERIFY(form->Memo2->isempty());
}

QTEST_MAIN(tst_streamoperations)
#include "tst_streamoperations.moc"
