// Vertex pulling and the first half of the vertex stage: positions, normals, wide lines and points.
#include "console/gx/shader/wgsl_builder.h"

namespace vantor::gfx::gx {
namespace {

// Size in bytes of one component, used to step over whole vectors in attr_load_nbt_slice.
uint32_t component_size(uint32_t type) {
    switch (type) {
    case 0:
    case 1: return 1;
    case 2:
    case 3: return 2;
    case 4: return 4;
    default: fail("comp_type_size: Unsupported component type {}", type);
    }
}

const char* bool_text(bool v) { return v ? "true" : "false"; }

} // namespace

// Builds the WGSL text of an attribute's byte offset. Types 2 and 3 read an index from vbuf and
// locate the element in abuf; other types hold the data in the vertex itself. extra_index moves
// the place the index is read from, extra_element the place inside the element, both in bytes.
AttrAddress attr_address(const VertexAttrConfig& r, uint32_t attr, const std::string& vidx, uint32_t stride,
                         uint32_t extra_index, uint32_t extra_element) {
    AttrAddress a;
    // Attributes 9 to 20 share the twelve lanes of array_start0 to array_start2. Attribute 14
    // gives 5 / 4 = 1 and 5 % 4 = 1, so array_start1.y.
    std::string start = attr >= kAttrPos ? fmt::format("imm.array_start{}.{}", (attr - 9) / 4, "xyzw"[(attr - 9) % 4])
                                         : std::string("0u");
    if (r.type == 2) {
        a.offset = fmt::format("{} + raw_fetch_u8_1(&vbuf, imm.vtx_start + {} * {}u + {}u) * {}u + {}u", start, vidx,
                               stride, r.offset + extra_index, r.arrayStride, extra_element);
        a.buffer = "abuf";
        a.little_endian = r.arrayLittleEndian != 0;
    } else if (r.type == 3) {
        // The 16-bit index is read as big-endian whatever the array's own byte order is;
        // arrayLittleEndian applies only to the element data.
        a.offset = fmt::format("{} + raw_fetch_u16_1(&vbuf, imm.vtx_start + {} * {}u + {}u, false) * {}u + {}u", start,
                               vidx, stride, r.offset + extra_index, r.arrayStride, extra_element);
        a.buffer = "abuf";
        a.little_endian = r.arrayLittleEndian != 0;
    } else {
        // Direct data has no separate index, so both extras shift the same address. With stride 20
        // and offset 8 the text is "imm.vtx_start + vidx * 20u + 8u".
        a.offset = fmt::format("imm.vtx_start + {} * {}u + {}u", vidx, stride, r.offset + extra_index + extra_element);
    }
    return a;
}

// Returns a WGSL expression that yields a scalar or vector of r.count floats, scaled by r.frac for
// the integer types. The count becomes part of the helper's name, so it must be one the prelude
// defines.
std::string fetch_attr(const VertexAttrConfig& r, const char* buffer, const std::string& o, bool le) {
    const char* l = bool_text(le);
    uint32_t n = r.count;
    switch (r.compType) {
    case 0: return fmt::format("fetch_u8_{}(&{}, {}, {}, {})", n, buffer, o, r.frac, l);
    case 1: return fmt::format("fetch_s8_{}(&{}, {}, {}, {})", n, buffer, o, r.frac, l);
    case 2:
    case 3: {
        const char* p = r.compType == 2 ? "fetch_u16" : "fetch_s16";
        // The offset text is a plain sum, so appending "+ 2u" needs no parentheses. Two and three
        // components are assembled from single fetches 2 bytes apart; other counts use the vector
        // helper.
        auto one = [&](uint32_t add) {
            return fmt::format("{}_1(&{}, {} + {}u, {}u, {})", p, buffer, o, add, r.frac, l);
        };
        if (n == 2) return fmt::format("vec2f({}, {})", one(0), one(2));
        if (n == 3) return fmt::format("vec3f({}, {}, {})", one(0), one(2), one(4));
        return fmt::format("{}_{}(&{}, {}, {}u, {})", p, n, buffer, o, r.frac, l);
    }
    case 4: return fmt::format("fetch_f32_{}(&{}, {}, {})", n, buffer, o, l);
    // Takes four bytes as they lie in memory, the first one becoming x, so no byte order is
    // applied.
    case 5: return fmt::format("unpack4x8unorm(load_u32_raw(&{}, {}))", buffer, o);
    default: fail("fetch_attr: Unimplemented {}", r.compType);
    }
}

std::string fetch_color_attr(const VertexAttrConfig& r, const char* buffer, const std::string& o, bool le) {
    static constexpr const char* kFns[] = {"fetch_rgb565", "fetch_rgb8",  "fetch_rgbx8",
                                           "fetch_rgba4",  "fetch_rgba6", "fetch_rgba8"};
    // Colour types have their own numbering: 0 is rgb565 here but an unsigned byte in fetch_attr.
    // The check also keeps the table index in range.
    if (r.compType > 5) fail("fetch_color_attr: Unimplemented {}", r.compType);
    return fmt::format("{}(&{}, {}, {})", kFns[r.compType], buffer, o, bool_text(le));
}

// Gives the name that build_vertex_part_one declares for a present attribute, or a constant
// expression for an absent one, so callers can paste the result either way. An absent texture
// matrix index (attributes 1 to 8) has no substitute and ends in fail.
std::string attr_var_name(const ShaderConfig& c, uint32_t attr) {
    if (attr > 20) fail("unhandled vtx attr {}", attr);
    if (c.attrs[attr].type != 0) {
        if (attr == kAttrPnMtx) return "in_pnmtxidx";
        if (attr < kAttrPos) return fmt::format("in_texmtxidx{}", attr - 1);
        if (attr == kAttrPos) return "in_pos";
        if (attr == kAttrNrm) return "in_nrm";
        if (attr < kAttrTex0) return fmt::format("in_clr{}", attr - kAttrClr0);
        return fmt::format("in_tex{}_uv", attr - kAttrTex0);
    }
    // Used directly as an array index, so this value has to be a matrix slot already, unlike the
    // per-vertex index that attr_load divides by 3.
    if (attr == kAttrPnMtx) return "imm.current_pnmtx";
    // Missing positions and texture coordinates read as zero, as missing colours do.
    if (attr == kAttrPos) return "vec3f(0.0, 0.0, 0.0)";
    if (attr == kAttrNrm) return "vec3f(1.0, 0.0, 0.0)";
    if (attr == kAttrClr0 || attr == kAttrClr0 + 1) return "vec4f(0.0, 0.0, 0.0, 0.0)";
    if (attr >= kAttrTex0) return "vec2f(0.0, 0.0)";
    fail("unmapped vtx attr {}", attr);
}

// Returns the expression that reads one attribute for the vertex named by vidx. An absent
// attribute yields its constant, which lets the line and point paths load positions and matrix
// indices without checking first.
std::string attr_load(const ShaderConfig& c, uint32_t attr, const std::string& vidx) {
    if (attr > 20) fail("attr_load: Unimplemented {}", attr);
    // A copy, because the normal case below lowers the count.
    VertexAttrConfig r = c.attrs[attr];
    if (r.type == 0) return attr_var_name(c, attr);
    AttrAddress a = attr_address(r, attr, vidx, c.vertexStride, 0, 0);
    // The stored index counts in steps of 3 per matrix, so 9 means slot 3. Texture matrix indices
    // on the next line stay undivided, as tex_gen divides them itself.
    if (attr == kAttrPnMtx) return fmt::format("(raw_fetch_u8_1(&{}, {}) / 3u)", a.buffer, a.offset);
    if (attr < kAttrPos) return fmt::format("raw_fetch_u8_1(&{}, {})", a.buffer, a.offset);
    if (attr == kAttrPos) {
        std::string v = fetch_attr(r, a.buffer, a.offset, a.little_endian);
        return r.count == 2 ? fmt::format("vec3f({}, 0.0)", v) : v;
    }
    if (attr == kAttrNrm) {
        // A normal entry of nine components holds three vectors; the first is the normal, and
        // attr_load_nbt_slice reads the others.
        if (r.count > 3) r.count = 3;
        return fetch_attr(r, a.buffer, a.offset, a.little_endian);
    }
    if (attr < kAttrTex0) return fetch_color_attr(r, a.buffer, a.offset, a.little_endian);
    std::string v = fetch_attr(r, a.buffer, a.offset, a.little_endian);
    return r.count == 1 ? fmt::format("vec2f({}, 0.0)", v) : v;
}

std::string attr_load_nbt_slice(const ShaderConfig& c, uint32_t slice, const std::string& vidx) {
    VertexAttrConfig r = c.attrs[kAttrNrm];
    // Without normal-binormal-tangent data the vectors read as zero.
    if (r.type == 0 || r.count != 9) return "vec3f(0.0, 0.0, 0.0)";
    // Bytes to skip inside the element: for 2-byte components, slice 2 starts at 2 * 2 * 3 = 12.
    uint32_t element = component_size(r.compType) * slice * 3;
    // With nbt3 each vector has its own index, so the index position moves by one byte or two
    // bytes per slice. The element offset above still applies as well.
    uint32_t index = r.nbt3 ? (r.type == 2 ? slice : r.type == 3 ? 2 * slice : 0) : 0;
    AttrAddress a = attr_address(r, kAttrNrm, vidx, c.vertexStride, index, element);
    r.count = 3;
    return fetch_attr(r, a.buffer, a.offset, a.little_endian);
}

// Declares what part two relies on (in_ variables, mv_pos, mv_nrm) and writes out.pos. Mode 0
// pulls one vertex per vidx. In the other modes each instance is a point or a line segment, and
// vidx 0 to 3 selects a corner of the quad drawn for it.
void build_vertex_part_one(Builder& b) {
    const ShaderConfig& c = b.c;
    std::string& o = b.vs_part_one;
    bool lines = b.line_mode == 1 || b.line_mode == 2;
    if (b.line_mode != 0) b.vs_params = ",\n    @builtin(instance_index) iidx: u32";
    if (b.line_mode == 3) {
        Builder::line(o, "let in_vidx = iidx;");
        Builder::line(o, "let in_pos = {};", attr_load(c, kAttrPos, "in_vidx"));
        Builder::line(o, "let in_pnmtxidx = {};", attr_load(c, kAttrPnMtx, "in_vidx"));
        Builder::line(o, "let mv_pos = vec4f(in_pos, 1.0) * ubuf.postex_mtx[in_pnmtxidx];");
    } else if (lines) {
        Builder::line(o, "let use_b = vidx >= 2u;");
        // Mode 1 takes separate vertex pairs and mode 2 a connected strip: instance 3 uses
        // vertices 6 and 7 in mode 1, but 3 and 4 in mode 2.
        Builder::line(o, "let vidx_a = iidx * {}u;", b.line_mode == 1 ? 2 : 1);
        Builder::line(o, "let vidx_b = vidx_a + 1u;");
        Builder::line(o, "let in_vidx = select(vidx_a, vidx_b, use_b);");
        // Each corner loads both ends, since the line's direction is needed whichever end the
        // corner belongs to.
        Builder::line(o, "let pos_a = {};", attr_load(c, kAttrPos, "vidx_a"));
        Builder::line(o, "let pos_b = {};", attr_load(c, kAttrPos, "vidx_b"));
        Builder::line(o, "let in_pos = select(pos_a, pos_b, use_b);");
        Builder::line(o, "let pnmtxidx_a = {};", attr_load(c, kAttrPnMtx, "vidx_a"));
        Builder::line(o, "let pnmtxidx_b = {};", attr_load(c, kAttrPnMtx, "vidx_b"));
        Builder::line(o, "let in_pnmtxidx = select(pnmtxidx_a, pnmtxidx_b, use_b);");
        Builder::line(o, "let mv_pos_a = vec4f(pos_a, 1.0) * ubuf.postex_mtx[pnmtxidx_a];");
        Builder::line(o, "let mv_pos_b = vec4f(pos_b, 1.0) * ubuf.postex_mtx[pnmtxidx_b];");
        Builder::line(o, "let mv_pos = select(mv_pos_a, mv_pos_b, use_b);");
    } else if (c.attrs[kAttrPnMtx].type == 0) {
        // Gives later lines a single name for the matrix slot; when the attribute is present, the
        // loop below declares it instead.
        Builder::line(o, "let in_pnmtxidx = imm.current_pnmtx;");
    }

    const char* vidx = b.line_mode != 0 ? "in_vidx" : "vidx";
    for (uint32_t a = 0; a <= 20; ++a) {
        if (c.attrs[a].type == 0) continue;
        // The line and point paths have already declared these two, and WGSL does not allow a
        // second let of the same name in one scope.
        if (b.line_mode != 0 && (a == kAttrPnMtx || a == kAttrPos)) continue;
        Builder::line(o, "let {} = {};", attr_var_name(c, a), attr_load(c, a, vidx));
    }

    bool binormal = false, tangent = false;
    for (uint32_t l = 0; l < 8; ++l) {
        if (!has_bit(b.info.sampledTexCoords, l)) continue;
        const auto& g = c.texGens[l];
        // Same conditions under which tex_gen and source_vector refer to in_binrm and in_tangent;
        // bump types need both.
        binormal |= g.src == 2 || is_bump(g.type);
        tangent |= g.src == 3 || is_bump(g.type);
    }
    if (binormal) Builder::line(o, "let in_binrm = {};", attr_load_nbt_slice(c, 1, vidx));
    if (tangent) Builder::line(o, "let in_tangent = {};", attr_load_nbt_slice(c, 2, vidx));

    if (b.line_mode == 0) {
        Builder::line(o, "let mv_pos = vec4f({}, 1.0) * ubuf.postex_mtx[in_pnmtxidx];", attr_var_name(c, kAttrPos));
        Builder::line(o, "out.pos = vec4f(mv_pos, 1.0) * ubuf.proj;");
    }
    // The zero w keeps any translation in the matrix out of the normal.
    Builder::line(o, "let nrm_tmp = vec4f({}, 0.0) * ubuf.nrm_mtx[in_pnmtxidx];", attr_var_name(c, kAttrNrm));
    // A normal of almost no length is passed through as it is, because normalising a zero vector
    // gives no usable result.
    Builder::line(o, "let mv_nrm = select(nrm_tmp, normalize(nrm_tmp), dot(nrm_tmp, nrm_tmp) > 1e-10);");
    if (b.normal_target != -1 && c.attrs[kAttrNrm].type != 0) {
        b.normal_varying = true;
        b.varyings += fmt::format("\n    @location({}) mv_nrm: vec3f,", b.take_location());
        Builder::line(o, "out.mv_nrm = mv_nrm;");
    }

    if (b.line_mode == 0) return;
    // Converts logical pixels to rendered ones: 1280 over 640 gives 2. The max keeps the divisor
    // at 1 or more, and taking the smaller axis below keeps points square.
    Builder::line(o, "let viewport_scale = ubuf.render_viewport_size / max(ubuf.logical_viewport_size, vec2f(1.0));");
    if (b.line_mode == 3) {
        Builder::line(o, "let clip = vec4f(mv_pos, 1.0) * ubuf.proj;");
        Builder::line(o, "let point_size = ubuf.line_width * min(viewport_scale.x, viewport_scale.y);");
        Builder::line(o, "let x_sign = select(-1.0, 1.0, (vidx & 1u) != 0u);");
        Builder::line(o, "let y_sign = select(-1.0, 1.0, vidx >= 2u);");
        Builder::line(o, "let offset_px = vec2f(x_sign, y_sign) * (point_size / 2.0);");
        // Normalised device coordinates span 2 units across the viewport, hence the factor 2: 4
        // pixels of 640 make 0.0125. Multiplying by clip.w next cancels the later perspective
        // division, so the size on screen does not depend on depth.
        Builder::line(o, "let offset_ndc = (offset_px * 2.0) / ubuf.render_viewport_size;");
        Builder::line(o, "out.pos = vec4f(clip.xy + offset_ndc * clip.w, clip.zw);");
        return;
    }
    Builder::line(o, "let clip_a = vec4f(mv_pos_a, 1.0) * ubuf.proj;");
    Builder::line(o, "let clip_b = vec4f(mv_pos_b, 1.0) * ubuf.proj;");
    Builder::line(o, "let ndc_a = clip_a.xy / clip_a.w;");
    Builder::line(o, "let ndc_b = clip_b.xy / clip_b.w;");
    // The direction is measured in pixels rather than device coordinates, so the perpendicular is
    // still at a right angle when the viewport is not square.
    Builder::line(o, "let delta_px = (ndc_b - ndc_a) / 2.0 * ubuf.render_viewport_size;");
    // Ends that fall on the same pixel position have no direction, so the x axis stands in.
    Builder::line(o, "let dir_px = select(vec2f(1.0, 0.0), normalize(delta_px), dot(delta_px, delta_px) > 1e-10);");
    Builder::line(o, "let perp_px = vec2f(-dir_px.y, dir_px.x);");
    Builder::line(o, "let line_width = ubuf.line_width * min(viewport_scale.x, viewport_scale.y);");
    // Half the width goes to each side, with bit 0 of vidx choosing the side.
    Builder::line(o, "let offset_px = perp_px * (line_width / 2.0) * select(-1.0, 1.0, (vidx & 1u) != 0u);");
    Builder::line(o, "let offset_ndc = (offset_px * 2.0) / ubuf.render_viewport_size;");
    // Depth and w come from the corner's own end, so both still interpolate along the line.
    Builder::line(o, "let clip_base = select(clip_a, clip_b, use_b);");
    Builder::line(o, "out.pos = vec4f(clip_base.xy + offset_ndc * clip_base.w, clip_base.zw);");
}

} // namespace vantor::gfx::gx
