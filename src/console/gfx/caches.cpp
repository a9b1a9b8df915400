#include "console/gfx/caches.h"

#include "console/gfx/device_probe.h"
#include "console/gfx/runtime.h"
#include "console/gpu/context.h"
#include "console/gpu/handle.h"
#include "console/log/log.h"

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>
#include <xxh_x86dispatch.h> // XXH3 through the widest vector unit of the machine

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <mutex>
#include <utility>
#include <vector>

namespace vantor::gfx {

namespace {

static_assert(sizeof(WGPUBindGroupEntry) == 56);
static_assert(offsetof(WGPUSamplerDescriptor, addressModeU) + 38 <= sizeof(WGPUSamplerDescriptor));

struct BindGroupEntry {
    gpu::Handle<WGPUBindGroup> group;
    uint32_t last_used = 0;
    // Set when a texture it names was released: dropped once the frame of that moment is encoded.
    bool retired = false;
    uint32_t retired_at = 0;
    std::vector<WGPUTextureView> views; // the texture views it names, each once
};

struct BindGroupCache {
    std::mutex mutex;
    absl::flat_hash_map<uint64_t, BindGroupEntry> map;
    // The keys of the entries that name each texture view (a shared placeholder view is named by
    // nearly every entry: a set keeps erasing one key cheap).
    absl::flat_hash_map<WGPUTextureView, absl::flat_hash_set<uint64_t>> by_view;
    size_t limit = kBindGroupCacheLimit;
    std::vector<std::pair<uint32_t, uint64_t>> candidates; // eviction scratch, kept for reuse
};
struct SamplerCache {
    std::mutex mutex;
    absl::flat_hash_map<uint64_t, gpu::Handle<WGPUSampler>> map;
};

BindGroupCache& bind_groups() {
    static BindGroupCache c;
    return c;
}
SamplerCache& samplers() {
    static SamplerCache c;
    return c;
}

// Creates a bind group; null when the device refused it.
gpu::Handle<WGPUBindGroup> create_checked(const WGPUBindGroupDescriptor& desc) {
    if (!gpu::device) return {};
    gpu::Handle<WGPUBindGroup> group;
    if (!accepted_by_device([&] { group.reset(wgpuDeviceCreateBindGroup(gpu::device.get(), &desc)); })) return {};
    return group;
}

// True when frame `a` is `b` or later (on the wrapping 32-bit counter).
bool at_or_after(uint32_t a, uint32_t b) { return uint32_t(a - b) < 0x80000000u; }

// Erases the entry at `it` with its index records (the cache's lock held).
void erase_entry(BindGroupCache& c, absl::flat_hash_map<uint64_t, BindGroupEntry>::iterator it) {
    for (WGPUTextureView view : it->second.views) {
        auto found = c.by_view.find(view);
        if (found == c.by_view.end()) continue;
        found->second.erase(it->first);
        if (found->second.empty()) c.by_view.erase(found);
    }
    c.map.erase(it);
}

} // namespace

uint64_t bind_group_key(const WGPUBindGroupDescriptor& desc) {
    struct {
        WGPUBindGroupLayout layout;
        uint64_t count;
    } head{desc.layout, desc.entryCount};
    uint64_t seed = XXH3_64bits(&head, sizeof(head));
    return XXH3_64bits_withSeed(desc.entries, desc.entryCount * sizeof(WGPUBindGroupEntry), seed);
}

uint64_t sampler_key(const WGPUSamplerDescriptor& desc) {
    return XXH3_64bits(reinterpret_cast<const uint8_t*>(&desc) + offsetof(WGPUSamplerDescriptor, addressModeU), 38);
}

bool bind_group_expired(uint32_t frame, uint32_t last_used) { return uint32_t(frame - last_used) > 32; }

uint64_t bind_group_cache_get(const WGPUBindGroupDescriptor& desc) {
    uint64_t key = bind_group_key(desc);
    BindGroupCache& c = bind_groups();
    std::lock_guard lock(c.mutex);
    if (auto it = c.map.find(key); it != c.map.end()) {
        it->second.last_used = current_frame();
        // Asked for again with the same views: they are still in use.
        it->second.retired = false;
        return key;
    }
    gpu::Handle<WGPUBindGroup> group = create_checked(desc);
    if (!group) {
        log_at(modules::gfx, VANTOR_LOG_WARNING, "Bind group creation failed; not caching it");
        return 0;
    }
    BindGroupEntry entry{std::move(group), current_frame()};
    for (size_t i = 0; i < desc.entryCount; ++i) {
        WGPUTextureView view = desc.entries[i].textureView;
        if (!view || std::find(entry.views.begin(), entry.views.end(), view) != entry.views.end()) continue;
        entry.views.push_back(view);
        c.by_view[view].insert(key);
    }
    c.map.emplace(key, std::move(entry));
    return key;
}

WGPUBindGroup bind_group_cache_find(uint64_t key) {
    BindGroupCache& c = bind_groups();
    std::lock_guard lock(c.mutex);
    auto it = c.map.find(key);
    if (it == c.map.end()) return nullptr;
    WGPUBindGroup group = it->second.group.get();
    wgpuBindGroupAddRef(group);
    return group;
}

void prune_bind_groups() {
    BindGroupCache& c = bind_groups();
    std::lock_guard lock(c.mutex);
    uint32_t frame = current_frame();
    if (c.map.empty() || frame == 0xFFFFFFFF || frame % 16 != 0) return;
    for (auto it = c.map.begin(); it != c.map.end();) {
        auto next = std::next(it);
        if (bind_group_expired(frame, it->second.last_used)) erase_entry(c, it);
        it = next;
    }
}

void retire_bind_groups_of(WGPUTextureView view) {
    if (!view) return;
    BindGroupCache& c = bind_groups();
    std::lock_guard lock(c.mutex);
    auto found = c.by_view.find(view);
    if (found == c.by_view.end()) return;
    // Draws recorded up to now may still bind them: they go once this frame has been encoded.
    const uint32_t frame = current_frame();
    for (uint64_t key : found->second) {
        auto it = c.map.find(key);
        if (it == c.map.end()) continue;
        it->second.retired = true;
        it->second.retired_at = frame;
    }
}

void trim_bind_groups(uint32_t encoded_frame) {
    BindGroupCache& c = bind_groups();
    std::lock_guard lock(c.mutex);
    for (auto it = c.map.begin(); it != c.map.end();) {
        auto next = std::next(it);
        if (it->second.retired && at_or_after(encoded_frame, it->second.retired_at)) erase_entry(c, it);
        it = next;
    }
    if (c.map.size() <= c.limit) return;
    // Over the bound: the least recently asked-for entries that no draw still waiting to be
    // encoded can name go, down to three quarters of the bound.
    c.candidates.clear();
    for (const auto& [key, entry] : c.map)
        if (at_or_after(encoded_frame, entry.last_used)) c.candidates.emplace_back(entry.last_used, key);
    std::sort(c.candidates.begin(), c.candidates.end(), [&](const auto& a, const auto& b) {
        return uint32_t(encoded_frame - a.first) > uint32_t(encoded_frame - b.first);
    });
    const size_t target = c.limit - c.limit / 4;
    for (const auto& [last_used, key] : c.candidates) {
        if (c.map.size() <= target) break;
        erase_entry(c, c.map.find(key));
    }
}

size_t set_bind_group_cache_limit(size_t limit) {
    BindGroupCache& c = bind_groups();
    std::lock_guard lock(c.mutex);
    return std::exchange(c.limit, limit);
}

WGPUSampler sampler_cache_get(const WGPUSamplerDescriptor& desc) {
    uint64_t key = sampler_key(desc);
    SamplerCache& c = samplers();
    std::lock_guard lock(c.mutex);
    auto it = c.map.find(key);
    if (it == c.map.end()) {
        if (!gpu::device) return nullptr;
        it = c.map.emplace(key, gpu::Handle<WGPUSampler>(wgpuDeviceCreateSampler(gpu::device.get(), &desc))).first;
    }
    WGPUSampler sampler = it->second.get();
    if (sampler) wgpuSamplerAddRef(sampler);
    return sampler;
}

void clear_bind_group_cache() {
    BindGroupCache& c = bind_groups();
    std::lock_guard lock(c.mutex);
    c.map.clear();
    c.by_view.clear();
}

void clear_caches() {
    clear_bind_group_cache();
    SamplerCache& s = samplers();
    std::lock_guard lock(s.mutex);
    s.map.clear();
}

size_t bind_group_cache_size() {
    BindGroupCache& c = bind_groups();
    std::lock_guard lock(c.mutex);
    return c.map.size();
}

size_t sampler_cache_size() {
    SamplerCache& c = samplers();
    std::lock_guard lock(c.mutex);
    return c.map.size();
}

} // namespace vantor::gfx
