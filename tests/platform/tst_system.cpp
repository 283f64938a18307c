/*
 * Checks three small services of the platform layer: the tick count, the system's text for an
 * error code, and the rules for path separators. The codes in documented drive two tests, one for
 * the form of each text and one that compares the texts with each other. Codes outside that list
 * must give an empty string.
 */
#include "platform.h"
#include "qorvex.h"

#include <QSet>
#include <QTest>

#include <chrono>
#include <thread>

class tst_system : public QObject
{
    Q_OBJECT

private slots:
    void tickcountinmilliseconds();
    void documentedcodes_data();
    void documentedcodes();
    void textsdiffer();
    void unknowncodes_data();
    void unknowncodes();
    void pathrules_data();
    void pathrules();
};

// A lower bound and a loose upper one: seconds or microseconds would miss.
void tst_system::tickcountinmilliseconds()
{
    const int64_t start = platform::tickcount();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const int64_t elapsed = platform::tickcount() - start;
    // sleep_for waits at least the time asked, so 100 is a firm lower bound. A count in
    // microseconds would come to 100000 or more and fail the upper one.
    QVERIFY2(elapsed >= 100, QByteArray::number(qint64(elapsed)).constData());
    QVERIFY2(elapsed < 10000, QByteArray::number(qint64(elapsed)).constData());
}

namespace {

// Every code the library may return, and the one the console shows for a
// cancelled call.
const uint32_t documented[] = {QV_SUCCESS,
                               QV_FILE_NOT_FOUND,
                               QV_PATH_NOT_FOUND,
                               QV_ACCESS_DENIED,
                               QV_NOT_ENOUGH_MEMORY,
                               QV_INVALID_DATA,
                               QV_SHARING_VIOLATION,
                               QV_INVALID_PASSWORD,
                               QV_INVALID_PARAMETER,
                               QV_DISK_FULL,
                               QV_FILENAME_EXCED_RANGE,
                               QV_FILE_INVALID,
                               QV_TOO_MANY_LINKS,
                               QV_CANCELLED,
                               240};

} // namespace

void tst_system::documentedcodes_data()
{
    // The column type must be the very type that QFETCH names, so the rows convert each uint32_t
    // to uint.
    QTest::addColumn<uint>("code");
    for (uint32_t code : documented)
        QTest::addRow("%u", code) << uint(code);
}

// The console puts the text after the code and a blank, on one line.
void tst_system::documentedcodes()
{
    QFETCH(uint, code);
    const QByteArray text = QByteArray::fromStdString(platform::systemmessage(code));
    QVERIFY(!text.isEmpty());
    // trimmed strips blanks at both ends, so equality means the text has none there.
    QCOMPARE(text.trimmed(), text);
    QVERIFY(!text.contains('\n') && !text.contains('\r'));
}

void tst_system::textsdiffer()
{
    QSet<QByteArray> texts;
    for (uint32_t code : documented)
        texts.insert(QByteArray::fromStdString(platform::systemmessage(code)));
    // A set keeps equal texts once, so its size falls below the 15 codes as soon as two share a
    // text.
    QCOMPARE(texts.size(), qsizetype(std::size(documented)));
}

void tst_system::unknowncodes_data()
{
    QTest::addColumn<uint>("code");
    // 239 and 241 lie on either side of the documented 240. The last two have the top bit set, so
    // they would turn negative as signed 32-bit numbers, and 0x80000002 cut to 16 bits would
    // become 2.
    for (uint32_t code : {1u, 4u, 239u, 241u, 1222u, 1224u, 0x80000002u, 0xFFFFFFFFu})
        QTest::addRow("%u", code) << uint(code);
}

void tst_system::unknowncodes()
{
    QFETCH(uint, code);
    QCOMPARE(platform::systemmessage(code), std::string());
}

// Backslash and colon are ordinary name characters here.
void tst_system::pathrules_data()
{
    QTest::addColumn<char>("c");
    QTest::addColumn<bool>("separator");
    QTest::newRow("slash") << '/' << true;
    QTest::newRow("backslash") << '\\' << false;
    QTest::newRow("colon") << ':' << false;
    QTest::newRow("letter") << 'a' << false;
}

void tst_system::pathrules()
{
    QFETCH(char, c);
    QFETCH(bool, separator);
    QCOMPARE(platform::ispathseparator(c), separator);
    // Whatever is used to join paths must also be recognised when they are split.
    QVERIFY(platform::ispathseparator(platform::preferredseparator()));
    QCOMPARE(platform::preferredseparator(), '/');
}

QTEST_GUILESS_MAIN(tst_system)
#include "tst_system.moc"
