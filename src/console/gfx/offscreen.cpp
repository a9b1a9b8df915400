/*
 * Records offscreen passes in the middle of the EFB's drawing and lends them colour and depth
 * textures from a cache. Beginning one sets the EFB pass aside, or closes the offscreen pass
 * already open, then takes a texture pair of the wanted size and opens a pass on it. Ending it
 * closes that pass and brings the EFB back with its viewport and scissor. These steps share the
 * recorder's state, above all offscreen_active. The cache is bounded by a byte budget and by age,
 * counted in calls of prune_offscreen_cache.
 */
#include "console/gfx/recorder.h"
#include "console/gfx/recorder_state.h"
#include "console/gfx/runtime.h"
#include "console/gpu/context.h"
#include "console/gx/runtime_hooks.h"
#include "console/log/log.h"

#include <absl/container/flat_hash_map.h>

#include <functional>
#include <list>

namespace vantor::gfx {

using namespace detail;

namespace {

struct OffscreenKey {
    uint32_t width, height, color_format, depth_format;
    bool operator==(const OffscreenKey&) const = default;
    template <typename H>
    friend H AbslHashValue(H h, const OffscreenKey& k) {
        return H::combine(std::move(h), k.width, k.height, k.color_format, k.depth_format);
    }
};

// Pinned entries are passed over by trim and by pruning, and trim leaves them out of the sum it
// holds against the budget; clear drops them too.
struct OffscreenEntry {
    OffscreenKey key;
    gpu::TextureWithView color, depth;
    uint64_t bytes = 0;
    uint64_t last_use = 0;
    bool pinned = false;
};

} // namespace

namespace detail {

// Least-recently-used cache of offscreen colour and depth pairs (most recent first).
struct OffscreenTargetCache {
    // 64 MiB: a 640 x 480 pair at 4 bytes per texel in both textures takes 2,457,600 bytes, so 27
    // such pairs fit.
    uint64_t budget = 64ull << 20;
    uint64_t max_age = 32;
    uint64_t prune_interval = 16;
    bool enabled = true;
    std::function<void(gpu::TextureWithView&, gpu::TextureWithView&)> on_evict;
    uint64_t frame = 0;
    uint64_t bytes = 0;
    std::list<OffscreenEntry> entries;
    absl::flat_hash_map<OffscreenKey, std::list<OffscreenEntry>::iterator> index;

