// SPDX-License-Identifier: GPL-3.0-or-later
// What the progress reports say and how often they come: done counts bytes
// of the input out of the input's size, for files, streams and memory, and
// reports come no closer than the interval that qorvex.h promises.
#include "qtsupport.h"

#include <QTest>

#include <algorithm>
#include <chrono>
#include <vector>

using namespace qtsupport;
using namespace std::chrono_literals;

namespace {

// The clock the library throttles its reports by.
using clock = std::chrono::steady_clock;

// qorvex.h: a report about every 30 ms while the library works. Half of it
// leaves room for "about" and still tells a report on every record, which
// comes within a millisecond of the one before.
constexpr auto interval = 30ms;
constexpr auto closest = interval / 2;

// Every report of one call, with the times its callback began and ended.
struct timedlog : progresslog
{
    clock::time_point start;
    std::vector<clock::time_point> began, ended;

    timedlog(const timedlog &) = delete;
    timedlog()
    {
        during = [this] { began.push_back(clock::now()); };
        // Asked after the redraw's delay, as the callback's last step.
        cancelwhen = [this](const progresslog &, uint64_t, uint64_t) {
            ended.push_back(clock::now());
            return false;
        };
    }
};

constexpr int encodestream = static_cast<int>(qv::entrypoint::encodeStream_qv);
constexpr int decodestream = static_cast<int>(qv::entrypoint::decodeStream_qv);
constexpr int encodememory = static_cast<int>(qv::entrypoint::encodeMemory_qv);
constexpr int decodememory = static_cast<int>(qv::entrypoint::decodeMemory_qv);

// Runs op on input (a file in dir for the file operations) with log as its
// callback's record.
int run(int op, const QByteArray &input, const QTemporaryDir &dir, timedlog &log)
{
    const QString source = dir.filePath(QStringLiteral("input"));
    writefile(source, input);
    memorystream in(input), out;
    QByteArray output(input.size() + 1, '\0');
    callinputs inputs{.source = utf16(source),
                      .destination = utf16(dir.filePath(QStringLiteral("output"))),
                      .input = &in,
                      .output = &out,
                      .in = reinterpret_cast<const uint8_t *>(input.constData()),
                      .out = reinterpret_cast<uint8_t *>(output.data()),
                      .length = static_cast<uint32_t>(input.size()),
                      .password = filepassword,
                      .callback = log.callback()};
    log.start = clock::now();
    return call(static_cast<qv::entrypoint>(op), inputs);
}

QString listed(const std::vector<uint64_t> &values)
{
    QStringList texts;
    for (uint64_t v : values)
        texts << QString::number(v);
    return texts.join(u' ');
}

const QByteArray fiverecords = pattern(4 * chunk + 17);
// The encoded size: the prefix, then each chunk with its tag.
constexpr uint64_t fiveencoded = prefix + 4 * (chunk + tag) + 17 + tag;
constexpr uint64_t sealed = chunk + tag;

} // namespace

