#include "console/gfx/caches.h"

#include "console/gfx/device_probe.h"
#include "console/gfx/runtime.h"
#include "console/gpu/context.h"
#include "console/gpu/handle.h"
#include "console/log/log.h"

#include <absl/container/flat_hash_map.h>
#include <xxh_x86dispatch.h> // XXH3 through the widest vector unit of the machine

#include <cstddef>
#include <cstring>
#include <atomic>
#include <mutex>

namespace vantor::gfx {

namespace {

static_assert(sizeof(WGPUBindGroupEntry) == 56);
static_assert(offsetof(WGPUSamplerDescriptor, addressModeU) + 38 <= sizeof(WGPUSamplerDescriptor));

struct BindGroupEntry {
    gpu::Handle<WGPUBindGroup> group;
    uint32_t last_used = 0;
};

struct BindGroupCache {
    std::mutex mutex;
    absl::flat_hash_map<uint64_t, BindGroupEntry> map;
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
        return key;
    }
    gpu::Handle<WGPUBindGroup> group = create_checked(desc);
    if (!group) {
        log_at(modules::gfx, VANTOR_LOG_WARNING, "Bind group creation failed; not caching it");
        return 0;
    }
    c.map.emplace(key, BindGroupEntry{std::move(group), current_frame()});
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
    absl::erase_if(c.map, [&](const auto& entry) { return bind_group_expired(frame, entry.second.last_used); });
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
