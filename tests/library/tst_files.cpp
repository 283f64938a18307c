// SPDX-License-Identifier: GPL-3.0-or-later
// The file operations against the file system: the same file under another
// name, missing files and folders, locks held by other processes, and what
// deletefile_qv leaves behind.
#include "qtsupport.h"

#include <QFile>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

using namespace qtsupport;

class tst_files : public QObject
{
    Q_OBJECT

    QByteArray plain = pattern(chunk + 3);
    QByteArray encoded;

    // A folder with the file "source" holding what op works on.
    void fill(const QTemporaryDir &dir, int op)
    {
        writefile(dir.filePath(QStringLiteral("source")), op == decoding ? encoded : plain);
    }

private slots:
    void initTestCase()
    {
        encoded = encodedform(plain);
        QVERIFY(!encoded.isEmpty());
    }

    void samefile_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<QString>("alias");
        for (int op : {encoding, decoding}) {
            const char *name = op == encoding ? "encode" : "decode";
            QTest::addRow("%s, the same text", name) << op << QStringLiteral("source");
            QTest::addRow("%s, another spelling", name) << op << QStringLiteral("./source");
            QTest::addRow("%s, through a folder", name) << op << QStringLiteral("sub/../source");
            QTest::addRow("%s, a hard link", name) << op << QStringLiteral("hard");
            QTest::addRow("%s, a symbolic link", name) << op << QStringLiteral("soft");
        }
    }
    void samefile()
    {
        QFETCH(int, op);
        QFETCH(QString, alias);
        QTemporaryDir dir;
        fill(dir, op);
        const QString source = dir.filePath(QStringLiteral("source"));
        const QByteArray before = readfile(source);
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
        QVERIFY(link(QFile::encodeName(source).constData(),
                     QFile::encodeName(dir.filePath(QStringLiteral("hard"))).constData()) == 0);
        QVERIFY(QFile::link(source, dir.filePath(QStringLiteral("soft"))));
        const QStringList names = entries(dir.path());

        QCOMPARE(runfile(op, source, dir.filePath(alias)), QV_INVALID_PARAMETER);
        QVERIFY(readfile(source) == before);
        QCOMPARE(entries(dir.path()), names);
    }

    void missing_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<int>("result");
        const QString out = QStringLiteral("out");
        for (int op : {encoding, decoding}) {
            const char *name = op == encoding ? "encode" : "decode";
            QTest::addRow("%s, no source", name) << op << QStringLiteral("none") << out << QV_FILE_NOT_FOUND;
            QTest::addRow("%s, no source folder", name)
                << op << QStringLiteral("none/source") << out << QV_FILE_NOT_FOUND;
            QTest::addRow("%s, empty source", name) << op << QString() << out << QV_FILE_NOT_FOUND;
            QTest::addRow("%s, source is a folder", name)
                << op << QStringLiteral("folder") << out << QV_ACCESS_DENIED;
            QTest::addRow("%s, no destination folder", name)
                << op << QStringLiteral("source") << QStringLiteral("none/out") << QV_PATH_NOT_FOUND;
            QTest::addRow("%s, a file as folder", name)
                << op << QStringLiteral("source") << QStringLiteral("source/out") << QV_PATH_NOT_FOUND;
            QTest::addRow("%s, empty destination", name)
                << op << QStringLiteral("source") << QString() << QV_PATH_NOT_FOUND;
            QTest::addRow("%s, destination is a folder", name)
                << op << QStringLiteral("source") << QStringLiteral("folder") << QV_ACCESS_DENIED;
        }
        QTest::newRow("delete, no file")
            << int(deleting) << QStringLiteral("none") << QString() << QV_FILE_NOT_FOUND;
        QTest::newRow("delete, empty path") << int(deleting) << QString() << QString() << QV_FILE_NOT_FOUND;
        QTest::newRow("delete, a folder")
            << int(deleting) << QStringLiteral("folder") << QString() << QV_ACCESS_DENIED;
    }
    void missing()
    {
        QFETCH(int, op);
        QFETCH(QString, source);
        QFETCH(QString, destination);
        QFETCH(int, result);
        QTemporaryDir dir;
        fill(dir, op);
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        // Relative names resolve against the folder, as an empty one must stay empty.
        QVERIFY(QDir::setCurrent(dir.path()));
        const QStringList names = entries(dir.path());
        QCOMPARE(runfile(op, source, destination), result);
        QCOMPARE(entries(dir.path()), names);
        QCOMPARE(entries(dir.filePath(QStringLiteral("folder"))), QStringList());
    }

    void heldbyanother_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<QString>("held");
        QTest::newRow("encode, source") << int(encoding) << QStringLiteral("source");
        QTest::newRow("encode, destination") << int(encoding) << QStringLiteral("destination");
        QTest::newRow("decode, source") << int(decoding) << QStringLiteral("source");
        QTest::newRow("decode, destination") << int(decoding) << QStringLiteral("destination");
        QTest::newRow("delete") << int(deleting) << QStringLiteral("source");
    }
    void heldbyanother()
    {
        QFETCH(int, op);
        QFETCH(QString, held);
        QTemporaryDir dir;
        fill(dir, op);
        writefile(dir.filePath(QStringLiteral("destination")), "previous");
        const QByteArray before = readfile(dir.filePath(QStringLiteral("source")));
        {
            foreignlock lock(dir.filePath(held));
            QVERIFY(lock.held());
            QCOMPARE(runfile(op, dir.filePath(QStringLiteral("source")),
                             dir.filePath(QStringLiteral("destination"))),
                     QV_SHARING_VIOLATION);
        }
        QVERIFY(readfile(dir.filePath(QStringLiteral("source"))) == before);
        QCOMPARE(readfile(dir.filePath(QStringLiteral("destination"))), QByteArray("previous"));
        QCOMPARE(entries(dir.path()), QStringList({QStringLiteral("destination"), QStringLiteral("source")}));
    }

    // While the library works, the console's encoded-file check (the same
    // lock) fails on the source, on a temporary with a name and on the
    // destination it replaces; afterwards it succeeds again.
    void heldbythelibrary_data()
    {
        QTest::addColumn<int>("op");
        QTest::newRow("encode") << int(encoding);
        QTest::newRow("decode") << int(decoding);
        QTest::newRow("delete") << int(deleting);
    }
    void heldbythelibrary()
    {
        QFETCH(int, op);
        QTemporaryDir dir;
        fill(dir, op);
        const QString source = dir.filePath(QStringLiteral("source"));
        const QString destination = dir.filePath(QStringLiteral("destination"));
        writefile(destination, "previous");
        QStringList locked, free;
        progresslog log;
        log.during = [&] {
            for (const QString &name : entries(dir.path()))
                (lockable(dir.filePath(name)) ? free : locked) << name;
        };
        QCOMPARE(runfile(op, source, destination, log.callback()), 0);
        QVERIFY(!log.calls.empty());
        QVERIFY2(!locked.contains(QStringLiteral("destination")) || op != deleting,
                 "delete locks only its file");
        QVERIFY2(!free.contains(QStringLiteral("source")), qPrintable(free.join(u' ')));
        if (op != deleting) {
            QVERIFY2(!free.contains(QStringLiteral("destination")), qPrintable(free.join(u' ')));
            // A temporary with a name holds the lock too; on Linux it has
            // none until it takes the destination's.
            QVERIFY2(free.filter(QStringLiteral(".tmp")).isEmpty(), qPrintable(free.join(u' ')));
            QVERIFY(lockable(source) && lockable(destination));
        }
    }

    // Overwritten in place: an open of the file from before the call sees
    // random bytes wherever progress says the work is done. Then removed,
    // and nothing else in the folder.
    void deleted()
    {
        QTemporaryDir dir;
        const QString victim = dir.filePath(QStringLiteral("victim"));
        const QByteArray before = pattern(9 << 20);
        writefile(victim, before);
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("other")));
        QFile reader(victim);
        QVERIFY(reader.open(QIODevice::ReadOnly));

        progresslog log;
        // Slower than the interval between reports: every piece gets one.
        log.delay = std::chrono::milliseconds(35);
        QByteArray seen;
        log.during = [&] {
            const uint64_t done = log.calls.back().done;
            if (done > 0 && done < uint64_t(before.size()) && reader.seek(0))
                seen = reader.read(qint64(done));
        };
        QCOMPARE(runfile(deleting, victim, QString(), log.callback()), 0);
        QCOMPARE(QString::fromStdString(log.wellformed(before.size())), QString());
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("other")});
        QVERIFY2(seen.size() >= 1 << 20, qPrintable(QString::number(seen.size())));
        // Random bytes: hardly any position keeps its byte, none of the
        // first and the last megabyte's that were done.
        QVERIFY(seen.left(1 << 20) != before.left(1 << 20));
        QVERIFY(seen.right(1 << 20) != before.mid(seen.size() - (1 << 20), 1 << 20));
        QVERIFY(seen.count('\0') < seen.size() / 128);
    }

    // A sparse file: only the ranges that hold data are overwritten, and
    // progress counts those bytes; the holes stay holes while it runs.
    void deletedsparse()
    {
        QTemporaryDir dir;
        const QString victim = dir.filePath(QStringLiteral("sparse"));
        constexpr qint64 size = 256 << 20;
        QFile file(victim);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(pattern(5000)), 5000);
        QVERIFY(file.seek(size / 2));
        QCOMPARE(file.write(pattern(9 << 20, 2)), 9 << 20);
        QVERIFY(file.resize(size));
        file.close();
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(victim).constData(), &st), 0);
        if (uint64_t(st.st_blocks) * 512 >= uint64_t(size))
            QSKIP("the file system keeps no holes");
        progresslog log;
        log.delay = std::chrono::milliseconds(35);
        uint64_t largest = 0;
        log.during = [&] {
            // The file is under its random name while it is overwritten.
            struct stat now;
            for (const QString &name : entries(dir.path()))
                if (::stat(QFile::encodeName(dir.filePath(name)).constData(), &now) == 0)
                    largest = std::max(largest, uint64_t(now.st_blocks) * 512);
        };
        QCOMPARE(runfile(deleting, victim, QString(), log.callback()), 0);
        QVERIFY(!log.calls.empty());
        const uint64_t total = log.calls.back().total;
        QCOMPARE(QString::fromStdString(log.wellformed(total)), QString());
        QVERIFY2(total >= 5000 + (9 << 20) && total <= uint64_t(st.st_blocks) * 512,
                 qPrintable(QString::number(total)));
        QVERIFY2(largest <= uint64_t(st.st_blocks) * 512 + (1 << 20), qPrintable(QString::number(largest)));
        QCOMPARE(entries(dir.path()), QStringList());
    }

    // Cutting a large file frees its blocks, which takes a while: the
    // reports go on while it is cut from its end, and the last one sees it
    // empty.
    void deletereportswhilecutting()
    {
        QTemporaryDir dir;
        const QString victim = dir.filePath(QStringLiteral("large"));
        constexpr qint64 size = qint64{700} << 20;
        QFile file(victim);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(pattern(5000)), 5000);
        QVERIFY(file.resize(size));
        file.close();
        progresslog log;
        // Longer than the interval: every chance to report is taken.
        log.delay = std::chrono::milliseconds(35);
        std::vector<qint64> sizes;
        log.during = [&] {
            for (const QString &name : entries(dir.path()))
                sizes.push_back(QFileInfo(dir.filePath(name)).size());
        };
        QCOMPARE(runfile(deleting, victim, QString(), log.callback()), 0);
        QVERIFY(!sizes.empty());
        QCOMPARE(QString::fromStdString(log.wellformed(log.calls.back().total)), QString());
        const auto cutting =
            std::count_if(sizes.begin(), sizes.end(), [](qint64 s) { return s > 0 && s < size; });
        QVERIFY2(cutting >= 1, "no report while the file was cut");
        QCOMPARE(sizes.back(), 0);
        QCOMPARE(entries(dir.path()), QStringList());
    }

    // Through a link, the file it names is the one overwritten and removed.
    void deletedthroughlink()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("target"));
        writefile(target, pattern(1000));
        QVERIFY(QFile::link(target, dir.filePath(QStringLiteral("link"))));
        QCOMPARE(runfile(deleting, dir.filePath(QStringLiteral("link")), QString()), 0);
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("link")});
        QVERIFY(!QFile::exists(target));
    }

    // An existing destination is replaced as a whole.
    void replaced()
    {
        QTemporaryDir dir;
        fill(dir, encoding);
        const QString destination = dir.filePath(QStringLiteral("destination"));
        writefile(destination, pattern(5 * chunk));
        QCOMPARE(runfile(encoding, dir.filePath(QStringLiteral("source")), destination), 0);
        QCOMPARE(QFileInfo(destination).size(), prefix + plain.size() + 2 * tag);
        QCOMPARE(runfile(decoding, destination, dir.filePath(QStringLiteral("source"))), QV_SUCCESS);
        QVERIFY(readfile(dir.filePath(QStringLiteral("source"))) == plain);
    }
};

QTEST_GUILESS_MAIN(tst_files)
#include "tst_files.moc"
