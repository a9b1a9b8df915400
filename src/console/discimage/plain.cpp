// Plain images (ISO, TSM) and TTS, a plain layout behind a wrapper header whose file
// offsets are shifted.
#include "console/discimage/error.h"
#include "console/discimage/image.h"
#include "console/discimage/partition.h"
#include "framework/bytes/byte_order.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vantor::discimage {

using namespace nimbrel::bytes;

namespace {

constexpr uint64_t kMaxFstSize = 64ull << 20;
constexpr uint64_t kProgramHeaderSize = 0x100;

// Where the data that the boot header places ends: the main program image, the file-system table
// and every file that table lists. Only what lies inside the stream is read.
uint64_t placed_end(Stream& stream, uint64_t size) {
    std::array<uint8_t, kBootHeaderSize> boot{};
    stream.read(0, boot);
    const uint64_t dol = load_be32(&boot[0x420]);
    const uint64_t fst = load_be32(&boot[0x424]), fst_size = load_be32(&boot[0x428]);
    uint64_t end = std::max(dol + kProgramHeaderSize, fst + fst_size);
    if (dol + kProgramHeaderSize <= size) {
        std::array<uint8_t, kProgramHeaderSize> head{};
        stream.read(dol, head);
        end = std::max(end, dol + program_image_size(head.data()));
    }
    if (fst + fst_size > size || fst_size < 12 || fst_size > kMaxFstSize) return end;
    std::vector<uint8_t> table(fst_size);
    stream.read(fst, table);
    const uint64_t count = std::min<uint64_t>(load_be32(&table[8]), fst_size / 12);
    for (uint64_t i = 1; i < count; ++i) {
        const uint8_t* e = &table[i * 12];
        if (e[0] == 0) end = std::max(end, uint64_t(load_be32(e + 4)) + load_be32(e + 8));
    }
    return end;
}

class PlainImage : public Image {
public:
    PlainImage(std::shared_ptr<Stream> stream, uint64_t base, uint64_t size, NodFormat format)
        : stream_(std::move(stream)), base_(base) {
        describe(format, NOD_COMPRESSION_NONE, 0, size, stream_->size());
    }
    void read(uint64_t offset, std::span<uint8_t> out) override { stream_->read(base_ + offset, out); }

protected:
    std::shared_ptr<Stream> stream_;
    uint64_t base_;
};

// The disc behind a TTS header: the header's program-image and FST offsets and every FST
// file offset are rewritten so the plain layout reads as it would on the disc.
class TtsImage : public PlainImage {
public:
    using PlainImage::PlainImage;
    void read(uint64_t offset, std::span<uint8_t> out) override {
        PlainImage::read(offset, out);
        overlay(offset, out, 0x420, offsets_);
        overlay(offset, out, fst_offset_, fst_);
    }

    std::array<uint8_t, 8> offsets_{};
    uint64_t fst_offset_ = 0;
    std::vector<uint8_t> fst_;

private:
    static void overlay(uint64_t offset, std::span<uint8_t> out, uint64_t at, std::span<const uint8_t> patch) {
        uint64_t lo = std::max(offset, at), hi = std::min(offset + out.size(), at + patch.size());
        if (lo < hi) std::memcpy(out.data() + (lo - offset), patch.data() + (lo - at), hi - lo);
    }
};

} // namespace

std::unique_ptr<Image> open_plain(std::shared_ptr<Stream> stream) {
    uint64_t size = stream->size();
    if (size < kBootHeaderSize) fail_format("Not a disc image: {} bytes is too small for a boot header", size);
    if (size > kMaxDiscSize) fail_format("Disc image of {} bytes is larger than any disc", size);
    std::array<uint8_t, 0x20> head{};
    stream->read(0, head);
    if (load_be32(&head[0x1C]) != kConsoleMagic) {
        if (load_be32(&head[0x18]) == kLaterConsoleMagic) refuse_later_console();
        fail_format("Not a disc image: no container header, and no disc magic word at 0x1C");
    }
    // A plain image ends where its file ends: one cut short (an interrupted copy) lacks the data
    // its own header places beyond that. Data placed beyond a whole disc is no cut image but a
    // broken header, which the partition reports when it is opened.
    if (const uint64_t end = placed_end(*stream, size); end > size && end <= kStandardDiscSize)
        throw DiscError(NOD_RESULT_ERR_DAMAGED,
                        fmt::format("Damaged ISO image: it is cut short, {} bytes where its header places data up "
                                    "to byte {}",
                                    size, end));
    return std::make_unique<PlainImage>(std::move(stream), 0, size, NOD_FORMAT_ISO);
}

