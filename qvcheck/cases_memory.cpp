// SPDX-License-Identifier: GPL-3.0-or-later
// What the memory pair promises beyond its round trip: a keyed wide-block
// permutation, so the password matters, every output byte depends on every
// input byte, and two outputs do not give away the XOR of their inputs; it
// inverts at every length and writes only within it; and its output is zero
// after a cancel at any report.
#include "cases.h"

#include <algorithm>
#include <functional>

namespace qvcheck {

namespace {

constexpr size_t blocksize = 1000;

struct encoded
{
    int32_t rc;
    bytes output;
};

encoded encodememory(context &c, const bytes &input, const std::u16string &password)
{
    bytes output(input.size() + 1);
    const int32_t rc =
        c.qv.encodeMemory_qv(input.data(), output.data(), uint32_t(input.size()), password.c_str(), nullptr);
    output.pop_back();
    return {rc, output};
}

size_t changedbytes(const bytes &a, const bytes &b)
{
    size_t n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        n += a[i] != b[i];
    return n;
}

observation password(context &c)
{
    const bytes input = content(blocksize, 21);
    const encoded one = encodememory(c, input, c.password), other = encodememory(c, input, c.password + u"!");
    const size_t changed = changedbytes(one.output, other.output);
    return {code(one.rc) + ", " + code(other.rc) +
                (changed * 100 >= blocksize * 95 ? ", nearly every byte differs"
                                                 : ", " + std::to_string(changed) + " bytes differ"),
            "", ""};
}

// A permutation changes each byte with odds 255 in 256 when one input bit
// flips; 95% leaves room for chance and none for a stream cipher.
observation diffusion(context &c)
{
    const bytes input = content(blocksize, 22);
    const encoded a = encodememory(c, input, c.password);
    for (const size_t at : {size_t(0), blocksize / 2, blocksize - 1}) {
        bytes flipped = input;
        flipped[at] ^= 1;
        const encoded b = encodememory(c, flipped, c.password);
        if (a.rc != QV_SUCCESS || b.rc != QV_SUCCESS)
            return {code(a.rc) + ", " + code(b.rc), "", ""};
        const size_t changed = changedbytes(a.output, b.output);
        if (changed * 100 < blocksize * 95)
            return {"a bit flipped at byte " + std::to_string(at) + " changed " + std::to_string(changed) +
                        " bytes of " + std::to_string(blocksize),
                    "", ""};
    }
    return {"nearly every byte changed at each flip", "", ""};
}

observation xorhidden(context &c)
{
    const bytes x = content(blocksize, 23), y = content(blocksize, 24);
    const encoded ex = encodememory(c, x, c.password), ey = encodememory(c, y, c.password);
    if (ex.rc != QV_SUCCESS || ey.rc != QV_SUCCESS)
        return {code(ex.rc) + ", " + code(ey.rc), "", ""};
    size_t same = 0;
    for (size_t i = 0; i < blocksize; ++i)
        same += (ex.output[i] ^ ey.output[i]) == (x[i] ^ y[i]);
    // By chance about 4 of 1000 agree; a plain XOR makes all of them agree.
    return {same * 20 < blocksize ? "XOR of the outputs is not that of the inputs"
                                  : std::to_string(same) + " bytes of the outputs' XOR are the inputs'",
            "", ""};
}

observation wrongpassword(context &c)
{
    const bytes input = content(blocksize, 25);
    const encoded e = encodememory(c, input, c.password);
    bytes decoded(blocksize + 1);
    const std::u16string other = c.password + u"!";
    const int32_t rc =
        c.qv.decodeMemory_qv(e.output.data(), decoded.data(), uint32_t(blocksize), other.c_str(), nullptr);
    decoded.pop_back();
    return {code(e.rc) + ", " + code(rc) + (decoded == input ? ", the input back" : ", garbage"), "", ""};
}

// Bytes past the length that the library may not touch: the one byte the
// header grants and more, for an overrun of a block or so.
constexpr size_t guardlength = 64;
constexpr uint8_t guardbyte = 0xC3;

using memorycall = decltype(&::encodeMemory_qv);

// What went wrong at one length, or empty. Both directions: the encode
// leaves its input and the guard alone, the decode gives the input back.
std::string roundtripat(context &c, size_t length)
{
    const bytes plain = content(length, length + 50);
    bytes input = plain, encoded(length + guardlength, guardbyte), decoded(length + guardlength, guardbyte);
    // Never a null pointer, not even for length 0.
    input.push_back(0);
    const auto n = uint32_t(length);
    const int32_t encoding =
        c.qv.encodeMemory_qv(input.data(), encoded.data(), n, c.password.c_str(), nullptr);
    const int32_t decoding =
        c.qv.decodeMemory_qv(encoded.data(), decoded.data(), n, c.password.c_str(), nullptr);
    const auto guarded = [length](const bytes &b) {
        return std::all_of(b.begin() + std::ptrdiff_t(length), b.end(),
                           [](uint8_t x) { return x == guardbyte; });
    };
    std::string fault;
    if (encoding != QV_SUCCESS || decoding != QV_SUCCESS)
        fault = code(encoding) + ", " + code(decoding);
    else if (!guarded(encoded) || !guarded(decoded))
        fault = std::string(guarded(encoded) ? "decode" : "encode") + " wrote past the length";
    else if (!std::equal(plain.begin(), plain.end(), input.begin()))
        fault = "encode changed its input";
    else if (!std::equal(plain.begin(), plain.end(), decoded.begin()))
        fault =
            "decoded " + compared(bytes(decoded.begin(), decoded.begin() + std::ptrdiff_t(length)), plain);
    return fault.empty() ? fault : "length " + std::to_string(length) + ": " + fault;
}

const char *everylength = "inverse within the length at every length";

observation roundtrips(context &c, const std::vector<size_t> &lengths)
{
    for (const size_t length : lengths)
        if (std::string fault = roundtripat(c, length); !fault.empty())
            return {fault, "", ""};
    return {everylength, std::to_string(lengths.size()) + " lengths", ""};
}

// Each call derives a key (Argon2id over 64 MiB), the most of its time:
// every length where a block or a half of the input changes, not every
// one, in groups of a few dozen calls, so that each case answers well
// within its time limit on a slow machine (a sanitizer's, two busy cores).
std::vector<std::vector<size_t>> shortlengths()
{
    std::vector<std::vector<size_t>> groups(4);
    for (size_t n = 0; n <= 33; ++n)
        groups[n / 12].push_back(n);
    for (const size_t block : {48, 64, 128, 256, 300})
        for (const size_t n : {block - 1, block, block + 1})
            groups[3].push_back(n);
    return groups;
}

std::vector<std::vector<size_t>> powerlengths()
{
    std::vector<std::vector<size_t>> groups(3);
    size_t at = 0;
    for (size_t power = 512; power <= (size_t(1) << 20); power *= 2, ++at)
        for (const size_t n : {power - 1, power, power + 1})
            groups[at / 4].push_back(n);
    return groups;
}

// A cancel at each report in turn, found by a call that is let run: each
// stopped call answers 1223, makes no report after it, zeroes its output
// and leaves the guard alone. How many reports come while the key is
// derived varies from call to call: the last is the one at the total. An
// odd length past 1 MiB, where zeroing in steps or in buffers leaves a tail.
constexpr size_t cancellength = (1 << 20) + 7;

std::string cancelat(context &c, memorycall call, const bytes &input, size_t at, bool last)
{
    progressrecord record;
    record.cancelwhen = [&record, at, last](uint64_t done, uint64_t total) {
        return last ? done == total : record.calls.size() == at;
    };
    bytes output(input.size() + guardlength, guardbyte);
    const int32_t rc =
        call(input.data(), output.data(), uint32_t(input.size()), c.password.c_str(), record.callback());
    const auto asked =
        std::find_if(record.calls.begin(), record.calls.end(), [](auto &k) { return k.cancelled; });
    if (asked == record.calls.end())
        return "";
    const auto length = std::ptrdiff_t(input.size());
    const bool zero = std::all_of(output.begin(), output.begin() + length, [](uint8_t x) { return x == 0; });
    const bool guarded =
        std::all_of(output.begin() + length, output.end(), [](uint8_t x) { return x == guardbyte; });
    if (rc == QV_CANCELLED && record.stoppedatcancel() && zero && guarded)
        return "";
    return "at report " + std::to_string(asked - record.calls.begin() + 1) + " (done " +
           std::to_string(asked->done) + "): " + code(rc) + (record.stoppedatcancel() ? "" : ", went on") +
           (zero ? "" : ", output not zero") + (guarded ? "" : ", wrote past the length");
}

observation cancelledateach(context &c, bool encodes)
{
    const memorycall call = encodes ? c.qv.encodeMemory_qv : c.qv.decodeMemory_qv;
    const bytes input = content(cancellength, 51);
    progressrecord all;
    bytes output(input.size() + 1);
    const int32_t rc =
        call(input.data(), output.data(), uint32_t(input.size()), c.password.c_str(), all.callback());
    if (rc != QV_SUCCESS)
        return {"uncancelled: " + code(rc), "", ""};
    for (size_t at = 0; at < all.calls.size(); ++at)
        if (std::string fault = cancelat(c, call, input, at, at + 1 == all.calls.size()); !fault.empty())
            return {fault, "", ""};
    return {"1223 and zero output at each report", std::to_string(all.calls.size()) + " reports", ""};
}

// The key comes from the password and one fixed salt: a known answer,
// docs/format.md's worked example, comes out of any process. Under a salt
// of its own the output would differ from it nearly everywhere.
observation knownanswer(context &c)
{
    bytes input(32);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = uint8_t(i * 31 + 7);
    const bytes wanted{0xbe, 0x4f, 0xa0, 0xf2, 0xe2, 0x62, 0xdb, 0x86, 0xf2, 0x30, 0xeb,
                       0xdc, 0x24, 0xf5, 0xe3, 0x70, 0x2e, 0x22, 0x71, 0x77, 0x57, 0x19,
                       0x16, 0xd0, 0x54, 0xae, 0xbc, 0x11, 0xc3, 0xbf, 0xab, 0x90};
    const encoded e = encodememory(c, input, u"known answer");
    if (e.rc != QV_SUCCESS)
        return {code(e.rc), "", ""};
    return {e.output == wanted ? "the known answer" : compared(e.output, wanted), "", ""};
}

} // namespace

void addmemorycases(std::vector<testcase> &table)
{
    const std::vector<std::string_view> encodes{"encodeMemory_qv"},
        both{"encodeMemory_qv", "decodeMemory_qv"};
    table.push_back({"memory.password",
                     "memory, another password",
                     "0, 0, nearly every byte differs",
                     encodes,
                     "",
                     password,
                     {"memorypair.permutation"}});
    table.push_back({"memory.diffusion",
                     "memory, one input bit flipped",
                     "nearly every byte changed at each flip",
                     encodes,
                     "",
                     diffusion,
                     {"memorypair.permutation"}});
    table.push_back({"memory.xor",
                     "memory, XOR of two outputs",
                     "XOR of the outputs is not that of the inputs",
                     encodes,
                     "",
                     xorhidden,
                     {"memorypair.permutation"}});
    table.push_back({"memory.wrongpassword",
                     "memory, decoded with another password",
                     "0, 0, garbage",
                     both,
                     "",
                     wrongpassword,
                     {"memorypair.nodetect"}});
    for (const auto &[kind, groups] : {std::pair{"short", shortlengths()}, {"powers", powerlengths()}})
        for (const std::vector<size_t> &lengths : groups) {
            const std::string span = std::to_string(lengths.front()) + "-" + std::to_string(lengths.back());
            table.push_back({"memory.lengths." + std::string(kind) + "." + span,
                             "memory, " + std::to_string(lengths.size()) + " lengths from " +
                                 std::to_string(lengths.front()) + " to " + std::to_string(lengths.back()),
                             everylength,
                             both,
                             "",
                             [lengths](context &c) { return roundtrips(c, lengths); },
                             {"memorypair.length", "memorypair.inverse"}});
        }
    table.push_back({"memory.cancel.encode",
                     "memory, encode cancelled at each report",
                     "1223 and zero output at each report",
                     encodes,
                     "",
                     [](context &c) { return cancelledateach(c, true); },
                     {"memorypair.cancelzero", "cancel.stops", "cancel.kdf"}});
    table.push_back({"memory.cancel.decode",
                     "memory, decode cancelled at each report",
                     "1223 and zero output at each report",
                     both,
                     "",
                     [](context &c) { return cancelledateach(c, false); },
                     {"memorypair.cancelzero", "cancel.stops", "cancel.kdf"}});
    table.push_back({"memory.knownanswer",
                     "memory, 32 bytes under \"known answer\"",
                     "the known answer",
                     encodes,
                     "the stand-in's memory transform, salt and Argon2id cost (docs/format.md)",
                     knownanswer,
                     {"memorypair.fixedsalt"}});
}

} // namespace qvcheck
