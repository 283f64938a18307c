// SPDX-License-Identifier: GPL-3.0-or-later
// refreshcontrols and setbusy, both driven by the one table of rules.
#include "Test1controls.h"

#include "Test1.h"
#include "Test1state.h"
#include "convert.h"
#include "memo.h"
#include "platform.h"
#include "textview.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>

std::vector<controlrule> controlrules(const TForm1 &form)
{
    using enum enablerule;
    return {
        {form.CheckBox1, always},     {form.Edit1, always},         {form.Button9, always},
        {form.Edit3, always},         {form.Button1, edit1file},    {form.Edit4, always},
        {form.Button4, edit3encoded}, {form.Edit2, always},         {form.Button10, always},
        {form.Button2, edit2file},    {form.Button5, memo1text},    {form.Button6, decodeinputs},
        {form.Button7, memo1text},    {form.Button8, decodeinputs}, {form.Button3, callbackon},
    };
}

bool TForm1::enabledby(enablerule rule)
{
    switch (rule) {
    case enablerule::always:
        return true;
    case enablerule::edit1file:
        return platform::fileexists(toutf8(Edit1->text()));
    case enablerule::edit3encoded:
        return isv4kfile(toutf16(Edit3->text()));
    case enablerule::edit2file:
        return platform::fileexists(toutf8(Edit2->text()));
    case enablerule::memo1text:
        return !Memo1->isempty();
    case enablerule::decodeinputs:
        return !Memo2->isempty() && !resultbuffer.isEmpty();
    case enablerule::callbackon:
        return CheckBox1->isChecked();
    }
    return false;
}

void TForm1::refreshcontrols()
{
    locked = false;
    for (const auto &[control, rule] : controlrules(*this))
        control->setEnabled(enabledby(rule));
    QCoreApplication::processEvents();
}

void TForm1::setbusy()
{
    locked = true;
    parkfocus();
    // Cancel stays usable exactly when the call gets the callback.
    for (const auto &[control, rule] : controlrules(*this))
        control->setEnabled(rule == enablerule::callbackon && CheckBox1->isChecked());
    QCoreApplication::processEvents();
}