std::unique_ptr<Image> open_tts(std::shared_ptr<Stream> stream) {
    auto h = read_header<0x38>(*stream, "TTS");
    uint32_t header_size = load_be32(&h[0x08]);
    uint32_t fst_real = load_be32(&h[0x10]);
    uint32_t fst_size = load_be32(&h[0x14]);
    uint32_t fst_size_again = load_be32(&h[0x18]);
    uint32_t dol_real = load_be32(&h[0x1C]);
    uint32_t dol_size = load_be32(&h[0x20]);
    uint32_t file_real = load_be32(&h[0x24]);
    uint32_t file_virtual = load_be32(&h[0x34]);
    uint64_t file_size = stream->size();
    if (header_size < h.size() || header_size > file_size || file_size - header_size < kBootHeaderSize)
        fail_format("TTS header size {:#x} does not fit the image", header_size);
    uint64_t disc_size = file_size - header_size;
    if (disc_size > kMaxDiscSize) fail_format("TTS disc of {} bytes is larger than any disc", disc_size);
    // The header size is where the disc begins: a wrong one shifts every read.
    std::array<uint8_t, 4> magic{};
    stream->read(header_size + 0x1C, magic);
    if (load_be32(magic.data()) != kConsoleMagic)
        fail_format("TTS header size {:#x} does not lead to a disc: no disc magic word at {:#x}", header_size,
                    uint64_t(header_size) + 0x1C);
    // The header repeats the table size, and the program image runs up to the table.
    if (fst_size_again != fst_size)
        fail_format("TTS file-system table size {:#x} disagrees with its repeat {:#x}", fst_size, fst_size_again);
    if (fst_real < dol_real || fst_real - dol_real != dol_size)
        fail_format("TTS program image of {:#x} bytes at {:#x} does not end at the file-system table at {:#x}",
                    dol_size, dol_real, fst_real);
    if (dol_real < header_size || dol_real > file_size)
        fail_format("TTS program image offset {:#x} lies outside the image", dol_real);
    if (fst_real < header_size || fst_size > kMaxFstSize || fst_size > file_size - fst_real || fst_real > file_size)
        fail_format("TTS file-system table ({:#x} bytes at {:#x}) lies outside the image", fst_size, fst_real);
    if (fst_size < 12) fail_format("TTS file-system table of {} bytes holds no entry", fst_size);
    if (file_real < header_size || file_real > file_size)
        fail_format("TTS file area offset {:#x} lies outside the image", file_real);
    if (file_real < uint64_t(fst_real) + fst_size)
        fail_format("TTS file area offset {:#x} lies inside the file-system table ({:#x} bytes at {:#x})", file_real,
                    fst_size, fst_real);

    auto image = std::make_unique<TtsImage>(stream, header_size, disc_size, NOD_FORMAT_TTS);
    store_be32(&image->offsets_[0], dol_real - header_size);
    store_be32(&image->offsets_[4], fst_real - header_size);
    image->fst_offset_ = fst_real - header_size;
    image->fst_.resize(fst_size);
    stream->read(fst_real, image->fst_);
    // Shift every file entry's offset from the wrapper's file area to the disc's.
    uint32_t shift = file_real - file_virtual - header_size;
    auto& fst = image->fst_;
    const uint64_t count = load_be32(&fst[8]);
    if (count > fst.size() / 12)
        fail_format("TTS file-system table of {} bytes cannot hold its {} entries", fst.size(), count);
    uint64_t lowest = UINT64_MAX;
    for (uint64_t i = 1; i < count; ++i) {
        uint8_t* e = &fst[i * 12];
        if (e[0] != 0) continue;
        const uint32_t stored = load_be32(e + 4), offset = stored + shift, length = load_be32(e + 8);
        if (stored < file_virtual)
            fail_format("TTS file entry {} at {:#x} lies before the file area at {:#x}", i, stored, file_virtual);
        if (uint64_t(offset) + length > disc_size)
            fail_format("TTS file entry {} ({:#x} bytes at {:#x}) lies outside the disc", i, length, offset);
        lowest = std::min<uint64_t>(lowest, stored);
        store_be32(e + 4, offset);
    }
    // The file area starts with its first file: the header's two offsets of the area (0x24 in the
    // file, 0x34 in the table's terms) then place that file where the table does. Were there a gap,
    // one of the two offsets would have moved, and every file would read from the wrong place.
    if (lowest != UINT64_MAX && lowest != file_virtual)
        fail_format("TTS file area at {:#x} does not start with its first file, which lies at {:#x}", file_virtual,
                    lowest);
    return image;
}

} // namespace vantor::discimage
