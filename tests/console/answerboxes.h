// Answers every message box of the program as it is shown, and keeps what
// each one held, so tests never wait on a real box.
#pragma once

#include "messagebox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QStringList>
#include <functional>
#include <vector>

class answerboxes
{
public:
    struct box
    {
        QMessageBox::Icon icon;
        QString text;
        QMessageBox::StandardButtons buttons;
        Qt::WindowModality modality;
        QWidget *parent;
    };

    answerboxes()
    {
        messagebox::setanswerer([this](QMessageBox &shown) {
            boxes.push_back({shown.icon(), shown.text(), shown.standardButtons(), shown.windowModality(),
                             shown.parentWidget()});
            if (whileshown)
                whileshown();
        });
    }
    ~answerboxes() { messagebox::setanswerer({}); }
    answerboxes(const answerboxes &) = delete;
    answerboxes &operator=(const answerboxes &) = delete;

    QStringList texts() const
    {
        QStringList all;
        for (const box &each : boxes)
            all << each.text;
        return all;
    }

    std::vector<box> boxes;
    // Runs while a box is up, before it is dismissed.
    std::function<void()> whileshown;
};

// Lets the boxes really run, and clicks OK on each once it is up.
class clickok : public QObject
{
public:
    clickok() { qApp->installEventFilter(this); }
    ~clickok() override { qApp->removeEventFilter(this); }

    QStringList seen;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *box = qobject_cast<QMessageBox *>(watched);
        if (box && event->type() == QEvent::Show) {
            seen << box->text();
            QMetaObject::invokeMethod(box->button(QMessageBox::Ok), &QAbstractButton::click,
                                      Qt::QueuedConnection);
        }
        return false;
    }
};
