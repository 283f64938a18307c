// SPDX-License-Identifier: GPL-3.0-or-later
// The window's enabled states as one table: each control that
// refreshcontrols sets, in its order, with the rule that enables it. setbusy
// locks them in the same order, all but the one whose rule is the callback.
#pragma once

#include "qorvexentrypoints.h"

#include <vector>

class QPushButton;
class QWidget;
class TForm1;

enum class enablerule
{
    always,
    // Edit1's text names an existing file.
    edit1file,
    // Edit3's text names an encoded file.
    edit3encoded,
    // Edit2's text names an existing file.
    edit2file,
    // Memo1 holds text.
    memo1text,
    // Memo2 and resultbuffer both hold something.
    decodeinputs,
    // CheckBox1 is checked: Cancel, the one control a running call leaves on.
    callbackon
};

struct controlrule
{
    QWidget *control;
    enablerule rule;
};

std::vector<controlrule> controlrules(const TForm1 &form);

// What the window gives one entry point of the list: the button that starts
// it, its handler, the rule that enables the button, and the inputs that
// focus stays among around it, with the buttons of the same family that share
// them.
struct operationcontrols
{
    QPushButton *button;
    void (TForm1::*handler)();
    enablerule rule;
    std::vector<QWidget *> inputs;
};

// A switch over the list with no default: an entry point added to
// qorvexentrypoints.h does not compile until it has its row here.
operationcontrols controlsof(const TForm1 &form, qv::entrypoint which);
