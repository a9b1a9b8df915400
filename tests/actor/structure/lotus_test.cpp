// The lotus: its leaf palette by season term, the flower's days, the shake when the fishing float
// touches it and the sway easing back, the palette segment of its draw and the asset step that
// reads the nine palettes; the collider shapes a game data file gives.
#include "structure_test_support.h"

#include "actor/creature/ac_uki.h"
#include "actor/structure/ac_lotus.h"
#include "assets/asset_read.h"
#include "assets/program_images.h"
#include "game/gfx_list.h"
#include "game/m_clock.h"
#include "game/m_player.h"
#include "game/play.h"
#include "support/game/segment_words.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace orv::game_test;

class Lotus : public BuildingTest {
protected:
    std::unique_ptr<FishingFloat> rod_float = std::make_unique<FishingFloat>();
    Actor other{};

    void SetUp() override {
        BuildingTest::SetUp();
        game_clock().term = 3;
        rod_float->actor.profile_id = kFloatProfile;
        other.profile_id = 9;
        lotus_collider_data = {};
        structure_models[kLotusProfile] = &world.models;
    }
    void TearDown() override {
        structure_models[kLotusProfile] = nullptr;
        world.player()->float_actor = nullptr;
        world.player()->tool_kind_set = -1;
    }
    LotusActor* lotus() { return reinterpret_cast<LotusActor*>(make(kLotusItem, 8, 8)); }
    void touched_by(Actor* actor) {
        lotus_collider.head.flags_a |= 0x02;
        lotus_collider.head.partner = actor;
    }
    void untouched() {
        lotus_collider.head.flags_a &= static_cast<uint8_t>(~0x02);
        lotus_collider.head.partner = nullptr;
    }
    void rod_state(int16_t state) {
        world.player()->tool_kind_set = 51;
        world.player()->float_actor = &rod_float->actor;
        rod_float->state = state;
    }
    float speed(LotusActor* l) { return l->structure.anime.frame.speed; }
};

TEST_F(Lotus, TheLeavesTakeThePaletteOfTheSeasonTerm) {
    const int expected[18] = {8, 8, 8, 0, 1, 1, 1, 2, 2, 3, 4, 5, 6, 7, 8, 8, 8, 8};
    for (int term = 0; term < 18; term++) {
        SCOPED_TRACE(term);
        game_clock().term = term;
        LotusActor* l = lotus();
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->palette, expected[term]);
        m_actor_delete(&world.play()->actors, &l->structure.actor, world.play());
    }
}

TEST_F(Lotus, TheFlowerShowsFromTheTwentySixthOfMayToTheTwentyFifthOfAugust) {
    const struct {
        int month, day;
        bool shown;
    } days[] = {
        {5, 25, false}, {5, 26, true},  {6, 1, true},  {7, 31, true},   {8, 25, true},
        {8, 26, false}, {4, 30, false}, {9, 1, false}, {12, 31, false}, {1, 1, false},
    };
    GfxCommand flower[1]{};
    for (const auto& d : days) {
        SCOPED_TRACE(testing::Message() << d.month << "/" << d.day);
        world.set_time(12, 0, 0, d.month, d.day);
        const GfxCommand* list = flower;
        uint8_t flags = 0;
        EXPECT_EQ(
            lotus_before_joint(world.play(), nullptr, kLotusFlowerJoint, &list, &flags, nullptr, nullptr, nullptr), 1);
        EXPECT_EQ(list != nullptr, d.shown);
        // Other joints are always drawn.
        list = flower;
        lotus_before_joint(world.play(), nullptr, kLotusFlowerJoint - 1, &list, &flags, nullptr, nullptr, nullptr);
        EXPECT_NE(list, nullptr);
    }
}

TEST_F(Lotus, AFloatTouchSendsTheSwayToDoubleSpeedEasingBack) {
    LotusActor* l = lotus();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->structure.action, kLotusStart);
    EXPECT_FLOAT_EQ(speed(l), 0.5f);
    world.frame();
    // Another actor's touch does nothing.
    touched_by(&other);
    world.frame();
    EXPECT_FLOAT_EQ(speed(l), 0.5f);
    EXPECT_NE(l->structure.action, kLotusShaking);
    // The float's touch: double speed, then at most 0.03 slower each step.
    touched_by(&rod_float->actor);
    world.frame();
    EXPECT_EQ(l->structure.action, kLotusShaking);
    EXPECT_FLOAT_EQ(speed(l), 2.0f);
    untouched();
    world.frame();
    EXPECT_NEAR(speed(l), 1.97f, 1e-5f);
    world.frame();
    EXPECT_NEAR(speed(l), 1.94f, 1e-5f);
    // Once the float's rod is in state 6 the lotus calms down (still easing).
    rod_state(6);
    world.frame();
    EXPECT_EQ(l->structure.action, kLotusCalm);
    // Near the rest speed the step is a tenth of the distance.
    l->structure.anime.frame.speed = 0.6f;
    rod_state(0);
    world.frame();
    EXPECT_NEAR(speed(l), 0.59f, 1e-5f);
}

