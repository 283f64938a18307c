// The program's command line: --help and --version, nothing else. Any other
// argument is refused, so that a mistyped option never starts the window.
#pragma once

namespace commandline {

// What main does next: start the window, or end with this exit code.
inline constexpr int startwindow = -1;

// Reads the arguments once the application's name and version are set. With
// none it returns startwindow at once; otherwise it prints the help, the
// version or the error and returns the exit code: 0, or 2 for a usage error.
int handle(int argc, char *argv[]);

} // namespace commandline
