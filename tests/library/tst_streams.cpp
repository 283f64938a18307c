// SPDX-License-Identifier: GPL-3.0-or-later
// The stream pair against the caller's stream: where the positions stand,
// what a failing stream gives, and which arguments are refused.
#include "qtsupport.h"

#include <QFile>
#include <QTest>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <utility>

using namespace qtsupport;

namespace {

const std::u16string password = u"pass";

int encode(memorystream &in, memorystream &out)
{
    qv_stream *inp = &in, *outp = &out;
    return encodeStream_qv(&inp, &outp, password.c_str(), nullptr);
}

int decode(memorystream &in, memorystream &out)
{
    qv_stream *inp = &in, *outp = &out;
    return decodeStream_qv(&inp, &outp, password.c_str(), nullptr);
}

// A stream whose second read or write answers one byte more than it was
// asked for, as a broken caller's stream might; it counts the calls that
// come after that answer, which would work past the library's buffer.
struct overlongstream : memorystream
{
    explicit overlongstream(QByteArray bytes = {}) : memorystream(std::move(bytes))
    {
        inner = {read, write};
        read = [](qv_stream *s, void *buffer, int64_t count) {
            auto &self = *static_cast<overlongstream *>(s);
            return self.answer(self.inner.read(s, buffer, count), count);
        };
        write = [](qv_stream *s, const void *buffer, int64_t count) {
            auto &self = *static_cast<overlongstream *>(s);
            return self.answer(self.inner.write(s, buffer, count), count);
        };
    }

    int64_t answer(int64_t done, int64_t asked)
    {
        if (overlong)
            ++after;
        if (++calls < 2 || done != asked)
            return done;
        overlong = true;
        return asked + 1;
    }

    struct
    {
        int64_t (*read)(qv_stream *, void *, int64_t);
        int64_t (*write)(qv_stream *, const void *, int64_t);
    } inner{};
    int calls = 0;
    bool overlong = false;
    int after = 0;
};

} // namespace

class tst_streams : public QObject
{
    Q_OBJECT

    QByteArray plain = pattern(chunk + 99);
    QByteArray encoded;

private slots:
    void initTestCase()
    {
        memorystream in(plain), out;
        QCOMPARE(encode(in, out), 0);
        encoded = out.bytes;
    }

    // The whole input counts wherever its position stands; the output goes
    // where the output's position stands, after what it held before.
    void positions_data()
    {
        QTest::addColumn<bool>("decoding");
        QTest::addColumn<qint64>("inposition");
        QTest::addColumn<qint64>("outposition");
        for (bool decoding : {false, true}) {
            const char *name = decoding ? "decode" : "encode";
            QTest::addRow("%s, input at its start", name) << decoding << qint64(0) << qint64(0);
            QTest::addRow("%s, input in its middle", name) << decoding << qint64(500) << qint64(0);
            QTest::addRow("%s, input at its end", name) << decoding << qint64(-1) << qint64(0);
            QTest::addRow("%s, output at its end", name) << decoding << qint64(0) << qint64(3);
            QTest::addRow("%s, output in its middle", name) << decoding << qint64(0) << qint64(1);
        }
    }
    void positions()
    {
        QFETCH(bool, decoding);
        QFETCH(qint64, inposition);
        QFETCH(qint64, outposition);
        memorystream in(decoding ? encoded : plain), out(QByteArray("abc"));
        in.position = inposition < 0 ? in.bytes.size() : inposition;
        out.position = outposition;
        QCOMPARE(decoding ? decode(in, out) : encode(in, out), 0);
        QCOMPARE(out.position, out.bytes.size());
        const QByteArray before = QByteArray("abc").left(outposition);
        QVERIFY(out.bytes.startsWith(before));
        const QByteArray result = out.bytes.mid(outposition);
        if (decoding) {
            QVERIFY(result == plain);
        } else {
            memorystream again(result), back;
            QCOMPARE(decode(again, back), 0);
            QVERIFY(back.bytes == plain);
        }
    }

