// SPDX-License-Identifier: GPL-3.0-or-later
#include "filedrops.h"

#include <QDir>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>

namespace filedrops {
namespace {

// The local path of the first URL, in the system's own separators, empty when
// the data holds no URL or the first one is not a local file.
QString droppedpath(const QMimeData *data)
{
    if (!data || !data->hasUrls() || data->urls().isEmpty())
        return {};
    return QDir::toNativeSeparators(data->urls().constFirst().toLocalFile());
}

class filter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto *drag = static_cast<QDragMoveEvent *>(event);
            if (!drag->mimeData()->hasUrls())
                return false;
            if (droppedpath(drag->mimeData()).isEmpty())
                drag->ignore();
            else
                drag->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            if (!drop->mimeData()->hasUrls())
                return false;
            const QString path = droppedpath(drop->mimeData());
            if (path.isEmpty()) {
                drop->ignore();
                return true;
            }
            auto *edit = static_cast<QLineEdit *>(watched);
            // setText raises the edit's change, as typing does.
            edit->setText(path);
            edit->setFocus(Qt::OtherFocusReason);
            drop->acceptProposedAction();
            return true;
        }
        default:
            return false;
        }
    }
};

} // namespace

void accept(QLineEdit *edit)
{
    edit->setAcceptDrops(true);
    edit->installEventFilter(new filter(edit));
}

} // namespace filedrops
