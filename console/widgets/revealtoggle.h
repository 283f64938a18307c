// SPDX-License-Identifier: GPL-3.0-or-later
// The eye at the end of the password box that shows or hides its text.
#pragma once

class QLineEdit;

namespace revealtoggle {

// Adds the toggle, the action "revealpassword" on the button "revealbutton",
// which follows the edit in the tab order. Its picture is drawn in the edit's
// text colour, and drawn again when the palette changes, so that it stays
// visible on a dark palette as on a light one.
void add(QLineEdit *edit);

} // namespace revealtoggle
