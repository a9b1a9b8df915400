// The player houses: even and odd houses mirrored with their door points and return positions,
// the interior by the house's size, the door opened with the A button, the windows lit with the
// house's room light and the design on the house taken from its owner's saved designs; the door
// the house figure opens (door state 6) leads the player through the house into the save room.
#include "structure_test_support.h"

#include "support/game/town_play.h"

#include "actor/control/ac_arrival_director.h"
#include "actor/control/ac_npc_request_control.h"
#include "actor/furniture/furniture_manager.h"
#include "actor/furniture/furniture_procs.h"
#include "actor/structure/ac_block_spawner.h"
#include "actor/structure/ac_structure.h"
#include "actor/structure/structure_actors.h"
#include "actor/structure/ac_my_house.h"
#include "game/camera_field.h"
#include "game/common_block.h"
#include "game/m_collision_bg.h"
#include "game/m_demo.h"
#include "game/m_field_make.h"
#include "game/m_house.h"
#include "game/m_player.h"
#include "game/m_player_lib.h"
#include "game/m_room.h"
#include "game/m_scene.h"
#include "game/m_weather.h"
#include "game/original_design.h"
#include "game/player_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>
#include <vector>

namespace {

using namespace orv::game_test;

class MyHouses : public BuildingTest {
protected:
    void SetUp() override {
        town_with_players(2);
        BuildingTest::SetUp();
        world.set_time(12);
    }
    StructureActor* house(int n, int ux = 8, int uz = 8) {
        return make(static_cast<uint16_t>(kMyHouseFirstItem + n), ux, uz);
    }
};

TEST_F(MyHouses, OddHousesAreMirrored) {
    const struct {
        int n;
        float shift, door_dx, return_dx;
        int16_t facing;
        uint8_t return_facing;
        int32_t demo_direction;
    } cases[] = {
        {0, 20.0f, 40.0f, 48.29f, 0x4000, 1, 3},
        {1, -20.0f, -40.0f, -48.29f, 0, 7, 5},
        {2, 20.0f, 40.0f, 48.29f, 0x4000, 1, 3},
        {3, -20.0f, -40.0f, -48.29f, 0, 7, 5},
    };
    game_current_state = &world.play()->state;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        StructureActor* h = house(c.n, 8, 8 + 4 * c.n);
        ASSERT_NE(h, nullptr);
        const Vec3f home = h->actor.home.pos;
        EXPECT_FLOAT_EQ(h->actor.world.pos.x, home.x + c.shift);
        EXPECT_EQ(h->actor.shape_angle.y, c.facing);
        const Vec3f door = my_house_door_point(h);
        EXPECT_FLOAT_EQ(door.x, home.x + c.door_dx);
        EXPECT_FLOAT_EQ(door.z, home.z + 40.0f);
        world.frame();
        EXPECT_EQ(*field_item_ptr_at_pos(&home), kMyHouseFirstMarker + c.n);
        // Facing the door at the door point and pressing A: the door demo.
        world.place_player(door.x, door.z, c.n % 2 == 0 ? static_cast<int16_t>(0xA000) : 0x6000);
        fakes.log.clear();
        world.play()->state.pads[0].on.buttons = 0x8000;
        world.frame();
        world.play()->state.pads[0].on.buttons = 0;
        ASSERT_TRUE(fakes.log.has("demo_queue_request(3)"));
        static std::map<std::string, int32_t> words;
        words.clear();
        demo_talk_observer = [](const char* name, int32_t value) { words[name] = value; };
        fakes.demo_start(&h->actor, world.play());
        demo_talk_observer = nullptr;
        EXPECT_EQ(words["demo_set_talk_camera"], 7);
        // Facing away: nothing.
        world.place_player(door.x, door.z, c.n % 2 == 0 ? 0x2000 : static_cast<int16_t>(0xE000));
        fakes.log.clear();
        world.play()->state.pads[0].on.buttons = 0x8000;
        world.frame();
        world.play()->state.pads[0].on.buttons = 0;
        EXPECT_FALSE(fakes.log.has("demo_queue_request(3)"));
        // The player goes in: the return exit on the house's side, the house kept for the room.
        fakes.demo_running_types.insert(3);
        world.frame();
        fakes.demo_running_types.clear();
        EXPECT_EQ(h->action, 1);
        player_fakes.door_actor = &h->actor;
        for (int i = 0; i < 200 && h->action != 3; i++) world.frame();
        player_fakes.door_actor = nullptr;
        EXPECT_EQ(h->action, 3);
        EXPECT_EQ(scene_return_record.direction, c.return_facing);
        EXPECT_EQ(scene_return_record.argument, 2);
        EXPECT_EQ(scene_return_record.x, static_cast<int16_t>(home.x + c.return_dx));
        EXPECT_EQ(scene_return_record.z, static_cast<int16_t>(home.z + 48.29f));
        EXPECT_EQ(scene_return_record.door_name, kMyHouseFirstItem + c.n);
        EXPECT_EQ(common_data.rt.house_no, c.n);
        m_actor_delete(&world.play()->actors, &h->actor, world.play());
    }
    game_current_state = nullptr;
}

