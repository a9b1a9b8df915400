// The graphics services on lavapipe: every EFB-copy conversion row against a CPU reference,
// depth snapshots of single- and multisampled EFBs, EFB point gathers and copy packs read back
// through the GX readback interface, and copy readbacks decoded by the texture converters.
#include "efb_pattern.h"

#include "console/gfx/readback/gpu/readback_gpu.h"
#include "console/gfx/layer_hooks.h"
#include "console/gfx/runtime.h"
#include "console/gfx/recorder.h"
#include "console/gfx/tex_copy_conv/tex_copy_conv.h"
#include "console/gpu/context.h"
#include "console/gpu/render_targets.h"
#include "console/gx/readback.h"
#include "console/gx/shader/config.h"
#include "console/gx/shader/stored_bytes.h"
#include "console/gx/register_state.h"
#include "console/gfx/texture/convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace vantor;
using namespace orv::test;

namespace {

// Must equal the default size of start_services, because the readbacks below use it as the row
// width of the render targets. Half of it, 16, is where the quadrants meet.
constexpr uint32_t kSize = 32;

// Rows are tightly packed at four bytes a pixel: (3, 3) in a 32-wide image starts at (3 * 32 + 3)
// * 4 = 396. The index is unchecked, so x must stay below w and y below the image height.
std::array<uint8_t, 4> texel(const std::vector<uint8_t>& px, uint32_t x, uint32_t y, uint32_t w) {
    const uint8_t* p = &px[(size_t(y) * w + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// EXPECT rather than ASSERT, so one bad channel does not hide the others or end the caller's loop.
// A tolerance of 0 demands equal bytes.
void expect_near(std::array<uint8_t, 4> got, std::array<uint8_t, 4> want, int tolerance, const std::string& what) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], tolerance) << what << " channel " << i;
}

class CopyConversionTest : public ServicesGpuTest {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so the bodies can assume that a device
        // and render targets exist.
        if (!start_services()) GTEST_SKIP() << "no Vulkan adapter";
    }
};

TEST_F(CopyConversionTest, EveryRowConvertsTheEfbLikeTheCpuReference) {
    // The formats come from the conversion tables themselves, so a row added there is converted
    // and compared without being listed here.
    std::vector<uint32_t> formats;
    for (const auto& row : gfx::tex_copy_conv::colour_rows()) formats.push_back(row.copy_format);
    for (const auto& row : gfx::tex_copy_conv::depth_rows()) formats.push_back(row.copy_format);
    // Pins the size of both tables together: a row gained or lost stops the test before anything
    // is drawn.
    ASSERT_EQ(formats.size(), 21u);
    std::vector<std::shared_ptr<gfx::TextureRef>> copies;
    for (size_t i = 0; i < formats.size(); ++i)
        copies.push_back(make_texture(kSize, kSize, WGPUTextureFormat_RGBA8Unorm));
    auto opaque = make_texture(kSize, kSize, WGPUTextureFormat_RGBA8Unorm);
    // All copies are recorded behind the draws of the same frame, so every format converts the
    // same finished picture.
    frame([&] {
        draw_quadrants();
        for (size_t i = 0; i < formats.size(); ++i)
            gfx::push_efb_copy(copies[i], 0, 0, kSize, kSize, false, false, false, {}, 0, formats[i], 1);
        gfx::push_efb_copy(opaque, 0, 0, kSize, kSize, false, false, false, {}, 0, 39, 2); // A8 without EFB alpha
    });
    // The references start from the pixels and depths really left in the targets, not from
    // kQuadrants, so rounding in the draw itself cannot show up as a conversion error.
    std::vector<uint8_t> efb = read_rgba8(gpu::render_targets.color.texture.get(), kSize, kSize);
    std::vector<float> depth = read_depth(gpu::render_targets.depth.texture.get(), kSize, kSize);
    for (size_t i = 0; i < formats.size(); ++i) {
        ASSERT_TRUE(gfx::tex_copy_conv::has_pipeline(formats[i])) << formats[i];
        std::vector<uint8_t> got = read_rgba8(copies[i]->texture.get(), kSize, kSize);
        bool is_depth = gfx::tex_copy_conv::is_depth_format(formats[i]);
        // Rows 1, 6 to 31 and columns 2, 7 to 27 give 42 texels per format, spread over all four
        // quadrants.
        for (uint32_t y = 1; y < kSize; y += 5)
            for (uint32_t x = 2; x < kSize; x += 5) {
                // A depth format is predicted from the float depth at the texel, a colour format
                // from its four EFB bytes; both references return the RGBA8 row that the copy
                // texture should hold.
                auto want = is_depth ? convert_depth_row(formats[i], depth[y * kSize + x])
                                     : convert_colour_row(formats[i], texel(efb, x, y, kSize), false);
                expect_near(texel(got, x, y, kSize), want, 1, gx::tex_fmt_name(formats[i]));
            }
    }
    std::vector<uint8_t> a8 = read_rgba8(opaque->texture.get(), kSize, kSize);
    // The EFB's own alpha is about 191 in this quadrant, so 255 in every channel shows that the
    // copy did not take alpha from the target.
    expect_near(texel(a8, 3, 3, kSize), {255, 255, 255, 255}, 0, "A8 of an EFB without alpha");
}

