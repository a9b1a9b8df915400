/*
 * Keeps a registry of presentation surfaces and draws finished images to them. A target is created
 * from a surface and snapshotted by id; the snapshot travels in a request to present_target, which
 * reconfigures the surface if needed, draws, submits and presents. Changes of size or vsync only
 * raise a generation number, and the surface follows at the next present. The registry mutex
 * guards the map, settings_mutex the requested settings, and present_mutex the surface and its GPU
 * work. Snapshots share ownership of the state, so it outlives removal from the registry, while
 * the closing flag and the epoch turn late requests away.
 */
#include "console/gfx/present.h"

#include "console/gfx/output_layout.h"
#include "console/gfx/render_worker.h"
#include "console/gfx/runtime.h"
#include "console/gpu/context.h"
#include "console/gpu/present_pipelines.h"
#include "console/gpu/surface.h"
#include "console/imgui/runtime_hooks.h"
#include "console/log/log.h"
#include "console/window/window.h"

#include <absl/container/flat_hash_map.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

namespace vantor::gfx::present {

namespace {

struct Registry {
    std::mutex mutex;
    absl::flat_hash_map<TargetId, std::shared_ptr<TargetState>> targets;
    // Ids start at 1, which leaves 0 free to mean "no target" in primary and in return values.
    TargetId next_id = 1;
    // Atomic so that primary_target can read it without the registry mutex.
    std::atomic<TargetId> primary{0};
};

Registry& registry() {
    static Registry r;
    return r;
}

void empty_work_done(WGPUQueueWorkDoneStatus, WGPUStringView, void*, void*) {}

// The future completes once the work submitted to the queue so far is done, so keeping the latest
// one covers earlier frames too. The callback is empty because the result is obtained by waiting.
WGPUFuture submit_work_done_future() {
    WGPUQueueWorkDoneCallbackInfo info{};
    info.mode = WGPUCallbackMode_AllowSpontaneous;
    info.callback = &empty_work_done;
    return wgpuQueueOnSubmittedWorkDone(gpu::queue.get(), info);
}

// Waits for the target's last submitted work in 100 ms slices, logging once when it is slow.
void wait_for_submitted(TargetState& state) {
    if (state.last_submit_future.id != 0 && gpu::instance) {
        auto start = std::chrono::steady_clock::now();
        bool warned = false;
        for (;;) {
            WGPUFutureWaitInfo wait{state.last_submit_future, 0};
            WGPUWaitStatus status = wgpuInstanceWaitAny(gpu::instance.get(), 1, &wait, 100'000'000);
            // Any result other than a timeout, an error included, ends the wait.
            if (status != WGPUWaitStatus_TimedOut) break;
            if (!warned && std::chrono::steady_clock::now() - start > render_worker::watchdog_threshold()) {
                warned = true;
                log_at(modules::gfx_present, VANTOR_LOG_WARNING,
                       "Still waiting for the submitted work of target \"{}\"", state.label);
            }
        }
        state.last_submit_future = WGPUFuture{0};
    }
    if (gpu::instance) wgpuInstanceProcessEvents(gpu::instance.get());
}

VantorWindowSize window_metrics_now() {
    if (SDL_Window* w = window::get_sdl_window()) {
        int width = 0, height = 0, pw = 0, ph = 0;
        SDL_GetWindowSize(w, &width, &height);
        SDL_GetWindowSizeInPixels(w, &pw, &ph);
        VantorWindowSize m{
            uint32_t(width), uint32_t(height), 0, 0, uint32_t(pw), uint32_t(ph), SDL_GetWindowDisplayScale(w)};
        // The negated comparison also catches NaN, and the second test catches infinity.
        if (!(m.scale > 0) || !std::isfinite(m.scale)) m.scale = 1.0f;
        return m;
    }
    // Without an SDL window, the metrics of the current layout stand in.
    return current_layout_metrics();
}

} // namespace

bool TargetState::supports_format(uint32_t f) const {
    return std::find(formats.begin(), formats.end(), f) != formats.end();
}

// Fifo is the fallback because WebGPU requires surfaces to support it. With vsync off, modes
// {Fifo, Mailbox, Immediate} give Mailbox, but Immediate on Metal.
uint32_t choose_present_mode(std::span<const uint32_t> modes, bool vsync, bool metal) {
    auto has = [&](uint32_t m) { return std::find(modes.begin(), modes.end(), m) != modes.end(); };
    if (vsync) return has(WGPUPresentMode_FifoRelaxed) ? WGPUPresentMode_FifoRelaxed : WGPUPresentMode_Fifo;
    if (has(WGPUPresentMode_Mailbox) && !metal) return WGPUPresentMode_Mailbox;
    if (has(WGPUPresentMode_Immediate)) return WGPUPresentMode_Immediate;
    return WGPUPresentMode_Fifo;
}

uint32_t clamp_to_extent(double value, uint32_t limit) {
    // NaN and infinity must be caught before the cast, since converting an out-of-range double to
    // an integer is undefined.
    if (!std::isfinite(value) || value < 0) return 0;
    if (value > limit) return limit;
    return static_cast<uint32_t>(value);
}

// A small cache of bind groups keyed by view and sampler, with the least recently used slot
// replaced on a miss. The returned group stays owned by its slot, so the caller must not release
// it. The cache has no lock of its own; present_target calls this under present_mutex.
WGPUBindGroup copy_group_for(TargetState& state, const gpu::TextureWithView& image) {
    TargetState::CopyGroup* slot = &state.copy_groups[0];
    for (TargetState::CopyGroup& kept : state.copy_groups) {
        if (kept.group && kept.view == image.view.get() && kept.sampler == image.sampler.get()) {
            slot = &kept;
            break;
        }
        if (kept.last_use < slot->last_use) slot = &kept;
    }
    // After the loop, slot is either the match or the slot with the smallest last_use, so the key
    // is compared again to tell a hit from a miss.
    if (!slot->group || slot->view != image.view.get() || slot->sampler != image.sampler.get()) {
        slot->group = gpu::create_copy_bind_group(image);
        slot->view = image.view.get();
        slot->sampler = image.sampler.get();
    }
    const uint64_t now = ++state.copy_group_uses;
    // Stamping the slot before the sweep gives it an age of 0, so the group about to be returned
    // is not released.
    slot->last_use = now;
    // A group left unused for a while names an image that is no longer presented: release it, and
    // the image it holds with it.
    for (TargetState::CopyGroup& kept : state.copy_groups)
        if (kept.group && now - kept.last_use > TargetState::kCopyGroupIdleUses) kept = TargetState::CopyGroup{};
    return slot->group.get();
}

std::shared_ptr<TargetState> find_target(TargetId id) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.targets.find(id);
    return it == r.targets.end() ? nullptr : it->second;
}

