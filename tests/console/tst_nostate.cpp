// SPDX-License-Identifier: GPL-3.0-or-later
// The console leaves no state behind: choosing files in its dialog writes
// nothing to the user's config folder (a new HOME and XDG_CONFIG_HOME here)
// or, on Windows, to the registry, while the console still opens the next
// dialog in the folder of the last choice.
#include "opendialog.h"
#include "transientsettings.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

namespace {

// The user's folder, made new for the run before Qt reads it.
QTemporaryDir *s_home = nullptr;

// Every entry under the user's folder with its size, and on Windows every
// value under HKEY_CURRENT_USER\Software.
QStringList userstate()
{
    QStringList state;
    QDirIterator entries(s_home->path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QFileInfo entry = entries.nextFileInfo();
        state << entry.filePath() + u' ' + QString::number(entry.size());
    }
#ifdef Q_OS_WIN
    QSettings registry(u"HKEY_CURRENT_USER\\Software"_s, QSettings::NativeFormat);
    for (const QString &key : registry.allKeys())
        state << key + u'=' + registry.value(key).toString();
#endif
    return state;
}

// Answers the dialog that opens next with name, typed into its name box as
// a user does once the dialog is up; folder is set to the folder it shows.
void choosenext(TOpenDialog &opener, const QString &name, QString &folder)
{
    QTimer::singleShot(0, qApp, [&opener, name, &folder] {
        QFileDialog *dialog = opener.dialog();
        auto *namebox = dialog->findChild<QLineEdit *>(u"fileNameEdit"_s);
        // Typed once the folder is listed: the dialog clears the box as it
        // takes up a folder.
        const auto listed = [dialog, name] {
            for (const QAbstractItemView *view : dialog->findChildren<QAbstractItemView *>()) {
                const QAbstractItemModel *model = view->model();
                for (int row = 0; model && row < model->rowCount(view->rootIndex()); ++row)
                    if (model->index(row, 0, view->rootIndex()).data().toString() == name)
                        return true;
            }
            return false;
        };
        // The limit only ends a hang of the folder's listing.
        if (namebox && QTest::qWaitFor(listed, 60000)) {
            folder = dialog->directory().canonicalPath();
            namebox->setFocus();
            namebox->clear();
            QTest::keyClicks(namebox, name);
            QTest::keyClick(namebox, Qt::Key_Return);
        }
        if (dialog->isVisible())
            dialog->reject();
    });
}

} // namespace

class tst_nostate : public QObject
{
    Q_OBJECT

private slots:
    void dialogleavesnothing();
};

void tst_nostate::dialogleavesnothing()
{
    QTemporaryDir files;
    QVERIFY(files.isValid());
    for (const QString &folder : {u"one"_s, u"two"_s}) {
        QVERIFY(QDir(files.path()).mkdir(folder));
        QFile file(files.path() + u'/' + folder + u"/report.txt"_s);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QString one = QDir(files.path() + u"/one"_s).canonicalPath();
    const QStringList before = userstate();
    {
        // The dialog goes with its window, as the console's with the form.
        QWidget window;
        TOpenDialog opener(&window);
        opener.dialog()->setOption(QFileDialog::DontUseNativeDialog);
        QString shown;
        choosenext(opener, u"report.txt"_s, shown);
        QVERIFY(opener.execute(one + u"/report.txt"_s));
        QCOMPARE(shown, one);
        QCOMPARE(QFileInfo(opener.filename()).canonicalFilePath(), one + u"/report.txt"_s);
        // Nothing named: the console opens the dialog in the folder of the
        // last choice, from elsewhere.
        opener.dialog()->setDirectory(files.path() + u"/two"_s);
        choosenext(opener, u"report.txt"_s, shown);
        QVERIFY(opener.execute());
        QCOMPARE(shown, one);
        // Qt's dialog writes its settings as it goes and as it goes away.
    }
    QCOMPARE(userstate(), before);
}

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    s_home = &home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + u"/.config"_s));
    QApplication app(argc, argv);
    const transientsettings settings;
    tst_nostate test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_nostate.moc"
