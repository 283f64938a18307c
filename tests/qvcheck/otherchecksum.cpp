// SPDX-License-Identifier: GPL-3.0-or-later
// Linked into the stand-in's own sources with --wrap, so that its header's
// checksum is SHA-256 with its first byte inverted: a conforming build that
// writes another format than docs/format.md, whose encoder and decoders
// agree with each other. The header's checksum is its only SHA-256.
#include <gcrypt.h>

extern "C" {
void __real_gcry_md_hash_buffer(int algorithm, void *digest, const void *buffer, size_t length);
void __wrap_gcry_md_hash_buffer(int algorithm, void *digest, const void *buffer, size_t length)
{
    __real_gcry_md_hash_buffer(algorithm, digest, buffer, length);
    *static_cast<unsigned char *>(digest) ^= 0xFF;
}
}
