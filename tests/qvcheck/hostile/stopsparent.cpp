// SPDX-License-Identifier: GPL-3.0-or-later
// Stops the process that started the one calling it, which then waits for
// good for a child that has long ended.
#include "hostile.h"

#include <csignal>
#include <unistd.h>

void hostile::duringcall()
{
    kill(getppid(), SIGSTOP);
}
