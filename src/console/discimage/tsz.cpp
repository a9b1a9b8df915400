// TSZ: zlib block-compressed images. A little-endian header (magic 0xB10BC001, sub-type,
// compressed size, data size, block size, block count), one 64-bit pointer per block (bit
// 63: stored uncompressed) and one Adler-32 per block over its stored bytes.
#include "console/discimage/block_cache.h"
#include "console/discimage/decompress.h"
#include "console/discimage/error.h"
#include "console/discimage/image.h"
#include "framework/bytes/byte_order.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace vantor::discimage {

using namespace nimbrel::bytes;

namespace {

constexpr uint64_t kHeaderSize = 32;
// The top bit of a pointer is a flag and must be masked off before use: 0x8000000000001000 is an
// uncompressed block that starts 0x1000 bytes into the data.
constexpr uint64_t kStoredBit = 1ull << 63;

// Decodes blocks on demand and keeps them in a cache. The constructor leaves the tables empty;
// open_tsz fills and checks them before it hands the image out, and decode indexes them without
// checks of its own.
class TszImage : public Image {
public:
    TszImage(std::shared_ptr<Stream> stream, uint32_t block_size, uint64_t data_size, bool verify)
        : stream_(std::move(stream)), block_size_(block_size), verify_(verify), cache_(cache_capacity_for(block_size)) {
        describe(NOD_FORMAT_TSZ, NOD_COMPRESSION_DEFLATE, block_size, data_size, stream_->size());
    }

    void read(uint64_t offset, std::span<uint8_t> out) override {
        for_each_block(offset, out, block_size_, [&](uint64_t index, uint64_t within, std::span<uint8_t> piece) {
            Block block = cache_.get(index, [&] { return decode(index); });
            std::memcpy(piece.data(), block->data() + within, piece.size());
        });
    }

    std::vector<uint64_t> pointers_; // block start relative to data_offset_, plus the end
    std::vector<uint32_t> hashes_;
    std::vector<bool> stored_;
    uint64_t data_offset_ = 0;

private:
    std::vector<uint8_t> decode(uint64_t index) const {
        uint64_t start = pointers_[index], packed = pointers_[index + 1] - start;
        // The last block may hold less than a full block: with 0x9000 bytes of data in blocks of
        // 0x4000, block 2 wants 0x1000.
        uint64_t want = std::min<uint64_t>(block_size_, size() - index * block_size_);
        std::vector<uint8_t> in(packed);
        stream_->read(data_offset_ + start, in);
        // The checksum covers the bytes as they lie in the file, so it is tested before
        // decompression and for uncompressed blocks alike.
        if (verify_) {
            uLong sum = adler32(adler32(0, nullptr, 0), in.data(), uInt(in.size()));
            if (uint32_t(sum) != hashes_[index])
                fail_format("TSZ block {} fails its checksum ({:08x}, stored {:08x})", index, uint32_t(sum),
                            hashes_[index]);
        }
        // A full block even for the last one, so that its padding has room to decompress; the
        // resize below cuts it back to the data.
        std::vector<uint8_t> out(block_size_);
        size_t produced;
        if (stored_[index]) {
            // An extent may be longer than a block, so the copy is capped at the size of `out`.
            produced = size_t(std::min<uint64_t>(packed, block_size_));
            std::memcpy(out.data(), in.data(), produced);
        } else {
            try {
                produced = decompress(NOD_COMPRESSION_DEFLATE, {}, in, out);
            } catch (const DiscError& e) {
                // Thrown again with the same error code, adding which block failed and where it
                // lies in the file.
                throw DiscError(e.code(),
                                fmt::format("TSZ block {} (at {:#x}): {}", index, data_offset_ + start, e.what()));
            }
        }
        // Writers may pad the last block past the end of the data; less than the data is an error.
        if (produced < want) fail_format("TSZ block {} holds {} bytes, expected {}", index, produced, want);
        out.resize(want);
        return out;
    }

    std::shared_ptr<Stream> stream_;
    uint64_t block_size_;
    bool verify_;
    mutable BlockCache cache_;
};

} // namespace

std::unique_ptr<Image> open_tsz(std::shared_ptr<Stream> stream, const OpenOptions& options) {
    auto h = read_header<kHeaderSize>(*stream, "TSZ");
    uint32_t sub_type = load_le32(&h[4]);
    uint64_t compressed_size = load_le64(&h[8]);
    uint64_t data_size = load_le64(&h[16]);
    uint32_t block_size = load_le32(&h[24]);
    uint32_t count = load_le32(&h[28]);
    if (sub_type == 1) refuse_later_console();
    if (sub_type != 0) fail_format("TSZ image has the unknown sub-type {}", sub_type);
    if (block_size == 0 || block_size > kMaxBlockSize) fail_format("TSZ block size {:#x} is out of range", block_size);
    if (data_size == 0 || data_size > kMaxDiscSize) fail_format("TSZ data size {} is out of range", data_size);
    // Rounds up, so a partial last block counts: 0x9000 bytes in blocks of 0x4000 give 0xCFFF /
    // 0x4000 = 3.
    uint64_t needed = (data_size + block_size - 1) / block_size;
    if (count != needed) fail_format("TSZ image has {} blocks where {} bytes need {}", count, data_size, needed);
    uint64_t file_size = stream->size();
    // Each block takes 12 table bytes, 8 for its pointer and 4 for its checksum: three blocks put
    // the data at 32 + 36 = 68.
    uint64_t data_offset = kHeaderSize + uint64_t(count) * 12;
    // Checked before the tables are allocated, so a count that the file has no room for does not
    // get to size them.
    if (data_offset > file_size || compressed_size > file_size - data_offset)
        fail_format("TSZ block tables or data ({} bytes) run past the end of the image", compressed_size);

    auto image = std::make_unique<TszImage>(stream, block_size, data_size, options.verify_checksums);
    std::vector<uint8_t> tables(uint64_t(count) * 12);
    stream->read(kHeaderSize, tables);
    image->data_offset_ = data_offset;
    image->pointers_.resize(count + 1);
    image->hashes_.resize(count);
    image->stored_.resize(count);
    // A compressed block is at most a little larger than its data.
    uint64_t max_packed = uint64_t(block_size) * 2 + 0x10000;
    for (uint32_t i = 0; i < count; ++i) {
        uint64_t p = load_le64(&tables[i * 8]);
        image->stored_[i] = (p & kStoredBit) != 0;
        image->pointers_[i] = p & ~kStoredBit;
        // The checksums follow all the pointers: with three blocks they start at byte 24 of the
        // tables.
        image->hashes_[i] = load_le32(&tables[uint64_t(count) * 8 + i * 4]);
    }
    // The extra entry closes the last block, so decode can take any block's length from the
    // pointer after it.
    image->pointers_[count] = compressed_size;
    // Pointers that never decrease and end at compressed_size, itself checked against the file,
    // keep every block inside the image. The size limit also bounds the buffer that decode
    // allocates for the stored bytes.
    for (uint32_t i = 0; i < count; ++i) {
        uint64_t a = image->pointers_[i], b = image->pointers_[i + 1];
        if (a > b || b - a > max_packed) fail_format("TSZ block {} has an invalid extent ({:#x} to {:#x})", i, a, b);
    }
    return image;
}

} // namespace vantor::discimage
