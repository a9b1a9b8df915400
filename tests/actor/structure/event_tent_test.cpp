// The event tent: the door test by facing and distance, the player sent in and brought out in
// front of the entrance, the night glow, the keep-alive by block, its units and its one-model
// draw with the glow's colour list.
#include "landmark_test_support.h"

#include "actor/structure/ac_tent.h"
#include "game/common_block.h"
#include "game/m_collision_bg.h"
#include "game/m_field_info.h"
#include "game/m_scene.h"
#include "game/play.h"
#include "support/game/segment_words.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace orv::game_test;

class EventTent : public LandmarkTest {
protected:
    // Unit (8, 8) is in the middle of block (0, 0), which leaves room for the nine units and for
    // the free unit before the entrance.
    StructureActor* make_tent(int ux = 8, int uz = 8) { return make(kEventTentItem, ux, uz); }
};

// Distance is measured from a point 40 in front of the tent's centre, and 40 itself is already too
// far: at (24, 72) the offsets are 24 and 32, which give exactly 40. The facing must lie strictly
// within 0x2000, or 45 degrees, of 0x8000, so 0x6001 and 0x9FFF pass while 0x6000 and 0xA000 fail.
TEST_F(EventTent, TheDoorTestAsksForAFacingIntoTheTentWithinFortyOfItsFront) {
    StructureActor* tent = make_tent();
    ASSERT_NE(tent, nullptr);
    const struct {
        float dx, dz;
        uint16_t facing;
        bool at_door;
    } cases[] = {
        {0.0f, 40.0f, 0x8000, true},   {0.0f, 40.0f, 0x4000, false},  {0.0f, 40.0f, 0x6000, false},
        {0.0f, 40.0f, 0x6001, true},   {0.0f, 40.0f, 0x9FFF, true},   {0.0f, 40.0f, 0xA000, false},
        {39.9f, 40.0f, 0x8000, true},  {40.0f, 40.0f, 0x8000, false}, {0.0f, 79.9f, 0x8000, true},
        {0.0f, 80.0f, 0x8000, false},  {0.0f, 0.1f, 0x8000, true},    {24.0f, 71.9f, 0x8000, true},
        {24.0f, 72.0f, 0x8000, false}, // 24, 32: exactly 40
    };
    for (const auto& c : cases) {
        near(tent, c.dx, c.dz, static_cast<int16_t>(c.facing));
        EXPECT_EQ(event_tent_door_test(tent, world.play()), c.at_door) << c.dx << " " << c.dz << " " << c.facing;
    }
}

TEST_F(EventTent, ThePlayerFacingItsEntranceIsSentInAndComesOutInFrontFacingAway) {
    StructureActor* tent = make_tent();
    ASSERT_NE(tent, nullptr);
    const Vec3f at = tent->actor.world.pos;
    const std::string entry = "enter_door(" + std::to_string(std::lround(at.x)) + "," +
                              std::to_string(std::lround(at.z + 68.0f)) + ",32768,1,7)";
    // The same spot is tried first with a wrong facing, so the request logged afterwards can only
    // be due to the turn towards the tent.
    near(tent, 0.0f, 60.0f, 0x4000);
    world.frame();
    EXPECT_FALSE(player_fakes.log.has(entry));
    near(tent, 0.0f, 60.0f, static_cast<int16_t>(0x8000));
    world.frame();
    EXPECT_TRUE(player_fakes.log.has(entry));

    // Naming the tent as the fake player's door actor stands for the player going through the
    // door. The frame after it fills both the scene to enter and the record for coming back.
    player_fakes.door_actor = &tent->actor;
    world.frame();
    EXPECT_EQ(scene_pending.scene_plus_1, kEventTentInteriorScene + 1);
    EXPECT_EQ(scene_pending.record.direction, 4);
    EXPECT_EQ(scene_pending.record.x, 120);
    EXPECT_EQ(scene_pending.record.z, 220);
    EXPECT_EQ(scene_return_record.direction, 0);
    EXPECT_EQ(scene_return_record.argument, 3);
    EXPECT_EQ(scene_return_record.x, static_cast<int16_t>(at.x));
    // The return point lies 86 in front of the centre, 18 beyond the 68 used for the door. Its
    // height is taken from the ground at that point, not from the tent's own position.
    Vec3f out{at.x, 0.0f, at.z + 86.0f};
    EXPECT_EQ(scene_return_record.y, static_cast<int16_t>(m_collision_bg_ground_height_flat(&out, 0.0f)));
    EXPECT_EQ(scene_return_record.z, static_cast<int16_t>(at.z + 86.0f));
    EXPECT_EQ(scene_return_record.door_name, kEventTentItem);
    player_fakes.door_actor = nullptr;
}

