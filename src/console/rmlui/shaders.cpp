// WGSL sources of the interface pipelines. Group 0 holds the frame uniforms and the shared
// sampler; groups 1 and 2 hold a texture or a uniform block, as each program needs.
#include "console/rmlui/pipeline.h"

namespace vantor::rmlui {

namespace {

// A macro, so that the compiler joins it to the literals that follow. The uniform buffer must
// follow the WGSL layout: mvp at byte 0, translation at 64, gamma at 80, and a block size rounded
// up to 96.
#define ORV_FRAME_BLOCK                                                                                                \
    "struct Uniforms { mvp: mat4x4f, translation: vec4f, gamma: f32 };\n"                                              \
    "@group(0) @binding(0) var<uniform> frame: Uniforms;\n"                                                            \
    "@group(0) @binding(1) var linear_sampler: sampler;\n"

#define ORV_GAMMA                                                                                                      \
    "fn apply_gamma(c: vec4f) -> vec4f {\n"                                                                            \
    "  if (frame.gamma == 1.0) { return c; }\n"                                                                        \
    "  return vec4f(pow(c.rgb, vec3f(frame.gamma)), c.a);\n"                                                           \
    "}\n"

// One oversized triangle covers the whole target, so a draw needs three vertices and no vertex
// buffer. Clip space runs from -1 to 1, but the corners reach -3 and 3, where the coordinates
// reach 2; within the visible part they run from 0 to 1, with (0, 0) at the top left.
#define ORV_FULLSCREEN_POSITIONS                                                                                       \
    "const positions = array<vec2f, 3>(vec2f(-1.0, 1.0), vec2f(-1.0, -3.0), vec2f(3.0, 1.0));\n"                       \
    "const coords = array<vec2f, 3>(vec2f(0.0, 0.0), vec2f(0.0, 2.0), vec2f(2.0, 0.0));\n"

// Shared by the blur vertex program and both blur fragment programs, so one buffer layout fits
// them all: radius at byte 8, tex_coord_min at 16, tex_coord_max at 24, weights at 32, 48 bytes in
// total. Changing a field here means changing the code that fills the buffer.
#define ORV_BLUR_BLOCK                                                                                                 \
    "struct BlurUniforms { texel_offset: vec2f, radius: f32, padding: f32, tex_coord_min: vec2f,\n"                    \
    "  tex_coord_max: vec2f, weights: vec4f };\n"

// The translation is added before the matrix is applied, so it is in the same units as the vertex
// positions. `local` passes on the untranslated position, which lets the image effects place their
// fade relative to the geometry wherever it is moved. Colour takes location 0 here, whereas the
// full-screen program puts uv there, so fragment programs cannot be swapped freely between the
// two.
constexpr const char* kGeometryVertex = ORV_FRAME_BLOCK R"(
struct In { @location(0) position: vec2f, @location(1) uv: vec2f, @location(2) color: vec4f };
struct Out { @builtin(position) position: vec4f, @location(0) color: vec4f, @location(1) uv: vec2f,
  @location(2) local: vec2f };
@vertex fn main(v: In) -> Out {
  var o: Out;
  o.position = frame.mvp * vec4f(frame.translation.xy + v.position, 0.0, 1.0);
  o.color = v.color;
  o.uv = v.uv;
  o.local = v.position;
  return o;
}
)";

// Builds its output from the vertex index alone and reads no bind group.
constexpr const char* kFullscreenVertex = ORV_FULLSCREEN_POSITIONS R"(
struct Out { @builtin(position) position: vec4f, @location(0) uv: vec2f };
@vertex fn main(@builtin(vertex_index) index: u32) -> Out {
  var o: Out;
  o.position = vec4f(positions[index], 0.0, 1.0);
  o.uv = coords[index];
  return o;
}
)";

