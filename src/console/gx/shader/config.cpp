/*
 * Turns the decoded register state into the configuration that identifies a pipeline.
 * populate_pipeline_config reads the shared register state, fills a local configuration through
 * the helpers above it, and copies the finished bytes to the caller. Slots the draw does not use
 * keep their defaults, so state left over in them does not make two otherwise equal configurations
 * differ. Nothing here changes the registers, so they must already hold the values of the draw
 * when the function is called.
 */
#include "console/gx/shader/config.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "console/gx/log.h"
#include "console/gx/register_state.h"
#include "console/gx/vertex_size.h"
#include <fmt/format.h>

namespace vantor::gx {
namespace {

constexpr uint32_t kMaxAttr = 20; // GX_VA_TEX7
constexpr uint32_t kAttrNrm = 10;

// The nested empty braces zero the pad bytes and each flag becomes exactly 0 or 1. Configurations
// are compared and hashed as raw bytes, so equal stages must have equal bytes.
TevStageConfig to_stage(const TevStage& t) {
    TevStageConfig c;
    c.colorIn = {t.color_a, t.color_b, t.color_c, t.color_d};
    c.alphaIn = {t.alpha_a, t.alpha_b, t.alpha_c, t.alpha_d};
    c.colorOp = {t.color_op, t.color_bias, t.color_scale, t.color_out, uint8_t(t.color_clamp ? 1 : 0), {}};
    c.alphaOp = {t.alpha_op, t.alpha_bias, t.alpha_scale, t.alpha_out, uint8_t(t.alpha_clamp ? 1 : 0), {}};
    c.kcSel = t.k_color_sel;
    c.kaSel = t.k_alpha_sel;
    c.texCoord = t.tex_coord;
    c.texMap = t.tex_map;
    c.channel = t.channel;
    c.rasSwap = t.ras_swap;
    c.texSwap = t.tex_swap;
    c.indStage = t.ind_stage;
    c.indFormat = t.ind_format;
    c.indBias = t.ind_bias;
    c.indAlphaSel = t.ind_alpha;
    c.indMtx = t.ind_matrix;
    c.indWrapS = t.ind_wrap_s;
    c.indWrapT = t.ind_wrap_t;
    c.indUtcLod = t.ind_lod_unmodified ? 1 : 0;
    c.indAddPrev = t.ind_add_prev ? 1 : 0;
    return c;
}

// Lays out the vertex by walking the attributes in ascending index and adding up their sizes. A
// direct attribute of three 4-byte components followed by a 16-bit index gets offsets 0 and 12,
// and the stride becomes 14.
void fill_attributes(ShaderConfig& sc, const RegisterState& s, uint32_t vertex_format) {
    uint8_t offset = 0;
    for (uint32_t i = 0; i <= kMaxAttr; ++i) {
        uint32_t t = s.vertex_descriptor[i];
        // An absent attribute takes no room in the vertex and keeps the default entry.
        if (t == 0) continue;
        const VertexAttrFormat& f = s.vertex_formats[vertex_format & 7][i];
        if (t > 3) {
            char name[24];
            log_fatal(kModuleGx, "populate_pipeline_config: Invalid vertex type {}", attr_type_name(t, name));
        }
        VertexAttrConfig& a = sc.attrs[i];
        a.type = static_cast<uint8_t>(t);
        a.count = static_cast<uint8_t>(comp_cnt_count(i, f.count));
        a.compType = static_cast<uint8_t>(f.type);
        a.offset = offset;
        a.frac = static_cast<uint8_t>(f.frac);
        a.nbt3 = (i == kAttrNrm && f.count == 2) ? 1 : 0;
        // Direct attributes keep zeros here, so the settings of an unused array do not enter the
        // key.
        a.arrayStride = 0;
        a.arrayLittleEndian = 0;
        if (t == 1) {
            offset = static_cast<uint8_t>(offset + a.count * comp_type_size(i, f.type));
        } else {
            // Type 2 is a one-byte index and type 3 a two-byte one. With nbt3 set the vertex
            // carries three indices, so a 16-bit index takes 6 bytes.
            uint32_t index_size = t == 2 ? 1 : 2;
            offset = static_cast<uint8_t>(offset + (a.nbt3 ? 3 * index_size : index_size));
            a.arrayStride = s.arrays[i].stride;
            a.arrayLittleEndian = s.arrays[i].little_endian;
        }
    }
    sc.vertexStride = offset;
}

// The opcodes are lines, line strips and points. The result must fit the two low bits of the
// flags.
uint32_t line_mode_of(uint32_t primitive) {
    switch (primitive) {
    case 0xA8: return 1;
    case 0xB0: return 2;
    case 0xB8: return 3;
    default: return 0;
    }
}

} // namespace

// Values from 4 up are formatted into the caller's buffer, so the result lives no longer than that
// buffer. The longest text, for a ten-digit value, has 22 characters and fits with its terminator.
const char* attr_type_name(uint32_t type, char (&buffer)[24]) {
    static constexpr const char* kNames[] = {"GX_NONE", "GX_DIRECT", "GX_INDEX8", "GX_INDEX16"};
    if (type < 4) return kNames[type];
    *fmt::format_to_n(buffer, sizeof(buffer) - 1, "GXAttrType({})", type).out = '\0';
    return buffer;
}

void populate_pipeline_config(PipelineConfig& out, uint32_t primitive, uint32_t vertex_format) {
    const RegisterState& s = register_state();
    PipelineConfig pc{};
    ShaderConfig& sc = pc.shaderConfig;

    sc.fogType = s.fog_type;
    uint32_t mode = line_mode_of(primitive);
    // Mode 2 with fog range adjustment gives 2 | 4 = 6.
    sc.flags = static_cast<uint8_t>(mode | (s.fog_range_enabled ? 4u : 0u));
    fill_attributes(sc, s, vertex_format);

    for (size_t i = 0; i < 4; ++i) {
        sc.tevSwapTables[i] = {s.swap_tables[i].red, s.swap_tables[i].green, s.swap_tables[i].blue,
                               s.swap_tables[i].alpha};
    }
    // The console always runs at least one stage (its register holds the count minus one); only
    // the initial state says 0, and then stage 0 runs as it stands.
    uint32_t stages = std::clamp<uint32_t>(s.num_tev_stages, 1, 16);
    for (uint32_t i = 0; i < stages; ++i) sc.tevStages[i] = to_stage(s.tev_stages[i]);
    sc.numTevStages = stages;

    uint32_t ind = std::min<uint32_t>(s.num_ind_stages, 4);
    for (uint32_t i = 0; i < ind; ++i) {
        const IndStage& st = s.ind_stages[i];
        sc.indStages[i] = {st.tex_coord, st.tex_map, st.scale_s, st.scale_t};
    }
    sc.numIndStages = ind;

    for (size_t i = 0; i < 4; ++i) {
        const ChannelControl& c = s.channels[i];
        ColorChannelConfig& cc = sc.colorChannels[i];
        cc.matSrc = c.mat_src;
        // With lighting off only the material source is copied; the other fields stay at their
        // defaults.
        if (c.enabled) {
            cc.ambSrc = c.amb_src;
            cc.diffuseFn = c.diff_fn;
            cc.attnFn = c.attn_fn;
            cc.lightingEnabled = 1;
        }
    }

    uint32_t gens = std::min<uint32_t>(s.num_tex_gens, 8);
    for (uint32_t i = 0; i < gens; ++i) {
        const TexGen& g = s.tex_gens[i];
        sc.texGens[i] = {g.type, g.source, g.matrix, g.post_matrix, g.normalize, g.emboss_source, {}};
    }

    const AlphaCompare& ac = s.alpha_compare;
    if (ac.comp0 != 7 || ac.comp1 != 7) sc.alphaCompare = {ac.comp0, ac.ref0, ac.op, ac.comp1, ac.ref1};

    // Lines and points have no facing, so they are never culled.
    pc.cullMode = mode != 0 ? 0 : s.cull_mode;
    pc.depthFunc = s.z_compare;
    pc.blendMode = s.blend_mode;
    pc.logicOp = s.logic_op;
    bool rgba6 = s.pixel_format == 1;
    // Only pixel format 1 stores destination alpha. For the others it reads as 1.0, so factor 6
    // (destination alpha) becomes 1 (one) and factor 7 (its inverse) becomes 0 (zero).
    auto factor = [rgba6](uint32_t f) -> uint32_t {
        if (rgba6) return f;
        if (f == 6) return 1;
        if (f == 7) return 0;
        return f;
    };
    pc.blendSrcFactor = factor(s.blend_src);
    pc.blendDstFactor = factor(s.blend_dst);
    pc.alphaUpdate = (rgba6 && s.alpha_update) ? 1 : 0;
    pc.dstAlpha = pc.alphaUpdate ? static_cast<uint32_t>(s.dst_alpha) : 0xFFFFFFFFu;
    // Tests the adjusted cull mode, so lines and points use the first bias pair. The clamp is
    // shared by both pairs.
    bool second = pc.cullMode == 1;
    pc.depthBias = second ? s.depth_bias[2] : s.depth_bias[0];
    pc.depthBiasSlope = second ? s.depth_bias[3] : s.depth_bias[1];
    pc.depthBiasClamp = s.depth_bias[4];
    pc.depthCompare = s.z_enable ? 1 : 0;
    pc.depthUpdate = s.z_update ? 1 : 0;
    pc.colorUpdate = s.color_update ? 1 : 0;
    pc.version = kConfigVersion;
    pc.marker = 1;
    std::memcpy(&out, &pc, sizeof(pc));
}

} // namespace vantor::gx
