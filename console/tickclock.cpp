// SPDX-License-Identifier: GPL-3.0-or-later
#include "tickclock.h"

#include "platform.h"

#include <utility>

namespace tickclock {
namespace {

std::function<int64_t()> s_ticks;

} // namespace

int64_t now()
{
    return s_ticks ? s_ticks() : platform::tickcount();
}

void settickssource(std::function<int64_t()> ticks)
{
    s_ticks = std::move(ticks);
}

} // namespace tickclock