TEST_F(MyHouses, TheInteriorFollowsTheSize) {
    const struct {
        uint8_t size_byte;
        int32_t size, scene;
        int16_t x, z;
    } cases[] = {
        {0, 0, 20, 120, 220}, {1, 1, 21, 160, 300}, {2, 2, 22, 200, 380},
        {3, 3, 40, 200, 380}, {4, 3, 40, 200, 380}, {0x0A, 2, 22, 200, 380}, // ordered size in bits 3-5
    };
    for (const auto& c : cases) {
        house_record(1)[kHouseSize] = c.size_byte;
        EXPECT_EQ(my_house_size(1), c.size) << int(c.size_byte);
        const SceneExit& exit = my_house_interior(my_house_size(1));
        EXPECT_EQ(exit.scene, c.scene);
        EXPECT_EQ(exit.x, c.x);
        EXPECT_EQ(exit.z, c.z);
        EXPECT_EQ(exit.direction, 4);
    }
}

// A chat gives the house looks 0-15 (its values 1-16); the twelve colours wrap, for the house
// outside and for the model of it that stands in its rooms alike.
TEST_F(MyHouses, TheHouseAndItsModelShowTheColourAChatGave) {
    const struct { int32_t value, colour; } cases[] = {{5, 4}, {12, 11}, {13, 0}, {16, 3}};
    common_data.rt.player_no = 0;
    const int32_t n = house_of_player(0);
    FurnitureSlot model{};
    model.in_use = 0; // a piece in the pockets' view: the current player's house
    for (const auto& c : cases) {
        request_chat_house_look(c.value);
        StructureActor* h = house(n);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->work[0], kMyHouseFirstPalette + c.colour) << c.value;
        EXPECT_EQ(furniture_house_palette_index(&model), c.colour) << c.value;
        m_actor_delete(&world.play()->actors, &h->actor, world.play());
    }
}

