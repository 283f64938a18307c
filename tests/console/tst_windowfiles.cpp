// SPDX-License-Identifier: GPL-3.0-or-later
// Choosing files, the derived output name, encoded-file recognition and file
// sizes.
#include "Test1.h"
#include "Test1state.h"
#include "convert.h"
#include "memo.h"
#include "names.h"
#include "opendialog.h"
#include "symboliclink.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#ifdef Q_OS_WIN
#include <windows.h>

#include <algorithm>
#include <array>
#include <optional>
#else
#include <sys/stat.h>
#endif

using namespace Qt::Literals::StringLiterals;

#ifdef Q_OS_WIN
namespace {

// An open of file as another program holds it: Windows checks the sharing
// of every open, whichever process made it, so this one stands for one of
// another program.
class heldopen
{
public:
    // Opens an existing file only, and share decides what other opens may do meanwhile. A refused
    // open is not reported here; open tells.
    heldopen(const QString &file, DWORD share)
        : handle(CreateFileW(QDir::toNativeSeparators(file).toStdWString().c_str(), GENERIC_READ, share,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr))
    {
    }
    // The object owns its handle, and a copy would close it a second time.
    heldopen(const heldopen &) = delete;
    heldopen &operator=(const heldopen &) = delete;
    ~heldopen()
    {
        if (open())
            CloseHandle(handle);
    }
    bool open() const { return handle != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle;
};

// A named pipe with free instances, one for each open; nothing is ever
// written into it, so a read of it would wait for good.
class pipeserver
{
public:
    // Creates all instances under one name without waiting for a client. A failed creation leaves
    // an invalid handle, which made reports and the destructor skips.
    explicit pipeserver(const QString &name)
    {
        for (HANDLE &instance : instances)
            instance = CreateNamedPipeW(name.toStdWString().c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE,
                                        PIPE_UNLIMITED_INSTANCES, 0, 0, 0, nullptr);
    }
    pipeserver(const pipeserver &) = delete;
    pipeserver &operator=(const pipeserver &) = delete;
    ~pipeserver()
    {
        for (HANDLE instance : instances)
            if (instance != INVALID_HANDLE_VALUE)
                CloseHandle(instance);
    }
    bool made() const
    {
        return std::none_of(instances.begin(), instances.end(),
                            [](HANDLE instance) { return instance == INVALID_HANDLE_VALUE; });
    }

private:
    // An open uses up a free instance, and none is recycled here, so the array must hold at least
    // as many as the test's checks make.
    std::array<HANDLE, 8> instances;
};

// The process number keeps runs at the same time apart, while the name stays the same within one
// run, so isv4kfile can recognise its pipe row by comparing.
QString pipename()
{
    return u"\\\\.\\pipe\\tst_windowfiles-%1"_s.arg(QCoreApplication::applicationPid());
}

} // namespace
#endif

// Exercises the window's file handling with real files in a temporary folder, which the data slots
// create just before their rows run. The dialog is either answered in advance through
// setnextanswer or driven by a timer that fires inside its event loop. The platform branches
// differ where separators, sharing and pipes do.
class tst_windowfiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void addbackslash_data();
    void addbackslash();
    void filechoice_data();
    void filechoice();
    void cancelledchoice();
    void sameanswertwice();
    void realdialog();
    void startfolder_data();
    void startfolder();
    void isv4kfile_data();
    void isv4kfile();
    void isv4kfileheldelsewhere();
    void getfilesize_data();
    void getfilesize();

private:
    QTemporaryDir dir;
    // Whether isv4kfile's link was made.
    bool links = false;
    // Names as the user sees them, with the system's separators.
    QString path(const QString &name) const { return QDir::toNativeSeparators(dir.filePath(name)); }
    void write(const QString &name, const QByteArray &bytes);
    // A check must leave no lock behind: another process can take one.
    bool lockablebyothers(const QString &file);
};

