// SPDX-License-Identifier: GPL-3.0-or-later
// Any of the operations on one input, for the cases that do the same
// thing to each of them.
#pragma once

#include "cases.h"

namespace qvcheck {

struct operationrow
{
    qv::entrypoint op;
    // "encode file", "delete file", ...
    std::string label;
    // "encodefile", as the case ids name it.
    std::string id;
    // With the input's making.
    std::vector<std::string_view> needs;
};

// One row an entry point, in the header's order.
const std::vector<operationrow> &operations();

// A case that encode file and decode file each get: its id and name are
// prefix and what followed by the operation's id and label.
struct filecoderrow
{
    std::string prefix;
    std::string what;
    std::string expected;
    std::function<observation(context &, qv::entrypoint)> observe;
    std::vector<std::string_view> promises;
};

// The rows' cases for encode file, then for decode file, each in the rows'
// order.
void addfilecoders(std::vector<testcase> &table, const std::vector<filecoderrow> &rows);

bool decodes(qv::entrypoint op);
// Whether op derives a key from a password, with its 64 MiB.
bool deriveskey(qv::entrypoint op);

// The plain sample, or for a decode its encoded form.
const bytes &samplefor(context &c, qv::entrypoint op);

// What an existing destination holds, which a failed call must leave.
extern const bytes previous;
// A small input of op's own: 1000 bytes, or for a decode the encoded sample.
bytes smallinput(context &c, qv::entrypoint op);

// A file operation from one path to another, under the context's password;
// a delete takes from alone.
int64_t runfile(context &c, qv::entrypoint op, const std::u16string &from, const std::u16string &to,
                qv_progress callback = nullptr);

struct callresult
{
    int64_t rc = -1;
    // What a stream operation wrote, and a memory operation's first length bytes.
    bytes output;
    // The library call's own time, without the input's making.
    double seconds = 0;
};

// A file operation works on c.file("source"), which this writes, into
// c.file("destination"); a stream one from a stream that holds input; a
// memory one into a buffer of input's length and one byte more.
callresult invoke(context &c, qv::entrypoint op, const bytes &input, qv_progress callback);

#if !defined(_WIN32)
// As root, this process becomes nobody for good, the case's folder
// nobody's first; as anybody else it stays as it is. Why not, when it
// cannot; empty when it can.
std::string unprivileged(const context &c);
#endif

} // namespace qvcheck
