// SPDX-License-Identifier: GPL-3.0-or-later
#include "support.h"

#include <QFile>
#include <QTest>

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

namespace support {

std::u16string utf16(const QString &text)
{
    return text.toStdU16String();
}

QByteArray pattern(qint64 size, uint32_t seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    uint64_t state = 0x9E3779B97F4A7C15ull * (seed + 1);
    for (qint64 i = 0; i < size; ++i) {
        // splitmix64: cheap, and no two seeds share a run of bytes.
        if (i % 8 == 0) {
            state += 0x9E3779B97F4A7C15ull;
            uint64_t z = state;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            state ^= z ^ (z >> 31);
        }
        bytes[i] = static_cast<char>(state >> (8 * (i % 8)));
    }
    return bytes;
}

QByteArray readfile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void writefile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

namespace {

// One overload a shape of the entry points.
int invoke(int32_t (*function)(const char16_t *, const char16_t *, const char16_t *, qv_progress),
           callinputs &c)
{
    return function(c.source.c_str(), c.destination.c_str(), c.password.c_str(), c.callback);
}
int invoke(uint32_t (*function)(const char16_t *, qv_progress), callinputs &c)
{
    return static_cast<int>(function(c.source.c_str(), c.callback));
}
int invoke(int32_t (*function)(qv_stream **, qv_stream **, const char16_t *, qv_progress), callinputs &c)
{
    return function(&c.input, &c.output, c.password.c_str(), c.callback);
}
int invoke(int32_t (*function)(const uint8_t *, uint8_t *, uint32_t, const char16_t *, qv_progress),
           callinputs &c)
{
    return function(c.in, c.out, c.length, c.password.c_str(), c.callback);
}

} // namespace

int call(qv::entrypoint which, callinputs &inputs)
{
    switch (which) {
#define SUPPORT_CALL(name, ...)                                                                              \
    case qv::entrypoint::name:                                                                               \
        return invoke(&name, inputs);
        QORVEX_ENTRYPOINTS(SUPPORT_CALL)
#undef SUPPORT_CALL
    }
    return -1;
}

int runfile(int op, const std::u16string &source, const std::u16string &destination, qv_progress callback)
{
    callinputs inputs{
        .source = source, .destination = destination, .password = filepassword, .callback = callback};
    return call(static_cast<qv::entrypoint>(op), inputs);
}

int runfile(int op, const QString &source, const QString &destination, qv_progress callback)
{
    return runfile(op, utf16(source), utf16(destination), callback);
}

QByteArray encodedform(const QByteArray &bytes, const std::u16string &password)
{
    memorystream in(bytes), out;
    qv_stream *inp = &in, *outp = &out;
    if (encodeStream_qv(&inp, &outp, password.c_str(), nullptr) != QV_SUCCESS)
        return {};
    return out.bytes;
}

namespace {
progresslog *current = nullptr;
} // namespace

qv_progress progresslog::callback()
{
    current = this;
    return [](uint64_t done, uint64_t total, qv_bool *cancel) {
        progresslog &log = *current;
        log.calls.push_back({done, total});
        if (log.during)
            log.during();
        if (log.delay.count() > 0)
            std::this_thread::sleep_for(log.delay);
        *cancel = log.cancelwhen && log.cancelwhen(log, done, total) ? 1 : 0;
    };
}

QString progresslog::wellformed(uint64_t total) const
{
    if (calls.empty())
        return QStringLiteral("no calls");
    if (calls.front().done != 0)
        return QStringLiteral("first done %1").arg(calls.front().done);
    if (calls.back().done != total)
        return QStringLiteral("last done %1 of %2").arg(calls.back().done).arg(total);
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].total != total)
            return QStringLiteral("call %1 total %2").arg(i).arg(calls[i].total);
        if (calls[i].done > total)
            return QStringLiteral("call %1 done %2 past the total").arg(i).arg(calls[i].done);
        if (i > 0 && calls[i].done < calls[i - 1].done)
            return QStringLiteral("call %1 went back").arg(i);
    }
    return {};
}

foreignlock::foreignlock(const QString &path) : testing::foreignlock(QFile::encodeName(path).toStdString()) {}

bool lockable(const QString &path)
{
    const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    return ok;
}

int inchild(const std::function<int()> &work, bool asnobody)
{
    int result[2];
    if (pipe(result) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(result[0]);
        int code = -1;
        // The change of user makes /proc/self root's, and the library links
        // its unnamed temporaries through it.
        if (!asnobody || (setgroups(0, nullptr) == 0 && setresgid(nobody, nobody, nobody) == 0 &&
                          setresuid(nobody, nobody, nobody) == 0 && prctl(PR_SET_DUMPABLE, 1) == 0))
            code = work();
        (void)!write(result[1], &code, sizeof code);
        _exit(0);
    }
    close(result[1]);
    int code = -1;
    if (child < 0 || read(result[0], &code, sizeof code) != sizeof code)
        code = -1;
    close(result[0]);
    if (child > 0)
        waitpid(child, nullptr, 0);
    return code;
}

} // namespace support
