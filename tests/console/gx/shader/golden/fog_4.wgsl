enable chromium_experimental_immediate;
// prelude

struct Fog {
    color: vec4f,
    a: f32,
    b: f32,
    c: f32,
    range_center: f32,
    range_k: array<vec4f, 3>,
}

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
    proj: mat4x4f,
    postex_mtx: array<mat3x4f, 20>,
    nrm_mtx: array<mat3x4f, 10>,
    fog: Fog,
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
    @builtin(vertex_index) vidx: u32
) -> VertexOutput {
    var out: VertexOutput;
    let in_pnmtxidx = imm.current_pnmtx;
    let in_pos = fetch_f32_3(&vbuf, imm.vtx_start + vidx * 16u + 0u, false);
    let in_clr0 = fetch_rgba8(&vbuf, imm.vtx_start + vidx * 16u + 12u, false);
    let mv_pos = vec4f(in_pos, 1.0) * ubuf.postex_mtx[in_pnmtxidx];
    out.pos = vec4f(mv_pos, 1.0) * ubuf.proj;
    let nrm_tmp = vec4f(vec3f(1.0, 0.0, 0.0), 0.0) * ubuf.nrm_mtx[in_pnmtxidx];
    let mv_nrm = select(nrm_tmp, normalize(nrm_tmp), dot(nrm_tmp, nrm_tmp) > 1e-10);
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
    // Perspective fog
    var fogBase = ubuf.fog.a / (ubuf.fog.b - (1.0 - in.pos.z));
    var fogF = clamp(fogBase - ubuf.fog.c, 0.0, 1.0);
    var fogZ = 1.0 - exp2(-8.0 * fogF);
    prev = vec4f(mix(prev.rgb, ubuf.fog.color.rgb, clamp(fogZ, 0.0, 1.0)), prev.a);
    return prev;
}
