// SPDX-License-Identifier: GPL-3.0-or-later
// Encode Memory and Decode Memory against the scripted library: their two
// buffers, exactly length bytes taken back, the guard that drops any error
// of the protected part, and buffers that cannot be had.
#include "textfixture.h"

#include <QCheckBox>
#include <QTest>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

using namespace Qt::Literals::StringLiterals;

// The operations allocate their buffers with the nothrow new[]; this one
// records their sizes and fails the one the test asks for.
namespace allocations {
bool watching = false;
std::vector<size_t> sizes;
// Which watched allocation fails, counting from 0; -1 for none.
int failing = -1;
} // namespace allocations

void *operator new[](std::size_t size, const std::nothrow_t &) noexcept
{
    if (allocations::watching) {
        if (int(allocations::sizes.size()) == allocations::failing)
            return nullptr;
        allocations::sizes.push_back(size);
    }
    // From the throwing form, so that delete[] matches under the sanitizer.
    try {
        return ::operator new[](size);
    } catch (...) {
        return nullptr;
    }
}

namespace {

// Watches the nothrow new[] while it lives.
struct watchallocations
{
    explicit watchallocations(int failing = -1)
    {
        allocations::sizes.clear();
        allocations::failing = failing;
        allocations::watching = true;
    }
    ~watchallocations() { allocations::watching = false; }
};

} // namespace

class tst_memoryoperations : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void buffers_data();
    void buffers();
    void exactlength_data();
    void exactlength();
    void guard_data();
    void guard();
    void nomemory_data();
    void nomemory();

private:
    const std::unique_ptr<TForm1> form = shownwindow();
};

void tst_memoryoperations::init()
{
    idlewindow(*form, "four");
    readyfordecode(*form, "encoded");
}

void tst_memoryoperations::buffers_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<std::vector<size_t>>("sizes");
    QTest::newRow("Encode Memory") << int(encodememory) << QByteArray("four") << std::vector<size_t>{5, 5};
    QTest::newRow("Decode Memory") << int(decodememory) << QByteArray("four") << std::vector<size_t>{6, 6};
    // The window does not offer these; the handlers still cope.
    QTest::newRow("Encode Memory, empty") << int(encodememory) << QByteArray() << std::vector<size_t>{1, 1};
    QTest::newRow("Decode Memory, empty") << int(decodememory) << QByteArray() << std::vector<size_t>{2, 2};
}

// Input first, each of length + 1 bytes for an encode and length + 2 for a
// decode; an empty encode stores an empty resultbuffer.
void tst_memoryoperations::buffers()
{
    QFETCH(int, operation);
    QFETCH(QByteArray, input);
    QFETCH(std::vector<size_t>, sizes);
    const bool encode = textoperations[operation].encode;
    if (encode)
        form->Memo1->settext(input);
    else
        resultbuffer = input;
    fakeqorvex::next().output = "xxxxx";
    {
        const watchallocations watch;
        QCOMPARE(invoke(*form, operation), QStringList{withmessage(0)});
    }
    QCOMPARE(allocations::sizes, sizes);
    QCOMPARE(loggedlines(*form, 0, double(input.size())),
             expectedblock(operation, "Memory Size: " + QByteArray::number(input.size()) + " Byte"));
    QCOMPARE(fakeqorvex::calls().back().length, uint32_t(input.size()));
    QCOMPARE(fakeqorvex::calls().back().input, input);
    QCOMPARE(resultbuffer, encode ? QByteArray(input.size(), 'x') : input);
    QCOMPARE(form->Memo2->text(), QByteArray(input.size(), 'x'));
}

void tst_memoryoperations::exactlength_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QByteArray>("taken");
    for (const int operation : {encodememory, decodememory}) {
        const char *name = textoperations[operation].name;
        QTest::addRow("%s, a byte past the length", name)
            << operation << 0 << QByteArray("abcdX") << QByteArray("abcd");
        QTest::addRow("%s, damaged", name) << operation << 13 << QByteArray("abcd") << QByteArray("abcd");
        QTest::addRow("%s, half written", name)
            << operation << 86 << QByteArray("ab") << QByteArray("ab\0\0", 4);
        QTest::addRow("%s, nothing written", name) << operation << 8 << QByteArray() << QByteArray(4, '\0');
    }
}

// Whatever the code and whatever the library wrote past them, the output
// is the first length bytes of the output buffer; a decode leaves
// resultbuffer alone.
void tst_memoryoperations::exactlength()
{
    QFETCH(int, operation);
    QFETCH(int, code);
    QFETCH(QByteArray, written);
    QFETCH(QByteArray, taken);
    readyfordecode(*form, "code");
    fakeqorvex::next().code = code;
    fakeqorvex::next().output = written;
    QCOMPARE(click(*form, operation), QStringList{withmessage(code)});
    const bool encode = textoperations[operation].encode;
    QCOMPARE(resultbuffer, encode ? taken : QByteArray("code"));
    QCOMPARE(form->Memo2->text(), encode ? QByteArray(taken).replace('\0', '?') : taken);
}

void tst_memoryoperations::guard_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<bool>("standard");
    for (const int operation : {encodememory, decodememory}) {
        const char *name = textoperations[operation].name;
        QTest::addRow("%s, std::exception", name) << operation << true;
        QTest::addRow("%s, anything else", name) << operation << false;
    }
}

// An error inside the protected part is dropped: no report box and no log
// line after it, and the closing still shows the outcome of the idle
// window.
void tst_memoryoperations::guard()
{
    QFETCH(int, operation);
    QFETCH(bool, standard);
    readyfordecode(*form, "code");
    fakeqorvex::next().output = "four";
    fakeqorvex::next().during = [standard] {
        if (standard)
            throw std::runtime_error("library fell over");
        throw 42;
    };
    answerboxes answers;
    bool idle = false;
    answers.whileshown = [&] {
        idle = form->Button5->isEnabled() && form->cursor().shape() == Qt::ArrowCursor;
    };
    (form.get()->*textoperations[operation].button)->click();
    QCOMPARE(answers.texts(), QStringList{withmessage(nocode)});
    QVERIFY(idle);
    QCOMPARE(loggedlines(*form, 0, 0), expectedblock(operation, "Memory Size: 4 Byte").mid(0, 2));
    QCOMPARE(resultbuffer, QByteArray("code"));
    QVERIFY(form->Memo2->isempty());
}

void tst_memoryoperations::nomemory_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<int>("failing");
    for (const int operation : {encodememory, decodememory}) {
        const char *name = textoperations[operation].name;
        QTest::addRow("%s, input buffer", name) << operation << 0;
        QTest::addRow("%s, output buffer", name) << operation << 1;
    }
}

// Without its buffers the operation shows the library's code for it and
// leaves the window idle, calling nothing and logging nothing.
void tst_memoryoperations::nomemory()
{
    QFETCH(int, operation);
    QFETCH(int, failing);
    answerboxes answers;
    bool idle = false;
    answers.whileshown = [&] {
        idle = form->Button5->isEnabled() && form->cursor().shape() == Qt::ArrowCursor;
    };
    {
        const watchallocations watch(failing);
        (form.get()->*textoperations[operation].button)->click();
    }
    QCOMPARE(answers.texts(), QStringList{withmessage(QV_NOT_ENOUGH_MEMORY)});
    QVERIFY(idle);
    QVERIFY(fakeqorvex::calls().empty());
    QVERIFY(form->Memo3->isempty());
    QVERIFY(form->Memo2->isempty());
    QCOMPARE(resultbuffer, QByteArray("encoded"));
}

QTEST_MAIN(tst_memoryoperations)
#include "tst_memoryoperations.moc"
