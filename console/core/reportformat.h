// The report block that every operation appends to the log, without Qt: one
// table of the seven operations (their header, size line and closing line)
// and the builders of the lines (reportformat.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace core {

enum class operation
{
    encodefile,
    deletefile,
    decodefile,
    encodestream,
    decodestream,
    encodememory,
    decodememory
};

struct reportformat
{
    // The header: before "=", a blank, the name, a blank, after "=".
    std::string_view name;
    int before;
    int after;
    // The size line: the label, the size in decimal, " Byte".
    std::string_view sizelabel;
    // The last line of the block: that many "=".
    int closinglength;
};

// In the order of the enumeration. The widths differ from one operation to
// the next, and the log keeps them as they have always been.
inline constexpr auto reports = std::to_array<reportformat>({
    {"Encode File", 26, 23, "FileSize: ", 58},
    {"Delete File", 25, 24, "FileSize: ", 59},
    {"Decode File", 25, 25, "FileSize: ", 58},
    {"Encode Stream", 26, 23, "Stream Size: ", 60},
    {"Decode Stream", 26, 23, "Stream Size: ", 60},
    {"Encode Memory", 26, 23, "Memory Size: ", 60},
    {"Decode Memory", 26, 23, "Memory Size: ", 60},
});
static_assert(reports.size() == static_cast<size_t>(operation::decodememory) + 1);

constexpr const reportformat &reportof(operation which)
{
    return reports.at(static_cast<size_t>(which));
}

std::string headerline(operation which);
// Digits not grouped, a minus sign when negative.
std::string sizeline(operation which, int64_t size);
std::string closingline(operation which);
// A name line: the label, a quote, the name as it is, a quote.
std::string nameline(std::string_view label, std::string_view name);
// The elapsed milliseconds of the call.
std::string timeline(int64_t elapsed);

} // namespace core