// Returns 0 on failure and then leaves desc.surface with the caller. On success the target owns
// the surface and desc.surface is set to null, which is how the caller tells who must release it.
TargetId create_present_target(TargetDesc& desc) {
    if (!desc.surface || !gpu::adapter || !gpu::device) return 0;
    WGPUSurfaceCapabilities caps{};
    WGPUStatus status = wgpuSurfaceGetCapabilities(desc.surface, gpu::adapter.get(), &caps);
    // Masking with the complement leaves the requested usage bits the surface lacks, so any
    // remainder rejects it. Render attachment usage is required because presenting draws into the
    // surface texture.
    bool usable = status == WGPUStatus_Success && caps.formatCount && caps.presentModeCount && caps.alphaModeCount &&
                  (desc.usage & ~caps.usages) == 0 && (desc.usage & WGPUTextureUsage_RenderAttachment);
    if (!usable) {
        // The capability arrays are owned by this function only if the query succeeded.
        if (status == WGPUStatus_Success) wgpuSurfaceCapabilitiesFreeMembers(caps);
        log_at(modules::gfx_present, VANTOR_LOG_WARNING,
               "create_present_target: surface is incompatible with the active adapter");
        return 0;
    }
    auto state = std::make_shared<TargetState>();
    state->label = desc.label ? desc.label : "Present target";
    state->encoder_label = state->label + " encoder";
    state->buffer_label = state->label + " command buffer";
    for (size_t i = 0; i < caps.formatCount; ++i) state->formats.push_back(caps.formats[i]);
    for (size_t i = 0; i < caps.presentModeCount; ++i) state->present_modes.push_back(caps.presentModes[i]);
    // The first supported candidate wins: the requested format, the shared surface format, two
    // common formats, then the surface's own first entry. If only BGRA8Unorm is supported, the
    // earlier candidates fail and it is chosen. The last entry always matches, and the check on
    // formatCount makes front() valid.
    for (uint32_t candidate : {desc.format, surface_format(), uint32_t(WGPUTextureFormat_RGBA8Unorm),
                               uint32_t(WGPUTextureFormat_BGRA8Unorm), state->formats.front()})
        if (candidate && state->supports_format(candidate)) {
            state->format = candidate;
            break;
        }
    // The surface's first alpha mode stays in place unless the requested one is in the list.
    state->alpha_mode = caps.alphaModes[0];
    for (size_t i = 0; i < caps.alphaModeCount; ++i)
        if (caps.alphaModes[i] == desc.alpha_mode) state->alpha_mode = desc.alpha_mode;
    wgpuSurfaceCapabilitiesFreeMembers(caps);
    state->requested = metrics_from_pixels(desc.width, desc.height, desc.scale);
    state->usage = desc.usage;
    state->vsync = desc.vsync;

    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto key = reinterpret_cast<uintptr_t>(desc.surface);
    for (auto& [id, other] : r.targets)
        if (!other->closing.load() && other->surface_key == key) {
            log_at(modules::gfx_present, VANTOR_LOG_WARNING, "create_present_target: surface is already registered");
            return 0;
        }
    // Ownership moves only after the duplicate check, so no failure path above can release the
    // caller's surface.
    state->surface.reset(desc.surface);
    desc.surface = nullptr;
    state->surface_key = key;
    TargetId id = r.next_id++;
    r.targets.emplace(id, std::move(state));
    return id;
}

