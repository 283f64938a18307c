// SPDX-License-Identifier: GPL-3.0-or-later
// The program's command line: --help and --version, and the options Qt's
// application object takes for itself (-style, -platform, -reverse and the
// rest). Any other argument is refused, so that a mistyped option never
// starts the window.
#pragma once

namespace commandline {

// What main does next: start the window, or end with this exit code.
inline constexpr int startwindow = -1;

// Reads the arguments once the application's name and version are set,
// before the application object exists: help and version need no display.
// With none, or only Qt's own, it returns startwindow; otherwise it prints
// the help, the version or the error and returns the exit code: 0, or 2 for
// a usage error.
int handle(int argc, char *argv[]);

// After the application has taken out the options it knows: startwindow when
// nothing is left, else the usage error for the first argument that Qt did
// not take (an option of another platform's, such as -display on Windows).
int leftover(int argc, char *argv[]);

} // namespace commandline
