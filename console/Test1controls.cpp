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

operationcontrols controlsof(const TForm1 &form, qv::entrypoint which)
{
    using enum enablerule;
    using enum qv::entrypoint;
    const std::vector<QWidget *> fileinputs{form.Edit1, form.Edit3, form.Edit4, form.Button9};
    switch (which) {
    case encodefile_qv:
        return {form.Button1, &TForm1::Button1Click, edit1file, fileinputs};
    case decodefile_qv:
        return {form.Button4, &TForm1::Button4Click, edit3encoded, fileinputs};
    case deletefile_qv:
        return {form.Button2, &TForm1::Button2Click, edit2file, {form.Edit2, form.Button10}};
    case encodeStream_qv:
        return {form.Button5, &TForm1::Button5Click, memo1text, {}};
    case decodeStream_qv:
        return {form.Button6, &TForm1::Button6Click, decodeinputs, {}};
    case encodeMemory_qv:
        return {form.Button7, &TForm1::Button7Click, memo1text, {}};
    case decodeMemory_qv:
        return {form.Button8, &TForm1::Button8Click, decodeinputs, {}};
    }
    return {};
}

std::vector<controlrule> controlrules(const TForm1 &form)
{
    using enum enablerule;
    // The inputs and the choosers in the design's order, each entry point's
    // button in the list's, and Cancel last.
    std::vector<controlrule> rules{
        {form.CheckBox1, always}, {form.Edit1, always}, {form.Button9, always},  {form.Edit3, always},
        {form.Edit4, always},     {form.Edit2, always}, {form.Button10, always},
    };
    for (const qv::entrypointinfo &info : qv::entrypoints) {
        const operationcontrols controls = controlsof(form, info.which);
        rules.push_back({controls.button, controls.rule});
    }
    rules.push_back({form.Button3, callbackon});
    return rules;
}

bool TForm1::enabledby(enablerule rule)
{
    switch (rule) {
    case enablerule::always:
        return true;
    case enablerule::edit1file:
        // Looks at the disk at each call; the click handlers test again, as the file may have gone
        // since.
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
    // Reached only by a value outside the enumerators, which leaves the control disabled.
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
