// SPDX-License-Identifier: GPL-3.0-or-later
#include "preloadfonts.h"

#ifndef _WIN32
#include <fontconfig/fontconfig.h>
#include <future>

namespace {

// Waited for at exit, so that the program never ends in the middle of it.
std::future<void> s_loaded;

} // namespace

void preloadfonts()
{
    // Qt's own FcInit then finds the configuration in place.
    s_loaded = std::async(std::launch::async, [] { FcInit(); });
}
#else
void preloadfonts() {}
#endif