// The seven sample coordinates are worked out per vertex; they are linear in uv, so interpolation
// gives each pixel the exact values. texel_offset sets both the direction and the spacing: with
// (0.01, 0) and uv.x = 0.5 the samples run from 0.53 in uv0 to 0.47 in uv6, with the centre in
// uv3. The order matters because the fragment program pairs each coordinate with a weight. The
// block sits at group 2, binding 0 in both stages, so one bind group serves both.
constexpr const char* kBlurVertex = ORV_FULLSCREEN_POSITIONS ORV_BLUR_BLOCK R"(
@group(2) @binding(0) var<uniform> blur: BlurUniforms;
struct Out { @builtin(position) position: vec4f, @location(0) uv0: vec2f, @location(1) uv1: vec2f,
  @location(2) uv2: vec2f, @location(3) uv3: vec2f, @location(4) uv4: vec2f, @location(5) uv5: vec2f,
  @location(6) uv6: vec2f };
@vertex fn main(@builtin(vertex_index) index: u32) -> Out {
  var o: Out;
  o.position = vec4f(positions[index], 0.0, 1.0);
  let uv = coords[index];
  o.uv0 = uv + 3.0 * blur.texel_offset;
  o.uv1 = uv + 2.0 * blur.texel_offset;
  o.uv2 = uv + 1.0 * blur.texel_offset;
  o.uv3 = uv;
  o.uv4 = uv - 1.0 * blur.texel_offset;
  o.uv5 = uv - 2.0 * blur.texel_offset;
  o.uv6 = uv - 3.0 * blur.texel_offset;
  return o;
}
)";

// The vertex colour tints the texel before gamma is applied, so the power acts on the product and
// not on the texture alone.
constexpr const char* kTextureFragment = ORV_FRAME_BLOCK ORV_GAMMA R"(
@group(1) @binding(0) var image: texture_2d<f32>;
@fragment fn main(@location(0) color: vec4f, @location(1) uv: vec2f) -> @location(0) vec4f {
  return apply_gamma(color * textureSample(image, linear_sampler, uv));
}
)";

// Zero-width stop intervals step instead of dividing by zero; a repeating gradient without a
// positive span keeps the plain parameter.
constexpr const char* kGradientFragment = ORV_FRAME_BLOCK R"(
struct GradientUniforms { function: i32, num_stops: i32, p: vec2f, v: vec2f, padding: vec2f,
  stop_colors: array<vec4f, 16>, stop_positions: array<vec4f, 4> };
@group(1) @binding(0) var<uniform> gradient: GradientUniforms;
fn stop_position(i: i32) -> f32 { return gradient.stop_positions[i / 4][i % 4]; }
fn safe_smoothstep(e0: f32, e1: f32, x: f32) -> f32 {
  if (e1 > e0) { return smoothstep(e0, e1, x); }
  return select(0.0, 1.0, x >= e0);
}
fn dither(frag: vec2f) -> f32 {
  let x = u32(frag.x) % 8u;
  let y = u32(frag.y) % 8u;
  let z = x ^ y;
  let b = ((z & 1u) << 5u) | ((y & 1u) << 4u) | ((z & 2u) << 2u) | ((y & 2u) << 1u) | ((z & 4u) >> 1u) |
          ((y & 4u) >> 2u);
  return (f32(b) / 64.0 - 0.5) / 255.0;
}
@fragment fn main(@builtin(position) frag: vec4f, @location(0) color: vec4f, @location(1) uv: vec2f)
    -> @location(0) vec4f {
  let d = uv - gradient.p;
  let v = gradient.v;
  var t = 0.0;
  let f = gradient.function;
  if (f == 0 || f == 3) {
    t = dot(v, d) / dot(v, v);
  } else if (f == 1 || f == 4) {
    t = length(v * d);
  } else {
    let r = vec2f(v.x * d.x + v.y * d.y, -v.y * d.x + v.x * d.y);
    t = 0.5 + atan2(-r.x, r.y) / (2.0 * 3.14159265);
  }
  if (f >= 3) {
    let t0 = stop_position(0);
    let t1 = stop_position(max(gradient.num_stops - 1, 0));
    let span = t1 - t0;
    if (span > 0.0) { t = t0 + (t - t0) - span * floor((t - t0) / span); }
  }
  var stop = gradient.stop_colors[0];
  for (var i = 1; i < 16; i = i + 1) {
    if (i >= gradient.num_stops) { break; }
    stop = mix(stop, gradient.stop_colors[i], safe_smoothstep(stop_position(i - 1), stop_position(i), t));
  }
  let c = color * stop;
  if (frame.gamma == 1.0) { return c; }
  return vec4f(clamp(pow(c.rgb, vec3f(frame.gamma)) + vec3f(dither(frag.xy)), vec3f(0.0), vec3f(1.0)), c.a);
}
)";

