// The program's command line: --help, --version and the options that Qt's
// application takes for every program (-style, -platform, -reverse, ...).
// Any other argument is refused, so that a mistyped option never starts the
// window.
#pragma once

namespace commandline {

// What main does next: start the window, or end with this exit code.
inline constexpr int startwindow = -1;

// Reads the arguments once the application's name and version are set,
// without a display. With none, or with Qt's options only, it returns
// startwindow; otherwise it prints the help, the version or the error and
// returns the exit code: 0, or 2 for a usage error.
int handle(int argc, char *argv[]);

// After the application has taken out the options it knows: startwindow when
// nothing is left, else the usage error for the first argument that Qt did
// not take (an option of another platform's, such as -display on Windows).
int leftover(int argc, char *argv[]);

} // namespace commandline
