// Copy-texture slots: the side table, invalidation, captures while pipelines are queued and the
// quad drawn at the pointer.
#include "gfxemu_test_support.h"

#include "console/widescreen/widescreen.h"
#include "port/core/globals.h"
#include "static/libbrakon/gfxemu/copy_slots.h"

using namespace orv::test::gfxemu;
namespace gxd = orv::test::gxd;

namespace {

// Drives the copy slots through display lists: extension word 0xAC5800 begins a capture, 0xAC5900
// plus a slot number ends it into that slot, and 0xAC5A00 plus a slot number draws the slot as a
// quad. The pointer and offset callbacks below stand behind copy_slot_services, so g_shown, g_px
// and g_py decide whether and where the quad appears. Slot state and the render size are global,
// so the fixture puts both back around each test. Results are read from copy_slot_view and from
// what the GX double recorded.
bool g_shown = true;
float g_px = 100.0f, g_py = 60.0f;

// The coordinates are written even when the return value says the pointer is not shown, so a test
// can hide the quad without moving it.
bool pointer(float* x, float* y) {
    *x = g_px;
    *y = g_py;
    return g_shown;
}
void offset(float* x, float* y) {
    *x = 3.0f;
    *y = -2.0f;
}

class CopySlots : public GfxEmuTest {
protected:
    void SetUp() override {
        GfxEmuTest::SetUp();
        copy_slot_services = {pointer, offset};
        g_shown = true;
        // A count left above zero would make captures incomplete, so it has to be zero before a
        // test captures anything.
        gxd::frame_stats().pipelines_queued = 0;
        copy_slots_invalidate();
        copy_slot_needs_update(0); // takes the 640 x 480 render size
    }
    // The render size is restored first and copy_slot_needs_update called after it, because that
    // call is where the slot code notices a changed size.
    void TearDown() override {
        hmts_render_size[0] = 640;
        hmts_render_size[1] = 480;
        copy_slot_needs_update(0);
        GfxEmuTest::TearDown();
    }
    // The sub-list the held-item overlay appends: begin, the model, capture.
    void capture(int slot) { run({extension(0xAC5800), extension(0xAC5900u + static_cast<uint32_t>(slot))}); }
};

TEST_F(CopySlots, SideTable) {
    // The rows agree with two fifteenths of the height held between 128 and 1020: 1080 x 2 / 15 =
    // 144, 480 gives 64 and is raised to 128, 8000 gives 1066 and is cut to 1020.
    for (auto [height, side] : {std::pair{480, 128}, {1080, 144}, {2160, 288}, {8000, 1020}, {100, 128}, {1440, 192}})
        EXPECT_EQ(copy_slot_side_for_height(height), side) << height;
}

TEST_F(CopySlots, CaptureAndRenderSizeChange) {
    EXPECT_EQ(copy_slot_needs_update(5), 1);
    capture(5);
    EXPECT_EQ(gxd::recording().offscreen, (std::array<uint32_t, 2>{128, 128}));
    EXPECT_EQ(gxd::count_calls("gx_end_offscreen"), 1u);
    const CopySlotView v = copy_slot_view(5);
    EXPECT_TRUE(v.valid);
    EXPECT_TRUE(v.complete);
    EXPECT_EQ(v.bytes, 128u * 128 * 4);
    ASSERT_EQ(gxd::recording().copies.size(), 1u);
    EXPECT_EQ(gxd::recording().copies[0], v.pixels);
    EXPECT_EQ(copy_slot_needs_update(5), 0);
    EXPECT_EQ(copy_slot_needs_update(6), 1) << "other slots still to render";

    // A new render size invalidates every slot and recomputes the side.
    hmts_render_size[0] = 1920;
    hmts_render_size[1] = 1080;
    EXPECT_EQ(copy_slot_needs_update(5), 1);
    EXPECT_EQ(copy_slot_side(), 144);
    EXPECT_FALSE(copy_slot_view(5).valid);
    // The next capture resizes the buffer and drops GX textures of the old one first.
    const uint8_t* old = copy_slot_view(5).pixels;
    clear_log();
    gxd::recording().invalidated.clear();
    capture(5);
    ASSERT_EQ(gxd::recording().invalidated.size(), 1u);
    EXPECT_EQ(gxd::recording().invalidated[0], old);
    EXPECT_EQ(copy_slot_view(5).bytes, 144u * 144 * 4);

    // The window-event hook's invalidation.
    copy_slots_invalidate();
    EXPECT_EQ(copy_slot_needs_update(5), 1);
}

TEST_F(CopySlots, CaptureWhilePipelinesQueuedIsRedone) {
    gxd::frame_stats().pipelines_queued = 2;
    capture(7);
    EXPECT_TRUE(copy_slot_view(7).valid);
    EXPECT_FALSE(copy_slot_view(7).complete);
    EXPECT_EQ(copy_slot_needs_update(7), 1) << "rendered again next frame";
    gxd::frame_stats().pipelines_queued = 0;
    capture(7);
    EXPECT_EQ(copy_slot_needs_update(7), 0);
}

TEST_F(CopySlots, DrawNeedsValidSlotAndBothFlags) {
    run({extension(0xAC5A00 + 9)});
    EXPECT_TRUE(primitives().empty()) << "invalid slot";
    capture(9);
    g_shown = false;
    run({extension(0xAC5A00 + 9)});
    EXPECT_TRUE(primitives().empty()) << "pointer flags clear";
    g_shown = true;
    run({extension(0xAC5A00 + 9)});
    ASSERT_EQ(primitives().size(), 1u);
    const gxd::Primitive& p = primitives()[0];
    EXPECT_EQ(p.type, 0x80);
    // Blending by source alpha over one minus source alpha; the compare value 4 below is GX's
    // "greater", and texture format 6 is RGBA8.
    EXPECT_EQ(p.state.blend, (std::array<uint32_t, 3>{1, 4, 5}));
    EXPECT_EQ(p.state.alpha_compare[0], 4u);
    EXPECT_FALSE(p.state.z_enable);
    EXPECT_EQ(p.state.texture[0].width, 128u);
    EXPECT_EQ(p.state.texture[0].format, 6u);
}

TEST_F(CopySlots, QuadCornersUnderWidescreen) {
    // The loop changes hmts_render_size without calling copy_slot_needs_update, so this one
    // capture stays valid for both sizes.
    capture(1);
    struct Case {
        int32_t width, height;
        float left, top, right, bottom;
    };
    // Pointer (100, 60) plus offset (3, -2): (103, 58). At 4:3 (factor 1): left (103 - 16) x 2
    // = 174, top (58 - 16) x 2 = 84, 64 wide and high. At 16:9 (factor 0.75): left 174 x 0.75 +
    // 0.25 x 320 = 210.5, right 210.5 + 48 = 258.5.
    for (const Case& c : {Case{640, 480, 174, 84, 238, 148}, Case{1920, 1080, 210.5f, 84, 258.5f, 148}}) {
        clear_log();
        hmts_render_size[0] = c.width;
        hmts_render_size[1] = c.height;
        run({extension(0xAC5A01)});
        ASSERT_EQ(primitives().size(), 1u);
        const auto& v = primitives()[0].vertices;
        ASSERT_EQ(v.size(), 4u);
        // Vertex 0 is the top left corner and vertex 2 the bottom right; the texture coordinates
        // of 1 and 3 show that the corners run clockwise on screen.
        EXPECT_NEAR(v[0].position[0], c.left, 1e-3) << c.width;
        EXPECT_NEAR(v[0].position[1], c.top, 1e-3) << c.width;
        EXPECT_NEAR(v[2].position[0], c.right, 1e-3) << c.width;
        EXPECT_NEAR(v[2].position[1], c.bottom, 1e-3) << c.width;
        EXPECT_EQ(v[1].tex, (std::array<float, 2>{1, 0}));
        EXPECT_EQ(v[3].tex, (std::array<float, 2>{0, 1}));
    }
}

} // namespace
