// WGSL generation for GX shader configurations: one module with `vs_main` and `fs_main`.
#pragma once

#include <cstdint>
#include <string>

#include "console/gx/shader/config.h"

namespace vantor::gfx::gx {

using vantor::gx::ShaderConfig;
using vantor::gx::VertexAttrConfig;

// Where the module finds its 64-byte per-draw record: WGSL immediate data, or (on devices that
// offer fewer than 64 immediate bytes) a uniform buffer at group 3, binding 0.
enum class ImmediateSource : uint8_t { Immediate = 0, UniformGroup3 = 1 };

std::string build_shader_source(const ShaderConfig& config, uint8_t alpha_output_mode, int32_t normal_target,
                                ImmediateSource immediates = ImmediateSource::Immediate);

struct AttrAddress {
    std::string offset;
    const char* buffer = "vbuf";
    bool little_endian = false;
};

AttrAddress attr_address(const VertexAttrConfig& record, uint32_t attr, const std::string& vidx, uint32_t stride,
                         uint32_t extra_index, uint32_t extra_element);
std::string attr_var_name(const ShaderConfig& config, uint32_t attr);
std::string attr_load(const ShaderConfig& config, uint32_t attr, const std::string& vidx);
std::string attr_load_nbt_slice(const ShaderConfig& config, uint32_t slice, const std::string& vidx);
std::string fetch_attr(const VertexAttrConfig& record, const char* buffer, const std::string& offset, bool le);
std::string fetch_color_attr(const VertexAttrConfig& record, const char* buffer, const std::string& offset, bool le);

// The fixed functions at the top of every module.
const char* wgsl_prelude();

} // namespace vantor::gfx::gx
