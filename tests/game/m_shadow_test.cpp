// Actor shadows: the height fade, the light angle by time of day, indoor shadows, the clamped
// scales and a switched-off shadow, read from the shadow list.
#include "assets/data_file.h"
#include "support/game/game_data_file.h"
#include "support/game/game_harness.h"

#include "game/m_clock.h"
#include "game/m_shadow.h"
#include "game/play.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace orv::game_test;

// The fixture hands every test a cleared common block and a new play shell whose player casts the
// shadow. actor_ comes from the shell and is not released here. shell_ is declared after fakes_
// and ground_, so it is destroyed before both of them.
class ShadowTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_game_core();
        common_block_clear();
        shell_ = std::make_unique<PlayShell>(1.0);
        shell_->new_frame();
        actor_ = shell_->player();
        m_actor_shape_init(actor_, 0.0f, shadow_circle, 19.0f, 10.0f);
        // Base of the alpha values checked below: at height 0 it gives 150 outdoors and 105
        // indoors.
        shell_->play()->env.shadow_strength = 200;
        // Noon, where the light angle is 0.
        game_clock().day_seconds = 43200;
    }
    // The primitive colours written into the shadow list.
    std::vector<uint32_t> shadow_colours() {
        // Colours come out in drawing order, so back() is the latest shadow. Earlier shadows stay
        // in the list until the next new_frame().
        std::vector<uint32_t> out;
        TwoEndArena* list = graph_list(graph_context(), kListShadow);
        for (auto* c = reinterpret_cast<GfxCommand*>(list->base); c < reinterpret_cast<GfxCommand*>(list->head); c++)
            if (c->w0 == 0xFA0000FFu) out.push_back(c->w1);
        return out;
    }
    FakeNeighbours fakes_;
    // Level ground at height 0 under the actor.
    CollisionField ground_{1, 1};
    std::unique_ptr<PlayShell> shell_;
    Actor* actor_ = nullptr;
};

// The expected factors follow t = |height| / (range + 100), held at 1: size is 1 - 0.4t and alpha
// is 1 - t. With range 1, height 50.5 gives t = 0.5, so 0.8 and 0.5; with range 100, height 100
// gives the same pair. Ground above the actor (-101) fades like ground below.
TEST_F(ShadowTest, HeightAboveGroundShrinksAndFades) {
    const struct {
        float y;
        float range;
        float size, alpha;
    } cases[] = {{0.0f, 1.0f, 1.0f, 1.0f},   {50.5f, 1.0f, 0.8f, 0.5f},   {101.0f, 1.0f, 0.6f, 0.0f},
                 {300.0f, 1.0f, 0.6f, 0.0f}, {-101.0f, 1.0f, 0.6f, 0.0f}, {100.0f, 100.0f, 0.8f, 0.5f}};
    for (const auto& c : cases) {
        actor_->world.pos = {0.0f, c.y, 0.0f};
        shadow_circle_range(actor_, shell_->play(), c.range);
        EXPECT_FLOAT_EQ(shadow_last.size_factor, c.size) << c.y;
        EXPECT_FLOAT_EQ(shadow_last.alpha_factor, c.alpha) << c.y;
    }
    // Drawn even when invisible: the colour has alpha 0.
    actor_->world.pos = {0.0f, 101.0f, 0.0f};
    shadow_circle(actor_, nullptr, shell_->play());
    EXPECT_EQ(shadow_colours().back() & 0xFF, 0u);
}

// The angle falls from 8192 towards -8192 twice a day: over the 57600 seconds from 4:00 to 20:00,
// then over the 28800 seconds of the night. 28800 is a quarter of the way through the day sweep,
// hence 4096. The pairs 14399/14400 and 71999/72000 pin the jump at both seams.
TEST(ShadowLight, AngleByTimeOfDay) {
    const struct {
        int32_t s;
        int angle;
    } cases[] = {{0, 0}, {43200, 0}, {14399, -8191}, {14400, 8192}, {71999, -8191}, {72000, 8192}, {28800, 4096}};
    for (const auto& c : cases) EXPECT_EQ(shadow_light_angle(c.s), c.angle) << c.s;
}