TEST_F(MyHouses, TheDesignComesFromTheOwnersSavedDesigns) {
    static const uint8_t texture[512] = {1};
    static const uint16_t palette[16] = {2};
    house_default_design_texture = texture;
    house_default_design_palette = palette;
    auto* design = reinterpret_cast<original_design*>(::player_record(1) + kPrDesigns + 5 * kDesignBytes);
    design->palette = 9;
    const uint8_t* t = nullptr;
    const uint16_t* p = nullptr;
    // House 1 belongs to player 1: design byte 13 shows the player's design 5 (13 AND 7).
    house_record(1)[kHouseFigure] = 13;
    EXPECT_TRUE(my_house_design(1, &t, &p));
    EXPECT_EQ(t, design->image);
    EXPECT_EQ(p, design_palette(9));
    // 255: the default design; a house without an owner too.
    house_record(1)[kHouseFigure] = 255;
    EXPECT_FALSE(my_house_design(1, &t, &p));
    EXPECT_EQ(t, texture);
    EXPECT_EQ(p, palette);
    house_record(3)[kHouseFigure] = 2;
    EXPECT_FALSE(my_house_design(3, &t, &p));
    EXPECT_EQ(t, texture);
    // The draw puts them in segments 9 and 10 between its colour brackets.
    house_record(1)[kHouseFigure] = 13;
    StructureActor* h = house(1);
    ASSERT_NE(h, nullptr);
    world.draw(&h->actor);
    std::vector<const void*> segments(11, nullptr);
    std::vector<uint32_t> brackets;
    TwoEndArena* l = graph_list(world.play()->state.graph, kListOpaque);
    for (auto* c = reinterpret_cast<GfxCommand*>(l->base); c < reinterpret_cast<GfxCommand*>(l->head); ++c) {
        if ((c->w0 & 0xFFFF0000u) == 0xDB060000u && (c->w0 & 0xFFFF) / 4 < 11)
            segments[(c->w0 & 0xFFFF) / 4] = reinterpret_cast<const void*>(c->ptr);
        if ((c->w0 >> 24) == 0xCE) brackets.push_back(c->w1);
    }
    EXPECT_EQ(segments[9], design->image);
    EXPECT_EQ(segments[10], design_palette(9));
    ASSERT_EQ(brackets.size(), 2u);
    EXPECT_EQ(brackets[1], 144u);
    house_default_design_texture = nullptr;
    house_default_design_palette = nullptr;
}

TEST_F(MyHouses, TheWindowsFollowTheRoomLight) {
    room_light_on(2);
    StructureActor* lit = house(1);
    StructureActor* dark = house(0, 8, 40);
    ASSERT_TRUE(lit != nullptr && dark != nullptr);
    EXPECT_EQ(lit->light.level, kStructureLightFull);
    EXPECT_EQ(dark->light.level, 0);
    room_light_on(0);
    world.frame();
    EXPECT_EQ(dark->light.level, 320);
}

// The unit-height word the collision gives a unit of flat ground after a height record.
uint32_t word_after(const StructureUnitHeights& record) {
    CollisionField scratch{1, 1};
    const Vec3f at = at_unit(1, 1);
    m_collision_bg_set_unit_heights(&at, record, "test", 0);
    return scratch.at(1, 1);
}

// A house sets the footprint of its size and side from the game data: the even houses set 2 x
// size, the odd ones 2 x size + 1; a unit's row is home z + 90 (two units on), + 40, 0 or - 40,
// its column the home x plus its offset. The rows of a footprint are checked (0 to 3), and so is
// how far its units lie from the house.
TEST_F(MyHouses, EachSizeAndSideSetsItsFootprintsUnitHeights) {
    GameDataFile file(R"(record units MyHouseUnit 6
  0 0   100 1 1 1 1 1 0
  40 3  100 2 2 2 2 2 1
  -40 1 100 3 3 3 3 3 0
  0 2   100 4 4 4 4 4 0
  40 2  100 5 5 5 5 5 0
  -80 3 100 6 6 6 6 6 0
end
record footprints MyHouseFootprint 3
  @units[0] 2   @units[2] 1   @units[3] 3
end
table my_house_footprints 0 2
  @footprints[0] @footprints[1]
end
table my_house_footprints 4 1
  @footprints[2]
end
)");
    ASSERT_TRUE(file.applied());
    const uint32_t flat = world.field().at(20, 20);
    const struct {
        int n;
        uint8_t size_byte;
        int ux, uz;
        std::vector<std::tuple<int, int, uint8_t, uint8_t>> units; // unit, height, flag
    } cases[] = {
        {0, 0, 8, 8, {{8, 10, 1, 0}, {9, 7, 2, 1}}},                  // size 0, even: set 0
        {1, 0, 24, 8, {{23, 9, 3, 0}}},                               // size 0, odd: set 1
        {2, 2, 8, 30, {{8, 30, 4, 0}, {9, 30, 5, 0}, {6, 29, 6, 0}}}, // size 2, even: set 4
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        house_record(c.n)[kHouseSize] = c.size_byte;
        StructureActor* h = house(c.n, c.ux, c.uz);
        ASSERT_NE(h, nullptr);
        for (const auto& [ux, uz, height, flag] : c.units)
            EXPECT_EQ(world.field().at(ux, uz), word_after({100, height, height, height, height, height, flag}))
                << ux << "," << uz;
        // The units round it that the footprint does not name keep their ground.
        int raised = 0;
        for (int uz = c.uz - 3; uz <= c.uz + 3; uz++)
            for (int ux = c.ux - 3; ux <= c.ux + 3; ux++) raised += world.field().at(ux, uz) != flat ? 1 : 0;
        EXPECT_EQ(raised, static_cast<int>(c.units.size()));
    }
    // A size without a footprint sets nothing.
    house_record(3)[kHouseSize] = 1;
    ASSERT_NE(house(3, 24, 30), nullptr);
    for (int uz = 27; uz <= 33; uz++)
        for (int ux = 21; ux <= 27; ux++) EXPECT_EQ(world.field().at(ux, uz), flat) << ux << "," << uz;

    for (const char* unit : {"0 4 100 1 1 1 1 1 0", "240 1 100 1 1 1 1 1 0", "-200.5 1 100 1 1 1 1 1 0"}) {
        GameDataFile bad(std::string("record units MyHouseUnit 1\n  ") + unit + "\nend\n");
        EXPECT_FALSE(bad.applied()) << unit;
    }
}

