/*
 * Maps console texture codes to the WebGPU formats they upload as, and works out block geometry
 * and byte sizes for those formats. The device capabilities decide whether R8, RG8 and BC1 keep a
 * native format or become RGBA8. The size and alignment functions fetch one packed word from
 * texture_format_info and unpack it with the header's inline helpers, so a format needs an entry
 * there before its size can be asked for. Nothing here changes state, so the order of calls is
 * free once gpu::capabilities is filled in.
 */
#include "console/gfx/texture/host_formats.h"

#include <webgpu/webgpu.h>

#include <array>

#include "console/gpu/context.h"
#include "console/gx/texture/formats.h"
#include "console/gx/texture/texture_codes.h"
#include "console/log/log.h"

namespace vantor::gfx {

using namespace vantor::gx;

// Sampling R8 and RG8 as (r, r, r, r) and (r, r, r, g) needs the texture view's component
// swizzle chain, which this WebGPU build's declarations do not carry yet (no adapter here offers
// the feature to verify it against): until then both are expanded to RGBA8 on the CPU.
bool view_swizzle_available() { return false; }

// False means only that this function knows no native form for the code, not that the upload is
// RGBA8: C4 gets false here, yet host_texture_format gives it R16Sint without asking.
bool host_format_supported(uint32_t code) {
    switch (code) {
    case GX_TF_R8_PC:
    case GX_TF_RG8_PC: return gpu::capabilities.textureComponentSwizzle && view_swizzle_available();
    case GX_TF_BC1_PC: return gpu::capabilities.textureCompressionBC;
    case GX_TF_RGBA8_PC: return true;
    default: return false;
    }
}

// A code without a case of its own gets RGBA8Unorm rather than an error, so this lookup cannot be
// used to validate codes.
uint32_t host_texture_format(uint32_t code) {
    switch (code) {
    case GX_TF_C4:
    case GX_TF_C8:
    case GX_TF_C14X2: return WGPUTextureFormat_R16Sint;
    case GX_TF_R8_PC: return host_format_supported(code) ? WGPUTextureFormat_R8Unorm : WGPUTextureFormat_RGBA8Unorm;
    case GX_TF_RG8_PC: return host_format_supported(code) ? WGPUTextureFormat_RG8Unorm : WGPUTextureFormat_RGBA8Unorm;
    case GX_TF_BC1_PC:
        return host_format_supported(code) ? WGPUTextureFormat_BC1RGBAUnorm : WGPUTextureFormat_RGBA8Unorm;
    default: return WGPUTextureFormat_RGBA8Unorm;
    }
}

namespace {

// Names in the numbering of the WebGPU library we link.
constexpr std::array<std::string_view, 0x60> kFormatNames = {
    "Undefined",       "R8Unorm",
    "R8Snorm",         "R8Uint",
    "R8Sint",          "R16Uint",
    "R16Sint",         "R16Float",
    "RG8Unorm",        "RG8Snorm",
    "RG8Uint",         "RG8Sint",
    "R32Float",        "R32Uint",
    "R32Sint",         "RG16Uint",
    "RG16Sint",        "RG16Float",
    "RGBA8Unorm",      "RGBA8UnormSrgb",
    "RGBA8Snorm",      "RGBA8Uint",
    "RGBA8Sint",       "BGRA8Unorm",
    "BGRA8UnormSrgb",  "RGB10A2Uint",
    "RGB10A2Unorm",    "RG11B10Ufloat",
    "RGB9E5Ufloat",    "RG32Float",
    "RG32Uint",        "RG32Sint",
    "RGBA16Uint",      "RGBA16Sint",
    "RGBA16Float",     "RGBA32Float",
    "RGBA32Uint",      "RGBA32Sint",
    "Stencil8",        "Depth16Unorm",
    "Depth24Plus",     "Depth24PlusStencil8",
    "Depth32Float",    "Depth32FloatStencil8",
    "BC1RGBAUnorm",    "BC1RGBAUnormSrgb",
    "BC2RGBAUnorm",    "BC2RGBAUnormSrgb",
    "BC3RGBAUnorm",    "BC3RGBAUnormSrgb",
    "BC4RUnorm",       "BC4RSnorm",
    "BC5RGUnorm",      "BC5RGSnorm",
    "BC6HRGBUfloat",   "BC6HRGBFloat",
    "BC7RGBAUnorm",    "BC7RGBAUnormSrgb",
    "ETC2RGB8Unorm",   "ETC2RGB8UnormSrgb",
    "ETC2RGB8A1Unorm", "ETC2RGB8A1UnormSrgb",
    "ETC2RGBA8Unorm",  "ETC2RGBA8UnormSrgb",
    "EACR11Unorm",     "EACR11Snorm",
    "EACRG11Unorm",    "EACRG11Snorm",
    "ASTC4x4Unorm",    "ASTC4x4UnormSrgb",
    "ASTC5x4Unorm",    "ASTC5x4UnormSrgb",
    "ASTC5x5Unorm",    "ASTC5x5UnormSrgb",
    "ASTC6x5Unorm",    "ASTC6x5UnormSrgb",
    "ASTC6x6Unorm",    "ASTC6x6UnormSrgb",
    "ASTC8x5Unorm",    "ASTC8x5UnormSrgb",
    "ASTC8x6Unorm",    "ASTC8x6UnormSrgb",
    "ASTC8x8Unorm",    "ASTC8x8UnormSrgb",
    "ASTC10x5Unorm",   "ASTC10x5UnormSrgb",
    "ASTC10x6Unorm",   "ASTC10x6UnormSrgb",
    "ASTC10x8Unorm",   "ASTC10x8UnormSrgb",
    "ASTC10x10Unorm",  "ASTC10x10UnormSrgb",
    "ASTC12x10Unorm",  "ASTC12x10UnormSrgb",
    "ASTC12x12Unorm",  "ASTC12x12UnormSrgb",
};

// Each of the first three values must fit in 8 bits, or it would spill into its neighbour. BC1
// packs as 4 | 4 << 8 | 8 << 16 | 1 << 24 = 0x01080404.
constexpr uint32_t pack(uint32_t bw, uint32_t bh, uint32_t bytes, bool compressed) {
    return bw | (bh << 8) | (bytes << 16) | (uint32_t{compressed} << 24);
}

} // namespace

// Numbers past the table give an empty name instead of failing, which lets texture_format_info
// pass any unhandled format to its fatal message.
std::string_view texture_format_name(uint32_t format) {
    return format < kFormatNames.size() ? kFormatNames[format] : std::string_view{};
}

// Uncompressed formats count as blocks of 1 x 1 texel, so callers use the same rounding and
// multiplication for both kinds. Outside the ASTC range the sRGB variants have no entry and end in
// the fatal log.
uint32_t texture_format_info(uint32_t format) {
    switch (format) {
    case WGPUTextureFormat_R8Unorm: return pack(1, 1, 1, false);
    case WGPUTextureFormat_R16Sint:
    case WGPUTextureFormat_RG8Unorm: return pack(1, 1, 2, false);
    case WGPUTextureFormat_R32Float:
    case WGPUTextureFormat_RGBA8Unorm:
    case WGPUTextureFormat_BGRA8Unorm:
    case WGPUTextureFormat_Depth24Plus:
    case WGPUTextureFormat_Depth32Float: return pack(1, 1, 4, false);
    case WGPUTextureFormat_BC1RGBAUnorm: return pack(4, 4, 8, true);
    case WGPUTextureFormat_BC3RGBAUnorm:
    case WGPUTextureFormat_BC5RGUnorm:
    case WGPUTextureFormat_BC7RGBAUnorm: return pack(4, 4, 16, true);
    default: break;
    }
    if (format >= WGPUTextureFormat_ASTC4x4Unorm && format <= WGPUTextureFormat_ASTC12x12UnormSrgb) {
        static constexpr uint8_t kAstc[][2] = {{4, 4}, {5, 4},  {5, 5},  {6, 5},  {6, 6},   {8, 5},   {8, 6},
                                               {8, 8}, {10, 5}, {10, 6}, {10, 8}, {10, 10}, {12, 10}, {12, 12}};
        // Plain and sRGB variants alternate in the numbering, so halving the offset gives one row
        // per block size: ASTC8x5UnormSrgb is at offset 11, and 11 / 2 = 5 picks {8, 5}. The rows
        // must stay in the order of the enumeration.
        const uint8_t* b = kAstc[(format - WGPUTextureFormat_ASTC4x4Unorm) / 2];
        return pack(b[0], b[1], 16, true);
    }
    log_fatal(modules::gfx, "unimplemented texture format {}", texture_format_name(format));
}

// Adds up the levels as they are laid out back to back, each rounded up to whole blocks. BC1 at 8
// x 8 with four levels takes 32 + 8 + 8 + 8 = 56 bytes, because the 2 x 2 and 1 x 1 levels still
// fill a block each.
uint64_t texture_upload_size(uint32_t format, uint32_t width, uint32_t height, uint32_t mip_count) {
    uint32_t info = texture_format_info(format);
    mip_count = clamp_mip_count(width, height, mip_count);
    uint64_t total = 0;
    for (uint32_t i = 0; i < mip_count; ++i) {
        uint64_t w = width >> i, h = height >> i;
        // On a chain that is not square the shorter side reaches zero first, and it has to count
        // as one texel while the longer side keeps halving.
        if (w == 0) w = 1;
        if (h == 0) h = 1;
        total += ((w + block_width(info) - 1) / block_width(info)) *
                 ((h + block_height(info) - 1) / block_height(info)) * block_bytes(info);
    }
    return total;
}

bool texture_size_is_block_aligned(uint32_t format, uint32_t width, uint32_t height) {
    // Tested before the format lookup, so an empty size answers false even for a format that would
    // be fatal there.
    if (width == 0 || height == 0) return false;
    uint32_t info = texture_format_info(format);
    if (!block_compressed(info)) return true;
    // Only the first level is tested: BC1 at 12 x 12 passes although its second level is 6 x 6,
    // while 10 x 8 fails on 10 % 4 = 2.
    return width % block_width(info) == 0 && height % block_height(info) == 0;
}

} // namespace vantor::gfx
