// One frame's recorded GPU work: render passes with their commands, the copies, tasks,
// readbacks and resamples between them, texture uploads, staged data and present requests.
// Items never move once appended; each finished unit is posted to the render worker as an
// operation that carries how much staged data existed when it was made.
#pragma once

#include "console/gfx/output_layout.h"
#include "console/gfx/present_types.h"
#include "console/gfx/services.h"
#include "console/gfx/texture_ref.h"
#include "console/gfx/types.h"
#include "console/gpu/handle.h"
#include "console/gpu/render_targets.h"
#include "console/gpu/viewport.h"

#include <webgpu/webgpu.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct ImDrawData;

namespace vantor::gfx {

// The staging buffer's regions.
inline constexpr uint64_t kStagingSize = 0x3F00000;
inline constexpr uint64_t kVertexOffset = 0, kVertexSize = 0x500000;
inline constexpr uint64_t kUniformOffset = 0x500000, kUniformSize = 0x1800000;
inline constexpr uint64_t kIndexOffset = 0x1D00000, kIndexSize = 0x200000;
inline constexpr uint64_t kStorageOffset = 0x1F00000, kStorageSize = 0x800000;
inline constexpr uint64_t kTextureOffset = 0x2700000, kTextureSize = 0x1800000;
// Binding size of the uniform bind group: the largest uniform block of a GX draw.
inline constexpr uint32_t kUniformBindingSize = 3840;
inline constexpr size_t kInlinePayload = 128;
// Size of a GX draw's per-draw record (immediate data, or a uniform at group 3).
inline constexpr uint32_t kImmediateRecordSize = 64;

// A texel-copy texture description that owns its texture reference.
struct TexelCopyTexture {
    gpu::Handle<WGPUTexture> texture;
    uint32_t mip_level = 0;
    WGPUOrigin3D origin{0, 0, 0};
    WGPUTextureAspect aspect = WGPUTextureAspect_All;
    WGPUTexelCopyTextureInfo info() const { return {texture.get(), mip_level, origin, aspect}; }
};

namespace present {
struct PresentRequest {
    TargetSnapshot target;
    gpu::TextureWithView image;
    gpu::Viewport rect;
    gpu::Handle<WGPUBindGroup> ui_bind_group;
    uint8_t ui_flag = 0;
    uint8_t primary = 0;
    std::shared_ptr<ImDrawData> imgui_draw_data;
};
} // namespace present

using CompletionCallbacks = std::vector<std::function<void()>>;

namespace detail {

// Resets an item for its next frame; an overload may keep storage the item owns.
template <typename T>
void recycle(T& item) {
    item = T();
}

// A list whose items keep their addresses and their storage from frame to frame: clearing it
// resets the items in place and a later append reuses them, so a steady frame allocates nothing.
template <typename T>
class RecycledList {
public:
    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    T& operator[](size_t i) { return items_[i]; }
    const T& operator[](size_t i) const { return items_[i]; }
    T& front() { return items_.front(); }
    T& back() { return items_[count_ - 1]; }
    const T& back() const { return items_[count_ - 1]; }
    auto begin() { return items_.begin(); }
    auto end() { return items_.begin() + static_cast<std::ptrdiff_t>(count_); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.begin() + static_cast<std::ptrdiff_t>(count_); }

    T& emplace_back() {
        if (count_ == items_.size())
            items_.emplace_back();
        else
            recycle(items_[count_]);
        return items_[count_++];
    }
    T& emplace_back(T&& value) {
        if (count_ == items_.size())
            items_.emplace_back(std::move(value));
        else
            items_[count_] = std::move(value);
        return items_[count_++];
    }
    void push_back(T&& value) { emplace_back(std::move(value)); }
    // The item is reset and stays in storage.
    void pop_back() { recycle(items_[--count_]); }
    void clear() {
        for (size_t i = 0; i < count_; ++i) recycle(items_[i]);
        count_ = 0;
    }

private:
    std::deque<T> items_;
    size_t count_ = 0;
};

enum class CommandType : uint32_t { SetViewport = 0, SetScissor = 1, Draw = 2, CustomDraw = 3, DebugMarker = 4 };
// "SetViewport" ... "DebugMarker"; empty for any other value.
std::string_view command_type_name(uint32_t type);

struct RenderPass;
using DrawFn = void (*)(const void* data, WGPURenderPassEncoder pass, const RenderPass& render_pass);

struct DrawCommand {
    DrawFn encode = nullptr;
    alignas(8) uint8_t data[kInlinePayload]{};
};

struct CustomDrawCommand {
    uint64_t type = 0;
    uint64_t size = 0;
    alignas(8) uint8_t payload[kInlinePayload]{};
};

struct Command {
    CommandType type = CommandType::DebugMarker;
    alignas(8) uint8_t payload[sizeof(CustomDrawCommand)]{};

