// The decoded-byte writer behind both decoders: it keeps the decoded position, drops the
// skipped prefix, stops at the delivery limit and serves back-references from the output
// itself (direct) or from a private 4 KiB ring (windowed).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace szs::detail {

class Output {
public:
    static constexpr uint32_t kRing = 4096;

    void start(uint32_t decoded_size, uint32_t skip, uint32_t limit, bool windowed) {
        windowed_ = windowed || skip != 0;
        decoded_ = decoded_size;
        skip_ = skip;
        pos_ = 0;
        delivered_ = 0;
        out_pos_ = 0;
        total_ = skip >= decoded_size ? 0 : std::min(decoded_size - skip, limit);
        end_ = skip + total_;
    }
    void set(uint8_t* out, size_t capacity) {
        out_ = out;
        capacity_ = capacity;
        out_pos_ = 0;
        // A direct destination is the whole output: never write past it.
        if (!windowed_ && capacity < total_) {
            total_ = static_cast<uint32_t>(capacity);
            end_ = total_;
        }
    }

    bool windowed() const { return windowed_; }
    bool done() const { return delivered_ == total_; }
    uint32_t pos() const { return pos_; }
    uint32_t decoded_size() const { return decoded_; }
    uint32_t total() const { return total_; }
    uint32_t delivered() const { return delivered_; }
    size_t out_used() const { return out_pos_; }
    // False when the next byte is delivered but the windowed piece is full.
    bool room() const { return !windowed_ || pos_ < skip_ || out_pos_ < capacity_; }

    void put(uint8_t byte) {
        if (!windowed_) {
            out_[pos_++] = byte;
            ++delivered_;
            out_pos_ = pos_;
            return;
        }
        window_[pos_ & (kRing - 1)] = byte;
        if (pos_ >= skip_) {
            out_[out_pos_++] = byte;
            ++delivered_;
        }
        ++pos_;
    }

    // Copies up to count bytes from distance back (distance <= pos()); stops when delivery is
    // done or the windowed piece is full. Returns the bytes copied.
    uint32_t copy(uint32_t distance, uint32_t count) {
        if (!windowed_) {
            const uint32_t n = std::min(count, end_ - pos_);
            uint8_t* o = out_ + pos_;
            const uint8_t* s = o - distance;
            for (uint32_t i = 0; i < n; ++i) o[i] = s[i];
            pos_ += n;
            delivered_ += n;
            out_pos_ = pos_;
            return n;
        }
        uint32_t n = 0;
        while (n < count && pos_ < end_ && room()) {
            put(window_[(pos_ - distance) & (kRing - 1)]);
            ++n;
        }
        return n;
    }

private:
    uint8_t* out_ = nullptr;
    size_t capacity_ = 0;
    size_t out_pos_ = 0;
    uint32_t decoded_ = 0;
    uint32_t skip_ = 0;
    uint32_t total_ = 0;
    uint32_t end_ = 0;
    uint32_t pos_ = 0;
    uint32_t delivered_ = 0;
    bool windowed_ = false;
    uint8_t window_[kRing] = {};
};

} // namespace szs::detail
