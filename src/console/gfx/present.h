// Present targets: WebGPU surfaces the finished frames are shown on, with their capabilities,
// requested settings and last applied configuration. The primary target ("Primary XFB")
// shows the game's picture every frame.
#pragma once

#include "console/config/vantor_types.h"
#include "console/gfx/frame_packet.h"
#include "console/gfx/present_types.h"
#include "console/gpu/handle.h"

#include <webgpu/webgpu.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace vantor::gfx::present {

struct TargetState {
    std::mutex present_mutex;
    std::mutex settings_mutex;
    gpu::Handle<WGPUSurface> surface;
    uintptr_t surface_key = 0;
    std::string label;
    // The labels of its present's encoder and command buffer, made once.
    std::string encoder_label, buffer_label;
    // Bind groups of the images last presented from (the resampled picture alternates between the
    // two packet slots' images), reused while those images stay; under the present mutex.
    struct CopyGroup {
        gpu::Handle<WGPUBindGroup> group;
        WGPUTextureView view = nullptr; // held by the group: equal handles mean the same image
        WGPUSampler sampler = nullptr;
        uint64_t last_use = 0;
    };
    std::array<CopyGroup, 4> copy_groups;
    uint64_t copy_group_uses = 0;
    // A kept group not used in this many presents is released with its image.
    static constexpr uint64_t kCopyGroupIdleUses = 8;
    std::vector<uint32_t> formats;
    std::vector<uint32_t> present_modes;
    VantorWindowSize requested{};
    uint32_t format = 0;
    uint32_t alpha_mode = 0;
    uint64_t usage = 0;
    WGPUSurfaceConfiguration config{};
    gpu::Handle<WGPUDevice> config_device;
    WGPUFuture last_submit_future{0};
    std::atomic<uint64_t> epoch{1};
    std::atomic<bool> closing{false};
    uint64_t generation = 1;
    uint64_t configured_generation = 0;
    bool needs_reconfigure = true;
    bool vsync = true;
    std::atomic<bool> window_bound{false};
    std::atomic<uint8_t> status{0};
    // Configurations applied so far (inspection).
    std::atomic<uint32_t> configure_count{0};

    bool supports_format(uint32_t format) const;
};

struct TargetDesc {
    const char* label = nullptr;
    WGPUSurface surface = nullptr; // taken over on success
    uint32_t width = 0, height = 0;
    float scale = 1.0f;
    uint64_t usage = WGPUTextureUsage_RenderAttachment;
    uint32_t format = 0;
    uint32_t alpha_mode = 0;
    bool vsync = true;
};

TargetId create_present_target(TargetDesc& desc);
// The bind group that copies `image` to the target: one of the target's kept groups, or a new one
// in place of the least recently used; kept groups left idle are released (the caller holds the
// target's present mutex).
WGPUBindGroup copy_group_for(TargetState& state, const gpu::TextureWithView& image);
void destroy_target(TargetId id);
void destroy_all_targets();
void destroy_window_targets();
bool set_xfb_target(TargetId id);
TargetId primary_target();
bool primary_target_ready();
bool replace_primary_target(WGPUSurface& surface, const VantorSurfaceConfig& config);
bool create_primary_target(const VantorSurfaceConfig& config);
bool ensure_primary_target();
void refresh_window_targets();
bool is_primary_window_target();
PresentStatus target_status(TargetId id);
void set_target_size(TargetId id, uint32_t width, uint32_t height, float scale);
void set_target_window_metrics(TargetId id, uint32_t width, uint32_t height, uint32_t pixel_width,
                               uint32_t pixel_height, float scale);
void set_primary_vsync(bool vsync);
TargetSnapshot snapshot_target(TargetId id, bool use_efb_format);
void present_target(const PresentRequest& request);
std::shared_ptr<TargetState> find_target(TargetId id);

// Present mode for the supported modes and the vertical-sync choice.
uint32_t choose_present_mode(std::span<const uint32_t> modes, bool vsync, bool metal);
// A scissor edge clamped to [0, limit] (non-finite values become 0).
uint32_t clamp_to_extent(double value, uint32_t limit);

} // namespace vantor::gfx::present
