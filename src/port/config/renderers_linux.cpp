#include "port/config/renderers.h"

namespace hmts::config {

// Vulkan, and the null backend for headless runs.
bool renderer_supported_here(VantorBackend backend) {
    return backend == VANTOR_BACKEND_VULKAN || backend == VANTOR_BACKEND_NULL;
}

} // namespace hmts::config
