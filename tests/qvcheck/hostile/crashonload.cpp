// SPDX-License-Identifier: GPL-3.0-or-later
// Crashes as it is loaded, before any call: whoever loads it dies.
#include "onload.h"

namespace {
// Read at run time, so that the compiler cannot see the store is to null
// and drop it as undefined.
int *volatile nowhere = nullptr;
} // namespace

void hostile::onload()
{
    *nowhere = 1;
}
