// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as an encoded stream, its checksum and its authenticator under
// the fuzz password mended after every mutation: every header that the
// decoder accepts, and the records behind it.
#include "repair.h"
#include "streamcheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    if (repair::authenticator(bytes))
        decodeandcheck(bytes.data(), bytes.size());
    return 0;
}
