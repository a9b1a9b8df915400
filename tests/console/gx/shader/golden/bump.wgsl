enable chromium_experimental_immediate;
// prelude

struct Light {
    pos: vec3f,
    dir: vec3f,
    color: vec4f,
    cos_att: vec3f,
    dist_att: vec3f,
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
    lights: array<Light, 8>,
    lightState0: u32,
    lightState1: u32,
    lightState0a: u32,
    lightState1a: u32,
    texcoord_scale: array<vec4f, 8>,
    tex0_size_bias: vec4f,
};

@group(0) @binding(0)
var<storage, read> vbuf: array<u32>;
@group(0) @binding(1)
var<storage, read> abuf: array<u32>;
@group(1) @binding(0)
var<uniform> ubuf: Uniform;
@group(2) @binding(0)
var tex0: texture_2d<f32>;
@group(2) @binding(1)
var tex0_samp: sampler;

struct VertexOutput {
    @builtin(position) pos: vec4f,
    @location(0) cc0: vec4f,
    @location(1) tex0_uv: vec2f,
    @location(2) tex1_uv: vec2f,
};

@vertex
fn vs_main(
    @builtin(vertex_index) vidx: u32
) -> VertexOutput {
    var out: VertexOutput;
    let in_pnmtxidx = imm.current_pnmtx;
    let in_pos = fetch_f32_3(&vbuf, imm.vtx_start + vidx * 60u + 0u, false);
    let in_nrm = fetch_f32_3(&vbuf, imm.vtx_start + vidx * 60u + 24u, false);
    let in_clr0 = fetch_rgba8(&vbuf, imm.vtx_start + vidx * 60u + 12u, false);
    let in_tex0_uv = fetch_f32_2(&vbuf, imm.vtx_start + vidx * 60u + 16u, false);
    let in_binrm = fetch_f32_3(&vbuf, imm.vtx_start + vidx * 60u + 36u, false);
    let in_tangent = fetch_f32_3(&vbuf, imm.vtx_start + vidx * 60u + 48u, false);
    let mv_pos = vec4f(in_pos, 1.0) * ubuf.postex_mtx[in_pnmtxidx];
    out.pos = vec4f(mv_pos, 1.0) * ubuf.proj;
    let nrm_tmp = vec4f(in_nrm, 0.0) * ubuf.nrm_mtx[in_pnmtxidx];
    let mv_nrm = select(nrm_tmp, normalize(nrm_tmp), dot(nrm_tmp, nrm_tmp) > 1e-10);
    out.cc0 = in_clr0;
    out.cc0.a = in_clr0.a;
    var tc0 = vec4f(in_tex0_uv, 1.0, 1.0);
    var tc0_tmp = tc0.xyz;
    tc0_tmp.z = 1.0f;
    var tc0_proj = tc0_tmp;
    out.tex0_uv = tc0_proj.xy;
    let bump_ldir1 = normalize(ubuf.lights[1].pos - mv_pos);
    let bump_tan1 = vec4f(in_tangent, 0.0) * ubuf.nrm_mtx[in_pnmtxidx];
    let bump_bin1 = vec4f(in_binrm, 0.0) * ubuf.nrm_mtx[in_pnmtxidx];
    out.tex1_uv = tc0_proj.xy + vec2f(dot(bump_ldir1, bump_tan1), dot(bump_ldir1, bump_bin1));
    return out;
}

@fragment
fn fs_main(in: VertexOutput) -> @location(0) vec4f {
    var prev: vec4f;
    var rast0 = in.cc0;
    var tex0_uv = in.tex0_uv.xy;
    var tex1_uv = in.tex1_uv.xy;
    var sampled0 = textureSampleBias(tex0, tex0_samp, tex0_uv, ubuf.tex0_size_bias.z);
    var sampled1 = textureSampleBias(tex0, tex0_samp, tex1_uv, ubuf.tex0_size_bias.z);
    // TEV stage 0
    prev = vec4f(clamp(((mix(vec3f(vec3f(0.0)), vec3f(sampled0.rgb), vec3f(rast0.rgb)) + vec3f(0.0))), vec3f(0.0), vec3f(1.0)), prev.a);
    prev.a = clamp(((mix(0.0, sampled0.a, rast0.a) + 0.0)), 0.0, 1.0);
    // TEV stage 1
    prev = vec4f(clamp(((mix(vec3f(prev.rgb), vec3f(sampled1.rgb), vec3f(vec3f(0.5))) + vec3f(0.0))), vec3f(0.0), vec3f(1.0)), prev.a);
    prev.a = clamp(((mix(0.0, sampled1.a, rast0.a) + 0.0)), 0.0, 1.0);
    return prev;
}
