// SPDX-License-Identifier: GPL-3.0-or-later
#include "steadyprogressbar.h"

#include <QStyleOptionProgressBar>

void steadyprogressbar::initStyleOption(QStyleOptionProgressBar *option) const
{
    QProgressBar::initStyleOption(option);
    // What the style is given to draw, not the bar's own range.
    if (option->minimum == option->maximum) {
        option->minimum = 0;
        option->maximum = 1;
        option->progress = 0;
    }
}
