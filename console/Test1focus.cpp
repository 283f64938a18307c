// SPDX-License-Identifier: GPL-3.0-or-later
// Where keyboard focus goes around an operation. Disabling the focused
// button makes Qt hand focus to the next control in the chain, which may be
// a memo: the next keys would then edit the test text. So the lock parks
// focus on the window, where keys do nothing, and the operation's end gives
// it back to the control that started it.
#include "Test1.h"

#include "Test1controls.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <array>
#include <initializer_list>

namespace {

// The controls that serve one operation's inputs; focus stays among them.
using focusgroup = std::initializer_list<QWidget *>;

bool contains(focusgroup group, const QWidget *control)
{
    return std::find(group.begin(), group.end(), control) != group.end();
}

// Whether control or something inside it (the password's eye) has focus.
bool holds(const QWidget *control, const QWidget *focused)
{
    return focused && (control == focused || control->isAncestorOf(focused));
}

} // namespace

void TForm1::parkfocus()
{
    QWidget *focused = focusWidget();
    for (const auto &[control, rule] : controlrules(*this))
        if (holds(control, focused) && !(rule == enablerule::callbackon && CheckBox1->isChecked()))
            setFocus(Qt::OtherFocusReason);
}

void TForm1::returnfocus(QWidget *starter)
{
    // Where the user put focus during the call (a memo, which stays live)
    // it stays.
    if (QWidget *focused = focusWidget(); focused && focused != this)
        return;
    const focusgroup files{Edit1, Edit3, Edit4, Button1, Button4, Button9};
    const focusgroup deletion{Edit2, Button2, Button10};
    const focusgroup streams{Button5, Button6};
    const focusgroup memory{Button7, Button8};
    QWidget *target = starter;
    // The next enabled control of its group in the tab order, round to the
    // starter again.
    for (focusgroup group : {files, deletion, streams, memory}) {
        if (!contains(group, starter))
            continue;
        for (QWidget *next = starter; !target->isEnabled() && next->nextInFocusChain() != starter;) {
            next = next->nextInFocusChain();
            if (contains(group, next) && next->isEnabled())
                target = next;
        }
    }
    if (target->isEnabled())
        target->setFocus(Qt::OtherFocusReason);
}
