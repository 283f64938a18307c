// SPDX-License-Identifier: GPL-3.0-or-later
// A lock held by another process, for qvcheck and the tests of the library
// and of the platform layer: a child takes flock(operation | LOCK_NB) on the
// file and keeps it until this object goes.
#pragma once

#include <string>

#include <sys/file.h>

namespace testing {

class foreignlock
{
public:
    explicit foreignlock(const std::string &path, int operation = LOCK_EX);
    foreignlock(const foreignlock &) = delete;
    foreignlock &operator=(const foreignlock &) = delete;
    ~foreignlock();
    // Whether the child got the lock.
    bool held() const { return got; }

private:
    int child = -1;
    int release = -1;
    bool got = false;
};

} // namespace testing
