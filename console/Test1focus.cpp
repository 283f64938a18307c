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
#include <vector>

namespace {

// The controls that serve one operation's inputs; focus stays among them.
using focusgroup = std::vector<QWidget *>;

bool contains(const focusgroup &group, const QWidget *control)
{
    return std::find(group.begin(), group.end(), control) != group.end();
}

// The inputs of which's operation and the buttons of its family that share
// them.
focusgroup groupof(const TForm1 &form, const qv::entrypointinfo &which)
{
    const operationcontrols controls = controlsof(form, which.which);
    focusgroup group = controls.inputs;
    for (const qv::entrypointinfo &other : qv::entrypoints) {
        const operationcontrols others = controlsof(form, other.which);
        if (other.family == which.family && others.inputs == controls.inputs)
            group.push_back(others.button);
    }
    return group;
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
    QWidget *target = starter;
    // The next enabled control of its group in the tab order, round to the
    // starter again.
    for (const qv::entrypointinfo &info : qv::entrypoints) {
        const focusgroup group = groupof(*this, info);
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
