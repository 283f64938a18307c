// SPDX-License-Identifier: GPL-3.0-or-later
// Opens Qt's file dialog wide enough for its detail view: a file's name, a
// size such as "97.5 KiB", its type and a long date each whole, in the
// dialog's font and the system's locale.
#pragma once

class QFileDialog;

namespace filedialogfit {

// Each time the dialog is shown, before it is drawn: widens the detail
// view's columns to their longest usual texts and the dialog to show them
// all, never beyond the screen's free area. A native dialog has no such view
// and is left alone.
void install(QFileDialog &dialog);

} // namespace filedialogfit
