// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the fuzz targets' first inputs into <folder>/<target>: real
// encodings with small records and a cheap key derivation, so that a
// mutation reaches every record path fast.
#include "bytestream.h"
#include "codec.h"
#include "crypto.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The folder of path must exist by now, since an ofstream creates a file but no directory; main
// makes all five before the first save.
void save(const std::filesystem::path &path, const std::vector<uint8_t> &bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), bytes.size());
}

} // namespace

int main(int argc, char **argv)
{
    // libgcrypt has to be set up before the first encoding, so a failed setup ends here with 2, as
    // wrong arguments do.
    if (argc != 2 || !qv::crypto::ready()) {
        std::fprintf(stderr, "usage: %s folder\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    for (const char *target :
         {"decodefile", "decodestream", "decodememory", "decodechecksummed", "decodeauthenticated"})
        std::filesystem::create_directories(folder / target);

    // 8 KiB, one pass and one lane, well inside the limits of repair::affordable, so the mending
    // targets do not skip these seeds.
    const qv::encoding cheap{qv::format::minimumchunk, {8, 1, 1}};
    // Must stay the password of decodeandcheck and repair::password, or the decoder would stop at
    // the authenticator and never reach the records.
    const qv::secret password = [] {
        qv::secret bytes(4);
        std::copy_n("fuzz", 4, bytes.data());
        return bytes;
    }();
    for (size_t size : {0, 1, 63, 64, 65, 200}) {
        qv::bytestream<std::vector<uint8_t>> in, out;
        for (size_t i = 0; i < size; ++i)
            in.bytes.push_back(uint8_t(i * 7));
        qv_stream *inp = &in, *outp = &out;
        if (qv::encodestream(&inp, &outp, password, nullptr, cheap) != QV_SUCCESS)
            return 1;
        const std::string name = "seed" + std::to_string(size);
        save(folder / "decodefile" / name, out.bytes);
        save(folder / "decodestream" / name, out.bytes);
        save(folder / "decodechecksummed" / name, out.bytes);
        save(folder / "decodeauthenticated" / name, out.bytes);
        // The memory decoder takes any block as it is, so its seed is the plain input.
        save(folder / "decodememory" / name, in.bytes);
    }
    return 0;
}
