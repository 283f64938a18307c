// SPDX-License-Identifier: GPL-3.0-or-later
#include "fuzzinputs.h"

#include "qorvex.h"
#include "seal.h"

#include <algorithm>
#include <set>
#include <sstream>

namespace qvcheck::fuzzing {

namespace {

struct targetnames
{
    const char *entrypoint;
    const char *suffix;
};
// In the order of the enumeration.
constexpr targetnames names[] = {
    {"decodefile_qv", "file"}, {"decodeStream_qv", "stream"}, {"decodeMemory_qv", "memory"}};

} // namespace

const char *entrypointof(target to)
{
    return names[size_t(to)].entrypoint;
}

const char *suffixof(target to)
{
    return names[size_t(to)].suffix;
}

std::string structure::serialised() const
{
    std::string text = std::to_string(prefix) + " " + std::to_string(record) + " " + std::to_string(tag);
    for (const size_t at : fields)
        text += " " + std::to_string(at);
    return text;
}

structure structure::parsed(const std::string &text)
{
    structure seen;
    std::istringstream in(text);
    in >> seen.prefix >> seen.record >> seen.tag;
    for (size_t at; in >> at;)
        seen.fields.push_back(at);
    return seen;
}

std::vector<uint64_t> boundaries(const structure &seen, uint64_t size)
{
    std::set<uint64_t> at{0, QV_FILEHEADER_LENGTH, QV_MINIMUM_ENCODED_SIZE};
    if (seen.record > 0)
        for (uint64_t end = seen.prefix; end < size; end += seen.record)
            at.insert(end);
    if (seen.tag > 0 && size > seen.tag)
        at.insert(size - seen.tag);
    if (size > 0)
        at.insert(size - 1);
    std::vector<uint64_t> inside;
    for (const uint64_t cut : at)
        if (cut < size)
            inside.push_back(cut);
    return inside;
}

std::vector<size_t> fieldsof(const std::vector<sample> &encodings)
{
    std::vector<const bytes *> seen;
    size_t shortest = SIZE_MAX;
    for (const sample &s : encodings)
        if (s.to != target::memory) {
            seen.push_back(&s.data);
            shortest = std::min(shortest, s.data.size());
        }
    std::vector<size_t> fields;
    if (seen.size() < 2)
        return fields;
    const size_t end = std::min<size_t>(shortest, QV_MINIMUM_ENCODED_SIZE);
    for (size_t at = QV_FILEHEADER_LENGTH; at + 4 <= end; at += 4) {
        const uint32_t value = format::get32(*seen.front(), at);
        if (value != 0 && std::all_of(seen.begin(), seen.end(),
                                      [&](const bytes *data) { return format::get32(*data, at) == value; }))
            fields.push_back(at);
    }
    return fields;
}

namespace {

std::string number(uint64_t n)
{
    return std::to_string(n);
}

sample flipped(const sample &s, size_t at, unsigned bit)
{
    sample out{s.to, s.data, "bit " + number(bit) + " of byte " + number(at) + " flipped in " + s.how};
    out.data[at] ^= uint8_t(1u << bit);
    return out;
}

sample cut(const sample &s, uint64_t size, const char *where = nullptr)
{
    sample out{s.to, bytes(s.data.begin(), s.data.begin() + std::ptrdiff_t(size)),
               "cut to " + number(size) + " bytes" + (where ? std::string(" (") + where + ")" : "") +
                   " from " + s.how};
    return out;
}

sample appended(const sample &s, const bytes &extra)
{
    sample out{s.to, s.data, number(extra.size()) + " bytes appended to " + s.how};
    out.data.insert(out.data.end(), extra.begin(), extra.end());
    return out;
}

sample run(const sample &s, size_t at, size_t length, uint8_t value)
{
    sample out{s.to, s.data,
               number(length) + " bytes from " + number(at) + " set to " + number(value) + " in " + s.how};
    std::fill_n(out.data.begin() + std::ptrdiff_t(at), std::min(length, out.data.size() - at), value);
    return out;
}

sample field(const sample &s, size_t at, uint32_t value)
{
    sample out{s.to, s.data,
               "the 32-bit field at " + number(at) + " set to " + number(value) + " in " + s.how};
    format::put32(out.data, at, value);
    return out;
}

// A header mutation made whole again: the checksum fits the changed bytes.
sample resealed(sample s)
{
    format::reseal(s.data);
    s.how = "sealed again: " + s.how;
    return s;
}

sample sealedfield(const sample &s, const format::field &f, uint32_t value)
{
    sample out{s.to, s.data,
               std::string(f.name) + " (at " + number(f.offset) + ") set to " + number(value) + " in " +
                   s.how};
    format::put32(out.data, f.offset, value);
    return resealed(std::move(out));
}

// The header's parts other than its fields, each changed in its first byte.
struct headerpart
{
    const char *name;
    size_t offset;
};
constexpr headerpart headerparts[] = {{"the header text", 0},
                                      {"the salt", format::saltoffset},
                                      {"the zero bytes", format::zerooffset},
                                      {"the last zero byte", format::authenticatoroffset - 1},
                                      {"the authenticator", format::authenticatoroffset}};

sample sealedpart(const sample &s, const headerpart &part)
{
    sample out{s.to, s.data,
               std::string(part.name) + " (byte " + number(part.offset) + ") changed in " + s.how};
    out.data[part.offset] ^= 0x01;
    return resealed(std::move(out));
}

// The start of a and the rest of b from the same offset: two encodings'
// parts that each authenticate on their own.
sample spliced(const sample &a, const sample &b, size_t at)
{
    sample out{a.to, bytes(a.data.begin(), a.data.begin() + std::ptrdiff_t(at)),
               "the first " + number(at) + " bytes of " + a.how + " before the rest of " + b.how};
    out.data.insert(out.data.end(), b.data.begin() + std::ptrdiff_t(at), b.data.end());
    return out;
}

// Full records of s, from the guessed layout.
uint64_t records(const structure &seen, const sample &s)
{
    return seen.record == 0 || s.data.size() < seen.prefix ? 0 : (s.data.size() - seen.prefix) / seen.record;
}

sample repeated(const sample &s, const structure &seen, uint64_t index)
{
    const auto from = std::ptrdiff_t(seen.prefix + index * seen.record);
    sample out{s.to, s.data, "record " + number(index) + " repeated in " + s.how};
    out.data.insert(out.data.begin() + from + std::ptrdiff_t(seen.record), s.data.begin() + from,
                    s.data.begin() + from + std::ptrdiff_t(seen.record));
    return out;
}

sample swapped(const sample &s, const structure &seen, uint64_t index)
{
    const auto from = std::ptrdiff_t(seen.prefix + index * seen.record);
    const auto length = std::ptrdiff_t(seen.record);
    sample out{s.to, s.data,
               "records " + number(index) + " and " + number(index + 1) + " swapped in " + s.how};
    std::swap_ranges(out.data.begin() + from, out.data.begin() + from + length,
                     out.data.begin() + from + length);
    return out;
}

} // namespace

std::vector<std::function<sample()>> structural(const std::vector<sample> &seeds, const structure &seen)
{
    std::vector<std::vector<std::function<sample()>>> each(seeds.size());
    for (size_t n = 0; n < seeds.size(); ++n) {
        const sample &s = seeds[n];
        std::vector<std::function<sample()>> &made = each[n];
        const uint64_t size = s.data.size();
        if (s.to == target::memory) {
            // Lengths and bytes only: any bytes are a memory encoding.
            for (const uint64_t length : {uint64_t(0), uint64_t(1), size / 2, size > 0 ? size - 1 : 0})
                if (length < size)
                    made.push_back([&s, length] { return cut(s, length); });
            made.push_back([&s] { return appended(s, bytes(4096, 0xA5)); });
            continue;
        }
        for (const uint64_t at : boundaries(seen, size)) {
            const char *where =
                at == QV_FILEHEADER_LENGTH              ? "the header's end"
                : at == QV_MINIMUM_ENCODED_SIZE         ? "the minimum size"
                : seen.tag > 0 && at == size - seen.tag ? "before the last tag"
                : seen.record > 0 && at >= seen.prefix && (at - seen.prefix) % seen.record == 0
                    ? "a record boundary"
                    : nullptr;
            made.push_back([&s, at, where] { return cut(s, at, where); });
        }
        // The last record's tag and body, the first record's start, the
        // header, the bytes between the header and the records.
        for (const uint64_t at :
             {size - 1, seen.tag > 0 ? size - seen.tag - 1 : size / 2, seen.prefix, uint64_t(0),
              uint64_t(QV_FILEHEADER_LENGTH), uint64_t(QV_MINIMUM_ENCODED_SIZE - 1)})
            if (at < size)
                made.push_back([&s, at] { return flipped(s, at, 0); });
        for (const size_t at : seen.fields) {
            const uint32_t value = format::get32(s.data, at);
            for (const uint32_t changed :
                 {value + 1, value - 1, value * 2, value / 2, uint32_t(0), ~uint32_t(0)})
                made.push_back([&s, at, changed] { return field(s, at, changed); });
        }
        made.push_back([&s] { return appended(s, bytes(1, 0)); });
        if (seen.tag > 0)
            made.push_back([&s, &seen] { return appended(s, bytes(seen.tag, 0)); });
        made.push_back([&s] { return appended(s, s.data); });
        for (uint64_t i = 0; i < records(seen, s); ++i)
            made.push_back([&s, &seen, i] { return repeated(s, seen, i); });
        for (uint64_t i = 0; i + 1 < records(seen, s); ++i)
            made.push_back([&s, &seen, i] { return swapped(s, seen, i); });
        // Another encoding's records behind this one's prefix.
        for (const sample &other : seeds)
            if (&other != &s && other.to != target::memory && seen.prefix > 0 &&
                other.data.size() > seen.prefix && size >= seen.prefix)
                made.push_back([&s, &other, &seen] { return spliced(s, other, seen.prefix); });
        // Behind the checksum: the first file and stream encodings' headers.
        const bool first = std::none_of(seeds.begin(), seeds.begin() + std::ptrdiff_t(n),
                                        [&](const sample &earlier) { return earlier.to == s.to; });
        if (seen.resealing && first && size >= format::prefixlength) {
            for (const format::field &f : format::fields)
                for (const uint32_t value : format::valuesfor(f, s.data))
                    made.push_back([&s, &f, value] { return sealedfield(s, f, value); });
            for (const headerpart &part : headerparts)
                made.push_back([&s, &part] { return sealedpart(s, part); });
        }
    }
    // A seed's first mutations, those at its ends, come early in any run.
    size_t total = 0, longest = 0;
    for (const auto &made : each) {
        total += made.size();
        longest = std::max(longest, made.size());
    }
    std::vector<std::function<sample()>> all;
    all.reserve(total);
    for (size_t round = 0; round < longest; ++round)
        for (const auto &made : each)
            if (round < made.size())
                all.push_back(made[round]);
    return all;
}

sample mutated(const std::vector<sample> &seeds, const structure &seen, generator &random)
{
    auto below = [&](uint64_t n) {
        return n == 0 ? 0 : std::uniform_int_distribution<uint64_t>(0, n - 1)(random);
    };
    // Files and streams carry the promises; memory only has to survive.
    const uint64_t pick = below(100);
    const target to = pick < 45 ? target::file : pick < 85 ? target::stream : target::memory;
    std::vector<const sample *> of;
    for (const sample &s : seeds)
        if (s.to == to)
            of.push_back(&s);
    if (of.empty())
        for (const sample &s : seeds)
            of.push_back(&s);
    sample out = *of[below(of.size())];
    if (seen.resealing && out.to != target::memory && out.data.size() >= format::prefixlength &&
        below(2) == 0) {
        // Fields to any value or to one at the ends of their ranges, and
        // bytes of the header's other parts, then the checksum again.
        for (uint64_t step = 0, steps = 1 + below(3); step < steps; ++step) {
            const format::field &f = format::fields[below(std::size(format::fields))];
            const std::vector<uint32_t> values = format::valuesfor(f, out.data);
            switch (below(3)) {
            case 0:
                out = field(out, f.offset, values[below(values.size())]);
                break;
            case 1:
                out = field(out, f.offset, uint32_t(random()));
                break;
            default:
                out = flipped(out, below(format::checksumoffset), unsigned(below(8)));
                break;
            }
        }
        // The records cut or grown, for the layout's checks under a changed
        // chunk size, which come before the key.
        const uint64_t records = out.data.size() - format::prefixlength;
        switch (below(4)) {
        case 0:
            out = cut(out, format::prefixlength + below(records + 1));
            break;
        case 1:
            out = appended(out, content(1 + below(64), random()));
            break;
        default:
            break;
        }
        return resealed(std::move(out));
    }
    const uint64_t steps = 1 + below(3);
    for (uint64_t step = 0; step < steps; ++step) {
        const uint64_t size = out.data.size();
        switch (below(size == 0 ? 1 : 8)) {
        case 0:
            out = appended(out, content(1 + below(64), random()));
            break;
        case 1:
        case 2:
            out = flipped(out, below(size), unsigned(below(8)));
            break;
        case 3: {
            const uint8_t values[] = {0x00, 0xFF, uint8_t(random())};
            const uint64_t at = below(size);
            out = run(out, at, 1 + below(std::min<uint64_t>(64, size - at)), values[below(3)]);
            break;
        }
        case 4: {
            const std::vector<uint64_t> at = boundaries(seen, size);
            out = below(2) == 0 && !at.empty() ? cut(out, at[below(at.size())]) : cut(out, below(size));
            break;
        }
        case 5:
            if (!seen.fields.empty() && size >= QV_MINIMUM_ENCODED_SIZE) {
                const size_t at = seen.fields[below(seen.fields.size())];
                const uint32_t value = format::get32(out.data, at);
                const uint32_t changes[] = {value + 1, value - 1, uint32_t(random()), value ^ 0x80000000u};
                out = field(out, at, changes[below(4)]);
                break;
            }
            [[fallthrough]];
        case 6: {
            const sample &other = *of[below(of.size())];
            const uint64_t at = below(std::min(size, uint64_t(other.data.size())) + 1);
            out = spliced(out, other, at);
            break;
        }
        default:
            if (const uint64_t n = records(seen, out); n > 0) {
                out =
                    n > 1 && below(2) == 0 ? swapped(out, seen, below(n - 1)) : repeated(out, seen, below(n));
                break;
            }
            out = flipped(out, below(size), unsigned(below(8)));
            break;
        }
    }
    return out;
}

} // namespace qvcheck::fuzzing