    void failures_data()
    {
        QTest::addColumn<bool>("decoding");
        QTest::addColumn<QString>("failing");
        QTest::addColumn<int>("result");
        for (bool decoding : {false, true}) {
            const char *name = decoding ? "decode" : "encode";
            QTest::addRow("%s, read", name) << decoding << QStringLiteral("read") << QV_ACCESS_DENIED;
            QTest::addRow("%s, write", name) << decoding << QStringLiteral("write") << QV_DISK_FULL;
            QTest::addRow("%s, size", name) << decoding << QStringLiteral("size") << QV_ACCESS_DENIED;
            QTest::addRow("%s, seek", name) << decoding << QStringLiteral("seek") << QV_ACCESS_DENIED;
            QTest::addRow("%s, shorter than its size", name)
                << decoding << QStringLiteral("short") << QV_ACCESS_DENIED;
        }
    }
    void failures()
    {
        QFETCH(bool, decoding);
        QFETCH(QString, failing);
        QFETCH(int, result);
        memorystream in(decoding ? encoded : plain), out;
        in.failread = failing == QStringLiteral("read");
        out.failwrite = failing == QStringLiteral("write");
        if (failing == QStringLiteral("size"))
            in.size = [](qv_stream *) -> int64_t { return -1; };
        if (failing == QStringLiteral("seek"))
            in.seek = [](qv_stream *, int64_t, int) -> int64_t { return -1; };
        if (failing == QStringLiteral("short"))
            in.size = [](qv_stream *s) -> int64_t {
                return static_cast<memorystream *>(s)->bytes.size() + 1;
            };
        QCOMPARE(decoding ? decode(in, out) : encode(in, out), result);
        if (decoding)
            QCOMPARE(out.bytes.size(), 0);
    }

    // More than was asked for is as bad as a failure: the call stops at
    // that answer with the code of a failing stream, and a decode whose
    // input said so has written nothing.
    void overlong_data()
    {
        QTest::addColumn<bool>("decoding");
        QTest::addColumn<bool>("reading");
        QTest::addColumn<int>("result");
        for (bool decoding : {false, true}) {
            const char *name = decoding ? "decode" : "encode";
            QTest::addRow("%s, read", name) << decoding << true << QV_ACCESS_DENIED;
            QTest::addRow("%s, write", name) << decoding << false << QV_DISK_FULL;
        }
    }
    void overlong()
    {
        QFETCH(bool, decoding);
        QFETCH(bool, reading);
        QFETCH(int, result);
        const QByteArray input = decoding ? encoded : plain;
        overlongstream overlongin(input), overlongout;
        memorystream in(input), out;
        qv_stream *inp = reading ? static_cast<qv_stream *>(&overlongin) : &in;
        qv_stream *outp = reading ? static_cast<qv_stream *>(&out) : &overlongout;
        const overlongstream &broken = reading ? overlongin : overlongout;
        const auto call = decoding ? decodeStream_qv : encodeStream_qv;
        QCOMPARE(call(&inp, &outp, password.c_str(), nullptr), result);
        QVERIFY(broken.overlong);
        QCOMPARE(broken.after, 0);
        if (decoding && reading)
            QCOMPARE(out.bytes.size(), 0);
    }