TEST_F(CopyConversionTest, HalfRectangleFromTheMiddleSamplesTheLowerRightQuarter) {
    auto copy = make_texture(kSize / 2, kSize / 2, WGPUTextureFormat_RGBA8Unorm);
    frame([&] {
        draw_quadrants();
        // Source offset and extent are all 16, so the rectangle ends exactly at the far corner of
        // the 32 x 32 target.
        gfx::push_efb_copy(copy, kSize / 2, kSize / 2, kSize / 2, kSize / 2, false, false, false, {}, 0, 40, 1);
    });
    std::vector<uint8_t> efb = read_rgba8(gpu::render_targets.color.texture.get(), kSize, kSize);
    std::vector<uint8_t> got = read_rgba8(copy->texture.get(), kSize / 2, kSize / 2);
    // Copy texel (3, 6) is held against EFB texel (19, 22): the offset is added on the EFB side
    // only, since the copy starts at its own origin.
    for (uint32_t y = 0; y < kSize / 2; y += 3)
        for (uint32_t x = 0; x < kSize / 2; x += 3)
            expect_near(texel(got, x, y, kSize / 2),
                        convert_colour_row(40, texel(efb, x + kSize / 2, y + kSize / 2, kSize), false), 1, "R8");
}

TEST_F(CopyConversionTest, FormatsWithoutARowAndNamesOfCopyFormats) {
    for (uint32_t f : {5u, 6u, 14u, 38u, 65u, 67u, 70u, 78u}) EXPECT_FALSE(gfx::tex_copy_conv::has_pipeline(f)) << f;
    EXPECT_TRUE(gfx::tex_copy_conv::depth_snapshots_supported());
    // A known format yields its name, while a number without one is printed in decimal inside
    // GXTexFmt().
    EXPECT_EQ(gx::tex_fmt_name(0x2C), "GX_CTF_GB8");
    EXPECT_EQ(gx::tex_fmt_name(7), "GXTexFmt(7)");
    // The whole range 0 to 79 is compared for equality, so a colour format wrongly reported as
    // depth fails just like a depth format that is missed.
    for (uint32_t f = 0; f < 80; ++f) {
        bool depth = f == 17 || f == 19 || f == 22 || f == 48 || f == 57 || f == 58 || f == 60;
        EXPECT_EQ(gfx::tex_copy_conv::is_depth_format(f), depth) << f;
    }
}

// Depth snapshots and depth copies of single- and multisampled EFBs.
class DepthSnapshotTest : public ServicesGpuTest, public testing::WithParamInterface<uint32_t> {
protected:
    void SetUp() override {
        // The parameter is the sample count of the EFB; the test body is the same for both values.
        if (!start_services(GetParam())) GTEST_SKIP() << "no Vulkan adapter";
    }
};

