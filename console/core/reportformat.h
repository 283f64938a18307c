// SPDX-License-Identifier: GPL-3.0-or-later
// The report block that every operation appends to the log, without Qt: one
// table of the operations (their header, size line and closing line)
// and the builders of the lines (reportformat.cpp).
#pragma once

#include "qorvexentrypoints.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace core {

// The library's entry points (qorvexentrypoints.h) are the operations.
using operation = qv::entrypoint;

struct reportformat
{
    operation which;
    // The header: before "=", a blank, the name, a blank, after "=".
    std::string_view name;
    int before;
    int after;
    // The size line: the label, the size in decimal, " Byte".
    std::string_view sizelabel;
    // The last line of the block: that many "=".
    int closinglength;
};

// One row an entry point, in the list's order. The widths differ from one
// operation to the next, and the log keeps them as they have always been.
inline constexpr auto reports = std::to_array<reportformat>({
    {operation::encodefile_qv, "Encode File", 26, 23, "FileSize: ", 58},
    {operation::decodefile_qv, "Decode File", 25, 25, "FileSize: ", 58},
    {operation::deletefile_qv, "Delete File", 25, 24, "FileSize: ", 59},
    {operation::encodeStream_qv, "Encode Stream", 26, 23, "Stream Size: ", 60},
    {operation::decodeStream_qv, "Decode Stream", 26, 23, "Stream Size: ", 60},
    {operation::encodeMemory_qv, "Encode Memory", 26, 23, "Memory Size: ", 60},
    {operation::decodeMemory_qv, "Decode Memory", 26, 23, "Memory Size: ", 60},
});

// An entry point without its row fails here, the compiler naming it as
// which in the instantiation of hasreport.
template <operation which> constexpr bool hasreport()
{
    static_assert(std::ranges::find(reports, which, &reportformat::which) != reports.end(),
                  "add a row for this entry point to reports in console/core/reportformat.h");
    return true;
}
template <size_t... index> constexpr bool everyreported(std::index_sequence<index...>)
{
    return (hasreport<qv::entrypoints[index].which>() && ...);
}
static_assert(everyreported(std::make_index_sequence<qv::entrypoints.size()>()));
static_assert(std::ranges::equal(reports, qv::entrypoints, {}, &reportformat::which,
                                 &qv::entrypointinfo::which),
              "reports in console/core/reportformat.h: one row an entry point, in the list's order");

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
// A call the user stopped: how many of its bytes it had done.
std::string cancelledline(uint64_t done, uint64_t total);

} // namespace core