void tst_windowfiles::write(const QString &name, const QByteArray &bytes)
{
    // A failed check returns from this helper only: the failure is recorded, but the calling slot
    // goes on. The file closes as the function ends, so the bytes are on disk for the caller.
    QFile file(path(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

bool tst_windowfiles::lockablebyothers(const QString &file)
{
#ifdef Q_OS_WIN
    // An open that shares nothing fails while any other open lives.
    return heldopen(file, 0).open();
#else
    // With --nonblock a held lock makes the command fail at once and not wait. Exit code 0 means
    // the lock was taken and true ran; a command that cannot be started gives a negative result
    // and also counts as not lockable.
    return QProcess::execute(u"flock"_s, {u"--nonblock"_s, u"--exclusive"_s, file, u"true"_s}) == 0;
#endif
}

void tst_windowfiles::initTestCase()
{
    // Qt's file dialog keeps its history in Qt's own settings: the test
    // folders' copy of them, not the user's.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(dir.isValid());
}

void tst_windowfiles::addbackslash_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty stays empty") << QString() << QString();
    // The Windows rules are the core's, tested there.
#ifndef Q_OS_WIN
    QTest::newRow("root") << u"/"_s << u"/"_s;
    QTest::newRow("folder") << u"/data"_s << u"/data/"_s;
    QTest::newRow("folder with separator") << u"/data/"_s << u"/data/"_s;
    QTest::newRow("relative name") << u"data"_s << u"data/"_s;
    // Backslash and colon are name characters here.
    QTest::newRow("drive-like name") << u"C:"_s << u"C:/"_s;
    QTest::newRow("ends in backslash") << u"D:\\data\\"_s << u"D:\\data\\/"_s;
#endif
}

void tst_windowfiles::addbackslash()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // The leading colons are needed: inside the class the plain name means this test slot, which
    // hides the function under test.
    QCOMPARE(::addbackslash(text), expected);
}

void tst_windowfiles::filechoice_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("encoded");
    QTest::newRow("no folder") << u"report.bin"_s << u"Encoded_report.bin"_s;
    // The Windows rules are the core's, tested there.
#ifndef Q_OS_WIN
    QTest::newRow("file in a folder") << u"/data/report.bin"_s << u"/data/Encoded_report.bin"_s;
    QTest::newRow("file at the root") << u"/report.bin"_s << u"/Encoded_report.bin"_s;
    QTest::newRow("no dot") << u"/data/README"_s << u"/data/Encoded_README"_s;
    QTest::newRow("dot in the folder") << u"/a.b/c"_s << u"/a.b/Encoded_c"_s;
    QTest::newRow("backslash and colon in names")
        << u"/x\\y:z/a\\b:c.bin"_s << u"/x\\y:z/Encoded_a\\b:c.bin"_s;
    QTest::newRow("beyond ASCII") << u"/d\u00E4t\u00E4/\u00DF\U0001F600.bin"_s
                                  << u"/d\u00E4t\u00E4/Encoded_\u00DF\U0001F600.bin"_s;
#endif
}

void tst_windowfiles::filechoice()
{
    QFETCH(QString, chosen);
    QFETCH(QString, encoded);
    TForm1 form;
    // The answer is set before the click, so the choice completes without a dialog that waits for
    // a user.
    TOpenDialog::setnextanswer(chosen);
    QTest::mouseClick(form.Button9, Qt::LeftButton);
    QCOMPARE(form.Edit1->text(), chosen);
    // Button9 fills two edits, the chosen name and the derived output name. Edit2 belongs to
    // Button10 and must stay untouched.
    QCOMPARE(form.Edit3->text(), encoded);
    QVERIFY(form.Edit2->text().isEmpty());

    TOpenDialog::setnextanswer(chosen);
    QTest::mouseClick(form.Button10, Qt::LeftButton);
    QCOMPARE(form.Edit2->text(), chosen);
}

void tst_windowfiles::cancelledchoice()
{
    TForm1 form;
    // The edits start with text so that a cancelled choice which cleared them would show.
    form.Edit1->setText(u"one"_s);
    form.Edit2->setText(u"two"_s);
    form.Edit3->setText(u"three"_s);
    // An empty answer stands for a cancelled dialog. It is given again before the second button,
    // as each choice gets its own.
    TOpenDialog::setnextanswer(QString());
    form.Button9Click();
    TOpenDialog::setnextanswer(QString());
    form.Button10Click();
    QCOMPARE(form.Edit1->text(), u"one"_s);
    QCOMPARE(form.Edit2->text(), u"two"_s);
    QCOMPARE(form.Edit3->text(), u"three"_s);
}

// Choosing an existing file enables Encode File through the edits' own
// change; choosing it again changes nothing and raises no change.
void tst_windowfiles::sameanswertwice()
{
    write(u"report.bin"_s, "data");
    TForm1 form;
    TOpenDialog::setnextanswer(path(u"report.bin"_s));
    form.Button9Click();
    // No refresh is called here: the button can only have been enabled by the change of Edit1.
    QVERIFY(form.Button1->isEnabled());
    QCOMPARE(form.Edit3->text(), path(u"Encoded_report.bin"_s));
    // Attached after the first choice, so the counts cover the second one alone.
    QSignalSpy edit1(form.Edit1, &QLineEdit::textChanged);
    QSignalSpy edit3(form.Edit3, &QLineEdit::textChanged);
    TOpenDialog::setnextanswer(path(u"report.bin"_s));
    form.Button9Click();
    QCOMPARE(edit1.count(), 0);
    QCOMPARE(edit3.count(), 0);
}

