/*
 * Puts platform::openexclusive through real files in a temporary folder: which paths it opens,
 * what its reads return, and how its hold on a file meets locks taken elsewhere. initTestCase
 * makes the files and the later tests share them, so a lock left behind by one test would spoil
 * the next. lockholder plays the other party, with a flock from this process or from a child, and
 * lockable asks whether such a lock could be had.
 */
#include "lockholder.h"
#include "platform.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <memory>

namespace {

std::u16string utf16(const QString &text)
{
    return text.toStdU16String();
}

// A flock on the file through an open of its own, taken in this process or,
// through the tests' shared holder, in a child; released when this object goes.
class lockholder
{
public:
    lockholder(const QString &path, int operation, bool inchild)
    {
        const QByteArray name = QFile::encodeName(path);
        if (inchild) {
            foreign = std::make_unique<testing::foreignlock>(name.toStdString(), operation);
            locked = foreign->held();
            return;
        }
        fd = open(name.constData(), O_RDONLY | O_CLOEXEC);
        // A flock belongs to the open file, not to the process, so this descriptor conflicts with
        // another open of the same file even within one process. LOCK_NB turns a conflict into a
        // failure at once instead of a wait.
        locked = fd >= 0 && flock(fd, operation | LOCK_NB) == 0;
    }
    lockholder(const lockholder &) = delete;
    lockholder &operator=(const lockholder &) = delete;
    // Closing the descriptor drops the flock taken here; a child's lock goes when the foreign
    // member is destroyed, right after this body.
    ~lockholder()
    {
        if (fd >= 0)
            close(fd);
    }
    bool held() const { return locked; }

private:
    int fd = -1;
    std::unique_ptr<testing::foreignlock> foreign;
    bool locked = false;
};

// The probe goes at return and gives its lock back, so asking does not leave the file locked.
bool lockable(const QString &path)
{
    lockholder probe(path, LOCK_EX, false);
    return probe.held();
}

} // namespace

class tst_exclusivefile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void opens_data();
    void opens();
    void reads();
    void fifodoesnotblock();
    void heldbyanother_data();
    void heldbyanother();
    void holdswhileitlives();

private:
    QString at(const QString &name) const { return dir.filePath(name); }
    QTemporaryDir dir;
    QByteArray content;
};

void tst_exclusivefile::initTestCase()
{
    QVERIFY(dir.isValid());
    // 7 has no common factor with 256, so the 100 bytes all differ and a read from the wrong
    // offset shows up.
    for (int i = 0; i < 100; ++i)
        content.append(char(i * 7 + 1));
    for (const QString &name : {QStringLiteral("plain.bin"), QStringLiteral("\u00E9\U0001D11E.bin")}) {
        QFile file(at(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
    }
    QFile empty(at(QStringLiteral("empty.bin")));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("sub")));
    QVERIFY(QFile::link(at(QStringLiteral("plain.bin")), at(QStringLiteral("tofile"))));
}

void tst_exclusivefile::opens_data()
{
    QTest::addColumn<std::u16string>("path");
    QTest::addColumn<bool>("opened");

    QTest::newRow("regular file") << utf16(at(QStringLiteral("plain.bin"))) << true;
    QTest::newRow("empty file") << utf16(at(QStringLiteral("empty.bin"))) << true;
    QTest::newRow("non-ASCII name") << utf16(at(QStringLiteral("\u00E9\U0001D11E.bin"))) << true;
    QTest::newRow("link to a file") << utf16(at(QStringLiteral("tofile"))) << true;
    QTest::newRow("folder") << utf16(at(QStringLiteral("sub"))) << false;
    QTest::newRow("device") << std::u16string(u"/dev/null") << false;
    QTest::newRow("missing") << utf16(at(QStringLiteral("nothing.bin"))) << false;
    QTest::newRow("empty path") << std::u16string() << false;
    // Cut at the zero, this path would name plain.bin, which opens; taken whole it must be
    // refused.
    QTest::newRow("cut by a zero unit") << utf16(at(QStringLiteral("plain.bin"))) + u'\0' + u"x" << false;
}

void tst_exclusivefile::opens()
{
    QFETCH(std::u16string, path);
    QFETCH(bool, opened);
    QCOMPARE(platform::openexclusive(path) != nullptr, opened);
}

// Each read is one call that returns what the file has, up to the count.
void tst_exclusivefile::reads()
{
    auto file = platform::openexclusive(utf16(at(QStringLiteral("plain.bin"))));
    QVERIFY(file);
    char buffer[92] = {};
    QCOMPARE(file->read(buffer, 90), 90);
    QCOMPARE(QByteArray(buffer, 90), content.first(90));
    // 100 bytes less the 90 already read leave 10. The next read gives 0 for the end of the file,
    // and a negative count gives -1.
    QCOMPARE(file->read(buffer, 90), 10);
    QCOMPARE(QByteArray(buffer, 10), content.sliced(90));
    QCOMPARE(file->read(buffer, 90), 0);
    QCOMPARE(file->read(buffer, -1), -1);
}

// Opening a FIFO for reading would wait for a writer; the open must refuse
// it at once instead.
void tst_exclusivefile::fifodoesnotblock()
{
    const QByteArray fifo = QFile::encodeName(at(QStringLiteral("fifo")));
    QCOMPARE(mkfifo(fifo.constData(), 0600), 0);
    auto opening = std::async(std::launch::async, [path = utf16(at(QStringLiteral("fifo")))] {
        return platform::openexclusive(path) != nullptr;
    });
    // The future of std::async waits for its task when destroyed, so leaving with the open still
    // blocked would hang the test.
    if (opening.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Be the writer it waits for, so that the test ends.
        const int writer = open(fifo.constData(), O_WRONLY);
        close(writer);
        opening.wait();
        QFAIL("the open waited for a writer");
    }
    QVERIFY(!opening.get());
}

void tst_exclusivefile::heldbyanother_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<bool>("inchild");

    QTest::newRow("exclusive, this process") << int(LOCK_EX) << false;
    QTest::newRow("exclusive, another process") << int(LOCK_EX) << true;
    // A shared lock elsewhere stops only a request for an exclusive one, so these rows fail if the
    // open asks for less.
    QTest::newRow("shared, this process") << int(LOCK_SH) << false;
    QTest::newRow("shared, another process") << int(LOCK_SH) << true;
}

void tst_exclusivefile::heldbyanother()
{
    QFETCH(int, operation);
    QFETCH(bool, inchild);
    const QString path = at(QStringLiteral("plain.bin"));
    {
        lockholder holder(path, operation, inchild);
        // Tells a holder that failed to get its lock apart from an open that ignored it.
        QVERIFY(holder.held());
        QVERIFY(!platform::openexclusive(utf16(path)));
    }
    // The holder went with the block, so its lock, not the file, was what stopped the open above.
    QVERIFY(platform::openexclusive(utf16(path)));
}

void tst_exclusivefile::holdswhileitlives()
{
    const QString path = at(QStringLiteral("plain.bin"));
    auto file = platform::openexclusive(utf16(path));
    QVERIFY(file);
    QVERIFY(!lockable(path));
    QVERIFY(!platform::openexclusive(utf16(path)));
    file.reset();
    QVERIFY(lockable(path));
}

QTEST_GUILESS_MAIN(tst_exclusivefile)
#include "tst_exclusivefile.moc"
