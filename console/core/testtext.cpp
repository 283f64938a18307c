// SPDX-License-Identifier: GPL-3.0-or-later
#include "testtext.h"

#include "platform.h"

namespace core {
namespace {

constexpr int linelength = 36;
constexpr unsigned int firstcharacter = 33, lastcharacter = 0xFFFC;

} // namespace

std::string testtext()
{
    constexpr int repetitions = 1067008;
    std::string text;
    text.reserve(3224418);
    std::u16string line;
    bool first = true;
    const auto addline = [&] {
        if (!first)
            text += "\r\n";
        first = false;
        text += platform::utf16toutf8(line);
        line.clear();
    };
    unsigned int c = firstcharacter;
    int n = 0;
    for (int i = 0; i < repetitions; ++i) {
        line += static_cast<char16_t>(c);
        ++c;
        ++n;
        if (n > linelength - 1) {
            addline();
            n = 0;
        }
        if (c > lastcharacter) {
            // n goes on: the line after a wrap ends early.
            c = firstcharacter;
            addline();
        }
    }
    return text;
}

int testtextrunlines()
{
    constexpr int characters = lastcharacter - firstcharacter + 1;
    return (characters + linelength - 1) / linelength;
}

} // namespace core