// The dialog itself: every file is offered, a name without a dot included,
// and what the user accepts comes back whole.
void tst_windowfiles::realdialog()
{
    write(u"README"_s, "x");
    TOpenDialog opener(nullptr);
    QFileDialog *dialog = opener.dialog();
    QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
    QCOMPARE(dialog->viewMode(), QFileDialog::Detail);
    QVERIFY(dialog->isSizeGripEnabled());
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setDirectory(dir.path());

    bool listed = false;
    QTimer::singleShot(0, this, [&] {
        const auto shows = [&] {
            for (const QAbstractItemView *view : dialog->findChildren<QAbstractItemView *>()) {
                const QAbstractItemModel *model = view->model();
                for (int row = 0; model && row < model->rowCount(view->rootIndex()); ++row)
                    if (model->index(row, 0, view->rootIndex()).data().toString() == u"README"_s)
                        return true;
            }
            return false;
        };
        // The limit only ends a hang of the folder's listing.
        listed = QTest::qWaitFor(shows, 60000);
        // As a user does: type the name into the focused name box, press Enter.
        if (QWidget *namebox = dialog->focusWidget()) {
            QTest::keyClicks(namebox, u"README"_s);
            QTest::keyClick(namebox, Qt::Key_Return);
        }
        if (dialog->isVisible())
            dialog->reject();
    });
    QVERIFY(opener.execute());
    QVERIFY(listed);
    QCOMPARE(opener.filename(), path(u"README"_s));
    // Typing offered the name in the completion list; Enter took it, and the
    // list went with the dialog.
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
    for (const QWidget *window : QApplication::topLevelWidgets())
        QVERIFY2(!window->isVisible(), window->metaObject()->className());
}

void tst_windowfiles::startfolder_data()
{
    // Both folders exist before any row runs. The folder called gone in the rows is never made,
    // which is what sends the dialog to its fallback.
    QVERIFY(QDir(dir.path()).mkpath(u"start/named"_s));
    QVERIFY(QDir(dir.path()).mkpath(u"start/last"_s));
    write(u"start/named/in.bin"_s, "x");
    write(u"start/last/chosen.bin"_s, "x");
    QTest::addColumn<QString>("lastchoice");
    QTest::addColumn<QString>("named");
    QTest::addColumn<QString>("expected");
    const QString named = u"start/named"_s, last = u"start/last"_s;
    QTest::newRow("the named file's folder") << QString() << u"start/named/in.bin"_s << named;
    QTest::newRow("named over the last choice")
        << u"start/last/chosen.bin"_s << u"start/named/in.bin"_s << named;
    // Only the folder has to exist, not the file named in it.
    QTest::newRow("a file not there yet") << u"start/last/chosen.bin"_s << u"start/named/new.bin"_s << named;
    // A named folder is opened itself, not the folder that holds it.
    QTest::newRow("a folder named") << u"start/last/chosen.bin"_s << u"start/named"_s << named;
    QTest::newRow("no such folder: the last choice")
        << u"start/last/chosen.bin"_s << u"start/gone/in.bin"_s << last;
    QTest::newRow("nothing named: the last choice") << u"start/last/chosen.bin"_s << QString() << last;
    // With neither folder usable the expected text is empty, which startfolder reads as the dialog
    // staying where it was.
    QTest::newRow("last choice's folder gone") << u"start/gone/chosen.bin"_s << QString() << QString();
    QTest::newRow("nothing at all") << QString() << QString() << QString();
}

// Through the window: Button9 opens in Edit1's folder, Button10 in Edit2's,
// both else where the last choice of either was made.
void tst_windowfiles::startfolder()
{
    QFETCH(QString, lastchoice);
    QFETCH(QString, named);
    QFETCH(QString, expected);
    const auto at = [&](const QString &name) { return name.isEmpty() ? name : path(name); };
    TForm1 form;
    if (!lastchoice.isEmpty()) {
        // The earlier choice is made through Button10 and must serve Button9 as well, so the
        // memory is common to both.
        TOpenDialog::setnextanswer(at(lastchoice));
        form.Button10Click();
    }
    QFileDialog *dialog = form.OpenDialog1->dialog();
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // Read before either button opens the dialog, as the folder to expect when a row gives no
    // usable one.
    const QString before = dialog->directory().absolutePath();
    for (QLineEdit *edit : {form.Edit1, form.Edit2}) {
        edit->setText(at(named));
        QString opened;
        // Must be queued before the click, which does not return until the dialog ends. Rejecting
        // makes no new choice, so the second round starts from the same remembered folder as the
        // first.
        QTimer::singleShot(0, this, [&] {
            opened = dialog->directory().absolutePath();
            dialog->reject();
        });
        (edit == form.Edit1 ? form.Button9 : form.Button10)->click();
        QCOMPARE(opened, expected.isEmpty() ? before : dir.filePath(expected));
        // The rejected dialog leaves the name in the edit as it was.
        QCOMPARE(edit->text(), at(named));
    }
}

