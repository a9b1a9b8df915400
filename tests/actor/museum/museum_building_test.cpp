// The museum in the town: the night windows, the raised footprint, the door and the record that
// brings the player back out, the summer and winter models; and the room walls that fade with the
// fixed camera.
#include <gtest/gtest.h>

#include "actor/museum/museum_building.h"
#include "actor/structure/structure_service.h"
#include "game/common_block.h"
#include "game/gfx_list.h"
#include "game/graph.h"
#include "game/m_clock.h"
#include "game/m_collision_bg.h"
#include "game/m_field_info.h"
#include "game/m_scene.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "support/game/game_data_file.h"
#include "support/game/structure_world.h"

#include <cmath>
#include <string>
#include <vector>

namespace {
using namespace orv::game_test;

// Runs the museum building in a small town and its fading room wall in a bare play state, and
// checks what they leave behind: light values, door calls, scene records and graphics commands. A
// building is made through the structure service, moved by world frames and, where needed, drawn,
// after which the helpers pick commands out of the frame's lists. The model table, the clock and
// the scene number are global, so tests that change them put them back or set them anew. Display
// lists are told apart by address alone.
class MuseumBuildingTest : public ::testing::Test {
protected:
    FakeNeighbours fakes;
    EventNeighbourFakes player_fakes;
    StructureWorld world{fakes};
    // First index: 1 for the season 3 models, 0 for the others. Second index: 0-3 are the opaque
    // parts in drawing order and 4 is the windows.
    GfxCommand lists[2][5][1]{};

    void SetUp() override {
        world.start_controls(false);
        m_actor_register_profile(kMuseumBuildingProfile, &museum_building_profile);
        fakes.player_action = 7;
        for (int s = 0; s < 2; s++)
            for (int i = 0; i < 5; i++) museum_building_models.lists[s][i] = lists[s][i];
        museum_building_models.shadow = &world.shadow;
    }
    // The global table points into this object's lists, so it is emptied before they go away.
    void TearDown() override { museum_building_models = {}; }
    // The building always goes to unit (8, 8), so an earlier one has to be deleted before the next
    // is made in the same test.
    MuseumBuilding* make() {
        const Vec3f at = at_unit(8, 8);
        return reinterpret_cast<MuseumBuilding*>(
            service_table_pointers().structure->make_structure(world.play(), kMuseumBuildingItem, -1, at.x, at.z));
    }
    // Returns the targets of the list calls in the order they were written, from the arena's base
    // up to its head.
    std::vector<const GfxCommand*> calls(GraphList list) {
        std::vector<const GfxCommand*> out;
        TwoEndArena* l = graph_list(world.play()->state.graph, list);
        for (auto* c = reinterpret_cast<const GfxCommand*>(l->base); c < reinterpret_cast<const GfxCommand*>(l->head);
             c++)
            if (c->w0 == kGfxCallList) out.push_back(reinterpret_cast<const GfxCommand*>(c->ptr));
        return out;
    }
    // Copies the commands whose first word equals w0 under the mask. A mask of 0xFF000000 compares
    // the command byte only, while 0xFFFFFFFF asks for the exact word.
    std::vector<GfxCommand> words(GraphList list, uint32_t w0_mask, uint32_t w0) {
        std::vector<GfxCommand> out;
        TwoEndArena* l = graph_list(world.play()->state.graph, list);
        for (auto* c = reinterpret_cast<const GfxCommand*>(l->base); c < reinterpret_cast<const GfxCommand*>(l->head);
             c++)
            if ((c->w0 & w0_mask) == w0) out.push_back(*c);
        return out;
    }
};

TEST_F(MuseumBuildingTest, NightRunsFrom18To6) {
    struct Case {
        int h, m, s;
        bool night;
    } cases[] = {{17, 59, 59, false}, {18, 0, 0, true},  {23, 59, 59, true},
                 {0, 0, 0, true},     {5, 59, 59, true}, {6, 0, 0, false}};
    // The night includes 18:00:00 and excludes 6:00:00, and it runs across midnight, so it cannot
    // be tested as one rising range of hours.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.h * 10000 + c.m * 100 + c.s);
        world.set_time(c.h, c.m, c.s);
        EXPECT_EQ(museum_building_is_night(), c.night);
    }
}

