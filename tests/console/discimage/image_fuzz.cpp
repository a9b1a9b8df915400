// Feeds damaged images to the format detectors, table parsers and block decoders: open,
// read the header, open the data partition, walk its file table and read a few ranges.
// The first input byte picks a small valid image of one container kind (or the raw input
// itself); each following 4 bytes flip bits at one offset of it (3 bytes offset, 1 byte
// xor), so even an empty corpus reaches deep into every parser.
#include "console/discimage/nod.h"
#include "fixtures/disc_builder.h"
#include "fixtures/image_writers.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Borrowed view of the image bytes. The fuzz entry point keeps both this and the buffer it points
// into alive until the disc handle is freed.
struct Input {
    const uint8_t* data;
    size_t size;
};

int64_t read_at(void* user, uint64_t offset, void* out, uint64_t length) {
    auto* in = static_cast<Input*>(user);
    // Also keeps the subtraction below from wrapping.
    if (offset >= in->size) return 0;
    // Compares against the bytes left instead of adding offset and length, which could overflow:
    // size 0x100, offset 0xF0 and length 0x40 give 0x10.
    uint64_t n = length < in->size - offset ? length : in->size - offset;
    std::memcpy(out, in->data + offset, n);
    return int64_t(n);
}
int64_t length(void* user) { return int64_t(static_cast<Input*>(user)->size); }
// Nothing to free, since the image vector owns the bytes. Clearing the pointer keeps a read after
// close from quietly returning old data.
void close(void* user) { static_cast<Input*>(user)->data = nullptr; }

// Measuring the name touches it up to its terminator, so a name that runs outside its table shows
// up as a bad read.
uint32_t visit(uint32_t index, uint32_t, const char* name, uint32_t, void* user) {
    *static_cast<size_t*>(user) += std::strlen(name);
    return index + 1;
}

using orv::fixtures::Bytes;
namespace fx = orv::fixtures;

// Built on the first call and reused, so later inputs only pay for a copy.
const std::vector<Bytes>& templates() {
    static const std::vector<Bytes> t = [] {
        fx::DiscSpec spec;
        spec.image_size = 0x48000;
        spec.files = {{"/a.bin", fx::pattern_bytes(1, 0x3000), std::nullopt},
                      {"/d/b.bin", fx::pattern_bytes(2, 0x9001), std::nullopt},
                      {"/d/e/c.bin", fx::pattern_bytes(3, 0x100), std::nullopt}};
        Bytes iso = fx::build_disc_image(spec);
        auto junk = fx::fill_junk(iso, 0x30100, 0x10000, 5);
        auto wia = [&](bool rvz, fx::Compression c, uint32_t chunk) {
            fx::WiaOptions o;
            o.rvz = rvz;
            o.compression = c;
            o.chunk_size = chunk;
            o.junk = junk;
            return fx::write_wia(iso, o);
        };
        // The order is part of the input format: first bytes 0 to 9 select these entries, so
        // reordering them changes what saved inputs mean.
        return std::vector<Bytes>{iso,
                                  wia(true, fx::Compression::zstd, 0x8000),
                                  wia(true, fx::Compression::none, 0x8000),
                                  wia(true, fx::Compression::bzip2, 0x10000),
                                  wia(false, fx::Compression::lzma, 0x200000),
                                  wia(false, fx::Compression::lzma2, 0x200000),
                                  wia(false, fx::Compression::purge, 0x200000),
                                  fx::write_ciso(iso, 0x8000),
                                  fx::write_tsz(iso, {0x8000}),
                                  fx::write_tts(iso)};
    }();
    return t;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    Bytes image;
    if (data[0] < templates().size()) {
        image = templates()[data[0]];
        // One to three leftover bytes at the end are ignored.
        for (size_t i = 1; i + 4 <= size; i += 4) {
            // Little-endian offset, wrapped into the container: bytes 00 80 04 make 0x48000, which
            // lands on offset 0 of a 0x48000-byte image.
            size_t at = (size_t(data[i]) | size_t(data[i + 1]) << 8 | size_t(data[i + 2]) << 16) % image.size();
            image[at] ^= data[i + 3];
        }
    } else {
        // A single byte leaves an empty image, for which read_at returns 0 at every offset.
        image.assign(data + 1, data + size);
    }
    // Taken after the edits; resizing the image from here on would leave this pointer dangling.
    Input in{image.data(), image.size()};
    NodDiscStream stream{&in, read_at, length, close};
    NodHandle* disc = nullptr;
    if (nod_disc_open_stream(&stream, nullptr, &disc) != NOD_RESULT_OK) return 0;
    NodDiscHeader header;
    nod_disc_header(disc, &header);
    std::vector<uint8_t> buf(0x10000);
    uint64_t size_of_disc = nod_disc_size(disc);
    // Results are ignored because an error is a valid outcome. The last offset asks for 64 KiB
    // with one byte left.
    for (uint64_t off : {uint64_t(0), size_of_disc / 3, size_of_disc / 2, size_of_disc - 1})
        nod_read_at(disc, off, buf.data(), buf.size());
    NodHandle* part = nullptr;
    if (nod_disc_open_partition_kind(disc, 0, nullptr, &part) == NOD_RESULT_OK) {
        size_t names = 0;
        nod_partition_iterate_fst(part, visit, &names);
        NodHandle* file = nullptr;
        // Entry 0 is the root, so 1 is the first that can be a file.
        if (nod_partition_open_file(part, 1, &file) == NOD_RESULT_OK) {
            nod_read(file, buf.data(), buf.size());
            nod_free(file);
        }
        nod_free(part);
    }
    nod_free(disc);
    return 0;
}
