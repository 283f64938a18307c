// SPDX-License-Identifier: GPL-3.0-or-later
// The clock the operations read into starttick and endtick around a library
// call: the platform's millisecond tick (GetTickCount64 on Windows), read
// through here so that tests can set the time instead of waiting for it.
#pragma once

#include <cstdint>
#include <functional>

namespace tickclock {

// Milliseconds since a fixed point, 64-bit.
int64_t now();

// While set, now() answers ticks() instead of the platform. An empty
// function reads the platform again.
void settickssource(std::function<int64_t()> ticks);

} // namespace tickclock
