// SPDX-License-Identifier: GPL-3.0-or-later
// A host program that loads and unloads the library again and again, as a
// plug-in host does: every load must find what the last one left, not set
// up libgcrypt's locked pool anew.
#include "qorvex.h"

#include <QFile>
#include <QtTest>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace {

using memorycall = int32_t (*)(const uint8_t *, uint8_t *, uint32_t, const char16_t *, qv_progress);

constexpr int cycles = 50;

// The process's locked memory in KiB, or -1 when the system does not say.
long lockedkib()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // A file of /proc has no size: read to its end.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmLck:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// One load, one call that keeps its key in secure memory, one unload; the
// locked memory after it, or -1 on a failure.
long cycle()
{
    void *library = dlopen(QORVEX_BUILT, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return -1;
    const auto encode = reinterpret_cast<memorycall>(dlsym(library, "encodeMemory_qv"));
    uint8_t data[2] = {1, 2};
    const int32_t rc = encode ? encode(data, data, 1, u"reload", nullptr) : -1;
    if (dlclose(library) != 0 || rc != QV_SUCCESS)
        return -1;
    return lockedkib();
}

// The child's exit code: 0 when the locked memory after the last cycle is
// that after the first.
int reloadmany()
{
    const long first = cycle();
    long last = first;
    for (int i = 1; i < cycles && last >= 0; ++i)
        last = cycle();
    std::fprintf(stderr, "locked after the first load: %ld KiB, after %d: %ld KiB\n", first, cycles, last);
    return first >= 0 && last == first ? 0 : 1;
}

} // namespace

class tst_reload : public QObject
{
    Q_OBJECT

private slots:
    // In a child, whose leaks the address sanitizer's leak checker sees at
    // its exit.
    void loadsleavenothingbehind()
    {
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            std::fflush(nullptr);
            std::exit(reloadmany());
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
    }
};

QTEST_GUILESS_MAIN(tst_reload)
#include "tst_reload.moc"
