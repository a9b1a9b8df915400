/*
 * Looks a block up under the lock, decodes it outside, and takes the lock again to insert it.
 * entries_ holds the blocks by recency and index_ finds them by key; the two change together. Two
 * readers may decode the same block at once, and the first to insert wins.
 */
#include "console/discimage/block_cache.h"

#include <algorithm>

#include "console/discimage/error.h"

namespace vantor::discimage {

BlockCache::BlockCache(size_t capacity) : capacity_(std::max<size_t>(1, capacity)) {}

Block BlockCache::get(uint64_t key, const std::function<std::vector<uint8_t>()>& decode) {
    return get_block(key, [&] { return std::make_shared<const std::vector<uint8_t>>(decode()); });
}

const Block* BlockCache::find_locked(uint64_t key) {
    auto found = index_.find(key);
    if (found == index_.end()) return nullptr;
    // Moving the node keeps the iterators in index_ valid.
    entries_.splice(entries_.begin(), entries_, found->second);
    // Valid only while the lock is held, so callers copy the shared pointer before releasing it.
    return &found->second->block;
}

Block BlockCache::get_block(uint64_t key, const std::function<Block()>& decode) {
    {
        std::lock_guard lock(mutex_);
        if (const Block* cached = find_locked(key)) return *cached;
        if (auto failed = failures_.find(key); failed != failures_.end()) std::rethrow_exception(failed->second);
    }
    Block block;
    try {
        block = decode();
    } catch (const DiscError& e) {
        if (e.code() == NOD_RESULT_ERR_FORMAT) {
            std::lock_guard lock(mutex_);
            failures_.emplace(key, std::current_exception());
        }
        throw;
    }
    Block evicted; // released after the lock
    std::lock_guard lock(mutex_);
    if (const Block* cached = find_locked(key)) return *cached; // another reader decoded it meanwhile
    entries_.push_front({key, block});
    index_.emplace(key, entries_.begin());
    if (entries_.size() > capacity_) {
        index_.erase(entries_.back().key);
        evicted = std::move(entries_.back().block);
        entries_.pop_back();
    }
    return block;
}

size_t cache_capacity_for(uint64_t block_size) {
    constexpr uint64_t kBudget = 32ull << 20;
    if (block_size == 0) return 16;
    // Blocks of 2 MiB give 16; 128 KiB blocks would give 256 and are held to 128.
    return size_t(std::clamp<uint64_t>(kBudget / block_size, 2, 128));
}

} // namespace vantor::discimage
