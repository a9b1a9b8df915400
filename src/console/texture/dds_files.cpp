/*
 * Reads and writes DDS images held in memory or in files. parse_dds_header turns the raw header
 * into a format, size and level count, dds_level_range picks the levels that fit a limit, and
 * level_chain_size supplies the byte counts that both the offsets and the bounds checks rest on.
 * The decoders copy texels only after those checks pass, and the writer produces a header that the
 * same parser accepts for a non-empty image. The maximum dimension is the one piece of shared
 * state.
 */
#include "console/fs/file_access.h"
#include "console/gfx/texture/host_formats.h"
#include "console/texture/image_files.h"

#include <atomic>
#include <cstring>

namespace vantor::texture {

namespace {

// Relaxed access is enough because the value stands alone and publishes no other data.
std::atomic<uint32_t> g_max_dimension{8192};

// Assembles the value byte by byte, so neither host byte order nor alignment matters. The caller
// must have checked that at + 3 lies inside the span.
uint32_t le32(std::span<const uint8_t> b, size_t at) {
    return uint32_t{b[at]} | (uint32_t{b[at + 1]} << 8) | (uint32_t{b[at + 2]} << 16) | (uint32_t{b[at + 3]} << 24);
}

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// Packs the characters in the order le32 reads them, so a code from the file compares directly
// with a literal.
constexpr uint32_t fourcc(const char (&s)[5]) {
    return uint32_t(uint8_t(s[0])) | (uint32_t(uint8_t(s[1])) << 8) | (uint32_t(uint8_t(s[2])) << 16) |
           (uint32_t(uint8_t(s[3])) << 24);
}

bool known_format(uint32_t f) {
    return f == kFormatRGBA8 || f == kFormatBGRA8 || f == kFormatBC1 || f == kFormatBC3 || f == kFormatBC5 ||
           f == kFormatBC7 || (f >= kFormatASTCFirst && f <= kFormatASTCLast);
}

} // namespace

void set_max_texture_dimension(uint32_t texels) { g_max_dimension.store(texels, std::memory_order_relaxed); }
uint32_t max_texture_dimension() { return g_max_dimension.load(std::memory_order_relaxed); }

// Halves both sides, holding each at 1, until both reach 1: 8x2 goes through 4x1 and 2x1 to 1x1,
// which makes 4 levels.
uint32_t full_mip_count(uint32_t width, uint32_t height) {
    uint32_t n = 1;
    while (width > 1 || height > 1) {
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
        ++n;
    }
    return n;
}

// Partial blocks count as whole ones. An 8x8 BC1 image with 4 levels takes 32 + 8 + 8 + 8 = 56
// bytes, as the 2x2 and 1x1 levels still fill one 8-byte block each. A count of 0 gives 0, which
// dds_level_range relies on when it skips nothing.
std::optional<uint64_t> level_chain_size(uint32_t format, uint32_t width, uint32_t height, uint32_t mip_count) {
    if (!known_format(format)) return std::nullopt;
    uint32_t info = gfx::texture_format_info(format);
    uint64_t bw = gfx::block_width(info), bh = gfx::block_height(info), bytes = gfx::block_bytes(info);
    uint64_t total = 0;
    for (uint32_t i = 0; i < mip_count; ++i) {
        // Shifting a 32-bit value by 32 or more is undefined, so later levels are set to 1
        // directly.
        uint64_t w = i < 32 ? std::max<uint64_t>(1, width >> i) : 1;
        uint64_t h = i < 32 ? std::max<uint64_t>(1, height >> i) : 1;
        // Each factor is below 2^32 and bytes at most 16, so only the product of the counts can overflow.
        uint64_t bx = (w + bw - 1) / bw, by = (h + bh - 1) / bh;
        if (by != 0 && bx > UINT64_MAX / by) return std::nullopt;
        uint64_t blocks = bx * by;
        if (blocks > UINT64_MAX / bytes) return std::nullopt;
        uint64_t level = blocks * bytes;
        if (total > UINT64_MAX - level) return std::nullopt;
        total += level;
    }
    return total;
}

std::optional<uint32_t> dxgi_format_to_texture_format(uint32_t dxgi) {
    switch (dxgi) {
    case 28: return kFormatRGBA8;
    case 71: return kFormatBC1;
    case 77: return kFormatBC3;
    case 83: return kFormatBC5;
    case 87: return kFormatBGRA8;
    case 98: return kFormatBC7;
    default: break;
    }
    // ASTC: 134 + 4k (Unorm) and 135 + 4k (UnormSrgb) for the fourteen block sizes.
    if (dxgi >= 134 && dxgi <= 187) {
        uint32_t step = dxgi - 134;
        // Of every four numbers only the first two are accepted: 138 gives step 4 and offset 2,
        // 139 gives offset 3, while 136 and 137 are refused. The offsets follow WebGPU's
        // alternating Unorm and UnormSrgb order.
        if (step % 4 < 2) return kFormatASTCFirst + (step / 4) * 2 + step % 4;
    }
    return std::nullopt;
}

// Accepts only a single 2D image in a format the rest of the code can size. Every field up to
// offset 127 may be read once the length check has passed; the DX10 fields need their own check
// for 148 bytes.
std::optional<DdsHeaderInfo> parse_dds_header(std::span<const uint8_t> b) {
    if (b.size() < 128 || std::memcmp(b.data(), "DDS ", 4) != 0) return std::nullopt;
    uint32_t flags = le32(b, 8), height = le32(b, 12), width = le32(b, 16), mips = le32(b, 28);
    uint32_t pf_flags = le32(b, 80), code = le32(b, 84), caps = le32(b, 108), caps2 = le32(b, 112);
    if (le32(b, 4) != 124 || le32(b, 76) != 32 || height == 0 || width == 0) return std::nullopt;
    // Cube maps and volume textures hold more than the one chain of 2D levels that the size
    // arithmetic covers.
    if (caps2 & (0x200u | 0x200000u)) return std::nullopt;
    DdsHeaderInfo info;
    if (pf_flags & 0x4) {
        if (code == fourcc("DX10")) {
            if (b.size() < 148 || le32(b, 132) != 3 || le32(b, 140) != 1) return std::nullopt;
            auto format = dxgi_format_to_texture_format(le32(b, 128));
            if (!format) return std::nullopt;
            info.format = *format;
            // The extension adds 20 bytes, so texels start at 148; the other branches keep the
            // default of 128.
            info.header_size = 148;
        } else if (code == fourcc("DXT1")) {
            info.format = kFormatBC1;
        } else if (code == fourcc("DXT5")) {
            info.format = kFormatBC3;
        } else if (code == fourcc("ATI2")) {
            info.format = kFormatBC5;
        } else {
            return std::nullopt;
        }
    } else {
        if (!(pf_flags & 0x40) || le32(b, 88) != 32) return std::nullopt;
        uint32_t r = le32(b, 92), g = le32(b, 96), bl = le32(b, 100), a = le32(b, 104);
        // The masks apply to a little-endian word: red in 0xFF means red is the first byte in
        // memory, hence RGBA8, and blue in 0xFF means BGRA8.
        if (r == 0xFF && g == 0xFF00 && bl == 0xFF0000 && a == 0xFF000000)
            info.format = kFormatRGBA8;
        else if (r == 0xFF0000 && g == 0xFF00 && bl == 0xFF && a == 0xFF000000)
            info.format = kFormatBGRA8;
        else
            return std::nullopt;
    }
    // A count of 0 or 1 means one level and needs no flags. A larger count must be backed by the
    // header flag and both capability bits, and cannot exceed the full chain, so an 8x8 image may
    // declare at most 4.
    if (mips > 1) {
        if (!(flags & 0x20000) || (caps & 0x400008) != 0x400008 || mips > full_mip_count(width, height)) {
            return std::nullopt;
        }
    }
    info.width = width;
    info.height = height;
    info.mip_count = mips > 1 ? mips : 1;
    return info;
}

// Finds the first level whose sides both fit the limit and takes it with all smaller ones. For a
// 256x256 BC1 image with 9 levels and limit 64, first is 2: the skipped levels take 32768 + 8192
// bytes, so the offset is 128 + 40960 = 41088 and 7 levels remain. Nothing is returned when even
// the smallest level is too large.
std::optional<DdsLevelRange> dds_level_range(const DdsHeaderInfo& header, uint32_t limit) {
    if (limit == 0) return std::nullopt;
    uint32_t first = 0;
    for (; first < header.mip_count; ++first) {
        uint32_t w = first < 32 ? std::max(1u, header.width >> first) : 1;
        uint32_t h = first < 32 ? std::max(1u, header.height >> first) : 1;
        if (w <= limit && h <= limit) break;
    }
    if (first == header.mip_count) return std::nullopt;
    DdsLevelRange range;
    range.width = std::max(1u, header.width >> first);
    range.height = std::max(1u, header.height >> first);
    range.mip_count = header.mip_count - first;
    range.starts_at_base = first == 0;
    // The maximum applies to the first level taken, so an image with a larger base can still
    // supply its small levels.
    if (range.width > max_texture_dimension() || range.height > max_texture_dimension()) return std::nullopt;
    auto skipped = level_chain_size(header.format, header.width, header.height, first);
    auto taken = level_chain_size(header.format, range.width, range.height, range.mip_count);
    if (!skipped || !taken || *taken == 0) return std::nullopt;
    if (*skipped > UINT64_MAX - header.header_size) return std::nullopt;
    range.offset = header.header_size + *skipped;
    range.size = *taken;
    return range;
}

std::optional<DecodedImage> decode_dds(std::span<const uint8_t> bytes) {
    auto header = parse_dds_header(bytes);
    if (!header) return std::nullopt;
    DdsLevelRange whole;
    whole.offset = header->header_size;
    whole.width = header->width;
    whole.height = header->height;
    whole.mip_count = header->mip_count;
    if (whole.width > max_texture_dimension() || whole.height > max_texture_dimension()) return std::nullopt;
    auto size = level_chain_size(header->format, header->width, header->height, header->mip_count);
    // The offset is compared first because the unsigned subtraction would otherwise wrap. Bytes
    // after the last level are ignored.
    if (!size || *size == 0 || bytes.size() < whole.offset || bytes.size() - whole.offset < *size) return std::nullopt;
    DecodedImage image{header->format, header->width, header->height, header->mip_count, {}, true};
    image.data.assign(bytes.begin() + whole.offset, bytes.begin() + whole.offset + *size);
    return image;
}

std::optional<DecodedImage> decode_dds_limited(std::span<const uint8_t> bytes, uint32_t limit) {
    auto header = parse_dds_header(bytes);
    if (!header) return std::nullopt;
    auto range = dds_level_range(*header, limit);
    if (!range || range->offset > bytes.size() || bytes.size() - range->offset < range->size) return std::nullopt;
    DecodedImage image{header->format, range->width, range->height, range->mip_count, {}, range->starts_at_base};
    image.data.assign(bytes.begin() + range->offset, bytes.begin() + range->offset + range->size);
    return image;
}

std::optional<DecodedImage> load_dds_file(const std::filesystem::path& path) {
    auto bytes = fs::read_file(path);
    if (!bytes) return std::nullopt;
    return decode_dds(*bytes);
}

std::optional<DecodedImage> read_dds_file(const std::filesystem::path& path, uint32_t limit, uint64_t* bytes_read) {
    // Cleared up front and set again only on success, so a failed read reports 0.
    if (bytes_read) *bytes_read = 0;
    fs::Stream stream = fs::open_io(path, "rb");
    if (!stream) return std::nullopt;
    Sint64 size = SDL_GetIOSize(stream.get());
    if (size < 1) return std::nullopt;
    // 148 bytes cover the longest header accepted; a shorter file passes only its real length to
    // the parser, so the zero padding is never taken for header data.
    uint8_t head[148] = {};
    size_t head_size = size_t(std::min<Sint64>(size, 148));
    if (!fs::read_at(stream.get(), 0, head, head_size)) return std::nullopt;
    uint64_t taken = head_size;
    auto header = parse_dds_header(std::span<const uint8_t>(head, head_size));
    if (!header) return std::nullopt;
    auto range = dds_level_range(*header, limit);
    // Checked against the file size before the resize, so a header cannot cause an allocation
    // larger than the file.
    if (!range || uint64_t(size) < range->offset || uint64_t(size) - range->offset < range->size) return std::nullopt;
    DecodedImage image{header->format, range->width, range->height, range->mip_count, {}, range->starts_at_base};
    image.data.resize(range->size);
    if (!fs::read_at(stream.get(), range->offset, image.data.data(), image.data.size())) return std::nullopt;
    // Counts bytes per read: with a 128-byte header and the base level included, the 20 texel
    // bytes already in the first read count again.
    taken += range->size;
    if (bytes_read) *bytes_read = taken;
    return image;
}

std::vector<uint8_t> rgba8_dds_bytes(uint32_t width, uint32_t height, std::span<const uint8_t> rgba) {
    if (uint64_t{width} * height * 4 != rgba.size()) return {};
    std::vector<uint8_t> out(128 + rgba.size(), 0);
    std::memcpy(out.data(), "DDS ", 4);
    put32(out, 4, 124);
    put32(out, 8, 0x100F);
    put32(out, 12, height);
    put32(out, 16, width);
    put32(out, 20, width * 4);
    put32(out, 28, 1);
    put32(out, 76, 32);
    put32(out, 80, 0x41);
    put32(out, 88, 32);
    // These masks and the 0x40 bit in 0x41 are what parse_dds_header matches as RGBA8.
    put32(out, 92, 0xFF);
    put32(out, 96, 0xFF00);
    put32(out, 100, 0xFF0000);
    put32(out, 104, 0xFF000000);
    put32(out, 108, 0x1000);
    if (!rgba.empty()) std::memcpy(out.data() + 128, rgba.data(), rgba.size());
    return out;
}

bool write_rgba8_dds(const std::filesystem::path& path, uint32_t width, uint32_t height,
                     std::span<const uint8_t> rgba) {
    std::vector<uint8_t> file = rgba8_dds_bytes(width, height, rgba);
    // Empty means only that the span length did not match, since even a zero-sized image yields a
    // 128-byte header.
    if (file.empty()) return false;
    return fs::write_file(path, file);
}

} // namespace vantor::texture
