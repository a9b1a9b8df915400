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
    let use_b = vidx >= 2u;
    let vidx_a = iidx * 2u;
    let vidx_b = vidx_a + 1u;
    let in_vidx = select(vidx_a, vidx_b, use_b);
    let pos_a = fetch_f32_3(&vbuf, imm.vtx_start + vidx_a * 16u + 0u, false);
    let pos_b = fetch_f32_3(&vbuf, imm.vtx_start + vidx_b * 16u + 0u, false);
    let in_pos = select(pos_a, pos_b, use_b);
    let pnmtxidx_a = imm.current_pnmtx;
    let pnmtxidx_b = imm.current_pnmtx;
    let in_pnmtxidx = select(pnmtxidx_a, pnmtxidx_b, use_b);
    let mv_pos_a = vec4f(pos_a, 1.0) * ubuf.postex_mtx[pnmtxidx_a];
    let mv_pos_b = vec4f(pos_b, 1.0) * ubuf.postex_mtx[pnmtxidx_b];
    let mv_pos = select(mv_pos_a, mv_pos_b, use_b);
    let in_clr0 = fetch_rgba8(&vbuf, imm.vtx_start + in_vidx * 16u + 12u, false);
    let nrm_tmp = vec4f(vec3f(1.0, 0.0, 0.0), 0.0) * ubuf.nrm_mtx[in_pnmtxidx];
    let mv_nrm = select(nrm_tmp, normalize(nrm_tmp), dot(nrm_tmp, nrm_tmp) > 1e-10);
    let viewport_scale = ubuf.render_viewport_size / max(ubuf.logical_viewport_size, vec2f(1.0));
    let clip_a = vec4f(mv_pos_a, 1.0) * ubuf.proj;
    let clip_b = vec4f(mv_pos_b, 1.0) * ubuf.proj;
    let ndc_a = clip_a.xy / clip_a.w;
    let ndc_b = clip_b.xy / clip_b.w;
    let delta_px = (ndc_b - ndc_a) / 2.0 * ubuf.render_viewport_size;
    let dir_px = select(vec2f(1.0, 0.0), normalize(delta_px), dot(delta_px, delta_px) > 1e-10);
    let perp_px = vec2f(-dir_px.y, dir_px.x);
    let line_width = ubuf.line_width * min(viewport_scale.x, viewport_scale.y);
    let offset_px = perp_px * (line_width / 2.0) * select(-1.0, 1.0, (vidx & 1u) != 0u);
    let offset_ndc = (offset_px * 2.0) / ubuf.render_viewport_size;
    let clip_base = select(clip_a, clip_b, use_b);
    out.pos = vec4f(clip_base.xy + offset_ndc * clip_base.w, clip_base.zw);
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
