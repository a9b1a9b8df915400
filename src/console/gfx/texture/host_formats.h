// The upload formats a device takes for console texture formats and the block geometry of those
// upload formats.
#pragma once

#include <cstdint>
#include <string_view>

namespace vantor::gfx {

// Upload format (WebGPU texture format) of a console texture code.
uint32_t host_texture_format(uint32_t code);
// Whether texture views can swizzle components (R8 and RG8 uploaded as they are).
bool view_swizzle_available();
// Whether the device takes the host format of a code as it is.
bool host_format_supported(uint32_t code);

// Block geometry packed as: width bits 0-7, height bits 8-15, bytes bits 16-23, compressed
// bits 24-31. Fatal for formats without an entry.
uint32_t texture_format_info(uint32_t format);
inline uint32_t block_width(uint32_t info) { return info & 0xFF; }
inline uint32_t block_height(uint32_t info) { return (info >> 8) & 0xFF; }
inline uint32_t block_bytes(uint32_t info) { return (info >> 16) & 0xFF; }
inline bool block_compressed(uint32_t info) { return (info >> 24) != 0; }

std::string_view texture_format_name(uint32_t format);
// The runtime has its own texture_data_size (offscreen targets, other argument order).
uint64_t texture_upload_size(uint32_t format, uint32_t width, uint32_t height, uint32_t mip_count);
bool texture_size_is_block_aligned(uint32_t format, uint32_t width, uint32_t height);

} // namespace vantor::gfx
