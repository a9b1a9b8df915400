// CISO: a 32 KiB header (magic, block size, one byte per block saying whether it is
// stored) followed by the stored blocks in order; missing blocks read as zeros.
#include "console/discimage/error.h"
#include "console/discimage/image.h"
#include "framework/bytes/byte_order.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vantor::discimage {

using namespace nimbrel::bytes;

namespace {

constexpr uint64_t kHeaderSize = 0x8000;
constexpr uint64_t kMapSize = kHeaderSize - 8;

class CisoImage : public Image {
public:
    CisoImage(std::shared_ptr<Stream> stream, uint32_t block_size, std::vector<int64_t> slots, uint64_t disc_size)
        : stream_(std::move(stream)), block_size_(block_size), slots_(std::move(slots)) {
        describe(NOD_FORMAT_CISO, NOD_COMPRESSION_NONE, block_size, disc_size, stream_->size());
    }

    void read(uint64_t offset, std::span<uint8_t> out) override {
        for_each_block(offset, out, block_size_, [&](uint64_t block, uint64_t within, std::span<uint8_t> piece) {
            int64_t slot = block < slots_.size() ? slots_[block] : -1;
            if (slot < 0)
                std::memset(piece.data(), 0, piece.size());
            else
                stream_->read(kHeaderSize + uint64_t(slot) * block_size_ + within, piece);
        });
    }

private:
    std::shared_ptr<Stream> stream_;
    uint64_t block_size_;
    std::vector<int64_t> slots_; // per block: index among stored blocks, or -1
};

} // namespace

std::unique_ptr<Image> open_ciso(std::shared_ptr<Stream> stream) {
    if (stream->size() < kHeaderSize) fail_format("CISO header is truncated");
    std::vector<uint8_t> header(kHeaderSize);
    stream->read(0, header);
    uint32_t block_size = load_le32(&header[4]);
    if (block_size < 0x800 || block_size > kMaxBlockSize)
        fail_format("CISO block size {:#x} is out of range", block_size);
    std::vector<int64_t> slots(kMapSize, -1);
    int64_t stored = 0;
    uint64_t last = 0;
    for (uint64_t i = 0; i < kMapSize; ++i) {
        uint8_t flag = header[8 + i];
        if (flag > 1) fail_format("CISO block map entry {} has the invalid value {}", i, flag);
        if (flag) {
            slots[i] = stored++;
            last = i + 1;
        }
    }
    if (stored == 0) fail_format("CISO image stores no blocks");
    // The last stored block may be cut short at the end of the file; the disc ends there.
    uint64_t data = stream->size() - kHeaderSize;
    uint64_t full = uint64_t(stored - 1) * block_size;
    if (data <= full) fail_format("CISO image is truncated: {} blocks stored, room for {}", stored, data / block_size);
    slots.resize(last);
    uint64_t disc_size = (last - 1) * block_size + std::min<uint64_t>(block_size, data - full);
    // A CISO cannot store the exact size: when its last block runs past a whole disc, the disc is
    // cut there.
    if (disc_size > kStandardDiscSize && disc_size - block_size < kStandardDiscSize) disc_size = kStandardDiscSize;
    if (disc_size > kMaxDiscSize) fail_format("CISO disc of {} bytes is larger than any disc", disc_size);
    return std::make_unique<CisoImage>(std::move(stream), block_size, std::move(slots), disc_size);
}

} // namespace vantor::discimage