// A house draws the shadow of its size and side (set 2 x size, + 1 for an odd house) from the game
// data, with flag 0; a house whose size and side has none draws its models' shadow.
TEST_F(MyHouses, TheShadowIsThatOfTheHousesSizeAndSide) {
    GameDataFile file(R"(record shadow_flags u8 2
  1 0
end
record shadow_vertices GfxVertex 2
  0 0 0 0 0 0 0 0 0 0   100 0 0 0 0 0 0 0 0 0
end
record shadow_list GfxCommand 1
  0xDF000000 0 -
end
record shadows structure_shadow_record 2
  2 @shadow_flags 60 @shadow_vertices @shadow_list
  2 @shadow_flags 60 @shadow_vertices @shadow_list
end
table my_house_shadows 1 1
  @shadows[0]
end
table my_house_shadows 6 1
  @shadows[1]
end
)");
    ASSERT_TRUE(file.applied());
    const struct {
        int n;
        uint8_t size_byte;
        const structure_shadow_record* shadow;
    } cases[] = {
        {1, 0, &my_house_shadows[1][0]},
        {2, 3, &my_house_shadows[6][0]},
        {0, 0, &world.shadow}, // set 0: none in the file
    };
    ASSERT_NE(my_house_shadows[1], nullptr);
    ASSERT_NE(my_house_shadows[6], my_house_shadows[1]);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        house_record(c.n)[kHouseSize] = c.size_byte;
        StructureActor* h = house(c.n);
        ASSERT_NE(h, nullptr);
        fakes.log.clear();
        world.draw(&h->actor);
        EXPECT_EQ(StructureWorld::last_shadow, c.shadow);
        EXPECT_TRUE(fakes.log.has("draw_shadow(0)"));
        m_actor_delete(&world.play()->actors, &h->actor, world.play());
    }
}

// The owner's award bits 1 and 3 switch the model's two animated parts on, each its own; a house
// without an owner has neither. The parts turn by frame factor x 1000 x the wind's blend target
// each frame. A house made sets its size's switch, cleared while its door animation has not ended.
TEST_F(MyHouses, TheOwnersAwardsSwitchTheTurningPartsOn) {
    const struct {
        int n;
        uint8_t awards;
        int32_t a, b;
    } cases[] = {
        {1, 0x02, 1, 0}, {1, 0x08, 0, 1}, {1, 0x0A, 1, 1}, {1, 0x05, 0, 0}, {3, 0x0A, 0, 0}, // 3: no owner
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << " " << int(c.awards));
        ::player_record(1)[kPrAwards] = c.awards;
        ::player_record(3)[kPrAwards] = c.awards;
        StructureActor* h = house(c.n);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->extra[kMyHousePartA], c.a);
        EXPECT_EQ(h->extra[kMyHousePartB], c.b);
        m_actor_delete(&world.play()->actors, &h->actor, world.play());
    }
    wind_state.strength = 0.25f;
    house_record(1)[kHouseSize] = 2;
    my_house_busy_switch[2] = 0;
    StructureActor* h = house(1);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(my_house_busy_switch[2], 1);
    EXPECT_EQ(static_cast<int16_t>(h->extra[kMyHousePartsAngle]), 0);
    // The door stands at frame 1 of its 51: its animation has not ended.
    world.frame();
    EXPECT_EQ(my_house_busy_switch[2], 0);
    world.frame();
    EXPECT_EQ(static_cast<int16_t>(h->extra[kMyHousePartsAngle]), -500);
    wind_state.strength = 0.0f;
}

