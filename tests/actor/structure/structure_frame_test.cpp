// What every structure kind shares, shown on the shop and the post office: the season's models
// kept for the structure's life while the palette follows the season, the footprint's unit
// heights, the door marker, the night light's fall, the draw without room for its matrices, the
// two kinds of door entry and the coming-out sequence; the models and palettes a game data file
// gives.
#include "structure_test_support.h"

#include "actor/structure/door_building.h"
#include "actor/structure/shop_building.h"
#include "game/m_clock.h"
#include "game/m_field_info.h"
#include "game/m_scene.h"
#include "support/game/segment_words.h"

#include <gtest/gtest.h>

namespace {

using namespace orv::game_test;

constexpr uint16_t kShopCode = 0x5804, kPostOfficeCode = 0x5808;

// The address of every segment-8 command in a list from its start.
std::vector<const void*> segment8_addresses(const TwoEndArena* list) {
    std::vector<const void*> out;
    for (const auto* c = reinterpret_cast<const GfxCommand*>(list->base);
         c < reinterpret_cast<const GfxCommand*>(list->head); ++c)
        if (c->w0 == (kSegmentCommand | 32)) out.push_back(reinterpret_cast<const void*>(c->ptr));
    return out;
}
// The display lists called from a list.
std::vector<const GfxCommand*> calls(const TwoEndArena* list) {
    std::vector<const GfxCommand*> out;
    for (const auto* c = reinterpret_cast<const GfxCommand*>(list->base);
         c < reinterpret_cast<const GfxCommand*>(list->head); ++c)
        if (c->w0 == kGfxCallList) out.push_back(reinterpret_cast<const GfxCommand*>(c->ptr));
    return out;
}

// How many field units of the first 16 x 16 hold the collision word.
int units_holding(StructureWorld& world, uint32_t word) {
    int count = 0;
    for (int uz = 0; uz < 16; uz++)
        for (int ux = 0; ux < 16; ux++)
            if (world.field().at(ux, uz) == word) count++;
    return count;
}

using StructureFrame = BuildingTest;

TEST_F(StructureFrame, AWinterBuildingKeepsItsWinterModelsWhileThePaletteFollowsTheSeason) {
    game_clock().season = 3;
    world.set_time(21); // night: the light is drawn
    StructureActor* shop = make(kShopCode);
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->season, 3);
    EXPECT_EQ(shop->anime.skeleton, &world.skeletons[1]);
    game_clock().season = 1;
    world.frames(2);
    EXPECT_EQ(shop->anime.skeleton, &world.skeletons[1]);
    world.draw(&shop->actor);
    PlayState* play = world.play();
    EXPECT_EQ(segment8_addresses(graph_list(play->state.graph, kListOpaque)),
              std::vector<const void*>{StructureWorld::palette(0, 37)});
    // The shop's light goes into the shadow list with the light list of its own season.
    EXPECT_EQ(calls(graph_list(play->state.graph, kListShadow)).back(), world.light_lists[1]);
    game_clock().season = 3;
    world.draw(&shop->actor);
    EXPECT_EQ(segment8_addresses(graph_list(play->state.graph, kListOpaque)),
              std::vector<const void*>{StructureWorld::palette(1, 37)});
    EXPECT_EQ(fakes.log.count("draw_shadow(0)"), 2);
}

