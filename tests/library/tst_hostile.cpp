// SPDX-License-Identifier: GPL-3.0-or-later
// The file operations against an unlucky or hostile caller: a folder that
// forbids the removal, a file with other names, the permissions of outputs
// and temporaries, a crash part-way, unpaired surrogates and long names in
// paths, and a source that changes while it is read.
#include "qtsupport.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#ifdef __linux__
#include <sys/inotify.h>
#endif
#include <sys/wait.h>
#include <unistd.h>

#include <climits>

using namespace qtsupport;

namespace {

const QRegularExpression deletepattern(QStringLiteral("^\\.qvdelete[0-9a-f]{24}$"));

unsigned modeof(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0xFFFF;
}

void chmodto(const QString &path, unsigned mode)
{
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

// Whether the file system of folder gives files without a name.
bool unnamedtemporaries(const QString &folder)
{
#ifdef O_TMPFILE
    const int fd = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_RDWR, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
#else
    (void)folder;
    return false;
#endif
}

// The umask for the length of a test.
class umaskfor
{
public:
    explicit umaskfor(mode_t mask) : previous(::umask(mask)) {}
    ~umaskfor() { ::umask(previous); }

private:
    mode_t previous;
};

} // namespace

class tst_hostile : public QObject
{
    Q_OBJECT

    QByteArray plain = pattern(3 * chunk + 5);
    QByteArray encoded;

    QString fill(const QTemporaryDir &dir, int op, const QString &name = QStringLiteral("source"))
    {
        const QString path = dir.filePath(name);
        writefile(path, op == decoding ? encoded : plain);
        return path;
    }

private slots:
    void initTestCase()
    {
        encoded = encodedform(plain);
        QVERIFY(!encoded.isEmpty());
    }

    // Where the caller may write the file but not remove it, nothing is
    // touched: the folder is read-only, or sticky and someone else's.
    void deletedenied_data()
    {
        QTest::addColumn<unsigned>("foldermode");
        QTest::addColumn<int>("result");
        QTest::newRow("read-only folder") << 0555u << QV_ACCESS_DENIED;
        QTest::newRow("sticky folder of another user") << 01777u << QV_ACCESS_DENIED;
        QTest::newRow("open folder") << 0777u << QV_SUCCESS;
    }
    void deletedenied()
    {
        QFETCH(unsigned, foldermode);
        QFETCH(int, result);
        if (geteuid() != 0 && (foldermode & 01000))
            QSKIP("a folder of another user needs root to set up");
        QTemporaryDir dir;
        chmodto(dir.path(), 0755);
        const QString folder = dir.filePath(QStringLiteral("folder"));
        QVERIFY(QDir().mkdir(folder));
        const QString victim = folder + QStringLiteral("/victim");
        writefile(victim, plain);
        chmodto(victim, 0666);
        chmodto(folder, foldermode);
        const int rc = geteuid() == 0 ? inchild([&] { return runfile(deleting, victim, QString()); }, true)
                                      : runfile(deleting, victim, QString());
        chmodto(folder, 0755);
        QVERIFY2(rc != -1, "the child could not become nobody");
        QCOMPARE(rc, result);
        if (result == QV_SUCCESS) {
            QCOMPARE(entries(folder), QStringList());
        } else {
            QCOMPARE(entries(folder), QStringList{QStringLiteral("victim")});
            QVERIFY(readfile(victim) == plain);
        }
    }

    // A file with another name is left whole, under both names.
    void hardlink_data()
    {
        QTest::addColumn<QString>("other");
        QTest::addColumn<bool>("deleteother");
        QTest::newRow("same folder") << QStringLiteral("second") << false;
        QTest::newRow("another folder") << QStringLiteral("sub/second") << false;
        QTest::newRow("the other name") << QStringLiteral("sub/second") << true;
    }
    void hardlink()
    {
        QFETCH(QString, other);
        QFETCH(bool, deleteother);
        QTemporaryDir dir;
        const QString victim = fill(dir, encoding, QStringLiteral("victim"));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
        const QString second = dir.filePath(other);
        QVERIFY(link(QFile::encodeName(victim).constData(), QFile::encodeName(second).constData()) == 0);
        const QStringList before = entries(dir.path());
        progresslog log;
        QCOMPARE(runfile(deleting, deleteother ? second : victim, QString(), log.callback()),
                 QV_TOO_MANY_LINKS);
        QVERIFY(log.calls.empty());
        QCOMPARE(entries(dir.path()), before);
        QVERIFY(readfile(victim) == plain);
        QVERIFY(readfile(second) == plain);
    }

