/*
 * Implements a byte buffer that either owns a heap block or is a window on memory it must not free
 * or grow, plus a scissor clamp and a layout hash. Growth goes through grow_to, which append and
 * extend call before they move size_. The aligned calls ask fits first, so a window that is too
 * small is refused before padding is added.
 */
#include "console/gfx/types.h"

#include <xxh_x86dispatch.h> // XXH3 through the widest vector unit of the machine

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace vantor::gfx {

ByteBuffer::~ByteBuffer() {
    if (owns_) std::free(data_);
}

// The source is left empty and not owning, so its destructor frees nothing.
ByteBuffer::ByteBuffer(ByteBuffer&& o) noexcept
    : data_(std::exchange(o.data_, nullptr)), size_(std::exchange(o.size_, 0)),
      capacity_(std::exchange(o.capacity_, 0)), owns_(std::exchange(o.owns_, false)) {}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& o) noexcept {
    if (this != &o) {
        if (owns_) std::free(data_);
        data_ = std::exchange(o.data_, nullptr);
        size_ = std::exchange(o.size_, 0);
        capacity_ = std::exchange(o.capacity_, 0);
        owns_ = std::exchange(o.owns_, false);
    }
    return *this;
}

bool ByteBuffer::grow_to(uint64_t needed, bool zero_tail) {
    if (needed <= capacity_) return true;
    if (data_ && !owns_) return false; // a window never grows
    // The first block is exact; later ones at least double, so repeated appends seldom reallocate.
    // With capacity 100, needing 120 gives 200 and needing 500 gives 500.
    uint64_t new_capacity = data_ ? std::max(needed, capacity_ * 2) : needed;
    auto* grown = static_cast<uint8_t*>(std::realloc(data_, new_capacity));
    if (!grown) std::abort();
    if (zero_tail) std::memset(grown + capacity_, 0, new_capacity - capacity_);
    // realloc may have moved the block, so pointers returned by earlier append calls are stale
    // after growth.
    data_ = grown;
    capacity_ = new_capacity;
    owns_ = true;
    return true;
}

bool ByteBuffer::fits(uint64_t n, uint64_t alignment) const {
    uint64_t start = align_up(size_, alignment);
    if (owns_ || !data_) return true;
    // Comparing start first keeps the subtraction from wrapping. With capacity 100 and start 96, 4
    // bytes fit and 5 don't; a start of 112 is refused.
    return start <= capacity_ && n <= capacity_ - start;
}

uint8_t* ByteBuffer::append(const void* bytes, uint64_t length) {
    if (!grow_to(size_ + length, false)) return nullptr;
    uint8_t* at = data_ + size_;
    if (length) std::memcpy(at, bytes, length);
    size_ += length;
    return at;
}

bool ByteBuffer::extend(uint64_t n) {
    if (!grow_to(size_ + n, true)) return false;
    size_ += n;
    return true;
}

bool ByteBuffer::reserve_aligned(uint64_t length, uint64_t alignment, Range& out) {
    if (!fits(length, alignment)) return false;
    uint64_t start = align_up(size_, alignment);
    if (!extend(start - size_)) return false;
    if (length && !extend(length)) return false;
    out = Range{static_cast<uint32_t>(start), static_cast<uint32_t>(length)};
    return true;
}

bool ByteBuffer::append_aligned(const void* bytes, uint64_t length, uint64_t alignment, Range& out) {
    if (!fits(length, alignment)) return false;
    uint64_t start = align_up(size_, alignment);
    if (!extend(start - size_)) return false;
    // Appending zero bytes to an empty buffer returns its null data_, which would look like a
    // failure, so length is tested first.
    if (length && !append(bytes, length)) return false;
    out = Range{static_cast<uint32_t>(start), static_cast<uint32_t>(length)};
    return true;
}

Scissor clamp_scissor(const Scissor& s, uint32_t w, uint32_t h) {
    Scissor r;
    r.x = std::min(s.x, w);
    r.y = std::min(s.y, h);
    // r.x is already at most w, so w - r.x can't wrap. For w = 100, x 90 with width 50 gives width
    // 10, and x 120 gives x 100 with width 0.
    r.width = std::min(s.width, w - r.x);
    r.height = std::min(s.height, h - r.y);
    return r;
}

void RenderTargetLayout::compute_hash() {
    // Fields are packed here one after another, so no struct padding enters the hash. Two colour
    // targets give 4 + 2 * 5 + 8 = 22 bytes.
    uint8_t bytes[4 + kMaxColorTargets * 5 + 8];
    size_t n = 0;
    auto put32 = [&](uint32_t v) {
        std::memcpy(bytes + n, &v, 4);
        n += 4;
    };
    uint32_t count = std::min(color_count, kMaxColorTargets);
    put32(color_count);
    for (uint32_t i = 0; i < count; ++i) {
        bytes[n++] = colors[i].kind;
        put32(colors[i].format);
    }
    put32(depth_format);
    put32(sample_count);
    hash = XXH3_64bits(bytes, n);
}

} // namespace vantor::gfx
