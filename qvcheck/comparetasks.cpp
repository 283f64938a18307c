// SPDX-License-Identifier: GPL-3.0-or-later
#include "comparetasks.h"
#include "operations.h"
#include "options.h"

#include <charconv>
#include <cstdio>
#include <stdexcept>

namespace qvcheck {

namespace {

constexpr const char *kindnames[] = {"encode", "decode", "time"};
constexpr qv::family families[] = {qv::family::file, qv::family::stream, qv::family::memory};

// The same plain input on both builds.
bytes plainof(size_t size)
{
    return content(size, 0xC0DE + size);
}

// What the call produced: a file operation's lies in the destination file.
bytes producedby(context &c, qv::family family, callresult &result)
{
    switch (family) {
    case qv::family::file:
        return readfile(c.file("destination"));
    case qv::family::stream:
    case qv::family::memory:
        return std::move(result.output);
    }
    throw std::logic_error("a family outside the list");
}

std::string timed(context &c, const comparetask &t)
{
    const bytes plain = plainof(t.bytes);
    // The first call of a process pays for what the library sets up once (the
    // libraries it loads, their initialisation): made before the timed ones,
    // so that each row times the calls alone.
    if (c.qv.encodeMemory_qv)
        invoke(c, qv::entrypoint::encodeMemory_qv, {}, nullptr);
    callresult encoding = invoke(c, entrypointof(t.family, qv::direction::encode), plain, nullptr);
    if (encoding.rc != QV_SUCCESS)
        return "failed: encode gave " + code(encoding.rc);
    const bytes encoded = producedby(c, t.family, encoding);
    std::error_code ignored;
    std::filesystem::remove(c.file("destination"), ignored);
    callresult decoding = invoke(c, entrypointof(t.family, qv::direction::decode), encoded, nullptr);
    if (decoding.rc != QV_SUCCESS)
        return "failed: decode gave " + code(decoding.rc);
    if (const std::string same = compared(producedby(c, t.family, decoding), plain); same != "same bytes")
        return "failed: decoded, but " + same;
    char text[64];
    std::snprintf(text, sizeof text, "%.9g %.9g", encoding.seconds, decoding.seconds);
    return text;
}

} // namespace

qv::entrypoint entrypointof(qv::family family, qv::direction direction)
{
    for (const qv::entrypointinfo &info : qv::entrypoints)
        if (info.family == family && info.direction == direction)
            return info.which;
    // A pair that the list does not have: no other operation stands in for it.
    throw std::logic_error(std::string("no entry point does ") + familyname(family) + " of this direction");
}

const char *familyname(qv::family family)
{
    // No default: a family that the list gains stops the build here.
    switch (family) {
    case qv::family::file:
        return "file";
    case qv::family::stream:
        return "stream";
    case qv::family::memory:
        return "memory";
    }
    throw std::logic_error("a family outside the list");
}

std::string comparetask::text() const
{
    return std::string(kindnames[int(what)]) + " " + familyname(family) + " " + std::to_string(bytes) + " " +
           reinterpret_cast<const char *>(exchange.u8string().c_str());
}

std::optional<comparetask> comparetask::parse(const std::string &text)
{
    // "kind family bytes path", the path to the end, blanks and all.
    const size_t first = text.find(' '), second = text.find(' ', first + 1),
                 third = text.find(' ', second + 1);
    if (third == std::string::npos)
        return std::nullopt;
    comparetask t{};
    bool known = false;
    for (int k = 0; k < 3; ++k)
        if (text.compare(0, first, kindnames[k]) == 0) {
            t.what = kind(k);
            known = true;
        }
    bool family = false;
    for (const qv::family f : families)
        if (text.compare(first + 1, second - first - 1, familyname(f)) == 0) {
            t.family = f;
            family = true;
        }
    const auto [stop, fault] = std::from_chars(text.data() + second + 1, text.data() + third, t.bytes);
    if (!known || !family || fault != std::errc() || stop != text.data() + third)
        return std::nullopt;
    t.exchange = pathfromutf8(std::string_view(text).substr(third + 1));
    return t;
}

std::string runtask(context &c, const comparetask &t)
{
    switch (t.what) {
    case comparetask::kind::encode: {
        callresult r = invoke(c, entrypointof(t.family, qv::direction::encode), plainof(t.bytes), nullptr);
        if (r.rc == QV_SUCCESS)
            writefile(t.exchange, producedby(c, t.family, r));
        return code(r.rc);
    }
    case comparetask::kind::decode: {
        const bytes plain = plainof(t.bytes);
        callresult r =
            invoke(c, entrypointof(t.family, qv::direction::decode), readfile(t.exchange), nullptr);
        return r.rc == QV_SUCCESS ? code(r.rc) + ", " + compared(producedby(c, t.family, r), plain)
                                  : code(r.rc);
    }
    case comparetask::kind::time:
        return timed(c, t);
    }
    return "failed: no such task";
}

} // namespace qvcheck
