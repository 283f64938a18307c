// The window's open-file dialog. Tests set its next answer instead of
// showing it.
#pragma once

#include <QObject>
#include <QString>
#include <optional>

class QFileDialog;
class QWidget;

class TOpenDialog : public QObject
{
public:
    explicit TOpenDialog(QWidget *parent);

    // True when a file was chosen; filename() then holds its full name.
    bool execute();
    QString filename() const { return chosenname; }

    // Built on first use and kept, so that it opens where it was left.
    QFileDialog *dialog();

    // The next execute() answers this without showing anything; an empty
    // name answers as a cancelled dialog.
    static void setnextanswer(const QString &filename);

private:
    QWidget *owner;
    QFileDialog *filedialog = nullptr;
    QString chosenname;
    static std::optional<QString> nextanswer;
};