    // A name made after the claim, here by the first report, is refused
    // before a byte changes: the file goes back to its own name, whole
    // under both.
    void linkedduringdelete()
    {
        QTemporaryDir dir;
        const QString victim = fill(dir, encoding, QStringLiteral("victim"));
        const QString second = dir.filePath(QStringLiteral("second"));
        QStringList hidden;
        progresslog log;
        log.during = [&] {
            if (!hidden.isEmpty())
                return;
            hidden = entries(dir.path());
            if (hidden.size() == 1)
                QCOMPARE(link(QFile::encodeName(dir.filePath(hidden.front())).constData(),
                              QFile::encodeName(second).constData()),
                         0);
        };
        QCOMPARE(runfile(deleting, victim, QString(), log.callback()), QV_TOO_MANY_LINKS);
        QCOMPARE(hidden.size(), 1);
        QVERIFY2(deletepattern.match(hidden.front()).hasMatch(), qPrintable(hidden.front()));
        QCOMPARE(entries(dir.path()), QStringList({QStringLiteral("second"), QStringLiteral("victim")}));
        QVERIFY(readfile(victim) == plain);
        QVERIFY(readfile(second) == plain);
    }

    // A process killed while it overwrites leaves the file under the name
    // that delete alone gives, not under a temporary's.
    void killedduringdelete()
    {
        QTemporaryDir dir;
        const QString victim = fill(dir, encoding, QStringLiteral("victim"));
        const auto path = utf16(victim);
        const pid_t child = fork();
        if (child == 0) {
            const qv_progress die = [](uint64_t done, uint64_t, qv_bool *cancel) {
                *cancel = 0;
                if (done > 0)
                    raise(SIGKILL);
            };
            deletefile_qv(path.c_str(), die);
            _exit(1);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        const QStringList left = entries(dir.path());
        QCOMPARE(left.size(), 1);
        QVERIFY2(deletepattern.match(left.front()).hasMatch(), qPrintable(left.front()));
    }

    // The last report comes once the file is overwritten and cut, which a
    // cancel there still leaves under its own name.
    void deletecancelledatend()
    {
        QTemporaryDir dir;
        const QString victim = fill(dir, encoding);
        progresslog log;
        log.cancelwhen = [](const progresslog &, uint64_t done, uint64_t total) { return done == total; };
        QCOMPARE(runfile(deleting, victim, QString(), log.callback()), QV_CANCELLED);
        QCOMPARE(QString::fromStdString(log.wellformed(uint64_t(plain.size()))), QString());
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("source")});
        QCOMPARE(QFileInfo(victim).size(), 0);
    }

