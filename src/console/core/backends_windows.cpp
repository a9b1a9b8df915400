/*
 * Lists the Windows backends in fallback order, with Null last because choose_backend uses it as a
 * divider.
 */
#include "console/core/vantor.h"

namespace vantor::core {

std::span<const VantorBackend> platform_backends() {
    static constexpr VantorBackend kOrder[] = {VANTOR_BACKEND_D3D12, VANTOR_BACKEND_VULKAN, VANTOR_BACKEND_D3D11,
                                               VANTOR_BACKEND_NULL};
    return kOrder;
}

} // namespace vantor::core
