// WGSL of the readback compute passes.
#include "console/gfx/readback/gpu/readback_gpu.h"

namespace vantor::gfx::readback::gpu {
namespace {

// Depth is inverted: 1.0 gives 0 and 0.0 gives 0xffffff. The final min is needed because a 32-bit
// float cannot hold 16777215.5 and may round it to 16777216, one more than 24 bits can hold.
constexpr const char* kDepthHelper = R"(fn gx_z24_from_depth(depth: f32) -> u32 {
    return min(u32(clamp(1.0 - depth, 0.0, 1.0) * 16777215.0 + 0.5), 0x00ffffffu);
}
)";

// unorm8 rounds to nearest, so 0.5 becomes 128. The quantizers drop the low bits a format cannot
// store and refill them from the top bits, which keeps 0 and 255 exact: six-bit 0x83 becomes 0x80
// | 0x02 = 0x82, and five-bit 0x87 becomes 0x80 | 0x04 = 0x84. Only pixel format 1 keeps the
// alpha; the others report 255.
constexpr const char* kSharedHelpers = R"(
fn unorm8(c: vec4f) -> vec4u {
    return vec4u(clamp(c, vec4f(0.0), vec4f(1.0)) * 255.0 + 0.5);
}

fn efb_quantize_rgba6(v: vec4u) -> vec4u {
    return (v & vec4u(0xfcu)) | (v >> vec4u(6u));
}

fn efb_quantize(v: vec4u, pixelFormat: u32) -> vec4u {
    if (pixelFormat == 1u) { // GX_PF_RGBA6_Z24
        return efb_quantize_rgba6(v);
    }
    if (pixelFormat == 2u) { // GX_PF_RGB565_Z16
        return vec4u((v.r & 0xf8u) | (v.r >> 5u), (v.g & 0xfcu) | (v.g >> 6u), (v.b & 0xf8u) | (v.b >> 5u), 255u);
    }
    return vec4u(v.rgb, 255u);
}
)";

// Each invocation writes one word. The binary search finds the last job whose outWord is not above
// that word, so jobs must be sorted by outWord, start at 0 and leave no gaps. With outWord 10 and
// width 4, word 17 has index 7: column 3, row 1. target_coord scales the pixel's centre, so at
// scale 2/1 pixel 1 reads texel 3, and it clamps to the last texel. Colour is packed as ARGB;
// alphaMode 0 forces alpha to 0, 1 forces it to 255, and other values keep it.
constexpr const char* kGatherBody = R"(
struct Job {
    x: u32,
    y: u32,
    width: u32,
    height: u32,
    outWord: u32,
    color: u32,
    alphaMode: u32,
    pixelFormat: u32,
};

struct Params {
    jobCount: u32,
    totalWords: u32,
    _pad0: u32,
    _pad1: u32,
    scaleNumX: u32,
    scaleDenX: u32,
    scaleNumY: u32,
    scaleDenY: u32,
    targetWidth: u32,
    targetHeight: u32,
    _pad2: u32,
    _pad3: u32,
};

@group(0) @binding(0) var depthTex: DEPTH_TYPE;
@group(0) @binding(1) var colorTex: texture_2d<f32>;
@group(0) @binding(2) var<storage, read> jobs: array<Job>;
@group(0) @binding(3) var<uniform> params: Params;
@group(0) @binding(4) var<storage, read_write> outWords: array<u32>;

fn target_coord(v: u32, num: u32, den: u32, size: u32) -> i32 {
    return i32(min(((2u * v + 1u) * num) / (2u * den), size - 1u));
}

@compute @workgroup_size(64, 1, 1)
fn cs_main(@builtin(global_invocation_id) id: vec3u, @builtin(num_workgroups) groups: vec3u) {
    let word = id.y * groups.x * 64u + id.x;
    if (word >= params.totalWords) {
        return;
    }
    var lo = 0u;
    var hi = params.jobCount;
    while (hi - lo > 1u) {
        let mid = (lo + hi) / 2u;
        if (jobs[mid].outWord <= word) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    let job = jobs[lo];
    let index = word - job.outWord;
    let ex = job.x + index % job.width;
    let ey = job.y + index / job.width;
    let coord = vec2i(target_coord(ex, params.scaleNumX, params.scaleDenX, params.targetWidth),
                      target_coord(ey, params.scaleNumY, params.scaleDenY, params.targetHeight));
    var value = 0u;
    if (job.color == 0u) {
        value = gx_z24_from_depth(textureLoad(depthTex, coord, 0));
    } else {
        let c = efb_quantize(unorm8(textureLoad(colorTex, coord, 0)), job.pixelFormat);
        var a = c.a;
        if (job.alphaMode == 0u) {
            a = 0u;
        } else if (job.alphaMode == 1u) {
            a = 255u;
        }
        value = (a << 24u) | (c.r << 16u) | (c.g << 8u) | c.b;
    }
    outWords[word] = value;
}
)";