TEST_P(DepthSnapshotTest, SnapshotAndDepthCopyHoldEachQuadrantsDepth) {
    gfx::ResolveResult snapshot;
    auto z24x8 = make_texture(kSize, kSize, WGPUTextureFormat_RGBA8Unorm);
    frame([&] {
        draw_quadrants();
        // ASSERT inside the lambda leaves only the lambda, not the test. The check of
        // depth_texture after the frame is what keeps a failed resolve from reading a null
        // texture.
        ASSERT_TRUE(gfx::resolve_pass({0, 1, 0}, snapshot));
        gfx::push_efb_copy(z24x8, 0, 0, kSize, kSize, false, false, false, {}, 0, 22, 1);
    });
    ASSERT_TRUE(snapshot.depth_texture);
    std::vector<uint8_t> raw = read_rgba8(snapshot.depth_texture.get(), kSize, kSize); // R32Float: 4 bytes a texel
    std::vector<uint8_t> copy = read_rgba8(z24x8->texture.get(), kSize, kSize);
    for (size_t q = 0; q < 4; ++q) {
        // One point well inside each quadrant: quadrant 0 gives (5, 7) and quadrant 3 gives (21,
        // 23). Staying off the borders at 16 keeps samples of two quadrants from meeting in the
        // tested texel.
        uint32_t x = uint32_t(q % 2) * kSize / 2 + 5, y = uint32_t(q / 2) * kSize / 2 + 7;
        float d = 0;
        // The four bytes of a texel are the float itself, so they are copied bit for bit instead
        // of being converted as colour channels.
        std::memcpy(&d, &raw[(y * kSize + x) * 4], 4);
        // Expected values come from kQuadrants here, so the same check serves the single-sampled
        // and the multisampled target.
        EXPECT_NEAR(d, kQuadrants[q].z, 1e-6) << "quadrant " << q;
        expect_near(texel(copy, x, y, kSize), convert_depth_row(22, kQuadrants[q].z), 1, "Z24X8");
    }
}

// 1 covers a plain depth target, 4 one that has to be resolved before it can be read as a single
// value per texel.
INSTANTIATE_TEST_SUITE_P(Samples, DepthSnapshotTest, testing::Values(1u, 4u));

class ReadbackGpuTest : public ServicesGpuTest {
protected:
    void SetUp() override {
        if (!start_services()) GTEST_SKIP() << "no Vulkan adapter";
        // A fatal failure in SetUp also keeps the test body from running, so no test polls for
        // results that can never arrive.
        ASSERT_TRUE(gfx::readback::async_available());
        handle_ = gfx::readback::create_handle();
    }
    // Reads `size` bytes of `key` once the newest result holds it.
    std::vector<uint8_t> read(uint64_t key, uint32_t size) {
        // The item points into this buffer, which therefore has to stay alive and unresized until
        // polling ends.
        std::vector<uint8_t> out(size);
        gx::readback::ReadItem item{key, out.data(), size, 0};
        // Results arrive asynchronously: each round pumps, asks once and, if nothing is there,
        // runs an empty frame. After 200 rounds the answer is -1, the expectation fails and the
        // caller still gets a buffer of the requested size to compare.
        int frames = frames_until([&] { return gx::readback::read_result(handle_, &item, 1); });
        EXPECT_GE(frames, 0) << "no result for key " << key;
        return out;
    }
    uint64_t handle_ = 0;
};

