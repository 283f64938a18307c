// SPDX-License-Identifier: GPL-3.0-or-later
// Linked into the stand-in's own sources with --wrap, so that its key
// derivation writes its lanes into a table of eight that it never set up:
// a header that asks for more lanes, which a decoder must accept up to 16,
// crashes it. Only a header whose checksum holds gets that far.
#include "argon2.h"

#include <cstdint>

namespace {
constexpr uint32_t tablelanes = 8;
// A page that is never mapped, and not null, which the sanitizer would
// name itself rather than let the crash be seen.
volatile uintptr_t tableaddress = 64;
} // namespace

extern "C" {
void __real__ZN2qv6argon28geometryC1ERKNS_9kdfparamsE(qv::argon2::geometry *self,
                                                      const qv::kdfparams &params);
void __wrap__ZN2qv6argon28geometryC1ERKNS_9kdfparamsE(qv::argon2::geometry *self, const qv::kdfparams &params)
{
    if (params.lanes > tablelanes)
        *reinterpret_cast<volatile uint32_t *>(tableaddress) = params.lanes;
    __real__ZN2qv6argon28geometryC1ERKNS_9kdfparamsE(self, params);
}
}