// Coming back out through the house (door state 4) the door plays its closing half, frames 25
// to 51, with the coming-out sounds of the frames it passes (33 and 40: sounds 8 and 9); coming
// out with exit kind 1 (door state 5, as from the save room) the door stays shut, silent. Either
// way the door state returns to 0 and the door to its idle action.
TEST_F(MyHouses, ComingOutTheDoorClosesItsHalfOrStaysShut) {
    const struct {
        int32_t door_state;
        std::vector<int> sounds;
        float first_frame;
    } cases[] = {{4, {8, 9}, 25.0f}, {5, {}, 51.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.door_state);
        StructureActor* h = house(0);
        ASSERT_NE(h, nullptr);
        world.frame();
        sounds();
        h->door_state = c.door_state;
        world.frame();
        EXPECT_EQ(h->action, 2);
        EXPECT_FLOAT_EQ(h->anime.frame.current, c.first_frame);
        for (int i = 0; i < 200 && h->action != 0; i++) world.frame();
        EXPECT_EQ(h->action, 0);
        EXPECT_EQ(h->door_state, 0);
        EXPECT_EQ(sounds(), c.sounds);
        m_actor_delete(&world.play()->actors, &h->actor, world.play());
    }
}

TEST_F(MyHouses, DuringTheMoveInAKnockPicksTheHouse) {
    static std::vector<const void*> knocks;
    knocks.clear();
    world.player()->service_table.request_talk = [](PlayState*, int32_t, void* pointer, int32_t) {
        knocks.push_back(pointer);
        return 1;
    };
    ArrivalDirector d{};
    DirectorRecord record{&d.actor, 1};
    service_table_pointers().director_12 = &record;
    fakes.event_flag_b = 1;
    game_current_state = &world.play()->state;
    for (int n : {1, 2}) {
        SCOPED_TRACE(n);
        d.picked_house_state = 0;
        StructureActor* h = house(n, 8, 8 + 12 * (n - 1));
        ASSERT_NE(h, nullptr);
        world.frame();
        // A at the door knocks instead of opening it.
        const Vec3f door = my_house_door_point(h);
        world.place_player(door.x, door.z, n % 2 == 0 ? static_cast<int16_t>(0xA000) : 0x6000);
        fakes.log.clear();
        world.play()->state.pads[0].on.buttons = 0x8000;
        world.frame();
        world.play()->state.pads[0].on.buttons = 0;
        EXPECT_FALSE(fakes.log.has("demo_queue_request(3)"));
        ASSERT_EQ(knocks.size(), 1u);
        EXPECT_EQ(knocks[0], &h->actor);
        knocks.clear();
        // Knocking at this house: the choice is noted (house 1 is owned by player 1, house 2 empty).
        world.player()->action = 74;
        void* target = &h->actor;
        std::memcpy(world.player()->action_work + 8, &target, sizeof target);
        world.frame();
        EXPECT_EQ(d.house_number, n);
        EXPECT_EQ(d.picked_house_state, n == 1 ? 2 : 1);
        world.player()->action = 0;
        // The house character has reached it: the house asks for its door demo and lifts the
        // director's hold on doors; until the demo runs it asks again each frame, and the reached
        // flag stays until the door shuts behind the player.
        d.house_reached = 1;
        player_lib_event_flag_set();
        for (int frame = 0; frame < 2; frame++) {
            fakes.log.clear();
            world.frame();
            EXPECT_TRUE(fakes.log.has("demo_queue_request(6)")) << frame;
        }
        EXPECT_EQ(d.house_reached, 1);
        EXPECT_EQ(player_lib_event_flag(), 0);
        d.house_reached = 0;
        m_actor_delete(&world.play()->actors, &h->actor, world.play());
    }
    game_current_state = nullptr;
    fakes.event_flag_b = 0;
    service_table_pointers().director_12 = nullptr;
}

