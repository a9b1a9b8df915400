/*
 * Starts the console layer, issues a fixed set of GX calls and turns the resulting EFB colour
 * target into an image that can be checked point by point. start_headless_vulkan brings up the
 * layer and the GX FIFO, draw_scene and then draw_copies issue the drawing, read_efb fetches the
 * pixels, and the probe lists name positions with the colours expected there. draw_copies relies
 * on the vertex format, texture stage and projection that draw_scene leaves behind.
 * InlinePipelines compiles a pipeline when its key is first resolved and hands it out by that key
 * later. The layer log and the texture buffers are static, so they are shared by all start-ups in
 * a process.
 */
#include "gx_frame.h"

#include "console/core/vantor.h"
#include "console/gfx/layer_hooks.h"
#include "console/gfx/pipelines.h"
#include "console/gpu/context.h"
#include "console/gpu/render_targets.h"
#include "console/gx/command_stream.h"
#include "console/gx/gx.h"
#include "console/gx/shader/config.h"
#include "console/mtx/mtx.h"
#include "support/layer_texture.h"

#include <SDL3/SDL.h>
#include <fmt/format.h>
#include <xxhash.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace vantor;

namespace orv::test::gx_frame {

namespace {

// GX enumeration values used by the scene.
constexpr uint32_t kOrthographic = 1;
constexpr uint32_t kPositionMatrix0 = 0;
constexpr uint8_t kVertexFormat0 = 0;
constexpr uint32_t kColor0Alpha0 = 4;
constexpr uint32_t kSourceRegister = 0, kSourceVertex = 1;
constexpr uint32_t kDiffuseNone = 0, kAttenuationNone = 2;
constexpr uint32_t kNoTexCoord = 0xFF, kNoTexMap = 0xFF;
constexpr uint32_t kPassColor = 4;
constexpr uint32_t kCullNone = 0;
constexpr uint32_t kBlendNone = 0, kFactorOne = 1, kFactorZero = 0, kLogicCopy = 3;
constexpr uint32_t kCompareAlways = 7;
constexpr uint32_t kTextureRgba8 = 6;
constexpr uint32_t kDepthFar = 0xFFFFFF;
constexpr uint8_t kVertexFormat1 = 1;
constexpr uint32_t kTexCoord0 = 0, kTexMap0 = 0;
constexpr uint32_t kTexGenMatrix2x4 = 1, kTexGenSourceTex0 = 4, kIdentityMatrix = 60;
constexpr uint32_t kReplace = 3;
constexpr uint32_t kTextureRgb565 = 4, kClamp = 0;
constexpr uint32_t kTextureC8 = 9, kCopyR8 = 0x28, kTlutRgb565 = 1, kTlut0 = 0;
// Where the copies of the EFB corner are drawn, in console pixels.
constexpr float kCopyQuadX = 400, kCopyQuadY = 60, kPaletteQuadY = 150;

// Keys of the two kinds never meet: clear keys are odd, GX keys even.
uint64_t clear_key(const gfx::clear::PipelineConfig& config, const gfx::RenderTargetLayout& layout) {
    // The hash covers the raw bytes of the config, padding included, so equal configs must also be
    // equal byte for byte to share a pipeline. The layout's hash is the seed, which gives the same
    // config a separate key for each target layout.
    return XXH3_64bits_withSeed(&config, sizeof(config), layout.hash) | 1;
}
uint64_t gx_key(const gx::PipelineConfig& config, const gfx::RenderTargetLayout& layout) {
    return XXH3_64bits_withSeed(&config, sizeof(config), layout.hash) & ~uint64_t(1);
}

void vertex(float x, float y, Rgb c) {
    // Attributes must follow in the order position, colour, as in the descriptors set by
    // draw_scene. The depth of -0.5 lies in the middle of the projection's 0 to 1 range.
    gx_position_3f32(x, y, -0.5f);
    gx_color_4u8(c[0], c[1], c[2], 0xFF);
}

uint16_t rgb565_be(const Rgb& c) {
    // The low bits are dropped and the bytes swapped for the big-endian texture memory.
    // kTextureColor (0xF8, 0xFC, 0x00) gives 0xF800 | 0x07E0 = 0xFFE0, which lies in memory as FF
    // E0 on a little-endian host.
    return __builtin_bswap16(uint16_t((c[0] >> 3) << 11 | (c[1] >> 2) << 5 | c[2] >> 3));
}

// A 64 x 64 quad at (x, y) showing the whole of texture map 0.
void textured_quad(float x, float y) {
    // Sets no state of its own: the position and texture coordinate descriptors, format 1 and the
    // replacing stage must be in effect, and the wanted texture must already be loaded into map 0.
    GXBegin(gx::GX_QUADS, kVertexFormat1, 4);
    const float corners[4][4] = {{x, y, 0, 0}, {x + 64, y, 1, 0}, {x + 64, y + 64, 1, 1}, {x, y + 64, 0, 1}};
    for (const auto& c : corners) {
        gx_position_3f32(c[0], c[1], -0.5f);
        gx_tex_coord_2f32(c[2], c[3]);
    }
    GXEnd();
}

} // namespace

uint64_t InlinePipelines::resolve_pipeline(const gfx::clear::PipelineConfig& config,
                                           const gfx::RenderTargetLayout& layout, uint8_t) {
    uint64_t key = clear_key(config, layout);
    std::lock_guard lock(mutex_);
    // Compilation happens under the lock, so two threads asking for the same key cannot both build
    // it. The result is stored even if its pipeline is null, so a refused config is not tried
    // again until clear(). The priority is ignored because nothing is queued.
    if (!compiled_.count(key)) compiled_[key] = gfx::create_clear_pipeline(config, layout);
    return key;
}

uint64_t InlinePipelines::resolve_pipeline(const gx::PipelineConfig& config, const gfx::RenderTargetLayout& layout,
                                           uint8_t) {
    uint64_t key = gx_key(config, layout);
    std::lock_guard lock(mutex_);
    // Works like the clear overload and shares its map; the even key keeps a GX config from ever
    // finding a clear pipeline.
    if (!compiled_.count(key)) compiled_[key] = gfx::create_gx_pipeline(config, layout);
    return key;
}

bool InlinePipelines::find_compiled(uint64_t key, gfx::CompiledPipeline& out) {
    std::lock_guard lock(mutex_);
    auto it = compiled_.find(key);
    // `out` is left untouched for an unknown key. For a key whose compilation failed the answer is
    // still true, with an empty `main` in `out`.
    if (it == compiled_.end()) return false;
    out = it->second;
    return true;
}

uint64_t InlinePipelines::hash_gx_config(const gx::PipelineConfig& config, uint64_t seed) {
    // The full hash with the caller's seed, without the parity bit of gx_key, so it is not a key
    // to look up in `compiled_`.
    return XXH3_64bits_withSeed(&config, sizeof(config), seed);
}

size_t InlinePipelines::compiled_count() {
    std::lock_guard lock(mutex_);
    return compiled_.size();
}

size_t InlinePipelines::failed_count() {
    std::lock_guard lock(mutex_);
    size_t failed = 0;
    // A failed compilation is recognised by its null `main`; the entry itself stays in the map.
    for (const auto& [key, pipeline] : compiled_) failed += pipeline.main ? 0 : 1;
    return failed;
}

void InlinePipelines::clear() {
    std::lock_guard lock(mutex_);
    compiled_.clear();
}

std::vector<std::string>& layer_log() {
    // One list for the whole process. start_headless_vulkan empties it, so lines from an earlier
    // start-up are not taken for those of the current one.
    static std::vector<std::string> lines;
    return lines;
}

void capture_layer_log(int32_t level, const char* module, const char* message, uint32_t length) {
    // Echoing comes before the level filter, so with ORV_SHOW_LOG set even debug lines reach
    // stderr though they are not kept. The message is printed by its length and needs no
    // terminating null.
    if (level >= VANTOR_LOG_FATAL || std::getenv("ORV_SHOW_LOG"))
        fprintf(stderr, "[%d %s] %.*s\n", level, module, int(length), message);
    if (level < VANTOR_LOG_WARNING) return;
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    // The level must stay the first character of the line, because layer_errors reads it back from
    // there.
    layer_log().push_back(fmt::format("{} [{}] {}", level, module ? module : "", std::string_view(message, length)));
}

std::vector<std::string> layer_errors() {
    // The level is parsed from a single digit, so this holds for levels 0 to 9 in the format
    // written by capture_layer_log.
    std::vector<std::string> errors;
    for (const std::string& line : layer_log())
        if (line[0] - '0' >= VANTOR_LOG_ERROR) errors.push_back(line);
    return errors;
}

VantorConfig layer_config(VantorBackend backend, int32_t surface_kind, uint32_t width, uint32_t height,
                          int32_t gx_fifo_mode, const char* folder) {
    VantorConfig config{};
    config.applicationName = "orvelan-test";
    config.configDirectory = folder;
    config.cacheDirectory = folder;
    config.resourceDirectory = folder;
    config.graphicsBackend = backend;
    // Lets the layer start on a machine whose only Vulkan driver is a software one.
    config.allowSoftwareAdapter = true;
    config.initialX = 0;
    config.initialY = 0;
    config.initialWidth = int32_t(width);
    config.initialHeight = int32_t(height);
    config.surface.surfaceKind = surface_kind;
    config.surface.surfaceWidth = width;
    config.surface.surfaceHeight = height;
    config.surface.surfaceScale = 1;
    config.sampleCount = 1;
    config.gxFifoMode = gx_fifo_mode;
    config.logSink = &capture_layer_log;
    // The layer passes on everything from debug level up; capture_layer_log decides what is echoed
    // and what is kept.
    config.minimumLogLevel = VANTOR_LOG_DEBUG;
    return config;
}

bool hold_x11_video() {
    // On this path nothing has been started, so release_x11_video must be called only after a true
    // result.
    if (!std::getenv("DISPLAY")) return false;
    SDL_SetHintWithPriority(SDL_HINT_VIDEO_DRIVER, "x11", SDL_HINT_OVERRIDE);
    for (int attempt = 0; attempt < 10; ++attempt)
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS)) return true;
    // After ten failures the hint is withdrawn, so a later SDL start in this process is not tied
    // to X11.
    SDL_ResetHint(SDL_HINT_VIDEO_DRIVER);
    return false;
}

