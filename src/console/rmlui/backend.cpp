/*
 * Owns the interface context and the texture it is drawn into, all held in one function-local
 * state object. A non-null context marks the backend as running; before initialize succeeds and
 * after shutdown, rendering, resizing and window events do nothing. Each rendered frame matches
 * the texture and the context to the viewport, updates the documents, draws them and hands out a
 * bind group for the result.
 */
#include "console/rmlui/backend.h"

#include "console/gfx/output_layout.h"
#include "console/gfx/runtime.h"
#include "console/gpu/context.h"
#include "console/gpu/present_pipelines.h"
#include "console/log/log.h"
#include "console/rmlui/file_interface.h"
#include "console/rmlui/glass_filter.h"
#include "console/rmlui/image_effects.h"
#include "console/rmlui/layer_hooks.h"
#include "console/rmlui/platform.h"
#include "console/rmlui/render_interface.h"
#include "console/rmlui/system_interface.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace vantor::rmlui {

namespace {

struct BackendState {
    Rml::Context* context = nullptr;
    std::unique_ptr<FileInterface_SDL> files;
    float ui_scale = 0;
    gpu::TextureWithView target;
    gpu::Handle<WGPUBindGroup> target_group;
};
BackendState& state() {
    static BackendState s;
    return s;
}

// Searches depth first and stops at the first match. An invisible element rules out its whole
// subtree, while one with zero opacity only fails itself and its children are still searched.
bool qualifies_for_backdrop(Rml::Element* element) {
    if (!element->IsVisible(true)) return false;
    Rml::ComputedValues values = element->GetComputedValues();
    if (values.opacity() > 0 && values.has_backdrop_filter()) return true;
    const int count = element->GetNumChildren(false);
    for (int i = 0; i < count; ++i)
        if (Rml::Element* child = element->GetChild(i); child && qualifies_for_backdrop(child)) return true;
    return false;
}

// With multisampling the image comes from the second render target, otherwise from the first.
WGPUTextureView frame_backdrop_view() {
    gfx::OutputLayout layout = gfx::get_output_layout();
    const gpu::TextureWithView& image =
        layout.efb_layout.sample_count > 1 ? layout.render_targets[1] : layout.render_targets[0];
    return image.view.get();
}

} // namespace

ContextSize context_size(const VantorWindowSize& size) {
    gpu::Viewport r = gpu::fit_viewport(size.nativeFbWidth, size.nativeFbHeight, size.fbWidth, size.fbHeight);
    return {std::max(1, int32_t(std::lround(r.width))), std::max(1, int32_t(std::lround(r.height)))};
}

// An unknown (0 or less) or NaN display scale counts as 1, so dp lengths never collapse.
float wanted_dp_ratio(float ui_scale, float display_scale) {
    // A chosen interface scale replaces the display scale and is not multiplied with it: 1.5 on a
    // display of scale 2 gives 1.5.
    if (ui_scale > 0) return ui_scale;
    if (!(display_scale > 0)) return 1.0f;
    return display_scale;
}

// Only real changes reach the context, because setting either value dirties the style and layout
// of every document.
void apply_context_size(int32_t width, int32_t height) {
    BackendState& s = state();
    if (!s.context || width <= 0 || height <= 0) return;
    if (s.context->GetDimensions() != Rml::Vector2i(width, height)) s.context->SetDimensions({width, height});
    const float ratio = wanted_dp_ratio(s.ui_scale, layer_window_size().scale);
    if (!(s.context->GetDensityIndependentPixelRatio() == ratio)) s.context->SetDensityIndependentPixelRatio(ratio);
}

bool is_initialized() { return state().context != nullptr; }
Rml::Context* get_context() { return state().context; }

void set_input_layer(uint64_t layer) {
    if (SystemInterface_Vantor* s = system_interface()) s->set_input_layer(layer);
}
void set_numeric_keyboard(int32_t kind) {
    if (SystemInterface_Vantor* s = system_interface()) s->set_numeric_keyboard(kind);
}
int32_t numeric_keyboard() {
    SystemInterface_Vantor* s = system_interface();
    return s ? s->numeric_keyboard() : 0;
}

