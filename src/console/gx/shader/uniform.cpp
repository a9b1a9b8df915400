// The per-draw uniform block: fields in the order of the generated `struct Uniform`, each only
// when the shader information says the shader reads it.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "console/gx/register_state.h"
#include "console/gx/shader/config.h"
#include "console/gx/shader/runtime.h"
#include "console/gx/shader/shader_info.h"

namespace vantor::gx {
namespace {

// Appends bytes exactly as given and adds no padding. Callers therefore write in groups whose
// sizes are multiples of 16, which keeps the vectors and matrices that follow at the alignment a
// uniform block requires.
class Writer {
public:
    explicit Writer(std::vector<uint8_t>& out) : out_(out) {}
    void raw(const void* bytes, size_t size) {
        const auto* p = static_cast<const uint8_t*>(bytes);
        out_.insert(out_.end(), p, p + size);
    }
    void f32(float v) { raw(&v, 4); }
    void u32(uint32_t v) { raw(&v, 4); }
    void vec4(const Vec4& v) { raw(&v, 16); }
    void mat(const Mat3x4& m) { raw(m.data(), sizeof(m)); }

private:
    std::vector<uint8_t>& out_;
};

float tex_offset_value(uint32_t setting) {
    static constexpr float kValues[] = {0.f, 1.f / 16, 1.f / 8, 1.f / 4, 1.f / 2, 1.f};
    // Settings past the table count as no offset; setting 2 gives 1/8.
    return setting < 6 ? kValues[setting] : 0.f;
}

// Writes 16 bytes, the difference between the 80 and 96 byte starts in build_shader_info. Sizes
// are in sixths, so a width of 12 becomes 2.0, and bit i of the mask says whether coordinate i is
// offset.
void write_line_fields(Writer& w, const RegisterState& s, uint32_t mode) {
    bool points = mode == 3;
    w.f32(float(points ? s.point_size : s.line_width) / 6.0f);
    w.f32(points ? 1.0f : (s.half_aspect ? 0.5f : 1.0f));
    w.f32(tex_offset_value(points ? s.point_tex_offset : s.line_tex_offset));
    uint32_t mask = 0;
    for (uint32_t i = 0; i < 8; ++i) {
        const TexCoordScale& t = s.tex_coord_scales[i];
        if (points ? t.point_offset : t.line_offset) mask |= 1u << i;
    }
    w.u32(mask);
}

void write_fog(Writer& w, const RegisterState& s) {
    w.vec4(s.fog_color);
    w.f32(s.fog_a);
    w.f32(s.fog_b);
    w.f32(s.fog_c);
    const auto& gv = s.gx_viewport;
    const auto& tv = s.target_viewport;
    // Maps the centre from viewport pixels to the range -1 to 1, then adds the target viewport's
    // own shift. With a left edge of 0 and a width of 640, centre 480 gives 0.5 before the shift.
    // The lower bound of 1 prevents division by zero.
    w.f32(2.0f * (float(s.fog_range_center) - gv[0]) / std::max(1.0f, gv[2]) - 1.0f +
          2.0f * (tv[0] / std::max(1.0f, tv[2])));
    std::array<float, 12> k{};
    for (size_t i = 0; i < 5; ++i) {
        // The two values of each pair change places, and 64 stands for 1.0.
        k[2 * i] = float(s.fog_range_values[2 * i + 1]) / 64.0f;
        k[2 * i + 1] = float(s.fog_range_values[2 * i]) / 64.0f;
    }
    // Ten values leave the third group of four half empty; repeating the last one fills it to 48
    // bytes.
    k[10] = k[11] = k[9];
    w.raw(k.data(), sizeof(k));
}

void write_size_bias(Writer& w, const RegisterState& s, uint32_t n) {
    const TextureMap& map = s.texture_maps[n];
    BoundTextureInfo bound = runtime().bound_texture(n);
    bool loaded = map.image0 != 0xFFFFFFFFu;
    // The size recorded with the binding wins over the register, which holds size minus one in ten
    // bits: 255 means 256. With neither, the size is 0.
    float width = bound.bind_width ? float(bound.bind_width) : loaded ? float((map.image0 & 0x3FF) + 1) : 0.f;
    float height = bound.bind_height ? float(bound.bind_height)
                   : loaded          ? float(((map.image0 >> 10) & 0x3FF) + 1)
                                     : 0.f;
    // The bias is a signed byte in steps of 1/32, so 0xF0 is -16 and gives -0.5. Without the
    // signed cast it would come out as 7.5.
    float bias = float(static_cast<int8_t>((map.mode0 >> 9) & 0xFF)) / 32.0f;
    if (bound.bound && bound.arbitrary_mips) {
        const auto& gv = s.gx_viewport;
        const auto& tv = s.target_viewport;
        float sx = tv[2] / std::max(1.0f, gv[2]);
        float sy = tv[3] / std::max(1.0f, gv[3]);
        float ratio = float(bound.width) / std::max(1.0f, width);
        // Corrects the level for the render scale relative to the texture's own scale. A target
        // twice the console size adds log2(2 / 1) = 1 for a texture at its recorded width, and 0
        // for one twice as wide.
        bias += std::log2(std::min(sy, sx) / std::max(0.001f, ratio));
    }
    w.f32(width);
    w.f32(height);
    w.f32(bias);
    w.f32(0);
}

} // namespace

// Appends without clearing. The info must have been built from this same config, because the
// channel tests below ask the config again and have to agree with the size already counted.
void write_uniform_data(std::vector<uint8_t>& buffer, const ShaderInfo& info, const ShaderConfig& config) {
    buffer.reserve(buffer.size() + info.uniformSize);
    const RegisterState& s = register_state();
    Writer w(buffer);
    w.f32(s.target_viewport[2]);
    w.f32(s.target_viewport[3]);
    w.f32(s.gx_viewport[2]);
    w.f32(s.gx_viewport[3]);
    uint32_t mode = (info.flags >> 2) & 3u;
    if (mode != 0) write_line_fields(w, s, mode);

    std::array<float, 16> proj = s.projection;
    // Flips the third group of four in a copy, so the register state keeps its own sign.
    for (size_t i = 8; i < 12; ++i) proj[i] = -proj[i];
    w.raw(proj.data(), sizeof(proj));
    // Positions and normals sit in one record but form separate arrays in the block, with the
    // texture matrices between them, hence two passes over the same records.
    for (const PosNrmMatrix& m : s.pos_nrm_matrices) w.mat(m.pos);
    for (const Mat3x4& m : s.texture_matrices) w.mat(m);
    for (const PosNrmMatrix& m : s.pos_nrm_matrices) w.mat(m.nrm);

    for (uint32_t r = 0; r < 4; ++r) {
        if (has_bit(info.loadsTevReg, r)) w.vec4(s.tev_colors[r]);
    }
    if (info.flags & 2) {
        w.raw(s.lights.data(), sizeof(s.lights));
        for (const ChannelColors& c : s.channel_colors) w.u32(c.light_mask);
    }
    for (uint32_t j = 0; j < 2; ++j) {
        if (!has_bit(info.sampledColorChannels, j)) continue;
        // The order within a pair is colour ambient, colour material, alpha ambient, alpha
        // material; an absent field takes no space.
        for (bool alpha : {false, true}) {
            const ChannelColors& colors = s.channel_colors[j + (alpha ? 2 : 0)];
            if (channel_has_ambient(config, j, alpha)) w.vec4(colors.ambient);
            if (channel_has_material(config, j, alpha)) w.vec4(colors.material);
        }
    }
    for (uint32_t k = 0; k < 4; ++k) {
        if (has_bit(info.sampledKColors, k)) w.vec4(s.tev_konst[k]);
    }
    if (info.usesPTTexMtx != 0) {
        // One used slot brings in all the matrices, so each stays at its fixed index.
        for (const Mat3x4& m : s.post_matrices) w.mat(m);
    }
    if (info.flags & 1) write_fog(w, s);
    for (const TexCoordScale& t : s.tex_coord_scales) {
        // The stored scale is size minus one: 255 becomes 256.
        w.f32(float(t.scale_s) + 1.0f);
        w.f32(float(t.scale_t) + 1.0f);
        w.f32(0);
        w.f32(0);
    }
    if (info.usesIndMtx != 0) {
        for (const IndMatrix& m : s.ind_matrices) {
            w.raw(m.m.data(), 4 * sizeof(float));
            w.f32(m.m[4]);
            w.f32(m.m[5]);
            // The exponent becomes a factor, so -1 gives 0.5; with the closing zero each matrix
            // takes 32 bytes.
            w.f32(std::ldexp(1.0f, m.scale_exp));
            w.f32(0);
        }
    }
    // Unused maps leave no gap, so an entry's position depends on how many lower maps are sampled.
    for (uint32_t n = 0; n < 8; ++n) {
        if (has_bit(info.sampledTextures, n)) write_size_bias(w, s, n);
    }
}

BufferRange build_uniform(const ShaderInfo& info, const ShaderConfig& config) {
    // Keeps its capacity between draws. The next call on this thread overwrites it, so the runtime
    // must have taken the bytes by then.
    thread_local std::vector<uint8_t> buffer;
    buffer.clear();
    write_uniform_data(buffer, info, config);
    return runtime().push_uniform(buffer.data(), static_cast<uint32_t>(buffer.size()));
}

} // namespace vantor::gx
