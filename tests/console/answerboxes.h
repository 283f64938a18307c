// Answers every message box of the program as it is shown, and keeps what
// each one held, so tests never wait on a real box.
#pragma once

#include "messagebox.h"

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
    };

    answerboxes()
    {
        messagebox::setanswerer([this](QMessageBox &shown) {
            boxes.push_back({shown.icon(), shown.text(), shown.standardButtons(), shown.windowModality()});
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