TEST_F(MyHouses, TheDefaultDesignAGameDataFileGivesIsDrawnOnAHouseWithoutADesign) {
    // A picture of a design's size: 32 x 32 texels of 4 bits and 16 colours.
    GameDataFile file("orvelan-game-data 1\nrecord texture u8 512\n  0x11 0x22 0x33 0x44 " + data_repeat("0", 508) +
                      "\nend\nrecord palette u16 16\n  0x7FFF 0x1234 " + data_repeat("0", 14) +
                      "\nend\ntable house_default_design_texture\n  @texture\nend\n"
                      "table house_default_design_palette\n  @palette\nend\n");
    ASSERT_TRUE(file.applied());
    house_record(1)[kHouseFigure] = 255;
    StructureActor* h = house(1);
    ASSERT_NE(h, nullptr);
    world.draw(&h->actor);
    const TwoEndArena* opaque = graph_list(world.play()->state.graph, kListOpaque);
    const std::vector<const void*> textures = segment_addresses(opaque, 9), palettes = segment_addresses(opaque, 10);
    ASSERT_EQ(textures.size(), 1u);
    ASSERT_EQ(palettes.size(), 1u);
    EXPECT_EQ(*static_cast<const uint8_t*>(textures[0]), 0x11);
    EXPECT_EQ(*static_cast<const uint16_t*>(palettes[0]), 0x7FFF);
    m_actor_delete(&world.play()->actors, &h->actor, world.play());
}

// Runs the frames until the town's starting wipe is over, at most 120: the town shows.
void run_out_town_wipe(TownPlay& town, FixedClock& clock) {
    const auto wiping = [&] { return town.play()->transition_request != 0 || town.play()->transition_state != 0; };
    for (int frames = 0; frames < 120 && wiping(); frames++) town.frames(clock, 1);
    ASSERT_FALSE(wiping()) << "the town shows after its wipe";
}

// Starts the town with the player come in at (x, 1474) before the houses' fronts, facing 0x8000,
// and runs until the town shows.
void start_facing_the_houses(TownPlay& town, FixedClock& clock, int16_t x) {
    town.player_entry.x = x;
    town.player_entry.z = 1474;
    town.player_entry.angle_y = static_cast<int16_t>(0x8000);
    town.start({});
    run_out_town_wipe(town, clock);
}

