// SPDX-License-Identifier: GPL-3.0-or-later
// A library that works as the stand-in does but for one hostile thing,
// which its own small unit defines: qvcheck must give it a verdict and
// keep its report, whatever that thing does to the process around it.
#pragma once

namespace hostile {

// Done at the start of every call, before the stand-in's work.
void duringcall();

} // namespace hostile
