// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform.h"

namespace platform {

// POSIX has no table of these codes; this covers the ones the library
// returns and 240, Windows' code for a cancelled session.
std::string systemmessage(uint32_t code)
{
    switch (code) {
    case 0:
        return "The operation finished without an error.";
    case 2:
        return "No file of that name could be found.";
    case 3:
        return "The folder named in the path could not be found.";
    case 5:
        return "Permission to use the file or folder was refused.";
    case 8:
        return "There is not enough memory to carry out the operation.";
    case 13:
        return "The data is not valid or has been damaged.";
    case 32:
        return "The file is held by another process and cannot be used now.";
    case 86:
        return "The password does not match.";
    case 87:
        return "One of the values passed is not valid.";
    case 112:
        return "The disk has no room left.";
    case 206:
        return "The file name or the path is too long.";
    case 240:
        return "The call was stopped on request before it completed.";
    case 1006:
        return "The file was changed by another program while it was read.";
    case 1142:
        return "The file has more than one name (hard links), so it was left as it was.";
    case 1223:
        return "The user stopped the operation.";
    default:
        return {};
    }
}

} // namespace platform
