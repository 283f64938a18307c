// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader says of the window: a name for every control, the
// labels tied to what they label, and the window presented as a frame.
#include "Test1.h"

#include "memo.h"
#include "textview.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

namespace {

// Qt presents a plain QWidget as a filler, also when it is a main window.
QAccessibleInterface *windowinterface(const QString &classname, QObject *object)
{
    if (classname == u"TForm1" && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    return nullptr;
}

} // namespace

void TForm1::nameforassistivetechnology()
{
    static const bool installed = (QAccessible::installFactory(&windowinterface), true);
    Q_UNUSED(installed);

    // The edits are named by their placeholders, which Qt only describes.
    for (QLineEdit *edit : {Edit1, Edit2, Edit3})
        edit->setAccessibleName(edit->placeholderText());
    Label2->setBuddy(Edit4);
    Edit4->setAccessibleName(Label2->text());
    Label1->setBuddy(Memo3);
    Memo3->setAccessibleName(Label1->text());
    // The two File buttons say which edit they fill.
    Button9->setAccessibleName(tr("File for %1").arg(Edit1->placeholderText()));
    Button10->setAccessibleName(tr("File for %1").arg(Edit2->placeholderText()));
    Memo1->setAccessibleName(tr("Test text"));
    Memo2->setAccessibleName(tr("Output"));
    Label3->setBuddy(Memo2);
    Memo2->setAccessibleDescription(Label3->text());
    ProgressBar1->setAccessibleName(tr("Progress"));
}
