// SPDX-License-Identifier: GPL-3.0-or-later
// The program's icon, read on a worker while the window is built: reading
// the 256-pixel picture (and finding its reader) takes the window's thread
// a millisecond or two.
#pragma once

namespace windowicon {

// Starts reading it; needs the application object.
void prepare();
// Makes it every window's icon, waiting for the reading if need be.
void apply();

} // namespace windowicon
