// The renderers this platform can offer, beyond "auto".
#pragma once

#include "console/config/vantor_types.h"

namespace hmts::config {

bool renderer_supported_here(VantorBackend backend);

} // namespace hmts::config
