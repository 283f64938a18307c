// SPDX-License-Identifier: GPL-3.0-or-later
// The window's open-file dialog. Tests set its next answer instead of
// showing it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

class QFileDialog;
class QWidget;

class TOpenDialog : public QObject
{
public:
    explicit TOpenDialog(QWidget *parent);
    // Takes the dialog with it.
    ~TOpenDialog() override;

    // True when a file was chosen; filename() then holds its full name.
    // The dialog opens in startfolder(named).
    bool execute(const QString &named = {});
    QString filename() const { return chosenname; }

    // Built on first use and kept, so that it opens where it was left when
    // startfolder has nothing better.
    QFileDialog *dialog();

    // The folder of the file that named names (named itself when it is a
    // folder), when that folder exists; else the folder of the last choice,
    // when it still exists; else empty. Nothing of it outlives the process.
    QString startfolder(const QString &named) const;

    // The next execute() answers this without showing anything; an empty
    // name answers as a cancelled dialog.
    static void setnextanswer(const QString &filename);

private:
    QWidget *owner;
    QPointer<QFileDialog> filedialog;
    QString chosenname;
    static std::optional<QString> nextanswer;
};
