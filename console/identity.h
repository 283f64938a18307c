// SPDX-License-Identifier: GPL-3.0-or-later
// The program's names as the desktop knows them: the application name, which
// Qt gives the window as its class (WM_CLASS) and the desktop entry names in
// StartupWMClass; the version; and the desktop entry's own name, the window's
// app id on Wayland. Set before anything reads them.
#pragma once

namespace identity {

void apply();

} // namespace identity