// The house figure leads the owner to the inside side of the door, (2110, 1474) in front of house
// 0, and opens the door (door state 6). In the played town (real player, real demo manager) the
// house asks for its door demo of type 6, the player walks in through the door, the door plays
// open and shut behind the player (at once here: the house has no model), and the house changes
// the scene to the save room, scene 34, with the play state's scene-change state 9 meanwhile,
// where the player stands at (100, 120); the door does not open again for the house's own room meanwhile. The house stands on unit (3, 3) of block (3, 2),
// the houses' block.
TEST(MyHouseDoor, TheFiguresDoorLeadsThroughTheHouseIntoTheSaveRoom) {
    FakeNeighbours fakes;
    RealDemoAndEvents demos;
    FixedClock clock;
    TownPlay town(fakes);
    install_structure_actors();
    town.controls = {kStructureControlProfile, kBlockSpawnerProfile};
    town_unit(3, 2, 3, 3) = kMyHouseFirstItem;
    set_game_now(rtc_at(2003, 5, 10, 12));
    town.add_scene(34, town.field.row(orv::fixtures::kTownFlatModel, 1, 0), 100, 140);
    ASSERT_NO_FATAL_FAILURE(start_facing_the_houses(town, clock, 2110));
    auto* house =
        reinterpret_cast<StructureActor*>(m_actor_find_name(&town.play()->actors, kMyHouseFirstItem, kPartStructures));
    ASSERT_NE(house, nullptr);
    ASSERT_EQ(my_house_index(house), 0);

    house->door_state = 6;
    bool demo_6 = false, entering = false, shut_with_6 = false, reopened = false, changing = false;
    int frames = 0;
    for (; frames < 600 && town.play()->scene != 34; frames++) {
        town.frames(clock, 1);
        if (town.play()->scene != kFieldTownScene) continue;
        demo_6 = demo_6 || demo_is_running(6, &house->actor);
        entering = entering || m_player_get_door_actor(town.play()) == &house->actor;
        reopened = reopened || (shut_with_6 && house->door_state == 3);
        shut_with_6 = shut_with_6 || (house->action == 2 && house->door_state == 6 && house->anime_result == 1);
        changing = changing || (town.play()->next_scene == 34 && town.play()->scene_change_request[0] == 9);
    }
    EXPECT_TRUE(demo_6) << "the house's door demo of type 6";
    EXPECT_TRUE(entering) << "the player walks in through the house's door";
    EXPECT_TRUE(shut_with_6) << "the door shut behind the player with the figure's door state";
    EXPECT_FALSE(reopened) << "the door opened again for the house's room";
    EXPECT_TRUE(changing) << "the play state's scene-change state 9 while the town changes to the save room";
    ASSERT_EQ(town.play()->scene, 34) << "in the save room after " << frames << " frames";
    const Actor* player = player_lib_get_actor(town.play());
    ASSERT_NE(player, nullptr);
    EXPECT_FLOAT_EQ(player->world.pos.x, 100.0f);
    EXPECT_FLOAT_EQ(player->world.pos.z, 120.0f);
}

// In the town played from the synthetic game data, house 0 on unit (3, 3) of block (3, 2) (home
// (2060, 1420)) raises the four units under it, where it is drawn (80 across from x 2040, 80 deep
// from z 1360): the player, whose walls radius is 18, is held 18 from them and never nearer, and
// walks on freely beside them. Come out in front of it at (2128, 1488), right of its door, the
// player pressing west walks along the house's front past its west end (x 2040), 46 in front of
// it; pressing up and left, towards the house, it comes to the front and is held there, 18 from
// it; from before the door, pressing up, it stops 18 before the front (z 1458), at the door
// (within 40 of the door point (2100, 1460)).
TEST(MyHouseDoor, TheHouseOfTheGameDataStopsThePlayerAtItsWalls) {
    const struct {
        const char* name;
        float x, z;
        uint8_t direction;
        int8_t stick_x, stick_y;
        int frames;
        bool past_west_end, at_the_door;
    } cases[] = {
        {"west from the way out", 2128, 1488, 5, -70, 0, 90, true, false},
        {"up and left from the way out", 2128, 1488, 5, -70, 70, 150, false, false},
        {"up from before the door", 2100, 1500, 4, 0, 70, 90, false, true},
    };
    // The distance of a point from the house's walls.
    const auto from_house = [](const Vec3f& p) {
        const float dx = std::max({2040.0f - p.x, 0.0f, p.x - 2120.0f});
        const float dz = std::max({1360.0f - p.z, 0.0f, p.z - 1440.0f});
        return std::sqrt(dx * dx + dz * dz);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeNeighbours fakes;
        FixedClock clock;
        TownPlay town(fakes);
        install_world_profiles();
        town_unit(3, 2, 3, 3) = kMyHouseFirstItem;
        set_game_now(rtc_at(2003, 5, 10, 12));
        scene_pending = {};
        scene_pending.scene_plus_1 = kFieldTownScene + 1;
        scene_pending.record.x = static_cast<int16_t>(c.x);
        scene_pending.record.z = static_cast<int16_t>(c.z);
        scene_pending.record.direction = c.direction;
        town.start_from_game_data({});
        scene_pending = {};
        ASSERT_NO_FATAL_FAILURE(run_out_town_wipe(town, clock));
        const Actor* house = m_actor_find_name(&town.play()->actors, kMyHouseFirstItem, kPartStructures);
        ASSERT_NE(house, nullptr);
        ASSERT_FLOAT_EQ(house->home.pos.x, 2060.0f);
        ASSERT_FLOAT_EQ(house->home.pos.z, 1420.0f);
        const Actor* player = player_lib_get_actor(town.play());
        ASSERT_NE(player, nullptr);
        town.stick(c.stick_x, c.stick_y);
        float nearest = from_house(player->world.pos);
        for (int f = 0; f < c.frames; f++) {
            town.frames(clock, 1);
            nearest = std::min(nearest, from_house(player->world.pos));
        }
        town.stick(0, 0);
        const Vec3f at = player->world.pos;
        EXPECT_GT(nearest, 18.0f - 0.01f)
            << "the player came into the house's walls; at (" << at.x << ", " << at.z << ")";
        if (c.past_west_end) {
            EXPECT_LT(at.x, 2040.0f) << "the player at (" << at.x << ", " << at.z << ")";
        } else {
            EXPECT_LT(nearest, 18.0f + 0.01f) << "the player was held at the house's walls";
        }
        if (c.at_the_door) {
            const float dx = at.x - 2100.0f, dz = at.z - 1460.0f;
            EXPECT_LT(dx * dx + dz * dz, 40.0f * 40.0f) << "the player at (" << at.x << ", " << at.z << ")";
            EXPECT_NEAR(at.z, 1458.0f, 0.01f);
        }
    }
}

