/*
 * Turns the packed mode and LOD words of a texture map into a WebGPU sampler descriptor. The
 * filter, wrap and anisotropy fields are decoded first; then the bound texture decides whether the
 * console's LOD range applies and whether anisotropy may override the filters.
 */
#include "console/gx/texture/sampler.h"

#include "console/gx/texture/texture_runtime.h"
#include "console/log/log.h"

namespace vantor::gx {

namespace {

struct FilterModes {
    WGPUFilterMode filter;
    WGPUMipmapFilterMode mip;
};

FilterModes filter_modes(uint32_t gx_filter) {
    switch (gx_filter) {
    // An undefined mip filter marks "no mipmapping", which sampler_descriptor tests for later.
    case 0: return {WGPUFilterMode_Nearest, WGPUMipmapFilterMode_Undefined};
    case 1: return {WGPUFilterMode_Linear, WGPUMipmapFilterMode_Undefined};
    case 2: return {WGPUFilterMode_Nearest, WGPUMipmapFilterMode_Nearest};
    case 3: return {WGPUFilterMode_Linear, WGPUMipmapFilterMode_Nearest};
    case 4: return {WGPUFilterMode_Nearest, WGPUMipmapFilterMode_Linear};
    case 5: return {WGPUFilterMode_Linear, WGPUMipmapFilterMode_Linear};
    default: log_fatal(modules::gfx, "invalid filter mode {}", gx_filter);
    }
}

uint16_t max_anisotropy(uint32_t setting, uint16_t limit) {
    switch (setting) {
    case 0:
    case 3: return 1;
    // With a limit of 16, setting 1 gives 8 and setting 2 gives 16; the result stays at least 1.
    case 1: return static_cast<uint16_t>(limit / 2 > 1 ? limit / 2 : 1);
    case 2: return static_cast<uint16_t>(limit > 1 ? limit : 1);
    default: log_fatal(modules::gfx, "invalid aniso {}", setting);
    }
}

WGPUAddressMode wrap_mode(uint32_t wrap) {
    switch (wrap) {
    case 0: return WGPUAddressMode_ClampToEdge;
    case 1: return WGPUAddressMode_Repeat;
    case 2: return WGPUAddressMode_MirrorRepeat;
    default: log_fatal(modules::gfx, "invalid wrap mode {}", wrap);
    }
}

} // namespace

WGPUSamplerDescriptor sampler_descriptor(const gfx::TextureRef* texture, uint32_t mode, uint32_t lod) {
    // Reorders the three-bit field into filter_modes numbering: field 6 becomes 5, linear with
    // linear mips. Fields 3 and 7 fall back to nearest.
    static constexpr uint32_t kMinFilter[8] = {0, 2, 4, 0, 1, 3, 5, 0};
    FilterModes min = filter_modes(kMinFilter[(mode >> 5) & 7]);
    FilterModes mag = filter_modes((mode >> 4) & 1);
    uint16_t limit = texture_runtime().anisotropy_limit();
    uint16_t aniso = max_anisotropy((mode >> 19) & 3, limit == 0 ? 16 : limit);
    WGPUMipmapFilterMode m = min.mip;

    WGPUSamplerDescriptor d{};
    d.label = WGPUStringView{"Generated Filtering Sampler", WGPU_STRLEN};
    d.addressModeU = wrap_mode(mode & 3);
    d.addressModeV = wrap_mode((mode >> 2) & 3);
    d.addressModeW = WGPUAddressMode_Repeat;
    d.compare = WGPUCompareFunction_Undefined;
    if (texture != nullptr && texture->is_replacement) {
        // A replacement may have another mip chain than the console texture, so the LOD word is
        // ignored.
        d.lodMinClamp = 0;
        d.lodMaxClamp = 1000;
        d.mipmapFilter = m == WGPUMipmapFilterMode_Undefined ? WGPUMipmapFilterMode_Nearest : m;
    } else {
        bool mips = m != WGPUMipmapFilterMode_Undefined;
        // LOD bounds are in sixteenths: 0x24 is 36 / 16 = 2.25.
        d.lodMinClamp = mips ? float(lod & 0xFF) / 16.f : 0.f;
        d.lodMaxClamp = mips ? float((lod >> 8) & 0xFF) / 16.f : 0.f;
        d.mipmapFilter = m;
    }
    d.minFilter = min.filter;
    d.magFilter = mag.filter;
    d.maxAnisotropy = 1;
    // Tests m, not d.mipmapFilter, so a replacement without console mipmapping also stays plain.
    bool plain = (texture != nullptr && texture->has_arbitrary_mips) || m == WGPUMipmapFilterMode_Undefined;
    if (!plain && aniso > 1) {
        // WebGPU accepts anisotropy above 1 only with all three filters linear.
        d.minFilter = d.magFilter = WGPUFilterMode_Linear;
        d.mipmapFilter = WGPUMipmapFilterMode_Linear;
        d.maxAnisotropy = aniso;
    }
    return d;
}

} // namespace vantor::gx
