// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform.h"

namespace platform {

scratchuserregistry::scratchuserregistry() = default;
scratchuserregistry::~scratchuserregistry() = default;

} // namespace platform
