// The menus' backdrop on lavapipe through the display-list interpreter and the whole console
// layer: a frame filled with one colour is captured as the play state captures it for a menu,
// and the next frame, filled with another colour, draws the backdrop over the whole screen.
#include "gfxemu_image.h"
#include "gx_frame.h"

#include "console/core/vantor.h"
#include "console/gfx/layer_hooks.h"
#include "console/gfx/runtime.h"
#include "console/gx/gx.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/play.h"
#include "static/libbrakon/gfxemu/gfxemu.h"

#include <gtest/gtest.h>

#include <array>

using namespace orv::test::gx_frame;
using orv::test::gfxemu_image::draw_list;

namespace {

class BackdropImage : public HeadlessVulkanTest {
protected:
    BackdropImage() : HeadlessVulkanTest("backdrop-image") {}
};

// A fill of the whole screen in one colour (red in the top byte, opaque).
GfxCommand* fill(GfxCommand* cursor, const Rgb& c) {
    gfx_set_fade_colour(&cursor, uint32_t{c[0]} << 24 | uint32_t{c[1]} << 16 | uint32_t{c[2]} << 8 | 0xFF);
    return cursor;
}

TEST_F(BackdropImage, TheCaptureCoversTheWholeScreen) {
    if (!start()) GTEST_SKIP() << "no Vulkan adapter";
    alignas(32) static uint16_t capture[640 * 480];
    // Colours that a fill keeps exactly (on its 5-bit steps) and an RGB565 copy within 8.
    constexpr Rgb kCaptured{0xF8, 0x80, 0x08}, kOver{0x20, 0x90, 0xA0};
    std::array<GfxCommand, 32> first{}, second{};
    GfxCommand* c = fill(first.data(), kCaptured);
    play_capture_commands(&c, capture);
    *c = gfx_command(kGfxEndList, 0, nullptr);
    const Image captured = draw_list(first.data());
    ASSERT_GT(captured.width, 0u);
    ASSERT_TRUE(near(captured.at(320, 240), kCaptured, 0)) << to_string(captured.at(320, 240));

    c = play_capture_backdrop(fill(second.data(), kOver), capture);
    *c = gfx_command(kGfxEndList, 0, nullptr);
    const Image image = draw_list(second.data());
    ASSERT_GT(image.width, 0u);
    // Console pixels of the 640 x 480 screen: its four corners, the middle of each edge and the
    // centre all show the captured colour.
    const struct {
        float x, y;
        const char* where;
    } points[] = {
        {1, 1, "top left"},         {638, 1, "top right"},    {1, 478, "bottom left"},
        {638, 478, "bottom right"}, {320, 1, "top edge"},     {320, 478, "bottom edge"},
        {1, 240, "left edge"},      {638, 240, "right edge"}, {320, 240, "centre"},
    };
    for (const auto& p : points)
        EXPECT_TRUE(near(image.at(p.x, p.y), kCaptured, 8)) << p.where << ": " << to_string(image.at(p.x, p.y));
    EXPECT_TRUE(layer_errors().empty()) << layer_errors().front();
}

} // namespace