// Marks the target as closing, tears it down under present_mutex, waits for its GPU work and only
// then removes it from the map. The registry mutex is released before present_mutex is taken and
// is taken again inside it, so code holding the registry mutex must not wait for present_mutex.
void destroy_target(TargetId id) {
    Registry& r = registry();
    // Declared before the locks, so the state and its mutex outlive the guard that holds
    // present_mutex.
    std::shared_ptr<TargetState> state;
    {
        std::lock_guard lock(r.mutex);
        auto it = r.targets.find(id);
        if (it == r.targets.end()) return;
        state = it->second;
        state->closing = true;
        TargetId expected = id;
        // Clears the primary id only if it still names this target; another primary is left alone.
        r.primary.compare_exchange_strong(expected, 0);
    }
    std::lock_guard present_lock(state->present_mutex);
    // Snapshots taken earlier carry the old epoch, so present_target drops them.
    state->epoch.fetch_add(1);
    state->status = uint8_t(PresentStatus::Failed);
    if (state->surface) {
        // A generation of 0 is taken to mean that the surface was never configured, so there is
        // nothing to unconfigure.
        bool configured = state->configured_generation != 0;
        if (configured) wgpuSurfaceUnconfigure(state->surface.get());
        state->surface.reset();
        if (configured && gpu::backend_type == WGPUBackendType_Vulkan && gpu::queue) {
            // On Vulkan an empty submission follows the surface's release, and the new future
            // makes the wait below cover it as well as the earlier frames.
            wgpuQueueSubmit(gpu::queue.get(), 0, nullptr);
            state->last_submit_future = submit_work_done_future();
        }
    }
    state->config_device.reset();
    for (TargetState::CopyGroup& kept : state->copy_groups) kept = TargetState::CopyGroup{};
    wait_for_submitted(*state);
    std::lock_guard lock(r.mutex);
    auto it = r.targets.find(id);
    // Comparing the state pointer makes sure that only this target's entry is erased, even if
    // another call has already removed it.
    if (it != r.targets.end() && it->second == state) r.targets.erase(it);
}

// Takes one id per pass and drops the lock before destroying it, because destroy_target locks the
// same non-recursive mutex and changes the map.
void destroy_all_targets() {
    for (;;) {
        TargetId id = 0;
        {
            Registry& r = registry();
            std::lock_guard lock(r.mutex);
            if (r.targets.empty()) return;
            id = r.targets.begin()->first;
        }
        destroy_target(id);
    }
}