TEST_F(ReadbackGpuTest, EfbPointsGatherLikeTheCpuReferenceInEveryAlphaMode) {
    // EFB points of a 640 x 480 console picture over the 32 x 32 target.
    const std::array<std::pair<uint16_t, uint16_t>, 5> points{{{0, 0}, {639, 0}, {10, 479}, {639, 479}, {320, 240}}};
    // Five points in two kinds make ten items: keys 1 to 5 ask for depth (kind 0), keys 6 to 10
    // for colour (kind 1).
    std::vector<gx::readback::PeekItem> items;
    uint64_t key = 1;
    for (uint32_t kind : {0u, 1u})
        for (auto [x, y] : points) items.push_back({key++, kind, x, y});
    // The same items and keys are requested again for each alpha mode; only the alpha byte of the
    // colour points should change between rounds.
    for (uint32_t alpha_mode : {0u, 1u, 2u}) {
        gx_frame([&] {
            draw_quadrants();
            ASSERT_TRUE(gx::readback::peek_efb(handle_, items.data(), uint32_t(items.size()), alpha_mode));
        });
        // Taken before read() is called, because read() may run more frames and the reference must
        // belong to the frame that was peeked.
        std::vector<uint8_t> efb = read_rgba8(gpu::render_targets.color.texture.get(), kSize, kSize);
        std::vector<float> depth = read_depth(gpu::render_targets.depth.texture.get(), kSize, kSize);
        for (const auto& item : items) {
            std::vector<uint8_t> bytes = read(item.key, 4);
            uint32_t value = 0;
            std::memcpy(&value, bytes.data(), 4);
            // Maps the centre of a console pixel to a target texel, rounding down. x = 639 gives
            // 1279 * 32 / 1280 = 31 and x = 320 gives 641 * 32 / 1280 = 16, so the last console
            // pixel still lands inside the target.
            uint32_t tx = (2 * item.x + 1) * kSize / (2 * 640), ty = (2 * item.y + 1) * kSize / (2 * 480);
            uint32_t want;
            if (item.kind == 0) {
                want = z24_from_depth(depth[ty * kSize + tx]);
            } else {
                auto c = texel(efb, tx, ty, kSize);
                // The gathered colour has the precision of pixel format 1, not the full eight bits
                // of the target, so the reference is quantised before the exact comparison.
                auto q = quantize({c[0], c[1], c[2], c[3]}, 1);
                // Mode 0 forces alpha to 0, mode 1 forces it to 255 and mode 2 keeps the quantised
                // EFB alpha.
                uint32_t a = alpha_mode == 0 ? 0 : alpha_mode == 1 ? 255 : q[3];
                // Alpha sits in the top byte, then red, green and blue; the shifts bind tighter
                // than the ORs.
                want = a << 24 | q[0] << 16 | q[1] << 8 | q[2];
            }
            EXPECT_EQ(value, want) << "key " << item.key << " alpha mode " << alpha_mode;
        }
    }
}

TEST_F(ReadbackGpuTest, CopiesPackIntoTheConsoleLayoutLikeTheCpuReference) {
    // One request packs every supported copy format; partial tiles at 10 x 6.
    const std::vector<uint32_t> formats{0,  1,  2,  3,  4,  5,  6,  32, 34, 35, 39, 40,
                                        41, 42, 43, 44, 17, 19, 22, 48, 57, 58, 60};
    // Taken from (11, 13), the copy covers x 11 to 20 and y 13 to 18. It crosses both borders at
    // 16, so pixels of all four quadrants get packed.
    constexpr uint32_t w = 10, h = 6;
    std::vector<std::shared_ptr<gfx::TextureRef>> copies;
    std::vector<gx::readback::CopyItem> items;
    // Only the addresses of these bytes matter: each stands for one copy destination. The vector
    // is sized up front because growing it would move the bytes and break the lookups.
    std::vector<uint8_t> addresses(formats.size());
    gx_frame([&] {
        draw_quadrants();
        for (size_t i = 0; i < formats.size(); ++i) {
            auto copy = make_texture(w, h, WGPUTextureFormat_RGBA8Unorm);
            uint32_t f = formats[i];
            bool direct = !gfx::tex_copy_conv::has_pipeline(f);
            // Formats without a conversion copy the EFB colour as it is.
            gfx::push_efb_copy(copy, 11, 13, w, h, false, false, false, {}, 0, direct ? 6 : f, 1);
            // A readback item carries only a key and an address, so the texture, size and format
            // must be registered under that address before the request is written.
            gx::CopyDestination& dest = gx::register_state().copy_textures[uintptr_t(&addresses[i])];
            dest.texture = copy;
            dest.key = {uintptr_t(&addresses[i]), w, h, f};
            dest.width = w;
            dest.height = h;
            dest.pixel_format = 1;
            // Holds a reference so that the texture can be read again after the frame to build the
            // expected bytes.
            copies.push_back(copy);
            items.push_back({100 + i, &addresses[i]});
        }
        // Written behind the copies while the FIFO is still open, so it executes after the
        // textures have been filled.
        ASSERT_TRUE(gx::readback::request_copy_readback(handle_, items.data(), uint32_t(items.size())));
    });
    for (size_t i = 0; i < formats.size(); ++i) {
        gx::readback::PackLayout layout = gx::readback::pack_layout(formats[i]);
        // The reference is packed from the copy texture as it came out, so a conversion error does
        // not count here and only the packing is judged.
        std::vector<uint8_t> rgba = read_rgba8(copies[i]->texture.get(), w, h);
        std::vector<uint8_t> want = pack_reference(formats[i], rgba, w, h, layout.quantize_rgba6);
        // The whole buffer is compared, including the bytes that fill up partial tiles.
        EXPECT_EQ(read(items[i].key, uint32_t(want.size())), want) << gx::tex_fmt_name(formats[i]);
    }
}

