/*
 * Draws a known four-colour pattern into the EFB and computes on the CPU the texels and packed
 * bytes that copies and readbacks of it should give, so that tests can compare the GPU's output
 * with them. start_services brings up the real services and the command FIFO and must succeed
 * before draw_quadrants or the fifo helpers are used. The expected values take one path: an EFB
 * colour or depth goes through the convert functions for a copy format, and pack_reference then
 * arranges RGBA texels into console tiles. Both sides share the kQuadrants table. The conversion
 * helpers keep no state; the pack layout comes from the production code.
 */
#include "efb_pattern.h"

#include "console/gfx/recorder.h"
#include "console/gpu/context.h"
#include "console/gx/fifo.h"
#include "console/gx/readback.h"
#include "console/gx/register_state.h"
#include "console/gx/shader/config.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

using namespace vantor;

namespace orv::test {

// Colour and depth of each quadrant, row by row: entry 0 is at the top left, 1 at the top right, 2
// and 3 below them. All four depths differ, so a mixed-up quadrant shows in depth copies as well.
const std::array<Quadrant, 4> kQuadrants = {{
    {{1.0f, 0.5f, 0.25f, 0.75f}, 0.2f},
    {{0.1f, 0.9f, 0.3f, 1.0f}, 0.6f},
    {{0.0f, 0.0f, 1.0f, 0.3f}, 0.9f},
    {{0.6f, 0.35f, 0.8f, 0.05f}, 0.45f},
}};

// Returns false when the runtime does not start; the FIFO is then left uninitialised. Services, GX
// settings and the readback runtime are set before start so that they are in place while it runs.
bool ServicesGpuTest::start_services(uint32_t samples, uint32_t size) {
    samples_ = samples;
    size_ = size;
    cache_dir_ = cache_.path().string();
    installed_services_ = &real_services_;
    gx_.priority = 1;
    gx::readback::set_runtime(&readback_runtime_);
    gx::register_state().pixel_format = 1;
    if (!start(VANTOR_BACKEND_VULKAN, size, size)) return false;
    gx::fifo::init(1); // requests decode as they are written
    return true;
}

void ServicesGpuTest::TearDown() {
    // The FIFO is shut down before the runtime under it, and only if start got far enough to
    // initialise it.
    if (started_) gx::fifo::shutdown();
    GpuRuntimeTest::TearDown();
    gx::readback::set_runtime(nullptr);
    // The register state is global, so copies made by this test would otherwise stay visible to
    // the next one.
    gx::register_state().copy_textures.clear();
}

void ServicesGpuTest::draw_quadrants() {
    // Integer division: with an odd size the last column and row are not covered by any quadrant.
    uint32_t half = size_ / 2;
    for (size_t i = 0; i < kQuadrants.size(); ++i) {
        // The full-size configuration the pipeline cache hashes, with the stand-in's record first.
        auto config = std::make_unique<gx::PipelineConfig>();
        // The cache hashes the config's bytes, padding included, so they are all zeroed to make
        // equal configs hash equally.
        std::memset(static_cast<void*>(config.get()), 0, sizeof(gx::PipelineConfig));
        TestGxConfig t;
        std::copy(kQuadrants[i].color, kQuadrants[i].color + 4, t.color);
        t.z = kQuadrants[i].z;
        std::memcpy(static_cast<void*>(config.get()), &t, sizeof(t));
        // The scissor confines the draw to its quadrant. Entry 3, for example, starts at (half,
        // half).
        gfx::set_scissor(gfx::Scissor{uint32_t(i % 2) * half, uint32_t(i / 2) * half, half, half});
        gfx::GxDraw d;
        d.pipeline = gfx::resolve_gx_pipeline(*config);
        const uint8_t uniforms[16] = {};
        d.uniform_range = gfx::push_uniform(uniforms, sizeof(uniforms));
        d.vertex_count = 3;
        gfx::push_gx_draw(d);
    }
    // The full scissor is restored, or later draws would be cut to the last quadrant.
    gfx::set_scissor(gfx::Scissor{0, 0, size_, size_});
}

void ServicesGpuTest::fifo_begin() { gx::fifo::begin_frame(); }
void ServicesGpuTest::fifo_end() {
    // Pending commands are flushed while the frame is still open.
    gx::fifo::flush();
    gx::fifo::end_frame();
}

// Waits for the GPU first and then lets WebGPU deliver the callbacks of the finished work, such as
// buffer mappings.
void ServicesGpuTest::pump() {
    wait_idle();
    wgpuInstanceProcessEvents(gpu::instance.get());
}

// The EFB stores depth reversed, so 1.0 becomes 0 and 0.0 becomes 0xFFFFFF. Depth 0.5 gives
// 8388607.5 + 0.5 = 0x800000.
uint32_t z24_from_depth(float depth) {
    float v = std::clamp(1.0f - depth, 0.0f, 1.0f) * 16777215.0f + 0.5f;
    // Near the top a float has no room for the added half: 16777215.5 rounds to 16777216, one more
    // than 24 bits hold, so the result is capped.
    return std::min<uint32_t>(static_cast<uint32_t>(v), 0xFFFFFF);
}

namespace {
uint8_t unorm(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
// Reduces to 4 bits by truncation and scales back by 15: 0.5 gives 8 / 15. An input of 1.0 gives
// 16 / 15, which unorm later clamps to 1.
float q4(float v) { return std::floor(v * 16.0f) / 15.0f; }
} // namespace

std::array<uint8_t, 4> convert_colour_row(uint32_t format, std::array<uint8_t, 4> efb, bool opaque_alpha) {
    float r = efb[0] / 255.0f, g = efb[1] / 255.0f, b = efb[2] / 255.0f, a = opaque_alpha ? 1.0f : efb[3] / 255.0f;
    // Luma with an offset of 16 / 255, so black becomes 16 and white 235 rather than 0 and 255.
    float I = 0.257f * r + 0.504f * g + 0.098f * b + 16.0f / 255.0f;
    // Starts at zero, which is also the result for a format the switch does not list.
    std::array<float, 4> v{};
    switch (format) {
    // Formats 0 and 1 repeat the intensity in alpha, while 2 and 3 keep the EFB's alpha. The
    // formats from 32 up take channels directly, without the luma step.
    case 0: v = {q4(I), q4(I), q4(I), q4(I)}; break;
    case 1: v = {I, I, I, I}; break;
    case 2: v = {q4(I), q4(I), q4(I), q4(a)}; break;
    case 3: v = {I, I, I, a}; break;
    case 4: v = {r, g, b, 1}; break;
    case 32: v = {q4(r), q4(r), q4(r), q4(r)}; break;
    case 34: v = {q4(r), q4(r), q4(r), q4(a)}; break;
    case 35: v = {r, r, r, a}; break;
    case 39: v = {a, a, a, a}; break;
    case 40: v = {r, r, r, r}; break;
    case 41: v = {g, g, g, g}; break;
    case 42: v = {b, b, b, b}; break;
    case 43: v = {r, r, r, g}; break;
    case 44: v = {g, g, g, b}; break;
    }
    return {unorm(v[0]), unorm(v[1]), unorm(v[2]), unorm(v[3])};
}

std::array<uint8_t, 4> convert_depth_row(uint32_t format, float depth) {
    uint32_t z = z24_from_depth(depth);
    // Picks one byte of the 24-bit depth: shift 16 is the high byte and 0 the low one. For
    // 0x800000, format 19 gives 0x80 three times and then 0.
    auto zb = [&](uint32_t shift) { return uint8_t((z >> shift) & 0xFF); };
    // The top four bits, widened to a byte: 8 becomes 8 / 15, which is 0x88.
    uint8_t z4 = unorm(float((z >> 20) & 0xF) / 15.0f);
    switch (format) {
    case 48: return {z4, z4, z4, z4};
    case 17: return {zb(16), zb(16), zb(16), zb(16)};
    case 57: return {zb(8), zb(8), zb(8), zb(8)};
    case 58: return {zb(0), zb(0), zb(0), zb(0)};
    case 19: return {zb(16), zb(16), zb(16), zb(8)};
    case 60: return {zb(8), zb(8), zb(8), zb(0)};
    case 22: return {zb(16), zb(8), zb(0), 255};
    }
    return {};
}

// Lowers each channel to the precision of the pixel format and fills the freed low bits with its
// top bits, so 255 stays 255. At 6 bits, 201 becomes 200 | 3 = 203. All formats but 1 return
// opaque alpha.
std::array<uint32_t, 4> quantize(std::array<uint32_t, 4> v, uint32_t pixel_format) {
    if (pixel_format == 1) {
        for (uint32_t& c : v) c = (c & 0xFC) | (c >> 6);
        return v;
    }
    if (pixel_format == 2)
        return {(v[0] & 0xF8) | (v[0] >> 5), (v[1] & 0xFC) | (v[1] >> 6), (v[2] & 0xF8) | (v[2] >> 5), 255};
    return {v[0], v[1], v[2], 255};
}

std::vector<uint8_t> pack_reference(uint32_t format, const std::vector<uint8_t>& rgba, uint32_t w, uint32_t h,
                                    bool quantize_rgba6) {
    gx::readback::PackLayout layout = gx::readback::pack_layout(format);
    // Partial tiles count as whole ones: a width of 9 with tiles of 8 takes two.
    uint32_t tiles_x = (w + layout.tile_width - 1) / layout.tile_width;
    uint32_t tiles_y = (h + layout.tile_height - 1) / layout.tile_height;
    std::vector<uint8_t> out(size_t(tiles_x) * tiles_y * layout.tile_bytes);
    auto texel = [&](uint32_t x, uint32_t y) -> std::array<uint32_t, 4> {
        // Tiles at the right and bottom edges reach past the image; those texels are packed as
        // zero.
        if (x >= w || y >= h) return {0, 0, 0, 0};
        const uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
        std::array<uint32_t, 4> c{p[0], p[1], p[2], p[3]};
        return quantize_rgba6 ? quantize(c, 1) : c;
    };
    // Scales 0 to 255 down to 0 to 15 with rounding: 128 gives 2047 / 255 = 8.
    auto nib = [](uint32_t v) { return (v * 15 + 127) / 255; };
    // Walks texels tile by tile, writing bytes in the console's order.
    size_t at = 0;
    for (uint32_t ty = 0; ty < tiles_y; ++ty)
        for (uint32_t tx = 0; tx < tiles_x; ++tx) {
            uint32_t bx = tx * layout.tile_width, by = ty * layout.tile_height;
            // This family splits each 4 × 4 tile into two 32-byte blocks: alpha and red for all 16
            // texels, then green and blue.
            if (layout.family == 3) {
                for (int block = 0; block < 2; ++block)
                    for (uint32_t y = 0; y < 4; ++y)
                        for (uint32_t x = 0; x < 4; ++x) {
                            auto c = texel(bx + x, by + y);
                            out[at++] = uint8_t(block == 0 ? c[3] : c[1]);
                            out[at++] = uint8_t(block == 0 ? c[0] : c[2]);
                        }
                continue;
            }
            for (uint32_t y = 0; y < layout.tile_height; ++y)
                for (uint32_t x = 0; x < layout.tile_width; ++x) {
                    auto c = texel(bx + x, by + y);
                    switch (layout.encoding) {
                    case 0: out[at++] = uint8_t(c[0]); break;
                    case 1:
                        // Two texels share a byte, the left one in the high half, so only even
                        // columns write.
                        if (x % 2 == 0) out[at++] = uint8_t(nib(c[0]) << 4 | nib(texel(bx + x + 1, by + y)[0]));
                        break;
                    case 2: out[at++] = uint8_t(nib(c[3]) << 4 | nib(c[0])); break;
                    case 3:
                        out[at++] = uint8_t(c[3]);
                        out[at++] = uint8_t(c[0]);
                        break;
                    case 4: {
                        // Five, six and five bits, written high byte first: pure red is 0xF800,
                        // stored as F8 then 00.
                        uint32_t v = (c[0] >> 3) << 11 | (c[1] >> 2) << 5 | (c[2] >> 3);
                        out[at++] = uint8_t(v >> 8);
                        out[at++] = uint8_t(v);
                        break;
                    }
                    case 5: {
                        // From 224 up all three kept alpha bits are set, so the texel is stored as
                        // opaque, with the top bit set and 5 bits per colour. Below that the top
                        // bit stays clear: alpha 128 stores 4 in three bits, with 4 bits per
                        // colour.
                        uint32_t v = c[3] >= 224
                                         ? 0x8000 | (c[0] >> 3) << 10 | (c[1] >> 3) << 5 | (c[2] >> 3)
                                         : (c[3] >> 5) << 12 | (c[0] >> 4) << 8 | (c[1] >> 4) << 4 | (c[2] >> 4);
                        out[at++] = uint8_t(v >> 8);
                        out[at++] = uint8_t(v);
                        break;
                    }
                    }
                }
        }
    return out;
}

} // namespace orv::test
