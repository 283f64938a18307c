#include "opendialog.h"

#include <QFileDialog>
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

bool TOpenDialog::execute()
{
    if (s_nextanswer) {
        const QString answer = *std::exchange(s_nextanswer, std::nullopt);
        if (answer.isEmpty())
            return false;
        m_filename = answer;
        return true;
    }
    QFileDialog *shown = dialog();
    if (shown->exec() != QDialog::Accepted || shown->selectedFiles().isEmpty())
        return false;
    m_filename = shown->selectedFiles().constFirst();
    return true;
}

void TOpenDialog::setnextanswer(const QString &filename)
{
    s_nextanswer = filename;
}
