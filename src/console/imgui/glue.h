// The layer's Dear ImGui context for the debug overlay: its backends, frames, the copy of each
// frame's draw data for the render worker, texture uploads and the input layer "vantor.imgui".
#pragma once

#include "console/imgui/layer_hooks.h"
#include "console/input/event.h"
#include "console/input/router.h"

#include <imgui.h>
#include <webgpu/webgpu.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace vantor::imgui {

void init_backends();
void draw(WGPURenderPassEncoder pass, const std::shared_ptr<ImDrawData>& data);
void* add_texture(uint32_t width, uint32_t height, const uint8_t* pixels);
void enqueue_texture_upload(WGPUBuffer buffer, WGPUTexelCopyTextureInfo destination, WGPUTexelCopyBufferLayout layout,
                            WGPUExtent3D size);
void remove_input_layer();

// Staging row pitch of an uploaded texture: width × 4 rounded up to 256.
inline uint32_t upload_pitch(uint32_t width) { return (width * 4 + 255) & ~255u; }
// The display size and framebuffer scale a frame starts with.
struct FrameGeometry {
    ImVec2 display_size;
    ImVec2 framebuffer_scale;
};
FrameGeometry frame_geometry(const VantorWindowSize& size);
// Delta time of a frame started at `now` after one at `last` (0: none), in seconds.
float frame_delta(uint64_t last_ns, uint64_t now_ns);

// The input layer's callbacks.
int32_t layer_event(const input::Event* event, void* user_data);
bool layer_blocks_source(const input::SourceIdentity* source, void* user_data);
void drop_pending_text();
void set_ime_data(ImGuiContext* context, ImGuiViewport* viewport, ImGuiPlatformImeData* data);
uint64_t ime_session();
uint64_t input_layer();

// The copied frame handed to the render worker.
struct TextureSlot;
// Draw lists cloned by the interface library come from its own allocator.
struct ImDrawListDelete {
    void operator()(ImDrawList* list) const { IM_DELETE(list); }
};
using ClonedDrawList = std::unique_ptr<ImDrawList, ImDrawListDelete>;
struct DrawDataImpl : ImDrawData {
    std::vector<ClonedDrawList> lists;
    std::vector<ImDrawList*> list_pointers;
    std::vector<std::shared_ptr<TextureSlot>> slots; // the frame's atlas textures
    std::vector<WGPUTextureView> textures;           // one reference per user texture use
    ~DrawDataImpl();
};
// Texture requests queued for the render worker and not yet applied (inspection).
size_t pending_texture_requests();

} // namespace vantor::imgui

// Plain entry of add_texture: a texture from tightly packed RGBA rows for the debug overlay.
extern "C" void* vantor_imgui_add_texture(uint32_t width, uint32_t height, const uint8_t* pixels);
