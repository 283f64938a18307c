// SPDX-License-Identifier: GPL-3.0-or-later
// The last close of a large file that has lost its name frees its blocks,
// and the closing thread pays for it: about 0.2 s a GiB on tmpfs, and the
// wait for pages still on their way to a disk. A cancelled call should not
// wait for that.
#pragma once

namespace qv {

// Closes the handle of a file that has no name any more. One that holds at
// least largefile bytes is closed on a thread of its own, which outlives
// the call; then the library pins itself in the process, so that unloading
// it cannot take the code from under that thread. Where neither works out,
// and for a smaller file, the handle is closed before this returns.
void closelater(int handle);

inline constexpr long long largefile = 64ll << 20;

} // namespace qv
