/*
 * Collects the render interface's draws, passes and copies as steps on the CPU, then replays them
 * on a WebGPU device in one command buffer. Pushed vertices, indices and uniforms gather in byte
 * vectors, and their offsets come back to the caller for use in draws; `submit` uploads them,
 * encodes the steps in recorded order and waits. Pipelines and bind groups are made on first
 * request, kept across submits and named by ids from 1 up, so that 0 can mean none. Texture writes
 * bypass the steps and reach the queue at once. End a pass before recording a copy or calling
 * `submit`.
 */
#include "direct_recorder.h"

#include "console/rmlui/pipeline.h"

#include <cstring>

namespace orv::test {

using namespace vantor::rmlui;

namespace {
// 8 MiB (8388608 bytes) per buffer; what is staged for one buffer between two submits has to fit,
// padding included.
constexpr uint32_t kBufferSize = 8u << 20;

WGPUBuffer make_buffer(WGPUDevice device, WGPUBufferUsage usage) {
    WGPUBufferDescriptor d{};
    d.usage = usage | WGPUBufferUsage_CopyDst;
    d.size = kBufferSize;
    return wgpuDeviceCreateBuffer(device, &d);
}
} // namespace

// Takes over as the active recorder and remembers the one it replaced, so recorders that overlap
// must be destroyed in reverse order of construction. The pipeline setup has to come first, since
// the frame group needs its layout and sampler.
DirectRecorder::DirectRecorder(TestDevice& device) : device_(device) {
    previous_ = set_gfx_recorder(this);
    vertex_buffer_.reset(make_buffer(device.device, WGPUBufferUsage_Vertex));
    index_buffer_.reset(make_buffer(device.device, WGPUBufferUsage_Index));
    uniform_buffer_.reset(make_buffer(device.device, WGPUBufferUsage_Uniform));
    WGPUBindGroupEntry frame[2]{};
    frame[0].binding = 0;
    frame[0].buffer = uniform_buffer_.get();
    // The binding covers one block, not the whole buffer; `encode` moves it to a draw's block with
    // the dynamic offset.
    frame[0].size = kFrameUniformBinding;
    frame[1].binding = 1;
    frame[1].sampler = shared_sampler();
    WGPUBindGroupDescriptor d{};
    d.layout = frame_layout();
    d.entryCount = 2;
    d.entries = frame;
    frame_group_.reset(wgpuDeviceCreateBindGroup(device.device, &d));
}

DirectRecorder::~DirectRecorder() { set_gfx_recorder(previous_); }

// Appends at the next multiple of `alignment` and returns that offset. Dividing instead of masking
// allows any nonzero alignment: with 24 bytes staged and alignment 20, (24 + 19) / 20 * 20 gives
// 40.
uint32_t DirectRecorder::stage(std::vector<uint8_t>& into, const void* data, uint32_t size, uint32_t alignment) {
    const uint32_t offset = (uint32_t(into.size()) + alignment - 1) / alignment * alignment;
    // The length is padded to a multiple of 4 for the queue write, with zeros in the gap: 6 bytes
    // at offset 40 leave 48 in the vector.
    into.resize(offset + ((size + 3) & ~3u));
    std::memcpy(into.data() + offset, data, size);
    return offset;
}

BufferRange DirectRecorder::push_verts(const void* data, uint32_t size, uint32_t alignment) {
    return {stage(verts_, data, size, alignment), size};
}
BufferRange DirectRecorder::push_indices(const void* data, uint32_t size, uint32_t alignment) {
    return {stage(indices_, data, size, alignment), size};
}
// 256 is WebGPU's default minimum alignment for dynamic uniform offsets. A block may hold up to
// 512 bytes.
BufferRange DirectRecorder::push_uniform(const void* data, uint32_t size) {
    const BufferRange r{stage(uniforms_, data, size, 256), size};
    // A 100-byte block at 0 thus puts the next one at 512, with zeros in between.
    uniforms_.resize(r.offset + 512); // every binding reads a full block
    return r;
}

// The texels are in place before anything submitted later, including steps already recorded here.
// If the same texels are written twice before one submit, its draws see the second write.
void DirectRecorder::push_texture_data(const void* rows, uint32_t bytes_per_row, uint32_t row_count,
                                       WGPUTexture texture, uint32_t mip_level, WGPUExtent3D extent) {
    WGPUTexelCopyTextureInfo destination{texture, mip_level, {0, 0, 0}, WGPUTextureAspect_All};
    WGPUTexelCopyBufferLayout layout{0, bytes_per_row, row_count};
    wgpuQueueWriteTexture(device_.queue, &destination, rows, size_t(bytes_per_row) * row_count, &layout, &extent);
}

// Searches the earlier configurations, so equal ones share a pipeline. `configs_` and `pipelines_`
// grow together, which keeps one index valid for both. A null pipeline is stored too, and `encode`
// skips draws that name it.
uint64_t DirectRecorder::resolve_pipeline(const PipelineConfig& config) {
    for (size_t i = 0; i < configs_.size(); ++i)
        if (configs_[i] == config) return i + 1;
    configs_.push_back(config);
    pipelines_.emplace_back(create_pipeline(config));
    return configs_.size();
}

// Draws outside a pass are dropped. Inside one, the pass is the last step, which `std::get` relies
// on.
void DirectRecorder::push_draw(const DrawCommand& draw) {
    if (pass_open_) std::get<Pass>(steps_.back()).commands.push_back(draw);
}
void DirectRecorder::begin_pass(const PassDesc& desc) {
    steps_.push_back(Pass{desc, {}});
    pass_open_ = true;
}
void DirectRecorder::end_current_pass() { pass_open_ = false; }
void DirectRecorder::set_viewport(float x, float y, float w, float h, float min_depth, float max_depth) {
    if (pass_open_) std::get<Pass>(steps_.back()).commands.push_back(Viewport{{x, y, w, h, min_depth, max_depth}});
}
void DirectRecorder::set_scissor(uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
    if (pass_open_) std::get<Pass>(steps_.back()).commands.push_back(Scissor{{x, y, w, h}});
}
// A step of its own, because WebGPU allows no texture copy inside a render pass. Call it with no
// pass open, since `push_draw` expects the open pass at the back of `steps_`.
void DirectRecorder::copy_texture(WGPUTexture source, WGPUOrigin3D origin, WGPUTexture destination,
                                  WGPUExtent3D extent) {
    steps_.push_back(Copy{source, destination, origin, extent});
}

// The new group is the last element, so right after the call its id is `groups_.size()`. Texture
// and uniform groups share this numbering.
void DirectRecorder::add_group(WGPUBindGroupLayout layout, const WGPUBindGroupEntry& entry) {
    WGPUBindGroupDescriptor d{};
    d.layout = layout;
    d.entryCount = 1;
    d.entries = &entry;
    groups_.emplace_back(wgpuDeviceCreateBindGroup(device_.device, &d));
}

// Keeps one bind group per view pointer; a null view gets id 0, for which `encode` binds nothing.
uint64_t DirectRecorder::texture_group(WGPUTextureView view) {
    if (!view) return 0;
    if (auto it = texture_ids_.find(view); it != texture_ids_.end()) return it->second;
    WGPUBindGroupEntry entry{};
    entry.binding = 0;
    entry.textureView = view;
    add_group(texture_layout(), entry);
    return texture_ids_[view] = groups_.size();
}

// One group serves the whole uniform buffer, because a draw picks its block through the group's
// dynamic offset.
uint64_t DirectRecorder::uniform_group() {
    if (uniform_group_) return uniform_group_;
    WGPUBindGroupEntry entry{};
    entry.binding = 0;
    entry.buffer = uniform_buffer_.get();
    entry.size = kUniformGroupBinding;
    add_group(uniform_layout(), entry);
    return uniform_group_ = groups_.size();
}

void DirectRecorder::encode(WGPURenderPassEncoder pass, const DrawCommand& draw) {
    if (draw.pipeline == 0 || draw.pipeline > pipelines_.size() || !pipelines_[draw.pipeline - 1]) return;
    wgpuRenderPassEncoderSetPipeline(pass, pipelines_[draw.pipeline - 1].get());
    wgpuRenderPassEncoderSetBindGroup(pass, 0, frame_group_.get(), 1, &draw.uniform_offset);
    // The flag must agree with the layout, as WebGPU wants exactly as many dynamic offsets as the
    // layout declares. An id of 0 leaves the slot as an earlier draw in the pass set it.
    auto set = [&](uint32_t index, uint64_t id, uint32_t offset, uint32_t bit) {
        if (id == 0 || id > groups_.size()) return;
        if (draw.flags & bit)
            wgpuRenderPassEncoderSetBindGroup(pass, index, groups_[id - 1].get(), 1, &offset);
        else
            wgpuRenderPassEncoderSetBindGroup(pass, index, groups_[id - 1].get(), 0, nullptr);
    };
    set(1, draw.group1, draw.group1_offset, kGroup1DynamicOffset);
    set(2, draw.group2, draw.group2_offset, kGroup2DynamicOffset);
    // The constant persists within a pass, so a draw without one inherits the last value set.
    if (draw.has_blend_constant) {
        const WGPUColor c{draw.blend_constant[0], draw.blend_constant[1], draw.blend_constant[2],
                          draw.blend_constant[3]};
        wgpuRenderPassEncoderSetBlendConstant(pass, &c);
    }
    wgpuRenderPassEncoderSetStencilReference(pass, draw.stencil_reference);
    if (draw.fullscreen) {
        wgpuRenderPassEncoderDraw(pass, draw.vertex_count, 1, 0, 0);
        return;
    }
    wgpuRenderPassEncoderSetVertexBuffer(pass, 0, vertex_buffer_.get(), draw.vertices.offset, draw.vertices.size);
    wgpuRenderPassEncoderSetIndexBuffer(pass, index_buffer_.get(), WGPUIndexFormat_Uint32, draw.indices.offset,
                                        draw.indices.size);
    // The offsets already sit in the buffer bindings, so first index and base vertex stay 0 and
    // indices count from the draw's own first vertex.
    wgpuRenderPassEncoderDrawIndexed(pass, draw.index_count, 1, 0, 0, 0);
}

void DirectRecorder::submit() {
    // Queue writes land before commands submitted after them. Clearing makes the next recording
    // start at offset 0, so a BufferRange holds good for one submit.
    auto upload = [&](WGPUBuffer buffer, std::vector<uint8_t>& bytes) {
        if (!bytes.empty())
            wgpuQueueWriteBuffer(device_.queue, buffer, 0, bytes.data(), (bytes.size() + 3) & ~size_t(3));
        bytes.clear();
    };
    upload(vertex_buffer_.get(), verts_);
    upload(index_buffer_.get(), indices_);
    upload(uniform_buffer_.get(), uniforms_);
    WGPUCommandEncoder encoder = wgpuDeviceCreateCommandEncoder(device_.device, nullptr);
    for (const Step& step : steps_) {
        if (const Copy* c = std::get_if<Copy>(&step)) {
            WGPUTexelCopyTextureInfo from{c->source, 0, c->origin, WGPUTextureAspect_All};
            WGPUTexelCopyTextureInfo to{c->destination, 0, {0, 0, 0}, WGPUTextureAspect_All};
            wgpuCommandEncoderCopyTextureToTexture(encoder, &from, &to, &c->extent);
            continue;
        }
        const Pass& p = std::get<Pass>(step);
        WGPURenderPassColorAttachment color{};
        color.view = p.desc.color_view;
        color.depthSlice = WGPU_DEPTH_SLICE_UNDEFINED;
        color.loadOp = WGPULoadOp(p.desc.color_load);
        color.storeOp = WGPUStoreOp_Store;
        color.clearValue = {0, 0, 0, 0};
        WGPURenderPassDepthStencilAttachment stencil{};
        WGPURenderPassDescriptor desc{};
        desc.colorAttachmentCount = 1;
        desc.colorAttachments = &color;
        // Without both the request and a view the pass has no stencil attachment, and its
        // pipelines must then have no stencil format either.
        if (p.desc.stencil && p.desc.stencil_view) {
            stencil.view = p.desc.stencil_view;
            // Depth operations stay undefined because a stencil-only format has no depth aspect to
            // load or store.
            stencil.depthLoadOp = WGPULoadOp_Undefined;
            stencil.depthStoreOp = WGPUStoreOp_Undefined;
            stencil.stencilLoadOp = WGPULoadOp(p.desc.stencil_load);
            stencil.stencilStoreOp = WGPUStoreOp_Store;
            stencil.stencilClearValue = 0;
            desc.depthStencilAttachment = &stencil;
        }
        WGPURenderPassEncoder pass = wgpuCommandEncoderBeginRenderPass(encoder, &desc);
        for (const Command& command : p.commands) {
            if (const auto* v = std::get_if<Viewport>(&command))
                wgpuRenderPassEncoderSetViewport(pass, v->v[0], v->v[1], v->v[2], v->v[3], v->v[4], v->v[5]);
            else if (const auto* s = std::get_if<Scissor>(&command))
                wgpuRenderPassEncoderSetScissorRect(pass, s->v[0], s->v[1], s->v[2], s->v[3]);
            else
                encode(pass, std::get<DrawCommand>(command));
        }
        wgpuRenderPassEncoderEnd(pass);
        wgpuRenderPassEncoderRelease(pass);
    }
    steps_.clear();
    WGPUCommandBuffer commands = wgpuCommandEncoderFinish(encoder, nullptr);
    wgpuQueueSubmit(device_.queue, 1, &commands);
    wgpuCommandBufferRelease(commands);
    wgpuCommandEncoderRelease(encoder);
    device_.wait_idle();
}

// Goes through a temporary mappable buffer. WebGPU wants copied rows at multiples of 256 bytes, so
// a width of 100 puts 400 bytes of texels in a 512-byte row.
std::vector<Rgba> DirectRecorder::read(WGPUTexture texture, uint32_t width, uint32_t height) {
    const uint32_t row = (width * 4 + 255) & ~255u;
    WGPUBufferDescriptor d{};
    d.usage = WGPUBufferUsage_MapRead | WGPUBufferUsage_CopyDst;
    d.size = uint64_t(row) * height;
    WGPUBuffer buffer = wgpuDeviceCreateBuffer(device_.device, &d);
    WGPUCommandEncoder encoder = wgpuDeviceCreateCommandEncoder(device_.device, nullptr);
    WGPUTexelCopyTextureInfo from{texture, 0, {0, 0, 0}, WGPUTextureAspect_All};
    WGPUTexelCopyBufferInfo to{{0, row, height}, buffer};
    WGPUExtent3D extent{width, height, 1};
    wgpuCommandEncoderCopyTextureToBuffer(encoder, &from, &to, &extent);
    WGPUCommandBuffer commands = wgpuCommandEncoderFinish(encoder, nullptr);
    wgpuQueueSubmit(device_.queue, 1, &commands);
    // Starts as zeros, which is what the caller gets if mapping fails.
    std::vector<Rgba> out(size_t(width) * height);
    if (const auto* mapped = static_cast<const uint8_t*>(device_.map_read(buffer, d.size)))
        for (uint32_t y = 0; y < height; ++y) std::memcpy(&out[size_t(y) * width], mapped + size_t(y) * row, width * 4);
    wgpuBufferUnmap(buffer);
    wgpuBufferRelease(buffer);
    wgpuCommandBufferRelease(commands);
    wgpuCommandEncoderRelease(encoder);
    return out;
}

} // namespace orv::test