void release_x11_video() {
    // SDL counts the users of a subsystem, so this gives up only the hold taken by hold_x11_video;
    // the video closes once the last user has quit it.
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    SDL_ResetHint(SDL_HINT_VIDEO_DRIVER);
}

void init_gx() {
    // Static because GX goes on using the memory after this call returns. A later start-up reuses
    // the same 262144 bytes.
    static std::vector<uint8_t> fifo(256 * 1024);
    gx_init(fifo.data(), uint32_t(fifo.size()));
}

bool start_headless_vulkan(const char* folder) {
    // The log is emptied before the start-up, not after it, so that warnings from the start-up
    // itself are kept.
    layer_log().clear();
    vantor::gfx::set_services(nullptr);
    VantorConfig config = layer_config(VANTOR_BACKEND_VULKAN, VANTOR_SURFACE_NONE, 640, 480, 0, folder);
    VantorInfo info = vantor_start_up(0, nullptr, &config);
    init_gx();
    // On a false result the layer is still running and needs a shut-down. HeadlessVulkanTest sets
    // `started_` before calling this, so its TearDown covers that case.
    return info.backend == VANTOR_BACKEND_VULKAN;
}

void draw_scene() {
    static uint8_t copy_destination[64];
    gx_set_pipeline_priority(1);
    // The clear values have to be set before the copy, because it is the copy with its clear flag
    // that fills the EFB with them.
    gx_set_copy_clear_values({kClearColor[0], kClearColor[1], kClearColor[2], 0xFF}, kDepthFar);
    gx_set_texture_copy_source(0, 0, 640, 480);
    gx_set_texture_copy_destination(640, 480, kTextureRgba8, false);
    gx_copy_efb_to_texture(copy_destination, true);

    Mtx44f projection;
    // Top 0, bottom 480, left 0 and right 640 make one unit a console pixel, with y growing
    // downwards, so vertices and probes share the same coordinates.
    mtx_ortho(projection, 0, 480, 0, 640, 0, 1);
    gx_set_projection(projection, kOrthographic);
    Mtx34f identity;
    mtx_identity(identity);
    gx_load_position_matrix(identity, kPositionMatrix0);
    gx_set_current_matrix(kPositionMatrix0);
    gx_set_viewport(0, 0, 640, 480, 0, 1);
    gx_set_scissor(0, 0, 640, 480);

    // Descriptors left from an earlier draw would change the expected vertex layout; after the
    // reset only position and colour are read for each vertex.
    gx_clear_vertex_descriptors();
    gx_set_vertex_descriptor(gx::GX_VA_POS, gx::GX_DIRECT);
    gx_set_vertex_descriptor(gx::GX_VA_CLR0, gx::GX_DIRECT);
    gx_set_vertex_attr_format(kVertexFormat0, gx::GX_VA_POS, gx::GX_POS_XYZ, gx::GX_F32, 0);
    gx_set_vertex_attr_format(kVertexFormat0, gx::GX_VA_CLR0, gx::GX_CLR_RGBA, gx::GX_RGBA8, 0);
    gx_set_channel_count(1);
    // Lighting is off and the material colour comes from the vertex, so the colours given to
    // vertex() reach the TEV stage unchanged.
    gx_set_channel_control(kColor0Alpha0, false, kSourceRegister, kSourceVertex, 0, kDiffuseNone, kAttenuationNone);
    gx_set_tex_gen_count(0);
    gx_set_tev_stage_count(1);
    gx_set_tev_stage_sources(0, kNoTexCoord, kNoTexMap, kColor0Alpha0);
    gx_set_tev_preset_mode(0, kPassColor);
    gx_set_blend_mode(kBlendNone, kFactorOne, kFactorZero, kLogicCopy);
    // With no depth test and no depth writes, the order of drawing alone decides what is on top.
    gx_set_z_mode(false, kCompareAlways, false);
    gx_set_cull_mode(kCullNone);

    GXBegin(gx::GX_TRIANGLES, kVertexFormat0, 3);
    // The slanted edge is at x = 280 - 240 * 260 / 400 = 124 for y = 300, which is why the probe
    // at (200, 300) must still show the clear colour.
    vertex(40, 40, kSolidColor);
    vertex(280, 40, kSolidColor);
    vertex(40, 440, kSolidColor);
    GXEnd();
    GXBegin(gx::GX_TRIANGLES, kVertexFormat0, 3);
    vertex(600, 40, {0xFF, 0, 0});
    vertex(600, 440, {0, 0xFF, 0});
    vertex(360, 440, {0, 0, 0xFF});
    GXEnd();

    // A triangle sampling a 4 x 4 RGB565 texture of one colour (big-endian texels).
    static uint16_t texels[16];
    // All 16 texels are the same, so neither filtering nor the texture coordinates can change the
    // sampled colour.
    for (uint16_t& t : texels) t = rgb565_be(kTextureColor);
    static GXTextureObject texture;
    gx_init_texture_object(&texture, texels, 4, 4, kTextureRgb565, kClamp, kClamp, false);
    gx_load_texture_object(&texture, kTexMap0);
    // From here the stage takes its colour from the texture instead of the vertex. draw_copies
    // depends on this state, so resetting it at the end of the scene would break the quads.
    gx_set_tex_gen_count(1);
    gx_set_tex_coord_gen(kTexCoord0, kTexGenMatrix2x4, kTexGenSourceTex0, kIdentityMatrix);
    gx_set_tev_stage_sources(0, kTexCoord0, kTexMap0, kColor0Alpha0);
    gx_set_tev_preset_mode(0, kReplace);
    // Dropping the colour descriptor matters: with it still set, GX would read a colour from each
    // vertex that the calls below never send.
    gx_clear_vertex_descriptors();
    gx_set_vertex_descriptor(gx::GX_VA_POS, gx::GX_DIRECT);
    gx_set_vertex_descriptor(gx::GX_VA_TEX0, gx::GX_DIRECT);
    gx_set_vertex_attr_format(kVertexFormat1, gx::GX_VA_POS, gx::GX_POS_XYZ, gx::GX_F32, 0);
    gx_set_vertex_attr_format(kVertexFormat1, gx::GX_VA_TEX0, gx::GX_TEX_ST, gx::GX_F32, 0);
    GXBegin(gx::GX_TRIANGLES, kVertexFormat1, 3);
    // At y = 280 the solid triangle ends at x = 136 and the one with coloured corners starts at x
    // = 456, so this one, from 200 to 400, overlaps neither.
    const float corners[3][4] = {{200, 280, 0, 0}, {400, 280, 1, 0}, {300, 360, 0.5f, 1}};
    for (const auto& c : corners) {
        gx_position_3f32(c[0], c[1], -0.5f);
        gx_tex_coord_2f32(c[2], c[3]);
    }
    GXEnd();
}

