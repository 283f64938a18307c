// SPDX-License-Identifier: GPL-3.0-or-later
// What the memory pair promises beyond its round trip: a keyed wide-block
// permutation, so the password matters, every output byte depends on every
// input byte, and two outputs do not give away the XOR of their inputs.
#include "cases.h"

#include <algorithm>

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
}

} // namespace qvcheck
