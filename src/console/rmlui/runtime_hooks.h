// What the graphics runtime needs of the RmlUi backend: its pipeline resources and the encode
// function of its draws. The backend installs its implementation at start-up.
#pragma once

#include <webgpu/webgpu.h>

namespace vantor::gfx::detail {
struct RenderPass;
}

namespace vantor::rmlui {

class RuntimeHooks {
public:
    virtual ~RuntimeHooks() = default;
    virtual void initialize_pipeline() {}
    virtual void release_pipeline() {}
    // Replays one recorded draw record.
    virtual void encode_draw(const void*, WGPURenderPassEncoder, const gfx::detail::RenderPass&) {}
};

inline RuntimeHooks*& runtime_hooks_slot() {
    static RuntimeHooks fallback;
    static RuntimeHooks* installed = &fallback;
    return installed;
}
inline RuntimeHooks& runtime_hooks() { return *runtime_hooks_slot(); }
inline RuntimeHooks* set_runtime_hooks(RuntimeHooks* hooks) {
    static RuntimeHooks fallback;
    RuntimeHooks* previous = runtime_hooks_slot();
    runtime_hooks_slot() = hooks ? hooks : &fallback;
    return previous;
}

}  // namespace vantor::rmlui
