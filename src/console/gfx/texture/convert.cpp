#include "console/gfx/texture/convert.h"

#include <webgpu/webgpu.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "console/gfx/texture/host_formats.h"
#include "console/gx/texture/formats.h"
#include "console/gfx/texture/texel_rules.h"
#include "console/gx/texture/texture_codes.h"
#include "console/log/log.h"

namespace vantor::gfx {

using namespace vantor::gx;

namespace {

std::string tlut_format_text(uint32_t f) {
    switch (f) {
    case GX_TL_IA8: return "GX_TL_IA8";
    case GX_TL_RGB565: return "GX_TL_RGB565";
    case GX_TL_RGB5A3: return "GX_TL_RGB5A3";
    default: return fmt::format("GXTlutFmt({})", f);
    }
}

// The source bytes, or a zero-padded copy when the caller's span is shorter than the data the
// format needs: a short span is never read past its end.
struct Source {
    const uint8_t* bytes = nullptr;
    std::vector<uint8_t> padded;
};

Source whole_source(ByteSpan data, uint64_t needed) {
    Source s;
    if (data.size() >= needed && data.data() != nullptr) {
        s.bytes = data.data();
        return s;
    }
    s.padded.assign(needed, 0);
    if (data.data() != nullptr && !data.empty()) std::memcpy(s.padded.data(), data.data(), data.size());
    s.bytes = s.padded.data();
    return s;
}

TexelBuffer decode(uint32_t code, const uint8_t* src, uint32_t w, uint32_t h, uint32_t n) {
    switch (code) {
    case GX_TF_I4: return decode_i4(src, w, h, n);
    case GX_TF_I8: return decode_i8(src, w, h, n);
    case GX_TF_IA4: return decode_ia4(src, w, h, n);
    case GX_TF_IA8: return decode_ia8(src, w, h, n);
    case GX_TF_RGB565: return decode_rgb565(src, w, h, n);
    case GX_TF_RGB5A3: return decode_rgb5a3(src, w, h, n);
    case GX_TF_RGBA8: return decode_rgba8(src, w, h, n);
    case GX_TF_C4: return decode_c4(src, w, h, n);
    case GX_TF_C8: return decode_c8(src, w, h, n);
    case GX_TF_C14X2: return decode_c14x2(src, w, h, n);
    case GX_TF_CMPR: return decode_cmpr(src, w, h, n);
    case GX_TF_R8_PC: return decode_r8_pc(src, w, h, n);
    case GX_TF_RG8_PC: return decode_rg8_pc(src, w, h, n);
    case GX_TF_BC1_PC: return decode_bc1(src, w, h, n);
    default: return {};
    }
}

bool needs_decode(uint32_t code) {
    switch (code) {
    case GX_TF_R8_PC:
    case GX_TF_RG8_PC:
    case GX_TF_BC1_PC: return !host_format_supported(code);
    case GX_TF_RGBA8_PC: return false;
    default: return true;
    }
}

bool known_code(uint32_t code) {
    return code <= GX_TF_RGBA8 || is_color_index(code) || code == GX_TF_CMPR || code == GX_TF_R8_PC ||
           code == GX_TF_RG8_PC || code == GX_TF_RGBA8_PC || code == GX_TF_BC1_PC;
}

} // namespace

ConvertedTexture convert_texture(uint32_t code, uint32_t width, uint32_t height, uint32_t mip_count, ByteSpan data) {
    if (!known_code(code)) log_fatal(modules::gfx, "convert_texture: unknown texture format {}", code);
    ConvertedTexture result;
    result.format = host_texture_format(code);
    result.width = width;
    result.height = height;
    result.mipCount = clamp_mip_count(width, height, mip_count);
    if (width == 0 || height == 0 || !needs_decode(code)) return result;
    Source source = whole_source(data, texture_source_size(code, width, height, result.mipCount));
    result.data = decode(code, source.bytes, width, height, result.mipCount);
    if (code < 64 && result.format == WGPUTextureFormat_RGBA8Unorm && result.mipCount >= 2) {
        result.hasArbitraryMips = has_arbitrary_mips(width, height, result.mipCount, result.data.data());
    }
    return result;
}

uint32_t tlut_texture_format(uint32_t palette_format) {
    switch (palette_format) {
    case GX_TL_IA8: return GX_TF_IA8;
    case GX_TL_RGB565: return GX_TF_RGB565;
    case GX_TL_RGB5A3: return GX_TF_RGB5A3;
    default:
        log_fatal(modules::gfx, "tlut_texture_format: unsupported tlut format {}", tlut_format_text(palette_format));
    }
}

ConvertedTexture convert_tlut(uint32_t entry_format, uint32_t entry_count, ByteSpan data) {
    if (entry_format != GX_TF_IA8 && entry_format != GX_TF_RGB565 && entry_format != GX_TF_RGB5A3) {
        log_fatal(modules::gfx, "convert_tlut: unsupported tlut format {}", entry_format);
    }
    ConvertedTexture result;
    result.format = WGPUTextureFormat_RGBA8Unorm;
    result.width = entry_count;
    result.height = 1;
    result.mipCount = 1;
    if (entry_count == 0) return result;
    Source source = whole_source(data, uint64_t{entry_count} * 2);
    // Entries are single texels of the matching texture format laid out in a line.
    result.data = TexelBuffer(uint64_t{entry_count} * 4);
    uint8_t* out = result.data.data();
    for (uint32_t i = 0; i < entry_count; ++i) {
        const uint8_t* p = source.bytes + i * 2;
        uint8_t* o = out + uint64_t{i} * 4;
        if (entry_format == GX_TF_IA8) {
            texel::ia8(p, o);
        } else if (entry_format == GX_TF_RGB565) {
            texel::rgb565(texel::be16(p), o);
        } else {
            texel::rgb5a3(texel::be16(p), o);
        }
    }
    return result;
}

ConvertedTexture convert_indexed_texture(uint32_t code, uint32_t width, uint32_t height, uint32_t mip_count,
                                         ByteSpan data, uint32_t palette_format, uint32_t entry_count,
                                         ByteSpan palette) {
    ConvertedTexture indices = convert_texture(code, width, height, mip_count, data);
    if (indices.data.empty()) return {};
    ConvertedTexture colors = convert_tlut(tlut_texture_format(palette_format), entry_count, palette);
    if (colors.data.empty()) return {};
    ConvertedTexture result;
    result.format = WGPUTextureFormat_RGBA8Unorm;
    result.width = width;
    result.height = height;
    result.mipCount = indices.mipCount;
    uint64_t count = indices.data.size() / 2;
    result.data = TexelBuffer(count * 4);
    const uint8_t* in = indices.data.data();
    uint8_t* out = result.data.data();
    for (uint64_t i = 0; i < count; ++i) {
        uint16_t index;
        std::memcpy(&index, in + i * 2, 2);
        if (index < entry_count) std::memcpy(out + i * 4, colors.data.data() + uint64_t{index} * 4, 4);
    }
    result.hasArbitraryMips = has_arbitrary_mips(width, height, result.mipCount, out);
    return result;
}

void downsample_rgba8(const uint8_t* src, uint32_t sw, uint32_t sh, uint8_t* dst, uint32_t dw, uint32_t dh) {
    for (uint32_t y = 0; y < dh; ++y) {
        uint32_t y0 = 2 * y < sh - 1 ? 2 * y : sh - 1, y1 = 2 * y + 1 < sh - 1 ? 2 * y + 1 : sh - 1;
        for (uint32_t x = 0; x < dw; ++x) {
            uint32_t x0 = 2 * x < sw - 1 ? 2 * x : sw - 1, x1 = 2 * x + 1 < sw - 1 ? 2 * x + 1 : sw - 1;
            const uint8_t* a = src + (uint64_t{y0} * sw + x0) * 4;
            const uint8_t* b = src + (uint64_t{y0} * sw + x1) * 4;
            const uint8_t* c = src + (uint64_t{y1} * sw + x0) * 4;
            const uint8_t* d = src + (uint64_t{y1} * sw + x1) * 4;
            uint8_t* o = dst + (uint64_t{y} * dw + x) * 4;
            for (int ch = 0; ch < 4; ++ch) o[ch] = static_cast<uint8_t>((a[ch] + b[ch] + c[ch] + d[ch] + 2) >> 2);
        }
    }
}

bool has_arbitrary_mips(uint32_t width, uint32_t height, uint32_t mip_count, const uint8_t* rgba8) {
    if (mip_count < 2 || rgba8 == nullptr || width == 0 || height == 0) return false;
    mip_count = clamp_mip_count(width, height, mip_count);
    if (mip_count < 2) return false;
    uint32_t w = width, h = height;
    const uint8_t* actual = rgba8;
    std::vector<uint8_t> previous(actual, actual + uint64_t{w} * h * 4);
    std::vector<uint8_t> generated;
    double sum = 0;
    for (uint32_t i = 1; i < mip_count; ++i) {
        actual += uint64_t{w} * h * 4;
        uint32_t nw = w > 1 ? w / 2 : 1, nh = h > 1 ? h / 2 : 1;
        generated.assign(uint64_t{nw} * nh * 4, 0);
        downsample_rgba8(previous.data(), w, h, generated.data(), nw, nh);
        double squares = 0;
        for (uint64_t k = 0; k < generated.size(); ++k) {
            double d = double(actual[k]) - double(generated[k]);
            squares += d * d;
        }
        sum += std::sqrt(squares / double(generated.size())) / 2.56;
        previous.swap(generated);
        w = nw;
        h = nh;
    }
    return sum / double(mip_count - 1) > 15.0;
}

} // namespace vantor::gfx