void tst_windowfiles::isv4kfile_data()
{
    const QByteArray header(fileheader.data(), fileheader.size());
    // The header has 90 bytes, so these two files are the boundary: 90 and 256 make 346, which is
    // accepted, and 345 is not. The zeros here and the letters in the next file show that the
    // bytes after the header do not matter.
    write(u"exact346"_s, header + QByteArray(256, '\0'));
    write(u"exact345"_s, header + QByteArray(255, '\0'));
    write(u"large"_s, header + QByteArray(1 << 20, 'x'));
    write(u"short"_s, header.left(89));
    write(u"headeronly"_s, header);
    write(u"empty"_s, {});
    QByteArray changed = header;
    // A change of one in the middle of the header, and below one in its last byte at index 89,
    // show that the comparison covers more than the beginning. The bytes added after each keep the
    // size from being the reason for refusal.
    changed[45] = changed[45] + 1;
    write(u"onebyte"_s, changed + QByteArray(300, 'x'));
    changed = header;
    changed[89] = '?';
    write(u"lastbyte"_s, changed + QByteArray(300, 'x'));
    write(u"lettercase"_s, "veltrane4K" + header.mid(10) + QByteArray(300, 'x'));
    write(u"padded"_s, " " + header + QByteArray(300, 'x'));
    QVERIFY(QDir(dir.path()).mkpath(u"folder"_s));
    links = makesymboliclink(path(u"exact346"_s), path(u"link"_s));
#ifdef Q_OS_WIN
    // Named pipes live under \\.\pipe\, not in folders; the test makes its own.
    const QString pipe = pipename();
#else
    QVERIFY(links);
    // Nobody opens this pipe for writing, so a check that opened it for reading in the usual way
    // would hang the test.
    QCOMPARE(mkfifo(QFile::encodeName(path(u"fifo"_s)).constData(), 0600), 0);
    const QString pipe = u"fifo"_s;
#endif
    write(u"\u00E9t\u00E9.enc"_s, header + QByteArray(400, 'x'));

    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("encoded");
    QTest::newRow("header and 256 more bytes") << u"exact346"_s << true;
    QTest::newRow("header and 255 more bytes") << u"exact345"_s << false;
    QTest::newRow("large") << u"large"_s << true;
    QTest::newRow("shorter than the header") << u"short"_s << false;
    QTest::newRow("the header alone") << u"headeronly"_s << false;
    QTest::newRow("empty file") << u"empty"_s << false;
    QTest::newRow("one byte differs") << u"onebyte"_s << false;
    QTest::newRow("last header byte differs") << u"lastbyte"_s << false;
    QTest::newRow("letter case differs") << u"lettercase"_s << false;
    QTest::newRow("header not at the start") << u"padded"_s << false;
    QTest::newRow("folder") << u"folder"_s << false;
    QTest::newRow("missing") << u"missing"_s << false;
    QTest::newRow("link to an encoded file") << u"link"_s << true;
    QTest::newRow("named pipe, not waited on") << pipe << false;
    QTest::newRow("name beyond ASCII") << u"\u00E9t\u00E9.enc"_s << true;
    QTest::newRow("empty text") << QString() << false;
}

void tst_windowfiles::isv4kfile()
{
    QFETCH(QString, name);
    QFETCH(bool, encoded);
    if (name == u"link"_s && !links)
        QSKIP(nosymboliclinks);
#ifdef Q_OS_WIN
    // Empty except in the pipe row. It is declared at function level so the pipe lives through
    // both checks, the direct one and the one through Edit3.
    std::optional<pipeserver> server;
    if (name == pipename()) {
        server.emplace(name);
        QVERIFY(server->made());
    }
#endif
    TForm1 form;
    // The Windows pipe name is already absolute and must not be placed in the temporary folder; an
    // empty name must not turn into that folder.
    const QString file = name.isEmpty() || QDir::isAbsolutePath(name) ? name : path(name);
    QCOMPARE(form.isv4kfile(toutf16(file)), encoded);
    // Limited to regular files, links to them included: locking a missing name would create or
    // miss it, and opening the pipe could wait.
    if (QFileInfo(file).isFile())
        QVERIFY(lockablebyothers(file));
    // The window's rule reads the same check.
    form.Edit3->setText(file);
    QCOMPARE(form.Button4->isEnabled(), encoded);
}

