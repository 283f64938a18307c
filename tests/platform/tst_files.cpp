/*
 * Checks platform::fileexists and platform::findfilesize against one prepared folder of files,
 * folders and links. fileexists takes a name literally and accepts files only, while findfilesize
 * also takes wildcards in the last part of the path and gives the size of the first match by name,
 * or -1. Matching files have different sizes, so the number alone tells which entry was chosen.
 * initTestCase builds the folder before any table is filled, and the tests after it only read from
 * it.
 */
#include "platform.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Low 32 bits with the top bit set: a size cut to 32 bits, signed or not,
// gives another number.
constexpr int64_t bigsize = (int64_t(6) << 30) + 0x80000123;

std::string utf8(const QString &path)
{
    return path.toStdString();
}

} // namespace

class tst_files : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fileexists_data();
    void fileexists();
    void findfilesize_data();
    void findfilesize();
    void unusablepaths();
    void relativepaths();

private:
    void makefile(const QString &name, int size);
    QString at(const QString &name) const { return dir.filePath(name); }
    QTemporaryDir dir;
    // The size of a folder depends on the file system, so initTestCase measures it. That has to
    // come before findfilesize_data, which copies the value into its rows.
    qint64 subsize = -1;
};

// A failed check returns from this helper only, not from its caller. The failure is still recorded
// against initTestCase, and Qt Test then skips the other tests.
void tst_files::makefile(const QString &name, int size)
{
    QFile file(at(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(QByteArray(size, 'x')), size);
}

// One folder for every case: sizes tell which entry a search reported.
void tst_files::initTestCase()
{
    QVERIFY(dir.isValid());
    makefile(QStringLiteral("a1.bin"), 10);
    makefile(QStringLiteral("a2.bin"), 20);
    // Enough names that the file system's own order, by creation or by
    // hash, is almost never name order.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("many")));
    // The names run from n00 to n31 with sizes 100 to 131. The leading zero keeps name order equal
    // to number order, so the first match must have size 100.
    for (int i = 0; i < 32; ++i)
        makefile(QStringLiteral("many/n%1").arg(i, 2, 10, QLatin1Char('0')), 100 + i);
    makefile(QStringLiteral(".hidden"), 30);
    // If brackets meant a set of characters, x[1]* would find this file with its 40 bytes; read
    // literally, it finds the next one with 50.
    makefile(QStringLiteral("x1.bin"), 40);
    makefile(QStringLiteral("x[1].bin"), 50);
    makefile(QStringLiteral("back\\slash"), 80);
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("only")));
    makefile(QStringLiteral("only/z.bin"), 60);
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("st*r")));
    makefile(QStringLiteral("st*r/f.bin"), 70);
    // Names that hold wildcards themselves, each beside names their
    // pattern would match first.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("marks")));
    // In byte order ! comes before * and ?, so as a pattern E? would report E! with 11 bytes. Any
    // other size shows that the existing name was preferred.
    makefile(QStringLiteral("marks/E!"), 11);
    makefile(QStringLiteral("marks/E*"), 33);
    makefile(QStringLiteral("marks/E?"), 94);
    makefile(QStringLiteral("marks/G[!]"), 77);
    makefile(QStringLiteral("marks/G[?]"), 66);
    makefile(QStringLiteral("marks/L!"), 12);
    // The size of a symbolic link is the length of its target text, here 7 bytes. The target must
    // stay absent, or the link would no longer dangle.
    QCOMPARE(symlink("missing", QFile::encodeName(at(QStringLiteral("marks/L?"))).constData()), 0);
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("sub")));
    struct stat st;
    QCOMPARE(stat(QFile::encodeName(at(QStringLiteral("sub"))).constData(), &st), 0);
    subsize = st.st_size;

    QFile big(at(QStringLiteral("big.bin")));
    QVERIFY(big.open(QIODevice::WriteOnly));
    // Extending by ftruncate writes no data, so on file systems with sparse files this large size
    // takes almost no disk space.
    QCOMPARE(ftruncate(big.handle(), bigsize), 0);
    big.close();

    QVERIFY(QFile::link(at(QStringLiteral("a2.bin")), at(QStringLiteral("tofile"))));
    QVERIFY(QFile::link(at(QStringLiteral("sub")), at(QStringLiteral("tofolder"))));
    QCOMPARE(symlink("missing-target", QFile::encodeName(at(QStringLiteral("dangling"))).constData()), 0);
}

void tst_files::fileexists_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("exists");

    QTest::newRow("file") << QStringLiteral("a1.bin") << true;
    QTest::newRow("hidden file") << QStringLiteral(".hidden") << true;
    QTest::newRow("folder") << QStringLiteral("sub") << false;
    QTest::newRow("folder with slash") << QStringLiteral("sub/") << false;
    QTest::newRow("link to a file") << QStringLiteral("tofile") << true;
    QTest::newRow("link to a folder") << QStringLiteral("tofolder") << false;
    QTest::newRow("dangling link") << QStringLiteral("dangling") << false;
    QTest::newRow("missing") << QStringLiteral("nothing.bin") << false;
    QTest::newRow("below a file") << QStringLiteral("a1.bin/x") << false;
    // As a pattern this would match a1.bin and a2.bin; as a name it matches nothing.
    QTest::newRow("wildcard is no search") << QStringLiteral("a?.bin") << false;
}