// Player 0 visits player 1's house: house 1, ordered to size 2 the day before and grown by the
// day's update, is entered through its door with the A button (house 1 stands on unit (10, 3) of
// block (3, 2), home (2340, 1420), its door point (2300, 1460) on its left); the room shown is
// house 1's, and the camera is bounded by that room's size (400 by 440), not by the size of the
// player's own house 0 (the smallest, 240 by 280).
TEST(MyHouseDoor, AVisitedHousesRoomIsFramedByThatHousesSize) {
    FakeNeighbours fakes;
    RealDemoAndEvents demos;
    FixedClock clock;
    TownPlay town(fakes);
    install_structure_actors();
    town.controls = {kStructureControlProfile, kBlockSpawnerProfile};
    make_town_player(1, "BRAM    ");
    uint8_t* house1 = house_record(1);
    house1[kHouseSize] = 2 << 3; // size 0, size 2 on order since May 9
    house1[kHouseOrderDate] = 9;
    house1[kHouseOrderDate + 1] = 5;
    const uint16_t year = 2003;
    std::memcpy(house1 + kHouseOrderDate + 2, &year, 2);
    set_game_now(rtc_at(2003, 5, 10, 12));
    houses_daily_update();
    ASSERT_EQ(house1[kHouseSize] & 7, 2);
    ASSERT_EQ(house_record(0)[kHouseSize] & 7, 0);
    house_select_current();
    town_unit(3, 2, 10, 3) = kMyHouseFirstItem + 1;
    town.field.model(242, 0);
    town.add_scene(22, town.field.row(242, 1, 0), 200, 380);
    ASSERT_NO_FATAL_FAILURE(start_facing_the_houses(town, clock, 2300));
    fakes.set_pad(0, 0x0100); // A
    town.frames(clock, 1);
    fakes.set_pad(0, 0);
    int frames = 0;
    for (; frames < 600 && town.play()->scene != 22; frames++) town.frames(clock, 1);
    ASSERT_EQ(town.play()->scene, 22) << "in house 1's room after " << frames << " frames";
    EXPECT_EQ(field_current_id(), 0x6001);
    EXPECT_FLOAT_EQ(camera_field_calls.extent_x(), 400.0f);
    EXPECT_FLOAT_EQ(camera_field_calls.extent_z(), 440.0f);
}

} // namespace
