// SPDX-License-Identifier: GPL-3.0-or-later
#include "encodedfile.h"

#include "platform.h"

#include <array>

namespace core {

bool isencodedfile(std::u16string_view path)
{
    try {
        // No sharing while it is checked: a file the library works on is
        // held, and so is not an encoded file meanwhile.
        const auto file = platform::openexclusive(path);
        if (!file)
            return false;
        std::array<char, fileheader.size() + 2> buffer{};
        if (file->read(buffer.data(), fileheader.size()) != static_cast<int64_t>(fileheader.size()))
            return false;
        const std::string_view header(buffer.data(), fileheader.size());
        // Taken from the directory while the file is still held.
        const int64_t size = filesize(path);
        return header == fileheader && static_cast<int64_t>(fileheader.size()) + 255 < size;
    } catch (...) {
        return false;
    }
}

int64_t filesize(std::u16string_view path)
{
    return platform::findfilesize(platform::utf16toutf8(path));
}

} // namespace core
