// SPDX-License-Identifier: GPL-3.0-or-later
// Linked into the stand-in's own sources with --wrap, so that its file and
// stream encoders write 8 lanes where the header says 4. Its decoders take
// the cost from the header and open those outputs all the same.
#include "format.h"

extern "C" {
int __real__ZN2qv6format13beginencodingERNS_8progressERKNS_6secretEjRKNS_9kdfparamsERNS_10workerpoolERNS0_4keysERSt5arrayIhLm346EE(
    qv::progress &report, const qv::secret &password, uint32_t chunksize, const qv::kdfparams &kdf,
    qv::workerpool &pool, qv::format::keys &k, qv::format::prefix &bytes);

int __wrap__ZN2qv6format13beginencodingERNS_8progressERKNS_6secretEjRKNS_9kdfparamsERNS_10workerpoolERNS0_4keysERSt5arrayIhLm346EE(
    qv::progress &report, const qv::secret &password, uint32_t chunksize, const qv::kdfparams &kdf,
    qv::workerpool &pool, qv::format::keys &k, qv::format::prefix &bytes)
{
    const qv::kdfparams wider{kdf.memorykib, kdf.passes, 8};
    return __real__ZN2qv6format13beginencodingERNS_8progressERKNS_6secretEjRKNS_9kdfparamsERNS_10workerpoolERNS0_4keysERSt5arrayIhLm346EE(
        report, password, chunksize, wider, pool, k, bytes);
}
}
