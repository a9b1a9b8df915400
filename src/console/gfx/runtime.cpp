/*
 * Drives the life of a frame between the recording thread and the render worker. initialize()
 * makes the shared buffers and starts mapping the staging ones. begin_frame() takes a free packet
 * and a mapped staging buffer and points the packet's byte buffers into it. end_frame() posts a
 * job that unmaps the buffer, hands the encoder to the submit callback, presents, frees the packet
 * and asks for the buffer to be mapped again. The map callback then returns the buffer to its
 * pool, which closes the loop. shutdown() stops the worker before it releases what the jobs use.
 */
#include "console/gfx/runtime.h"

#include "console/gfx/caches.h"
#include "console/gfx/device_probe.h"
#include "console/gfx/encode.h"
#include "console/gfx/hook_slot.h"
#include "console/gfx/output_layout.h"
#include "console/gfx/present.h"
#include "console/gfx/recorder.h"
#include "console/gfx/render_worker.h"
#include "console/gfx/services.h"
#include "console/gfx/slot_pool.h"
#include "console/gfx/type_registry.h"
#include "console/gpu/context.h"
#include "console/gpu/render_targets.h"
#include "console/gx/runtime_hooks.h"
#include "console/log/log.h"
#include "console/rmlui/runtime_hooks.h"

#include <array>
#include <chrono>
#include <deque>
#include <fmt/format.h>
#include <mutex>
#include <thread>