// Copies the texel with its alpha and applies no gamma, although the frame block is present for
// the sampler.
constexpr const char* kPassthroughFragment = ORV_FRAME_BLOCK R"(
@group(1) @binding(0) var image: texture_2d<f32>;
@fragment fn main(@location(0) uv: vec2f) -> @location(0) vec4f {
  return textureSample(image, linear_sampler, uv);
}
)";

// Takes only the colour of the source and writes alpha as 1.0, whatever alpha the image holds.
constexpr const char* kOpaqueFragment = ORV_FRAME_BLOCK R"(
@group(1) @binding(0) var image: texture_2d<f32>;
@fragment fn main(@location(0) uv: vec2f) -> @location(0) vec4f {
  return vec4f(textureSample(image, linear_sampler, uv).rgb, 1.0);
}
)";

// Any sampler_mode other than 1 takes a single filtered sample. Mode 1 averages the source texels
// under the output pixel, weighted by the area they share with it. With a source 6 wide and a
// frame 4 wide, the pixel at frag.x = 1.5 covers 1.5 to 3.0, so texel 1 weighs 0.5 and texel 2
// weighs 1.0, and the sum is divided by the total. The loops stop after 16 texels per axis, which
// bounds the cost at 256 loads; a wider footprint is averaged over its first 16. The frame size is
// raised to at least 1 to avoid dividing by zero.
constexpr const char* kSeedFragment = ORV_FRAME_BLOCK R"(
struct SeedUniforms { sampler_mode: u32, frame_width: f32, frame_height: f32, pad: u32 };
@group(1) @binding(0) var image: texture_2d<f32>;
@group(2) @binding(0) var<uniform> seed: SeedUniforms;
@fragment fn main(@builtin(position) frag: vec4f, @location(0) uv: vec2f) -> @location(0) vec4f {
  let sampled = textureSample(image, linear_sampler, uv);
  if (seed.sampler_mode != 1u) { return vec4f(sampled.rgb, 1.0); }
  let dims = vec2i(textureDimensions(image));
  let s = vec2f(dims);
  let t = max(vec2f(seed.frame_width, seed.frame_height), vec2f(1.0));
  let smin = clamp((frag.xy - 0.5) / t, vec2f(0.0), vec2f(1.0)) * s;
  let smax = clamp((frag.xy + 0.5) / t, vec2f(0.0), vec2f(1.0)) * s;
  let y0 = i32(floor(smin.y));
  let y1 = min(i32(ceil(smax.y)), y0 + 16);
  let x0 = i32(floor(smin.x));
  let x1 = min(i32(ceil(smax.x)), x0 + 16);
  var sum = vec3f(0.0);
  var total = 0.0;
  for (var y = y0; y < y1; y = y + 1) {
    let wy = max(min(smax.y, f32(y) + 1.0) - max(smin.y, f32(y)), 0.0);
    for (var x = x0; x < x1; x = x + 1) {
      let wx = max(min(smax.x, f32(x) + 1.0) - max(smin.x, f32(x)), 0.0);
      let p = clamp(vec2i(x, y), vec2i(0), dims - vec2i(1));
      sum = sum + textureLoad(image, p, 0).rgb * (wx * wy);
      total = total + wx * wy;
    }
  }
  return vec4f(sum / max(total, 0.000001), 1.0);
}
)";

// The matrix supplies only rgb; alpha comes from the source. Because the sample's alpha multiplies
// the fourth column, a constant offset there shrinks with coverage: 0.2 adds 0.1 where alpha is
// 0.5. Opacity then scales all four channels together.
constexpr const char* kColorMatrixFragment = ORV_FRAME_BLOCK R"(
struct SimpleFilterUniforms { matrix: mat4x4f, opacity: vec4f };
@group(1) @binding(0) var image: texture_2d<f32>;
@group(2) @binding(0) var<uniform> colour_filter: SimpleFilterUniforms;
@fragment fn main(@location(0) uv: vec2f) -> @location(0) vec4f {
  let s = textureSample(image, linear_sampler, uv);
  return vec4f((colour_filter.matrix * s).rgb, s.a) * colour_filter.opacity.x;
}
)";

