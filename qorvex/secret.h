// SPDX-License-Identifier: GPL-3.0-or-later
// Passwords and keys: buffers in libgcrypt's secure memory where it has
// room, wiped before their memory is freed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace qv {

// Zeroes memory in a way the compiler may not drop as a dead store.
void wipe(void *data, size_t length);

// Clears the stack below the caller's frame, as libgcrypt burns the stack
// of its own functions: the cipher work that ran beneath, libgcrypt's key
// setup included, leaves copies of keys and round keys there. A thread of
// the library calls it last, and an entry point before it returns.
void wipestack();

// Wipes and frees a secret's memory, secure or not.
struct secretrelease
{
    size_t capacity = 0;
    bool secure = false;
    void operator()(uint8_t *data) const;
};

class secret
{
public:
    secret() = default;
    explicit secret(size_t length);
    secret(secret &&other) noexcept;
    secret &operator=(secret &&other) noexcept;
    secret(const secret &) = delete;
    secret &operator=(const secret &) = delete;
    ~secret();

    uint8_t *data() { return bytes.get(); }
    const uint8_t *data() const { return bytes.get(); }
    size_t size() const { return used; }
    // Keeps the first length bytes in use; the rest is still wiped at the end.
    void shrink(size_t length);

private:
    void clear();

    std::unique_ptr<uint8_t[], secretrelease> bytes;
    size_t capacity = 0;
    size_t used = 0;
};

} // namespace qv