void destroy_window_targets() {
    // The ids are collected first because destroying a target inside the loop would lock the mutex
    // twice and invalidate the iteration.
    std::vector<TargetId> ids;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        for (auto& [id, state] : r.targets)
            if (state->window_bound.load()) ids.push_back(id);
    }
    for (TargetId id : ids) destroy_target(id);
}

void refresh_window_targets() { destroy_window_targets(); }

// Passing 0 clears the primary. Any other id must be registered, not closing and able to use the
// shared surface format; otherwise the current primary stays.
bool set_xfb_target(TargetId id) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    if (id != 0) {
        auto it = r.targets.find(id);
        if (it == r.targets.end()) return false;
        if (it->second->closing.load() || !it->second->supports_format(surface_format())) {
            log_at(modules::gfx_present, VANTOR_LOG_WARNING,
                   "set_xfb_target: surface does not support the fixed EFB format");
            return false;
        }
    }
    r.primary = id;
    if (id == 0) window::set_recreation_pending(false);
    return true;
}

TargetId primary_target() { return registry().primary.load(); }

bool primary_target_ready() {
    TargetId id = primary_target();
    if (id == 0) return false;
    auto state = find_target(id);
    return state && !state->closing.load();
}

// With no primary the lookup uses id 0, which is never registered, so the answer is false.
bool is_primary_window_target() {
    auto state = find_target(primary_target());
    return state && !state->closing.load() && state->window_bound.load();
}

PresentStatus target_status(TargetId id) {
    if (id == 0) return PresentStatus::Failed;
    auto state = find_target(id);
    return state ? PresentStatus(state->status.load()) : PresentStatus::Failed;
}

// Prepares the new target fully before destroying the old one, so a rejected size, surface or
// format leaves the current primary in place. On return, surface is null if a target took it over;
// otherwise the caller still owns it. Kind NONE skips creation and just removes the primary.
bool replace_primary_target(WGPUSurface& surface, const VantorSurfaceConfig& config) {
    TargetId previous = primary_target();
    TargetId id = 0;
    VantorWindowSize metrics{};
    if (config.surfaceKind != VANTOR_SURFACE_NONE) {
        if (!surface) return false;
        if (config.surfaceKind == VANTOR_SURFACE_SDL_WINDOW) {
            metrics = window_metrics_now();
        } else {
            if (config.surfaceWidth == 0 || config.surfaceHeight == 0) return false;
            metrics = metrics_from_pixels(config.surfaceWidth, config.surfaceHeight, config.surfaceScale);
        }
        TargetDesc desc;
        desc.label = "Primary XFB";
        desc.surface = surface;
        desc.width = metrics.nativeFbWidth;
        desc.height = metrics.nativeFbHeight;
        desc.scale = metrics.scale;
        desc.format = surface_format();
        desc.vsync = vantor_get_vsync();
        id = create_present_target(desc);
        if (desc.surface == nullptr) surface = nullptr; // taken over
        if (id == 0) return false;
        auto state = find_target(id);
        // Creation may have fallen back to another format, which set_xfb_target would refuse.
        // Checking here happens while the previous target still exists.
        if (!state->supports_format(surface_format())) {
            destroy_target(id);
            return false;
        }
        if (config.surfaceKind == VANTOR_SURFACE_SDL_WINDOW) {
            {
                std::lock_guard lock(state->settings_mutex);
                state->window_bound = true;
            }
            // Creation derived the logical size from pixels; this puts in the size the window
            // itself reports.
            set_target_window_metrics(id, metrics.width, metrics.height, metrics.nativeFbWidth, metrics.nativeFbHeight,
                                      metrics.scale);
        }
    }
    // This also resets the primary id to 0 until the next line sets the new one.
    if (previous) destroy_target(previous);
    if (!set_xfb_target(id)) return false;
    if (config.surfaceKind != VANTOR_SURFACE_SDL_WINDOW)
        set_window_size(config.surfaceWidth, config.surfaceHeight, config.surfaceScale);
    return true;
}

