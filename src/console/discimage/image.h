// A decoded disc image: the container formats behind one interface of positioned reads.
#pragma once

#include "console/discimage/error.h"
#include "console/discimage/nod.h"
#include "console/discimage/stream.h"

#include <array>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>

namespace vantor::discimage {

// Limits on what an image may declare, so that a malformed one cannot ask for absurd
// amounts of memory or work.
constexpr uint64_t kMaxDiscSize = 8ull << 30;
constexpr uint64_t kMaxBlockSize = 64ull << 20;
constexpr uint64_t kBootHeaderSize = 0x440;
constexpr uint64_t kStandardDiscSize = 0x57058000;  // the size of a whole disc of this console
constexpr uint32_t kConsoleMagic = 0xC2339F3D;      // at 0x1C
constexpr uint32_t kLaterConsoleMagic = 0x5D1C9EA3; // at 0x18

struct OpenOptions {
    bool verify_checksums = true;
};

class Image {
public:
    virtual ~Image() = default;
    uint64_t size() const { return meta_.disc_size; }
    const NodDiscMeta& meta() const { return meta_; }
    // Reads out.size() bytes of the decoded disc at offset; the range lies within size().
    virtual void read(uint64_t offset, std::span<uint8_t> out) = 0;

protected:
    void describe(NodFormat format, uint32_t compression, uint64_t block_size, uint64_t disc_size,
                  uint64_t image_size) {
        meta_ = {uint32_t(format), compression, uint32_t(block_size), 0, disc_size, image_size};
    }
    NodDiscMeta meta_{};
};

// Splits a read into pieces that each lie within one block of `block_size` bytes and calls
// piece(block index, offset within the block, destination).
template <typename F>
void for_each_block(uint64_t offset, std::span<uint8_t> out, uint64_t block_size, F&& piece) {
    while (!out.empty()) {
        uint64_t index = offset / block_size, within = offset % block_size;
        size_t n = size_t(std::min<uint64_t>(out.size(), block_size - within));
        piece(index, within, out.first(n));
        out = out.subspan(n);
        offset += n;
    }
}

// The first N bytes of the stream: a container's fixed header.
template <size_t N>
std::array<uint8_t, N> read_header(Stream& stream, const char* kind) {
    std::array<uint8_t, N> h{};
    if (stream.size() < N) fail_format("{} header is truncated", kind);
    stream.read(0, h);
    return h;
}

// Detects the container by its content and opens it; throws DiscError.
std::unique_ptr<Image> open_image(std::shared_ptr<Stream> stream, const OpenOptions& options);

// Per-format openers, each given a stream whose first bytes carry the format's magic.
std::unique_ptr<Image> open_plain(std::shared_ptr<Stream> stream);
std::unique_ptr<Image> open_tts(std::shared_ptr<Stream> stream);
std::unique_ptr<Image> open_ciso(std::shared_ptr<Stream> stream);
std::unique_ptr<Image> open_tsz(std::shared_ptr<Stream> stream, const OpenOptions& options);
std::unique_ptr<Image> open_wia(std::shared_ptr<Stream> stream, bool rvz);

[[noreturn]] void refuse_later_console();

} // namespace vantor::discimage
