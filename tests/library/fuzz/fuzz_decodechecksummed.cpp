// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as an encoded stream, its header's checksum mended after every
// mutation: the decoder's checks of the fields, and the authenticator's
// under a key derived from whatever salt and parameters the header holds.
#include "repair.h"
#include "streamcheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    if (repair::checksum(bytes))
        decodeandcheck(bytes.data(), bytes.size());
    return 0;
}