void draw_copies() {
    // Copies of the corner, each 64 x 64 console pixels; the EFB stays as it is.
    alignas(32) static uint8_t rgb565_copy[64 * 64 * 2];
    alignas(32) static uint8_t r8_copy[64 * 64];
    // One source rectangle serves both copies. Its part beyond x, y = 40 lies wholly inside the
    // solid triangle, whose edge is still at x = 265.6 for y = 64.
    gx_set_texture_copy_source(0, 0, 64, 64);
    gx_set_texture_copy_destination(64, 64, kTextureRgb565, false);
    gx_copy_efb_to_texture(rgb565_copy, false);
    // R8 keeps only red, one byte per texel: 0x10 where the EFB is clear and 0xF0 in the solid
    // triangle. These bytes become the palette indices below.
    gx_set_texture_copy_destination(64, 64, kCopyR8, false);
    gx_copy_efb_to_texture(r8_copy, false);

    static GXTextureObject copy;
    gx_init_texture_object(&copy, rgb565_copy, 64, 64, kTextureRgb565, kClamp, kClamp, false);
    gx_load_texture_object(&copy, kTexMap0);
    textured_quad(kCopyQuadX, kCopyQuadY);

    alignas(32) static uint16_t palette[256];
    // Index 0x10 from the clear colour selects kPaletteLow and 0xF0 from the solid triangle
    // selects kPaletteHigh. Both are far from the limit of 0x80, so small rounding differences in
    // red cannot switch the entry.
    for (size_t i = 0; i < 256; ++i) palette[i] = rgb565_be(i < 0x80 ? kPaletteLow : kPaletteHigh);
    static GXPaletteObject tlut;
    gx_init_palette_object(&tlut, palette, kTlutRgb565, 256);
    // The palette goes into slot kTlut0, the slot named by the indexed texture object, before the
    // quad using it is drawn.
    gx_load_palette_object(&tlut, kTlut0);
    static GXTextureObject indexed;
    gx_init_indexed_texture_object(&indexed, r8_copy, 64, 64, kTextureC8, kClamp, kClamp, false, kTlut0);
    gx_load_texture_object(&indexed, kTexMap0);
    textured_quad(kCopyQuadX, kPaletteQuadY);
}