TEST_F(MuseumBuildingTest, WindowsLightUpOver52FramesAtDuskAndAtOnceWhenBuiltAtNight) {
    world.set_time(17, 59, 59);
    MuseumBuilding* b = make();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->light.value, 0.0f);
    EXPECT_EQ(b->actor.cull_width, 1000.0f);
    EXPECT_EQ(b->actor.cull_up, 1600.0f);
    world.frames(3);
    EXPECT_EQ(b->light.value, 0.0f);
    world.set_time(18);
    // At the step of 0.0195324 that the fall below shows, 51 frames give about 0.996. The 52nd
    // would give 1.016 and is held at 1.
    world.frames(51);
    EXPECT_GT(b->light.value, 0.99f);
    EXPECT_LT(b->light.value, 1.0f);
    world.frame();
    EXPECT_EQ(b->light.value, 1.0f);
    world.set_time(6);
    world.frame();
    EXPECT_NEAR(b->light.value, 1.0f - 0.019532442f, 1e-6f);
    // The light starts from the hour at construction, so a second building is needed to see it
    // fully lit without any frames.
    m_actor_delete(&world.play()->actors, &b->actor, world.play());
    world.set_time(22);
    MuseumBuilding* night = make();
    ASSERT_NE(night, nullptr);
    EXPECT_EQ(night->light.value, 1.0f);
}

TEST_F(MuseumBuildingTest, TheDoorWantsTheFacingWithin45DegreesAnd33Units) {
    MuseumBuilding* b = make();
    ASSERT_NE(b, nullptr);
    world.frame();
    const Vec3f at = b->actor.world.pos;
    struct Case {
        float dz;
        uint16_t facing;
        int check;
    } cases[] = {
        {133, 0x6000, 1}, {133, 0x6001, 2},    {133, 0x8000, 2}, {133, 0x9FFF, 2},
        {133, 0xA000, 1}, {133.2f, 0x8000, 1}, {67, 0x8000, 2},
    };
    // The door is 100 in front of the building, so 133 and 67 are both exactly 33 away and pass,
    // while 133.2 is too far. Facing is measured from 0x8000, where 0x2000 is 45 degrees: 0x6001
    // and 0x9FFF pass, but 0x6000 and 0xA000 are exactly 45 degrees off and fail.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dz << " " << c.facing);
        world.place_player(at.x, at.z + c.dz, static_cast<int16_t>(c.facing));
        EXPECT_EQ(museum_building_door_check(b, world.play()), c.check);
    }
    world.place_player(at.x, at.z + 133, static_cast<int16_t>(0x8000));
    // Cleared so that the log holds just the calls of the next frame, which must be a single door
    // entry.
    player_fakes.log.clear();
    world.frame();
    // The call carries the door's own point, z + 100, and not the player's z + 133.
    EXPECT_EQ(player_fakes.log.all(),
              std::vector<std::string>{"enter_door(" + std::to_string(std::lround(at.x)) + "," +
                                       std::to_string(std::lround(at.z + 100.0f)) + ",32768,1,7)"});
}

TEST_F(MuseumBuildingTest, GoingInLeavesTheWayBackInFrontOfTheDoor) {
    MuseumBuilding* b = make();
    ASSERT_NE(b, nullptr);
    world.frame();
    // The museum's unit, and the ground 3 units in front of it, raised.
    EXPECT_EQ(*field_item_ptr_at_unit(8, 8), kMuseumBuildingMarker);
    const Vec3f home = b->actor.home.pos;
    world.field().flat(8, 11, 0, 3);
    const Vec3f front{home.x, 0.0f, home.z + 120.0f};
    // Measured at the point where the player will come out: 120 is 3 units of 40, the ground
    // raised just above.
    const float ground = m_collision_bg_ground_height_flat(&front, 0.0f);
    world.place_player(home.x, home.z + 100.0f, static_cast<int16_t>(0x8000));
    // The two heights must differ, or the check of the return height could not tell the ground
    // from the player's own height.
    ASSERT_NE(ground, world.player_actor()->world.pos.y);
    // With the building named as the door actor, the next frame takes the player as having gone
    // through and fills both records.
    player_fakes.door_actor = &b->actor;
    world.play()->scene = 5;
    world.frame();
    // The pending scene is stored one higher than its number, so scene 35 reads 36.
    EXPECT_EQ(scene_pending.scene_plus_1, 35 + 1);
    EXPECT_EQ(scene_pending.record.x, 240);
    EXPECT_EQ(scene_pending.record.z, 440);
    EXPECT_EQ(scene_pending.record.direction, 4);
    EXPECT_EQ(scene_return_record.scene, 5);
    EXPECT_EQ(scene_return_record.direction, 0);
    EXPECT_EQ(scene_return_record.argument, 3);
    // The record holds whole numbers, so the expected positions are cut to int16_t in the same
    // way.
    EXPECT_EQ(scene_return_record.x, static_cast<int16_t>(home.x));
    EXPECT_EQ(scene_return_record.y, static_cast<int16_t>(ground));
    EXPECT_EQ(scene_return_record.z, static_cast<int16_t>(home.z + 120.0f));
    EXPECT_EQ(scene_return_record.door_name, kMuseumBuildingItem);
    EXPECT_EQ(scene_return_record.transition, 1);
}

