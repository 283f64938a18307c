// SPDX-License-Identifier: GPL-3.0-or-later
// A late cancel of a large encode or decode: the call answers QV_CANCELLED
// with nothing left in the folder and no report after the cancelling one,
// while a thread of the library's own frees the part-written output. That
// thread closes it and ends, and a library that started one stays loaded
// after dlclose.
// The library is loaded by hand, as a program that unloads it would.
#include "qorvex.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <dlfcn.h>

#include <filesystem>
#include <random>
#include <vector>

namespace {

using filecall = int32_t (*)(const char16_t *, const char16_t *, const char16_t *, qv_progress);

// More than the library leaves to its own thread once three quarters are
// written.
constexpr qint64 largesize = 96 << 20;

struct report
{
    uint64_t done, total;
};
std::vector<report> s_reports;

// Cancels at the first report past three quarters, and at every one after
// it, should there be any.
void cancellate(uint64_t done, uint64_t total, qv_bool *cancel)
{
    s_reports.push_back({done, total});
    *cancel = done * 4 >= total * 3 && done > 0;
}

// The process's threads and open files.
int held()
{
    const auto count = [](const char *folder) {
        return QDir(QString::fromLatin1(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size();
    };
    return static_cast<int>(count("/proc/self/task") + count("/proc/self/fd"));
}

// Open files of the process that have lost their name (a temporary's).
int unnamedopen()
{
    int unnamed = 0;
    std::error_code ignored;
    for (const auto &fd : std::filesystem::directory_iterator("/proc/self/fd", ignored))
        unnamed += std::filesystem::read_symlink(fd.path(), ignored).string().ends_with(" (deleted)");
    return unnamed;
}

bool loaded()
{
    void *handle = dlopen(QORVEX_BUILT, RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

void writerandom(const QString &path, qint64 size)
{
    QByteArray block(1 << 20, Qt::Uninitialized);
    std::mt19937 random(3);
    for (char &c : block)
        c = static_cast<char>(random());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    for (qint64 written = 0; written < size; written += block.size())
        QCOMPARE(file.write(block), block.size());
}

std::u16string utf16(const QString &text)
{
    return text.toStdU16String();
}

} // namespace

class tst_latecancel : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    void *library = nullptr;
    filecall encode = nullptr, decode = nullptr;

    void open()
    {
        library = dlopen(QORVEX_BUILT, RTLD_NOW | RTLD_LOCAL);
        QVERIFY2(library, dlerror());
        encode = reinterpret_cast<filecall>(dlsym(library, "encodefile_qv"));
        decode = reinterpret_cast<filecall>(dlsym(library, "decodefile_qv"));
        QVERIFY(encode && decode);
    }

    // Cancels a call on source late and checks what it leaves.
    void cancel(filecall call, const QString &source)
    {
        const QString destination = dir.filePath(QStringLiteral("destination"));
        QFile previous(destination);
        QVERIFY(previous.open(QIODevice::WriteOnly));
        previous.write("previous");
        previous.close();
        const QStringList before = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        s_reports.clear();

        QCOMPARE(call(utf16(source).c_str(), utf16(destination).c_str(), u"pass", cancellate), QV_CANCELLED);
        QVERIFY(!s_reports.empty());
        const size_t made = s_reports.size();
        const report last = s_reports.back();
        QVERIFY2(last.done * 4 >= last.total * 3, qPrintable(QString::number(last.done)));
        QVERIFY(s_reports.size() == 1 || s_reports[made - 2].done * 4 < last.total * 3);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), before);
        QCOMPARE(previous.open(QIODevice::ReadOnly) ? previous.readAll() : QByteArray(),
                 QByteArray("previous"));
        QFile::remove(destination);
    }

private slots:
    void initTestCase()
    {
        // libgcrypt keeps what it allocates for the process: loaded for
        // good here, it is not unloaded with the library, and that memory
        // is no leak.
        QVERIFY2(dlopen("libgcrypt.so.20", RTLD_NOW), dlerror());
        QVERIFY(dir.isValid());
        writerandom(dir.filePath(QStringLiteral("plain")), largesize);
    }

    // Without a thread left behind, dlclose unloads the library: what the
    // next case shows not to happen is what would happen otherwise.
    void smallcancelunloads()
    {
        QVERIFY(!loaded());
        open();
        const QString small = dir.filePath(QStringLiteral("small"));
        writerandom(small, 4 << 20);
        const int before = held();
        cancel(encode, small);
        QCOMPARE(held(), before);
        QFile::remove(small);
        QCOMPARE(dlclose(library), 0);
        QVERIFY(!loaded());
    }

    void largecancel_data()
    {
        QTest::addColumn<bool>("encoding");
        QTest::newRow("encode") << true;
        QTest::newRow("decode") << false;
    }
    void largecancel()
    {
        QFETCH(bool, encoding);
        open();
        const QString plain = dir.filePath(QStringLiteral("plain")),
                      encoded = dir.filePath(QStringLiteral("encoded"));
        if (!encoding && !QFile::exists(encoded))
            QCOMPARE(encode(utf16(plain).c_str(), utf16(encoded).c_str(), u"pass", nullptr), QV_SUCCESS);
        const int before = held();
        cancel(encoding ? encode : decode, encoding ? plain : encoded);
        const size_t reports = s_reports.size();

        // Unloaded meanwhile by its only user, it stays, and the thread that
        // frees the output closes it and ends without a report.
        QCOMPARE(dlclose(library), 0);
        QVERIFY(loaded());
        QTRY_VERIFY_WITH_TIMEOUT(held() <= before, 60000);
        QCOMPARE(unnamedopen(), 0);
        QCOMPARE(s_reports.size(), reports);
    }
};

QTEST_GUILESS_MAIN(tst_latecancel)
#include "tst_latecancel.moc"
