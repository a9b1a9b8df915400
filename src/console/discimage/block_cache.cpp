#include "console/discimage/block_cache.h"

#include <algorithm>

#include "console/discimage/error.h"

namespace vantor::discimage {

BlockCache::BlockCache(size_t capacity) : capacity_(std::max<size_t>(1, capacity)) {}

Block BlockCache::get(uint64_t key, const std::function<std::vector<uint8_t>()>& decode) {
    return get_block(key, [&] { return std::make_shared<const std::vector<uint8_t>>(decode()); });
}

Block BlockCache::get_block(uint64_t key, const std::function<Block()>& decode) {
    {
        std::lock_guard lock(mutex_);
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->key == key) {
                entries_.splice(entries_.begin(), entries_, it);
                return it->block;
            }
        }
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
    std::lock_guard lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->key == key) { // another reader decoded it meanwhile
            entries_.splice(entries_.begin(), entries_, it);
            return it->block;
        }
    }
    entries_.push_front({key, block});
    if (entries_.size() > capacity_) entries_.pop_back();
    return block;
}

size_t cache_capacity_for(uint64_t block_size) {
    constexpr uint64_t kBudget = 32ull << 20;
    if (block_size == 0) return 16;
    return size_t(std::clamp<uint64_t>(kBudget / block_size, 2, 64));
}

} // namespace vantor::discimage
