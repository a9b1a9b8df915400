// What the graphics runtime needs of the RmlUi backend: its pipeline resources and the encode
// function of its draws. The backend installs its implementation at start-up.
#pragma once

#include "console/gfx/hook_slot.h"

#include <webgpu/webgpu.h>

namespace vantor::gfx::detail {
struct RenderPass;
}

namespace vantor::rmlui {

struct PipelineConfig;

class RuntimeHooks {
public:
    virtual ~RuntimeHooks() = default;
    virtual void initialize_pipeline() {}
    virtual void release_pipeline() {}
    // "RmlUi Pipeline {}" for a configuration (owned; null on failure); runs on the compiling thread.
    virtual WGPURenderPipeline create_pipeline(const PipelineConfig&) { return nullptr; }
    // Replays one recorded draw record.
    virtual void encode_draw(const void*, WGPURenderPassEncoder, const gfx::detail::RenderPass&) {}
};

inline gfx::HookSlot<RuntimeHooks>& runtime_hooks_slot() {
    static gfx::HookSlot<RuntimeHooks> slot;
    return slot;
}
inline RuntimeHooks& runtime_hooks() { return runtime_hooks_slot().get(); }
// Installs `hooks` (null restores the default) and returns the previous ones.
inline RuntimeHooks* set_runtime_hooks(RuntimeHooks* hooks) { return runtime_hooks_slot().set(hooks); }

} // namespace vantor::rmlui