    void refused_data()
    {
        QTest::addColumn<QString>("what");
        for (const char *what : {"null input", "null output", "null input stream", "null output stream",
                                 "same stream", "no read", "no seek", "no size", "no write", "null password"})
            QTest::newRow(what) << QString::fromLatin1(what);
    }
    void refused()
    {
        QFETCH(QString, what);
        memorystream in(plain), out;
        qv_stream *inp = &in, *outp = &out;
        qv_stream **input = &inp, **output = &outp;
        const char16_t *pw = password.c_str();
        if (what == QStringLiteral("null input"))
            input = nullptr;
        if (what == QStringLiteral("null output"))
            output = nullptr;
        if (what == QStringLiteral("null input stream"))
            inp = nullptr;
        if (what == QStringLiteral("null output stream"))
            outp = nullptr;
        if (what == QStringLiteral("same stream"))
            outp = &in;
        if (what == QStringLiteral("no read"))
            in.read = nullptr;
        if (what == QStringLiteral("no seek"))
            in.seek = nullptr;
        if (what == QStringLiteral("no size"))
            in.size = nullptr;
        if (what == QStringLiteral("no write"))
            out.write = nullptr;
        if (what == QStringLiteral("null password"))
            pw = nullptr;
        QCOMPARE(encodeStream_qv(input, output, pw, nullptr), QV_INVALID_PARAMETER);
        QCOMPARE(decodeStream_qv(input, output, pw, nullptr), QV_INVALID_PARAMETER);
        QVERIFY(in.bytes == plain);
        QCOMPARE(out.bytes.size(), 0);
    }

    // The key derivation alone needs 64 MiB: with less address space than
    // that left, the call says so instead of failing in some other way. The
    // library keeps the last derivation's memory for the next one: a small
    // derivation first (a known-answer file of 8 KiB) lets the 64 MiB go.
    void outofmemory()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the address sanitizer reserves more address space than the limit leaves");
#else
        memorystream in(plain), out;
        const pid_t child = fork();
        if (child == 0) {
            QFile small(QStringLiteral(QORVEX_VECTORS "/file-8k1p1l-1.qv"));
            if (!small.open(QIODevice::ReadOnly))
                _exit(100);
            memorystream encoded(small.readAll()), decoded;
            qv_stream *inp = &encoded, *outp = &decoded;
            if (decodeStream_qv(&inp, &outp, u"known answer", nullptr) != QV_SUCCESS)
                _exit(101);
            long pages = 0;
            std::ifstream("/proc/self/statm") >> pages;
            const rlimit limit{rlim_t(pages) * sysconf(_SC_PAGESIZE) + (32 << 20), RLIM_INFINITY};
            setrlimit(RLIMIT_AS, &limit);
            _exit(encode(in, out));
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), QV_NOT_ENOUGH_MEMORY);
#endif
    }

    // The other entry points refuse null pointers too, whatever else they get.
    void nullpointers()
    {
        const char16_t *name = u"none";
        const char16_t *pw = password.c_str();
        uint8_t buffer[2] = {};
        QCOMPARE(encodefile_qv(nullptr, name, pw, nullptr), QV_INVALID_PARAMETER);
        QCOMPARE(encodefile_qv(name, nullptr, pw, nullptr), QV_INVALID_PARAMETER);
        QCOMPARE(encodefile_qv(name, name, nullptr, nullptr), QV_INVALID_PARAMETER);
        QCOMPARE(decodefile_qv(nullptr, name, pw, nullptr), QV_INVALID_PARAMETER);
        QCOMPARE(decodefile_qv(name, nullptr, pw, nullptr), QV_INVALID_PARAMETER);
        QCOMPARE(decodefile_qv(name, name, nullptr, nullptr), QV_INVALID_PARAMETER);
        QCOMPARE(deletefile_qv(nullptr, nullptr), uint32_t(QV_INVALID_PARAMETER));
        for (auto transform : {encodeMemory_qv, decodeMemory_qv}) {
            QCOMPARE(transform(nullptr, buffer, 1, pw, nullptr), QV_INVALID_PARAMETER);
            QCOMPARE(transform(buffer, nullptr, 1, pw, nullptr), QV_INVALID_PARAMETER);
            QCOMPARE(transform(buffer, buffer, 1, nullptr, nullptr), QV_INVALID_PARAMETER);
            QCOMPARE(transform(nullptr, nullptr, 0, pw, nullptr), QV_INVALID_PARAMETER);
        }
    }
};

QTEST_GUILESS_MAIN(tst_streams)
#include "tst_streams.moc"