TEST_F(StructureFrame, ABuildingRaisesTheTwelveUnitsOfItsFootprint) {
    StructureActor* shop = make(kShopCode);
    ASSERT_NE(shop, nullptr);
    // Set 1 raises each unit by 3; the home unit (8, 8), rows +2 to -1, columns -2 to +1.
    const uint32_t raised = CollisionField::word(0, 3, 3, 3, 3, 3);
    EXPECT_EQ(units_holding(world, raised), 12);
    for (auto [ux, uz] : {std::pair{7, 10}, std::pair{8, 10}, std::pair{6, 9}, std::pair{9, 9}, std::pair{6, 8},
                          std::pair{9, 8}, std::pair{7, 7}, std::pair{8, 7}})
        EXPECT_EQ(world.field().at(ux, uz), raised) << ux << "," << uz;
    for (auto [ux, uz] : {std::pair{6, 10}, std::pair{9, 10}, std::pair{6, 7}, std::pair{9, 7}})
        EXPECT_NE(world.field().at(ux, uz), raised) << ux << "," << uz; // the corners
    // The drawn position is shifted from the home unit.
    EXPECT_FLOAT_EQ(shop->actor.world.pos.x, shop->actor.home.pos.x - 20.0f);
    EXPECT_FLOAT_EQ(shop->actor.world.pos.z, shop->actor.home.pos.z + 20.0f);
}

TEST_F(StructureFrame, TheModelsAndPalettesAGameDataFileGivesAreTheOnesBuiltAndDrawn) {
    // The shop's models (profile 42) and its palette 37 of both tables from the file: a
    // seven-joint skeleton (the light on joint 6), a still 60-frame animation, light lists marked
    // 8 and 9, the height sets raising every unit by 5 (set 0) and 6 (set 1).
    GameDataFile file(R"(orvelan-game-data 1
record part GfxCommand 1
  0xDF000000 7 -
end
record lights GfxCommand 2
  0xDF000000 8 -   0xDF000000 9 -
end
record joints SkeletonJoint 7
  @part 6 0 0 0 0   @part 0 0 0 0 0   @part 0 0 0 0 0   @part 0 0 0 0 0
  @part 0 0 0 0 0   @part 0 0 0 0 0   @part 0 0 0 0 0
end
record skeletons Skeleton 2
  7 7 @joints   7 7 @joints
end
record flags u8 8
  0 0 0 0 0 0 0 0
end
record still i16 24
  0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0
end
record animation KeyAnimation 1
  @flags - - @still 0 60
end
record raised StructureUnitHeights 24
  100 5 5 5 5 5 0  100 5 5 5 5 5 0  100 5 5 5 5 5 0  100 5 5 5 5 5 0
  100 5 5 5 5 5 0  100 5 5 5 5 5 0  100 5 5 5 5 5 0  100 5 5 5 5 5 0
  100 5 5 5 5 5 0  100 5 5 5 5 5 0  100 5 5 5 5 5 0  100 5 5 5 5 5 0
  100 6 6 6 6 6 0  100 6 6 6 6 6 0  100 6 6 6 6 6 0  100 6 6 6 6 6 0
  100 6 6 6 6 6 0  100 6 6 6 6 6 0  100 6 6 6 6 6 0  100 6 6 6 6 6 0
  100 6 6 6 6 6 0  100 6 6 6 6 6 0  100 6 6 6 6 6 0  100 6 6 6 6 6 0
end
record shop StructureModels 1
  @skeletons[0] @skeletons[1]
  @animation @animation @animation @animation
  @lights[0] @lights[1]   @part @part   -   @raised[0] @raised[12]
end
record palettes u8 2
  0xA1 0xB2
end
table structure_models 42 1
  @shop
end
table structure_palettes 37 1
  @palettes[0]
end
table structure_palettes 135 1
  @palettes[1]
end
)");
    ASSERT_TRUE(file.applied());
    const StructureModels* models = structure_models[42];
    ASSERT_NE(models, nullptr);
    ASSERT_NE(models, &world.models);
    const Skeleton* winter = models->skeleton[1];
    ASSERT_NE(winter, nullptr);
    EXPECT_EQ(winter->joint_count, 7);
    EXPECT_EQ(winter->joints[0].child_count, 6);
    EXPECT_EQ(models->light_list[1]->w1, 9u);
    const auto* palettes = static_cast<const uint8_t*>(structure_palettes[0][37]);
    ASSERT_NE(palettes, nullptr);
    EXPECT_EQ(palettes[0], 0xA1);
    EXPECT_EQ(structure_palettes[1][37], palettes + 1);

    // Built in winter: the file's winter skeleton, its set-1 heights on the twelve units.
    game_clock().season = 3;
    world.set_time(21); // night: the light is drawn
    StructureActor* shop = make(kShopCode);
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->anime.skeleton, winter);
    EXPECT_EQ(units_holding(world, CollisionField::word(0, 6, 6, 6, 6, 6)), 12);
    // Drawn with the file's winter palette and its winter light list.
    world.draw(&shop->actor);
    PlayState* play = world.play();
    EXPECT_EQ(segment8_addresses(graph_list(play->state.graph, kListOpaque)), std::vector<const void*>{palettes + 1});
    EXPECT_EQ(calls(graph_list(play->state.graph, kListShadow)).back(), models->light_list[1]);
    m_actor_delete(&play->actors, &shop->actor, play); // before the file's records go
}