// The weights are symmetric around uv3: w.x for the centre, then w.y, w.z and w.w outwards.
// Brightness is kept only if w.x + 2 * (w.y + w.z + w.w) equals 1. A tap outside the coordinate
// bounds counts as zero and the rest are not rescaled, so the result fades near the edge of the
// region. The mask is multiplied in rather than branched on because textureSample must run in
// uniform control flow.
constexpr const char* kBlurFragment = ORV_FRAME_BLOCK ORV_BLUR_BLOCK R"(
@group(1) @binding(0) var image: texture_2d<f32>;
@group(2) @binding(0) var<uniform> blur: BlurUniforms;
fn tap(q: vec2f, weight: f32) -> vec4f {
  let inside = step(blur.tex_coord_min, q) * step(q, blur.tex_coord_max);
  return textureSample(image, linear_sampler, q) * weight * inside.x * inside.y;
}
@fragment fn main(@location(0) uv0: vec2f, @location(1) uv1: vec2f, @location(2) uv2: vec2f,
    @location(3) uv3: vec2f, @location(4) uv4: vec2f, @location(5) uv5: vec2f, @location(6) uv6: vec2f)
    -> @location(0) vec4f {
  let w = blur.weights;
  return tap(uv0, w.w) + tap(uv1, w.z) + tap(uv2, w.y) + tap(uv3, w.x) + tap(uv4, w.y) + tap(uv5, w.z) +
         tap(uv6, w.w);
}
)";

// Stretches the region between the two bounds over the whole target: with bounds 0.25 and 0.75, uv
// 0 reads 0.25 and uv 1 reads 0.75. Only the bounds are read from the block.
constexpr const char* kBlurUpscaleFragment = ORV_FRAME_BLOCK ORV_BLUR_BLOCK R"(
@group(1) @binding(0) var image: texture_2d<f32>;
@group(2) @binding(0) var<uniform> blur: BlurUniforms;
@fragment fn main(@location(0) uv: vec2f) -> @location(0) vec4f {
  return textureSample(image, linear_sampler, mix(blur.tex_coord_min, blur.tex_coord_max, uv));
}
)";

// Only the alpha of the image is used, as the shape of the shadow. The offset is subtracted
// because moving the shadow by +0.1 means that the pixel at 0.5 must read the image at 0.4. Reads
// beyond the bounds give no shadow instead of a smeared edge.
constexpr const char* kDropShadowFragment = ORV_FRAME_BLOCK R"(
struct DropShadowUniforms { color: vec4f, uv_offset: vec2f, tex_coord_min: vec2f, tex_coord_max: vec2f };
@group(1) @binding(0) var image: texture_2d<f32>;
@group(2) @binding(0) var<uniform> shadow: DropShadowUniforms;
@fragment fn main(@location(0) uv: vec2f) -> @location(0) vec4f {
  let q = uv - shadow.uv_offset;
  let inside = step(shadow.tex_coord_min, q) * step(q, shadow.tex_coord_max);
  return shadow.color * textureSample(image, linear_sampler, q).a * inside.x * inside.y;
}
)";

// Group 2 holds a second texture here instead of a uniform block, which group_is_texture must
// report. Both images are read at the same uv, so they have to cover the same area. The mask's
// alpha scales colour and alpha alike.
constexpr const char* kMaskFragment = ORV_FRAME_BLOCK R"(
@group(1) @binding(0) var image: texture_2d<f32>;
@group(2) @binding(0) var mask: texture_2d<f32>;
@fragment fn main(@location(0) uv: vec2f) -> @location(0) vec4f {
  return textureSample(image, linear_sampler, uv) * textureSample(mask, linear_sampler, uv).a;
}
)";