TEST_F(Lotus, NoShakeWhileTheRodIsInStateSix) {
    LotusActor* l = lotus();
    ASSERT_NE(l, nullptr);
    world.frame();
    rod_state(6);
    touched_by(&rod_float->actor);
    world.frame();
    EXPECT_NE(l->structure.action, kLotusShaking);
    EXPECT_FLOAT_EQ(speed(l), 0.5f);
    // A rod in another state lets the touch through.
    rod_state(4);
    touched_by(&rod_float->actor);
    world.frame();
    EXPECT_EQ(l->structure.action, kLotusShaking);
}

TEST_F(Lotus, TheDrawPutsTheTermsPaletteInSegmentEight) {
    game_clock().term = 10; // palette 4
    LotusActor* l = lotus();
    ASSERT_NE(l, nullptr);
    world.draw(&l->structure.actor);
    const TwoEndArena* opaque = graph_list(world.play()->state.graph, kListOpaque);
    std::vector<const void*> palettes;
    for (const auto* c = reinterpret_cast<const GfxCommand*>(opaque->base);
         c < reinterpret_cast<const GfxCommand*>(opaque->head); ++c)
        if (c->w0 == (kSegmentCommand | 32)) palettes.push_back(reinterpret_cast<const void*>(c->ptr));
    ASSERT_EQ(palettes.size(), 1u);
    EXPECT_EQ(palettes[0], lotus_palettes[4]);
}

// The nine palettes are 32 bytes each from 3,495,968 of the module image, big-endian words turned
// to host order; a module that ends inside the last one leaves it as it was.
TEST(LotusAssets, TheStepReadsNinePalettesFromTheModuleImage) {
    constexpr uint32_t kFirst = 3495968;
    std::vector<uint8_t> module(kFirst + 9 * 32, 0);
    for (int i = 0; i < 9; i++)
        for (int j = 0; j < 16; j++) {
            const uint16_t colour = static_cast<uint16_t>(0x8000 | (i << 8) | j);
            module[kFirst + 32 * i + 2 * j] = static_cast<uint8_t>(colour >> 8);
            module[kFirst + 32 * i + 2 * j + 1] = static_cast<uint8_t>(colour & 0xFF);
        }
    const ProgramImage saved = g_rel_image;
    g_rel_image = {module.data(), static_cast<uint32_t>(module.size()), PROGRAM_IMAGE_NONE};
    std::memset(lotus_palettes, 0, sizeof lotus_palettes);
    asset_reset_missing_count();
    lotus_load_assets();
    EXPECT_EQ(asset_missing_count(), 0u);
    for (int i = 0; i < 9; i++)
        for (int j = 0; j < 16; j++) EXPECT_EQ(lotus_palettes[i][j], 0x8000 | (i << 8) | j) << i << "," << j;
    g_rel_image.size = kFirst + 8 * 32 + 31;
    std::memset(lotus_palettes, 0, sizeof lotus_palettes);
    lotus_load_assets();
    EXPECT_EQ(asset_missing_count(), 1u);
    EXPECT_EQ(lotus_palettes[7][0], 0x8700);
    EXPECT_EQ(lotus_palettes[8][0], 0);
    g_rel_image = saved;
    asset_reset_missing_count();
    std::memset(lotus_palettes, 0, sizeof lotus_palettes);
}

TEST_F(Lotus, TheColliderShapesAGameDataFileGivesAreTheOnesSetUp) {
    GameDataFile file(R"(orvelan-game-data 1
table lotus_collider_data
  0x39 0x20 1 1   24 36 -4 0 0 0
end
table lotus_status_data
  8 24 36 -4 120
end
)");
    ASSERT_TRUE(file.applied());
    LotusActor* l = lotus();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(lotus_collider.head.flags_a, 0x39);
    EXPECT_EQ(lotus_collider.head.flags_b, 0x20);
    EXPECT_EQ(lotus_collider.head.owner, &l->structure.actor);
    EXPECT_EQ(lotus_collider.cylinder.radius, 24);
    EXPECT_EQ(lotus_collider.cylinder.height, 36);
    EXPECT_EQ(lotus_collider.cylinder.y_offset, -4);
    const ActorCollisionStatus& status = l->structure.actor.collision;
    EXPECT_EQ(status.flag, 8);
    EXPECT_EQ(status.radius, 24);
    EXPECT_EQ(status.height, 36);
    EXPECT_EQ(status.y_offset, -4);
    EXPECT_EQ(status.weight, 120);
    m_actor_delete(&world.play()->actors, &l->structure.actor, world.play());
}

} // namespace