TEST_F(StructureFrame, TheDoorMarkerIsWrittenOnTheFirstMoveOnly) {
    StructureActor* shop = make(kShopCode);
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(*field_item_ptr_at_unit(8, 8), 0xFFFF);
    world.frame();
    EXPECT_EQ(*field_item_ptr_at_unit(8, 8), 0xF0F7);
    EXPECT_EQ(shop->actor.move, &shop_building_move);
    *field_item_ptr_at_unit(8, 8) = 0x1234;
    world.frame();
    EXPECT_EQ(*field_item_ptr_at_unit(8, 8), 0x1234);
}

TEST_F(StructureFrame, TheShopsLightFallsToDarkInFiftyTwoFramesAtFive) {
    fakes.event_flag_a = 1; // the shop stays open whatever the hour
    world.set_time(4, 59, 59);
    StructureActor* shop = make(kShopCode);
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->light.level, kStructureLightFull); // made after dark: at full at once
    world.frame();
    EXPECT_EQ(shop->light.level, kStructureLightFull);
    world.set_time(5);
    int frames = 0;
    while (shop->light.level > 0 && frames < 100) {
        const int16_t before = shop->light.level;
        world.frame();
        frames++;
        EXPECT_LE(before - shop->light.level, kStructureLightStep);
    }
    EXPECT_EQ(frames, 52);
}

TEST_F(StructureFrame, NoRoomForTheJointMatricesDrawsNothing) {
    StructureActor* shop = make(kShopCode);
    ASSERT_NE(shop, nullptr);
    world.draw(&shop->actor);
    TwoEndArena* opaque = graph_list(world.play()->state.graph, kListOpaque);
    opaque->tail = opaque->head + 9 * sizeof(Q64Mtx) - 16;
    uint8_t* const head = opaque->head;
    fakes.log.clear();
    mtxstk_set_translate_rotate_yxz(&shop->actor.shape_angle, 0, 0, 0);
    shop->actor.draw(&shop->actor, world.play());
    EXPECT_EQ(opaque->head, head);
    EXPECT_EQ(fakes.log.count("draw_shadow(0)"), 0);
}

