// Any of the seven operations on one input, for the cases that do the same
// thing to each of them.
#pragma once

#include "cases.h"

namespace qvcheck {

enum class operation
{
    encodefile,
    decodefile,
    deletefile,
    encodestream,
    decodestream,
    encodememory,
    decodememory
};

struct operationrow
{
    operation op;
    const char *label;
    // With the input's making.
    std::vector<std::string_view> needs;
};

const std::vector<operationrow> &operations();

// The plain sample, or for a decode its encoded form.
const bytes &samplefor(context &c, operation op);

struct callresult
{
    int64_t rc = -1;
    // What a stream operation wrote, and a memory operation's first length bytes.
    bytes output;
};

// A file operation works on c.file("source"), which this writes, into
// c.file("destination"); a stream one from a stream that holds input; a
// memory one into a buffer of input's length and one byte more.
callresult invoke(context &c, operation op, const bytes &input, qv_progress callback);

} // namespace qvcheck
