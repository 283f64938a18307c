#include "reportformat.h"

#include <array>

namespace core {

namespace {

// In the order of the enumeration. The widths differ from one operation to
// the next, and the log keeps them as they have always been.
constexpr std::array<reportformat, 7> reports{{
    {"Encode File", 26, 23, "FileSize: ", 58},
    {"Delete File", 25, 24, "FileSize: ", 59},
    {"Decode File", 25, 25, "FileSize: ", 58},
    {"Encode Stream", 26, 23, "Stream Size: ", 60},
    {"Decode Stream", 26, 23, "Stream Size: ", 60},
    {"Encode Memory", 26, 23, "Memory Size: ", 60},
    {"Decode Memory", 26, 23, "Memory Size: ", 60},
}};

} // namespace

const reportformat &reportof(operation which)
{
    return reports.at(static_cast<size_t>(which));
}

std::string headerline(operation which)
{
    const reportformat &report = reportof(which);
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

} // namespace core
