// A small least-recently-used cache of decoded blocks, shared by every reader of a disc.
// Blocks are decoded outside the lock, so readers of different blocks never wait on each
// other's decompression. A block whose data is damaged fails once: the error is remembered
// and given again to every later read of that block without decoding it again.
#pragma once

#include "console/discimage/spin_mutex.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace vantor::discimage {

using Block = std::shared_ptr<const std::vector<uint8_t>>;

class BlockCache {
public:
    // Keeps at most `capacity` blocks (at least one).
    explicit BlockCache(size_t capacity);

    // The cached block `key`, or the result of `decode` (which may throw), then cached. A
    // format error thrown by `decode` is kept and thrown again for the same key; I/O errors
    // are not kept (the next read tries again).
    Block get(uint64_t key, const std::function<std::vector<uint8_t>()>& decode);
    // The same with `decode` making the block itself (say, in a recycled buffer).
    Block get_block(uint64_t key, const std::function<Block()>& decode);

    size_t capacity() const { return capacity_; }

private:
    struct Entry {
        uint64_t key;
        Block block;
    };
    // The cached entry of `key` made most recent, or null (under the lock).
    const Block* find_locked(uint64_t key);

    SpinMutex mutex_;
    std::list<Entry> entries_; // most recent first
    std::unordered_map<uint64_t, std::list<Entry>::iterator> index_;
    std::map<uint64_t, std::exception_ptr> failures_;
    size_t capacity_;
};

// How many blocks of `block_size` bytes the cache of a disc keeps (a budget of 32 MiB,
// between 2 and 128 blocks).
size_t cache_capacity_for(uint64_t block_size);

} // namespace vantor::discimage
