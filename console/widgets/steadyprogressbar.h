// SPDX-License-Identifier: GPL-3.0-or-later
// ProgressBar1's class. A total of 0 leaves it with an empty range, which
// the styles draw as an animated "busy" bar until the next call sets a
// range: here it draws as an empty bar that stands still, while maximum()
// keeps the 0 that the callback set.
#pragma once

#include <QProgressBar>

class steadyprogressbar : public QProgressBar
{
    Q_OBJECT

public:
    using QProgressBar::QProgressBar;

protected:
    void initStyleOption(QStyleOptionProgressBar *option) const override;
};
