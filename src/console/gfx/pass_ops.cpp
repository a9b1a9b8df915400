/*
 * Splits the frame's rendering where a pass's output has to be copied, snapshotted, read back or
 * presented. The entry points note on the recorder's current pass or on the frame packet what is
 * wanted, close the pass, and usually continue it in a new one so that drawing can go on. Copies,
 * resamples and readbacks are appended to their own arrays in the packet, then posted as
 * operations holding the entry's index. Snapshot and resample textures come from pools of the
 * recorder's current slot, whose entries are recreated when their size or format no longer fits.
 */
#include "console/gfx/present.h"
#include "console/gfx/readback/readback.h"
#include "console/gfx/recorder.h"
#include "console/gfx/recorder_state.h"
#include "console/gfx/runtime.h"
#include "console/gpu/context.h"
#include "console/gpu/present_pipelines.h"
#include "console/gpu/render_targets.h"
#include "console/gpu/viewport.h"
#include "console/gx/runtime_hooks.h"
#include "console/log/log.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vantor::gfx {

using namespace detail;

namespace detail {
// Size and format are filled in before the device check, so without a device the caller gets a
// description whose texture and view are null.
gpu::TextureWithView make_target_texture(const char* label, uint32_t width, uint32_t height, WGPUTextureFormat format,
                                         WGPUTextureUsage usage) {
    gpu::TextureWithView t;
    t.size = {width, height, 1};
    t.format = format;
    if (!gpu::device) return t;
    WGPUTextureDescriptor desc{};
    desc.label = gpu::string_view(label);
    desc.usage = usage;
    desc.dimension = WGPUTextureDimension_2D;
    desc.size = t.size;
    desc.format = format;
    desc.mipLevelCount = 1;
    desc.sampleCount = 1;
    t.texture.reset(wgpuDeviceCreateTexture(gpu::device.get(), &desc));
    t.view.reset(wgpuTextureCreateView(t.texture.get(), nullptr));
    return t;
}
} // namespace detail

