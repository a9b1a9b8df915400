// What the graphics runtime needs of the Dear ImGui glue: drawing a frame's draw data into
// the primary target's pass. The glue installs its implementation at start-up.
#pragma once

#include <webgpu/webgpu.h>

#include <memory>

struct ImDrawData;

namespace vantor::imgui {

class RuntimeHooks {
public:
    virtual ~RuntimeHooks() = default;
    virtual void draw(WGPURenderPassEncoder, const std::shared_ptr<ImDrawData>&) {}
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

}  // namespace vantor::imgui
