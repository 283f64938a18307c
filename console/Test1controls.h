// SPDX-License-Identifier: GPL-3.0-or-later
// The window's enabled states as one table: each control that
// refreshcontrols sets, in its order, with the rule that enables it. setbusy
// locks them in the same order, all but the one whose rule is the callback.
#pragma once

#include <vector>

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