namespace {

// A fresh pool entry has no view and so counts as missing. The same holds for one made without a
// device, which is therefore tried again on its next use.
bool needs_texture(const gpu::TextureWithView& t, uint32_t width, uint32_t height, uint32_t format) {
    return !t.view || t.size.width != width || t.size.height != height || uint32_t(t.format) != format;
}

// Advancing snapshots_used keeps a later resolve from being given the same set. With
// snapshots_used at 2 and two sets in the pool, a third is added, handed out as index 2, and the
// counter becomes 3. Planes that were not requested keep whatever an earlier use left in them.
SnapshotSet& acquire_snapshot_set(uint32_t width, uint32_t height, bool color, bool depth, bool normal) {
    Recorder& r = recorder();
    SlotPools& pool = r.pools[r.slot];
    if (pool.snapshots_used == pool.snapshots.size()) pool.snapshots.emplace_back();
    SnapshotSet& set = pool.snapshots[pool.snapshots_used++];
    WGPUTextureFormat color_format = static_cast<WGPUTextureFormat>(surface_format());
    if (color && needs_texture(set.color, width, height, color_format))
        set.color =
            make_target_texture("Pass Snapshot Color", width, height, color_format,
                                WGPUTextureUsage_CopySrc | WGPUTextureUsage_CopyDst | WGPUTextureUsage_TextureBinding);
    if (depth && needs_texture(set.depth, width, height, WGPUTextureFormat_R32Float))
        set.depth = make_target_texture("Pass Snapshot Depth", width, height, WGPUTextureFormat_R32Float,
                                        WGPUTextureUsage_CopySrc | WGPUTextureUsage_TextureBinding |
                                            WGPUTextureUsage_RenderAttachment);
    if (normal && needs_texture(set.normal, width, height, WGPUTextureFormat_RGB10A2Unorm))
        set.normal =
            make_target_texture("Pass Snapshot Normal", width, height, WGPUTextureFormat_RGB10A2Unorm,
                                WGPUTextureUsage_CopySrc | WGPUTextureUsage_CopyDst | WGPUTextureUsage_TextureBinding);
    return set;
}

// Clamps a render or resample size to what the device accepts.
uint32_t clamp_dimension(uint32_t v) {
    uint32_t limit = max_texture_dimension();
    v = std::max<uint32_t>(v, 1);
    // A limit of 0 means that no upper limit is applied. With a limit of 4096, 5000 becomes 4096,
    // and 0 has already become 1.
    return limit ? std::min(v, limit) : v;
}

// Without resampling, source itself becomes the image. With it, a texture of the fitted size is
// taken from the slot pool, a resample operation is posted, and that texture becomes the image.
// Since the posting happens in here, present_to closes its pass before the call.
present::PresentRequest make_present_request(present::TargetSnapshot target, gpu::TextureWithView source,
                                             bool resample) {
    Recorder& r = recorder();
    present::PresentRequest req;
    req.rect = gpu::fit_viewport(target.metrics.nativeFbWidth, target.metrics.nativeFbHeight, source.size.width,
                                 source.size.height);
    if (!resample) {
        req.image = std::move(source);
        req.target = std::move(target);
        return req;
    }
    SlotPools& pool = r.pools[r.slot];
    if (pool.resamples_used == pool.resample_targets.size()) pool.resample_targets.emplace_back();
    gpu::TextureWithView& entry = pool.resample_targets[pool.resamples_used++];
    // Rounds to the nearest pixel: a fitted width of 853.4 gives 853, while 0.3 gives 0 and is
    // raised to 1.
    uint32_t w = clamp_dimension(static_cast<uint32_t>(std::lround(req.rect.width)));
    uint32_t h = clamp_dimension(static_cast<uint32_t>(std::lround(req.rect.height)));
    if (gpu::device && needs_texture(entry, w, h, surface_format())) entry = gpu::create_render_texture(w, h, false);
    if (!source.sampler) source.sampler = entry.sampler;
    gpu::PresentUniforms params = gpu::present_uniforms(w, h);
    PresentResample& item = r.packet->present_resamples.emplace_back();
    item.source = std::move(source);
    item.target = entry;
    item.params = push_uniform(&params, sizeof(params));
    post_operation(*r.packet, OperationKind::PresentResample,
                   static_cast<uint32_t>(r.packet->present_resamples.size() - 1));
    req.image = entry;
    req.target = std::move(target);
    return req;
}

gpu::TextureWithView pass_image(const RenderPass& pass) {
    gpu::TextureWithView image;
    image.texture = pass.color_texture;
    image.view = pass.color_view;
    image.size = {pass.color[0].width, pass.color[0].height, pass.color[0].depth_or_layers};
    image.format = static_cast<WGPUTextureFormat>(pass.color[0].format);
    return image;
}
} // namespace

