// SPDX-License-Identifier: GPL-3.0-or-later
#include "opendialog.h"

#include "filedialogfit.h"
#include "platform.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <utility>

std::optional<QString> TOpenDialog::nextanswer;

TOpenDialog::TOpenDialog(QWidget *parent) : QObject(parent), owner(parent) {}

TOpenDialog::~TOpenDialog()
{
    // Qt's dialog writes its history and last folder to the user's settings
    // as it goes: on Windows into a scratch key that goes with the guard (a
    // config folder elsewhere lives in a temporary folder, see
    // transientsettings.h).
    const platform::scratchuserregistry scratch;
    delete filedialog;
}

QFileDialog *TOpenDialog::dialog()
{
    if (!filedialog) {
        // Qt's dialog reads its settings as it is made, and on Windows the
        // reading makes their key: in the scratch key too.
        const platform::scratchuserregistry scratch;
        // No title and no start folder of its own.
        filedialog = new QFileDialog(owner);
        filedialog->setFileMode(QFileDialog::ExistingFile);
        filedialog->setViewMode(QFileDialog::Detail);
        filedialog->setSizeGripEnabled(true);
        filedialogfit::install(*filedialog);
        // "*.*" would hide every name without a dot here.
        filedialog->setNameFilter(QFileDialog::tr("All Files (*)"));
    }
    return filedialog;
}

QString TOpenDialog::startfolder(const QString &named) const
{
    if (!named.isEmpty()) {
        const QFileInfo file(named);
        const QString folder = file.isDir() ? file.absoluteFilePath() : file.absolutePath();
        if (QFileInfo(folder).isDir())
            return folder;
    }
    if (!chosenname.isEmpty()) {
        const QString folder = QFileInfo(chosenname).absolutePath();
        if (QFileInfo(folder).isDir())
            return folder;
    }
    return {};
}

bool TOpenDialog::execute(const QString &named)
{
    if (nextanswer) {
        const QString answer = *std::exchange(nextanswer, std::nullopt);
        if (answer.isEmpty())
            return false;
        chosenname = answer;
        return true;
    }
    QFileDialog *shown = dialog();
    if (const QString folder = startfolder(named); !folder.isEmpty())
        shown->setDirectory(folder);
#ifdef Q_OS_WIN
    // Once Windows' own dialog has been answered, Qt keeps the first file
    // chosen in it as the name to start every later one with, in any folder
    // and for any button. A folder as that start is no name: the box stays
    // empty. (Qt's own dialog, which the tests use, would open the folder
    // above instead.)
    if (!shown->testOption(QFileDialog::DontUseNativeDialog))
        shown->selectFile(shown->directory().absolutePath());
#endif
    const int result = shown->exec();
    // A name typed and taken with Enter while the name box's completion list
    // is up: the completer hands Enter to the box first, the dialog accepts
    // and hides, and the completer then hides its list only if the box lost
    // focus, which it has not. The list is a window of its own and would stay
    // over the console until the next click.
    for (const QCompleter *completer : shown->findChildren<QCompleter *>())
        if (QAbstractItemView *popup = completer->popup(); popup && popup->isVisible())
            popup->hide();
    if (result != QDialog::Accepted || shown->selectedFiles().isEmpty())
        return false;
    // Qt answers with "/" on every system; the names derived from the choice
    // add the system's own separator.
    chosenname = QDir::toNativeSeparators(shown->selectedFiles().constFirst());
    return true;
}

void TOpenDialog::setnextanswer(const QString &filename)
{
    nextanswer = filename;
}
