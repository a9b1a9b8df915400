enable chromium_experimental_immediate;
// prelude

struct Immediate {
    vtx_start: u32,
    current_pnmtx: u32,
    fog_range_base: u32,
    _pad: u32,
    array_start0: vec4u,
    array_start1: vec4u,
    array_start2: vec4u,
};
var<immediate> imm: Immediate;

struct Uniform {
    render_viewport_size: vec2f,
    logical_viewport_size: vec2f,
    line_width: f32,
    line_aspect_y: f32,
    line_tex_offset: f32,
    line_texcoord_mask: u32,
    proj: mat4x4f,
    postex_mtx: array<mat3x4f, 20>,
    nrm_mtx: array<mat3x4f, 10>,
    texcoord_scale: array<vec4f, 8>,
};

@group(0) @binding(0)
var<storage, read> vbuf: array<u32>;
@group(0) @binding(1)
var<storage, read> abuf: array<u32>;
@group(1) @binding(0)
var<uniform> ubuf: Uniform;

struct VertexOutput {
    @builtin(position) pos: vec4f,
    @location(0) cc0: vec4f,
};

@vertex
fn vs_main(
    @builtin(vertex_index) vidx: u32,
    @builtin(instance_index) iidx: u32
) -> VertexOutput {
    var out: VertexOutput;
    let in_vidx = iidx;
    let in_pos = fetch_f32_3(&vbuf, imm.vtx_start + in_vidx * 17u + 0u, false);
    let in_pnmtxidx = (raw_fetch_u8_1(&vbuf, imm.vtx_start + in_vidx * 17u + 16u) / 3u);
    let mv_pos = vec4f(in_pos, 1.0) * ubuf.postex_mtx[in_pnmtxidx];
    let in_clr0 = fetch_rgba8(&vbuf, imm.vtx_start + in_vidx * 17u + 12u, false);
    let nrm_tmp = vec4f(vec3f(1.0, 0.0, 0.0), 0.0) * ubuf.nrm_mtx[in_pnmtxidx];
    let mv_nrm = select(nrm_tmp, normalize(nrm_tmp), dot(nrm_tmp, nrm_tmp) > 1e-10);
    let viewport_scale = ubuf.render_viewport_size / max(ubuf.logical_viewport_size, vec2f(1.0));
    let clip = vec4f(mv_pos, 1.0) * ubuf.proj;
    let point_size = ubuf.line_width * min(viewport_scale.x, viewport_scale.y);
    let x_sign = select(-1.0, 1.0, (vidx & 1u) != 0u);
    let y_sign = select(-1.0, 1.0, vidx >= 2u);
    let offset_px = vec2f(x_sign, y_sign) * (point_size / 2.0);
    let offset_ndc = (offset_px * 2.0) / ubuf.render_viewport_size;
    out.pos = vec4f(clip.xy + offset_ndc * clip.w, clip.zw);
    out.cc0 = in_clr0;
    out.cc0.a = in_clr0.a;
    return out;
}

@fragment
fn fs_main(in: VertexOutput) -> @location(0) vec4f {
    var prev: vec4f;
    var rast0 = in.cc0;
    // TEV stage 0
    prev = vec4f(clamp(((mix(vec3f(vec3f(0.0)), vec3f(vec3f(0.0)), vec3f(vec3f(0.0))) + rast0.rgb)), vec3f(0.0), vec3f(1.0)), prev.a);
    prev.a = clamp(((mix(0.0, 0.0, 0.0) + rast0.a)), 0.0, 1.0);
    return prev;
}
