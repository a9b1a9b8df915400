// Installs the graphics services before the runtime starts.
#include "console/gfx/layer_hooks.h"
#include "console/gfx/services/gx_readback_runtime.h"
#include "console/gfx/services/runtime_services.h"

namespace vantor::gfx {

void connect_services() {
    // Live to the end of the process: the slots may be asked during static destruction.
    static RuntimeServices* services = new RuntimeServices;
    static GxReadbackRuntime* readback = new GxReadbackRuntime;
    set_services(services);
    gx::readback::set_runtime(readback);
}

}  // namespace vantor::gfx