    // The callback sees the textures while the entry still owns them. The index goes before the
    // list node, because the key it is erased by lives in that node.
    void evict(std::list<OffscreenEntry>::iterator it) {
        if (on_evict) on_evict(it->color, it->depth);
        bytes -= it->bytes;
        index.erase(it->key);
        entries.erase(it);
    }
    uint64_t unpinned_bytes() const {
        uint64_t b = 0;
        for (const OffscreenEntry& e : entries)
            if (!e.pinned) b += e.bytes;
        return b;
    }
    // Walks from the oldest entry to the newest. The iterator is stepped past the victim before
    // the eviction invalidates it, and the next decrement then lands on the victim's newer
    // neighbour.
    void trim() {
        auto it = entries.end();
        while (unpinned_bytes() > budget && it != entries.begin()) {
            --it;
            if (it->pinned) continue;
            auto victim = it++;
            evict(victim);
        }
    }
    void clear() {
        while (!entries.empty()) evict(entries.begin());
        // The count can restart because no entry is left whose last_use could lie ahead of it.
        frame = 0;
    }
};

OffscreenTargetCache& offscreen_cache() {
    static OffscreenTargetCache c;
    return c;
}

void reset_offscreen_targets() {
    Recorder& r = recorder();
    r.offscreen_color = gpu::TextureWithView{};
    r.offscreen_depth = gpu::TextureWithView{};
}

} // namespace detail

// Bytes of a texture with its mip levels, each side halved per level but at least 1. 4 x 2 texels
// with 3 levels at 4 bytes give (8 + 2 + 1) * 4 = 44. Formats not listed count as 4 bytes per
// texel, and 0 levels count as 1.
uint64_t texture_data_size(uint32_t width, uint32_t height, uint32_t format, uint32_t mips) {
    uint32_t bpp = 4;
    switch (format) {
    case WGPUTextureFormat_R8Unorm: bpp = 1; break;
    case WGPUTextureFormat_RGBA16Float: bpp = 8; break;
    case WGPUTextureFormat_RGBA32Float: bpp = 16; break;
    default: bpp = 4; break;
    }
    uint64_t total = 0;
    for (uint32_t m = 0; m < std::max<uint32_t>(mips, 1); ++m)
        total += uint64_t(std::max<uint32_t>(width >> m, 1)) * std::max<uint32_t>(height >> m, 1) * bpp;
    return total;
}

std::array<gpu::TextureWithView, 2> acquire_offscreen_targets(uint32_t width, uint32_t height) {
    OffscreenTargetCache& cache = offscreen_cache();
    OffscreenKey key{width, height, surface_format(), depth_format()};
    if (auto found = cache.index.find(key); found != cache.index.end()) {
        // Splicing moves the node without invalidating iterators, so the index entry stays right.
        cache.entries.splice(cache.entries.begin(), cache.entries, found->second);
        found->second->last_use = cache.frame;
        return {found->second->color, found->second->depth};
    }
    auto make = [&](const char* label, uint32_t format, WGPUTextureUsage usage) {
        return make_target_texture(label, width, height, static_cast<WGPUTextureFormat>(format), usage);
    };
    OffscreenEntry entry;
    entry.key = key;
    entry.color = make("Offscreen Color", key.color_format,
                       WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_TextureBinding | WGPUTextureUsage_CopyDst |
                           WGPUTextureUsage_CopySrc);
    entry.depth =
        make("Offscreen Depth", key.depth_format, WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_TextureBinding);
    entry.bytes =
        texture_data_size(width, height, key.color_format, 1) + texture_data_size(width, height, key.depth_format, 1);
    entry.last_use = cache.frame;
    // Copied before the entry is moved into the cache, so the caller gets its pair even when the
    // entry is evicted again below.
    std::array<gpu::TextureWithView, 2> result{entry.color, entry.depth};
    if (!cache.enabled) return result;
    cache.entries.push_front(std::move(entry));
    cache.index[key] = cache.entries.begin();
    cache.bytes += cache.entries.front().bytes;
    // A pair larger than the whole budget goes at once; otherwise trim, which starts at the
    // oldest, would evict the other unpinned pairs before reaching it.
    if (cache.entries.front().bytes > cache.budget) cache.evict(cache.entries.begin());
    cache.trim();
    return result;
}

void prune_offscreen_cache() {
    OffscreenTargetCache& cache = offscreen_cache();
    if (!cache.enabled) return;
    ++cache.frame;
    if (cache.frame % cache.prune_interval != 0) return;
    auto it = cache.entries.end();
    while (it != cache.entries.begin()) {
        --it;
        // The list is in order of use, so the first entry young enough ends the search. With the
        // defaults, a pair last used at frame 5 is kept at frame 32 (age 27) and evicted at frame
        // 48 (age 43).
        if (cache.frame - it->last_use <= cache.max_age) break;
        if (it->pinned) continue;
        auto victim = it++;
        cache.evict(victim);
    }
}

void clear_offscreen_cache() { offscreen_cache().clear(); }

OffscreenCacheStats offscreen_cache_stats() {
    OffscreenTargetCache& cache = offscreen_cache();
    return {cache.entries.size(), cache.bytes, cache.frame};
}

bool create_pass(uint32_t width, uint32_t height) {
    if (width == 0 || height == 0) {
        log_at(modules::gfx, VANTOR_LOG_WARNING, "create_pass: invalid size {}x{}", width, height);
        return false;
    }
    // Flushed first, so that the checks below see the recorder as it stands after the flush.
    gx::runtime_hooks().fifo_flush();
    Recorder& r = recorder();
    if (!current()) {
        log_at(modules::gfx, VANTOR_LOG_WARNING, "create_pass: called outside an active render pass");
        return false;
    }
    if (r.offscreen_active) {
        log_at(modules::gfx, VANTOR_LOG_WARNING,
               "create_pass: an offscreen pass is already active (nesting is unsupported)");
        return false;
    }
    begin_offscreen(width, height);
    return true;
}

void begin_offscreen(uint32_t width, uint32_t height) {
    Recorder& r = recorder();
    if (width == 0 || height == 0) {
        // Reachable from the game's command stream: refuse the pass instead of ending the process.
        log_at(modules::gfx, VANTOR_LOG_WARNING, "begin_offscreen requires nonzero dimensions ({}x{}); ignoring it",
               width, height);
        return;
    }
    if (!r.packet || !current()) log_fatal(modules::gfx, "begin_offscreen called outside of an active recording frame");
    // Replacing an open offscreen pass leaves the EFB state saved by the first one untouched, so a
    // single end_offscreen returns to the EFB after a chain of them.
    if (r.offscreen_active)
        finish_current_offscreen();
    else
        suspend_efb();
    start_offscreen(width, height);
}

void start_offscreen(uint32_t width, uint32_t height) {
    Recorder& r = recorder();
    if (width == 0 || height == 0)
        log_fatal(modules::gfx, "start_offscreen requires nonzero dimensions ({}x{})", width, height);
    if (!r.packet) log_fatal(modules::gfx, "start_offscreen called outside of an active recording frame");
    uint32_t limit = max_texture_dimension();
    if (limit) {
        // Clamped before the lookup, so the cache key, the attachments and the viewport share one
        // size.
        width = std::min(width, limit);
        height = std::min(height, limit);
    }
    auto targets = acquire_offscreen_targets(width, height);
    r.offscreen_color = std::move(targets[0]);
    r.offscreen_depth = std::move(targets[1]);
    RenderPass& pass = new_pass(*r.packet);
    pass.name = "Offscreen";
    set_color_target(pass, 0, r.offscreen_color.format, width, height, 1, r.offscreen_color.view.get(), nullptr);
    pass.depth_view = r.offscreen_depth.view;
    pass.depth_source_view = r.offscreen_depth.view;
    pass.depth_format = r.offscreen_depth.format;
    pass.color_texture = r.offscreen_color.texture;
    pass.color_view = r.offscreen_color.view;
    pass.sample_count = 1;
    pass.clear_depth = 0.0f;
    pass.clear_depth_flag = 1;
    pass.has_depth = 1;
    r.current_pass = static_cast<uint32_t>(r.packet->passes.size() - 1);
    r.offscreen_active = true;
    r.last_viewport = Viewport{0, 0, float(width), float(height), 0, 1};
    r.last_scissor = Scissor{0, 0, width, height};
    append_viewport_scissor();
}

// Leaves offscreen_active set: restore_efb checks it, and start_offscreen sets it again when one
// pass replaces another. A pass without results is marked to be skipped.
void finish_current_offscreen() {
    Recorder& r = recorder();
    RenderPass* pass = current();
    if (!r.packet || !pass)
        log_fatal(modules::gfx, "finish_current_offscreen called outside of an active recording frame");
    if (!r.offscreen_active)
        log_fatal(modules::gfx, "finish_current_offscreen called without an active offscreen pass");
    if (!pass->has_results()) pass->skip = 1;
    close_pass(*r.packet, r.current_pass);
    reset_offscreen_targets();
}

void end_offscreen() {
    Recorder& r = recorder();
    if (!r.offscreen_active) {
        // The command stream may end an offscreen pass it never (validly) began.
        log_at(modules::gfx, VANTOR_LOG_WARNING, "end_offscreen called without an active offscreen pass; ignoring it");
        return;
    }
    finish_current_offscreen();
    restore_efb();
}

void suspend_efb() {
    Recorder& r = recorder();
    RenderPass* pass = current();
    if (!r.packet || !pass) log_fatal(modules::gfx, "suspend_efb called outside of an active recording frame");
    if (r.offscreen_active) log_fatal(modules::gfx, "suspend_efb called while offscreen rendering is active");
    if (r.suspended_efb) log_fatal(modules::gfx, "suspend_efb called with an EFB pass already suspended");
    // A pass with results is closed here and stays in the packet ahead of the offscreen pass. One
    // without is taken out whole and put back after it, which keeps its clear settings. pop_back
    // relies on the current pass being the last.
    if (pass->has_results()) {
        close_pass(*r.packet, r.current_pass);
    } else {
        r.suspended_efb.emplace(std::move(*pass));
        r.packet->passes.pop_back();
        r.current_pass = r.current_pass == 0 ? kNoPass : r.current_pass - 1;
    }
    r.saved_viewport = r.last_viewport;
    r.saved_scissor = r.last_scissor;
}

void restore_efb() {
    Recorder& r = recorder();
    if (!r.packet) log_fatal(modules::gfx, "restore_efb called outside of an active recording frame");
    if (!r.offscreen_active) log_fatal(modules::gfx, "restore_efb called without a suspended EFB pass");
    r.offscreen_active = false;
    RenderPass* pass;
    if (r.suspended_efb) {
        pass = &r.packet->passes.emplace_back(std::move(*r.suspended_efb));
        r.suspended_efb.reset();
    } else {
        // The earlier EFB pass was closed with its results, so this one continues on the same
        // picture: clearing is off for colour and depth, or the earlier drawing would be lost.
        pass = &new_pass(*r.packet);
        pass->name = "EFB";
        attach_efb_targets(*pass);
        for (ColorAttachment& a : pass->color) {
            a.clear = 0;
            a.load_op = 0;
        }
        pass->clear_depth_flag = 0;
    }
    r.current_pass = static_cast<uint32_t>(r.packet->passes.size() - 1);
    attach_efb_targets(*pass);
    r.last_viewport = r.saved_viewport;
    r.last_scissor = r.saved_scissor;
    append_viewport_scissor();
}

} // namespace vantor::gfx
