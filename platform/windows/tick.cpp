// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform.h"

#include <windows.h>

namespace platform {

int64_t tickcount()
{
    return static_cast<int64_t>(GetTickCount64());
}

} // namespace platform
