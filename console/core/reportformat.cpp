// SPDX-License-Identifier: GPL-3.0-or-later
#include "reportformat.h"

namespace core {

std::string headerline(operation which)
{
    const reportformat &report = reportof(which);
    // Encode File gives 26 + 1 + 11 + 1 + 23 = 62 characters.
    std::string line(static_cast<size_t>(report.before), '=');
    line += ' ';
    line += report.name;
    line += ' ';
    line.append(static_cast<size_t>(report.after), '=');
    return line;
}

std::string sizeline(operation which, int64_t size)
{
    std::string line(reportof(which).sizelabel);
    line += std::to_string(size);
    line += " Byte";
    return line;
}

std::string closingline(operation which)
{
    return std::string(static_cast<size_t>(reportof(which).closinglength), '=');
}

std::string nameline(std::string_view label, std::string_view name)
{
    std::string line(label);
    line += '"';
    line += name;
    line += '"';
    return line;
}

std::string timeline(int64_t elapsed)
{
    return "Time: " + std::to_string(elapsed) + " ms";
}

std::string cancelledline(uint64_t done, uint64_t total)
{
    return "The call was cancelled with " + std::to_string(done) + " of " + std::to_string(total) +
           " Byte done.";
}

} // namespace core