TEST_F(StructureFrame, TheWalkInDoorTakesThePlayerInWhenItAccepts) {
    StructureActor* shop = make(kShopCode); // noon: open
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->action, kShopActionOpen);
    // At the door facing in and walking in.
    near(shop, -38.0f, 42.0f, 0x6000, 2.0f, 0x6000);
    player_fakes.enter_door_answer = 0;
    world.frame();
    EXPECT_EQ(shop->action, kShopActionOpen); // refused: the door stays open and asks again
    player_fakes.enter_door_answer = 1;
    player_fakes.log.clear();
    world.frame();
    EXPECT_EQ(shop->action, kShopActionEntering);
    const Vec3f& at = shop->actor.world.pos;
    EXPECT_EQ(player_fakes.log.all(),
              std::vector<std::string>{"enter_door(" + std::to_string(std::lround(at.x - 50.0f)) + "," +
                                       std::to_string(std::lround(at.z + 50.0f)) + ",24576,1,7)"});
    world.frame();
    EXPECT_EQ(scene_pending.scene_plus_1, 0); // waiting for the player's door action
    player_fakes.door_actor = &shop->actor;
    world.frame();
    EXPECT_EQ(scene_pending.scene_plus_1, 9 + 1);
    EXPECT_EQ(scene_pending.record.x, 160);
    EXPECT_EQ(scene_pending.record.z, 300);
    const SceneExit& back = scene_return_record;
    EXPECT_EQ(back.scene, kTownScene);
    EXPECT_EQ(back.direction, 7);
    EXPECT_EQ(back.exit_kind, 0);
    EXPECT_EQ(back.argument, 3);
    EXPECT_EQ(back.x, static_cast<int16_t>(at.x - 68.29f));
    EXPECT_EQ(back.z, static_cast<int16_t>(at.z + 68.29f));
    EXPECT_EQ(back.door_name, kShopCode);
    EXPECT_EQ(back.transition, 1);
}

TEST_F(StructureFrame, TheDoorStateDoorOpensOnAButtonAndShutsBehindThePlayer) {
    StructureActor* office = make(kPostOfficeCode);
    ASSERT_NE(office, nullptr);
    near(office, -40.0f, 50.0f, 0x6000);
    world.frame();
    EXPECT_EQ(fakes.log.count("demo_queue_request(3)"), 0); // no button
    world.play()->state.pads[0].on.buttons = 0x8000;
    game_current_state = &world.play()->state;
    world.frame();
    world.play()->state.pads[0].on.buttons = 0;
    EXPECT_EQ(fakes.log.count("demo_queue_request(3)"), 1);
    fakes.demo_running = 1; // the door demo runs
    world.frame();
    EXPECT_EQ(office->action, kDoorActionOpen);
    player_fakes.door_actor = &office->actor;
    world.frame();
    EXPECT_EQ(office->door_state, 3);
    EXPECT_EQ(office->action, kDoorActionClosing);
    sounds();
    const int frames = frames_until_action(office, kDoorActionDone);
    EXPECT_EQ(frames, 100);                              // frames 1 to 51 at half speed
    EXPECT_EQ(sounds(), (std::vector<int>{6, 7, 8, 9})); // at frames 10, 14, 35 and 50
    EXPECT_EQ(office->door_state, 0);
    EXPECT_EQ(scene_pending.scene_plus_1, 14 + 1);
    EXPECT_EQ(scene_return_record.argument, 2);
    EXPECT_EQ(scene_return_record.x, static_cast<int16_t>(office->actor.world.pos.x - 64.0f));
    EXPECT_EQ(scene_return_record.door_name, kPostOfficeCode);
    game_current_state = nullptr;
}

TEST_F(StructureFrame, ComingOutPlaysTheClosingHalfOfTheDoor) {
    StructureActor* office = make(kPostOfficeCode);
    ASSERT_NE(office, nullptr);
    world.frame();
    office->door_state = 4; // as the structure control delivers it
    world.frame();
    EXPECT_EQ(office->action, kDoorActionClosing);
    EXPECT_GE(office->anime.frame.current, 25.0f);
    sounds();
    const int frames = frames_until_action(office, kDoorActionIdle);
    EXPECT_EQ(frames, 52);                         // frames 25 to 51 at half speed
    EXPECT_EQ(sounds(), (std::vector<int>{8, 9})); // at frames 33 and 40
    EXPECT_EQ(office->door_state, 0);
    EXPECT_EQ(scene_pending.scene_plus_1, 0);
    // Door state 5 leaves the door shut for good.
    office->door_state = 5;
    world.frames(5);
    EXPECT_EQ(office->action, kDoorActionIdle);
    EXPECT_EQ(office->door_state, 5);
}

} // namespace
