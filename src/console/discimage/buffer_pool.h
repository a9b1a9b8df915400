// Buffers of decoded blocks, handed back when the last user of a block lets go and given out
// again, so a decode writes into memory that is already mapped instead of a fresh zero-filled
// allocation. The pool outlives every block it made (each block's deleter holds it).
#pragma once

#include "console/discimage/block_cache.h"
#include "console/discimage/spin_mutex.h"

#include <memory>
#include <mutex>
#include <vector>

namespace vantor::discimage {

class BufferPool : public std::enable_shared_from_this<BufferPool> {
public:
    // Keeps at most `limit` spare buffers.
    static std::shared_ptr<BufferPool> make(size_t limit) { return std::shared_ptr<BufferPool>(new BufferPool(limit)); }

    // A buffer of `size` bytes whose contents are unspecified (a recycled one keeps its old bytes).
    std::vector<uint8_t> take(size_t size) {
        std::vector<uint8_t> v;
        {
            std::lock_guard lock(mutex_);
            if (!spare_.empty()) {
                v = std::move(spare_.back());
                spare_.pop_back();
            }
        }
        v.resize(size);
        return v;
    }

    // The buffer as a block that returns to the pool when released.
    Block wrap(std::vector<uint8_t>&& bytes) {
        auto* owned = new std::vector<uint8_t>(std::move(bytes));
        return Block(owned, [pool = shared_from_this()](const std::vector<uint8_t>* b) {
            pool->give(const_cast<std::vector<uint8_t>*>(b));
        });
    }

private:
    explicit BufferPool(size_t limit) : limit_(limit) {}
    void give(std::vector<uint8_t>* b) {
        {
            std::lock_guard lock(mutex_);
            if (spare_.size() < limit_) spare_.push_back(std::move(*b));
        }
        delete b;
    }

    SpinMutex mutex_;
    std::vector<std::vector<uint8_t>> spare_;
    const size_t limit_;
};

} // namespace vantor::discimage