// Works backwards from each output byte to its tile and texel, then joins four bytes with the
// lowest offset in the lowest bits. The family sets the texel order within a tile, the encoding
// the value. In the default family, byte 35 lies in the second 32-byte block: t is 1 and component
// 3, so it is the blue of the second texel. 16-bit values store their high byte first. Encoding 5
// spends five bits per colour when alpha is at least 224, else four bits plus three of alpha. Tile
// texels outside the picture read as zero.
constexpr const char* kPackBody = R"(
struct Params {
    family: u32,
    encoding: u32,
    tileWidth: u32,
    tileHeight: u32,
    tileBytes: u32,
    tilesX: u32,
    width: u32,
    height: u32,
    srcWidth: u32,
    srcHeight: u32,
    wordCount: u32,
    outWord: u32,
    quantizeRgba6: u32,
    _pad0: u32,
    _pad1: u32,
    _pad2: u32,
};

@group(0) @binding(0) var src: texture_2d<f32>;
@group(0) @binding(1) var<uniform> params: Params;
@group(0) @binding(2) var<storage, read_write> outWords: array<u32>;

fn source_coord(x: u32, logical: u32, size: u32) -> i32 {
    return i32(min(((2u * x + 1u) * size) / (2u * logical), size - 1u));
}

fn load(x: u32, y: u32) -> vec4u {
    if (x >= params.width || y >= params.height) {
        return vec4u(0u);
    }
    let coord = vec2i(source_coord(x, params.width, params.srcWidth), source_coord(y, params.height, params.srcHeight));
    let c = unorm8(textureLoad(src, coord, 0));
    if (params.quantizeRgba6 != 0u) {
        return efb_quantize_rgba6(c);
    }
    return c;
}

fn nibble(v: u32) -> u32 {
    return (v * 15u + 127u) / 255u;
}

fn high_or_low(v: u32, component: u32) -> u32 {
    if (component == 0u) {
        return v >> 8u;
    }
    return v & 0xffu;
}

fn encode_byte(offset: u32) -> u32 {
    let tile = offset / params.tileBytes;
    let within = offset % params.tileBytes;
    let baseX = (tile % params.tilesX) * params.tileWidth;
    let baseY = (tile / params.tilesX) * params.tileHeight;
    var x = 0u;
    var y = 0u;
    var component = 0u;
    switch (params.family) {
        case 0u: {
            x = baseX + (within % 4u) * 2u;
            y = baseY + within / 4u;
        }
        case 1u: {
            x = baseX + within % 8u;
            y = baseY + within / 8u;
        }
        case 2u: {
            let t = within / 2u;
            x = baseX + t % 4u;
            y = baseY + t / 4u;
            component = within % 2u;
        }
        default: { // AR block, then GB block
            let t = (within % 32u) / 2u;
            x = baseX + t % 4u;
            y = baseY + t / 4u;
            component = (within / 32u) * 2u + within % 2u;
        }
    }
    let c = load(x, y);
    var result = 0u;
    switch (params.encoding) {
        case 0u: {
            result = c.r;
        }
        case 1u: {
            result = (nibble(c.r) << 4u) | nibble(load(x + 1u, y).r);
        }
        case 2u: {
            result = (nibble(c.a) << 4u) | nibble(c.r);
        }
        case 3u: {
            result = select(c.r, c.a, component == 0u);
        }
        case 4u: {
            let v = ((c.r >> 3u) << 11u) | ((c.g >> 2u) << 5u) | (c.b >> 3u);
            result = high_or_low(v, component);
        }
        case 5u: {
            var v = ((c.a >> 5u) << 12u) | ((c.r >> 4u) << 8u) | ((c.g >> 4u) << 4u) | (c.b >> 4u);
            if (c.a >= 224u) {
                v = 0x8000u | ((c.r >> 3u) << 10u) | ((c.g >> 3u) << 5u) | (c.b >> 3u);
            }
            result = high_or_low(v, component);
        }
        default: {
            var argb = array<u32, 4>(c.a, c.r, c.g, c.b);
            result = argb[component];
        }
    }
    return result;
}

@compute @workgroup_size(64, 1, 1)
fn cs_main(@builtin(global_invocation_id) id: vec3u, @builtin(num_workgroups) groups: vec3u) {
    let word = id.y * groups.x * 64u + id.x;
    if (word >= params.wordCount) {
        return;
    }
    var packed = 0u;
    for (var i = 0u; i < 4u; i++) {
        packed |= encode_byte(4u * word + i) << (8u * i);
    }
    outWords[params.outWord + word] = packed;
}
)";

} // namespace

// One body serves both variants because the last argument of textureLoad, 0, is the mip level of a
// plain texture and the sample index of a multisampled one.
std::string gather_source(bool multisampled_depth) {
    std::string body = kGatherBody;
    std::string_view marker = "DEPTH_TYPE";
    // Replaces the first occurrence only, so the marker must appear once in the body. Were it
    // missing, find would return npos and replace would throw.
    body.replace(body.find(marker), marker.size(),
                 multisampled_depth ? "texture_depth_multisampled_2d" : "texture_depth_2d");
    return std::string(kDepthHelper) + kSharedHelpers + body;
}

// Shares the colour helpers with the gather, so a change to the rounding or the six-bit quantizer
// affects both passes. The depth helper is left out because this pass reads no depth.
std::string pack_source() { return std::string(kSharedHelpers) + kPackBody; }

} // namespace vantor::gfx::readback::gpu
