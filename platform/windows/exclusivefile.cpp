// SPDX-License-Identifier: GPL-3.0-or-later
// No sharing: while the handle lives, every other open of the file fails
// with ERROR_SHARING_VIOLATION, and an open fails while anybody else holds it.
#include "platform.h"
#include "widepath.h"

#include <algorithm>
#include <limits>

namespace platform {

namespace {

class windowsexclusivefile final : public exclusivefile
{
public:
    explicit windowsexclusivefile(HANDLE handle) : handle(handle) {}
    windowsexclusivefile(const windowsexclusivefile &) = delete;
    windowsexclusivefile &operator=(const windowsexclusivefile &) = delete;
    ~windowsexclusivefile() override { CloseHandle(handle); }

    // One ReadFile: what _lread does beneath, without its 32-bit handle.
    int64_t read(void *buffer, int64_t count) override
    {
        if (count < 0)
            return -1;
        const auto wanted = static_cast<DWORD>(std::min<int64_t>(count, std::numeric_limits<DWORD>::max()));
        DWORD got = 0;
        if (!ReadFile(handle, buffer, wanted, &got, nullptr))
            return -1;
        return got;
    }

private:
    HANDLE handle;
};

} // namespace

std::unique_ptr<exclusivefile> openexclusive(std::u16string_view path)
{
    const auto name = windows::widepath(path);
    if (!name)
        return nullptr;
    // A folder fails here already: it opens only with backup semantics.
    const HANDLE handle =
        CreateFileW(name->c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return nullptr;
    // Devices and pipes open too, and a read of them may wait forever.
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        return nullptr;
    }
    return std::make_unique<windowsexclusivefile>(handle);
}

} // namespace platform
