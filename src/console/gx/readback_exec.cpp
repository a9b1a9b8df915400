// Execution of readback requests where the command stream is decoded: each builds a job with
// its keyed entries and records it into the frame at the command's place.
#include <string>
#include <vector>

#include "console/gfx/readback/records.h"
#include "console/gfx/texture_ref.h"
#include "console/gx/reader.h"
#include "console/gx/readback.h"
#include "console/gx/register_state.h"
#include "console/log/log.h"

namespace vantor::gx::readback {
namespace {

using gfx::readback::Entry;
using gfx::readback::GatherItem;
using gfx::readback::GatherParams;
using gfx::readback::PackParams;

void log_capture_failed(std::string_view reason) {
    log_at(modules::gx_readback, VANTOR_LOG_WARNING, "capture failed: {}", reason);
}

struct Header {
    uint64_t handle = 0, sequence = 0;
    uint32_t count = 0;
};

// Field order and widths must stay in step with write_request_header.
Header read_header(Reader& reader) {
    Header h;
    h.handle = reader.read_u64();
    h.sequence = reader.read_u64();
    h.count = reader.read_u32();
    return h;
}

gfx::readback::StorageRange storage(BufferRange r) { return {r.offset, r.size}; }

} // namespace

void capture_efb(Reader& reader) {
    Header h = read_header(reader);
    uint32_t alpha_mode = reader.read_u8();
    const RegisterState& state = register_state();
    std::vector<Entry> entries(h.count);
    std::vector<GatherItem> items(h.count);
    bool any_colour = false;
    // All items are consumed before the first check that can return, so a failed capture still
    // leaves the reader at the end of its command.
    for (uint32_t i = 0; i < h.count; ++i) {
        uint64_t key = reader.read_u64();
        uint8_t kind = reader.read_u8();
        uint16_t x = reader.read_u16();
        uint16_t y = reader.read_u16();
        // Each result is one 4-byte word at its item's position, so item 2 is found at byte 8.
        entries[i] = {key, 4 * i, 4};
        items[i] = {x, y, 1, 1, i, kind == 1 ? 1u : 0u, alpha_mode, state.pixel_format};
        any_colour = any_colour || kind == 1;
    }
    Runtime& rt = runtime();
    PassInfo pass = rt.current_pass();
    if (!pass.frame) return log_capture_failed("no active frame to capture");
    if (pass.offscreen) return log_capture_failed("EFB capture inside an offscreen framebuffer is unsupported");
    uint32_t efb_width = 0, efb_height = 0;
    rt.efb_size(efb_width, efb_height);
    if (efb_width == 0 || efb_height == 0 || pass.width == 0 || pass.height == 0)
        return log_capture_failed("EFB size is unknown");
    // Alpha mode 2 is refused unless the pixel format is 1, but just when a colour is requested; a
    // depth-only request passes.
    if (any_colour && alpha_mode == 2 && state.pixel_format != 1)
        return log_capture_failed("GX_READ_NONE alpha requires an EFB format with alpha");
    GatherParams params;
    params.job_count = params.total_words = h.count;
    params.scale_num_x = pass.width;
    params.scale_den_x = efb_width;
    params.scale_num_y = pass.height;
    params.scale_den_y = efb_height;
    params.target_width = pass.width;
    params.target_height = pass.height;
    // In this frame mode EFB coordinates are used as target pixels without scaling.
    if (state.frame_mode == 2) params.scale_num_x = params.scale_den_x = params.scale_num_y = params.scale_den_y = 1;
    for (const GatherItem& item : items) {
        // Maps the centre of the EFB pixel, x + 1/2, in whole numbers. With a 640-wide EFB and a
        // 1280-wide pass, x = 100 gives 201 * 1280 / 1280 = 201. Unscaled, 201 / 2 gives 100
        // again.
        uint64_t tx = (2 * uint64_t{item.x} + 1) * params.scale_num_x / (2 * uint64_t{params.scale_den_x});
        uint64_t ty = (2 * uint64_t{item.y} + 1) * params.scale_num_y / (2 * uint64_t{params.scale_den_y});
        // The target needs its own check: without scaling, a point inside the EFB can lie beyond a
        // smaller pass.
        if (item.x >= efb_width || item.y >= efb_height || tx >= pass.width || ty >= pass.height)
            return log_capture_failed(fmt::format("EFB point ({}, {}) is outside the render target", item.x, item.y));
    }
    auto job = gfx::readback::make_job(h.handle, h.sequence, gfx::readback::JobKind::EfbGather, std::move(entries),
                                       4 * h.count);
    job->items = storage(rt.push_storage(items.data(), static_cast<uint32_t>(items.size() * sizeof(GatherItem))));
    job->params = storage(rt.push_uniform(&params, sizeof(params)));
    job->word_count = h.count;
    // The gather reads the EFB itself, so it asks for the split that ends the pass and hands over
    // the EFB views.
    if (!rt.prepare_capture(std::move(job), true)) gfx::readback::log_failure("could not record the EFB capture");
}

void copy_readback(Reader& reader) {
    Header h = read_header(reader);
    // Pairs are read in full first, for the same reason as in capture_efb: a failure below must
    // not leave part of the command unread.
    std::vector<std::pair<uint64_t, uint64_t>> requested(h.count);
    for (auto& [key, source] : requested) {
        key = reader.read_u64();
        source = reader.read_u64();
    }
    const RegisterState& state = register_state();
    std::vector<Entry> entries;
    std::vector<std::pair<std::shared_ptr<gfx::TextureRef>, PackParams>> kept;
    uint64_t words = 0;
    for (const auto& [key, source] : requested) {
        // One unknown source fails the whole request; no job is made for the remaining items.
        auto it = state.copy_textures.find(source);
        if (it == state.copy_textures.end() || !it->second.texture)
            return log_capture_failed(
                fmt::format("{} is not a texture copy destination", reinterpret_cast<const void*>(uintptr_t(source))));
        const CopyDestination& copy = it->second;
        uint32_t format = copy.key.format;
        PackLayout layout = pack_layout(format);
        uint64_t size = packed_size(layout, copy.width, copy.height);
        if (size == 0)
            return log_capture_failed(fmt::format("native readback of copy format {:#x} is unsupported", format));
        // Results lie back to back. Two copies of 128 and 64 bytes get offsets 0 and 128, and the
        // payload is 192 bytes. The limit check below keeps the offset within 32 bits.
        entries.push_back({key, static_cast<uint32_t>(4 * words), static_cast<uint32_t>(size)});
        PackParams params;
        params.family = layout.family;
        params.encoding = layout.encoding;
        params.tile_width = layout.tile_width;
        params.tile_height = layout.tile_height;
        params.tile_bytes = layout.tile_bytes;
        params.tiles_x = (copy.width + layout.tile_width - 1) / layout.tile_width;
        params.width = copy.width;
        params.height = copy.height;
        // The texture's own size is passed beside the copy size, because the two are separate
        // values and the output is sized by the copy.
        params.src_width = copy.texture->width;
        params.src_height = copy.texture->height;
        params.word_count = static_cast<uint32_t>(size / 4);
        params.out_word = static_cast<uint32_t>(words);
        // The layout permits quantizing, but it is applied just to copies made while the pixel
        // format was 1.
        params.quantize_rgba6 = layout.quantize_rgba6 && copy.pixel_format == 1;
        kept.emplace_back(copy.texture, params);
        // Tiles are 32 or 64 bytes, so the division by 4 leaves no remainder.
        words += size / 4;
        // Tested after adding, so a payload of exactly kMaxCopyBytes is accepted.
        if (4 * words > kMaxCopyBytes) return log_capture_failed("capture payload limit reached");
    }
    Runtime& rt = runtime();
    auto job = gfx::readback::make_job(h.handle, h.sequence, gfx::readback::JobKind::CopyPack, std::move(entries),
                                       static_cast<uint32_t>(4 * words));
    for (auto& [texture, params] : kept) {
        gfx::readback::PackSource source;
        // The view is taken before the move below empties `texture`. The source then holds the
        // reference that came from the copy.
        source.view = texture->view.get();
        source.texture = std::move(texture);
        source.params = storage(rt.push_uniform(&params, sizeof(params)));
        source.word_count = params.word_count;
        job->pack_sources.push_back(std::move(source));
    }
    // Copies read from textures rather than the EFB, so the pass is not split.
    if (!rt.prepare_capture(std::move(job), false)) gfx::readback::log_failure("could not record the copy readback");
}

} // namespace vantor::gx::readback
