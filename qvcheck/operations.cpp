#include "operations.h"

namespace qvcheck {

const std::vector<operationrow> &operations()
{
    static const std::vector<operationrow> rows{
        {operation::encodefile, "encode file", {"encodefile_qv"}},
        {operation::decodefile, "decode file", {"encodeStream_qv", "decodefile_qv"}},
        {operation::deletefile, "delete file", {"deletefile_qv"}},
        {operation::encodestream, "encode stream", {"encodeStream_qv"}},
        {operation::decodestream, "decode stream", {"encodeStream_qv", "decodeStream_qv"}},
        {operation::encodememory, "encode memory", {"encodeMemory_qv"}},
        {operation::decodememory, "decode memory", {"decodeMemory_qv"}},
    };
    return rows;
}

const bytes &samplefor(context &c, operation op)
{
    return op == operation::decodefile || op == operation::decodestream ? c.encodedsample() : c.plainsample();
}

callresult invoke(context &c, operation op, const bytes &input, qv_progress callback)
{
    callresult result;
    const char16_t *password = c.password.c_str();
    const auto source = sys::utf16(c.file("source")), destination = sys::utf16(c.file("destination"));
    memorystream in(input), out;
    qv_stream *inp = &in, *outp = &out;
    bytes buffer(input.size() + 1, 'x');
    const auto length = uint32_t(input.size());

    switch (op) {
    case operation::encodefile:
    case operation::decodefile:
    case operation::deletefile:
        writefile(c.file("source"), input);
        break;
    default:
        break;
    }
    switch (op) {
    case operation::encodefile:
        result.rc = c.qv.encodefile_qv(source.c_str(), destination.c_str(), password, callback);
        break;
    case operation::decodefile:
        result.rc = c.qv.decodefile_qv(source.c_str(), destination.c_str(), password, callback);
        break;
    case operation::deletefile:
        result.rc = c.qv.deletefile_qv(source.c_str(), callback);
        break;
    case operation::encodestream:
        result.rc = c.qv.encodeStream_qv(&inp, &outp, password, callback);
        result.output = std::move(out.bytes);
        break;
    case operation::decodestream:
        result.rc = c.qv.decodeStream_qv(&inp, &outp, password, callback);
        result.output = std::move(out.bytes);
        break;
    case operation::encodememory:
        result.rc = c.qv.encodeMemory_qv(input.data(), buffer.data(), length, password, callback);
        result.output.assign(buffer.begin(), buffer.end() - 1);
        break;
    case operation::decodememory:
        result.rc = c.qv.decodeMemory_qv(input.data(), buffer.data(), length, password, callback);
        result.output.assign(buffer.begin(), buffer.end() - 1);
        break;
    }
    return result;
}

} // namespace qvcheck