// Ends the current pass with a copy of the rectangle, then applies the requested clear in the
// continuation. A load clear serves where the whole target is covered and no channel has to be
// left out; otherwise a clear draw is limited to the rectangle.
void push_efb_copy(std::shared_ptr<TextureRef> destination, int32_t x, int32_t y, int32_t width, int32_t height,
                   bool clear_color, bool clear_alpha, bool clear_depth, const std::array<float, 4>& color, float depth,
                   uint32_t copy_format, uint32_t pixel_format) {
    Recorder& r = recorder();
    RenderPass* pass = current();
    if (!pass) {
        log_at(modules::gfx, VANTOR_LOG_WARNING, "push_efb_copy: called outside an active render pass");
        return;
    }
    const uint32_t W = pass->width(), H = pass->height();
    pass->efb_copy.destination = std::move(destination);
    pass->efb_copy.source = {x, y, width, height};
    pass->efb_copy.format = copy_format;
    pass->efb_copy.pixel_format = pixel_format;
    // The rectangle as fractions of the pass size, or 0 where that size is 0. It is not clamped:
    // on a 640 wide pass, x = 160 gives 0.25 and x = -64 gives -0.1.
    struct {
        float x, y, w, h;
        uint32_t no_alpha;
        uint32_t pad[3];
    } params{W ? float(x) / W : 0,      H ? float(y) / H : 0,        W ? float(width) / W : 0,
             H ? float(height) / H : 0, pixel_format != 1 ? 1u : 0u, {0, 0, 0}};
    static_assert(sizeof(params) == 32);
    pass->efb_copy.params = push_uniform(&params, sizeof(params));
    close_pass(*r.packet, r.current_pass);

    // Adding in 64 bits keeps x + width from overflowing. Because x1 is bounded below by x0, a
    // negative width or a rectangle outside the target ends up empty. With W = 640, x = -10 and
    // width = 100 give x0 = 0 and x1 = 90.
    int64_t x0 = std::clamp<int64_t>(x, 0, W), y0 = std::clamp<int64_t>(y, 0, H);
    int64_t x1 = std::clamp<int64_t>(int64_t(x) + width, x0, W), y1 = std::clamp<int64_t>(int64_t(y) + height, y0, H);
    bool full = x0 == 0 && y0 == 0 && x1 == W && y1 == H;

    RenderPass& next = continue_pass(*pass, false);
    next.clear_depth = depth;
    // A load clear affects the whole attachment, so a depth clear of only part of the target is
    // left to the draw below.
    next.clear_depth_flag = clear_depth && full;
    for (uint32_t i = 0; i < next.color_count; ++i)
        if (next.color[i].kind == 1) next.color[i].clear = clear_depth && full;
    // A load clear overwrites all four channels, so color and alpha must both be wanted. Color
    // alone on a full rectangle leaves this false and goes through the draw with config.alpha off.
    bool pass_clears_color = clear_color && clear_alpha && full;
    if (pass_clears_color) {
        next.color[0].clear = 1;
        std::copy(color.begin(), color.end(), next.color[0].clear_color);
    }

    bool want_color = clear_color && !pass_clears_color;
    bool want_alpha = clear_alpha && !pass_clears_color;
    bool want_depth = clear_depth && !full;
    if (x1 > x0 && y1 > y0 && (want_color || want_alpha || want_depth)) {
        clear::PipelineConfig config;
        config.color = want_color;
        config.alpha = want_alpha;
        config.depth = want_depth;
        ClearDraw draw;
        draw.pipeline = resolve_clear_pipeline(config);
        for (int i = 0; i < 4; ++i) draw.color[i] = color[i];
        draw.depth = depth;
        draw.x = int32_t(x0);
        draw.y = int32_t(y0);
        draw.width = int32_t(x1 - x0);
        draw.height = int32_t(y1 - y0);
        push_clear_draw(draw);
    }
    append_viewport_scissor();
}

