/*
 * Turns the operations recorded in a frame packet into WebGPU commands. For each operation,
 * encode_op first brings over the staged bytes and texture uploads it depends on, then encodes the
 * item itself. A render pass sets up its attachments, replays its command list, ends, and only
 * then has its EFB copy and snapshots encoded. Replay reaches the draw encoders through function
 * pointers held in the commands, and they read their record back from the raw payload. Copy
 * progress lives in the packet and grows from one operation to the next, so a packet's operations
 * must be encoded in the order they were made.
 */
#include "console/gfx/encode.h"

#include "console/gfx/caches.h"
#include "console/gfx/recorder.h"
#include "console/gfx/runtime.h"
#include "console/gfx/type_registry.h"
#include "console/gpu/context.h"
#include "console/gpu/present_pipelines.h"
#include "console/gx/runtime_hooks.h"
#include "console/log/log.h"
#include "console/rmlui/runtime_hooks.h"

#include <algorithm>
#include <cstring>
#include <fmt/format.h>

namespace vantor::gfx {

using namespace detail;

namespace {
// Indexed by region number, in the same order as Operation::staged and region_buffer. Texture data
// has no entry because it is copied into textures, not into a buffer.
constexpr uint64_t kRegionOffset[4] = {kVertexOffset, kUniformOffset, kIndexOffset, kStorageOffset};

// The pipeline last set on the pass being encoded (encoding thread only).
thread_local WGPURenderPipeline g_cached_pipeline = nullptr;

// A byte keeps the same offset within its region as in the buffer returned here, so recorded
// offsets need no translation. Anything above 2 falls through to the storage buffer.
WGPUBuffer region_buffer(uint32_t region) {
    SharedResources& s = shared_resources();
    switch (region) {
    case 0: return s.vertex_buffer.get();
    case 1: return s.uniform_buffer.get();
    case 2: return s.index_buffer.get();
    default: return s.storage_buffer.get();
    }
}

// Bindings do not carry over from one render pass to the next, so this runs at the start of each
// pass and again after a custom draw. Groups 1 and 3 are left out because encode_gx_draw sets them
// per draw.
void bind_pass_defaults(WGPURenderPassEncoder pass) {
    SharedResources& s = shared_resources();
    if (s.static_group) wgpuRenderPassEncoderSetBindGroup(pass, 0, s.static_group.get(), 0, nullptr);
    if (WGPUBindGroup empty = gx::runtime_hooks().empty_texture_bind_group())
        wgpuRenderPassEncoderSetBindGroup(pass, 2, empty, 0, nullptr);
}

// Only the depth range is converted; the rectangle goes through as recorded.
void apply_viewport(WGPURenderPassEncoder pass, const Viewport& v) {
    auto [min_depth, max_depth] = reversed_depth_range(v.near, v.far);
    wgpuRenderPassEncoderSetViewport(pass, v.x, v.y, v.width, v.height, min_depth, max_depth);
}

// WebGPU rejects a scissor rectangle that reaches outside the attachments, hence the clamp to the
// size of the pass.
void apply_scissor(WGPURenderPassEncoder pass, const Scissor& s, const RenderPass& rp) {
    Scissor c = clamp_scissor(s, rp.width(), rp.height());
    wgpuRenderPassEncoderSetScissorRect(pass, c.x, c.y, c.width, c.height);
}

// Carries out the path chosen by plan_efb_copy. It must run after the render pass has ended,
// because the encoder takes no other commands while a pass is open.
void encode_efb_copy(WGPUCommandEncoder encoder, RenderPass& pass) {
    EfbCopyPlan plan = plan_efb_copy(pass, services().has_copy_pipeline(pass.efb_copy.format));
    if (plan.path == EfbCopyPath::None) return;
    EfbCopyRequest req;
    req.format = pass.efb_copy.format;
    req.pixel_format = pass.efb_copy.pixel_format;
    // Depth is read through its own source view, separate from the view used as the attachment.
    req.source = plan.depth ? pass.depth_source_view.get() : pass.color_view.get();
    req.params = pass.efb_copy.params;
    req.destination = pass.efb_copy.destination;
    req.size_differs = plan.size_differs;
    req.source_samples = pass.sample_count;
    switch (plan.path) {
    case EfbCopyPath::Convert: services().encode_copy_for_format(encoder, req); break;
    case EfbCopyPath::Blit: services().encode_copy_blit(encoder, req); break;
    case EfbCopyPath::Direct: {
        // The clamped rectangle is empty when the source lies wholly outside the pass, which
        // leaves nothing to copy.
        if (plan.width == 0 || plan.height == 0 || !pass.color_texture) return;
        WGPUTexelCopyTextureInfo src{pass.color_texture.get(), 0, {plan.x, plan.y, 0}, WGPUTextureAspect_All};
        WGPUTexelCopyTextureInfo dst{
            req.destination->texture.get(), 0, {plan.dst_x, plan.dst_y, 0}, WGPUTextureAspect_All};
        WGPUExtent3D extent{plan.width, plan.height, 1};
        wgpuCommandEncoderCopyTextureToTexture(encoder, &src, &dst, &extent);
        break;
    }
    // Already handled by the early return; the case keeps the switch complete.
    case EfbCopyPath::None: break;
    }
}

// Copies the top left w by h texels of mip 0, so both textures must be at least that large and
// have copy-compatible formats.
void copy_whole(WGPUCommandEncoder encoder, WGPUTexture from, WGPUTexture to, uint32_t w, uint32_t h) {
    WGPUTexelCopyTextureInfo src{from, 0, {0, 0, 0}, WGPUTextureAspect_All};
    WGPUTexelCopyTextureInfo dst{to, 0, {0, 0, 0}, WGPUTextureAspect_All};
    WGPUExtent3D extent{w, h, 1};
    wgpuCommandEncoderCopyTextureToTexture(encoder, &src, &dst, &extent);
}

// A template because the draw and encoder-task contexts share these field names without sharing a
// type. The handles are lent, not owned, so a callback must not release them.
template <typename Ctx>
void fill_buffers(Ctx& ctx) {
    SharedResources& s = shared_resources();
    ctx.device = gpu::device.get();
    ctx.queue = gpu::queue.get();
    ctx.vertex_buffer = s.vertex_buffer.get();
    ctx.index_buffer = s.index_buffer.get();
    ctx.uniform_buffer = s.uniform_buffer.get();
    ctx.storage_buffer = s.storage_buffer.get();
}

} // namespace

// Mirrors the range around 0.5 and swaps its ends, so the minimum stays below the maximum: near
// 0.25 and far 1 become 0 and 0.75.
std::pair<float, float> reversed_depth_range(float near, float far) { return {1.0f - far, 1.0f - near}; }

bool is_depth_copy_format(uint32_t copy_format) {
    // GX_TF_Z8, GX_TF_Z16, GX_TF_Z24X8, GX_CTF_Z4, GX_CTF_Z8M, GX_CTF_Z8L, GX_CTF_Z16L.
    constexpr uint64_t kBits =
        (1ull << 17) | (1ull << 19) | (1ull << 22) | (1ull << 48) | (1ull << 57) | (1ull << 58) | (1ull << 60);
    // The range test comes first because shifting a 64-bit value by 64 or more is undefined.
    // Format 22 finds its bit set and is depth; format 6 finds a clear bit and is not.
    return copy_format <= 60 && ((kBits >> copy_format) & 1) != 0;
}

// The order of the tests matters: a conversion pipeline wins whenever there is one, depth without
// a pipeline is dropped, and only colour copies go on to choose between a blit and a direct copy.
EfbCopyPlan plan_efb_copy(const RenderPass& pass, bool has_pipeline) {
    EfbCopyPlan plan;
    const EfbCopy& copy = pass.efb_copy;
    if (!copy.destination) return plan;
    plan.depth = is_depth_copy_format(copy.format);
    const TextureRef& dst = *copy.destination;
    // Widened to 64 bits so that the unsigned texture size and the signed source size compare by
    // value, even when the source size is negative.
    plan.size_differs = int64_t(dst.width) != copy.source.width || int64_t(dst.height) != copy.source.height;
    if (has_pipeline) {
        // Depth conversions of a multisampled EFB read sample 0 of each texel.
        plan.path = EfbCopyPath::Convert;
    } else if (plan.depth) {
        // No depth conversion on this device: the destination keeps its contents (a blit or a
        // texel copy would read the depth texture as colour).
        plan.path = EfbCopyPath::None;
    } else if (plan.size_differs || (!plan.depth && copy.pixel_format != 1) || dst.format != pass.color[0].format) {
        // A texel copy can neither scale nor convert, so a difference in size or format needs a
        // draw. So does any pixel format other than 1.
        plan.path = EfbCopyPath::Blit;
    } else {
        // A direct copy never reaches outside the source or the destination.
        int64_t W = pass.width(), H = pass.height();
        // Example for one axis: source x -8 and width 64 in a pass 640 wide, with a destination 64
        // wide. x0 becomes 0 and x1 becomes 56, dx is 8, and the width is the smaller of 56 and 64
        // - 8, so 56 texels land at column 8.
        int64_t x0 = std::clamp<int64_t>(copy.source.x, 0, W), y0 = std::clamp<int64_t>(copy.source.y, 0, H);
        // The sum is taken in 64 bits so it cannot overflow, and x0 as the lower bound keeps the
        // width from going negative.
        int64_t x1 = std::clamp<int64_t>(int64_t(copy.source.x) + copy.source.width, x0, W);
        int64_t y1 = std::clamp<int64_t>(int64_t(copy.source.y) + copy.source.height, y0, H);
        // Texels cut off before the pass's origin shift the copied ones in the destination.
        int64_t dx = std::clamp<int64_t>(x0 - copy.source.x, 0, dst.width);
        int64_t dy = std::clamp<int64_t>(y0 - copy.source.y, 0, dst.height);
        plan.path = EfbCopyPath::Direct;
        plan.x = uint32_t(x0);
        plan.y = uint32_t(y0);
        plan.dst_x = uint32_t(dx);
        plan.dst_y = uint32_t(dy);
        plan.width = uint32_t(std::min<int64_t>(x1 - x0, dst.width - dx));
        plan.height = uint32_t(std::min<int64_t>(y1 - y0, dst.height - dy));
    }
    return plan;
}

// Plans only what was staged since the previous operation; a region that has not grown gets no
// copy.
StagingCopies plan_staging_copies(const Operation& op, CopyProgress& progress) {
    StagingCopies copies;
    for (uint32_t i = 0; i < 4; ++i) {
        uint32_t staged = op.staged[i], copied = progress.copied[i];
        if (staged <= copied) continue;
        // WebGPU wants buffer copy offsets and sizes in multiples of 4, so the range is widened at
        // both ends. With 10 bytes copied and 21 staged it runs from 8 to 24, a length of 16, and
        // bytes 8 and 9 are simply copied again.
        uint64_t from = copied & ~uint64_t(3);
        uint64_t to = align_up(staged, 4);
        copies.copies[copies.count++] = {i, from, to - from};
        // Stores the exact count, not the rounded end. Bytes 21 to 23 of the example may be staged
        // later, and counting them as copied now would lose them.
        progress.copied[i] = staged;
    }
    return copies;
}

// Runs before the operation's own commands, since its draws read these buffers and textures and
// copies cannot be encoded inside a pass. With a null encoder nothing is encoded, yet progress
// still advances.
void encode_staging_copies(WGPUCommandEncoder encoder, FramePacket& packet, const Operation& op) {
    CopyProgress& progress = packet.progress;
    bool grew = op.upload_count > progress.uploads_done;
    for (uint32_t i = 0; i < 4; ++i) grew = grew || op.staged[i] > progress.copied[i];
    // Leaves before looking up the staging buffer when the operation added no data.
    if (!grew) return;
    WGPUBuffer staging = staging_buffer(packet.staging_index);
    for (const StagingCopy& c : plan_staging_copies(op, progress))
        if (encoder && staging)
            wgpuCommandEncoderCopyBufferToBuffer(encoder, staging, kRegionOffset[c.region] + c.offset,
                                                 region_buffer(c.region), c.offset, c.length);
    // Resumes after the last upload performed: its `next` is set by now, but may not have been
    // when the earlier operation was encoded.
    const TextureUpload* upload = progress.last_upload ? progress.last_upload->next : packet.first_upload;
    while (progress.uploads_done < op.upload_count && upload) {
        if (encoder && upload->destination.texture) {
            WGPUTexelCopyBufferInfo src{};
            // Rows in a buffer-to-texture copy must start at multiples of 256 bytes, so 300 bytes
            // of texels take a stride of 512. The uploaded data must already be spaced that way.
            src.layout.bytesPerRow = static_cast<uint32_t>(align_up(upload->bytes_per_row, 256));
            src.layout.rowsPerImage = upload->rows;
            // An upload with its own buffer counts its offset from the start of that buffer;
            // otherwise the offset is relative to the texture region of the staging buffer.
            if (upload->overflow) {
                src.buffer = upload->overflow.get();
                src.layout.offset = upload->offset;
            } else {
                src.buffer = staging;
                src.layout.offset = kTextureOffset + upload->offset;
            }
            WGPUTexelCopyTextureInfo dst = upload->destination.info();
            if (src.buffer) wgpuCommandEncoderCopyBufferToTexture(encoder, &src, &dst, &upload->extent);
        }
        // Counted even if nothing was encoded, so an upload without a texture is passed over once
        // and does not hold up those behind it.
        ++progress.uploads_done;
        progress.last_upload = upload;
        // Stops before reading `next` of the last counted upload, which the recording side may not
        // have set yet.
        if (progress.uploads_done == op.upload_count) break;
        upload = upload->next;
    }
    progress.texture_bytes = op.staged[4];
}

void encode_op(WGPUCommandEncoder encoder, FramePacket& packet, const Operation& op) {
    encode_staging_copies(encoder, packet, op);
    // Tested after the staging step so that copy progress stays in line with the operations.
    if (!encoder) return;
    switch (op.kind) {
    case OperationKind::Pass:
        // The item pointer is null when make_operation was given an index past the end of its
        // list, and the operation then encodes nothing.
        if (op.pass) encode_render_pass(encoder, packet, *op.pass, op.index);
        break;
    case OperationKind::TextureCopy:
        if (op.texture_copy) {
            WGPUTexelCopyTextureInfo src = op.texture_copy->source.info(), dst = op.texture_copy->destination.info();
            wgpuCommandEncoderCopyTextureToTexture(encoder, &src, &dst, &op.texture_copy->extent);
        }
        break;
    case OperationKind::EncoderTask:
        if (op.encoder_task) execute_encoder_task(encoder, packet, *op.encoder_task);
        break;
    case OperationKind::Readback:
        if (op.readback && *op.readback) services().readback_encode_job(encoder, packet, *op.readback);
        break;
    case OperationKind::PresentResample:
        if (op.present_resample && op.present_resample->target.view)
            gpu::encode_present_resample(encoder, op.present_resample->source, op.present_resample->target,
                                         shared_resources().uniform_buffer.get(), op.present_resample->params.offset);
        break;
    }
}

void encode_render_pass(WGPUCommandEncoder encoder, FramePacket& packet, RenderPass& pass, uint32_t index) {
    if (!pass.sealed) return;
    // Conversions come before the skip test, so a skipped pass still performs them. They also have
    // to precede the pass, whose draws may sample the results.
    for (const PaletteConversion& conv : pass.palette_conversions) services().encode_palette_conversion(encoder, conv);
    if (pass.skip) return;
    WGPURenderPassColorAttachment colors[kMaxColorTargets]{};
    uint32_t count = std::min(pass.color_count, kMaxColorTargets);
    for (uint32_t i = 0; i < count; ++i) {
        const ColorAttachment& a = pass.color[i];
        colors[i].view = a.view.get();
        // Zero would name slice 0 of a 3D texture, which is invalid for a 2D view, so the
        // undefined value has to be set explicitly.
        colors[i].depthSlice = WGPU_DEPTH_SLICE_UNDEFINED;
        colors[i].resolveTarget = a.resolve_view.get();
        // A load_op of 0 means unset and lets the clear flag decide; any other value overrides the
        // flag.
        colors[i].loadOp = static_cast<WGPULoadOp>(
            a.load_op ? a.load_op : static_cast<uint32_t>(a.clear ? WGPULoadOp_Clear : WGPULoadOp_Load));
        colors[i].storeOp = static_cast<WGPUStoreOp>(a.store_op);
        colors[i].clearValue = {a.clear_color[0], a.clear_color[1], a.clear_color[2], a.clear_color[3]};
    }
    WGPURenderPassDepthStencilAttachment depth{};
    if (pass.depth_view) {
        depth.view = pass.depth_view.get();
        // The load and store operations of an absent aspect stay zero, meaning undefined, as
        // WebGPU requires for a format without that aspect.
        if (pass.has_depth) {
            depth.depthLoadOp = static_cast<WGPULoadOp>(
                pass.depth_load_op ? pass.depth_load_op
                                   : static_cast<uint32_t>(pass.clear_depth_flag ? WGPULoadOp_Clear : WGPULoadOp_Load));
            depth.depthStoreOp = static_cast<WGPUStoreOp>(pass.depth_store_op);
        }
        depth.depthClearValue = pass.clear_depth;
        if (pass.has_stencil) {
            depth.stencilLoadOp = static_cast<WGPULoadOp>(pass.stencil_load_op);
            depth.stencilStoreOp = static_cast<WGPUStoreOp>(pass.stencil_store_op);
        }
        depth.stencilClearValue = pass.stencil_clear;
    }
    // Formatted into a fixed buffer (a long name is cut): labelling allocates nothing.
    char label[96];
    // One byte is held back for the terminator, so at most 95 characters are kept and written.out
    // stays inside the buffer.
    const auto written = pass.name.empty() ? fmt::format_to_n(label, sizeof label - 1, "Render pass {}", index)
                                           : fmt::format_to_n(label, sizeof label - 1, "{} {}", pass.name, index);
    *written.out = '\0';
    WGPURenderPassDescriptor desc{};
    desc.label = gpu::string_view(label);
    desc.colorAttachmentCount = count;
    desc.colorAttachments = colors;
    desc.depthStencilAttachment = pass.depth_view ? &depth : nullptr;
    WGPURenderPassEncoder rp = wgpuCommandEncoderBeginRenderPass(encoder, &desc);
    replay_commands(rp, packet, pass);
    wgpuRenderPassEncoderEnd(rp);
    wgpuRenderPassEncoderRelease(rp);

    encode_efb_copy(encoder, pass);
    uint32_t w = pass.width(), h = pass.height();
    if (pass.color_snapshot && pass.color_texture)
        copy_whole(encoder, pass.color_texture.get(), pass.color_snapshot.get(), w, h);
    // Depth goes through a service that is told the sample count, where colour and normals use a
    // plain texture copy.
    if (pass.depth_snapshot)
        services().encode_depth_snapshot(encoder, pass.depth_source_view.get(), pass.sample_count,
                                         pass.depth_snapshot.get());
    if (pass.normal_snapshot && pass.normal_texture)
        copy_whole(encoder, pass.normal_texture.get(), pass.normal_snapshot.get(), w, h);
}

void replay_commands(WGPURenderPassEncoder pass, FramePacket& packet, const RenderPass& rp) {
    // A new pass starts with no pipeline set. A pointer left from the previous pass could match
    // the first draw and suppress a call it needs.
    g_cached_pipeline = nullptr;
    bind_pass_defaults(pass);
    // Both point into the payloads of rp.commands, so the list must not change during replay.
    const Viewport* viewport = nullptr;
    const Scissor* scissor = nullptr;
    for (const Command& c : rp.commands) {
        switch (c.type) {
        case CommandType::SetViewport:
            viewport = &c.as<Viewport>();
            apply_viewport(pass, *viewport);
            break;
        case CommandType::SetScissor:
            scissor = &c.as<Scissor>();
            apply_scissor(pass, *scissor, rp);
            break;
        case CommandType::Draw: {
            const DrawCommand& d = c.as<DrawCommand>();
            if (d.encode) d.encode(d.data, pass, rp);
            break;
        }
        case CommandType::CustomDraw: {
            const CustomDrawCommand& d = c.as<CustomDrawCommand>();
            FoundDrawType type = find_draw_type(d.type);
            if (type.found) {
                DrawContext ctx{};
                fill_buffers(ctx);
                ctx.layout = render_target_layout_of(rp);
                type.draw(ctx, pass, d.payload, d.size, type.user_data);
            }
            // The callback may have changed the pipeline, bindings, viewport or scissor, so the
            // cache is dropped and the recorded state applied again for the draws that follow.
            g_cached_pipeline = nullptr;
            bind_pass_defaults(pass);
            if (viewport) apply_viewport(pass, *viewport);
            if (scissor) apply_scissor(pass, *scissor, rp);
            break;
        }
        default: break;
        }
    }
    (void)packet;
}

// Skips redundant pipeline changes. Code that sets a pipeline directly on the pass must clear the
// cache afterwards, as the custom draw case does.
void set_pipeline_cached(WGPURenderPipeline pipeline, WGPURenderPassEncoder pass) {
    if (pipeline == g_cached_pipeline) return;
    wgpuRenderPassEncoderSetPipeline(pass, pipeline);
    g_cached_pipeline = pipeline;
}

void encode_gx_draw(const void* data, WGPURenderPassEncoder pass, const RenderPass&) {
    GxDrawRecord record;
    std::memcpy(&record, data, sizeof(record));
    const GxDraw& draw = record.draw;
    CompiledPipeline compiled;
    // A draw whose pipeline is not available is dropped; nothing waits for it here.
    if (!services().find_compiled(draw.pipeline, compiled) || !compiled.main) return;
    SharedResources& s = shared_resources();
    // Per-draw constants come either from a uniform at group 3 with a dynamic offset or from
    // immediate data, cut to the device's limit. A limit of 0 sets nothing.
    if (s.immediate_group) {
        wgpuRenderPassEncoderSetBindGroup(pass, 3, s.immediate_group.get(), 1, &record.immediate_offset);
    } else if (uint32_t immediate = std::min<uint32_t>(kImmediateRecordSize, s.limits.maxImmediateSize)) {
        wgpuRenderPassEncoderSetImmediateData(pass, 0, draw.immediates, immediate);
    }
    uint32_t offset = draw.uniform_range.offset;
    if (s.uniform_group) wgpuRenderPassEncoderSetBindGroup(pass, 1, s.uniform_group.get(), 1, &offset);
    // A zero key, or one the cache does not find, leaves group 2 as it was.
    if (draw.bind_group_key)
        if (gpu::Handle<WGPUBindGroup> group(bind_group_cache_find(draw.bind_group_key)); group)
            wgpuRenderPassEncoderSetBindGroup(pass, 2, group.get(), 0, nullptr);
    if (s.index_buffer && draw.index_range.size)
        wgpuRenderPassEncoderSetIndexBuffer(pass, s.index_buffer.get(), WGPUIndexFormat_Uint16, draw.index_range.offset,
                                            draw.index_range.size);
    // All bits set means the draw has no constant alpha. Otherwise 0 to 255 maps to 0 to 1, so 128
    // gives about 0.502.
    if (draw.dst_alpha != 0xFFFFFFFF) {
        WGPUColor constant{0, 0, 0, double(draw.dst_alpha) / 255.0};
        wgpuRenderPassEncoderSetBlendConstant(pass, &constant);
    }
    auto issue = [&] {
        if (draw.index_count == 0)
            wgpuRenderPassEncoderDraw(pass, draw.vertex_count, draw.instance_count, 0, 0);
        else
            wgpuRenderPassEncoderDrawIndexed(pass, draw.index_count, draw.instance_count, 0, 0, 0);
    };
    // The prepass issues the same geometry with the same bindings, and must come before the main
    // pipeline.
    if (compiled.prepass) {
        set_pipeline_cached(compiled.prepass.get(), pass);
        issue();
    }
    set_pipeline_cached(compiled.main.get(), pass);
    issue();
}

void encode_clear_draw(const void* data, WGPURenderPassEncoder pass, const RenderPass& rp) {
    ClearDraw draw;
    std::memcpy(&draw, data, sizeof(draw));
    CompiledPipeline compiled;
    if (!services().find_compiled(draw.pipeline, compiled) || !compiled.main) return;
    if (compiled.prepass) log_fatal(modules::gfx, "Prepass pipelines require individual binding");
    set_pipeline_cached(compiled.main.get(), pass);
    WGPUColor constant{draw.color[0], draw.color[1], draw.color[2], draw.color[3]};
    wgpuRenderPassEncoderSetBlendConstant(pass, &constant);
    // Equal minimum and maximum depth give each fragment exactly draw.depth. The three vertices
    // are drawn against the full pass, and the scissor limits the clear to its rectangle.
    wgpuRenderPassEncoderSetViewport(pass, 0, 0, float(rp.width()), float(rp.height()), draw.depth, draw.depth);
    wgpuRenderPassEncoderSetScissorRect(pass, uint32_t(draw.x), uint32_t(draw.y), uint32_t(draw.width),
                                        uint32_t(draw.height));
    wgpuRenderPassEncoderDraw(pass, 3, 1, 0, 0);
}

void encode_rmlui_draw(const void* data, WGPURenderPassEncoder pass, const RenderPass& rp) {
    rmlui::runtime_hooks().encode_draw(data, pass, rp);
}

// Runs the registered encoder at once and, if the type has a completion, queues that in
// after_submit.
void execute_encoder_task(WGPUCommandEncoder encoder, FramePacket& packet, const EncoderTask& task) {
    FoundEncoderTaskType type = find_encoder_task_type(task.type);
    if (!type.found) return;
    EncoderTaskContext ctx{};
    fill_buffers(ctx);
    type.encode(ctx, encoder, task.payload, task.payload_size, type.user_data);
    if (!type.completion) return;
    struct Payload {
        uint8_t bytes[kInlinePayload];
    } copy;
    // Copies the whole inline payload because the task item is recycled with the packet; the
    // callback gets the used size separately.
    std::memcpy(copy.bytes, task.payload, kInlinePayload);
    packet.after_submit.push_back([copy, size = task.payload_size, fn = type.completion, user = type.user_data] {
        CompletionContext cc{gpu::device.get(), gpu::queue.get()};
        fn(cc, copy.bytes, size, user);
    });
}

} // namespace vantor::gfx
