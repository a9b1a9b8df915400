// Which resources a shader configuration reads, and the size of its uniform block.
#pragma once

#include <cstdint>
#include <vector>

#include "console/gx/gfx_recorder.h"

namespace vantor::gx {

// Whether bit of the set is on (bits past 31 are off).
inline bool has_bit(uint32_t set, uint32_t bit) { return bit < 32 && ((set >> bit) & 1u) != 0; }

struct ShaderConfig;

struct ShaderInfo {
    uint32_t sampledTexCoords = 0;
    uint32_t sampledTextures = 0;
    uint32_t sampledKColors = 0;
    uint32_t sampledColorChannels = 0;
    uint32_t loadsTevReg = 0;
    uint32_t writesTevReg = 0;
    uint32_t usesPTTexMtx = 0;
    uint32_t usesVtxAttrs = 0;
    uint32_t sampledIndStages = 0;
    uint32_t sampledIndTextures = 0;
    uint32_t usesIndMtx = 0;
    uint32_t uniformSize = 0;
    uint8_t flags = 0; // bit 0 fog, bit 1 lighting, bits 2-3 line mode
    bool operator==(const ShaderInfo&) const = default;
};

inline constexpr uint32_t kMaxUniformSize = 3840;

// The slots of a texture generator's matrix in `postex_mtx` (GX_TEXMTX0 + 3n, any m: m / 3) and
// of its post-transform matrix in `postmtx` (GX_PTTEXMTX0 + 3n). Values past the 20 slots are
// clamped to the last one, post-transform values below GX_PTTEXMTX0 to the first.
inline uint32_t tex_matrix_slot(uint32_t mtx) { return mtx / 3 < 19 ? mtx / 3 : 19; }
inline uint32_t post_matrix_slot(uint32_t post_mtx) {
    return post_mtx < 64 ? 0 : ((post_mtx - 64) / 3 < 19 ? (post_mtx - 64) / 3 : 19);
}

// `alignment` is the device's uniform-offset alignment (a power of two).
ShaderInfo build_shader_info(const ShaderConfig& config, uint32_t alignment);
// The same with the installed runtime's alignment.
ShaderInfo build_shader_info(const ShaderConfig& config);

// Whether the alpha-channel (`alpha`) or colour-channel field of channel pair j is in the block.
bool channel_has_ambient(const ShaderConfig& config, uint32_t j, bool alpha);
bool channel_has_material(const ShaderConfig& config, uint32_t j, bool alpha);

// Appends the uniform block of the current register state.
void write_uniform_data(std::vector<uint8_t>& buffer, const ShaderInfo& info, const ShaderConfig& config);
// Builds the block on this thread's buffer and stages it with the runtime.
BufferRange build_uniform(const ShaderInfo& info, const ShaderConfig& config);

} // namespace vantor::gx
