#include "revealtoggle.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QIcon>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>

using namespace Qt::Literals::StringLiterals;

namespace revealtoggle {
namespace {

// The picture's shape (its alpha) filled with the colour of the edit's text.
QIcon tinted(const QString &resource, const QColor &colour)
{
    QPixmap picture(resource);
    QPainter painter(&picture);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(picture.rect(), colour);
    painter.end();
    return QIcon(picture);
}

class toggle : public QObject
{
public:
    toggle(QLineEdit *edit, QAction *action) : QObject(edit), edit(edit), action(action)
    {
        edit->installEventFilter(this);
        connect(action, &QAction::toggled, this, [this](bool shown) {
            this->edit->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
            update();
        });
        update();
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::PaletteChange)
            update();
        return false;
    }

private:
    void update()
    {
        const bool shown = action->isChecked();
        action->setIcon(tinted(shown ? u":/conceal.png"_s : u":/reveal.png"_s,
                               edit->palette().color(QPalette::Active, QPalette::Text)));
        action->setToolTip(shown ? QCoreApplication::translate("TForm1", "Hide password")
                                 : QCoreApplication::translate("TForm1", "Show password"));
    }

    QLineEdit *edit;
    QAction *action;
};

} // namespace

void add(QLineEdit *edit)
{
    auto *action = edit->addAction(QIcon(), QLineEdit::TrailingPosition);
    action->setObjectName(u"revealpassword"_s);
    action->setCheckable(true);
    new toggle(edit, action);
}

} // namespace revealtoggle