bool create_primary_target(const VantorSurfaceConfig& config) {
    WGPUSurface none = nullptr;
    if (config.surfaceKind == VANTOR_SURFACE_NONE) return replace_primary_target(none, config);
    if (config.surfaceKind != VANTOR_SURFACE_SDL_WINDOW && (config.surfaceWidth == 0 || config.surfaceHeight == 0))
        return false;
    gpu::Handle<WGPUSurface> surface = gpu::create_surface(gpu::instance, config, "Primary XFB");
    WGPUSurface raw = surface.release();
    bool ok = replace_primary_target(raw, config);
    // Still non-null only if no target took the surface over, so it is released exactly once.
    if (raw) wgpuSurfaceRelease(raw);
    return ok;
}

bool ensure_primary_target() {
    TargetId id = primary_target();
    if (id != 0) {
        PresentStatus s = target_status(id);
        // Only Failed and Error cause a rebuild. A skipped frame, from a zero-sized window for
        // example, keeps the target.
        if (s != PresentStatus::Failed && s != PresentStatus::Error) return true;
        destroy_target(id);
    }
    VantorWindowSize m = window_metrics_now();
    // replace_primary_target measures the window again, so the target's size comes from that later
    // reading.
    VantorSurfaceConfig config{
        VANTOR_SURFACE_SDL_WINDOW, m.nativeFbWidth, m.nativeFbHeight, m.scale, {nullptr, nullptr}};
    return create_primary_target(config);
}

void set_target_size(TargetId id, uint32_t width, uint32_t height, float scale) {
    auto state = find_target(id);
    if (!state) return;
    VantorWindowSize m = metrics_from_pixels(width, height, scale);
    std::lock_guard lock(state->settings_mutex);
    VantorWindowSize& r = state->requested;
    if (r.width != m.width || r.height != m.height || r.nativeFbWidth != m.nativeFbWidth ||
        r.nativeFbHeight != m.nativeFbHeight || r.scale != m.scale) {
        r = m;
        // present_target reconfigures when the generation differs, so it must rise only on a real
        // change. Setting 1280x720 twice raises it once at most.
        ++state->generation;
    }
}

void set_target_window_metrics(TargetId id, uint32_t width, uint32_t height, uint32_t pixel_width,
                               uint32_t pixel_height, float scale) {
    auto state = find_target(id);
    if (!state) return;
    // A NaN scale would compare unequal to itself and raise the generation on each call, so
    // invalid scales become 1.
    if (!std::isfinite(scale) || !(scale > 0)) scale = 1.0f;
    std::lock_guard lock(state->settings_mutex);
    VantorWindowSize& r = state->requested;
    if (r.width != width || r.height != height || r.nativeFbWidth != pixel_width || r.nativeFbHeight != pixel_height ||
        r.scale != scale) {
        r = VantorWindowSize{width, height, 0, 0, pixel_width, pixel_height, scale};
        ++state->generation;
    }
}

void set_primary_vsync(bool vsync) {
    auto state = find_target(primary_target());
    if (!state) return;
    std::lock_guard lock(state->settings_mutex);
    if (state->vsync != vsync) {
        state->vsync = vsync;
        ++state->generation;
    }
}

// Copies the settings under one lock so that a frame sees a consistent set even if they change
// before it is presented. An unknown or closing target gives an empty snapshot, which
// present_target ignores.
TargetSnapshot snapshot_target(TargetId id, bool use_efb_format) {
    auto state = find_target(id);
    if (!state) return {};
    std::lock_guard lock(state->settings_mutex);
    if (state->closing.load()) return {};
    TargetSnapshot s;
    s.present_mode =
        choose_present_mode(state->present_modes, state->vsync, gpu::backend_type == WGPUBackendType_Metal);
    s.state = state;
    s.id = id;
    s.epoch = state->epoch.load();
    s.generation = state->generation;
    s.metrics = state->requested;
    s.format = use_efb_format ? surface_format() : state->format;
    s.alpha_mode = state->alpha_mode;
    s.usage = state->usage;
    s.window_bound = state->window_bound.load();
    return s;
}

