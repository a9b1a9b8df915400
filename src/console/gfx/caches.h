// Bind groups and samplers cached by a hash of their descriptors. Draws carry the 64-bit
// bind-group key; the encoder looks the bind group up when it replays them.
#pragma once

#include <webgpu/webgpu.h>

#include <cstddef>
#include <cstdint>

namespace vantor::gfx {

uint64_t bind_group_key(const WGPUBindGroupDescriptor& desc);
uint64_t sampler_key(const WGPUSamplerDescriptor& desc);
// The key of the descriptor's bind group, created on first sight. 0 when creation failed
// (a failed bind group is never cached).
uint64_t bind_group_cache_get(const WGPUBindGroupDescriptor& desc);
// A new reference to the cached bind group, or null.
WGPUBindGroup bind_group_cache_find(uint64_t key);
void prune_bind_groups();
// The bind-group cache's bound: past it the least recently asked-for entries are evicted.
inline constexpr size_t kBindGroupCacheLimit = 4096;
// Marks the cached bind groups that name `view` (its texture was released) for removal.
void retire_bind_groups_of(WGPUTextureView view);
// Called once frame `encoded_frame` is encoded and submitted: drops the retired bind groups that
// no draw still waiting to be encoded can name, and evicts down to the bound when it is exceeded.
void trim_bind_groups(uint32_t encoded_frame);
// Sets the bound (tests); returns the previous one.
size_t set_bind_group_cache_limit(size_t limit);
// A new reference to the cached sampler.
WGPUSampler sampler_cache_get(const WGPUSamplerDescriptor& desc);
void clear_bind_group_cache();
void clear_caches();
size_t bind_group_cache_size();
size_t sampler_cache_size();
// Pruning rule for one entry at frame `frame` (inspection).
bool bind_group_expired(uint32_t frame, uint32_t last_used);

} // namespace vantor::gfx
