// The maker's logo fragment through the interpreter and the whole layer on lavapipe, over the
// logo's images as the boot logo loader fills them from the synthetic game disc's main program
// image: a 376 x 104 texture opaque in its left half on a quad of 188 x 52 game pixels at the
// screen's centre. The title's colour is red (220, 0, 0) with the texture, times the level, as
// its opacity.
#include "gfxemu_image.h"

#include "assets/asset_read.h"
#include "fixtures/game_disc.h"
#include "static/bootscreen/bootscreen.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace orv::test::gx_frame;
namespace fx = orv::fixtures;

namespace {

class TrademarkLogoImage : public HeadlessVulkanTest {
protected:
    TrademarkLogoImage() : HeadlessVulkanTest("trademark-logo-image") {}
    // The images as the loader reads them: the vertex records converted, the texture as it is.
    static void load_images() {
        const fx::Bytes program = fx::game_program();
        uint8_t* images = trademark_logo_images();
        std::memcpy(images, program.data() + fx::kGameLogoVerticesOffset, kTrademarkLogoVertexBytes);
        asset_swap(images, kTrademarkLogoVertexBytes, ASSET_SWAP_VERTEX);
        std::memcpy(images + kTrademarkLogoVertexBytes, program.data() + fx::kGameLogoTextureOffset,
                    kTrademarkLogoTextureBytes);
    }
    // One frame of the logo fragment at `level`.
    static Image draw(uint8_t level) {
        GfxCommand list[10] = {};
        *trademark_logo_push(list, level) = GfxCommand{0xDF000000u, 0, 0};
        return orv::test::gfxemu_image::draw_list(list);
    }
};

TEST_F(TrademarkLogoImage, TheLoadedTextureShowsOnTheLoadedQuadAtTheLevel) {
    if (!start()) GTEST_SKIP() << "no Vulkan adapter";
    load_images();
    // Console pixels: the game's 320 x 240 screen twice over; the quad spans x 132 to 508 (its
    // texture opaque up to 320) and y 188 to 292.
    const Image full = draw(255), half = draw(128);
    ASSERT_GT(full.width, 0u);
    const std::vector<Probe> probes = {
        {"opaque half, left", 140, 240, {220, 0, 0}}, {"opaque half, centre", 226, 240, {220, 0, 0}},
        {"opaque half, top", 226, 192, {220, 0, 0}},  {"opaque half, bottom", 226, 288, {220, 0, 0}},
        {"clear half", 414, 240, {0, 0, 0}},          {"left of the quad", 120, 240, {0, 0, 0}},
        {"above the quad", 226, 180, {0, 0, 0}},      {"below the quad", 226, 300, {0, 0, 0}},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(near(full.at(p.x, p.y), p.color, 8))
            << p.what << ": " << to_string(full.at(p.x, p.y)) << ", expected " << to_string(p.color);
    // Half the level: half the red over half of what the frame held before; the clear half keeps it.
    const Rgb under = half.at(120, 240);
    const auto blend = [](int red, int below) { return uint8_t(red * 128 / 255 + below * 127 / 255); };
    const Rgb blended{blend(220, under[0]), blend(0, under[1]), blend(0, under[2])};
    EXPECT_TRUE(near(half.at(226, 240), blended, 8))
        << to_string(half.at(226, 240)) << ", expected " << to_string(blended);
    EXPECT_TRUE(near(half.at(414, 240), under, 8)) << to_string(half.at(414, 240)) << ", expected " << to_string(under);
    EXPECT_TRUE(layer_errors().empty()) << layer_errors().front();
}

} // namespace
