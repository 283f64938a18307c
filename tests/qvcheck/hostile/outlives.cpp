// SPDX-License-Identifier: GPL-3.0-or-later
// Starts a process in every call that leaves the caller's session and
// outlives the call: nothing that ends the caller's group ends it.
#include "hostile.h"

#include <unistd.h>

void hostile::duringcall()
{
    if (fork() == 0) {
        setsid();
        for (;;)
            pause();
    }
}
