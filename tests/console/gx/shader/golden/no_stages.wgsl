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
    return out;
}

@fragment
fn fs_main(in: VertexOutput) -> @location(0) vec4f {
    var prev: vec4f;
    return prev;
}
