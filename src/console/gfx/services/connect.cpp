// Installs the graphics services before the runtime starts.
#include "console/gfx/layer_hooks.h"
#include "console/gfx/services/gx_readback_runtime.h"
#include "console/gfx/services/runtime_services.h"

#include <typeinfo>

namespace vantor::gfx {

void connect_services() {
    // Live to the end of the process: the slots may be asked during static destruction.
    static RuntimeServices* services = new RuntimeServices;
    static GxReadbackRuntime* readback = new GxReadbackRuntime;
    // Services or a readback runtime installed before start-up (tests, tools) stay in place.
    // (The runtime's default answers as the plain base class.)
    Services* previous = set_services(services);
    if (previous && typeid(*previous) != typeid(Services)) set_services(previous);
    if (gx::readback::Runtime* previous = gx::readback::set_runtime(readback)) gx::readback::set_runtime(previous);
}

} // namespace vantor::gfx
