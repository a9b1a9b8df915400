// Installs the connections between the GX front end, the GX back end and the graphics runtime.
#include "console/gx/bridge/runtime_backend.h"
#include "console/gx/bridge/runtime_hooks.h"
#include "console/gx/bridge/runtime_recorder.h"
#include "console/gx/gx.h"
#include "console/gx/layer_hooks.h"
#include "console/gx/shader/shader_backend.h"
#include "console/window/window.h"

namespace vantor::gx {

namespace {

// Draws carry the runtime's bind-group key, not the group the back end was handed.
class RuntimeShaderBackend : public ShaderBackend {
 public:
  explicit RuntimeShaderBackend(bridge::RuntimeBackend& runtime) : runtime_(runtime) {}
  uint64_t bind_textures(const PipelineBuild& build) override {
    uint64_t group = ShaderBackend::bind_textures(build);
    if (group == 0) return 0;
    wgpuBindGroupRelease(reinterpret_cast<WGPUBindGroup>(group));
    return runtime_.last_bind_group_key();
  }

 private:
  bridge::RuntimeBackend& runtime_;
};

struct Connection {
  bridge::RuntimeRecorder recorder;
  bridge::RuntimeBackend runtime;
  RuntimeShaderBackend backend{runtime};
  bridge::GxRuntimeHooks hooks;
};

void framebuffer_size(uint32_t* width, uint32_t* height) {
  VantorWindowSize size = window::get_window_size();
  *width = size.fbWidth;
  *height = size.fbHeight;
}

}  // namespace

void connect_runtime() {
  // Lives to the end of the process: the hook slots may be asked during static destruction.
  static Connection* connection = new Connection;
  set_gfx_recorder(&connection->recorder);
  set_backend_runtime(&connection->runtime);
  set_draw_backend(&connection->backend);
  set_runtime_hooks(&connection->hooks);
  set_framebuffer_size_source(&framebuffer_size);
}

}  // namespace vantor::gx