TEST_F(ReadbackGpuTest, CopyReadbacksDecodedByTheTextureConvertersReproduceTheEfb) {
    constexpr uint32_t kFormats[] = {6, 4, 1}; // RGBA8, RGB565, I8
    std::array<std::shared_ptr<gfx::TextureRef>, 3> copies;
    std::array<uint8_t, 3> addresses{};
    std::array<gx::readback::CopyItem, 3> items;
    gx_frame([&] {
        draw_quadrants();
        for (int i = 0; i < 3; ++i) {
            // Full-size copies this time, so texel (x, y) of the decoded texture corresponds
            // directly to EFB texel (x, y).
            copies[i] = make_texture(kSize, kSize, WGPUTextureFormat_RGBA8Unorm);
            gfx::push_efb_copy(copies[i], 0, 0, kSize, kSize, false, false, false, {}, 0, kFormats[i], 1);
            gx::CopyDestination& dest = gx::register_state().copy_textures[uintptr_t(&addresses[i])];
            dest.texture = copies[i];
            dest.key = {uintptr_t(&addresses[i]), kSize, kSize, kFormats[i]};
            dest.width = dest.height = kSize;
            dest.pixel_format = 1;
            items[i] = {uint64_t(i + 1), &addresses[i]};
        }
        ASSERT_TRUE(gx::readback::request_copy_readback(handle_, items.data(), 3));
    });
    std::vector<uint8_t> efb = read_rgba8(gpu::render_targets.color.texture.get(), kSize, kSize);
    for (int i = 0; i < 3; ++i) {
        // The byte count depends on the format's layout, so it is asked from the pack code instead
        // of being worked out here.
        uint32_t size = uint32_t(gx::readback::packed_size(gx::readback::pack_layout(kFormats[i]), kSize, kSize));
        std::vector<uint8_t> packed = read(items[i].key, size);
        gfx::ConvertedTexture decoded = gfx::convert_texture(kFormats[i], kSize, kSize, 1, packed);
        ASSERT_FALSE(decoded.data.empty());
        // The decoder's texel size differs by format and is derived from its output: 4096 bytes
        // for 1024 texels means 4, 1024 bytes means 1.
        uint32_t bpp = uint32_t(decoded.data.size() / (kSize * kSize));
        for (uint32_t y = 0; y < kSize; y += 3)
            for (uint32_t x = 0; x < kSize; x += 3) {
                auto e = texel(efb, x, y, kSize);
                const uint8_t* d = decoded.data.data() + (size_t(y) * kSize + x) * bpp;
                if (kFormats[i] == 6) {
                    // With the EFB reduced to pixel format 1 first, this round trip loses nothing
                    // more, hence the tolerance of 0.
                    auto q = quantize({e[0], e[1], e[2], e[3]}, 1);
                    expect_near({d[0], d[1], d[2], d[3]}, {uint8_t(q[0]), uint8_t(q[1]), uint8_t(q[2]), uint8_t(q[3])},
                                0, "RGBA8");
                } else if (kFormats[i] == 4) {
                    // Red and blue keep only five bits, which makes steps of about 8. The format
                    // stores no alpha, so decoding has to supply 255.
                    expect_near({d[0], d[1], d[2], d[3]}, {e[0], e[1], e[2], 255}, 8, "RGB565");
                } else {
                    // Only the first channel is compared, since the decoded texel may be a single
                    // byte wide.
                    uint8_t intensity = convert_colour_row(1, e, false)[0];
                    EXPECT_NEAR(d[0], intensity, 1) << "I8 at " << x << "," << y;
                }
            }
    }
}

