// Feeds damaged PNG files to the PNG reader. The first input byte picks a small valid file of
// one colour type and depth (or the raw input itself); each following 4 bytes flip bits at one
// offset of it (3 bytes offset, 1 byte xor); with the first byte's top bit the chunks' check
// values are then made right again, so the damage reaches past libpng's checks. A decoded
// image always holds exactly its RGBA8 texels.
#include "console/texture/image_files.h"

#include "fixtures/png_files.h"

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using orv::fixtures::Bytes;
using orv::fixtures::PngFile;

Bytes pattern(size_t size) {
    Bytes out(size);
    for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(i * 37 + 11);
    return out;
}

const std::vector<Bytes>& samples() {
    static const std::vector<Bytes> files = [] {
        const PngFile kinds[] = {
            {.width = 8, .height = 8, .color_type = 6, .bit_depth = 8, .pixels = pattern(8 * 8 * 4)},
            {.width = 5,
             .height = 3,
             .color_type = 3,
             .bit_depth = 4,
             .pixels = {0x01, 0x20, 0x10, 0x21, 0x02, 0x10, 0x00, 0x12, 0x20},
             .palette = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}},
             .transparency = {9, 200}},
            {.width = 3, .height = 3, .color_type = 0, .bit_depth = 16, .pixels = pattern(3 * 3 * 2)},
            {.width = 17, .height = 2, .color_type = 0, .bit_depth = 1, .pixels = pattern(3 * 2)},
            {.width = 4, .height = 4, .color_type = 4, .bit_depth = 8, .pixels = pattern(4 * 4 * 2)},
            {.width = 9,
             .height = 7,
             .color_type = 2,
             .bit_depth = 16,
             .pixels = pattern(9 * 7 * 6),
             .interlaced = true},
        };
        std::vector<Bytes> out;
        for (const PngFile& kind : kinds) {
            out.push_back(orv::fixtures::write_png(kind));
            if (out.back().empty()) std::abort(); // a sample the writer refused
        }
        return out;
    }();
    return files;
}

uint32_t be32(const Bytes& b, size_t at) {
    return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// Rewrites the check value of every whole chunk after the signature.
void fix_chunk_checks(Bytes& b) {
    size_t at = 8;
    while (at + 12 <= b.size()) {
        const uint64_t length = be32(b, at);
        if (length > b.size() - at - 12) return;
        const uint32_t check = static_cast<uint32_t>(crc32(0, b.data() + at + 4, static_cast<uInt>(length + 4)));
        const size_t end = at + 8 + length;
        for (int i = 0; i < 4; ++i) b[end + i] = static_cast<uint8_t>(check >> (24 - 8 * i));
        at = end + 4;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::vector<Bytes>& files = samples();
    const size_t pick = (data[0] & 0x7F) % (files.size() + 1);
    Bytes bytes;
    if (pick >= files.size()) {
        bytes.assign(data + 1, data + size);
    } else {
        bytes = files[pick];
        for (size_t at = 1; at + 4 <= size; at += 4) {
            const size_t offset = (size_t{data[at]} << 16 | size_t{data[at + 1]} << 8 | data[at + 2]) % bytes.size();
            bytes[offset] ^= data[at + 3];
        }
        if (data[0] & 0x80) fix_chunk_checks(bytes);
    }
    if (auto image = vantor::texture::decode_png(bytes)) {
        if (image->data.size() != size_t{image->width} * image->height * 4) std::abort();
    }
    return 0;
}