TEST_F(MuseumBuildingTest, SummerAndWinterModelsAndTheWindowColour) {
    struct Case {
        int season;
        int hour;
        int set;
        uint32_t prim, window_w0, window_w1;
    } cases[] = {
        {3, 22, 1, 0xFFFF96FFu, 0xFA000078u, 0xFFFF9600u},
        {2, 22, 0, 0xFFFF96FFu, 0xFA000078u, 0xFFFF9600u},
        {0, 12, 0, 0x000000FFu, 0xFA000000u, 0u},
    };
    // At 22:00 the building is constructed already lit, so one draw shows the full window colour
    // without waiting for the fade. Season 3 alone picks set 1; seasons 2 and 0 share set 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.season);
        game_clock().season = c.season;
        world.set_time(c.hour);
        MuseumBuilding* b = make();
        ASSERT_NE(b, nullptr);
        // Emptied for each case, so that the shadow call found below belongs to this draw.
        fakes.log.clear();
        world.draw(&b->actor);
        // After the set-up lists, the season's four opaque lists and its windows.
        const std::vector<const GfxCommand*> opaque = calls(kListOpaque), translucent = calls(kListTranslucent);
        ASSERT_GE(opaque.size(), 4u);
        EXPECT_EQ(std::vector<const GfxCommand*>(opaque.end() - 4, opaque.end()),
                  (std::vector<const GfxCommand*>{lists[c.set][0], lists[c.set][1], lists[c.set][2], lists[c.set][3]}));
        ASSERT_FALSE(translucent.empty());
        EXPECT_EQ(translucent.back(), lists[c.set][4]);
        const std::vector<GfxCommand> prim = words(kListOpaque, 0xFF000000u, kGfxPrimColour);
        ASSERT_FALSE(prim.empty());
        // The last colour written is the one in force for the windows, so earlier ones from the
        // set-up do not matter.
        EXPECT_EQ(prim.back().w1, c.prim);
        const std::vector<GfxCommand> window = words(kListTranslucent, 0xFF000000u, kGfxPrimColour);
        ASSERT_FALSE(window.empty());
        EXPECT_EQ(window.back().w0, c.window_w0);
        EXPECT_EQ(window.back().w1, c.window_w1);
        // Segment 8 is the museum's bank in all three lists.
        for (GraphList list : {kListOpaque, kListTranslucent, kListShadow}) {
            const std::vector<GfxCommand> seg = words(list, 0xFFFFFFFFu, 0xDB060020u);
            ASSERT_EQ(seg.size(), 1u);
            EXPECT_EQ(reinterpret_cast<const void*>(seg[0].ptr), service_table_pointers().structure->model_of(91));
        }
        EXPECT_TRUE(fakes.log.has("draw_shadow(1)"));
        m_actor_delete(&world.play()->actors, &b->actor, world.play());
    }
    // The season lives in the global clock and would otherwise carry over into later tests.
    game_clock().season = 0;
}

// One frame of camera input: the turn since the last frame and the angle it has reached. Together
// they decide the camera code.
struct CameraTurn {
    int16_t change;
    uint16_t angle;
};

