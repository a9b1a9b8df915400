/*
 * Pairs a hash map of textures with a list of their keys in recency order; the iterator held in
 * each entry ties the two together, and a running total counts bytes. An insert goes to the front
 * and then evicts from the back until the total fits the budget. No lock is taken here, so callers
 * must serialize their calls.
 */
#include "console/texture/loaded_cache.h"

#include "console/gfx/texture/host_formats.h"
#include "console/gx/texture/texture_cache.h"

namespace vantor::texture {

LoadedCache::LoadedCache(uint64_t budget, Evicted evicted) : budget_(budget), evicted_(std::move(evicted)) {}

void LoadedCache::insert(const RegistryKey& key, uint64_t registration_id, gfx::TextureHandle texture, bool complete) {
    erase(key);
    if (!texture) return;
    CacheEntry entry;
    entry.bytes = gfx::texture_upload_size(texture->format, texture->width, texture->height, texture->mip_count);
    entry.texture = std::move(texture);
    entry.registration_id = registration_id;
    entry.complete = complete;
    recency_.push_front(key);
    entry.recency = recency_.begin();
    total_ += entry.bytes;
    entries_.emplace(key, std::move(entry));
    // A texture larger than the whole budget pushes out every entry and finally itself, so the key
    // may have none after an insert.
    evict();
}

void LoadedCache::erase(const RegistryKey& key) {
    auto it = entries_.find(key);
    if (it == entries_.end()) return;
    total_ -= std::min(total_, it->second.bytes);
    recency_.erase(it->second.recency);
    entries_.erase(it);
}

const CacheEntry* LoadedCache::touch(const RegistryKey& key) {
    auto it = entries_.find(key);
    if (it == entries_.end()) return nullptr;
    // Splicing relinks the node without invalidating the stored iterator.
    recency_.splice(recency_.begin(), recency_, it->second.recency);
    return &it->second;
}

const CacheEntry* LoadedCache::find(const RegistryKey& key) const {
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : &it->second;
}

void LoadedCache::evict() {
    while (total_ > budget_ && !recency_.empty()) {
        // Copied, because erase destroys the list node before it is done with the key.
        RegistryKey key = recency_.back();
        auto it = entries_.find(key);
        if (it == entries_.end()) {
            recency_.pop_back();
            continue;
        }
        uint64_t id = it->second.registration_id;
        erase(key);
        if (id != 0 && evicted_) evicted_(id);
    }
}

void LoadedCache::clear() {
    entries_.clear();
    recency_.clear();
    total_ = 0;
}

LoadedCache& loaded_cache() {
    static LoadedCache cache(kLoadedCacheBudget, [](uint64_t id) {
        gx::forget_replacement_users(id);
        gx::note_texture_data_changed();
    });
    return cache;
}

} // namespace vantor::texture
