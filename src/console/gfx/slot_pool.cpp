/*
 * Keeps the free slots as set bits of one 64-bit word, guarded by a mutex.
 */
#include "console/gfx/slot_pool.h"

#include <bit>

namespace vantor::gfx {

namespace {
// Shifting a 64-bit value by 64 is undefined, so a full word is its own case; a count of 5 gives
// binary 11111.
uint64_t all_bits(uint32_t count) { return count >= 64 ? ~uint64_t(0) : (uint64_t(1) << count) - 1; }
} // namespace

SlotPool::SlotPool(uint32_t count) : count_(count), free_bits_(all_bits(count)) {}

std::pair<uint32_t, bool> SlotPool::try_acquire() {
    std::lock_guard lock(mutex_);
    if (free_bits_ == 0) return {0, false};
    // With free bits 10100 this picks slot 2 and leaves 10000.
    uint32_t index = static_cast<uint32_t>(std::countr_zero(free_bits_));
    free_bits_ &= ~(uint64_t(1) << index);
    return {index, true};
}

void SlotPool::release(uint32_t index) {
    {
        std::lock_guard lock(mutex_);
        if (index < count_) free_bits_ |= uint64_t(1) << index;
    }
    slot_freed_.notify_one();
}

void SlotPool::release_all() {
    {
        std::lock_guard lock(mutex_);
        free_bits_ = all_bits(count_);
    }
    slot_freed_.notify_all();
}

uint32_t SlotPool::free_count() const {
    std::lock_guard lock(mutex_);
    return static_cast<uint32_t>(std::popcount(free_bits_));
}

} // namespace vantor::gfx
