// What the graphics runtime needs of the Dear ImGui glue: drawing a frame's draw data into
// the primary target's pass. The glue installs its implementation at start-up.
#pragma once

#include "console/gfx/hook_slot.h"

#include <webgpu/webgpu.h>

#include <memory>

struct ImDrawData;

namespace vantor::imgui {

class RuntimeHooks {
public:
    virtual ~RuntimeHooks() = default;
    virtual void draw(WGPURenderPassEncoder, const std::shared_ptr<ImDrawData>&) {}
};

inline gfx::HookSlot<RuntimeHooks>& runtime_hooks_slot() {
    static gfx::HookSlot<RuntimeHooks> slot;
    return slot;
}
inline RuntimeHooks& runtime_hooks() { return runtime_hooks_slot().get(); }
// Installs `hooks` (null restores the default) and returns the previous ones.
inline RuntimeHooks* set_runtime_hooks(RuntimeHooks* hooks) { return runtime_hooks_slot().set(hooks); }

} // namespace vantor::imgui
