// Recording of the current frame packet on the main thread: passes, commands, staging, copies,
// snapshots, captures, presents and offscreen passes.
#pragma once

#include "console/gfx/frame_packet.h"
#include "console/gfx/present_types.h"
#include "console/gfx/services.h"
#include "console/gfx/types.h"
#include "console/gpu/render_targets.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

struct ImDrawData;

namespace vantor::gfx {

struct PassDescriptor {
    const char* label = nullptr;
    WGPUTextureView color_view = nullptr;
    WGPUTextureView resolve_view = nullptr;
    uint32_t color_format = 0;
    WGPUTextureView depth_view = nullptr;
    uint32_t depth_format = 0;
    uint32_t width = 0, height = 0, depth_or_layers = 1;
    uint32_t sample_count = 1;
    uint32_t color_load_op = 0, color_store_op = WGPUStoreOp_Store;
    double clear_color[4] = {0, 0, 0, 0};
    uint8_t has_depth = 0;
    uint32_t depth_load_op = 0, depth_store_op = 0;
    float clear_depth = 1.0f;
    uint8_t has_stencil = 0;
    uint32_t stencil_load_op = 0, stencil_store_op = 0, stencil_clear = 0;
};

// The EFB clear draw record (64 bytes).
struct ClearDraw {
    uint64_t pipeline = 0;
    double color[4] = {0, 0, 0, 0};
    float depth = 0;
    int32_t x = 0, y = 0, width = 0, height = 0;
};
static_assert(sizeof(ClearDraw) <= 64);

// The GX draw record; the GX front end builds it and may extend the last one in place.
struct GxDraw {
    uint64_t pipeline = 0;
    uint64_t bind_group_key = 0; // the bind-group cache's key of the texture group, 0 = none
    Range vertex_range;
    Range index_range;
    Range uniform_range;
    uint8_t immediates[64]{};
    uint32_t vertex_count = 0;
    uint32_t index_count = 0; // 0 = not indexed
    uint32_t instance_count = 1;
    uint32_t dst_alpha = 0xFFFFFFFF;
};
static_assert(sizeof(GxDraw) <= kInlinePayload);

// A GX draw as the pass keeps it: the front end's record, then the uniform offset of its
// per-draw record when GX shaders read it at group 3 instead of from immediate data.
struct GxDrawRecord {
    GxDraw draw;
    uint32_t immediate_offset = 0;
};
static_assert(sizeof(GxDrawRecord) <= kInlinePayload && offsetof(GxDrawRecord, draw) == 0);

struct PassInfo {
    uint8_t valid = 0;
    uint8_t offscreen = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};

struct ResolveRequest {
    uint8_t color = 0, depth = 0, normal = 0;
};

struct ResolveResult {
    gpu::Handle<WGPUTexture> color_texture;
    gpu::Handle<WGPUTextureView> color_view;
    gpu::Handle<WGPUTexture> depth_texture;
    gpu::Handle<WGPUTextureView> depth_view;
    gpu::Handle<WGPUTexture> normal_texture;
    gpu::Handle<WGPUTextureView> normal_view;
    uint32_t color_format = 0;
    uint32_t width = 0, height = 0;
};

inline constexpr uint32_t kNoPass = 0xFFFFFFFF;

// Frame.
void begin_packet(detail::FramePacket& packet, uint64_t slot);
void finish();
std::pair<detail::FramePacket*, uint64_t> end_recording();
void shutdown_recording();
void serve_normal_target_request();

// Passes and commands.
void begin_pass(const PassDescriptor& desc);
void end_current_pass();
void append_command(detail::CommandType type, const void* payload, size_t size);
// False when the draw was dropped because a staging push failed before it.
bool push_draw(const detail::DrawCommand& draw);
void push_clear_draw(const ClearDraw& draw);
bool push_gx_draw(const GxDraw& draw);
void push_rmlui_draw(const void* record, size_t size);
bool push_custom_draw(uint64_t type, const void* payload, uint64_t size);
bool push_encoder_task(uint64_t type, const void* payload, uint64_t size);
void set_viewport(const Viewport& viewport);
void set_scissor(const Scissor& scissor);
void insert_debug_marker(const char* label);
void push_debug_group(const char* label);
void pop_debug_group();

// Queries.
GxDraw* last_gx_draw();
void note_merged_draw();
RenderTargetLayout current_render_target_layout();
std::pair<uint32_t, uint32_t> current_pass_size();
PassInfo current_pass_info();
bool offscreen_active();
uint64_t resolve_clear_pipeline(const clear::PipelineConfig& config);
uint64_t resolve_gx_pipeline(const gx::PipelineConfig& config);
uint64_t resolve_rmlui_pipeline(const rmlui::PipelineConfig& config);

// Staging. A push that does not fit its region returns an empty range and warns (once per
// frame); the next draw is dropped unless its caller takes the failure first.
Range push_verts(const void* data, uint64_t length, uint64_t alignment);
Range push_indices(const void* data, uint64_t length, uint64_t alignment);
Range push_uniform(const void* data, uint64_t length);
Range push_storage(const void* data, uint64_t length);
// Whether a staging push failed since the last draw or the last call; clears the failure.
bool take_staging_failure();
// The device's uniform-buffer offset alignment (256 before a device is known).
uint32_t uniform_alignment();
uint32_t align_uniform(uint32_t size);
void push_texture_data(const void* rows, uint32_t bytes_per_row, uint32_t row_count, TexelCopyTexture destination,
                       WGPUExtent3D extent);
void push_palette_conversion(detail::PaletteConversion conversion);

// Copies, snapshots, captures and presents.
void push_efb_copy(std::shared_ptr<TextureRef> destination, int32_t x, int32_t y, int32_t width, int32_t height,
                   bool clear_color, bool clear_alpha, bool clear_depth, const std::array<float, 4>& color, float depth,
                   uint32_t copy_format, uint32_t pixel_format);
bool resolve_pass(const ResolveRequest& request, ResolveResult& result);
void copy_texture(TexelCopyTexture source, TexelCopyTexture destination, WGPUExtent3D extent);
bool prepare_capture(std::shared_ptr<readback::Job> job, bool close);
bool capture_current_pass(uint64_t handle, uint64_t key, uint32_t* width, uint32_t* height);
bool present_to(present::TargetId target);
void queue_primary_present(std::shared_ptr<ImDrawData> draw_data, gpu::Handle<WGPUBindGroup> ui_bind_group,
                           uint8_t ui_flag);

// Offscreen passes and EFB suspension.
bool create_pass(uint32_t width, uint32_t height);
void begin_offscreen(uint32_t width, uint32_t height);
void start_offscreen(uint32_t width, uint32_t height);
void finish_current_offscreen();
void end_offscreen();
void suspend_efb();
void restore_efb();
std::array<gpu::TextureWithView, 2> acquire_offscreen_targets(uint32_t width, uint32_t height);
void prune_offscreen_cache();
void clear_offscreen_cache();

// Inspection (tests and the debug overlay).
struct RecorderView {
    detail::FramePacket* packet;
    uint64_t slot;
    uint32_t current_pass;
    uint32_t draw_calls;
    uint32_t merged_draws;
    bool offscreen_active;
    bool efb_suspended;
    bool normal_target_requested;
    Viewport last_viewport;
    Scissor last_scissor;
};
RecorderView recorder_view();

struct OffscreenCacheStats {
    size_t entries = 0;
    uint64_t bytes = 0;
    uint64_t frame = 0;
};
OffscreenCacheStats offscreen_cache_stats();
// Byte size of a texture's data (one mip level per `mips`).
uint64_t texture_data_size(uint32_t width, uint32_t height, uint32_t format, uint32_t mips);

} // namespace vantor::gfx