// Hands out snapshot textures of the current pass and ends that pass. A kind that cannot be
// supplied is dropped from want and leaves its result fields empty, yet the call still returns
// true, so callers have to check the textures they asked for.
bool resolve_pass(const ResolveRequest& request, ResolveResult& result) {
    result = ResolveResult{};
    gx::runtime_hooks().fifo_flush();
    Recorder& r = recorder();
    RenderPass* pass = current();
    if (!pass) {
        log_at(modules::gfx, VANTOR_LOG_WARNING, "resolve_pass: called outside an active render pass");
        return false;
    }
    ResolveRequest want = request;
    if (want.depth && !services().depth_snapshots_supported()) {
        log_at(modules::gfx, VANTOR_LOG_WARNING, "resolve_pass: depth snapshots are unsupported on this device");
        want.depth = 0;
    }
    // The request is dropped when this pass has no normal target. Separately,
    // normal_target_requested is raised outside offscreen rendering if scene normals are not
    // configured, core features are present and multisampling is off.
    if (want.normal) {
        if (!pass->normal_texture) want.normal = 0;
        if (!r.offscreen_active && !gpu::graphics_config.scene_normals && gpu::capabilities.coreFeatures &&
            gpu::graphics_config.sample_count <= 1)
            r.normal_target_requested = true;
    }
    if (want.color || want.depth || want.normal) {
        SnapshotSet& set = acquire_snapshot_set(pass->width(), pass->height(), want.color, want.depth, want.normal);
        if (want.color) {
            pass->color_snapshot = set.color.texture;
            result.color_texture = set.color.texture;
            result.color_view = set.color.view;
            result.color_format = set.color.format;
        }
        if (want.depth) {
            pass->depth_snapshot = set.depth.view;
            result.depth_texture = set.depth.texture;
            result.depth_view = set.depth.view;
        }
        if (want.normal) {
            pass->normal_snapshot = set.normal.texture;
            result.normal_texture = set.normal.texture;
            result.normal_view = set.normal.view;
        }
    }
    result.width = pass->width();
    result.height = pass->height();
    if (r.offscreen_active) {
        end_offscreen();
    } else {
        if (!pass->has_work() && !pass->has_results()) pass->skip = 1;
        close_pass(*r.packet, r.current_pass);
        continue_pass(*pass);
    }
    return true;
}

// Unlike the functions that continue the pass, this one leaves current_pass at kNoPass, so a pass
// has to be begun again before further drawing. An open pass is closed because WebGPU does not
// allow texture copies inside one.
void copy_texture(TexelCopyTexture source, TexelCopyTexture destination, WGPUExtent3D extent) {
    Recorder& r = recorder();
    if (!r.packet) {
        log_at(modules::gfx, VANTOR_LOG_WARNING, "copy_texture: called outside an active frame");
        return;
    }
    if (current()) close_pass(*r.packet, r.current_pass);
    r.current_pass = kNoPass;
    TextureCopy& copy = r.packet->texture_copies.emplace_back();
    copy.source = std::move(source);
    copy.destination = std::move(destination);
    copy.extent = extent;
    post_operation(*r.packet, OperationKind::TextureCopy, static_cast<uint32_t>(r.packet->texture_copies.size() - 1));
}

// Queues a job behind what has been posted so far. With close set, it also gives the job the
// pass's views and splits the pass if it has work; capture_current_pass has already done its own
// split and passes false.
bool prepare_capture(std::shared_ptr<readback::Job> job, bool close) {
    Recorder& r = recorder();
    RenderPass* pass = current();
    if (!pass || !job) return false;
    if (close) {
        if (r.offscreen_active) return false;
        job->depth_view = pass->depth_source_view;
        job->depth_samples = pass->sample_count;
        job->color_view = pass->color_view;
        if (pass->has_work()) {
            close_pass(*r.packet, r.current_pass);
            continue_pass(*pass);
        }
    }
    r.packet->readback_jobs.push_back(std::move(job));
    post_operation(*r.packet, OperationKind::Readback, static_cast<uint32_t>(r.packet->readback_jobs.size() - 1));
    return true;
}