    // An output takes the permissions of the file it replaces, or those of
    // a new file; while the call runs, no temporary is readable by others.
    void outputmodes_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<int>("existing");
        QTest::addColumn<unsigned>("expected");
        for (int op : {encoding, decoding}) {
            const char *name = op == encoding ? "encode" : "decode";
            // A umask of 027 tells a new file from any fixed mode.
            QTest::addRow("%s, new", name) << op << -1 << 0640u;
            QTest::addRow("%s, over 0600", name) << op << 0600 << 0600u;
            QTest::addRow("%s, over 0640", name) << op << 0640 << 0640u;
            QTest::addRow("%s, over 0664", name) << op << 0664 << 0664u;
            // Setgid and sticky stay; setuid never carries over.
            QTest::addRow("%s, over 2664", name) << op << 02664 << 02664u;
            QTest::addRow("%s, over 1644", name) << op << 01644 << 01644u;
            QTest::addRow("%s, over 4755", name) << op << 04755 << 0755u;
            QTest::addRow("%s, over 6775", name) << op << 06775 << 02775u;
        }
    }
    void outputmodes()
    {
        QFETCH(int, op);
        QFETCH(int, existing);
        QFETCH(unsigned, expected);
        const umaskfor mask(027);
        QTemporaryDir dir;
        const QString source = fill(dir, op);
        const QString destination = dir.filePath(QStringLiteral("destination"));
        if (existing >= 0) {
            writefile(destination, "previous");
            chmodto(destination, unsigned(existing));
        }
        QStringList open;
        progresslog log;
        log.during = [&] {
            for (const QString &name : entries(dir.path()))
                if (name != QStringLiteral("source") && name != QStringLiteral("destination") &&
                    (modeof(dir.filePath(name)) & 077) != 0)
                    open << name;
        };
        QCOMPARE(runfile(op, source, destination, log.callback()), 0);
        QVERIFY(!log.calls.empty());
        QVERIFY2(open.isEmpty(), qPrintable(open.join(u' ')));
        QCOMPARE(modeof(destination), expected);
        QCOMPARE(entries(dir.path()), QStringList({QStringLiteral("destination"), QStringLiteral("source")}));
    }

    // Root replacing another user's file gives the output to that user.
    void ownerkept()
    {
        if (geteuid() != 0)
            QSKIP("another user's file needs root to set up");
        QTemporaryDir dir;
        const QString source = fill(dir, encoding);
        const QString destination = dir.filePath(QStringLiteral("destination"));
        writefile(destination, "previous");
        QCOMPARE(::chown(QFile::encodeName(destination).constData(), nobody, nobody), 0);
        chmodto(destination, 0600);
        QCOMPARE(runfile(encoding, source, destination), 0);
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(destination).constData(), &st), 0);
        QCOMPARE(st.st_uid, nobody);
        QCOMPARE(st.st_gid, gid_t(nobody));
        QCOMPARE(st.st_mode & 07777, 0600u);
    }

    // One who is not in the replaced file's group gets the output in a
    // group of theirs, where setgid would hand that group's rights to
    // whoever runs it.
    void setgidforitsowngroupalone()
    {
        if (geteuid() != 0)
            QSKIP("another group's file needs root to set up");
        QTemporaryDir dir;
        chmodto(dir.path(), 0777);
        const QString source = fill(dir, encoding);
        chmodto(source, 0644);
        const QString destination = dir.filePath(QStringLiteral("destination"));
        writefile(destination, "previous");
        chmodto(destination, 02666);
        QCOMPARE(inchild([&] { return runfile(encoding, source, destination); }, true), 0);
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(destination).constData(), &st), 0);
        QCOMPARE(st.st_gid, gid_t(nobody));
        QCOMPARE(st.st_mode & 07777, 0666u);
    }

    // A symbolic link as destination is replaced, not written through: the
    // file it points to stays as it was and lends the output its mode.
    void linkdestination()
    {
        QTemporaryDir dir;
        const QString source = fill(dir, encoding);
        const QString target = dir.filePath(QStringLiteral("target"));
        const QString destination = dir.filePath(QStringLiteral("destination"));
        writefile(target, "previous");
        chmodto(target, 0604);
        QVERIFY(QFile::link(target, destination));
        QCOMPARE(runfile(encoding, source, destination), 0);
        QVERIFY(!QFileInfo(destination).isSymLink());
        QCOMPARE(readfile(target), QByteArray("previous"));
        QCOMPARE(modeof(destination), 0604u);
        QCOMPARE(runfile(decoding, destination, dir.filePath(QStringLiteral("back"))), 0);
        QVERIFY(readfile(dir.filePath(QStringLiteral("back"))) == plain);
    }

    // The folder's events during a commit, from inotify: a new destination
    // is the temporary's first name, given after its permissions; one that
    // is replaced gets the output's permissions only after the rename, so
    // that the named temporary was 0600 all the time it had a name.
    void commitorder_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::newRow("new destination") << false;
        QTest::newRow("existing destination") << true;
    }
    void commitorder()
    {
#ifdef __linux__
        QFETCH(bool, existing);
        const umaskfor mask(027);
        QTemporaryDir dir;
        if (!unnamedtemporaries(dir.path()))
            QSKIP("the file system has no unnamed files");
        const QString source = fill(dir, encoding);
        const QString destination = dir.filePath(QStringLiteral("destination"));
        if (existing) {
            writefile(destination, "previous");
            chmodto(destination, 0640);
        }
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(watch >= 0);
        QVERIFY(inotify_add_watch(watch, QFile::encodeName(dir.path()).constData(),
                                  IN_CREATE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB) >= 0);
        QCOMPARE(runfile(encoding, source, destination), 0);
        // An unnamed file's events name it "#" and its inode number.
        struct stat output;
        QCOMPARE(::stat(QFile::encodeName(destination).constData(), &output), 0);
        const QString unnamed = u'#' + QString::number(output.st_ino);
        QStringList events;
        alignas(inotify_event) char buffer[64 << 10];
        for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;)
            for (char *at = buffer; at < buffer + n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(at);
                const QString name = QString::fromLocal8Bit(event->len ? event->name : "");
                const char *what = event->mask & IN_CREATE       ? "create "
                                   : event->mask & IN_MOVED_FROM ? "from "
                                   : event->mask & IN_MOVED_TO   ? "to "
                                                                 : "attrib ";
                events << QLatin1String(what) + (name.startsWith(QStringLiteral(".qv"))
                                                     ? QStringLiteral("temporary")
                                                 : name == unnamed ? QStringLiteral("output")
                                                                   : name);
                at += sizeof(inotify_event) + event->len;
            }
        close(watch);
        QCOMPARE(modeof(destination), 0640u);
        const QString seen = events.join(u',');
        if (!existing) {
            QCOMPARE(seen, QStringLiteral("attrib output,create destination"));
        } else {
            QCOMPARE(seen, QStringLiteral("create temporary,from temporary,to destination,attrib output"));
        }
