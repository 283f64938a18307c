// SPDX-License-Identifier: GPL-3.0-or-later
// One call of the library, then a wait: tst_keymemory searches this
// process's memory for the keys the call used. Usage: qorvex_keyprobe
// encodefile|decodefile|encodestream|decodestream input output. Prints
// "done <code>" once the call has returned, and ends when its standard input
// closes.
#include "bytestream.h"
#include "qorvex.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::u16string utf16(const char *text)
{
    const std::string bytes(text);
    return std::u16string(bytes.begin(), bytes.end());
}

int32_t stream(bool encode, const char *input, const char *output)
{
    qv::bytestream<std::vector<uint8_t>> in, out;
    std::ifstream file(input, std::ios::binary);
    in.bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    qv_stream *inp = &in, *outp = &out;
    const int32_t rc = encode ? encodeStream_qv(&inp, &outp, u"probe", nullptr)
                              : decodeStream_qv(&inp, &outp, u"probe", nullptr);
    std::ofstream(output, std::ios::binary)
        .write(reinterpret_cast<const char *>(out.bytes.data()), std::streamsize(out.bytes.size()));
    // The buffers held plaintext and ciphertext only; they go so that the
    // search meets what the library left, not what this program keeps.
    return rc;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4)
        return 2;
    const std::string op = argv[1];
    const std::u16string in = utf16(argv[2]), out = utf16(argv[3]);
    int32_t rc = -1;
    if (op == "encodefile")
        rc = encodefile_qv(in.c_str(), out.c_str(), u"probe", nullptr);
    else if (op == "decodefile")
        rc = decodefile_qv(in.c_str(), out.c_str(), u"probe", nullptr);
    else if (op == "encodestream" || op == "decodestream")
        rc = stream(op == "encodestream", argv[2], argv[3]);
    else
        return 2;
    std::printf("done %d\n", rc);
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
}