// The size and format checks come before next_sequence is called, so a capture refused by them
// uses up no sequence number. Either of width and height may be null.
bool capture_current_pass(uint64_t handle, uint64_t key, uint32_t* width, uint32_t* height) {
    gx::runtime_hooks().fifo_flush();
    Recorder& r = recorder();
    RenderPass* pass = current();
    if (!pass || !readback::handle_valid(handle) || !pass->color_texture) return false;
    uint32_t w = pass->width(), h = pass->height(), format = pass->color[0].format;
    if (w == 0 || h == 0) return false;
    if (format != WGPUTextureFormat_RGBA8Unorm && format != WGPUTextureFormat_BGRA8Unorm) return false;
    // Computed in 64 bits because the product can exceed 32: 32768 x 32768 x 4 is 4294967296,
    // which is refused.
    uint64_t bytes = uint64_t(w) * h * 4;
    if (bytes > 0xFFFFFFFEull) return false;
    uint32_t size = static_cast<uint32_t>(bytes);
    std::shared_ptr<readback::Job> job = readback::make_job(handle, readback::next_sequence(handle),
                                                            readback::JobKind::TextureCopy, {{key, 0, size}}, size);
    job->texture = pass->color_texture;
    job->width = w;
    job->height = h;
    job->format = format;
    // WebGPU wants the rows of a texture-to-buffer copy aligned to 256 bytes, so 100 pixels take
    // 512 bytes, not 400. The job's size stays w * h * 4, without this padding.
    job->bytes_per_row = static_cast<uint32_t>(align_up(uint64_t(w) * 4, 256));
    job->packet->width = w;
    job->packet->height = h;
    if (width) *width = w;
    if (height) *height = h;
    pass->consumed = 1;
    pass->skip = 0;
    close_pass(*r.packet, r.current_pass);
    continue_pass(*pass);
    return prepare_capture(std::move(job), false);
}

// Shows the current color image on a target other than the primary and continues the pass. A
// target is accepted once per frame. Each refusal happens before the pass is closed, so drawing
// can go on in it.
bool present_to(present::TargetId target) {
    gx::runtime_hooks().fifo_flush();
    Recorder& r = recorder();
    RenderPass* pass = current();
    if (!pass) {
        log_at(modules::gfx, VANTOR_LOG_WARNING, "present_to: called outside an active render pass");
        return false;
    }
    // The id in the frame's layout is compared as well, since it may differ from what
    // primary_target() returns now. The zero test keeps target 0 from matching a layout whose
    // primary id is 0.
    if (target == present::primary_target() || (target != 0 && target == r.packet->layout.primary.id)) {
        log_at(modules::gfx, VANTOR_LOG_WARNING, "present_to: the primary XFB is presented at frame end");
        return false;
    }
    for (const present::PresentRequest& req : r.packet->presents)
        if (req.target.id == target) {
            log_at(modules::gfx, VANTOR_LOG_WARNING, "present_to: target has already been presented this frame");
            return false;
        }
    present::TargetSnapshot snapshot = present::snapshot_target(target, false);
    if (!snapshot.state) {
        log_at(modules::gfx, VANTOR_LOG_WARNING, "present_to: invalid or retired target");
        return false;
    }
    pass->consumed = 1;
    pass->skip = 0;
    gpu::TextureWithView image = pass_image(*pass);
    close_pass(*r.packet, r.current_pass);
    r.packet->presents.push_back(make_present_request(std::move(snapshot), std::move(image), true));
    continue_pass(*pass);
    return true;
}

void queue_primary_present(std::shared_ptr<ImDrawData> draw_data, gpu::Handle<WGPUBindGroup> ui_bind_group,
                           uint8_t ui_flag) {
    Recorder& r = recorder();
    if (!r.packet || !r.packet->layout.primary.state) return;
    const OutputLayout& layout = r.packet->layout;
    bool multisampled = layout.efb_layout.sample_count > 1;
    gpu::TextureWithView image = multisampled ? layout.render_targets[1] : layout.render_targets[0];
    // Has to be evaluated before ui_bind_group is moved from. A bind group with ui_flag 0 gets the
    // image directly; no bind group, or a nonzero ui_flag, means a resample.
    bool resample = !ui_bind_group || ui_flag;
    present::PresentRequest req = make_present_request(layout.primary, std::move(image), resample);
    req.ui_bind_group = std::move(ui_bind_group);
    req.ui_flag = ui_flag;
    req.primary = 1;
    req.imgui_draw_data = std::move(draw_data);
    r.packet->presents.push_back(std::move(req));
}

} // namespace vantor::gfx