TEST(MuseumRoomWall, FadesAsTheCameraLooksFromEitherSide) {
    PlayShell shell;
    PlayState* play = shell.play();
    play->camera.mode = 1;
    // Camera codes: 1 still above 0x8000, 3 still below, 4 turning down from above, 7 from below.
    const CameraTurn code1{0, 0x9000}, code3{0, 0x7000}, code4{-5, 0x9000}, code7{-5, 0x7000};
    struct Case {
        int scene;
        std::vector<CameraTurn> turns;
        std::vector<float> alphas;
    } cases[] = {
        {38, {code1, code4, code1, code1}, {231, 255, 231, 207}},
        {38, {code3, code7}, {255, 255}},
        {39, {code3, code7, code1, code3}, {231, 207, 231, 207}},
        {35, {code1, code3}, {255, 255}},
    };
    // Each move changes the alpha by 24 from a start of 255. In scene 38 code 1 fades and code 4
    // brings back: 231, 255, 231, 207. In scene 39 codes 3 and 7 fade and code 1 brings back.
    // Scene 35 has no such wall, so its room is -1 and the alpha stays at 255.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        // The scene number is kept both in the save header and in the play state, and the two are
        // set to agree before construction.
        common_data.save.header.scene = static_cast<uint32_t>(c.scene);
        play->scene = static_cast<int16_t>(c.scene);
        MuseumRoomWall wall{};
        museum_room_wall_ct(&wall.actor, play);
        EXPECT_EQ(wall.room, c.scene == 38 ? 0 : (c.scene == 39 ? 1 : -1));
        for (size_t i = 0; i < c.turns.size(); i++) {
            play->camera.angle_change.y = c.turns[i].change;
            play->camera.angles.y = static_cast<int16_t>(c.turns[i].angle);
            museum_room_wall_move(&wall.actor, play);
            EXPECT_EQ(wall.alpha, c.alphas[i]);
        }
    }
    // Held at 0 and at 255.
    common_data.save.header.scene = 38;
    play->scene = 38;
    MuseumRoomWall wall{};
    museum_room_wall_ct(&wall.actor, play);
    play->camera.angle_change.y = 0;
    play->camera.angles.y = static_cast<int16_t>(0x9000);
    // Ten steps of 24 leave 15, so the eleventh would go below 0 and is held there. On the way
    // back ten steps give 240 and the eleventh is held at 255.
    for (int i = 0; i < 11; i++) museum_room_wall_move(&wall.actor, play);
    EXPECT_EQ(wall.alpha, 0.0f);
    play->camera.angles.y = 0x7000;
    for (int i = 0; i < 11; i++) museum_room_wall_move(&wall.actor, play);
    EXPECT_EQ(wall.alpha, 255.0f);
    // The draw: the alpha in the colour's low byte, the row's wall.
    GfxCommand wall_list[1]{};
    museum_building_models.room_walls[0] = wall_list;
    // A fraction is used to show that the alpha is cut and not rounded: 100.7 is written as 100.
    wall.alpha = 100.7f;
    shell.new_frame();
    museum_room_wall_draw(&wall.actor, play);
    TwoEndArena* l = graph_list(play->state.graph, kListTranslucent);
    std::vector<GfxCommand> cmds(reinterpret_cast<const GfxCommand*>(l->base),
                                 reinterpret_cast<const GfxCommand*>(l->head));
    // The draw adds nothing but the matrix, the colour and the list call, so the whole list can be
    // checked by position.
    ASSERT_EQ(cmds.size(), 3u);
    EXPECT_EQ(cmds[0].w0, kGfxLoadModelMatrix);
    EXPECT_EQ(cmds[1].w0, kGfxPrimColour);
    EXPECT_EQ(cmds[1].w1 & 0xFFu, 100u);
    EXPECT_EQ(reinterpret_cast<const GfxCommand*>(cmds[2].ptr), wall_list);
    museum_building_models = {};
    common_data.save.header.scene = 0;
}

} // namespace

namespace {
using namespace orv::game_test;

TEST(MuseumRoomWall, TheWallDrawnIsTheDataFilesList) {
    PlayShell shell;
    PlayState* play = shell.play();
    // The first room's wall: the 12th reference of the record.
    GameDataFile data(data_list("room_wall", 0xA30) + "table museum_building_models\n  " + data_repeat("-", 11) +
                      " @room_wall -\nend\n");
    // The table is read in order: two sets of five lists and the shadow fill the first 11 places,
    // which puts the room wall in the 12th.
    ASSERT_TRUE(data.applied()) << data.error();
    common_data.save.header.scene = 38;
    play->scene = 38;
    MuseumRoomWall wall{};
    museum_room_wall_ct(&wall.actor, play);
    wall.alpha = 100.0f;
    shell.new_frame();
    museum_room_wall_draw(&wall.actor, play);
    const TwoEndArena* l = graph_list(play->state.graph, kListTranslucent);
    EXPECT_EQ(
        called_markers(reinterpret_cast<const GfxCommand*>(l->base), reinterpret_cast<const GfxCommand*>(l->head)),
        std::vector<uint32_t>{0xA30});
    common_data.save.header.scene = 0;
}

} // namespace