// Positive values are clamped, so 10 is stored and returned as 4. Zero, negative or NaN input
// stores 0, which means the display scale applies, and returns the input unchanged. The context
// picks the new scale up at the next apply_context_size, which render calls each frame.
float set_ui_scale(float scale) {
    if (scale > 0) {
        scale = std::clamp(scale, 0.25f, 4.0f);
        state().ui_scale = scale;
        return scale;
    }
    state().ui_scale = 0;
    return scale;
}
float get_ui_scale() { return state().ui_scale; }

void initialize(const VantorWindowSize& size) {
    BackendState& s = state();
    if (s.context) return;
    const ContextSize cs = context_size(size);
    if (!initialize_render_backend("Vantor RmlUi Backend")) {
        log_at(modules::rmlui, VANTOR_LOG_ERROR, "Failed to initialize RmlUI Backend!");
        return;
    }
    s.files = std::make_unique<FileInterface_SDL>();
    // The interfaces are registered before Rml::Initialise, which needs them in place. The engine
    // gets plain pointers, so the state object must keep the file interface alive until the engine
    // has shut down.
    Rml::SetSystemInterface(system_interface());
    Rml::SetRenderInterface(render_interface());
    Rml::SetFileInterface(s.files.get());
    WebGPURenderInterface* render = render_interface();
    render->viewport_width = cs.width;
    render->viewport_height = cs.height;
    render->target_format = gfx::surface_format();
    render->apply_target_format();
    Rml::Initialise();
    register_image_effects();
    Rml::Factory::RegisterFilterInstancer("glass", &glass_filter_instancer());
    s.context = Rml::CreateContext("main", {cs.width, cs.height});
    if (s.context) {
        // The size already matches here, so this call is what sets the first dp ratio.
        apply_context_size(cs.width, cs.height);
        return;
    }
    log_at(modules::rmlui, VANTOR_LOG_ERROR, "Failed to initialize RmlUI Context!");
    // Undoes the start-up so far. The context stays null, so a later initialize call starts again
    // from the beginning.
    Rml::Shutdown();
    shutdown_render_backend();
}

void shutdown() {
    BackendState& s = state();
    if (!s.context) return;
    // Touch slots hold observers of elements, so they are cleared before the engine goes down.
    reset_touches();
    Rml::Shutdown();
    shutdown_render_backend();
    s.context = nullptr;
    s.target_group.reset();
    s.target = {};
}

RenderResult render(const gpu::Viewport& viewport, const gfx::RenderTargetRecord&) {
    BackendState& s = state();
    if (!s.context) return {};
    const uint32_t width = uint32_t(std::max(1L, std::lround(viewport.width)));
    const uint32_t height = uint32_t(std::max(1L, std::lround(viewport.height)));
    // The texture is replaced only when it is missing or its size differs from the rounded
    // viewport. Without a device, an existing texture stays in use.
    if (!s.target.view || s.target.size.width != width || s.target.size.height != height) {
        if (gpu::device) {
            s.target = gpu::create_render_texture(width, height, false);
            s.target_group = gpu::create_copy_bind_group(s.target);
        }
    }
    if (!s.target.view) return {};
    apply_context_size(int32_t(width), int32_t(height));
    s.context->Update();
    // Checked after Update, so that the decision rests on this frame's styles.
    const bool backdrop = qualifies_for_backdrop(s.context->GetRootElement());
    WebGPURenderInterface* render = render_interface();
    render->viewport_width = s.context->GetDimensions().x;
    render->viewport_height = s.context->GetDimensions().y;
    render->begin_ui_frame(s.target, frame_backdrop_view(), backdrop);
    s.context->Render();
    if (!render->end_ui_frame() || !s.target_group) return {};
    // The caller receives its own reference to the bind group and has to release it. The second
    // value is true when no visible element uses a backdrop filter.
    wgpuBindGroupAddRef(s.target_group.get());
    return {s.target_group.get(), !backdrop};
}

void handle_window_event(const SDL_Event& event) {
    BackendState& s = state();
    if (!s.context) return;
    switch (event.type) {
    case SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED:
    case SDL_EVENT_WINDOW_DISPLAY_SCALE_CHANGED: {
        // The size is taken from the current window state, not from the event, so both event types
        // share this path.
        const ContextSize cs = context_size(layer_window_size());
        apply_context_size(cs.width, cs.height);
        break;
    }
    case SDL_EVENT_WINDOW_MOUSE_LEAVE: s.context->ProcessMouseLeave(); break;
    default: break;
    }
}

} // namespace vantor::rmlui
