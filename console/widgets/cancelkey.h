// SPDX-License-Identifier: GPL-3.0-or-later
// Escape in the window clicks its Cancel button while that is enabled.
#pragma once

class QAbstractButton;
class QWidget;

namespace cancelkey {

// Watches every key press that reaches a control of window, before the
// control sees it: the memos would take Escape for themselves.
void install(QWidget *window, QAbstractButton *cancel);

} // namespace cancelkey