#else
        QSKIP("inotify is Linux's");
#endif
    }

    // A process killed part-way leaves no temporary, or, where the file
    // system gives no unnamed files, one that only its owner may read.
    void killed_data()
    {
        QTest::addColumn<int>("op");
        QTest::newRow("encode") << int(encoding);
        QTest::newRow("decode") << int(decoding);
    }
    void killed()
    {
        QFETCH(int, op);
        QTemporaryDir dir;
        const QString source = fill(dir, op);
        const auto from = utf16(source), to = utf16(dir.filePath(QStringLiteral("destination")));
        const pid_t child = fork();
        if (child == 0) {
            const umaskfor mask(0);
            static bool started = false;
            const qv_progress die = [](uint64_t done, uint64_t, qv_bool *cancel) {
                *cancel = 0;
                if (done > 0 || started)
                    raise(SIGKILL);
                started = true;
            };
            runfile(op, from, to, die);
            _exit(1);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        const QStringList left = entries(dir.path()).filter(QStringLiteral(".tmp"));
        if (unnamedtemporaries(dir.path()))
            QCOMPARE(left, QStringList());
        for (const QString &name : left)
            QCOMPARE(modeof(dir.filePath(name)), 0600u);
        QCOMPARE(entries(dir.path()).size(), 1 + left.size());
    }

    // An unpaired surrogate has no UTF-8 form: U+FFFD in its place would
    // name another file, which must stay as it is.
    void surrogates_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<bool>("insource");
        QTest::addColumn<int>("unit");
        for (int unit : {0xD800, 0xDBFF, 0xDC00, 0xDFFF}) {
            QTest::addRow("encode, source, U+%X", unit) << int(encoding) << true << unit;
            QTest::addRow("encode, destination, U+%X", unit) << int(encoding) << false << unit;
            QTest::addRow("decode, source, U+%X", unit) << int(decoding) << true << unit;
            QTest::addRow("decode, destination, U+%X", unit) << int(decoding) << false << unit;
            QTest::addRow("delete, U+%X", unit) << int(deleting) << true << unit;
        }
    }
    void surrogates()
    {
        QFETCH(int, op);
        QFETCH(bool, insource);
        QFETCH(int, unit);
        QTemporaryDir dir;
        const QString lookalike = dir.filePath(QStringLiteral("lone\uFFFD"));
        const QString source = fill(dir, op);
        writefile(lookalike, op == decoding ? encoded : plain);
        const QByteArray before = readfile(lookalike);
        const QStringList names = entries(dir.path());
        const std::u16string lone = utf16(dir.filePath(QStringLiteral("lone"))) + char16_t(unit);
        const std::u16string other = utf16(insource ? dir.filePath(QStringLiteral("out")) : source);
        QCOMPARE(insource ? runfile(op, lone, other) : runfile(op, other, lone), QV_INVALID_PARAMETER);
        QCOMPARE(entries(dir.path()), names);
        QVERIFY(readfile(lookalike) == before);
    }

    // A name longer than the system takes gives 206. A destination at the
    // limit of a path in an existing folder is written: its temporary adds
    // nothing to the path.
    void longnames_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<QString>("where");
        QTest::addColumn<int>("result");
        for (int op : {encoding, decoding}) {
            const char *name = op == encoding ? "encode" : "decode";
            QTest::addRow("%s, source name too long", name) << op << QStringLiteral("source") << 206;
            QTest::addRow("%s, destination name too long", name)
                << op << QStringLiteral("destination") << 206;
            QTest::addRow("%s, destination path too long", name) << op << QStringLiteral("path") << 206;
            QTest::addRow("%s, destination of the longest name", name) << op << QStringLiteral("name") << 0;
            QTest::addRow("%s, destination of the longest path", name) << op << QStringLiteral("limit") << 0;
        }
        QTest::newRow("delete, name too long") << int(deleting) << QStringLiteral("source") << 206;
    }
    void longnames()
    {
        QFETCH(int, op);
        QFETCH(QString, where);
        QFETCH(int, result);
        QTemporaryDir dir;
        const QString source = fill(dir, op);
        const QString toolong = dir.filePath(QString(NAME_MAX + 1, u'n'));
        // Folders deep enough that a name of four bytes, shorter than any
        // temporary's, makes a path of PATH_MAX - 1 bytes, the longest the
        // system takes.
        constexpr int name = 4;
        QString folder = dir.path();
        for (int left; (left = PATH_MAX - 2 - name - int(folder.size())) > 0;) {
            folder += u'/' + QString(left - 1 <= 250 ? left - 1 : qMin(250, left - 3), u'd');
            QVERIFY(QDir().mkdir(folder));
        }
        const QString longest = folder + u'/' + QString(name, u'x');
        QCOMPARE(QFile::encodeName(longest).size(), PATH_MAX - 1);

        QString from = source, to = dir.filePath(QStringLiteral("out"));
        if (where == QStringLiteral("source"))
            from = toolong;
        if (where == QStringLiteral("destination"))
            to = toolong;
        if (where == QStringLiteral("path"))
            to = longest + u'x';
        if (where == QStringLiteral("name")) {
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("names")));
            to = dir.filePath(QStringLiteral("names/") + QString(NAME_MAX, u'm'));
        }
        if (where == QStringLiteral("limit"))
            to = longest;
        QCOMPARE(runfile(op, from, to), result);
        if (result != QV_SUCCESS)
            return;
        QCOMPARE(entries(QFileInfo(to).path()), QStringList{QFileInfo(to).fileName()});
        const QString back = dir.filePath(QStringLiteral("back"));
        QCOMPARE(runfile(op == encoding ? decoding : encoding, to, back), 0);
        if (op == encoding)
            QVERIFY(readfile(back) == plain);
    }

    // A source written to while it is read gives 1006 and no output; only
    // reading it beside the library changes nothing.
    void sourcechanged_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("result");
        QTest::newRow("encode, truncated and re-extended")
            << int(encoding) << QStringLiteral("truncate and extend") << QV_FILE_INVALID;
        QTest::newRow("encode, truncated") << int(encoding) << QStringLiteral("truncate") << QV_FILE_INVALID;
        QTest::newRow("encode, grown") << int(encoding) << QStringLiteral("append") << QV_FILE_INVALID;
        QTest::newRow("encode, rewritten in place")
            << int(encoding) << QStringLiteral("rewrite") << QV_FILE_INVALID;
        QTest::newRow("encode, only read") << int(encoding) << QStringLiteral("read") << QV_SUCCESS;
        QTest::newRow("decode, rewritten in place")
            << int(decoding) << QStringLiteral("rewrite") << QV_FILE_INVALID;
        QTest::newRow("decode, only read") << int(decoding) << QStringLiteral("read") << QV_SUCCESS;
    }
    void sourcechanged()
    {
        QFETCH(int, op);
        QFETCH(QString, change);
        QFETCH(int, result);
        QTemporaryDir dir;
        const QString source = fill(dir, op);
        const QString destination = dir.filePath(QStringLiteral("destination"));
        writefile(destination, "previous");
        const QByteArray content = readfile(source);
        bool changed = false;
        progresslog log;
        // Slower than the interval between reports, so that every record
        // gets one and the change comes between the first and the last.
        log.delay = std::chrono::milliseconds(35);
        log.during = [&] {
            if (changed || log.calls.back().done == 0)
                return;
            changed = true;
            QFile file(source);
            if (change == QStringLiteral("read")) {
                QVERIFY(file.open(QIODevice::ReadOnly));
                QVERIFY(file.readAll() == content);
                return;
            }
            QVERIFY(file.open(QIODevice::ReadWrite));
            if (change.startsWith(QStringLiteral("truncate")))
                QVERIFY(file.resize(content.size() / 2));
            if (change == QStringLiteral("truncate and extend")) {
                QVERIFY(file.seek(content.size() / 2));
                QCOMPARE(file.write(pattern(content.size() - content.size() / 2, 5)),
                         content.size() - content.size() / 2);
            }
            if (change == QStringLiteral("append")) {
                QVERIFY(file.seek(content.size()));
                QCOMPARE(file.write("more"), 4);
            }
            if (change == QStringLiteral("rewrite"))
                QCOMPARE(file.write(content.left(1000)), 1000);
        };
        QCOMPARE(runfile(op, source, destination, log.callback()), result);
        QVERIFY(changed);
        QCOMPARE(entries(dir.path()), QStringList({QStringLiteral("destination"), QStringLiteral("source")}));
        if (result != QV_SUCCESS)
            QCOMPARE(readfile(destination), QByteArray("previous"));
    }
};

QTEST_GUILESS_MAIN(tst_hostile)
#include "tst_hostile.moc"