// distance_at is the signed distance in pixels to a rounded rectangle, negative inside; radii run
// top left, top right, bottom right, bottom left, and edge_fades top, right, bottom, left. Its
// finite differences give the outward normal n. x goes from 0 at the edge to 1 at the bezel's
// inner side, and the height profile's slope there bends the view ray with index 1.5. Slope is
// clamped to 4, where tan(bend) is about 0.718, so the shift peaks near glass.refraction pixels.
// The last mix blends to the unshifted image across 1.5 pixels around the edge, half and half at d
// = 0.
constexpr const char* kGlassFragment = ORV_FRAME_BLOCK R"(
struct GlassUniforms { rect_center: vec2f, rect_half_size: vec2f, corner_radii: vec4f, tint: vec4f,
  frame_size: vec2f, tex_coord_min: vec2f, tex_coord_max: vec2f, bezel_width: f32, refraction: f32,
  specular: f32, saturation: f32, profile: f32, dome: f32, edge_fades: vec4f, light_dir: vec2f,
  _padding: vec2f };
@group(1) @binding(0) var image: texture_2d<f32>;
@group(2) @binding(0) var<uniform> glass: GlassUniforms;
fn distance_at(p: vec2f) -> f32 {
  var r = glass.corner_radii.w;
  if (p.x < 0.0 && p.y < 0.0) { r = glass.corner_radii.x; }
  else if (p.x >= 0.0 && p.y < 0.0) { r = glass.corner_radii.y; }
  else if (p.x >= 0.0 && p.y >= 0.0) { r = glass.corner_radii.z; }
  let q = abs(p) - glass.rect_half_size + r;
  return length(max(q, vec2f(0.0))) + min(max(q.x, q.y), 0.0) - r;
}
fn bezel_height(x: f32) -> f32 {
  let convex = pow(max(1.0 - pow(1.0 - x, 4.0), 0.0), 0.25);
  let lip = mix(convex, 1.0 - convex, smoothstep(0.0, 1.0, x));
  return mix(convex, lip, glass.profile);
}
@fragment fn main(@location(0) uv: vec2f) -> @location(0) vec4f {
  let p = uv * glass.frame_size - glass.rect_center;
  let d = distance_at(p);
  let g = vec2f(distance_at(p + vec2f(0.5, 0.0)) - distance_at(p - vec2f(0.5, 0.0)),
                distance_at(p + vec2f(0.0, 0.5)) - distance_at(p - vec2f(0.0, 0.5)));
  let n = g / max(length(g), 0.0001);
  var fade = 1.0;
  fade = fade * mix(1.0, glass.edge_fades.x, clamp(-n.y, 0.0, 1.0));
  fade = fade * mix(1.0, glass.edge_fades.y, clamp(n.x, 0.0, 1.0));
  fade = fade * mix(1.0, glass.edge_fades.z, clamp(n.y, 0.0, 1.0));
  fade = fade * mix(1.0, glass.edge_fades.w, clamp(-n.x, 0.0, 1.0));
  let x = clamp(-d, 0.0, glass.bezel_width) / max(glass.bezel_width, 1.0);
  let inv = 1.0 - x;
  let slope = clamp((bezel_height(min(x + 0.005, 1.0)) - bezel_height(max(x - 0.005, 0.0))) / 0.01, -4.0, 4.0);
  let theta = atan(abs(slope));
  let bend = theta - asin(clamp(sin(theta) / 1.5, -1.0, 1.0));
  let displacement = glass.refraction * (tan(bend) / 0.7185) * sign(slope) * fade;
  let dome = -p * glass.dome;
  let at = clamp(uv + (n * displacement + dome) / glass.frame_size, glass.tex_coord_min, glass.tex_coord_max);
  let s = textureSample(image, linear_sampler, at);
  let pass_through = textureSample(image, linear_sampler, clamp(uv, glass.tex_coord_min, glass.tex_coord_max));
  let luma = dot(s.rgb, vec3f(0.2126, 0.7152, 0.0722));
  let rgb = mix(vec3f(luma), s.rgb, glass.saturation);
  let tint = glass.tint * mix(1.0, mix(0.35, 1.0, smoothstep(0.0, 1.0, x)), fade);
  var colour = vec4f(tint.rgb + rgb * (1.0 - tint.a), tint.a + s.a * (1.0 - tint.a));
  let rim = mix(0.4, 1.0, 0.5 + 0.5 * dot(n, glass.light_dir));
  colour = vec4f(colour.rgb + vec3f(glass.specular * rim * inv * inv * fade), colour.a);
  return mix(pass_through, colour, 1.0 - smoothstep(-0.75, 0.75, d));
}
)";

