// SPDX-License-Identifier: GPL-3.0-or-later
// Loaded modules that stay in the process until it ends, whatever unloads
// them meanwhile.
#pragma once

namespace qv {

// RTLD_NODELETE on the loaded module that holds address: a later dlclose
// leaves it mapped. False where that cannot be had, as in a program that
// holds the code itself.
bool keepresident(const void *address);

} // namespace qv