void present_target(const PresentRequest& request) {
    const TargetSnapshot& snap = request.target;
    if (!snap.state || !request.image.view) return;
    TargetState& state = *snap.state;
    // Held for the whole frame, so destroy_target cannot release the surface while it is being
    // drawn to.
    std::lock_guard present_lock(state.present_mutex);
    if (state.closing.load() || state.epoch.load() != snap.epoch || !state.surface) return;
    const uint32_t pw = snap.metrics.nativeFbWidth, ph = snap.metrics.nativeFbHeight;
    // WebGPU does not accept a zero-sized surface configuration, so such frames are skipped before
    // configuring.
    if (pw == 0 || ph == 0 || (snap.window_bound && !window::is_usable())) {
        state.status = uint8_t(PresentStatus::Skipped);
        return;
    }
    if (render_worker::running() && !render_worker::is_worker_thread())
        log_fatal(modules::gfx_present, "Surface configuration must run on the render worker");
    // The format and present mode are compared separately because a snapshot can change them
    // without a new generation, for example through use_efb_format.
    if (state.needs_reconfigure || state.configured_generation != snap.generation ||
        uint32_t(state.config.format) != snap.format || uint32_t(state.config.presentMode) != snap.present_mode) {
        // The state keeps its own device handle, so the raw pointer stored in config stays valid
        // as long as config uses it.
        state.config_device = gpu::device;
        state.config = WGPUSurfaceConfiguration{};
        state.config.device = state.config_device.get();
        state.config.format = static_cast<WGPUTextureFormat>(snap.format);
        state.config.usage = snap.usage;
        state.config.width = pw;
        state.config.height = ph;
        state.config.alphaMode = static_cast<WGPUCompositeAlphaMode>(snap.alpha_mode);
        state.config.presentMode = static_cast<WGPUPresentMode>(snap.present_mode);
        wgpuSurfaceConfigure(state.surface.get(), &state.config);
        state.configure_count.fetch_add(1);
        state.configured_generation = snap.generation;
        state.needs_reconfigure = false;
    }
    WGPUSurfaceTexture surface_texture{};
    wgpuSurfaceGetCurrentTexture(state.surface.get(), &surface_texture);
    // Owning the texture before the status check releases it on each early return below.
    gpu::Handle<WGPUTexture> texture(surface_texture.texture);
    bool go_on = false;
    switch (surface_texture.status) {
    case WGPUSurfaceGetCurrentTextureStatus_SuccessOptimal: go_on = true; break;
    case WGPUSurfaceGetCurrentTextureStatus_SuccessSuboptimal:
        // A suboptimal texture can still be drawn to, so this frame goes on and the next present
        // reconfigures.
        state.needs_reconfigure = true;
        go_on = true;
        break;
    case WGPUSurfaceGetCurrentTextureStatus_Timeout:
    case WGPUSurfaceGetCurrentTextureStatus_Outdated:
        state.status = uint8_t(PresentStatus::Skipped);
        state.needs_reconfigure = true;
        break;
    case WGPUSurfaceGetCurrentTextureStatus_Lost:
        // Failed, like Error below, makes ensure_primary_target destroy and rebuild the target,
        // whereas Skipped just leads to another try.
        state.status = uint8_t(PresentStatus::Failed);
        state.needs_reconfigure = true;
        break;
    default: state.status = uint8_t(PresentStatus::Error); break;
    }
    if (!go_on) return;
    if (!texture) {
        state.status = uint8_t(PresentStatus::Skipped);
        return;
    }
    gpu::Handle<WGPUTextureView> view(wgpuTextureCreateView(texture.get(), nullptr));
    WGPUCommandEncoderDescriptor enc_desc{};
    enc_desc.label = gpu::string_view(state.encoder_label.c_str());
    gpu::Handle<WGPUCommandEncoder> encoder(wgpuDeviceCreateCommandEncoder(gpu::device.get(), &enc_desc));

    WGPURenderPassColorAttachment color{};
    color.view = view.get();
    color.depthSlice = WGPU_DEPTH_SLICE_UNDEFINED;
    // The clear ignores viewport and scissor, so the area around the image rectangle becomes zero,
    // which shows as bars.
    color.loadOp = WGPULoadOp_Clear;
    color.storeOp = WGPUStoreOp_Store;
    WGPURenderPassDescriptor pass_desc{};
    pass_desc.label = gpu::string_view("EFB copy render pass");
    pass_desc.colorAttachmentCount = 1;
    pass_desc.colorAttachments = &color;
    WGPURenderPassEncoder pass = wgpuCommandEncoderBeginRenderPass(encoder.get(), &pass_desc);
    const gpu::Viewport& rect = request.rect;
    wgpuRenderPassEncoderSetViewport(pass, rect.x, rect.y, rect.width, rect.height, 0.0f, 1.0f);
    // Rounds the rectangle outwards so that partly covered pixels stay inside the scissor. With x
    // 10.5 and width 100.25, left is 10 and right is ceil(110.75) = 111, giving a width of 101.
    uint32_t left = clamp_to_extent(std::floor(rect.x), pw),
             right = clamp_to_extent(std::ceil(rect.x + rect.width), pw);
    uint32_t top = clamp_to_extent(std::floor(rect.y), ph),
             bottom = clamp_to_extent(std::ceil(rect.y + rect.height), ph);
    // Taking the smaller value first keeps the unsigned subtraction from wrapping: left 50 and
    // right 40 give a width of 0.
    wgpuRenderPassEncoderSetScissorRect(pass, left, top, right - std::min(left, right), bottom - std::min(top, bottom));
    auto format = static_cast<WGPUTextureFormat>(snap.format);
    gpu::Handle<WGPURenderPipeline> opaque = gpu::get_copy_pipeline(format, false);
    wgpuRenderPassEncoderSetPipeline(pass, opaque.get());
    // Without ui_flag the UI group is drawn in place of the image. With it, the image is drawn
    // here and the UI is blended over it by the second draw.
    if (request.ui_bind_group && !request.ui_flag) {
        wgpuRenderPassEncoderSetBindGroup(pass, 0, request.ui_bind_group.get(), 0, nullptr);
    } else {
        wgpuRenderPassEncoderSetBindGroup(pass, 0, copy_group_for(state, request.image), 0, nullptr);
    }
    wgpuRenderPassEncoderDraw(pass, 3, 1, 0, 0);
    if (request.ui_bind_group && request.ui_flag) {
        gpu::Handle<WGPURenderPipeline> blend = gpu::get_copy_pipeline(format, true);
        wgpuRenderPassEncoderSetPipeline(pass, blend.get());
        wgpuRenderPassEncoderSetBindGroup(pass, 0, request.ui_bind_group.get(), 0, nullptr);
        wgpuRenderPassEncoderDraw(pass, 3, 1, 0, 0);
    }
    wgpuRenderPassEncoderEnd(pass);
    wgpuRenderPassEncoderRelease(pass);

    if (request.primary && request.imgui_draw_data) {
        WGPURenderPassColorAttachment load = color;
        // Load keeps the image from the first pass, which a second clear would erase. The pass
        // covers the whole surface, bars included, not just the image rectangle.
        load.loadOp = WGPULoadOp_Load;
        WGPURenderPassDescriptor imgui_desc{};
        imgui_desc.label = gpu::string_view("ImGui render pass");
        imgui_desc.colorAttachmentCount = 1;
        imgui_desc.colorAttachments = &load;
        WGPURenderPassEncoder imgui_pass = wgpuCommandEncoderBeginRenderPass(encoder.get(), &imgui_desc);
        wgpuRenderPassEncoderSetViewport(imgui_pass, 0, 0, float(pw), float(ph), 0, 1);
        wgpuRenderPassEncoderSetScissorRect(imgui_pass, 0, 0, pw, ph);
        imgui::runtime_hooks().draw(imgui_pass, request.imgui_draw_data);
        wgpuRenderPassEncoderEnd(imgui_pass);
        wgpuRenderPassEncoderRelease(imgui_pass);
    }
    WGPUCommandBufferDescriptor cb_desc{};
    cb_desc.label = gpu::string_view(state.buffer_label.c_str());
    gpu::Handle<WGPUCommandBuffer> commands(wgpuCommandEncoderFinish(encoder.get(), &cb_desc));
    WGPUCommandBuffer list[] = {commands.get()};
    wgpuQueueSubmit(gpu::queue.get(), 1, list);
    // This Dawn reports a failed present through the device's error callback, not a result.
    wgpuSurfacePresent(state.surface.get());
    state.status = uint8_t(PresentStatus::Presented);
    if (request.primary) record_present();
    // Taken after the submit so that destroy_target's wait includes this frame.
    state.last_submit_future = submit_work_done_future();
}

} // namespace vantor::gfx::present
