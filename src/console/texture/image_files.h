// Replacement image files: DDS and PNG readers that yield upload-ready texel data, the
// size-limited DDS read of the small levels, and the one-level RGBA8 DDS writer of dumps.
// Readers return nothing on failure and never throw.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include <webgpu/webgpu.h>

namespace vantor::texture {

// Texture formats are WebGPU format numbers.
inline constexpr uint32_t kFormatRGBA8 = WGPUTextureFormat_RGBA8Unorm, kFormatBGRA8 = WGPUTextureFormat_BGRA8Unorm,
                          kFormatBC1 = WGPUTextureFormat_BC1RGBAUnorm, kFormatBC3 = WGPUTextureFormat_BC3RGBAUnorm,
                          kFormatBC5 = WGPUTextureFormat_BC5RGUnorm, kFormatBC7 = WGPUTextureFormat_BC7RGBAUnorm,
                          kFormatASTCFirst = WGPUTextureFormat_ASTC4x4Unorm,
                          kFormatASTCLast = WGPUTextureFormat_ASTC12x12UnormSrgb;

struct DecodedImage {
    uint32_t format = 0;
    uint32_t width = 0, height = 0;
    uint32_t mip_count = 1;
    std::vector<uint8_t> data; // level 0 first, every level tightly packed
    bool starts_at_base = true;
};

struct DdsHeaderInfo {
    uint32_t format = 0;
    uint64_t header_size = 128;
    uint32_t width = 0, height = 0;
    uint32_t mip_count = 1;
};

struct DdsLevelRange {
    uint64_t offset = 0, size = 0;
    uint32_t width = 0, height = 0, mip_count = 0;
    bool starts_at_base = true;
};

// Largest width or height an image may have; images beyond it are refused before allocation.
void set_max_texture_dimension(uint32_t texels);
uint32_t max_texture_dimension();

uint32_t full_mip_count(uint32_t width, uint32_t height);
// Bytes of `mip_count` tightly packed levels; none for an unknown format or on overflow.
std::optional<uint64_t> level_chain_size(uint32_t format, uint32_t width, uint32_t height, uint32_t mip_count);
std::optional<uint32_t> dxgi_format_to_texture_format(uint32_t dxgi);

std::optional<DdsHeaderInfo> parse_dds_header(std::span<const uint8_t> bytes);
std::optional<DdsLevelRange> dds_level_range(const DdsHeaderInfo& header, uint32_t limit);
std::optional<DecodedImage> decode_dds(std::span<const uint8_t> bytes);
std::optional<DecodedImage> decode_dds_limited(std::span<const uint8_t> bytes, uint32_t limit);
std::optional<DecodedImage> load_dds_file(const std::filesystem::path& path);
// Reads only the header and the byte range of the levels within `limit`; `bytes_read`, when
// given, receives the bytes taken from the file.
std::optional<DecodedImage> read_dds_file(const std::filesystem::path& path, uint32_t limit,
                                          uint64_t* bytes_read = nullptr);

// The dump file bytes: 128-byte header and the RGBA8 texels; empty unless the span holds exactly
// width x height x 4 bytes.
std::vector<uint8_t> rgba8_dds_bytes(uint32_t width, uint32_t height, std::span<const uint8_t> rgba);
bool write_rgba8_dds(const std::filesystem::path& path, uint32_t width, uint32_t height, std::span<const uint8_t> rgba);

std::optional<DecodedImage> decode_png(std::span<const uint8_t> bytes);
std::optional<DecodedImage> read_png_file(const std::filesystem::path& path);

} // namespace vantor::texture
