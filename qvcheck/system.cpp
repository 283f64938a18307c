// SPDX-License-Identifier: GPL-3.0-or-later
// What both systems' halves of system.h share.
#include "system.h"

#include <algorithm>

namespace qvcheck::sys {

namespace {
// Set in the process that owns the report, cleared in its forked children.
bool orchestrating = false;
} // namespace

void becomeorchestrator()
{
    orchestrating = true;
}

void leaveorchestration()
{
    orchestrating = false;
}

bool isorchestrator()
{
    return orchestrating;
}

void received::add(const char *bytes, size_t count)
{
    total += count;
    if (text.size() < limit)
        text.append(bytes, std::min(count, limit - text.size()));
}

std::string received::shown() const
{
    if (total == text.size())
        return text;
    return text + "\n(" + std::to_string(total) + " bytes in all)";
}

} // namespace qvcheck::sys