namespace vantor::gfx {

using namespace detail;

namespace {
// More buffers than packets: a packet is free once its end-frame job has let it go, but a staging
// buffer only after the GPU has finished reading it and the new mapping has arrived.
constexpr uint32_t kStagingCount = 5;

// What a staging map's callback is told: the buffer and whether it goes back to the pool.
struct MapRecord {
    uint32_t index;
    bool release;
};

struct Runtime {
    std::array<FramePacket, 2> packets;
    SlotPool packet_pool{2};
    SlotPool staging_pool{kStagingCount};
    std::array<gpu::Handle<WGPUBuffer>, kStagingCount> staging_buffers;
    std::array<std::atomic<uint32_t>, kStagingCount> staging_state{};
    std::atomic<uint32_t> frame_counter{0};
    // Not reset by initialize() or shutdown(), unlike frame_counter, so serials do not repeat
    // after a restart within the process.
    std::atomic<uint64_t> packet_serial{0};
    std::mutex history_mutex;
    std::deque<int64_t> present_history;
    std::atomic<bool> events_pending{false};
    // The ended packet of each slot and its submit callback, kept for its end-frame job.
    std::array<FramePacket*, 2> ended{};
    std::array<SubmitCallback, 2> submits;
    // The map callback gets a pointer to one of these, so they must outlive the request. Buffer 3
    // mapped with release uses map_records[3][1], which holds {3, true}.
    std::array<std::array<MapRecord, 2>, kStagingCount> map_records = [] {
        std::array<std::array<MapRecord, 2>, kStagingCount> records{};
        for (uint32_t i = 0; i < kStagingCount; ++i) records[i] = {MapRecord{i, false}, MapRecord{i, true}};
        return records;
    }();
};

Runtime& rt() {
    static Runtime r;
    return r;
}

SharedResources& resources() {
    static SharedResources s;
    return s;
}

HookSlot<Services>& services_slot() {
    static HookSlot<Services> slot;
    return slot;
}

int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void process_events() {
    if (gpu::instance) wgpuInstanceProcessEvents(gpu::instance.get());
}

void on_staging_mapped(WGPUMapAsyncStatus status, WGPUStringView message, void* user, void*) {
    const auto* record = static_cast<const MapRecord*>(user);
    std::string text = gpu::to_string(message);
    on_staging_mapped_status(record->index, record->release, status, text.c_str());
}

// Only the caller that moves the state from Unmapped to Mapping starts a request, so a buffer
// already mapped or being mapped is left alone. `release` sends the buffer back to the pool when
// the request ends; without a buffer no callback will come, so that is done here.
void map_staging_buffer(uint32_t index, bool release) {
    Runtime& r = rt();
    uint32_t expected = uint32_t(StagingState::Unmapped);
    if (!r.staging_state[index].compare_exchange_strong(expected, uint32_t(StagingState::Mapping))) return;
    if (!r.staging_buffers[index]) {
        r.staging_state[index] = uint32_t(StagingState::Unmapped);
        if (release) r.staging_pool.release(index);
        return;
    }
    WGPUBufferMapCallbackInfo info{};
    info.mode = WGPUCallbackMode_AllowSpontaneous;
    info.callback = &on_staging_mapped;
    info.userdata1 = &r.map_records[index][release ? 1 : 0];
    wgpuBufferMapAsync(r.staging_buffers[index].get(), WGPUMapMode_Write, 0, kStagingSize, info);
}

// Sleeps between polls; lets a stalled mapping arrive by processing events on an idle worker.
void poll_wait(std::chrono::nanoseconds step) {
    if (render_worker::is_idle()) enqueue_process_events();
    std::this_thread::sleep_for(step);
}

// Polls `ready` and logs a watchdog line once when the wait grows long.
template <typename Ready>
void wait_until(Ready ready, std::chrono::nanoseconds step, const char* what) {
    auto start = std::chrono::steady_clock::now();
    bool warned = false;
    while (!ready()) {
        poll_wait(step);
        if (!warned && std::chrono::steady_clock::now() - start > render_worker::watchdog_threshold()) {
            warned = true;
            log_at(modules::gfx, VANTOR_LOG_WARNING, "begin_frame still waiting for {} ({} jobs queued)", what,
                   render_worker::queued());
        }
    }
}

// A mapping has usually been requested already and the call below does nothing; it matters when an
// earlier request was cancelled and left the buffer Unmapped. The wait ends on any settled state,
// so a cancelled request or a missing buffer gives false instead of an endless wait.
bool wait_for_staging(uint32_t index) {
    map_staging_buffer(index, false);
    StagingState state = StagingState::Mapping;
    wait_until(
        [&] {
            state = StagingState(rt().staging_state[index].load());
            return state != StagingState::Mapping;
        },
        std::chrono::milliseconds(1), "a staging buffer mapping");
    return state == StagingState::Mapped;
}

gpu::Handle<WGPUBuffer> make_buffer(const char* label, uint64_t size, WGPUBufferUsage usage) {
    WGPUBufferDescriptor desc{};
    desc.label = gpu::string_view(label);
    desc.size = size;
    desc.usage = usage;
    return gpu::Handle<WGPUBuffer>(wgpuDeviceCreateBuffer(gpu::device.get(), &desc));
}

// A bind group of a `size`-byte window of the shared uniform buffer (binding 0, dynamic offset).
gpu::Handle<WGPUBindGroup> uniform_window_group(const char* label, WGPUBindGroupLayout layout, uint64_t size) {
    // The entry covers only `size` bytes from offset 0. The dynamic offset given when the group is
    // bound slides that window, so one group serves records anywhere in the buffer.
    WGPUBindGroupEntry entry{};
    entry.binding = 0;
    entry.buffer = resources().uniform_buffer.get();
    entry.size = size;
    WGPUBindGroupDescriptor desc{};
    desc.label = gpu::string_view(label);
    desc.layout = layout;
    desc.entryCount = 1;
    desc.entries = &entry;
    return gpu::Handle<WGPUBindGroup>(wgpuDeviceCreateBindGroup(gpu::device.get(), &desc));
}

// The groups refer to the shared buffers themselves, so those must exist first, and replacing a
// buffer would mean making its group again. The static group has no dynamic offsets and covers
// both of its buffers whole, while the uniform group needs an offset at each bind.
void create_bind_groups() {
    SharedResources& s = resources();
    WGPUDevice device = gpu::device.get();
    WGPUBindGroupLayoutEntry static_entries[2]{};
    static_entries[0].binding = 0;
    static_entries[0].visibility = WGPUShaderStage_Vertex;
    static_entries[0].buffer.type = WGPUBufferBindingType_ReadOnlyStorage;
    static_entries[1].binding = 1;
    static_entries[1].visibility = WGPUShaderStage_Vertex | WGPUShaderStage_Fragment;
    static_entries[1].buffer.type = WGPUBufferBindingType_ReadOnlyStorage;
    WGPUBindGroupLayoutDescriptor static_layout{};
    static_layout.label = gpu::string_view("Static bind group layout");
    static_layout.entryCount = 2;
    static_layout.entries = static_entries;
    s.static_layout.reset(wgpuDeviceCreateBindGroupLayout(device, &static_layout));
    WGPUBindGroupEntry static_group_entries[2]{};
    static_group_entries[0].binding = 0;
    static_group_entries[0].buffer = s.vertex_buffer.get();
    static_group_entries[0].size = WGPU_WHOLE_SIZE;
    static_group_entries[1].binding = 1;
    static_group_entries[1].buffer = s.storage_buffer.get();
    static_group_entries[1].size = WGPU_WHOLE_SIZE;
    WGPUBindGroupDescriptor static_group{};
    static_group.label = gpu::string_view("Static bind group");
    static_group.layout = s.static_layout.get();
    static_group.entryCount = 2;
    static_group.entries = static_group_entries;
    s.static_group.reset(wgpuDeviceCreateBindGroup(device, &static_group));

    WGPUBindGroupLayoutEntry uniform_entry{};
    uniform_entry.binding = 0;
    uniform_entry.visibility = WGPUShaderStage_Vertex | WGPUShaderStage_Fragment;
    uniform_entry.buffer.type = WGPUBufferBindingType_Uniform;
    uniform_entry.buffer.hasDynamicOffset = 1;
    WGPUBindGroupLayoutDescriptor uniform_layout{};
    uniform_layout.label = gpu::string_view("Uniform bind group layout");
    uniform_layout.entryCount = 1;
    uniform_layout.entries = &uniform_entry;
    s.uniform_layout.reset(wgpuDeviceCreateBindGroupLayout(device, &uniform_layout));
    s.uniform_group = uniform_window_group("Uniform bind group", s.uniform_layout.get(), kUniformBindingSize);
}

// The group-3 bind group of GX draws whose shaders take their per-draw record from the shared
// uniform buffer; only made when the GX back end asks for it.
void create_immediate_group() {
    SharedResources& s = resources();
    WGPUBindGroupLayout layout = gx::runtime_hooks().immediate_bind_group_layout();
    if (!layout || !s.uniform_buffer) return;
    s.immediate_group = uniform_window_group("GX Immediate Bind Group", layout, kImmediateRecordSize);
}

// Says once at start what the device lacks and what the runtime does instead.
void log_fallbacks(const WGPULimits& limits) {
    // More than a log line: a refused probe clears the capability. initialize() calls this before
    // the GX and pipeline-cache setup, so both see the corrected flag.
    if (gpu::capabilities.dualSourceBlending && !probe_dual_source_blending()) {
        gpu::capabilities.dualSourceBlending = false;
        log_at(modules::gfx, VANTOR_LOG_WARNING,
               "Dual-source blending is offered but its shader extension is refused: blended destination-alpha "
               "draws use a separate alpha pass");
    } else if (!gpu::capabilities.dualSourceBlending)
        log_at(modules::gfx, VANTOR_LOG_INFO,
               "Dual-source blending unavailable: blended destination-alpha draws use a separate alpha pass");
    if (limits.maxImmediateSize < kImmediateRecordSize)
        log_at(modules::gfx, VANTOR_LOG_WARNING,
               "Device offers {} bytes of immediate data ({} wanted): GX draws bind their {}-byte per-draw record "
               "from the uniform buffer instead",
               limits.maxImmediateSize, kImmediateRecordSize, kImmediateRecordSize);
    if (!gpu::capabilities.coreFeatures)
        log_at(modules::gfx, VANTOR_LOG_INFO, "Core features unavailable: the scene-normal target stays disabled");
}

} // namespace

Services& services() { return services_slot().get(); }
Services* set_services(Services* s) { return services_slot().set(s); }

SharedResources& shared_resources() { return resources(); }

RenderTargetLayout efb_render_target_layout() {
    RenderTargetLayout layout;
    const gpu::TextureWithView& color = gpu::render_targets.color;
    layout.colors[0] = {0, uint32_t(gpu::graphics_config.color_format), color.size.width, color.size.height};
    layout.color_count = 1;
    layout.depth_format = gpu::graphics_config.depth_format;
    layout.sample_count = gpu::graphics_config.sample_count;
    if (gpu::graphics_config.scene_normals) {
        const gpu::TextureWithView& n = gpu::render_targets.scene_normals;
        layout.colors[1] = {1, uint32_t(n.format), n.size.width, n.size.height};
        layout.color_count = 2;
    }
    // Comes last, so that the hash is taken with the optional normal target and the final color
    // count in place.
    layout.compute_hash();
    return layout;
}

uint32_t surface_format() { return gpu::graphics_config.color_format; }
uint32_t depth_format() { return gpu::graphics_config.depth_format; }
uint32_t sample_count() { return gpu::graphics_config.sample_count; }

uint32_t max_texture_dimension() { return resources().limits.maxTextureDimension2D; }

// Settles a map request, whether it succeeded or not. Cancelled and aborted requests leave the
// buffer Unmapped, so wait_for_staging() can ask again, while other failures are reported as
// fatal. The state is stored before the release, so whoever takes the index next finds the outcome
// already there.
void on_staging_mapped_status(uint32_t index, bool release, uint32_t status, const char* message) {
    static constexpr const char* kNames[] = {"", "Success", "CallbackCancelled", "Error", "Aborted"};
    // Keeps the lookup in range: status 3 gives "Error", while 0 or 5 gives an empty name.
    const char* name = status >= 1 && status <= 4 ? kNames[status] : "";
    StagingState state = StagingState::Unmapped;
    if (status == WGPUMapAsyncStatus_Success) {
        state = StagingState::Mapped;
    } else if (status == WGPUMapAsyncStatus_CallbackCancelled || status == WGPUMapAsyncStatus_Aborted) {
        log_at(modules::gfx, VANTOR_LOG_WARNING, "Buffer mapping {}: {}", name, message);
    } else {
        log_fatal(modules::gfx, "Buffer mapping failed: {} {}", name, message);
    }
    Runtime& r = rt();
    if (index < kStagingCount) r.staging_state[index] = uint32_t(state);
    if (release) r.staging_pool.release(index);
}

StagingState staging_state(uint32_t index) {
    return index < kStagingCount ? StagingState(rt().staging_state[index].load()) : StagingState::Unmapped;
}
uint64_t next_packet_serial() { return rt().packet_serial.load(); }
WGPUBuffer staging_buffer(uint32_t index) {
    return index < kStagingCount ? rt().staging_buffers[index].get() : nullptr;
}

void initialize() {
    Runtime& r = rt();
    r.frame_counter = 0;
    r.events_pending = false;
    reset_present_history();
    render_worker::start();
    services().readback_initialize();
    services().tex_copy_conv_initialize();
    services().tex_palette_conv_initialize();

    SharedResources& s = resources();
    s.limits = WGPULimits{};
    if (gpu::device) wgpuDeviceGetLimits(gpu::device.get(), &s.limits);
    set_max_texture_dimension(s.limits.maxTextureDimension2D);
    if (gpu::device) {
        s.uniform_buffer =
            make_buffer("Shared Uniform Buffer", kUniformSize, WGPUBufferUsage_Uniform | WGPUBufferUsage_CopyDst);
        s.vertex_buffer = make_buffer("Shared Vertex Buffer", kVertexSize,
                                      WGPUBufferUsage_Vertex | WGPUBufferUsage_Storage | WGPUBufferUsage_CopyDst);
        s.index_buffer =
            make_buffer("Shared Index Buffer", kIndexSize, WGPUBufferUsage_Index | WGPUBufferUsage_CopyDst);
        s.storage_buffer =
            make_buffer("Shared Storage Buffer", kStorageSize, WGPUBufferUsage_Storage | WGPUBufferUsage_CopyDst);
        for (uint32_t i = 0; i < kStagingCount; ++i) {
            std::string label = fmt::format("Staging Buffer {}", i);
            r.staging_buffers[i] =
                make_buffer(label.c_str(), kStagingSize, WGPUBufferUsage_MapWrite | WGPUBufferUsage_CopySrc);
        }
        log_fallbacks(s.limits);
    }
    // Has to precede the mapping, which starts only from Unmapped. The pool already counts these
    // buffers as free, so `release` is false, and the first begin_frame() may take one whose
    // mapping is still under way and wait for it.
    for (auto& state : r.staging_state) state = uint32_t(StagingState::Unmapped);
    for (uint32_t i = 0; i < kStagingCount; ++i) map_staging_buffer(i, false);
    if (gpu::device) create_bind_groups();
    texture_release_hook.store(&retire_bind_groups_of, std::memory_order_release);
    gx::runtime_hooks().initialize();
    // Comes after the GX hooks have initialized, since they supply the bind group layout.
    if (gpu::device) create_immediate_group();
    rmlui::runtime_hooks().initialize_pipeline();
    services().pipeline_cache_initialize();
}

// Blocks until a packet and a staging buffer are free, so the two packets limit how far recording
// can run ahead of the worker. False means that the buffer could not be mapped: both slots are
// given back and no frame has been opened.
bool begin_frame() {
    Runtime& r = rt();
    uint32_t slot = 0, staging = 0;
    wait_until(
        [&] {
            auto [index, found] = r.packet_pool.try_acquire();
            slot = index;
            return found;
        },
        std::chrono::microseconds(100), "a free frame packet");
    wait_until(
        [&] {
            auto [index, found] = r.staging_pool.try_acquire();
            staging = index;
            return found;
        },
        std::chrono::microseconds(100), "a free staging buffer");
    if (!wait_for_staging(staging)) {
        r.staging_pool.release(staging);
        r.packet_pool.release(slot);
        return false;
    }
    FramePacket& packet = r.packets[slot];
    reset_packet(packet);
    packet.serial = r.packet_serial.fetch_add(1);
    packet.frame_index = r.frame_counter.load();
    packet.staging_index = staging;
    serve_normal_target_request();
    update_output_layout(packet.layout, true);
    // The range is mapped once and split at fixed offsets, so recording writes straight into
    // staging memory. These pointers are valid only until the end-frame job unmaps the buffer.
    auto* mapped = static_cast<uint8_t*>(wgpuBufferGetMappedRange(r.staging_buffers[staging].get(), 0, kStagingSize));
    packet.vertices = ByteBuffer(mapped + kVertexOffset, kVertexSize);
    packet.uniforms = ByteBuffer(mapped + kUniformOffset, kUniformSize);
    packet.indices = ByteBuffer(mapped + kIndexOffset, kIndexSize);
    packet.storage = ByteBuffer(mapped + kStorageOffset, kStorageSize);
    packet.texture_data = ByteBuffer(mapped + kTextureOffset, kTextureSize);
    begin_packet(packet, slot);
    services().pipeline_cache_begin_frame();
    // The raw pointer stays good because packets live in the static Runtime and the slot is not
    // released before this frame's end-frame job. Jobs run in order, so the encoder is made before
    // the operations recorded after this call run.
    FramePacket* p = &packet;
    render_worker::submit_begin_frame(packet.serial, [p] {
        if (!gpu::device) return;
        WGPUCommandEncoderDescriptor desc{};
        desc.label = gpu::string_view("Redraw encoder");
        p->encoder.reset(wgpuDeviceCreateCommandEncoder(gpu::device.get(), &desc));
    });
    return true;
}

void end_frame(SubmitCallback submit) {
    Runtime& r = rt();
    // Plain variables, not a structured binding: the lambda below captures them.
    const std::pair<detail::FramePacket*, uint64_t> ended = end_recording();
    detail::FramePacket* packet = ended.first;
    const uint64_t slot = ended.second;
    // With no packet to end, the frame counter does not move and `submit` is not called.
    if (!packet) return;
    services().pipeline_cache_end_frame();
    // Moves on at once, while the worker may still be encoding this frame; the job therefore uses
    // the packet's own frame_index.
    r.frame_counter.fetch_add(1);
    // Only the slot is captured: a capture this small is held without a heap allocation.
    const uint32_t slot_index = static_cast<uint32_t>(slot);
    // These entries need no lock: they are written before the job is posted, and the slot is not
    // handed out again until that job releases it.
    r.ended[slot_index] = packet;
    r.submits[slot_index] = std::move(submit);
    render_worker::submit_end_frame(packet->serial, [slot_index] {
        Runtime& r = rt();
        detail::FramePacket* packet = r.ended[slot_index];
        const uint32_t staging = packet->staging_index;
        SubmitCallback submit = std::move(r.submits[slot_index]);
        // WebGPU rejects a submit whose commands use a mapped buffer, so the unmap comes first.
        // The state is set by hand, as unmapping has no callback and map_staging_buffer() below
        // starts only from Unmapped.
        if (r.staging_buffers[staging]) wgpuBufferUnmap(r.staging_buffers[staging].get());
        r.staging_state[staging] = uint32_t(StagingState::Unmapped);
        gpu::Handle<WGPUCommandEncoder> encoder = std::move(packet->encoder);
        CompletionCallbacks callbacks = std::move(packet->after_submit);
        FrameStats& stats = resources().stats;
        const PacketStats& ps = packet->stats;
        stats.draw_calls = ps.draw_calls;
        stats.merged_draws = ps.merged_draws;
        stats.vertex_bytes = ps.vertex_bytes;
        stats.uniform_bytes = ps.uniform_bytes;
        stats.index_bytes = ps.index_bytes;
        stats.storage_bytes = ps.storage_bytes;
        stats.texture_bytes = ps.texture_bytes;
        if (submit && encoder) submit(encoder.get(), std::move(callbacks));
        for (const present::PresentRequest& request : packet->presents) present::present_target(request);
        // Read before the reset clears it. Once the slot is released, begin_frame() may take the
        // packet at once on the other thread, so the rest of the job must not touch it.
        const uint32_t encoded_frame = packet->frame_index;
        reset_packet(*packet);
        r.packet_pool.release(slot_index);
        trim_bind_groups(encoded_frame);
        prune_bind_groups();
        // A mapping completes only when the GPU is done with the buffer, so asking after the
        // submit keeps a later frame from overwriting data still being copied. The callback then
        // puts the buffer back in the pool.
        map_staging_buffer(staging, true);
        process_events();
    });
}

// The worker processes events directly. From other threads at most one task is outstanding: calls
// made while the flag is set return without posting, so the repeated polls of a long wait do not
// fill the queue.
void enqueue_process_events() {
    if (render_worker::is_worker_thread()) {
        process_events();
        return;
    }
    Runtime& r = rt();
    bool expected = false;
    if (!r.events_pending.compare_exchange_strong(expected, true)) return;
    render_worker::submit_task([] {
        process_events();
        rt().events_pending = false;
    });
}

// Times must not run backwards, because old entries are trimmed from the front only. An entry
// exactly 1 s old stays, and an older one goes.
void record_present_at(int64_t now) {
    Runtime& r = rt();
    std::lock_guard lock(r.history_mutex);
    r.present_history.push_back(now);
    while (!r.present_history.empty() && r.present_history.front() + 1'000'000'000 < now) r.present_history.pop_front();
}

// Counts the gaps between presents, one fewer than the entries: presents at 0, 16 and 32 ms give 2
// / 0.032 s = 62.5. Trimming here as well lets the rate fall to 0 once presents stop. Fewer than
// two entries, or a zero span, also give 0.
float frame_rate_at(int64_t now) {
    Runtime& r = rt();
    std::lock_guard lock(r.history_mutex);
    while (!r.present_history.empty() && r.present_history.front() + 1'000'000'000 < now) r.present_history.pop_front();
    if (r.present_history.size() < 2) return 0;
    float span = float(r.present_history.back() - r.present_history.front()) / 1e9f;
    return span > 0 ? float(r.present_history.size() - 1) / span : 0;
}

void reset_present_history() {
    Runtime& r = rt();
    std::lock_guard lock(r.history_mutex);
    r.present_history.clear();
}

void record_present() { record_present_at(now_ns()); }
float frame_rate() { return frame_rate_at(now_ns()); }
uint32_t current_frame() { return rt().frame_counter.load(); }

void shutdown() {
    Runtime& r = rt();
    // The worker is drained and joined before anything is released, since its jobs use these
    // buffers and packets. Jobs posted from here on run inline on the calling thread.
    render_worker::sync();
    render_worker::stop();
    // A task dropped by the stopping queue would leave this flag set, and later requests would
    // then return without posting.
    r.events_pending = false;
    reset_present_history();
    Services& svc = services();
    svc.pipeline_cache_shutdown();
    svc.readback_shutdown();
    svc.tex_copy_conv_shutdown();
    svc.tex_palette_conv_shutdown();
    svc.texture_replacement_shutdown();
    // This group was made with the GX back end's layout, so it goes before the layouts do.
    resources().immediate_group.reset();
    gx::runtime_hooks().release_layouts();
    rmlui::runtime_hooks().release_pipeline();
    // Cleared ahead of the caches and render targets, so that textures released below no longer
    // call into the bind group bookkeeping.
    texture_release_hook.store(nullptr, std::memory_order_release);
    clear_caches();
    clear_type_registries();
    SharedResources& s = resources();
    s.vertex_buffer.reset();
    s.uniform_buffer.reset();
    s.index_buffer.reset();
    s.storage_buffer.reset();
    for (auto& b : r.staging_buffers) b.reset();
    for (FramePacket& p : r.packets) p = FramePacket{};
    shutdown_recording();
    present::destroy_all_targets();
    release_render_targets();
    s.static_group.reset();
    s.static_layout.reset();
    s.uniform_group.reset();
    s.uniform_layout.reset();
    // current_frame() returns this value until initialize() sets the counter back to 0.
    r.frame_counter = 0xFFFFFFFF;
    // Frees slots that an unfinished frame may still hold; otherwise begin_frame() after a restart
    // could wait for them without end.
    r.packet_pool.release_all();
    r.staging_pool.release_all();
    for (auto& state : r.staging_state) state = uint32_t(StagingState::Unmapped);
}

// The layer's frame-end hand-over of the interface overlays.
void push_ui_draw_data(std::shared_ptr<ImDrawData> draw_data, WGPUBindGroup ui_layer, bool ui_flag) {
    queue_primary_present(std::move(draw_data), gpu::Handle<WGPUBindGroup>(ui_layer), ui_flag ? 1 : 0);
}

} // namespace vantor::gfx