const std::vector<Probe>& scene_probes() {
    // The centroid is ((600 + 600 + 360) / 3, (40 + 440 + 440) / 3) = (520, 306.67), where each
    // corner weighs a third and every channel is 255 / 3 = 85. Moving a vertex in draw_scene means
    // working these values out again.
    static const std::vector<Probe> probes{
        {"clear, top middle", 320, 20, kClearColor},
        {"clear, bottom left", 20, 470, kClearColor},
        {"clear, right of the solid triangle's edge", 200, 300, kClearColor},
        {"solid triangle", 80, 80, kSolidColor},
        // Barycentric weights (0.95, 0.008, 0.042) of the red, green and blue corners.
        {"vertex colours near the red corner", 590, 60, {242, 2, 11}},
        {"vertex colours at the centroid", 520, 306.67f, {85, 85, 85}},
        {"textured triangle", 300, 300, kTextureColor},
    };
    return probes;
}

const std::vector<Probe>& copy_probes() {
    // The quads map texels one to one onto console pixels, so the probe at x = 450 shows texel
    // column 50 of the copy. Valid only once draw_copies has run after draw_scene.
    static const std::vector<Probe> probes{
        // Quad positions (10, 50), (50, 50) and (50, 10) show the corner's clear, solid and clear texels.
        {"RGB565 copy, clear left of x = 40", kCopyQuadX + 10, kCopyQuadY + 50, kClearColor},
        {"RGB565 copy, solid triangle", kCopyQuadX + 50, kCopyQuadY + 50, kSolidColor},
        {"RGB565 copy, clear above y = 40", kCopyQuadX + 50, kCopyQuadY + 10, kClearColor},
        {"C8 copy through the palette, clear", kCopyQuadX + 10, kPaletteQuadY + 50, kPaletteLow},
        {"C8 copy through the palette, solid", kCopyQuadX + 50, kPaletteQuadY + 50, kPaletteHigh},
        {"C8 copy through the palette, clear above", kCopyQuadX + 50, kPaletteQuadY + 10, kPaletteLow},
    };
    return probes;
}

