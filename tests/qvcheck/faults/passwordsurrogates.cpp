// SPDX-License-Identifier: GPL-3.0-or-later
// A password's unpaired surrogates are left out instead of counting as
// U+FFFD.
#include "fault.h"

namespace {
std::u16string paired(const std::u16string &password)
{
    const auto high = [](char16_t c) { return c >= 0xD800 && c < 0xDC00; };
    const auto low = [](char16_t c) { return c >= 0xDC00 && c < 0xE000; };
    std::u16string out;
    // A high unit counts as paired only when a low one follows directly, so D800 D800 DC00 loses
    // just its first unit. A high unit at the end or a low one on its own matches neither branch
    // and is dropped.
    for (size_t i = 0; i < password.size(); ++i)
        if (high(password[i]) && i + 1 < password.size() && low(password[i + 1])) {
            out += password.substr(i, 2);
            ++i;
        } else if (!high(password[i]) && !low(password[i])) {
            out += password[i];
        }
    return out;
}

struct thisbuild
{
    QORVEX_FAULT_CALL { return fault::withpassword<which>(paired, forward, arguments...); }
};
} // namespace

QORVEX_FAULT_EXPORTS()
