// A decoded disc image: the container formats behind one interface of positioned reads.
#pragma once

#include "console/discimage/nod.h"
#include "console/discimage/stream.h"

#include <cstdint>
#include <memory>
#include <span>

namespace vantor::discimage {

// Limits on what an image may declare, so that a malformed one cannot ask for absurd
// amounts of memory or work.
constexpr uint64_t kMaxDiscSize = 8ull << 30;
constexpr uint64_t kMaxBlockSize = 64ull << 20;
constexpr uint64_t kBootHeaderSize = 0x440;
constexpr uint32_t kConsoleMagic = 0xC2339F3D;      // at 0x1C
constexpr uint32_t kLaterConsoleMagic = 0x5D1C9EA3;  // at 0x18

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
    NodDiscMeta meta_{};
};

// Detects the container by its content and opens it; throws DiscError.
std::unique_ptr<Image> open_image(std::shared_ptr<Stream> stream, const OpenOptions& options);

// Per-format openers, each given a stream whose first bytes carry the format's magic.
std::unique_ptr<Image> open_plain(std::shared_ptr<Stream> stream);
std::unique_ptr<Image> open_tts(std::shared_ptr<Stream> stream);
std::unique_ptr<Image> open_ciso(std::shared_ptr<Stream> stream);
std::unique_ptr<Image> open_tsz(std::shared_ptr<Stream> stream, const OpenOptions& options);
std::unique_ptr<Image> open_wia(std::shared_ptr<Stream> stream, bool rvz);

[[noreturn]] void refuse_later_console();

}  // namespace vantor::discimage
