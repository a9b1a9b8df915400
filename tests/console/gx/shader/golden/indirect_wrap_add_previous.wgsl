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
    ind_mtx: array<mat2x4f, 3>,
    tex0_size_bias: vec4f,
    tex1_size_bias: vec4f,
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
@group(2) @binding(2)
var tex1: texture_2d<f32>;
@group(2) @binding(3)
var tex1_samp: sampler;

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
    var rast0 = in.cc0;
    var tex0_uv = in.tex0_uv.xy;
    // Indirect stage 0
    var t_IndTexCoord0 = 255.0 * textureSampleBias(tex1, tex1_samp, tex0_uv * ubuf.texcoord_scale[0].xy * vec2f((1.0 / 2.0), (1.0 / 4.0)) / ubuf.tex1_size_bias.xy, ubuf.tex1_size_bias.z).abg;
    var t_TexCoord = vec2f(0.0);
    // TEV stage 0 indirect
    var ind0_coord = t_IndTexCoord0;
    ind0_coord = ind0_coord + vec3f(1.0, 1.0, 1.0) * -128.0;
    let ind0_c0 = ubuf.ind_mtx[0][0];
    let ind0_c1 = ubuf.ind_mtx[0][1];
    var ind0_texel = tex0_uv * ubuf.texcoord_scale[0].xy;
    t_TexCoord = vec2f((ind0_texel.x % 64.0), 0.0) + (vec2f(dot(vec3f(ind0_c0.xz, ind0_c1.x), ind0_coord), dot(vec3f(ind0_c0.yw, ind0_c1.y), ind0_coord)) * ind0_c1.z);
    var ind0_uv = t_TexCoord / ubuf.tex0_size_bias.xy;
    var sampled0 = textureSampleBias(tex0, tex0_samp, ind0_uv, ubuf.tex0_size_bias.z);
    // TEV stage 1 indirect
    var ind1_coord = floor(t_IndTexCoord0 / 16.0);
    ind1_coord = ind1_coord + vec3f(1.0, 1.0, 1.0) * 1.0;
    var ind1_texel = tex0_uv * ubuf.texcoord_scale[0].xy;
    t_TexCoord += vec2f((ind1_texel.x % 64.0), 0.0) + (tex0_uv * ubuf.texcoord_scale[0].xy * ind1_coord.x * ubuf.ind_mtx[1][1][2] / 256.0);
    var ind1_uv = t_TexCoord / ubuf.tex0_size_bias.xy;
    var sampled1 = textureSampleBias(tex0, tex0_samp, ind1_uv, ubuf.tex0_size_bias.z);
    // TEV stage 2 indirect
    var ind2_texel = tex0_uv * ubuf.texcoord_scale[0].xy;
    t_TexCoord += ind2_texel;
    var ind2_uv = t_TexCoord / ubuf.tex0_size_bias.xy;
    var sampled2 = textureSampleBias(tex0, tex0_samp, ind2_uv, ubuf.tex0_size_bias.z);
    // TEV stage 0
    prev = vec4f(clamp(((mix(vec3f(vec3f(0.0)), vec3f(sampled0.rgb), vec3f(rast0.rgb)) + vec3f(0.0))), vec3f(0.0), vec3f(1.0)), prev.a);
    prev.a = clamp(((mix(0.0, sampled0.a, rast0.a) + 0.0)), 0.0, 1.0);
    // TEV stage 1
    prev = vec4f(clamp(((mix(vec3f(prev.rgb), vec3f(sampled1.rgb), vec3f(vec3f(0.5))) + vec3f(0.0))), vec3f(0.0), vec3f(1.0)), prev.a);
    prev.a = clamp(((mix(0.0, sampled1.a, rast0.a) + 0.0)), 0.0, 1.0);
    // TEV stage 2
    prev = vec4f(clamp(((mix(vec3f(prev.rgb), vec3f(sampled2.rgb), vec3f(vec3f(0.5))) + vec3f(0.0))), vec3f(0.0), vec3f(1.0)), prev.a);
    prev.a = clamp(((mix(0.0, 0.0, 0.0) + (f32(u32(t_IndTexCoord0.y) & 0xF0u) / 255.0))), 0.0, 1.0);
    return prev;
}