void tst_files::fileexists()
{
    QFETCH(QString, name);
    QFETCH(bool, exists);
    QCOMPARE(platform::fileexists(utf8(at(name))), exists);
}

void tst_files::findfilesize_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("size");

    QTest::newRow("file") << QStringLiteral("a2.bin") << qint64(20);
    QTest::newRow("missing") << QStringLiteral("nothing.bin") << qint64(-1);
    QTest::newRow("no match") << QStringLiteral("zz*") << qint64(-1);
    QTest::newRow("first of two by name") << QStringLiteral("a*.bin") << qint64(10);
    QTest::newRow("first of many by name") << QStringLiteral("many/n*") << qint64(100);
    QTest::newRow("question mark") << QStringLiteral("a?.bin") << qint64(10);
    QTest::newRow("leading star") << QStringLiteral("*2.bin") << qint64(20);
    QTest::newRow("hidden, by its dot") << QStringLiteral(".h*") << qint64(30);
    // A star also matches a leading dot, unlike in a shell, where hidden files must be asked for
    // by their dot.
    QTest::newRow("hidden, by a star") << QStringLiteral("*hidden") << qint64(30);
    QTest::newRow("over 4 GiB") << QStringLiteral("big.bin") << qint64(bigsize);
    QTest::newRow("over 4 GiB, by pattern") << QStringLiteral("bi?.bin") << qint64(bigsize);
    QTest::newRow("folder") << QStringLiteral("sub") << subsize;
    QTest::newRow("folder, by pattern") << QStringLiteral("su*") << subsize;
    QTest::newRow("link reports its target") << QStringLiteral("tofile") << qint64(20);
    QTest::newRow("link by pattern") << QStringLiteral("tofi?e") << qint64(20);
    // With no target to follow, the size is that of the link itself: 14, the length of its text.
    QTest::newRow("dangling link reports itself")
        << QStringLiteral("dangling") << qint64(strlen("missing-target"));
    QTest::newRow("bracket is literal") << QStringLiteral("x[1]*") << qint64(50);
    QTest::newRow("backslash is literal") << QStringLiteral("back\\*") << qint64(80);
    // The folder holds only z.bin, so 60 shows that the entries . and .., which sort before it,
    // were passed over.
    QTest::newRow("star only skips . and ..") << QStringLiteral("only/*") << qint64(60);
    QTest::newRow(". and .. are no match") << QStringLiteral("only/.*") << qint64(-1);
    QTest::newRow("star in folder is literal") << QStringLiteral("st*r/f*") << qint64(70);
    // Were the folder part expanded too, s* would reach st*r and report the 70 bytes of f.bin.
    QTest::newRow("no wildcards in folder") << QStringLiteral("s*/f.bin") << qint64(-1);
    QTest::newRow("missing folder") << QStringLiteral("nodir/*") << qint64(-1);
    QTest::newRow("? in an existing name") << QStringLiteral("marks/E?") << qint64(94);
    QTest::newRow("* in an existing name") << QStringLiteral("marks/E*") << qint64(33);
    // No entry is called E?*, so it is a pattern. E!, E* and E? all fit, and E! with 11 bytes
    // comes first.
    QTest::newRow("no such name, a pattern") << QStringLiteral("marks/E?*") << qint64(11);
    QTest::newRow("no such name, one match") << QStringLiteral("marks/?!") << qint64(11);
    QTest::newRow("brackets and ? in an existing name") << QStringLiteral("marks/G[?]") << qint64(66);
    QTest::newRow("brackets, no such name") << QStringLiteral("marks/G[*") << qint64(77);
    // The link has to count as an existing name although its target is missing. A check that
    // followed it would fall back to the pattern and report L! with 12 bytes.
    QTest::newRow("dangling link with ? in its name")
        << QStringLiteral("marks/L?") << qint64(strlen("missing"));
}

void tst_files::findfilesize()
{
    QFETCH(QString, name);
    QFETCH(qint64, size);
    QCOMPARE(platform::findfilesize(utf8(at(name))), size);
}

void tst_files::unusablepaths()
{
    QVERIFY(!platform::fileexists(""));
    QCOMPARE(platform::findfilesize(""), -1);
    // A zero byte must not cut the path short to an existing name.
    const std::string cut = utf8(at(QStringLiteral("a1.bin"))) + std::string("\0.x", 3);
    // The string goes on after a1.bin with a zero, a dot and an x. A C call given its c_str()
    // would see only a1.bin, which exists and has 10 bytes.
    QVERIFY(!platform::fileexists(cut));
    QCOMPARE(platform::findfilesize(cut), -1);
}

// Names without a folder part are looked up in the working folder.
void tst_files::relativepaths()
{
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    // The results are kept and checked only after the working folder is restored. A failed check
    // returns at once, and would otherwise leave the process inside the temporary folder.
    const bool exists = platform::fileexists("a1.bin");
    const int64_t plain = platform::findfilesize("a1.bin");
    const int64_t pattern = platform::findfilesize("a?.bin");
    QVERIFY(QDir::setCurrent(previous));
    QVERIFY(exists);
    QCOMPARE(plain, 10);
    QCOMPARE(pattern, 10);
}

QTEST_GUILESS_MAIN(tst_files)
#include "tst_files.moc"
