#include "console/core/vantor.h"

namespace vantor::core {

// No Direct3D here: Vulkan, else no GPU at all.
std::span<const VantorBackend> platform_backends() {
    static constexpr VantorBackend kOrder[] = {VANTOR_BACKEND_VULKAN, VANTOR_BACKEND_NULL};
    return kOrder;
}

} // namespace vantor::core
