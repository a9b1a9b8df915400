/*
 * Records one frame's work into a FramePacket and hands it to the render worker piece by piece.
 * begin_packet opens the EFB pass, the push and set functions append commands to the open pass,
 * and closing a pass seals it and posts it as an operation that the worker encodes. finish closes
 * the last pass, after which end_recording fills in the statistics and gives the packet back.
 * These functions share the single Recorder state: the packet, the index of the open pass, the
 * last viewport and scissor, and a staging failure flag that makes the next draw drop.
 */
#include "console/gfx/recorder.h"

#include "console/gfx/encode.h"
#include "console/gfx/output_layout.h"
#include "console/gfx/recorder_state.h"
#include "console/gfx/render_worker.h"
#include "console/gfx/runtime.h"
#include "console/gfx/type_registry.h"
#include "console/gpu/render_targets.h"
#include "console/gx/runtime_hooks.h"
#include "console/log/log.h"
#include "console/window/window.h"

#include <algorithm>
#include <cstring>

namespace vantor::gfx {

using namespace detail;

namespace {

// The order is x, y, width, height and then the depth range, the same as in the full-target
// viewport built by begin_pass.
Viewport to_viewport(const std::array<float, 6>& v) { return {v[0], v[1], v[2], v[3], v[4], v[5]}; }
Scissor to_scissor(const std::array<uint32_t, 4>& s) { return {s[0], s[1], s[2], s[3]}; }
} // namespace

namespace detail {

// The state is created on first use and shared by the whole recorder. Its fields are read and
// written without a lock, so callers stay on the recording thread.
Recorder& recorder() {
    static Recorder r;
    return r;
}

// Looks the open pass up by index on each call, so it follows whatever close and open steps ran
// before. Null means there is no packet, no open pass, or an index past the end of the list;
// callers treat that as "nothing can be recorded".
RenderPass* current() {
    Recorder& r = recorder();
    if (!r.packet || r.current_pass == kNoPass || r.current_pass >= r.packet->passes.size()) return nullptr;
    return &r.packet->passes[r.current_pass];
}

// Appends the operation to the packet and submits its encoding. The job keeps raw pointers to the
// packet and to the list element, so both have to stay at their addresses until the worker has run
// it. Whatever the index refers to must be complete before this call, because encoding may start
// at once.
void post_operation(FramePacket& packet, OperationKind kind, uint32_t index) {
    Operation& op = packet.operations.emplace_back(make_operation(packet, kind, index));
    uint32_t op_index = static_cast<uint32_t>(packet.operations.size() - 1);
    FramePacket* p = &packet;
    const Operation* posted = &op;
    render_worker::submit_op(packet.serial, op_index, [p, posted] {
        if (posted->has_item()) encode_op(p->encoder.get(), *p, *posted);
    });
}

// Sealing comes before posting: once the worker may read the command list, append_command has to
// refuse further changes to it.
void close_pass(FramePacket& packet, uint32_t index) {
    seal_pass(packet, index);
    post_operation(packet, OperationKind::Pass, index);
}

// Appends directly instead of going through set_viewport and set_scissor, which would skip values
// equal to the remembered ones. A new WebGPU pass starts with default state, so the values must be
// recorded again even when they have not changed.
void append_viewport_scissor() {
    Recorder& r = recorder();
    append_command(CommandType::SetViewport, &r.last_viewport, sizeof(Viewport));
    append_command(CommandType::SetScissor, &r.last_scissor, sizeof(Scissor));
}

// Fills the first attachment and makes it the sole one. The views are borrowed from the caller, so
// a reference is added to each for the handle to own; without it the handle's release would drop
// the caller's reference.
void set_color_target(RenderPass& pass, uint8_t kind, uint32_t format, uint32_t width, uint32_t height, uint32_t layers,
                      WGPUTextureView view, WGPUTextureView resolve) {
    ColorAttachment& a = pass.color[0];
    a.kind = kind;
    a.format = format;
    a.width = width;
    a.height = height;
    a.depth_or_layers = layers;
    if (view) wgpuTextureViewAddRef(view);
    a.view.reset(view);
    if (resolve) wgpuTextureViewAddRef(resolve);
    a.resolve_view.reset(resolve);
    pass.color_count = 1;
}

// Opens a pass on the same targets as an earlier one, used when work has to be encoded between two
// halves of a pass. The new pass becomes current before the viewport and scissor are appended,
// since append_command writes to the current pass.
RenderPass& continue_pass(const RenderPass& previous, bool open_with_state) {
    Recorder& r = recorder();
    RenderPass& pass = new_pass(*r.packet);
    pass.name = r.offscreen_active ? "Offscreen" : "EFB";
    for (uint32_t i = 0; i < kMaxColorTargets; ++i) {
        pass.color[i] = previous.color[i];
        // Load op and clear flag are dropped rather than copied, so the second half does not ask
        // again for the clear that the first half had. The depth clear flag below is zeroed for
        // the same reason.
        pass.color[i].load_op = 0;
        pass.color[i].clear = 0;
    }
    pass.color_count = previous.color_count;
    pass.depth_view = previous.depth_view;
    pass.depth_format = previous.depth_format;
    pass.color_texture = previous.color_texture;
    pass.color_view = previous.color_view;
    pass.depth_source_view = previous.depth_source_view;
    pass.normal_texture = previous.normal_texture;
    pass.sample_count = previous.sample_count;
    pass.clear_depth = 1.0f;
    pass.clear_depth_flag = 0;
    pass.has_depth = previous.has_depth;
    pass.has_stencil = previous.has_stencil;
    pass.commands.reserve(2048);
    r.current_pass = static_cast<uint32_t>(r.packet->passes.size() - 1);
    if (open_with_state) append_viewport_scissor();
    return pass;
}

// Binds the layout's four targets in fixed order: colour, resolve, depth, normals. With 4 samples,
// drawing goes to target 0 and resolves into target 1, which is then also what later readers get
// as color_texture. With 1 sample there is no resolve view and target 0 serves both purposes.
void attach_efb_targets(RenderPass& pass) {
    Recorder& r = recorder();
    const OutputLayout& layout = r.packet->layout;
    const RenderTargetLayout& efb = layout.efb_layout;
    const gpu::TextureWithView& color = layout.render_targets[0];
    const gpu::TextureWithView& resolve = layout.render_targets[1];
    const gpu::TextureWithView& depth = layout.render_targets[2];
    const gpu::TextureWithView& normals = layout.render_targets[3];
    bool multisampled = efb.sample_count > 1;
    pass.color_count = std::min(efb.color_count, kMaxColorTargets);
    ColorAttachment& a0 = pass.color[0];
    a0.kind = 0;
    a0.format = efb.colors[0].format;
    a0.width = color.size.width;
    a0.height = color.size.height;
    a0.depth_or_layers = color.size.depthOrArrayLayers;
    a0.view = color.view;
    a0.resolve_view = multisampled ? resolve.view : gpu::Handle<WGPUTextureView>();
    for (uint32_t i = 1; i < pass.color_count; ++i) {
        // The normals target is the one texture available for extra attachments, so a layout that
        // names another kind cannot be bound and stops the program.
        if (efb.colors[i].kind != 1)
            log_fatal(modules::gfx, "Scene render-target attachment {} has no backing texture", i);
        ColorAttachment& a = pass.color[i];
        a.kind = 1;
        a.format = efb.colors[i].format;
        a.width = normals.size.width;
        a.height = normals.size.height;
        a.depth_or_layers = normals.size.depthOrArrayLayers;
        a.view = normals.view;
    }
    pass.depth_view = depth.view;
    pass.depth_source_view = depth.view;
    pass.depth_format = efb.depth_format;
    pass.color_texture = multisampled ? resolve.texture : color.texture;
    pass.color_view = multisampled ? resolve.view : color.view;
    if (efb.color_count > 1) pass.normal_texture = normals.texture;
    pass.sample_count = efb.sample_count;
    pass.has_depth = 1;
    pass.has_stencil = 0;
}

void warn_overflow(const char* what) {
    Recorder& r = recorder();
    // Set before the early return, so every failed push is noted for the next draw even though the
    // warning is logged once per packet.
    r.staging_failed = true;
    if (r.overflow_warned) return;
    r.overflow_warned = true;
    log_at(modules::gfx, VANTOR_LOG_WARNING,
           "{}: staging region full; dropping draws for the rest of this frame's overflow", what);
}

} // namespace detail

// The request stays set until enabling succeeds, so a failed attempt is tried again when a later
// packet builds its layout.
void serve_normal_target_request() {
    Recorder& r = recorder();
    if (!r.normal_target_requested) return;
    if (gpu::enable_scene_normals()) r.normal_target_requested = false;
}

// Resets the per-frame state, then opens the first pass with the clear values and viewport that GX
// currently holds.
void begin_packet(FramePacket& packet, uint64_t slot) {
    Recorder& r = recorder();
    // A colour count of zero means the layout has not been built yet. The normals request is
    // served first, so that the layout is built after the target has been enabled.
    if (packet.layout.efb_layout.color_count == 0) {
        serve_normal_target_request();
        packet.layout = build_output_layout();
    }
    r.packet = &packet;
    // The two slots' pools alternate, so the low bit picks one: slot 5 uses pool 1.
    r.slot = slot & 1;
    r.draw_calls = 0;
    r.merged_draws = 0;
    r.staging_failed = false;
    r.overflow_warned = false;
    // The remembered range is an offset into the previous packet's uniforms. Kept across frames,
    // it would let the first draw with equal immediates point at data this packet does not
    // contain.
    r.last_immediate_range = {};
    r.pools[r.slot].snapshots_used = 0;
    r.pools[r.slot].resamples_used = 0;
    r.suspended_efb.reset();
    r.offscreen_active = false;

    RenderPass& pass = new_pass(packet);
    pass.name = "EFB";
    attach_efb_targets(pass);
    std::array<float, 4> clear = gx::runtime_hooks().copy_clear_color();
    std::copy(clear.begin(), clear.end(), pass.color[0].clear_color);
    // The 24-bit GX depth is flipped into a reversed range: 0xFFFFFF becomes 0.0 and 0 becomes
    // 1.0. The mask keeps higher bits out of the division.
    pass.clear_depth = 1.0f - float(gx::runtime_hooks().copy_clear_depth() & 0xFFFFFF) / 16777215.0f;

    r.current_pass = static_cast<uint32_t>(packet.passes.size() - 1); // 0 for the fresh packet
    r.last_viewport = to_viewport(gx::runtime_hooks().current_viewport());
    r.last_scissor = to_scissor(gx::runtime_hooks().current_scissor());
    append_viewport_scissor();
}

// Closes the frame's last pass. A second call finds no current pass and returns without padding
// the uniforms again.
void finish() {
    Recorder& r = recorder();
    if (!r.packet) return;
    if (r.offscreen_active) {
        // A frame may not end inside an offscreen pass: close it and go back to the EFB.
        log_at(modules::gfx, VANTOR_LOG_WARNING,
               "finish called while offscreen rendering is active; closing the offscreen pass");
        end_offscreen();
    }
    if (!current()) return;
    // Cover the whole binding window of the last uniform block (as far as the region allows).
    uint64_t room = r.packet->uniforms.capacity() - r.packet->uniforms.size();
    // A buffer over borrowed memory cannot grow, so the padding is cut to what is left: with 100
    // bytes of room and a larger window, it extends by 100. A buffer that owns its memory gets the
    // full window. Without padding, the window bound for the last block would reach past the
    // recorded bytes.
    if (!r.packet->uniforms.owns() && r.packet->uniforms.data())
        r.packet->uniforms.extend(std::min<uint64_t>(kUniformBindingSize, room));
    else
        r.packet->uniforms.extend(kUniformBindingSize);
    close_pass(*r.packet, r.current_pass);
    r.current_pass = kNoPass;
}

// Detaches the packet from the recorder and returns it with its slot; the packet is null if none
// was begun. The byte counts are taken after finish, so uniform_bytes includes the padding added
// there.
std::pair<FramePacket*, uint64_t> end_recording() {
    Recorder& r = recorder();
    if (r.offscreen_active) {
        log_at(modules::gfx, VANTOR_LOG_WARNING, "end_frame called while offscreen rendering is active; closing it");
        // finish is used rather than end_offscreen alone because it also closes the EFB pass that
        // is returned to, leaving current_pass at kNoPass as the check below demands.
        finish();
    }
    if (r.current_pass != kNoPass)
        log_fatal(modules::gfx, "end_frame called before finish finalized the current render pass");
    FramePacket* packet = r.packet;
    if (packet) {
        PacketStats& s = packet->stats;
        s.draw_calls = r.draw_calls;
        s.merged_draws = r.merged_draws;
        s.vertex_bytes = static_cast<uint32_t>(packet->vertices.size());
        s.uniform_bytes = static_cast<uint32_t>(packet->uniforms.size());
        s.index_bytes = static_cast<uint32_t>(packet->indices.size());
        s.storage_bytes = static_cast<uint32_t>(packet->storage.size());
        s.texture_bytes = static_cast<uint32_t>(packet->texture_data.size());
    }
    // Staged arrays lie in this packet's buffers, so GX must not reuse their ranges once the next
    // packet starts.
    gx::runtime_hooks().forget_staged_arrays();
    uint64_t slot = r.slot;
    r.packet = nullptr;
    prune_offscreen_cache();
    return {packet, slot};
}

// Drops the pools, cached targets and any suspended EFB state. An open pass is abandoned, not
// posted, and the packet is merely forgotten.
void shutdown_recording() {
    Recorder& r = recorder();
    for (SlotPools& p : r.pools) p = SlotPools{};
    r.current_pass = kNoPass;
    clear_offscreen_cache();
    reset_offscreen_targets();
    r.suspended_efb.reset();
    r.offscreen_active = false;
    r.packet = nullptr;
    r.slot = 0;
}

// Closes whatever pass is open and starts one on the caller's targets. The previous pass is not
// resumed afterwards; end_current_pass leaves no pass open.
void begin_pass(const PassDescriptor& d) {
    Recorder& r = recorder();
    if (!r.packet) {
        log_at(modules::gfx, VANTOR_LOG_WARNING, "begin_pass: called outside an active frame");
        return;
    }
    if (current()) close_pass(*r.packet, r.current_pass);
    RenderPass& pass = new_pass(*r.packet);
    pass.name = d.label ? d.label : "";
    set_color_target(pass, 0, d.color_format, d.width, d.height, d.depth_or_layers, d.color_view, d.resolve_view);
    ColorAttachment& a = pass.color[0];
    for (int i = 0; i < 4; ++i) a.clear_color[i] = static_cast<float>(d.clear_color[i]);
    a.load_op = d.color_load_op;
    a.store_op = d.color_store_op;
    a.clear = d.color_load_op == WGPULoadOp_Clear;
    // As with the colour views, the caller keeps its own reference and the pass owns the one added
    // here.
    if (d.depth_view) wgpuTextureViewAddRef(d.depth_view);
    pass.depth_view.reset(d.depth_view);
    pass.depth_format = d.depth_format;
    // A descriptor with zero samples is taken as single-sampled.
    pass.sample_count = d.sample_count == 0 ? 1 : d.sample_count;
    pass.clear_depth = d.clear_depth;
    pass.depth_load_op = d.depth_load_op;
    pass.depth_store_op = d.depth_store_op;
    pass.stencil_load_op = d.stencil_load_op;
    pass.stencil_store_op = d.stencil_store_op;
    pass.stencil_clear = d.stencil_clear;
    pass.clear_depth_flag = d.depth_load_op == WGPULoadOp_Clear;
    pass.has_depth = d.has_depth;
    pass.has_stencil = d.has_stencil;
    pass.commands.reserve(128);
    r.current_pass = static_cast<uint32_t>(r.packet->passes.size() - 1);
    // The pass starts with a viewport and scissor covering the whole target. Storing them as the
    // last values also keeps the comparisons in set_viewport and set_scissor correct for this
    // pass.
    r.last_viewport = Viewport{0, 0, float(d.width), float(d.height), 0, 1};
    r.last_scissor = Scissor{0, 0, d.width, d.height};
    append_viewport_scissor();
}

void end_current_pass() {
    Recorder& r = recorder();
    if (current()) close_pass(*r.packet, r.current_pass);
    // Cleared even if nothing was open. Until another pass begins, append_command drops commands
    // with a warning.
    r.current_pass = kNoPass;
}

// Copies the payload into the command, so the caller's memory need not outlive the call. A missing
// pass costs just the command, while a sealed pass is fatal because the worker may already be
// reading its list.
void append_command(CommandType type, const void* payload, size_t size) {
    Recorder& r = recorder();
    RenderPass* pass = current();
    if (!pass) {
        log_at(modules::gfx, VANTOR_LOG_WARNING, "Dropping command {}", command_type_name(static_cast<uint32_t>(type)));
        return;
    }
    if (pass->sealed)
        log_fatal(modules::gfx, "Attempted to append command {} to sealed render pass {}",
                  command_type_name(static_cast<uint32_t>(type)), r.current_pass);
    Command& c = pass->commands.emplace_back();
    c.type = type;
    if (size) std::memcpy(c.payload, payload, std::min(size, sizeof(c.payload)));
    if (type == CommandType::Draw || type == CommandType::CustomDraw) pass->has_draws = 1;
}

// The draw is counted before the staging check, so dropped draws are part of draw_calls. Taking
// the failure also clears it, so one failed push costs one draw and the next can succeed. A true
// result speaks for staging alone: append_command may still drop the draw when no pass is open.
bool push_draw(const DrawCommand& draw) {
    Recorder& r = recorder();
    ++r.draw_calls;
    if (take_staging_failure()) return false; // its data did not fit: drawing it would read stale bytes
    append_command(CommandType::Draw, &draw, sizeof(draw));
    return true;
}

namespace {
// Stores the record as raw bytes beside the function that knows how to read them back, so a record
// type has to be trivially copyable and fit in kInlinePayload.
template <typename T>
bool push_record(DrawFn fn, const T& record) {
    DrawCommand draw;
    draw.encode = fn;
    std::memcpy(draw.data, &record, std::min(sizeof(T), kInlinePayload));
    return push_draw(draw);
}
} // namespace

void push_clear_draw(const ClearDraw& draw) { push_record(&encode_clear_draw, draw); }
bool push_gx_draw(const GxDraw& draw) {
    GxDrawRecord record{draw, 0};
    // Staging is needed when shaders read the per-draw record from a uniform group. Without an
    // open pass it is skipped, since the draw would be dropped anyway.
    if (shared_resources().immediate_group && current()) {
        // Consecutive draws often share their record: stage it once.
        Recorder& r = recorder();
        // Just the latest record is remembered, so draws with immediates A, A, B, A stage three
        // copies. After a failed push the range has size zero, which forces a new attempt on the
        // next draw even if the bytes match; the current draw is then dropped by push_draw.
        if (r.last_immediate_range.size == 0 ||
            std::memcmp(r.last_immediates.data(), draw.immediates, kImmediateRecordSize) != 0) {
            r.last_immediate_range = push_uniform(draw.immediates, kImmediateRecordSize);
            std::memcpy(r.last_immediates.data(), draw.immediates, kImmediateRecordSize);
        }
        record.immediate_offset = r.last_immediate_range.offset;
    }
    return push_record(&encode_gx_draw, record);
}

// The record's size is known only at run time here, so it is copied directly instead of through
// push_record.
void push_rmlui_draw(const void* record, size_t size) {
    DrawCommand draw;
    draw.encode = &encode_rmlui_draw;
    std::memcpy(draw.data, record, std::min(size, kInlinePayload));
    push_draw(draw);
}

namespace {
// The four argument checks shared by custom draws and encoder tasks; true when they pass.
template <typename Found>
bool check_inline(const char* prefix, const char* invalid, const char* unregistered, uint64_t type, const void* payload,
                  uint64_t size, Found found) {
    // Cheap argument checks run before the registry lookup. A payload of exactly kInlinePayload
    // bytes passes, and a size of zero passes with or without a pointer.
    if (type == 0) {
        log_at(modules::gfx, VANTOR_LOG_WARNING, "{}{}", prefix, invalid);
        return false;
    }
    if (size > kInlinePayload) {
        log_at(modules::gfx, VANTOR_LOG_WARNING, "{}payload size {} exceeds inline payload size {}", prefix, size,
               kInlinePayload);
        return false;
    }
    if (size != 0 && !payload) {
        log_at(modules::gfx, VANTOR_LOG_WARNING, "{}non-zero payload size with null payload", prefix);
        return false;
    }
    if (!found(type)) {
        log_at(modules::gfx, VANTOR_LOG_WARNING, "{}{} {:#x}", prefix, unregistered, type);
        return false;
    }
    return true;
}
} // namespace

bool push_custom_draw(uint64_t type, const void* payload, uint64_t size) {
    if (!check_inline("push_custom_draw: ", "invalid draw type", "unregistered draw type", type, payload, size,
                      [](uint64_t id) { return find_draw_type(id).found; }))
        return false;
    // Flushed before the pass is looked up, because pending GX commands may record draws of their
    // own, and these belong ahead of the custom draw.
    gx::runtime_hooks().fifo_flush();
    Recorder& r = recorder();
    if (!current()) {
        log_at(modules::gfx, VANTOR_LOG_WARNING, "push_custom_draw: called outside an active render pass");
        return false;
    }
    CustomDrawCommand cmd;
    cmd.type = type;
    cmd.size = size;
    if (size) std::memcpy(cmd.payload, payload, size);
    append_command(CommandType::CustomDraw, &cmd, sizeof(cmd));
    // Counted after all checks, so a rejected custom draw does not appear in the statistics,
    // unlike one refused by push_draw.
    ++r.draw_calls;
    return true;
}

// Splits the current pass around the task. The packet then holds the first half, the task and,
// once it is closed, a second half on the same targets, so the task sees the results of earlier
// draws and later draws come after it.
bool push_encoder_task(uint64_t type, const void* payload, uint64_t size) {
    if (!check_inline("push_encoder_task: ", "invalid encoder task type", "unregistered encoder task type", type,
                      payload, size, [](uint64_t id) { return find_encoder_task_type(id).found; }))
        return false;
    gx::runtime_hooks().fifo_flush();
    Recorder& r = recorder();
    RenderPass* pass = current();
    if (!pass) {
        log_at(modules::gfx, VANTOR_LOG_WARNING, "push_encoder_task: called outside an active render pass");
        return false;
    }
    if (r.offscreen_active) {
        log_at(modules::gfx, VANTOR_LOG_WARNING, "push_encoder_task: unsupported while an offscreen pass is active");
        return false;
    }
    // Has to be decided before close_pass, which posts the pass to the worker. An empty first half
    // need not be encoded, unless it has results to deliver.
    if (!pass->has_work() && !pass->has_results()) pass->skip = 1;
    close_pass(*r.packet, r.current_pass);
    EncoderTask& task = r.packet->encoder_tasks.emplace_back();
    task.type = type;
    task.payload_size = size;
    if (size) std::memcpy(task.payload, payload, size);
    // Posted after the type, size and payload are filled in, since the worker may read the task
    // straight away.
    post_operation(*r.packet, OperationKind::EncoderTask, static_cast<uint32_t>(r.packet->encoder_tasks.size() - 1));
    continue_pass(*pass);
    return true;
}

// A redundant command would do more than waste space: placed between two draws, it would make
// last_gx_draw return null and prevent merging. The value is remembered even if no pass was open
// to take the command, so continue_pass can still apply it.
void set_viewport(const Viewport& v) {
    Recorder& r = recorder();
    if (v == r.last_viewport) return;
    append_command(CommandType::SetViewport, &v, sizeof(v));
    r.last_viewport = v;
}

void set_scissor(const Scissor& s) {
    Recorder& r = recorder();
    if (s == r.last_scissor) return;
    append_command(CommandType::SetScissor, &s, sizeof(s));
    r.last_scissor = s;
}

void insert_debug_marker(const char*) {}
void push_debug_group(const char*) {}
void pop_debug_group() {}

// Returns the newest command's record for extension in place, or null if that command is not a GX
// draw. The cast holds because GxDraw sits at offset 0 of GxDrawRecord. Use the pointer before
// appending anything, as the list may move. Immediates must stay as they are, because their staged
// uniform copy is not rewritten. A pass split ends merging, since the new pass opens with viewport
// and scissor commands.
GxDraw* last_gx_draw() {
    RenderPass* pass = current();
    if (!pass || pass->commands.empty()) return nullptr;
    Command& c = pass->commands.back();
    if (c.type != CommandType::Draw) return nullptr;
    DrawCommand& d = c.as<DrawCommand>();
    if (d.encode != &encode_gx_draw) return nullptr;
    return reinterpret_cast<GxDraw*>(d.data);
}

void note_merged_draw() {
    Recorder& r = recorder();
    if (r.packet) ++r.merged_draws;
}

RenderTargetLayout current_render_target_layout() {
    RenderPass* pass = current();
    return pass ? render_target_layout_of(*pass) : RenderTargetLayout{};
}

// Without an open pass, the window's native framebuffer size stands in.
std::pair<uint32_t, uint32_t> current_pass_size() {
    if (RenderPass* pass = current()) return {pass->width(), pass->height()};
    VantorWindowSize size = window::get_window_size();
    return {size.nativeFbWidth, size.nativeFbHeight};
}

PassInfo current_pass_info() {
    Recorder& r = recorder();
    RenderPass* pass = current();
    if (!pass) return {};
    return {1, uint8_t(r.offscreen_active ? 1 : 0), pass->width(), pass->height()};
}

bool offscreen_active() { return recorder().offscreen_active; }

// The pipeline must match the attachments it draws into, so resolve it while the target pass is
// open; with no pass, the layout passed on is empty.
uint64_t resolve_clear_pipeline(const clear::PipelineConfig& config) {
    return services().resolve_pipeline(config, current_render_target_layout(), gx::runtime_hooks().pipeline_priority());
}
uint64_t resolve_gx_pipeline(const gx::PipelineConfig& config) {
    return services().resolve_pipeline(config, current_render_target_layout(), gx::runtime_hooks().pipeline_priority());
}
// The RmlUi configuration is resolved on its own, independent of the open pass.
uint64_t resolve_rmlui_pipeline(const rmlui::PipelineConfig& config) { return services().resolve_pipeline(config); }

// A snapshot by value, except for the packet, which is a borrowed pointer and null between frames.
RecorderView recorder_view() {
    Recorder& r = recorder();
    return {r.packet,
            r.slot,
            r.current_pass,
            r.draw_calls,
            r.merged_draws,
            r.offscreen_active,
            r.suspended_efb.has_value(),
            r.normal_target_requested,
            r.last_viewport,
            r.last_scissor};
}

} // namespace vantor::gfx
