// SPDX-License-Identifier: GPL-3.0-or-later
// Crashes as it is loaded, before any call: whoever loads it dies.
#include "onload.h"

namespace {
// Read at run time, so that the compiler cannot see the store is to null
// and drop it as undefined.
int *volatile nowhere = nullptr;
} // namespace

// Out of the sanitizer's sight, which would end the process first, so that
// it crashes as a release build does.
__attribute__((no_sanitize_undefined)) void hostile::onload()
{
    *nowhere = 1;
}
