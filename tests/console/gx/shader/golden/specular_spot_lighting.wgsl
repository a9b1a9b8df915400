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
    cc0_amb: vec4f,
    cc0_mat: vec4f,
    cc1_amb: vec4f,
    cc1_mat: vec4f,
    cc1a_mat: vec4f,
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
    @location(0) mv_nrm: vec3f,
    @location(1) cc0: vec4f,
    @location(2) cc1: vec4f,
};

@vertex
fn vs_main(
    @builtin(vertex_index) vidx: u32
) -> VertexOutput {
    var out: VertexOutput;
    let in_pnmtxidx = imm.current_pnmtx;
    let in_pos = fetch_f32_3(&vbuf, imm.vtx_start + vidx * 17u + 0u, false);
    let in_nrm = vec3f(fetch_s16_1(&abuf, imm.array_start0.y + raw_fetch_u8_1(&vbuf, imm.vtx_start + vidx * 17u + 16u) * 6u + 0u + 0u, 14u, false), fetch_s16_1(&abuf, imm.array_start0.y + raw_fetch_u8_1(&vbuf, imm.vtx_start + vidx * 17u + 16u) * 6u + 0u + 2u, 14u, false), fetch_s16_1(&abuf, imm.array_start0.y + raw_fetch_u8_1(&vbuf, imm.vtx_start + vidx * 17u + 16u) * 6u + 0u + 4u, 14u, false));
    let in_clr0 = fetch_rgba8(&vbuf, imm.vtx_start + vidx * 17u + 12u, false);
    let mv_pos = vec4f(in_pos, 1.0) * ubuf.postex_mtx[in_pnmtxidx];
    out.pos = vec4f(mv_pos, 1.0) * ubuf.proj;
    let nrm_tmp = vec4f(in_nrm, 0.0) * ubuf.nrm_mtx[in_pnmtxidx];
    let mv_nrm = select(nrm_tmp, normalize(nrm_tmp), dot(nrm_tmp, nrm_tmp) > 1e-10);
    out.mv_nrm = mv_nrm;
    {
        var lighting = ubuf.cc0_amb;
        for (var i = 0u; i < 8u; i++) {
            if ((ubuf.lightState0 & (1u << i)) == 0u) { continue; }
            var light = ubuf.lights[i];
            var ldir = light.pos - mv_pos;
            var dist2 = dot(ldir, ldir);
            var dist = sqrt(dist2);
            ldir = ldir / dist;
            var attn: f32;
            attn = select(0.0, max(0.0, dot(mv_nrm, light.dir)), dot(mv_nrm, ldir) >= 0.0);
            var cos_attn = dot(light.cos_att, vec3f(1.0, attn, attn * attn));
            var dist_attn = max(0.0, dot(normalize(light.dist_att), vec3f(1.0, attn, attn * attn)));;
            attn = max(0.0, cos_attn / dist_attn);
            var diff = max(0.0, dot(ldir, mv_nrm));
            lighting = lighting + (attn * diff * light.color);
        }
        out.cc0 = (ubuf.cc0_mat * clamp(lighting, vec4f(0.0), vec4f(1.0)));
    }
    {
        var lighting = in_clr0;
        for (var i = 0u; i < 8u; i++) {
            if ((ubuf.lightState0a & (1u << i)) == 0u) { continue; }
            var light = ubuf.lights[i];
            var ldir = light.pos - mv_pos;
            var dist2 = dot(ldir, ldir);
            var dist = sqrt(dist2);
            ldir = ldir / dist;
            var attn: f32;
            attn = select(0.0, max(0.0, dot(mv_nrm, light.dir)), dot(mv_nrm, ldir) >= 0.0);
            var cos_attn = dot(light.cos_att, vec3f(1.0, attn, attn * attn));
            var dist_attn = max(0.0, dot(light.dist_att, vec3f(1.0, attn, attn * attn)));;
            attn = max(0.0, cos_attn / dist_attn);
            var diff = 1.0;
            lighting = lighting + (attn * diff * light.color);
        }
        out.cc0.a = (in_clr0 * clamp(lighting, vec4f(0.0), vec4f(1.0))).a;
    }
    {
        var lighting = ubuf.cc1_amb;
        for (var i = 0u; i < 8u; i++) {
            if ((ubuf.lightState1 & (1u << i)) == 0u) { continue; }
            var light = ubuf.lights[i];
            var ldir = light.pos - mv_pos;
            var dist2 = dot(ldir, ldir);
            var dist = sqrt(dist2);
            ldir = ldir / dist;
            var attn: f32;
            var cosine = max(0.0, dot(ldir, light.dir));
            var cos_attn = dot(light.cos_att, vec3f(1.0, cosine, cosine * cosine));
            var dist_attn = dot(light.dist_att, vec3f(1.0, dist, dist2));
            attn = max(0.0, cos_attn / dist_attn);
            var diff = dot(ldir, mv_nrm);
            lighting = lighting + (attn * diff * light.color);
        }
        out.cc1 = (ubuf.cc1_mat * clamp(lighting, vec4f(0.0), vec4f(1.0)));
    }
    out.cc1.a = ubuf.cc1a_mat.a;
    return out;
}

struct FragmentOutput {
    @location(0) color: vec4f,
    @location(1) normal: vec4f,
};

@fragment
fn fs_main(in: VertexOutput) -> FragmentOutput {
    var prev: vec4f;
    var rast0 = in.cc0;
    var rast1 = in.cc1;
    // TEV stage 0
    prev = vec4f(clamp(((mix(vec3f(rast0.rgb), vec3f(vec3f(0.0)), vec3f(vec3f(0.0))) + vec3f(0.0))), vec3f(0.0), vec3f(1.0)), prev.a);
    prev.a = clamp(((mix(0.0, 0.0, 0.0) + rast0.a)), 0.0, 1.0);
    // TEV stage 1
    prev = vec4f(clamp(((mix(vec3f(prev.rgb), vec3f(rast1.rgb), vec3f(vec3f(0.5))) + vec3f(0.0))), vec3f(0.0), vec3f(1.0)), prev.a);
    prev.a = clamp(((mix(0.0, 0.0, 0.0) + prev.a)), 0.0, 1.0);
    var out: FragmentOutput;
    out.color = prev;
    let nrm_len_sq = dot(in.mv_nrm, in.mv_nrm);
    let unit_nrm = select(vec3f(0.0), normalize(in.mv_nrm), nrm_len_sq > 1e-10);
    out.normal = vec4f(unit_nrm * 0.5 + 0.5, select(0.0, 1.0, nrm_len_sq > 1e-10));
    return out;
}