// Night runs from 18:00:00 to 04:59:59. The time is set before each tent is made because the
// starting light is taken from the clock at that moment.
TEST_F(EventTent, ItGlowsAtNight) {
    const struct {
        int h, m, s;
        float light;
    } times[] = {{4, 59, 59, 1.0f}, {5, 0, 0, 0.0f}, {17, 59, 59, 0.0f}, {18, 0, 0, 1.0f}};
    for (const auto& t : times) {
        world.set_time(t.h, t.m, t.s);
        StructureActor* tent = make_tent();
        ASSERT_NE(tent, nullptr);
        EXPECT_EQ(tent->light.value, t.light) << t.h; // made at night it starts fully lit
        m_actor_delete(&world.play()->actors, &tent->actor, world.play());
    }
    // From day into night the glow rises by 0.019532442 a frame: full after 52 frames.
    world.set_time(12);
    StructureActor* tent = make_tent();
    ASSERT_NE(tent, nullptr);
    near(tent, 0.0f, 200.0f);
    world.set_time(18);
    int frames = 0;
    // After 51 frames the light is about 0.996 and the 52nd takes it to the limit. The bound of
    // 100 frames keeps the test from hanging if the light never gets there.
    while (tent->light.value < 1.0f && frames < 100) {
        world.frame();
        frames++;
    }
    EXPECT_EQ(frames, 52);
    world.set_time(5);
    world.frame();
    // A drop of one step from exactly 1.0 also shows that the glow was held at 1 and had not risen
    // to 52 * 0.019532442, about 1.016.
    EXPECT_NEAR(tent->light.value, 1.0f - 0.019532442f, 1e-6);
}

TEST_F(EventTent, ItGoesWhenThePlayerIsInAnotherBlockUnlessAPlayerSceneRuns) {
    StructureActor* tent = make_tent();
    ASSERT_NE(tent, nullptr);
    near(tent, 0.0f, 200.0f);
    world.frame();
    // Unit (8, 24) is just one block south, which is already enough for the tent to go once no
    // scene of type 1, 5 or 16 holds it.
    const Vec3f away = at_unit(8, 24);
    world.place_player(away.x, away.z);
    for (int type : {1, 5, 16}) {
        fakes.demo_running_types = {type};
        world.frames(2);
        EXPECT_EQ(world.find(kEventTentItem), &tent->actor) << type;
    }
    fakes.demo_running_types = {7};
    world.frames(2);
    EXPECT_EQ(world.find(kEventTentItem), nullptr);
    fakes.demo_running_types.clear();
}

TEST_F(EventTent, ItRaisesItsNineUnitsAndKeepsTheUnitBeforeItsEntranceFree) {
    // The item is laid two units south of the tent's centre before the tent is made, so that
    // clearing the entrance has something to move.
    world.field().item(8, 10, 0x2200);
    StructureActor* tent = make_tent();
    ASSERT_NE(tent, nullptr);
    const struct {
        int ux, uz;
        int centre, a, b, c, d;
    } units[] = {
        {7, 7, 3, 1, 1, 7, 7}, {8, 7, 10, 10, 10, 10, 10}, {9, 7, 3, 7, 7, 1, 1},
        {7, 8, 3, 1, 1, 7, 7}, {8, 8, 10, 10, 10, 10, 10}, {9, 8, 3, 7, 7, 1, 1},
        {7, 9, 3, 3, 3, 3, 3}, {8, 9, 10, 10, 10, 10, 10}, {9, 9, 3, 3, 3, 3, 3},
    };
    for (const auto& u : units)
        EXPECT_EQ(world.field().at(u.ux, u.uz), CollisionField::word(0, u.centre, u.a, u.b, u.c, u.d))
            << u.ux << "," << u.uz;
    EXPECT_EQ(world.field().at(8, 10), CollisionField::word(0, 0, 0, 0, 0, 0));
    // The unit is held with 0xFFFF while the tent stands, and the item found there goes to the
    // lost and found. Deleting the tent sets the unit to 0 and does not bring the item back.
    EXPECT_EQ(*field_item_ptr_at_unit(8, 10), 0xFFFF);
    EXPECT_EQ(common_data.save.lost_and_found[0], 0x2200);
    near(tent, 0.0f, 200.0f);
    world.frame();
    EXPECT_EQ(*field_item_ptr_at_unit(8, 8), kEventTentMarker);
    m_actor_delete(&world.play()->actors, &tent->actor, world.play());
    EXPECT_EQ(*field_item_ptr_at_unit(8, 10), 0);
}

// The light scales red and green from 255 and blue from 150 and drops the fraction, so 0.5 gives
// 127, 127 and 75. Alpha stays at 255 even with no light.
TEST_F(EventTent, ItDrawsItsModelThroughAColourListOfItsGlow) {
    StructureActor* tent = make_tent();
    ASSERT_NE(tent, nullptr);
    const struct {
        float light;
        uint32_t colour;
    } cases[] = {
        {1.0f, structure_rgba(255, 255, 150, 255)},
        {0.5f, structure_rgba(127, 127, 75, 255)},
        {0.0f, structure_rgba(0, 0, 0, 255)},
    };
    for (const auto& c : cases) {
        // The light is written directly and no frame runs before the draw, so the glow can't move
        // away from the value under test.
        tent->light.value = c.light;
        world.draw(&tent->actor);
        const std::vector<GfxCommand> segments = with_opcode(list(kListOpaque), kSegmentCommand);
        ASSERT_FALSE(segments.empty());
        // The colour list is reached through the last segment set in the opaque list. It holds one
        // colour command and then its end.
        const auto* colour = reinterpret_cast<const GfxCommand*>(segments.back().ptr);
        EXPECT_EQ(colour[0].w0, kGfxPrimColour | 255) << c.light;
        EXPECT_EQ(colour[0].w1, c.colour) << c.light;
        EXPECT_EQ(colour[1].w0, kGfxEndList);
        const std::vector<GfxCommand> calls = with_opcode(list(kListOpaque), kGfxCallList);
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(reinterpret_cast<const GfxCommand*>(calls.back().ptr), world.model_lists[0]);
    }
    EXPECT_EQ(fakes.log.count("draw_shadow(0)"), 3);
}

} // namespace