// The steps run in a fixed order: tint, gamma, grey, fade; the grey value is therefore taken from
// the gamma-adjusted colour. e.z is the share of grey, and e.w above 0 switches on a fade along
// local y from e.x to e.y. With e.x = 80 and e.y = 100, a pixel at 80 or less is untouched, one at
// 90 is halved in all four channels, and one at 100 or more vanishes. The floor on the divisor
// covers equal ends.
constexpr const char* kImageEffectsFragment = ORV_FRAME_BLOCK R"(
struct ImageEffects { parameters: vec4f };
@group(1) @binding(0) var image: texture_2d<f32>;
@group(2) @binding(0) var<uniform> effects: ImageEffects;
@fragment fn main(@location(0) color: vec4f, @location(1) uv: vec2f, @location(2) local: vec2f)
    -> @location(0) vec4f {
  var c = color * textureSample(image, linear_sampler, uv);
  if (frame.gamma != 1.0) { c = vec4f(pow(c.rgb, vec3f(frame.gamma)), c.a); }
  let gray = dot(c.rgb, vec3f(0.2126, 0.7152, 0.0722));
  let e = effects.parameters;
  c = vec4f(mix(c.rgb, vec3f(gray), e.z), c.a);
  if (e.w > 0.0) { c = c * clamp((e.y - local.y) / max(e.y - e.x, 0.000001), 0.0, 1.0); }
  return c;
}
)";

} // namespace

// The choice must suit the fragment program's inputs. Texture, Gradient and ImageEffects read
// colour at location 0 and need Geometry; Blur reads seven coordinates and needs Blur; the others
// read uv at location 0 and need the full-screen program, which is also the answer for an unknown
// number.
const char* vertex_source(uint32_t vertex) {
    switch (vertex) {
    case uint32_t(VertexProgram::Geometry): return kGeometryVertex;
    case uint32_t(VertexProgram::Blur): return kBlurVertex;
    default: return kFullscreenVertex;
    }
}

// Returns static text that the caller must not free. Passthrough and unknown numbers share the
// default, so the result is never null.
const char* fragment_source(uint32_t shader) {
    switch (FragmentProgram(shader)) {
    case FragmentProgram::Texture: return kTextureFragment;
    case FragmentProgram::Gradient: return kGradientFragment;
    case FragmentProgram::Opaque: return kOpaqueFragment;
    case FragmentProgram::Seed: return kSeedFragment;
    case FragmentProgram::ColorMatrix: return kColorMatrixFragment;
    case FragmentProgram::Blur: return kBlurFragment;
    case FragmentProgram::BlurUpscale: return kBlurUpscaleFragment;
    case FragmentProgram::DropShadow: return kDropShadowFragment;
    case FragmentProgram::Mask: return kMaskFragment;
    case FragmentProgram::Glass: return kGlassFragment;
    case FragmentProgram::ImageEffects: return kImageEffectsFragment;
    default: return kPassthroughFragment;
    }
}

// Counts groups from 0 and has to agree with the @group indices in the sources, since the pipeline
// layout must provide every group a program uses. A new program that needs only group 1 belongs in
// the list, or it is given 3. Numbers above 11 get 2, which suits the passthrough source they fall
// back to.
uint32_t bind_group_count(uint32_t shader) {
    switch (FragmentProgram(shader)) {
    case FragmentProgram::Texture:
    case FragmentProgram::Gradient:
    case FragmentProgram::Passthrough:
    case FragmentProgram::Opaque: return 2;
    default: return shader <= 11 ? 3 : 2;
    }
}

// Meant for groups 1 and 2, as group 0 is the same everywhere. Group 1 is an image except for
// Gradient, which keeps its stops there; group 2 is a uniform block except for Mask. Any index
// other than 1 gets the answer for group 2.
bool group_is_texture(uint32_t shader, uint32_t index) {
    if (index == 1) return shader != uint32_t(FragmentProgram::Gradient);
    return shader == uint32_t(FragmentProgram::Mask);
}

} // namespace vantor::rmlui
