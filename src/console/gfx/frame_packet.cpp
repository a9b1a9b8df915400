/*
 * Builds and resets the record of one frame that the render worker encodes. Passes and uploads are
 * appended, a pass is sealed once it may be encoded, and make_operation ties an item to the amount
 * of data staged at that moment. Operations point straight into the packet's lists, so
 * reset_packet must wait until no operation of the old frame is in use.
 */
#include "console/gfx/frame_packet.h"

#include <algorithm>

namespace vantor::gfx {

namespace detail {

std::string_view command_type_name(uint32_t type) {
    // The order must match the values of CommandType, which index this table; 5 and above give an
    // empty name.
    static constexpr std::string_view kNames[] = {"SetViewport", "SetScissor", "Draw", "CustomDraw", "DebugMarker"};
    return type < std::size(kNames) ? kNames[type] : std::string_view{};
}

bool RenderPass::has_work() const {
    // The depth clear flag starts out set, so a fresh pass counts as having work until the flag is
    // cleared.
    if (has_draws || clear_depth_flag) return true;
    for (uint32_t i = 0; i < std::min(color_count, kMaxColorTargets); ++i)
        if (color[i].clear) return true;
    return false;
}

bool RenderPass::has_results() const {
    return efb_copy.destination || color_snapshot || depth_snapshot || normal_snapshot || consumed;
}

void recycle(RenderPass& pass) {
    // The vectors are moved out first because assigning a fresh pass would discard their capacity.
    // Clearing them drops the elements but keeps the allocation.
    std::vector<Command> commands = std::move(pass.commands);
    std::vector<PaletteConversion> conversions = std::move(pass.palette_conversions);
    commands.clear();
    conversions.clear();
    pass = RenderPass();
    pass.commands = std::move(commands);
    pass.palette_conversions = std::move(conversions);
}

} // namespace detail

using namespace detail;

RenderPass& new_pass(FramePacket& packet) { return packet.passes.emplace_back(); }

RenderTargetLayout render_target_layout_of(const RenderPass& pass) {
    RenderTargetLayout layout;
    layout.color_count = std::min(pass.color_count, kMaxColorTargets);
    for (uint32_t i = 0; i < layout.color_count; ++i) {
        layout.colors[i].kind = pass.color[i].kind;
        layout.colors[i].format = pass.color[i].format;
        layout.colors[i].width = pass.color[i].width;
        layout.colors[i].height = pass.color[i].height;
    }
    // Zero stands for no depth attachment, so passes without one get the same layout whatever
    // format they hold.
    layout.depth_format = (pass.has_depth || pass.has_stencil) ? pass.depth_format : 0;
    layout.sample_count = pass.sample_count;
    // Comes last because the hash has to cover the finished fields.
    layout.compute_hash();
    return layout;
}

Operation make_operation(FramePacket& packet, OperationKind kind, uint32_t index) {
    Operation op;
    op.kind = kind;
    op.index = index;
    switch (kind) {
    case OperationKind::Pass:
        // The address stays valid as more passes are appended. An index out of range leaves the
        // pointer null.
        if (index < packet.passes.size()) op.pass = &packet.passes[index];
        break;
    case OperationKind::TextureCopy:
        if (index < packet.texture_copies.size()) op.texture_copy = &packet.texture_copies[index];
        break;
    case OperationKind::EncoderTask:
        if (index < packet.encoder_tasks.size()) op.encoder_task = &packet.encoder_tasks[index];
        break;
    case OperationKind::Readback:
        if (index < packet.readback_jobs.size()) op.readback = &packet.readback_jobs[index];
        break;
    case OperationKind::PresentResample:
        if (index < packet.present_resamples.size()) op.present_resample = &packet.present_resamples[index];
        break;
    }
    // These are running totals, not the operation's own share. If one operation sees 100 vertex
    // bytes and the next 160, the worker copies the last 60 for the second.
    op.staged[0] = static_cast<uint32_t>(packet.vertices.size());
    op.staged[1] = static_cast<uint32_t>(packet.uniforms.size());
    op.staged[2] = static_cast<uint32_t>(packet.indices.size());
    op.staged[3] = static_cast<uint32_t>(packet.storage.size());
    op.staged[4] = static_cast<uint32_t>(packet.texture_data.size());
    op.upload_count = packet.texture_uploads.size();
    return op;
}

void reset_packet(FramePacket& packet) {
    packet.layout = OutputLayout{};
    packet.passes.clear();
    packet.texture_copies.clear();
    packet.encoder_tasks.clear();
    packet.readback_jobs.clear();
    packet.present_resamples.clear();
    packet.presents.clear();
    packet.operations.clear();
    packet.texture_uploads.clear();
    // Must go together with the list, or the worker would start from a recycled upload.
    packet.first_upload = nullptr;
    for (ByteBuffer* b : {&packet.vertices, &packet.uniforms, &packet.indices, &packet.storage, &packet.texture_data})
        *b = ByteBuffer();
    packet.encoder.reset();
    packet.after_submit.clear();
    packet.serial = 0;
    packet.frame_index = 0;
    packet.staging_index = 0;
    // Old counts would make the new frame's first bytes and uploads look already copied.
    packet.progress = CopyProgress{};
    packet.stats = PacketStats{};
}

void seal_pass(FramePacket& packet, uint32_t index) {
    // encode_render_pass ignores a pass until this is set.
    if (index < packet.passes.size()) packet.passes[index].sealed = 1;
}

TextureUpload& append_upload(FramePacket& packet, TextureUpload&& upload) {
    // Taken before the append, while back() is still the previous upload; its address survives the
    // append.
    TextureUpload* previous = packet.texture_uploads.empty() ? nullptr : &packet.texture_uploads.back();
    TextureUpload& added = packet.texture_uploads.emplace_back(std::move(upload));
    if (previous)
        previous->next = &added;
    else
        packet.first_upload = &added;
    return added;
}

} // namespace vantor::gfx
