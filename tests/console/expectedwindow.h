// SPDX-License-Identifier: GPL-3.0-or-later
// What the window's tests expect of its controls, written down once: which
// inputs enable each control that the refresh sets, which one a running
// call leaves on, and the keyboard's tab order. The walk below compares
// every widget of a window with these.
#pragma once

#include <QLatin1String>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace expectedwindow {

using namespace Qt::Literals::StringLiterals;

// The inputs that a state of the window makes usable, as flags.
inline constexpr int none = 0;
// Edit1's text names an existing file.
inline constexpr int edit1file = 1 << 0;
// Edit3's text names an encoded file.
inline constexpr int edit3encoded = 1 << 1;
// Edit2's text names an existing file.
inline constexpr int edit2file = 1 << 2;
inline constexpr int memo1text = 1 << 3;
inline constexpr int memo2text = 1 << 4;
// resultbuffer holds something.
inline constexpr int result = 1 << 5;
// CheckBox1 is checked.
inline constexpr int callback = 1 << 6;

// A control is enabled while every input it needs is usable; one that needs
// none is always enabled.
struct rule
{
    const char *control;
    int needs;
};

// clang-format off
inline constexpr rule rules[] = {
    {"CheckBox1", none},
    {"Edit1", none},
    {"Button9", none},
    {"Edit3", none},
    {"Button1", edit1file},
    {"Edit4", none},
    {"Button4", edit3encoded},
    {"Edit2", none},
    {"Button10", none},
    {"Button2", edit2file},
    {"Button5", memo1text},
    {"Button6", memo2text | result},
    {"Button7", memo1text},
    {"Button8", memo2text | result},
    {"Button3", callback},
};
// clang-format on

// While a call runs the controls above are locked, all but Cancel, which
// stays on while the call has the callback.
inline constexpr const char *cancel = "Button3";

// Tab goes from each to the next and from the last back to the first: the
// controls of the design and the password's eye after Edit4.
inline constexpr const char *taborder[] = {
    "Edit1",   "Edit3",   "Edit4",     "revealbutton", "Edit2",    "Button1", "Button2",
    "Button3", "Button4", "Memo1",     "Button5",      "Memo2",    "Button6", "Button7",
    "Button8", "Memo3",   "CheckBox1", "Button9",      "Button10",
};

inline QStringList tabnames()
{
    QStringList all;
    for (const char *name : taborder)
        all << QLatin1String(name);
    return all;
}

enum class phase
{
    idle,
    busy
};

inline bool enabled(const rule &each, int state, phase now)
{
    if (now == phase::busy)
        return QLatin1String(each.control) == QLatin1String(cancel) && (state & callback);
    return (state & each.needs) == each.needs;
}

// The rule of the control that is widget or holds it, if any.
inline const rule *governing(const QWidget *widget, const QWidget &form)
{
    for (const QWidget *at = widget; at && at != &form; at = at->parentWidget())
        for (const rule &each : rules)
            if (at->objectName() == QLatin1String(each.control))
                return &each;
    return nullptr;
}

// Where the window differs from what the rules give for state: a control of
// the rules missing or found twice, and every widget in the window whose
// enabled state is not the one of the control that holds it (enabled, for
// one that no rule governs), joined by "; ". Empty when the window is as
// expected. Windows of their own that the form owns, as its file dialog and
// its boxes, are not part of it.
inline QString mismatches(const QWidget &form, int state, phase now)
{
    QStringList found;
    for (const rule &each : rules) {
        const qsizetype count = form.findChildren<QWidget *>(QLatin1String(each.control)).size();
        if (count != 1)
            found << QLatin1String(each.control) + u": "_s + QString::number(count) + u" widgets"_s;
    }
    const auto expected = [&form, state, now](const QWidget *widget) {
        const rule *governed = governing(widget, form);
        return !governed || enabled(*governed, state, now);
    };
    const auto differs = [&](const QWidget *widget) {
        return widget != &form && widget->isEnabled() != expected(widget);
    };
    for (const QWidget *widget : form.findChildren<QWidget *>()) {
        // A widget inside one that differs only follows it.
        if (widget->window() != &form || !differs(widget) || differs(widget->parentWidget()))
            continue;
        const QString name = widget->objectName().isEmpty()
                                 ? QLatin1String(widget->metaObject()->className()) + u" in "_s +
                                       widget->parentWidget()->objectName()
                                 : widget->objectName();
        // A control that the design gained shows where its rule belongs.
        const QString unruled =
            governing(widget, form) ? QString() : u" (no rule for it in tests/console/expectedwindow.h)"_s;
        found << name + (expected(widget) ? u" disabled"_s : u" enabled"_s) + unruled;
    }
    return found.join(u"; "_s);
}

// The controls of the rules that are enabled now, in the rules' order; one
// that the window lacks shows as missing, so that no comparison passes.
inline QString enabledcontrols(const QWidget &form)
{
    QStringList on;
    for (const rule &each : rules) {
        const auto *control = form.findChild<QWidget *>(QLatin1String(each.control));
        if (!control)
            on << QLatin1String(each.control) + u" missing"_s;
        else if (control->isEnabled())
            on << control->objectName();
    }
    return on.join(u' ');
}

} // namespace expectedwindow
