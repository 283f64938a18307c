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
    constexpr size_t length = 3224418;
    std::string text;
    // The converter asks for the worst case of a line before it cuts.
    text.reserve(length + 3 * linelength);
    char16_t line[linelength];
    int units = 0; // in line
    bool first = true;
    const auto addline = [&] {
        if (!first)
            text += "\r\n";
        first = false;
        platform::appendutf8(text, {line, static_cast<size_t>(units)});
    };
    unsigned int c = firstcharacter;
    int at = 0; // characters in the line so far, counted across a wrap
    for (int i = 0; i < repetitions; ++i) {
        line[units++] = static_cast<char16_t>(c);
        ++c;
        ++at;
        if (at > linelength - 1) {
            addline();
            units = 0;
            at = 0;
        }
        if (c > lastcharacter) {
            // at goes on: the line after a wrap ends early.
            c = firstcharacter;
            addline();
            units = 0;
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
