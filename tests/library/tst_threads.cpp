// SPDX-License-Identifier: GPL-3.0-or-later
// The threads a call starts: no more than QORVEX_THREADS, as counted in
// /proc/self/task from inside the progress callback, and none at all where
// the process may start no thread.
#include "qtsupport.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <thread>

using namespace qtsupport;

namespace {

int threadsnow()
{
    return static_cast<int>(
        QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// The most threads the process had at any report of the running call.
int mostthreads = 0;

void countthreads(uint64_t, uint64_t, qv_bool *)
{
    mostthreads = std::max(mostthreads, threadsnow());
}

// The verdicts of the child that may start no thread.
enum childverdict
{
    childpassed = 0,
    childcallfailed = 1,
    childwrongoutput = 2,
    childcouldstart = 3,
    childsetup = 4
};

// With RLIMIT_NPROC 1 and a user with no other process, every clone
// fails: root itself is never held to the limit, so the child runs as
// nobody there.
bool forbidthreads()
{
    const rlimit one{1, 1};
    return ::setrlimit(RLIMIT_NPROC, &one) == 0;
}

bool threadstarts()
{
    try {
        std::thread([] {}).join();
        return true;
    } catch (const std::system_error &) {
        return false;
    }
}

// The child's verdict on one call, with the call's name on standard error
// when it failed.
bool succeeded(const char *name, int rc)
{
    if (rc != QV_SUCCESS)
        std::fprintf(stderr, "%s gave %d without threads\n", name, rc);
    return rc == QV_SUCCESS;
}

// Each kind of call once, in a process that may start no thread.
int runwithoutthreads(const QString &folder)
{
    if (!forbidthreads())
        return childsetup;
    if (threadstarts())
        return childcouldstart;
    const QDir dir(folder);
    const QString plain = dir.filePath(QStringLiteral("plain.bin")),
                  encoded = dir.filePath(QStringLiteral("plain.qv")),
                  decoded = dir.filePath(QStringLiteral("decoded.bin"));
    if (!succeeded("encodefile_qv", runfile(encoding, plain, encoded)) ||
        !succeeded("decodefile_qv", runfile(decoding, encoded, decoded)))
        return childcallfailed;
    if (readfile(decoded) != readfile(plain))
        return childwrongoutput;
    const QByteArray content = pattern(100000);
    memorystream in(content), middle, out;
    qv_stream *input = &in, *between = &middle, *output = &out;
    if (!succeeded("encodeStream_qv", encodeStream_qv(&input, &between, filepassword.c_str(), nullptr)))
        return childcallfailed;
    middle.position = 0;
    if (!succeeded("decodeStream_qv", decodeStream_qv(&between, &output, filepassword.c_str(), nullptr)))
        return childcallfailed;
    QByteArray memory(content.size(), '\0');
    const auto length = static_cast<uint32_t>(content.size());
    if (!succeeded("encodeMemory_qv", encodeMemory_qv(reinterpret_cast<const uint8_t *>(content.constData()),
                                                      reinterpret_cast<uint8_t *>(memory.data()), length,
                                                      filepassword.c_str(), nullptr)))
        return childcallfailed;
    if (out.bytes != content || memory == content)
        return childwrongoutput;
    return succeeded("deletefile_qv", runfile(deleting, decoded, QString())) ? childpassed : childcallfailed;
}

} // namespace

class tst_threads : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { qunsetenv("QORVEX_THREADS"); }

    void staywithinthelimit_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("op");
        for (const int limit : {1, 2, 4}) {
            QTest::addRow("encode, %d", limit) << limit << encoding;
            QTest::addRow("decode, %d", limit) << limit << decoding;
        }
    }

    // Large enough for the writes to go to the device in batches while the
    // call runs.
    void staywithinthelimit()
    {
        QFETCH(int, limit);
        QFETCH(int, op);
        QTemporaryDir dir;
        const QString plain = dir.filePath(QStringLiteral("plain.bin")),
                      encoded = dir.filePath(QStringLiteral("plain.qv"));
        writefile(plain, pattern(40 << 20));
        if (op == decoding)
            QCOMPARE(runfile(encoding, plain, encoded), QV_SUCCESS);
        qputenv("QORVEX_THREADS", QByteArray::number(limit));
        const int before = threadsnow();
        mostthreads = 0;
        const QString output = dir.filePath(QStringLiteral("output"));
        QCOMPARE(runfile(op, op == encoding ? plain : encoded, output, countthreads), QV_SUCCESS);
        QVERIFY2(mostthreads - before <= limit,
                 qPrintable(QStringLiteral("%1 threads beside the caller's").arg(mostthreads - before)));
        QVERIFY(mostthreads - before >= 1);
        if (op == decoding)
            QCOMPARE(readfile(output), readfile(plain));
    }

    void succeedwithoutanythread()
    {
        QTemporaryDir dir;
        // The child's user may work in this folder alone.
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                      QFileDevice::WriteOther | QFileDevice::ExeOther));
        writefile(dir.filePath(QStringLiteral("plain.bin")), pattern((20 << 20) + 3));
        QVERIFY(QFile::setPermissions(dir.filePath(QStringLiteral("plain.bin")),
                                      QFileDevice::ReadOwner | QFileDevice::ReadOther));
        const int verdict = inchild([&] { return runwithoutthreads(dir.path()); }, ::geteuid() == 0);
        QVERIFY2(verdict != -1, "the child could not become nobody");
        QCOMPARE(verdict, int(childpassed));
    }
};

QTEST_GUILESS_MAIN(tst_threads)
#include "tst_threads.moc"
