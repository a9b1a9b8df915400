// A small least-recently-used cache of decoded blocks, shared by every reader of a disc.
// Blocks are decoded outside the lock, so readers of different blocks never wait on each
// other's decompression.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

namespace vantor::discimage {

using Block = std::shared_ptr<const std::vector<uint8_t>>;

class BlockCache {
public:
    // Keeps at most `capacity` blocks (at least one).
    explicit BlockCache(size_t capacity);

    // The cached block `key`, or the result of `decode` (which may throw), then cached.
    Block get(uint64_t key, const std::function<std::vector<uint8_t>()>& decode);

    size_t capacity() const { return capacity_; }

private:
    struct Entry {
        uint64_t key;
        Block block;
    };
    std::mutex mutex_;
    std::list<Entry> entries_; // most recent first
    size_t capacity_;
};

// How many blocks of `block_size` bytes the cache of a disc keeps (a budget of 32 MiB,
// between 2 and 16 blocks).
size_t cache_capacity_for(uint64_t block_size);

} // namespace vantor::discimage