void tst_windowfiles::isv4kfileheldelsewhere()
{
    const QString file = path(u"held.enc"_s);
    write(u"held.enc"_s, QByteArray(fileheader.data(), fileheader.size()) + QByteArray(1000, 'x'));
    TForm1 form;
    QVERIFY(form.isv4kfile(toutf16(file)));

#ifdef Q_OS_WIN
    // Whatever the other open shares, the check's open, which shares
    // nothing, is refused while it lives.
    for (const DWORD share :
         {DWORD{0}, DWORD{FILE_SHARE_READ}, DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE}}) {
        const heldopen holder(file, share);
        QVERIFY(holder.open());
        QVERIFY(!form.isv4kfile(toutf16(file)));
        form.Edit3->setText(file);
        QVERIFY(!form.Button4->isEnabled());
        form.Edit3->clear();
    }
    QVERIFY(form.isv4kfile(toutf16(file)));
#else
    QProcess holder;
    // The lock lives on the holder's own descriptor, so ending it releases
    // the lock; it holds it until it is ended, however long the checks take.
    holder.start(
        u"sh"_s,
        {u"-c"_s, u"exec 9<\"$0\" && flock --exclusive 9 && echo held && exec cat >/dev/null"_s, file});
    QVERIFY(holder.waitForReadyRead(60000));
    QCOMPARE(holder.readLine(), QByteArray("held\n"));
    QVERIFY(!form.isv4kfile(toutf16(file)));
    form.Edit3->setText(file);
    QVERIFY(!form.Button4->isEnabled());

    holder.kill();
    QVERIFY(holder.waitForFinished(60000));
    QVERIFY(form.isv4kfile(toutf16(file)));
#endif
}

void tst_windowfiles::getfilesize_data()
{
    QVERIFY(QDir(dir.path()).mkpath(u"sizes"_s));
    // The only name in this folder ending in .bin; a second one would leave the pattern row with
    // two possible sizes.
    write(u"sizes/pattern.bin"_s, QByteArray(777, 'p'));
    write(u"sizes/\u00FCber"_s, QByteArray(12345, 'u'));
    write(u"sizes/empty"_s, {});
    // Sparse: no disk space, a full 64-bit size.
    for (const auto &[name, size] :
         {std::pair{u"sizes/over4g"_s, (qint64{4} << 30) + 1}, std::pair{u"sizes/big"_s, qint64{5} << 30}}) {
        // Resizing sets the length without writing data. In 32 bits the first size, 4,294,967,297,
        // would shrink to 1 and the second, 5,368,709,120, to 1,073,741,824, so both rows catch a
        // cut-off size.
        QFile sparse(path(name));
        QVERIFY(sparse.open(QIODevice::WriteOnly));
        QVERIFY(sparse.resize(size));
    }

    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("size");
    // Minus one means that nothing was found, which keeps it apart from the size 0 of an empty
    // file.
    QTest::newRow("nothing there") << u"sizes/none"_s << qint64{-1};
    QTest::newRow("empty text") << QString() << qint64{-1};
    QTest::newRow("empty file") << u"sizes/empty"_s << qint64{0};
    QTest::newRow("name beyond ASCII") << u"sizes/\u00FCber"_s << qint64{12345};
    QTest::newRow("one past 4 GiB") << u"sizes/over4g"_s << (qint64{4} << 30) + 1;
    QTest::newRow("5 GiB") << u"sizes/big"_s << (qint64{5} << 30);
    // Wildcards are resolved by the function itself, and the size is that of the matching file.
    QTest::newRow("pattern") << u"sizes/*.bin"_s << qint64{777};
    QTest::newRow("single-character pattern") << u"sizes/pattern.?in"_s << qint64{777};
    QTest::newRow("pattern matching nothing") << u"sizes/*.none"_s << qint64{-1};
}

void tst_windowfiles::getfilesize()
{
    QFETCH(QString, name);
    QFETCH(qint64, size);
    TForm1 form;
    // The empty name is passed as it is, because path would give the temporary folder and so
    // something that exists.
    QCOMPARE(form.getfilesize(toutf16(name.isEmpty() ? name : path(name))), size);
}

QTEST_MAIN(tst_windowfiles)
#include "tst_windowfiles.moc"
