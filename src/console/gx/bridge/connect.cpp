// Installs the connections between the GX front end, the GX back end and the graphics runtime.
#include "console/gx/bridge/runtime_backend.h"
#include "console/gx/bridge/runtime_hooks.h"
#include "console/gx/bridge/runtime_recorder.h"
#include "console/gx/gx.h"
#include "console/gx/layer_hooks.h"
#include "console/gx/shader/shader_backend.h"
#include "console/gx/texture/gfx_texture_runtime.h"
#include "console/gx/texture/texture_draw_backend.h"
#include "console/window/window.h"

namespace vantor::gx {

namespace {

// The shader back end with the texture cache behind its texture calls: the cache binds the
// draw's textures, then the shader back end answers the bind group's cache key.
class RuntimeDrawBackend : public ShaderBackend {
public:
    uint64_t texture_generation() override { return textures_.texture_generation(); }
    uint64_t bind_textures(const PipelineBuild& build) override {
        textures_.bind_textures(build);
        return ShaderBackend::bind_textures(build);
    }
    void note_texture_data_changed() override { textures_.note_texture_data_changed(); }
    void release_texture_object(uint32_t id) override { textures_.release_texture_object(id); }
    void release_palette_object(uint32_t id) override { textures_.release_palette_object(id); }
    void invalidate_textures_from(uint64_t address) override { textures_.invalidate_textures_from(address); }
    std::shared_ptr<void> copy_destination_texture(uint64_t destination, uint32_t width, uint32_t height,
                                                   uint32_t format) override {
        return textures_.copy_destination_texture(destination, width, height, format);
    }

private:
    TextureDrawBackend textures_;
};

struct Connection {
    bridge::RuntimeRecorder recorder;
    bridge::RuntimeBackend runtime;
    RuntimeDrawBackend backend;
    GfxTextureRuntime texture_runtime;
    bridge::GxRuntimeHooks hooks;
};

void framebuffer_size(uint32_t* width, uint32_t* height) {
    VantorWindowSize size = window::get_window_size();
    *width = size.fbWidth;
    *height = size.fbHeight;
}

} // namespace

void connect_runtime() {
    // Lives to the end of the process: the hook slots may be asked during static destruction.
    static Connection* connection = new Connection;
    set_gfx_recorder(&connection->recorder);
    set_backend_runtime(&connection->runtime);
    set_draw_backend(&connection->backend);
    set_texture_runtime(&connection->texture_runtime);
    set_runtime_hooks(&connection->hooks);
    set_framebuffer_size_source(&framebuffer_size);
}

} // namespace vantor::gx