TEST_F(ReadbackGpuTest, ColourCaptureOfTheEfbIsReadByKey) {
    uint32_t width = 0, height = 0;
    frame([&] {
        draw_quadrants();
        // The capture is asked from the gfx layer directly, so a plain frame without the GX FIFO
        // is enough; the result still arrives through the same handle and is fetched by key.
        ASSERT_TRUE(gfx::capture_current_pass(handle_, 7, &width, &height));
    });
    ASSERT_EQ(width, kSize);
    std::vector<uint8_t> efb = read_rgba8(gpu::render_targets.color.texture.get(), kSize, kSize);
    // All 4096 bytes must match the target, so the capture is neither quantised nor padded at the
    // row ends.
    EXPECT_EQ(read(7, kSize * kSize * 4), efb);
}

} // namespace

namespace {

// A four-sample EFB: points read sample 0 of the depth and the resolved colour.
class MultisampledReadbackTest : public ServicesGpuTest {
protected:
    void SetUp() override {
        if (!start_services(4)) GTEST_SKIP() << "no Vulkan adapter";
    }
};

TEST_F(MultisampledReadbackTest, EfbPointsResolveInsteadOfFailingTheFrame) {
    ASSERT_TRUE(gfx::readback::async_available());
    uint64_t handle = gfx::readback::create_handle();
    std::vector<gx::readback::PeekItem> items;
    for (uint32_t q = 0; q < 4; ++q) {
        // Console pictures have quadrants of 320 x 240, so quadrant 0 is probed at (100, 100) and
        // quadrant 3 at (420, 340), far from any border.
        uint16_t x = uint16_t((q % 2) * 320 + 100), y = uint16_t((q / 2) * 240 + 100);
        // Keys double as indices into the value array below: 2 * q is the depth of quadrant q and
        // 2 * q + 1 its colour.
        items.push_back({2 * q, 0, x, y});
        items.push_back({2 * q + 1, 1, x, y});
    }
    gx_frame([&] {
        draw_quadrants();
        ASSERT_TRUE(gx::readback::peek_efb(handle, items.data(), uint32_t(items.size()), 2));
    });
    std::array<uint32_t, 8> values{};
    std::vector<gx::readback::ReadItem> reads;
    for (uint32_t i = 0; i < 8; ++i) reads.push_back({i, &values[i], 4, 0});
    // ASSERT, because without a result the values would still be zero and every comparison below
    // would fail for the wrong reason.
    ASSERT_GE(frames_until([&] { return gx::readback::read_result(handle, reads.data(), 8); }), 0);
    for (uint32_t q = 0; q < 4; ++q) {
        EXPECT_NEAR(double(values[2 * q]), double(z24_from_depth(kQuadrants[q].z)), 2.0) << "quadrant " << q;
        const float* c = kQuadrants[q].color;
        // Rounds to the nearest byte with halves going up: 0.5 becomes 127.5 and then 128. The
        // result is quantised afterwards, as for single-sampled points.
        auto byte = [](float v) { return uint32_t(std::lround(v * 255.0f)); };
        auto want = quantize({byte(c[0]), byte(c[1]), byte(c[2]), byte(c[3])}, 1);
        uint32_t got = values[2 * q + 1];
        EXPECT_NEAR(double(got >> 24), double(want[3]), 4.0);
        EXPECT_NEAR(double((got >> 16) & 0xFF), double(want[0]), 4.0);
        EXPECT_NEAR(double((got >> 8) & 0xFF), double(want[1]), 4.0);
        EXPECT_NEAR(double(got & 0xFF), double(want[2]), 4.0);
    }
}

} // namespace

