// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as an encoded file: decodefile_qv answers with one of its codes
// and, unless it succeeds, leaves no output file and no temporary.
#include "qorvex.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

std::filesystem::path folder;
std::u16string input, output;

std::u16string utf16(const std::filesystem::path &path)
{
    return path.u16string();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "qorvexfuzzXXXXXX").string();
    if (!mkdtemp(pattern.data()))
        std::abort();
    folder = pattern;
    input = utf16(folder / "input");
    output = utf16(folder / "output");
    // The folder is made once and reused by each input, so it is removed only when the process
    // exits.
    std::atexit([] { std::filesystem::remove_all(folder); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the decoder opens it.
    std::ofstream(folder / "input", std::ios::binary).write(reinterpret_cast<const char *>(data), size);
    const int32_t rc = decodefile_qv(input.c_str(), output.c_str(), u"fuzz", nullptr);
    if (rc != QV_SUCCESS && rc != QV_INVALID_DATA && rc != QV_INVALID_PASSWORD && rc != QV_NOT_ENOUGH_MEMORY)
        std::abort();
    size_t entries = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator(folder))
        ++entries;
    // The input file always counts as one entry and a successful decode adds the output; anything
    // beyond that is a leftover.
    if (entries != (rc == QV_SUCCESS ? 2u : 1u))
        std::abort();
    // Without this, the output of one success would be counted against the next input that fails.
    std::filesystem::remove(folder / "output");
    return 0;
}
