// SPDX-License-Identifier: GPL-3.0-or-later
// The font configuration, read on a worker thread while Qt starts.
#pragma once

// fontconfig's configuration files and font caches take several
// milliseconds to read, more with many fonts installed, and the window's
// first text would wait for them; started first, they are loaded by then.
// Nothing to do on Windows.
void preloadfonts();
