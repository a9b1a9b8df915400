/*
 * Walks a shader configuration once and derives both the sets of resources the shader reads and
 * the byte size of the matching uniform block. The TEV stages are walked first, then their
 * indirect lookups, then the texture generators, because each step can add coordinates or channels
 * that a later one depends on. Sizes that hang on those sets are added only once the sets are
 * final. Each amount added here must equal what write_uniform_data appends for the same condition.
 */
#include "console/gx/shader/shader_info.h"

#include <bit>

#include "console/gx/log.h"
#include "console/gx/shader/config.h"
#include "console/gx/shader/runtime.h"
#include "console/gx/vertex_size.h"

namespace vantor::gx {
namespace {

// The width is the number of slots the set's readers loop over, such as 4 registers or 8 texture
// maps; a position beyond it is a fatal error.
void set_bit(uint32_t& set, uint32_t position, uint32_t width) {
    if (position >= width) log_fatal(kModuleGx, "invalid bitset position");
    set |= 1u << position;
}

bool is_bump_gen(const TexGenConfig& g) { return g.type >= 2 && g.type <= 9; }

struct Walker {
    const ShaderConfig& c;
    ShaderInfo& info;

    void read_register(uint32_t reg) {
        // Only a read that no earlier write covers needs the register's starting value from the
        // uniform block.
        if (!has_bit(info.writesTevReg, reg)) set_bit(info.loadsTevReg, reg, 4);
    }
    void sample_texture(const TevStageConfig& st) {
        if (st.texMap == 255) return;
        // A stage without a coordinate samples at the origin; it reads no generator.
        if (st.texCoord != 255) set_bit(info.sampledTexCoords, st.texCoord, 8);
        set_bit(info.sampledTextures, st.texMap, 8);
    }
    void rasterised(const TevStageConfig& st) {
        uint32_t ch = st.channel;
        // These values name no lit channel, so they take no channel colours. 7 and 8 matter again
        // in the indirect pass, where they call for an offset.
        if (ch == 255 || ch == 6 || ch == 7 || ch == 8) return;
        set_bit(info.sampledColorChannels, channel_pair(ch), 2);
    }
    void color_input(const TevStageConfig& st, uint32_t arg) {
        if (arg <= 7) {
            // Two neighbouring arguments share a register: 4 and 5 both give register 2.
            read_register(arg / 2);
        } else if (arg <= 9) {
            sample_texture(st);
        } else if (arg <= 11) {
            rasterised(st);
        } else if (arg == 14 && st.kcSel >= 12 && st.kcSel <= 31) {
            // Selectors from 12 up cycle through the four constant colours: 22 gives (22 - 12) % 4
            // = 2. Lower ones read nothing from the block.
            set_bit(info.sampledKColors, (st.kcSel - 12) % 4, 4);
        }
    }
    void alpha_input(const TevStageConfig& st, uint32_t arg) {
        if (arg <= 3) {
            read_register(arg);
        } else if (arg == 4) {
            sample_texture(st);
        } else if (arg == 5) {
            rasterised(st);
        } else if (arg == 6 && st.kaSel >= 16 && st.kaSel <= 31) {
            set_bit(info.sampledKColors, (st.kaSel - 16) % 4, 4);
        }
    }
};

} // namespace

bool channel_has_ambient(const ShaderConfig& c, uint32_t j, bool alpha) {
    const ColorChannelConfig& ch = c.colorChannels[j + (alpha ? 2 : 0)];
    return ch.lightingEnabled && ch.ambSrc == 0;
}
bool channel_has_material(const ShaderConfig& c, uint32_t j, bool alpha) {
    return c.colorChannels[j + (alpha ? 2 : 0)].matSrc == 0;
}

ShaderInfo build_shader_info(const ShaderConfig& config) {
    return build_shader_info(config, runtime().uniform_alignment());
}

ShaderInfo build_shader_info(const ShaderConfig& c, uint32_t alignment) {
    ShaderInfo info;
    Walker w{c, info};
    uint32_t size = 80;
    if (c.line_mode() != 0) {
        size = 96;
        // Plain assignment works because no other flag is set yet; later steps must use |=. Mode 3
        // is stored as 12 and recovered by the uniform writer with a shift of 2.
        info.flags = static_cast<uint8_t>(c.line_mode() << 2);
    }
    for (uint32_t i = 0; i < 26; ++i) {
        uint8_t t = c.attrs[i].type;
        // Type 1 counts for the first nine attributes only: attribute 9 with type 1 leaves its bit
        // clear.
        if (t == 2 || t == 3 || (i <= 8 && t == 1)) info.usesVtxAttrs |= 1u << i;
    }
    size += 1440;

    uint32_t stages = std::min<uint32_t>(c.numTevStages, 16);
    for (uint32_t s = 0; s < stages; ++s) {
        const TevStageConfig& st = c.tevStages[s];
        // Colour inputs are looked at before the output is marked as written, so a first stage
        // that reads and overwrites the same register still loads it.
        for (uint32_t arg : st.colorIn) w.color_input(st, arg);
        set_bit(info.writesTevReg, st.colorOp.outReg, 4);
        for (uint32_t arg : st.alphaIn) w.alpha_input(st, arg);
        uint32_t r = st.alphaOp.outReg;
        // An alpha write to a register nothing has written yet leaves its colour part at the
        // starting value, so the register must be loaded too.
        if (!has_bit(info.writesTevReg, r)) {
            set_bit(info.loadsTevReg, r, 4);
            set_bit(info.writesTevReg, r, 4);
        }
    }

    for (uint32_t s = 0; s < stages; ++s) {
        const TevStageConfig& st = c.tevStages[s];
        if (st.indStage >= c.numIndStages) continue;
        bool offset = st.indMtx != 0 || st.channel == 7 || st.channel == 8;
        // Wrapping or adding the previous offset needs the stage's own coordinate even when no
        // indirect texture is looked up.
        if (offset || st.indWrapS != 0 || st.indWrapT != 0 || st.indAddPrev) {
            if (st.texCoord != 255) set_bit(info.sampledTexCoords, st.texCoord, 8);
            if (st.texMap != 255 && (st.indMtx != 0 || st.indAddPrev)) set_bit(info.sampledTextures, st.texMap, 8);
        }
        if (offset) {
            const IndStageConfig& ind = c.indStages[st.indStage];
            set_bit(info.sampledIndStages, st.indStage, 4);
            set_bit(info.sampledTextures, ind.texMap, 8);
            set_bit(info.sampledIndTextures, ind.texMap, 8);
            set_bit(info.sampledTexCoords, ind.texCoord, 8);
            // Three ranges of selectors share the same three matrices: 2, 6 and 10 all mark matrix
            // 1. Values 0, 4 and 8 mark none.
            uint32_t m = st.indMtx;
            if (m >= 1 && m <= 3) set_bit(info.usesIndMtx, m - 1, 3);
            if (m >= 5 && m <= 7) set_bit(info.usesIndMtx, m - 5, 3);
            if (m >= 9 && m <= 11) set_bit(info.usesIndMtx, m - 9, 3);
        }
    }

    // Runs before the colour-source loop below, so that a coordinate reached only as an emboss
    // source still marks the channel it is generated from.
    for (uint32_t i = 0; i < 8; ++i) {
        if (has_bit(info.sampledTexCoords, i) && is_bump_gen(c.texGens[i])) {
            set_bit(info.sampledTexCoords, c.texGens[i].embossSource, 8);
            info.flags |= 2;
        }
    }
    for (uint32_t i = 0; i < 8; ++i) {
        if (!has_bit(info.sampledTexCoords, i) || is_bump_gen(c.texGens[i])) continue;
        if (c.texGens[i].src == 19) info.sampledColorChannels |= 1;
        if (c.texGens[i].src == 20) info.sampledColorChannels |= 2;
    }

    size += 16 * std::popcount(info.loadsTevReg);
    for (uint32_t j = 0; j < 2; ++j) {
        if (has_bit(info.sampledColorChannels, j) &&
            (c.colorChannels[j].lightingEnabled || c.colorChannels[j + 2].lightingEnabled)) {
            info.flags |= 2;
        }
    }
    // Lights and channel light masks, added once whether a bump generator or a lit channel asked
    // for them.
    if (info.flags & 2) size += 656;
    for (uint32_t j = 0; j < 2; ++j) {
        if (!has_bit(info.sampledColorChannels, j)) continue;
        for (bool alpha : {false, true}) {
            if (channel_has_ambient(c, j, alpha)) size += 16;
            if (channel_has_material(c, j, alpha)) size += 16;
        }
    }
    size += 16 * std::popcount(info.sampledKColors);
    for (uint32_t i = 0; i < 8; ++i) {
        // Without this test 125 would become slot (125 - 64) / 3 = 20, clamped to 19, and bring in
        // the whole matrix array for nothing.
        if (!has_bit(info.sampledTexCoords, i) || c.texGens[i].postMtx == 125) continue;
        set_bit(info.usesPTTexMtx, post_matrix_slot(c.texGens[i].postMtx), 20);
    }
    if (info.usesPTTexMtx != 0) size += 960;
    if (c.fogType != 0) {
        info.flags |= 1;
        size += 80;
    }
    size += 128;
    if (info.usesIndMtx != 0) size += 96;
    size += 16 * std::popcount(info.sampledTextures);

    uint32_t a = alignment == 0 ? 1 : alignment;
    // Rounds up to the alignment. A block with no optional fields is 80 + 1440 + 128 = 1648 bytes,
    // which becomes 1792 at an alignment of 256.
    size = (size + a - 1) / a * a;
    if (size > kMaxUniformSize) log_fatal(kModuleGx, "Uniform size exceeds maximum: {} > {}", size, kMaxUniformSize);
    info.uniformSize = size;
    return info;
}

} // namespace vantor::gx
