#include "platform.h"

namespace platform {

scratchuserregistry::scratchuserregistry() = default;
scratchuserregistry::~scratchuserregistry() = default;

} // namespace platform
