// A destination that runs out of space gives QV_DISK_FULL and leaves
// nothing behind, and a sparse file larger than the disk deletes: a small
// tmpfs, which needs root to mount.
#include "support.h"

#include <QTest>

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>

using namespace support;

namespace {

const std::u16string password = u"pass";

} // namespace

class tst_diskfull : public QObject
{
    Q_OBJECT

    QTemporaryDir outside;
    QTemporaryDir mountpoint;
    bool mounted = false;
    QByteArray plain = pattern(3 << 20);

private slots:
    void initTestCase()
    {
        if (geteuid() != 0)
            QSKIP("mounting a tmpfs needs root");
        if (mount("tmpfs", QFile::encodeName(mountpoint.path()).constData(), "tmpfs", 0, "size=2m") != 0) {
            if (errno == EPERM)
                QSKIP("root without the right to mount");
            QFAIL(strerror(errno));
        }
        mounted = true;
        writefile(outside.filePath(QStringLiteral("plain")), plain);
        memorystream in(plain), out;
        qv_stream *inp = &in, *outp = &out;
        QCOMPARE(encodeStream_qv(&inp, &outp, password.c_str(), nullptr), 0);
        writefile(outside.filePath(QStringLiteral("encoded")), out.bytes);
    }

    void cleanupTestCase()
    {
        if (mounted)
            umount2(QFile::encodeName(mountpoint.path()).constData(), MNT_DETACH);
    }

    void full_data()
    {
        QTest::addColumn<bool>("decoding");
        QTest::addColumn<bool>("existing");
        QTest::newRow("encode") << false << false;
        QTest::newRow("encode over a file") << false << true;
        QTest::newRow("decode") << true << false;
        QTest::newRow("decode over a file") << true << true;
    }
    void full()
    {
        QFETCH(bool, decoding);
        QFETCH(bool, existing);
        const QString destination = mountpoint.filePath(QStringLiteral("destination"));
        const QByteArray previous = pattern(100 << 10, 9);
        if (existing)
            writefile(destination, previous);
        const auto from =
            utf16(outside.filePath(decoding ? QStringLiteral("encoded") : QStringLiteral("plain")));
        const auto to = utf16(destination);
        progresslog log;
        const int rc = decoding ? decodefile_qv(from.c_str(), to.c_str(), password.c_str(), log.callback())
                                : encodefile_qv(from.c_str(), to.c_str(), password.c_str(), log.callback());
        QCOMPARE(rc, QV_DISK_FULL);
        QCOMPARE(entries(mountpoint.path()),
                 existing ? QStringList{QStringLiteral("destination")} : QStringList());
        if (existing) {
            QVERIFY(readfile(destination) == previous);
            QFile::remove(destination);
        }
    }

    // A sparse file far larger than the disk deletes without filling it:
    // only its few bytes of data are overwritten.
    void sparsedelete()
    {
        const QString victim = mountpoint.filePath(QStringLiteral("sparse"));
        QFile file(victim);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.seek(50'000'000));
        QCOMPARE(file.write("secret"), 6);
        QVERIFY(file.resize(100 << 20));
        file.close();
        progresslog log;
        QCOMPARE(deletefile_qv(utf16(victim).c_str(), log.callback()), uint32_t(QV_SUCCESS));
        QCOMPARE(entries(mountpoint.path()), QStringList());
        QVERIFY(!log.calls.empty());
        QVERIFY2(log.calls.back().total <= 64 << 10, qPrintable(QString::number(log.calls.back().total)));
        QCOMPARE(log.wellformed(log.calls.back().total), QString());
    }
};

QTEST_GUILESS_MAIN(tst_diskfull)
#include "tst_diskfull.moc"
