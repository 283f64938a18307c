// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as an encoded stream: decodeStream_qv answers with one of its
// codes and, unless it succeeds, writes nothing to the output.
#include "streamcheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    decodeandcheck(data, size);
    return 0;
}