    template <typename T>
    T& as() {
        static_assert(sizeof(T) <= sizeof(payload));
        return *reinterpret_cast<T*>(payload);
    }
    template <typename T>
    const T& as() const {
        return *reinterpret_cast<const T*>(payload);
    }
};

struct ColorAttachment {
    uint8_t kind = 2;
    uint32_t format = 0;
    uint32_t width = 0, height = 1, depth_or_layers = 1;
    gpu::Handle<WGPUTextureView> view;
    gpu::Handle<WGPUTextureView> resolve_view;
    float clear_color[4] = {0, 0, 0, 0};
    uint32_t load_op = 0;
    uint32_t store_op = WGPUStoreOp_Store;
    uint8_t clear = 1;
};

struct CopyRect {
    int32_t x = 0, y = 0, width = 0, height = 0;
};

struct EfbCopy {
    std::shared_ptr<TextureRef> destination;
    uint32_t format = 6;
    uint32_t pixel_format = 1;
    CopyRect source;
    Range params;
};

struct PaletteConversion {
    uint8_t kind = 1;
    std::shared_ptr<TextureRef> source;
    std::shared_ptr<TextureRef> destination;
    std::shared_ptr<TextureRef> palette;
};

struct RenderPass {
    std::string name;
    ColorAttachment color[kMaxColorTargets];
    uint32_t color_count = 0;
    gpu::Handle<WGPUTextureView> depth_view;
    uint32_t depth_format = 0;
    gpu::Handle<WGPUTexture> color_texture;
    gpu::Handle<WGPUTextureView> color_view;
    gpu::Handle<WGPUTextureView> depth_source_view;
    gpu::Handle<WGPUTexture> normal_texture;
    uint32_t sample_count = 1;
    EfbCopy efb_copy;
    gpu::Handle<WGPUTexture> color_snapshot;
    gpu::Handle<WGPUTextureView> depth_snapshot;
    gpu::Handle<WGPUTexture> normal_snapshot;
    float clear_depth = 1.0f;
    uint32_t depth_load_op = 0;
    uint32_t depth_store_op = WGPUStoreOp_Store;
    uint32_t stencil_load_op = 0, stencil_store_op = 0, stencil_clear = 0;
    std::vector<Command> commands;
    uint8_t clear_depth_flag = 1;
    uint8_t has_depth = 1;
    uint8_t has_stencil = 0;
    uint8_t has_draws = 0;
    uint8_t skip = 0;
    uint8_t sealed = 0;
    uint8_t consumed = 0;
    std::vector<PaletteConversion> palette_conversions;

    uint32_t width() const { return color[0].width; }
    uint32_t height() const { return color[0].height; }
    // Draws or clears something.
    bool has_work() const;
    // Something reads its result: an EFB copy, a snapshot or a capture/present.
    bool has_results() const;
};
// A fresh pass that keeps the storage of its command and conversion lists.
void recycle(RenderPass& pass);

struct TextureCopy {
    TexelCopyTexture source;
    TexelCopyTexture destination;
    WGPUExtent3D extent{0, 1, 1};
};

struct EncoderTask {
    uint64_t type = 0;
    alignas(8) uint8_t payload[kInlinePayload]{};
    uint64_t payload_size = 0;
};

struct PresentResample {
    gpu::TextureWithView source;
    gpu::TextureWithView target;
    Range params;
};

struct TextureUpload {
    uint64_t offset = 0;
    uint32_t bytes_per_row = 0;
    uint32_t rows = 0;
    TexelCopyTexture destination;
    WGPUExtent3D extent{0, 1, 1};
    gpu::Handle<WGPUBuffer> overflow;
    TextureUpload* next = nullptr; // set before any operation that counts the next one is posted
};

enum class OperationKind : uint8_t { Pass = 0, TextureCopy = 1, EncoderTask = 2, Readback = 3, PresentResample = 4 };

struct Operation {
    OperationKind kind = OperationKind::Pass;
    uint32_t index = 0;
    RenderPass* pass = nullptr;
    TextureCopy* texture_copy = nullptr;
    EncoderTask* encoder_task = nullptr;
    std::shared_ptr<readback::Job>* readback = nullptr;
    PresentResample* present_resample = nullptr;
    uint32_t staged[5] = {0, 0, 0, 0, 0}; // vertices, uniforms, indices, storage, texture data
    uint64_t upload_count = 0;            // texture uploads recorded so far in the packet

    bool has_item() const { return pass || texture_copy || encoder_task || readback || present_resample; }
};

// Bytes of each staging region already copied by the worker, and uploads performed.
struct CopyProgress {
    uint32_t copied[4] = {0, 0, 0, 0};
    uint32_t texture_bytes = 0;
    uint64_t uploads_done = 0;
    const TextureUpload* last_upload = nullptr; // the last upload performed
};

struct FramePacket {
    OutputLayout layout;
    RecycledList<RenderPass> passes;
    RecycledList<TextureCopy> texture_copies;
    RecycledList<EncoderTask> encoder_tasks;
    RecycledList<std::shared_ptr<readback::Job>> readback_jobs;
    RecycledList<PresentResample> present_resamples;
    std::vector<present::PresentRequest> presents;
    RecycledList<Operation> operations;
    RecycledList<TextureUpload> texture_uploads;
    TextureUpload* first_upload = nullptr;
    ByteBuffer vertices, uniforms, indices, storage, texture_data;

    // Worker side.
    gpu::Handle<WGPUCommandEncoder> encoder;
    CompletionCallbacks after_submit;
    uint64_t serial = 0;      // packet serial: identifies the frame to the render worker
    uint32_t frame_index = 0; // the frame counter when the frame began
    uint32_t staging_index = 0;
    CopyProgress progress;

    PacketStats stats;
};

} // namespace detail

// A fresh packet's state that keeps its queues' storage for the next frame.
void reset_packet(detail::FramePacket& packet);
// Record helpers.
detail::RenderPass& new_pass(detail::FramePacket& packet);
RenderTargetLayout render_target_layout_of(const detail::RenderPass& pass);
detail::Operation make_operation(detail::FramePacket& packet, detail::OperationKind kind, uint32_t index);
void seal_pass(detail::FramePacket& packet, uint32_t index);
// Appends an upload, linking it after the previous one.
detail::TextureUpload& append_upload(detail::FramePacket& packet, detail::TextureUpload&& upload);

} // namespace vantor::gfx
