// Inputs a decoder must refuse before it writes anything: a wrong password
// and a table of damage, each through a file and a stream.
#include "cases.h"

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
    const char *name;
    bool recordoffsets;
    bytes (*make)(bytes encoded);
};

bytes flipped(bytes b, size_t at)
{
    b.at(at) ^= 0x10;
    return b;
}

const damage damages[] = {
    {"header byte flipped", false, [](bytes e) { return flipped(std::move(e), 5); }},
    {"first record flipped", true, [](bytes e) { return flipped(std::move(e), firstrecord); }},
    {"last record flipped", true, [](bytes e) { return flipped(e, e.size() - 20); }},
    {"last byte cut", false,
     [](bytes e) {
         e.pop_back();
         return e;
     }},
    {"a byte appended", false,
     [](bytes e) {
         e.push_back(0);
         return e;
     }},
};

// The same input through decodefile_qv and decodeStream_qv.
void addboth(std::vector<testcase> &table, const std::string &name, const char *expected,
             const std::string &design, std::function<bytes(context &)> input,
             std::function<std::u16string(const context &)> password)
{
    table.push_back(
        {name + ", file", expected, {"encodeStream_qv", "decodefile_qv"}, design, [=](context &c) {
             return observation{filedecode(c, input(c), password(c)), ""};
         }});
    table.push_back(
        {name + ", stream", expected, {"encodeStream_qv", "decodeStream_qv"}, design, [=](context &c) {
             return observation{streamdecode(c, input(c), password(c)), ""};
         }});
}

} // namespace

void addrefusals(std::vector<testcase> &table)
{
    const auto intact = [](context &c) { return c.encodedsample(); };
    addboth(table, "wrong password", "86, no output", "", intact,
            [](const context &c) { return c.password + u"!"; });
    for (const damage &d : damages) {
        std::string design = "the exact code 13 for damage";
        if (d.recordoffsets)
            design += "; where the stand-in's records lie";
        const auto make = d.make;
        addboth(
            table, std::string("damage, ") + d.name, "13, no output", design,
            [make](context &c) { return make(c.encodedsample()); },
            [](const context &c) { return c.password; });
    }
}

} // namespace qvcheck