Rgb Image::at(float x, float y) const {
    // Scales from console pixels to the image: with a width of 1280, x = 320 gives column 640. The
    // minimum keeps x = 640 in the last column. Coordinates must not be negative and the image
    // must not be empty, as `width - 1` would wrap around for 0.
    uint32_t tx = std::min(width - 1, uint32_t(std::floor(x * float(width) / 640.0f)));
    uint32_t ty = std::min(height - 1, uint32_t(std::floor(y * float(height) / 480.0f)));
    const uint8_t* p = &rgba[(size_t(ty) * width + tx) * 4];
    return {p[0], p[1], p[2]};
}

Image read_efb() {
    // The render worker has to finish first, otherwise the target could be read before the
    // recorded draws have reached it.
    gfx::render_worker::sync();
    Image image;
    const gpu::TextureWithView& target = gpu::render_targets.color;
    // Without a colour target the image stays 0 x 0, which the caller has to rule out before using
    // at().
    if (!target.texture) return image;
    image.width = target.size.width;
    image.height = target.size.height;
    image.rgba = read_layer_texture(target.texture.get(), image.width, image.height, 4);
    // Swapping bytes 0 and 2 of each texel turns BGRA into RGBA, so at() returns red first
    // whichever of the two formats the target has.
    if (target.format == WGPUTextureFormat_BGRA8Unorm)
        for (size_t i = 0; i < image.rgba.size(); i += 4) std::swap(image.rgba[i], image.rgba[i + 2]);
    return image;
}

bool near(const Rgb& a, const Rgb& b, int tolerance) {
    // The limit is inclusive: with a tolerance of 2, channel values of 242 and 244 still match,
    // while 245 does not. One channel too far off is enough for false.
    for (int i = 0; i < 3; ++i)
        if (std::abs(int(a[i]) - int(b[i])) > tolerance) return false;
    return true;
}

std::string to_string(const Rgb& c) { return fmt::format("({}, {}, {})", c[0], c[1], c[2]); }

void HeadlessVulkanTest::TearDown() {
    // The services are removed after the shut-down, so that an installed InlinePipelines can still
    // receive pipeline_cache_shutdown and drop its pipelines.
    if (started_) vantor_shut_down();
    vantor::gfx::set_services(nullptr);
}

} // namespace orv::test::gx_frame
