// SPDX-License-Identifier: GPL-3.0-or-later
#include "cases.h"

#include <cctype>
#include <stdexcept>

namespace qvcheck {

// Four full records and a short last one: enough for a flip in the first
// and the last record and for progress calls between the ends.
const bytes &context::plainsample()
{
    if (!plain)
        plain = content(4 * chunk + 100, 7);
    return *plain;
}

const bytes &context::encodedsample()
{
    if (!encoded) {
        memorystream in(plainsample()), out;
        qv_stream *input = &in, *output = &out;
        const int32_t rc = qv.encodeStream_qv(&input, &output, password.c_str(), nullptr);
        if (rc != QV_SUCCESS)
            throw std::runtime_error("encodeStream_qv gave " + code(rc) + " making the input");
        encoded = std::move(out.bytes);
    }
    return *encoded;
}

std::string code(int64_t rc)
{
    return std::to_string(rc);
}

std::string idof(std::string_view entrypointname)
{
    std::string id(entrypointname.substr(0, entrypointname.rfind("_qv")));
    for (char &c : id)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return id;
}

void addexports(std::vector<testcase> &table)
{
    for (std::string_view name : entrypointnames())
        table.push_back({"export." + idof(name),
                         "export " + std::string(name),
                         "found",
                         {name},
                         "",
                         [](context &) {
                             // Reached only when the function was found.
                             return observation{"found", "", ""};
                         },
                         {"call.exports"}});
}

} // namespace qvcheck
