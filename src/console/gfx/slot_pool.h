// A small counted set of numbered slots, each free or taken.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <utility>

namespace vantor::gfx {

class SlotPool {
public:
    explicit SlotPool(uint32_t count);
    // The lowest free slot, taken; found = false at once when none is free.
    std::pair<uint32_t, bool> try_acquire();
    // Frees the slot; an index beyond the pool is ignored.
    void release(uint32_t index);
    void release_all();
    uint32_t free_count() const;

private:
    const uint32_t count_;
    mutable std::mutex mutex_;
    std::condition_variable slot_freed_;
    uint64_t free_bits_; // bit set = free
};

} // namespace vantor::gfx