class tst_progress : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QCOMPARE(uint64_t(encodedform(fiverecords).size()), fiveencoded); }

    // A redraw longer than the interval makes every chance to report due:
    // the library then reports after each record it has finished with, and
    // done is the input bytes that have gone through. An encode's input is
    // the plain chunks, a decode's the prefix and the records; a stream's
    // decode reads its input twice, each pass half of the count. Waiting
    // for the first record of a pass may add a report of where the pass
    // began, which the list of optional values takes.
    void inputbytes_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<std::vector<uint64_t>>("middle");
        QTest::addColumn<std::vector<uint64_t>>("optional");
        const QByteArray encoded = encodedform(fiverecords);
        const std::vector<uint64_t> chunks{chunk, 2 * chunk, 3 * chunk, 4 * chunk};
        QTest::newRow("encode file") << encoding << fiverecords << chunks << std::vector<uint64_t>{};
        QTest::newRow("encode stream") << encodestream << fiverecords << chunks << std::vector<uint64_t>{};
        QTest::newRow("decode file") << decoding << encoded
                                     << std::vector<uint64_t>{prefix + sealed, prefix + 2 * sealed,
                                                              prefix + 3 * sealed, prefix + 4 * sealed}
                                     << std::vector<uint64_t>{prefix};
        std::vector<uint64_t> passes;
        for (uint64_t pass : {uint64_t{0}, fiveencoded})
            for (uint64_t records = 1; records <= 4; ++records)
                passes.push_back((pass + prefix + records * sealed) / 2);
        QTest::newRow("decode stream") << decodestream << encoded << passes
                                       << std::vector<uint64_t>{prefix / 2, (fiveencoded + prefix) / 2};
    }
    void inputbytes()
    {
        QFETCH(int, op);
        QFETCH(QByteArray, input);
        QFETCH(std::vector<uint64_t>, middle);
        QFETCH(std::vector<uint64_t>, optional);
        QTemporaryDir dir;
        timedlog log;
        log.delay = interval + 5ms;
        QCOMPARE(run(op, input, dir, log), QV_SUCCESS);
        QCOMPARE(QString::fromStdString(log.wellformed(uint64_t(input.size()))), QString());
        std::vector<uint64_t> seen;
        for (const auto &r : log.calls)
            if (r.done != 0 && r.done != uint64_t(input.size()) && (seen.empty() || seen.back() != r.done) &&
                std::find(optional.begin(), optional.end(), r.done) == optional.end())
                seen.push_back(r.done);
        QCOMPARE(listed(seen), listed(middle));
    }

    // Reports on their own clock, with a callback that returns at once: the
    // reports between the first and the last come no closer than the
    // interval. The library starts each interval when it calls back, after
    // the callback before has ended, so the reports i to j take at least
    // j - i + 1 intervals from the end of the callback before report i - 1
    // (the call's start for the first) to the start of report j, on any
    // machine: a slow or loaded one only makes that time longer. Times are
    // measured for that bound alone, every stretch of reports against it.
    void cadence_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<QByteArray>("input");
        // Sixteen records: a report on each would come every millisecond.
        const QByteArray plain = pattern(16 * chunk);
        QTest::newRow("encode file") << encoding << plain;
        QTest::newRow("decode file") << decoding << encodedform(plain);
        QTest::newRow("delete file") << deleting << plain;
        QTest::newRow("encode stream") << encodestream << plain;
        QTest::newRow("decode stream") << decodestream << encodedform(plain);
        QTest::newRow("encode memory") << encodememory << plain;
        QTest::newRow("decode memory") << decodememory << plain;
    }
    void cadence()
    {
        QFETCH(int, op);
        QFETCH(QByteArray, input);
        QTemporaryDir dir;
        timedlog log;
        QCOMPARE(run(op, input, dir, log), QV_SUCCESS);
        QCOMPARE(QString::fromStdString(log.wellformed(uint64_t(input.size()))), QString());
        // The stretch that comes closest to its bound, or passes it most.
        using milliseconds = std::chrono::duration<double, std::milli>;
        QString densest;
        double worst = 0;
        const auto &calls = log.calls;
        for (size_t j = 1; j + 1 < calls.size(); ++j)
            for (size_t i = 1; i <= j; ++i) {
                const clock::time_point from = i >= 2 ? log.ended[i - 2] : log.start;
                const milliseconds took = log.began[j] - from;
                const milliseconds least = (j - i + 1) * closest;
                if (least / took <= worst)
                    continue;
                worst = least / took;
                densest = QStringLiteral("reports %1 to %2 of %3 (done %4 to %5) in %6 ms, bound %7 ms")
                              .arg(i)
                              .arg(j)
                              .arg(calls.size())
                              .arg(calls[i].done)
                              .arg(calls[j].done)
                              .arg(took.count())
                              .arg(least.count());
            }
        qInfo("%s", qPrintable(densest));
        QVERIFY2(worst <= 1, qPrintable(densest));
    }
};

QTEST_GUILESS_MAIN(tst_progress)
#include "tst_progress.moc"
