// The loaded-replacement cache: GPU textures made for registry keys, in recency order under a
// byte budget. Evicting an entry tells the GX texture cache to drop what it made from it. The
// process-wide cache is used with the registry lock held.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <unordered_map>

#include "console/gfx/texture_ref.h"
#include "console/texture/texture_names.h"

namespace vantor::texture {

inline constexpr uint64_t kLoadedCacheBudget = 0x100000000ull;

struct CacheEntry {
    gfx::TextureHandle texture;
    uint64_t registration_id = 0;
    uint64_t bytes = 0;
    std::list<RegistryKey>::iterator recency;
    bool complete = true;
};

class LoadedCache {
public:
    using Evicted = std::function<void(uint64_t registration_id)>;
    explicit LoadedCache(uint64_t budget = kLoadedCacheBudget, Evicted evicted = nullptr);

    void insert(const RegistryKey& key, uint64_t registration_id, gfx::TextureHandle texture, bool complete);
    void erase(const RegistryKey& key);
    // Moves the entry to the front; null when the key has none.
    const CacheEntry* touch(const RegistryKey& key);
    const CacheEntry* find(const RegistryKey& key) const;
    void evict();
    void clear();
    uint64_t total_bytes() const { return total_; }
    size_t size() const { return entries_.size(); }

private:
    uint64_t budget_;
    Evicted evicted_;
    std::unordered_map<RegistryKey, CacheEntry, TextureKeyHash> entries_;
    std::list<RegistryKey> recency_; // most recently used first
    uint64_t total_ = 0;
};

// The process-wide cache; eviction invalidates the GX texture cache's users of the registration.
LoadedCache& loaded_cache();

} // namespace vantor::texture