TEST_F(ShadowTest, IndoorsNoTurnAndSeventyPercentAlpha) {
    actor_->world.pos = {0.0f, 0.0f, 0.0f};
    shadow_circle(actor_, nullptr, shell_->play());
    EXPECT_EQ(shadow_colours().back() & 0xFF, 150u); // 200 x 0.75
    // Declared after the first draw, so that the 150 above is still the outdoor value.
    ScriptedField field;
    field.id = 0x1000;
    actor_->world.pos = {0.0f, 50.0f, 0.0f}; // high above the light side would lengthen it outdoors
    shell_->new_frame();
    shadow_circle(actor_, nullptr, shell_->play());
    EXPECT_EQ(shadow_last.indoors, 1);
    EXPECT_EQ(shadow_last.texture_target, 0);
    actor_->world.pos = {0.0f, 0.0f, 0.0f};
    shadow_circle(actor_, nullptr, shell_->play());
    // 150 x 0.7, the indoor reduction applied on top of the outdoor factor. The actor is back at
    // height 0 so that the height fade takes no part.
    EXPECT_EQ(shadow_colours().back() & 0xFF, 105u);
}

TEST_F(ShadowTest, HighOnTheLightSideLengthensOutdoors) {
    // Inside the field on every side: the ground toward the light lies 40 away.
    actor_->world.pos = {320.0f, 30.0f, 320.0f};
    shadow_circle_range(actor_, shell_->play(), 100.0f);
    EXPECT_EQ(shadow_last.texture_target, 28);
    EXPECT_EQ(actor_->shadow_texture_offset, 13);
    // The offset approaches its target over several calls instead of jumping: 13 after one call,
    // and the full 28 by the third.
    shadow_circle_range(actor_, shell_->play(), 100.0f);
    shadow_circle_range(actor_, shell_->play(), 100.0f);
    EXPECT_EQ(actor_->shadow_texture_offset, 28);
}

TEST_F(ShadowTest, ScalesClampedAndStoredBack) {
    // Both scales start outside 0 to 1, one on each side. The draw must write the limited values
    // back into the actor, not just use them for this shadow.
    actor_->shadow_size_scale = 1.5f;
    actor_->shadow_alpha_scale = -0.5f;
    shadow_circle(actor_, nullptr, shell_->play());
    EXPECT_EQ(actor_->shadow_size_scale, 1.0f);
    EXPECT_EQ(actor_->shadow_alpha_scale, 0.0f);
    EXPECT_EQ(shadow_colours().back() & 0xFF, 0u);
}

TEST_F(ShadowTest, SwitchedOffShadowDrawsNothing) {
    Vec3f held{5.0f, 60.0f, 5.0f};
    shadow_set_position(actor_, &held);
    actor_->shadow_on = 0;
    shadow_circle(actor_, nullptr, shell_->play());
    EXPECT_TRUE(shadow_colours().empty());
    // A switched-off shadow leaves the held position pending. The next shadow that is really drawn
    // uses it up, returning the mode to 0 and the pointer to the actor's own position.
    EXPECT_EQ(actor_->shadow_pos_mode, 1);
    actor_->shadow_on = 1;
    shadow_set_position(actor_, &held);
    shadow_circle(actor_, nullptr, shell_->play());
    // No new_frame() came in between, so a count of 1 also proves that the switched-off call added
    // nothing.
    EXPECT_EQ(shadow_colours().size(), 1u);
    EXPECT_EQ(actor_->shadow_pos_mode, 0);
    EXPECT_EQ(actor_->shadow_pos, &actor_->world.pos);
}

TEST_F(ShadowTest, TheDataFileGivesTheShadowModels) {
    // The plain model (indoors) and the textured one (outdoors), each a tagged no-op.
    orv::game_test::GameDataFile game_data("orvelan-game-data 1\n"
                                           "record shadow_lists GfxCommand 4\n"
                                           "  0xE0000000 0x5A01 -  0xDF000000 0 -\n"
                                           "  0xE0000000 0x5A02 -  0xDF000000 0 -\n"
                                           "end\n"
                                           "table shadow_plain_model\n  @shadow_lists[0]\nend\n"
                                           "table shadow_textured_model\n  @shadow_lists[2]\nend\n");
    ASSERT_TRUE(game_data.applied());
    // Follows each list call in the shadow list to its target and reads the tag from the second
    // word of the target's first command, which tells the two models apart.
    auto called = [] {
        std::vector<uint32_t> tags;
        TwoEndArena* list = graph_list(graph_context(), kListShadow);
        for (auto* c = reinterpret_cast<GfxCommand*>(list->base); c < reinterpret_cast<GfxCommand*>(list->head); c++)
            if (c->w0 == kGfxCallList) tags.push_back(reinterpret_cast<const GfxCommand*>(c->ptr)->w1);
        return tags;
    };
    shadow_circle(actor_, nullptr, shell_->play());
    EXPECT_EQ(called(), std::vector<uint32_t>{0x5A02});
    data_file_unload();
    // A new frame is needed here, because the call recorded above would otherwise still be found
    // in the list.
    shell_->new_frame();
    shadow_circle(actor_, nullptr, shell_->play());
    EXPECT_TRUE(called().empty());
}

} // namespace
