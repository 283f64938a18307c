#include "opendialog.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <utility>

std::optional<QString> TOpenDialog::s_nextanswer;

TOpenDialog::TOpenDialog(QWidget *parent) : QObject(parent), m_parent(parent) {}

QFileDialog *TOpenDialog::dialog()
{
    if (!m_dialog) {
        // No title and no start folder of its own.
        m_dialog = new QFileDialog(m_parent);
        m_dialog->setFileMode(QFileDialog::ExistingFile);
        m_dialog->setViewMode(QFileDialog::Detail);
        m_dialog->setSizeGripEnabled(true);
        // "*.*" would hide every name without a dot here.
        m_dialog->setNameFilter(QFileDialog::tr("All Files (*)"));
    }
    return m_dialog;
}

QString TOpenDialog::startfolder(const QString &named) const
{
    if (!named.isEmpty()) {
        const QFileInfo file(named);
        const QString folder = file.isDir() ? file.absoluteFilePath() : file.absolutePath();
        if (QFileInfo(folder).isDir())
            return folder;
    }
    if (!m_filename.isEmpty()) {
        const QString folder = QFileInfo(m_filename).absolutePath();
        if (QFileInfo(folder).isDir())
            return folder;
    }
    return {};
}

bool TOpenDialog::execute(const QString &named)
{
    if (s_nextanswer) {
        const QString answer = *std::exchange(s_nextanswer, std::nullopt);
        if (answer.isEmpty())
            return false;
        m_filename = answer;
        return true;
    }
    QFileDialog *shown = dialog();
    if (const QString folder = startfolder(named); !folder.isEmpty())
        shown->setDirectory(folder);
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
    m_filename = shown->selectedFiles().constFirst();
    return true;
}

void TOpenDialog::setnextanswer(const QString &filename)
{
    s_nextanswer = filename;
}