namespace {

TEST_F(CopyConversionTest, GxDrawsResolveThroughThePipelineCacheAndCountIntoTheFrameStats) {
    frame([&] { draw_quadrants(); });
    EXPECT_GE(gfx::pipeline_cache::registry_size(), 4u);
    EXPECT_GE(gfx::shared_resources().stats.pipelines_created.load(), 4u);
    // The cache and the frame statistics count the same creations, so the two numbers have to
    // agree exactly and not just reach the minimum.
    EXPECT_EQ(gfx::pipeline_cache::created_pipelines(), gfx::shared_resources().stats.pipelines_created.load());
    // The layout a key is made of survives the trip into the cache's form and back.
    gfx::RenderTargetLayout efb = gfx::efb_render_target_layout();
    gfx::pipeline_cache::TargetLayout cached = gfx::to_cache_layout(efb);
    EXPECT_EQ(cached.hash, efb.hash);
    EXPECT_EQ(gfx::to_runtime_layout(cached).hash, efb.hash);
    std::vector<uint8_t> efb_pixels = read_rgba8(gpu::render_targets.color.texture.get(), kSize, kSize);
    // Checks the picture itself, since counted pipelines alone would not prove that the draws
    // reached the target.
    expect_near(texel(efb_pixels, 1, 1, kSize), {255, 128, 64, 191}, 1, "top-left quadrant drawn");
}

} // namespace

namespace {

// GX rows hold the stored form of a configuration (every 32-bit field little-endian); the host
// builds a pipeline from that form only: the same row in the other byte order builds nothing.
TEST_F(CopyConversionTest, GxRowsBuildFromTheirStoredFormOnly) {
    auto config = std::make_unique<gx::PipelineConfig>();
    std::memset(static_cast<void*>(config.get()), 0, sizeof(gx::PipelineConfig));
    TestGxConfig stand_in;
    // Overlays the start of the configuration, so TestGxConfig must not be larger than
    // PipelineConfig and must be laid out like its beginning.
    std::memcpy(static_cast<void*>(config.get()), &stand_in, sizeof(stand_in));
    gx::PipelineConfigBytes stored = gx::to_stored_bytes(*config);
    // The first two 32-bit fields are 13 and 1, with the low byte first.
    EXPECT_EQ(std::vector<uint8_t>(stored.begin(), stored.begin() + 8),
              (std::vector<uint8_t>{13, 0, 0, 0, 1, 0, 0, 0}));
    gfx::pipeline_cache::ConfigRecord row{gfx::ShaderType::GX, {stored.begin(), stored.end()}};
    gfx::PipelineHost host;
    gfx::pipeline_cache::TargetLayout layout = host.efb_layout();
    EXPECT_TRUE(host.compile(row, layout).main);
    // Swaps the row in place: 13, 0, 0, 0 turns into 0, 0, 0, 13, which no longer reads as 13.
    gx::swap_stored_words(row.bytes.data());
    EXPECT_FALSE(host.compile(row, layout).main);
    // Restores the right byte order and drops only the last byte, so the length alone is the
    // reason for the refusal.
    row.bytes.assign(stored.begin(), stored.end() - 1);
    EXPECT_FALSE(host.compile(row, layout).main);
}

TEST(ConnectServices, InstallsTheRealServicesUnlessOthersWereInstalled) {
    // Both slots are emptied first, since services left by another test would make
    // connect_services keep them.
    gfx::set_services(nullptr);
    gx::readback::set_runtime(nullptr);
    gfx::connect_services();
    // services() returns a reference to the base type; the cast reveals which implementation is
    // behind it.
    EXPECT_NE(dynamic_cast<gfx::RuntimeServices*>(&gfx::services()), nullptr);
    EXPECT_NE(dynamic_cast<gfx::GxReadbackRuntime*>(&gx::readback::runtime()), nullptr);
    orv::test::TestServices own;
    gfx::set_services(&own);
    // A second connect must leave the caller's services in place.
    gfx::connect_services();
    EXPECT_EQ(&gfx::services(), &own);
    // own lives on this stack frame, so the slot has to be cleared before the test returns or it
    // would point to a destroyed object.
    gfx::set_services(nullptr);
    gx::readback::set_runtime(nullptr);
}

} // namespace
