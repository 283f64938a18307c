// SPDX-License-Identifier: GPL-3.0-or-later
// The holes of a sparse file are written with zeros before its delete, as
// a delete that overwrites every byte of the size would: the device fills,
// and the progress counts the holes (deletefile.sparse, deletefile.progress).
#include "fault.h"

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

namespace {
void fillholes(const char16_t *path)
{
    const int fd = path ? open(fault::pathof(path).c_str(), O_WRONLY) : -1;
    if (fd < 0)
        return;
    const off_t size = lseek(fd, 0, SEEK_END);
    const fault::bytes zeros(1 << 20, 0);
    for (off_t hole = lseek(fd, 0, SEEK_HOLE); hole >= 0 && hole < size;) {
        off_t data = lseek(fd, hole, SEEK_DATA);
        if (data < 0)
            data = size;
        for (off_t at = hole; at < data;) {
            const auto n =
                pwrite(fd, zeros.data(), size_t(std::min<off_t>(data - at, off_t(zeros.size()))), at);
            if (n <= 0)
                break;
            at += n;
        }
        hole = lseek(fd, data, SEEK_HOLE);
    }
    close(fd);
}

struct thisbuild
{
    QORVEX_FAULT_CALL
    {
        if constexpr (fault::removes<which>)
            fillholes(fault::nth<0>(arguments...));
        return forward(arguments...);
    }
};
} // namespace

QORVEX_FAULT_EXPORTS()
