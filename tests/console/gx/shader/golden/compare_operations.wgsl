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
    tevreg1: vec4f,
    kcolor1: vec4f,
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
};

@vertex
fn vs_main(
    @builtin(vertex_index) vidx: u32
) -> VertexOutput {
    var out: VertexOutput;
    let in_pnmtxidx = imm.current_pnmtx;
    let in_pos = fetch_f32_3(&vbuf, imm.vtx_start + vidx * 24u + 0u, false);
    let in_clr0 = fetch_rgba8(&vbuf, imm.vtx_start + vidx * 24u + 12u, false);
    let in_tex0_uv = fetch_f32_2(&vbuf, imm.vtx_start + vidx * 24u + 16u, false);
    let mv_pos = vec4f(in_pos, 1.0) * ubuf.postex_mtx[in_pnmtxidx];
    out.pos = vec4f(mv_pos, 1.0) * ubuf.proj;
    let nrm_tmp = vec4f(vec3f(1.0, 0.0, 0.0), 0.0) * ubuf.nrm_mtx[in_pnmtxidx];
    let mv_nrm = select(nrm_tmp, normalize(nrm_tmp), dot(nrm_tmp, nrm_tmp) > 1e-10);
    out.cc0 = in_clr0;
    out.cc0.a = in_clr0.a;
    var tc0 = vec4f(in_tex0_uv, 1.0, 1.0);
    var tc0_tmp = tc0.xyz;
    tc0_tmp.z = 1.0f;
    var tc0_proj = tc0_tmp;
    out.tex0_uv = tc0_proj.xy;
    return out;
}

@fragment
fn fs_main(in: VertexOutput) -> @location(0) vec4f {
    var prev: vec4f;
    var tevreg0: vec4f;
    var tevreg1 = ubuf.tevreg1;
    var tevreg2: vec4f;
    var rast0 = in.cc0;
    var tex0_uv = in.tex0_uv.xy;
    var sampled0 = textureSampleBias(tex0, tex0_samp, tex0_uv, ubuf.tex0_size_bias.z);
    var sampled1 = textureSampleBias(tex0, tex0_samp, tex0_uv, ubuf.tex0_size_bias.z);
    let tev_cmp_a0 = vec3f(vec3f(0.0));
    let tev_cmp_b0 = vec3f(sampled0.rgb);
    // TEV stage 0
    tevreg0 = vec4f(clamp(select(vec3(0), vec3f(rast0.rgb), round(vec3f(vec3f(0.0)).r * 255.0) > round(vec3f(sampled0.rgb).r * 255.0)) + vec3f(0.0), vec3f(0.0), vec3f(1.0)), tevreg0.a);
    tevreg1.a = clamp(select(0.0, rast0.a, round(dot(tev_cmp_a0.rg * 255.0, vec2(1.0, 256.0))) > round(dot(tev_cmp_b0.rg * 255.0, vec2(1.0, 256.0)))) + 0.0, -4.0, 4.0);
    // TEV stage 1
    prev = vec4f(clamp(select(vec3(0), vec3f(vec3f(sampled1.a)), round(vec3f(tevreg0.rgb) * 255.0) > round(tev_overflow_vec3f(tevreg1.rgb) * 255.0)) + vec3f(0.0), vec3f(-4.0), vec3f(4.0)), prev.a);
    prev.a = clamp(select(0.0, sampled1.a, round(tev_overflow_f32(tevreg0.a) * 255.0) == round(tev_overflow_f32(tevreg1.a) * 255.0)) + 0.0, 0.0, 1.0);
    // TEV stage 2
    tevreg2 = vec4f(clamp(((-mix(tev_overflow_vec3f(prev.rgb), tev_overflow_vec3f(tevreg1.rgb), vec3f(vec3f(ubuf.kcolor1.a))) + vec3f(0.0)) + 0.5) / 2.0, vec3f(-4.0), vec3f(4.0)), tevreg2.a);
    tevreg1.a = clamp(((mix(prev.a, (3.0/8.0), tev_overflow_f32(tevreg1.a)) + 0.0) - 0.5) * 2.0, -4.0, 4.0);
    prev = vec4f(tevreg2.rgb, prev.a);
    prev.a = tevreg1.a;
    prev = tev_overflow_vec4f(prev);
    return prev;
}
