#include "opendialog.h"

#include <QFileDialog>
#include <utility>

std::optional<QString> TOpenDialog::nextanswer;

TOpenDialog::TOpenDialog(QWidget *parent) : QObject(parent), owner(parent) {}

QFileDialog *TOpenDialog::dialog()
{
    if (!filedialog) {
        // No title and no start folder of its own.
        filedialog = new QFileDialog(owner);
        filedialog->setFileMode(QFileDialog::ExistingFile);
        filedialog->setViewMode(QFileDialog::Detail);
        filedialog->setSizeGripEnabled(true);
        // "*.*" would hide every name without a dot here.
        filedialog->setNameFilter(QFileDialog::tr("All Files (*)"));
    }
    return filedialog;
}

bool TOpenDialog::execute()
{
    if (nextanswer) {
        const QString answer = *std::exchange(nextanswer, std::nullopt);
        if (answer.isEmpty())
            return false;
        chosenname = answer;
        return true;
    }
    QFileDialog *shown = dialog();
    if (shown->exec() != QDialog::Accepted || shown->selectedFiles().isEmpty())
        return false;
    chosenname = shown->selectedFiles().constFirst();
    return true;
}

void TOpenDialog::setnextanswer(const QString &filename)
{
    nextanswer = filename;
}
