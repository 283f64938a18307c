// SPDX-License-Identifier: GPL-3.0-or-later
// Kills the process that started the one calling it.
#include "hostile.h"

#include <csignal>
#include <unistd.h>

void hostile::duringcall()
{
    kill(getppid(), SIGKILL);
}
