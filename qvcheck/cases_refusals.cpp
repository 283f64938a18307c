// SPDX-License-Identifier: GPL-3.0-or-later
// Inputs a decoder must refuse before it writes anything: a wrong password
// and a table of damage, each through a file and a stream.
#include "cases.h"

#include <algorithm>

namespace qvcheck {

namespace {

const char *nooutput = "no output";

std::string filedecode(context &c, const bytes &input, const std::u16string &password)
{
    writefile(c.file("input"), input);
    const auto source = sys::utf16(c.file("input")), destination = sys::utf16(c.file("output"));
    const int32_t rc = c.qv.decodefile_qv(source.c_str(), destination.c_str(), password.c_str(), nullptr);
    const auto left = entries(c.folder);
    return code(rc) + ", " + (left == std::vector<std::string>{"input"} ? nooutput : "left " + joined(left));
}

std::string streamdecode(context &c, const bytes &input, const std::u16string &password)
{
    memorystream in(input), out;
    qv_stream *inp = &in, *outp = &out;
    const int32_t rc = c.qv.decodeStream_qv(&inp, &outp, password.c_str(), nullptr);
    return code(rc) + ", " +
           (out.bytes.empty() ? nooutput : std::to_string(out.bytes.size()) + " bytes written");
}

struct damage
{
    const char *id;
    const char *name;
    bool recordoffsets;
    bytes (*make)(bytes encoded);
};

bytes flipped(bytes b, size_t at)
{
    b.at(at) ^= 0x10;
    return b;
}

// The stand-in's record i: chunk i of the payload and its tag.
constexpr size_t recordsize = chunk + 16;
size_t recordat(size_t i)
{
    return firstrecord + i * recordsize;
}

// Record i's bytes in place of record j's.
bytes recordmoved(const bytes &e, size_t i, size_t j)
{
    bytes out = e;
    std::copy(e.begin() + recordat(i), e.begin() + recordat(i + 1), out.begin() + recordat(j));
    return out;
}

const damage damages[] = {
    {"headerflip", "header byte flipped", false, [](bytes e) { return flipped(std::move(e), 5); }},
    {"firstrecordflip", "first record flipped", true,
     [](bytes e) { return flipped(std::move(e), firstrecord); }},
    {"lastrecordflip", "last record flipped", true, [](bytes e) { return flipped(e, e.size() - 20); }},
    {"lastbytecut", "last byte cut", false,
     [](bytes e) {
         e.pop_back();
         return e;
     }},
    {"byteappended", "a byte appended", false,
     [](bytes e) {
         e.push_back(0);
         return e;
     }},
    // The sample's records 0 to 3 are full and the same size, 4 is short.
    {"recordsswapped", "records 1 and 2 swapped", true,
     [](bytes e) {
         std::swap_ranges(e.begin() + recordat(1), e.begin() + recordat(2), e.begin() + recordat(2));
         return e;
     }},
    {"recordrepeated", "record 1 repeated as 2", true, [](bytes e) { return recordmoved(e, 1, 2); }},
    {"recorddropped", "record 2 dropped", true,
     [](bytes e) {
         e.erase(e.begin() + recordat(2), e.begin() + recordat(3));
         return e;
     }},
    {"lastrecorddropped", "the short last record dropped", true,
     [](bytes e) {
         e.resize(recordat(4));
         return e;
     }},
    {"cutafterheader", "cut after the prefix", false,
     [](bytes e) {
         e.resize(firstrecord);
         return e;
     }},
};

// The same input through decodefile_qv and decodeStream_qv; code names the
// promise of the code expected.
void addboth(std::vector<testcase> &table, const std::string &id, const std::string &name,
             const char *expected, const std::string &design, std::function<bytes(context &)> input,
             std::function<std::u16string(const context &)> password, std::string_view code)
{
    std::vector<std::string_view> fileones{code, "decodefile.refusesfirst", "decodefile.authenticated"};
    // The input is a stream's encoding: only a file decoder that takes it
    // for its own form gets as far as the password.
    if (code == "codes.invalidpassword")
        fileones.push_back("stream.sameform");
    table.push_back({id + ".file",
                     name + ", file",
                     expected,
                     {"encodeStream_qv", "decodefile_qv"},
                     design,
                     [=](context &c) {
                         return observation{filedecode(c, input(c), password(c)), "", ""};
                     },
                     fileones});
    table.push_back({id + ".stream",
                     name + ", stream",
                     expected,
                     {"encodeStream_qv", "decodeStream_qv"},
                     design,
                     [=](context &c) {
                         return observation{streamdecode(c, input(c), password(c)), "", ""};
                     },
                     {code, "stream.authenticatedfirst"}});
}

} // namespace

void addrefusals(std::vector<testcase> &table)
{
    const auto intact = [](context &c) { return c.encodedsample(); };
    addboth(
        table, "wrongpassword", "wrong password", "86, no output", "", intact,
        [](const context &c) { return c.password + u"!"; }, "codes.invalidpassword");
    for (const damage &d : damages) {
        std::string design = "the exact code 13 for damage";
        if (d.recordoffsets)
            design += "; where the stand-in's records lie";
        const auto make = d.make;
        addboth(
            table, std::string("damage.") + d.id, std::string("damage, ") + d.name, "13, no output", design,
            [make](context &c) { return make(c.encodedsample()); },
            [](const context &c) { return c.password; }, "codes.invaliddata");
    }
    // A stream or file that ends exactly where a record does looks whole
    // to a decoder that does not know how many records there are.
    for (size_t records = 1; records <= 3; ++records)
        addboth(
            table, "damage.cutafterrecord" + std::to_string(records),
            "damage, cut after record " + std::to_string(records - 1), "13, no output",
            "the exact code 13 for damage; where the stand-in's records lie",
            [records](context &c) {
                bytes e = c.encodedsample();
                e.resize(recordat(records));
                return e;
            },
            [](const context &c) { return c.password; }, "codes.invaliddata");
}

} // namespace qvcheck
