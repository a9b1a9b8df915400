// Value types shared by every part of the graphics runtime: staged ranges, the growable byte
// buffer, viewport and scissor records, render-target layouts and the frame statistics.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace vantor::gfx {

// Offset and size of staged data; packs as offset (low half) and size (high half).
struct Range {
    uint32_t offset = 0;
    uint32_t size = 0;
    uint64_t packed() const { return uint64_t(offset) | (uint64_t(size) << 32); }
    bool operator==(const Range&) const = default;
};
static_assert(sizeof(Range) == 8);

// A byte buffer that grows when it owns its memory and is a fixed window over borrowed memory
// otherwise. Writes that do not fit a window fail (the window is never overrun).
class ByteBuffer {
public:
    ByteBuffer() = default;
    // A fixed window of `capacity` bytes at `data`, starting empty.
    ByteBuffer(uint8_t* data, uint64_t capacity) : data_(data), capacity_(capacity) {}
    ~ByteBuffer();
    ByteBuffer(ByteBuffer&& other) noexcept;
    ByteBuffer& operator=(ByteBuffer&& other) noexcept;
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;

    uint8_t* data() const { return data_; }
    uint64_t size() const { return size_; }
    uint64_t capacity() const { return capacity_; }
    bool owns() const { return owns_; }

    // Copies the bytes to the end; null when they do not fit a window.
    uint8_t* append(const void* bytes, uint64_t length);
    // Pads to the alignment (a power of two, 0 = none), then copies; false when it does not fit.
    bool append_aligned(const void* bytes, uint64_t length, uint64_t alignment, Range& out);
    // Pads, then reserves `length` bytes for the caller to write; false when it does not fit.
    bool reserve_aligned(uint64_t length, uint64_t alignment, Range& out);
    // Adds `n` bytes without writing them (newly allocated memory is zeroed); false when a
    // window has no room.
    bool extend(uint64_t n);
    // Whether `n` more bytes fit after padding to the alignment.
    bool fits(uint64_t n, uint64_t alignment) const;
    void clear() { size_ = 0; }

private:
    bool grow_to(uint64_t needed, bool zero_tail);

    uint8_t* data_ = nullptr;
    uint64_t size_ = 0;
    uint64_t capacity_ = 0;
    bool owns_ = false;
};

inline constexpr uint64_t align_up(uint64_t value, uint64_t alignment) {
    return alignment == 0 ? value : (value + alignment - 1) & ~(alignment - 1);
}

struct Viewport {
    float x = 0, y = 0, width = 0, height = 0, near = 0, far = 1;
    // NaN never compares equal, so a NaN field records every time.
    bool operator==(const Viewport& o) const {
        return x == o.x && y == o.y && width == o.width && height == o.height && near == o.near && far == o.far;
    }
};

struct Scissor {
    uint32_t x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Scissor&) const = default;
};

// Clamps a scissor to a target of w × h (empty at the edge when it starts beyond it).
Scissor clamp_scissor(const Scissor& s, uint32_t w, uint32_t h);

struct ColorTarget {
    uint8_t kind = 2; // 0 EFB colour (or a pass's only target), 1 scene normals, 2 none
    uint32_t format = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};

inline constexpr uint32_t kMaxColorTargets = 8;

// Formats and sample count of a pass; part of every pipeline key (sizes are not hashed).
struct RenderTargetLayout {
    uint64_t hash = 0;
    uint32_t color_count = 0;
    ColorTarget colors[kMaxColorTargets];
    uint32_t depth_format = 0;
    uint32_t sample_count = 1;

    void compute_hash();
};

// Renderer statistics. Every field is atomic: the pipeline cache's threads count pipelines,
// the render worker stores the last frame's values, and any thread may read them.
struct FrameStats {
    std::atomic<uint32_t> pipelines_queued{0};
    std::atomic<uint32_t> pipelines_created{0};
    std::atomic<uint32_t> draw_calls{0};
    std::atomic<uint32_t> merged_draws{0};
    std::atomic<uint32_t> vertex_bytes{0};
    std::atomic<uint32_t> uniform_bytes{0};
    std::atomic<uint32_t> index_bytes{0};
    std::atomic<uint32_t> storage_bytes{0};
    std::atomic<uint32_t> texture_bytes{0};
};

// The seven per-frame values a packet collects.
struct PacketStats {
    uint32_t draw_calls = 0;
    uint32_t merged_draws = 0;
    uint32_t vertex_bytes = 0;
    uint32_t uniform_bytes = 0;
    uint32_t index_bytes = 0;
    uint32_t storage_bytes = 0;
    uint32_t texture_bytes = 0;
};

} // namespace vantor::gfx
