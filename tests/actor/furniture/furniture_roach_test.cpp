// House roaches: the set-up when a room is entered, the startle once a day, the roaches from
// under furniture that is picked up, pushed or pulled, and their return when the room is left.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "actor/creature/ac_small_creatures.h"
#include "game/common_block.h"
#include "game/m_clock.h"
#include "game/m_house.h"
#include "game/m_player.h"
#include "game/play.h"
#include "game/m_time.h"
#include "game/save_bridge.h"
#include "port/save/home_town.h"
#include "port/save/save_requests.h"
#include "support/game/furniture_room.h"
#include "support/game/save_folder.h"
#include "support/game/town_save.h"

using namespace orv::game_test;
using namespace orv::game_test::furniture_fixture;

namespace {

struct RoachRoom {
    FakeNeighbours fakes;
    FurnishedRoom room;
    PlayerAnimationSet anims{{0, 33}, {1, 17}, {6, 17}, {7, 17}};
    explicit RoachRoom(int32_t scene = 22) : room(fakes, scene) {
        room.shell().ready_for_actions(anims); // the startle request reaches the player
        install_small_creatures();
        common_data.save.roach_day_flag = 0; // no startle yet today
        pest_counter_reset();
        pest_level_reduce(10, scene);
    }
    void hide(int n) { pest_level_raise(n, room.manager() != nullptr ? room.manager()->scene : 22); }
    std::vector<Actor*> roaches() {
        std::vector<Actor*> out;
        for (Actor* a = room.play()->actors.lists[kPartObjects].head; a != nullptr; a = a->next)
            if (a->profile_id == kHouseRoachProfile) out.push_back(a);
        return out;
    }
};

TEST(FurnitureRoach, AtMostThreeComeOutWhenTheRoomIsEntered) {
    struct Case {
        int32_t scene;
        int hidden;
        int out;
    };
    // 41 has no near-player try; 47 is in neither list.
    const Case cases[] = {{22, 5, 3}, {20, 1, 1}, {41, 2, 1}, {47, 3, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        RoachRoom r(c.scene);
        r.hide(c.hidden);
        ASSERT_EQ(pest_level_get(), c.hidden);
        r.room.construct();
        r.room.move();
        EXPECT_EQ(static_cast<int>(r.roaches().size()), c.out);
        EXPECT_EQ(pest_counter_get(), c.out);
        EXPECT_EQ(pest_level_get(), c.hidden - c.out);
        for (Actor* a : r.roaches()) EXPECT_EQ(a->argument, 0);
    }
}

TEST(FurnitureRoach, TheFirstRoachOfTheDayStartlesThePlayerOnce) {
    RoachRoom r;
    r.hide(4);
    r.room.construct();
    r.room.move();
    EXPECT_EQ(r.room.manager()->player_request, 1u);
    EXPECT_EQ(r.room.manager()->player_request_value, static_cast<int16_t>(0x8000));
    r.room.destruct();
    r.room.construct();
    r.room.move();
    EXPECT_GT(pest_counter_get(), 0);
    EXPECT_EQ(r.room.manager()->player_request, 0u);
}

// The day flag is the town's: it goes into the saved common data with the startle, so a town
// saved and loaded again on the same day does not startle again; the game clock taking a new day
// clears it and the next roach startles once more.
TEST(FurnitureRoach, TheDayFlagIsSavedWithTheTownAndClearedByANewDay) {
    RoachRoom r;
    set_game_now(rtc_at(2004, 3, 9, 10));
    clock_check_new_day();
    r.hide(9);
    r.room.construct();
    r.room.move();
    EXPECT_EQ(r.room.manager()->player_request, 1u);
    EXPECT_EQ(common_data.save.roach_day_flag, 1);
    r.room.destruct();
    // The saved area, as a reload on the same day brings it back: no second startle.
    std::vector<uint8_t> kept(sizeof(SaveArea));
    std::memcpy(kept.data(), &common_data.save, kept.size());
    std::memset(&common_data.save, 0, kept.size());
    std::memcpy(&common_data.save, kept.data(), kept.size());
    r.room.construct();
    r.room.move();
    EXPECT_GT(pest_counter_get(), 0);
    EXPECT_EQ(r.room.manager()->player_request, 0u);
    r.room.destruct();
    // A frame of the same day takes no new day; the next day's first frame does.
    clock_check_new_day();
    EXPECT_EQ(common_data.save.roach_day_flag, 1);
    set_game_now(rtc_at(2004, 3, 10, 0, 0, 1));
    clock_check_new_day();
    EXPECT_EQ(common_data.save.roach_day_flag, 0);
    r.room.construct();
    r.room.move();
    EXPECT_EQ(r.room.manager()->player_request, 1u);
    EXPECT_EQ(common_data.save.roach_day_flag, 1);
    clock_flags_clear();
}

// The day flag clears when the game takes a new day, roach or not: a town saved after the day's
// startle, played and saved on the next day without any roach, startles once more when it is
// loaded again that day.
TEST(FurnitureRoach, ANewDaySavedWithoutARoachStillStartlesAfterAReload) {
    RoachRoom r;
    SaveFolder folder("roach_day");
    install_save_bridge();
    pc_keep_blocks_alloc();
    const auto start_player = [] {
        clock_flags_clear(); // the program starts afresh
        ASSERT_TRUE(pc_load_home_town());
        int32_t result = -1;
        ASSERT_EQ(pc_card_save_step(0, 0, 1, &result), 0); // the returning player's start and save
        ASSERT_EQ(result, 0);
    };
    // Saved on 23 December 2003 after that day's startle.
    build_town_save();
    const RtcDateTime saved_day = rtc_at(2003, 12, 23, 18, 0, 0, 2);
    date_from_datetime(&common_data.save.last_played, &saved_day);
    common_data.save.roach_day_flag = 1;
    hmts::save::home_state().save_allowed = true;
    ASSERT_TRUE(pc_save_home_town());
    // 24 December: started and saved, no roach comes out.
    set_game_now(rtc_at(2003, 12, 24, 9, 0, 0, 3));
    ASSERT_NO_FATAL_FAILURE(start_player());
    EXPECT_EQ(common_data.save.last_played.day, 24);
    // Loaded again the same day: the first roach in the player's own house startles.
    set_game_now(rtc_at(2003, 12, 24, 11, 0, 0, 3));
    ASSERT_NO_FATAL_FAILURE(start_player());
    r.room.enter(); // the player walks into their house
    r.hide(2);
    r.room.construct();
    r.room.move();
    ASSERT_GT(pest_counter_get(), 0);
    EXPECT_EQ(r.room.manager()->player_request, 1u);
    EXPECT_EQ(r.room.manager()->player_request_value, static_cast<int16_t>(0x8000));
}

TEST(FurnitureRoach, RoachesStillOutGoBackIntoHidingWhenTheRoomIsLeft) {
    RoachRoom r;
    r.hide(5);
    r.room.construct();
    r.room.move();
    ASSERT_EQ(pest_level_get(), 2);
    pest_counter_add(-1); // one died
    r.room.destruct();
    EXPECT_EQ(pest_level_get(), 4);
}

TEST(FurnitureRoach, APickedUpLampLetsARoachOutWhereItStood) {
    RoachRoom r(20);
    r.room.put(0, 5, 6, code(kLamp));
    r.room.construct();
    r.room.move(); // the set-up finds none hiding
    r.hide(1);
    FurnitureSlot* lamp = r.room.slot_at(5, 6);
    lamp->state = 14;
    r.room.move(12);
    ASSERT_EQ(r.roaches().size(), 1u);
    EXPECT_FLOAT_EQ(r.roaches()[0]->world.pos.x, 220.0f);
    EXPECT_FLOAT_EQ(r.roaches()[0]->world.pos.z, 260.0f);
    EXPECT_EQ(r.roaches()[0]->argument, 1);
    EXPECT_EQ(pest_level_get(), 0);
}

TEST(FurnitureRoach, APushLetsItOutInTheFrontHalfAndAPullInTheBackHalf) {
    // A storage on (5, 6)-(6, 6), held at its front (player at (225, 295)): corners (280, 240),
    // (200, 240), (200, 280), (280, 280). N = (200, 280), S = (280, 280), M = (200, 240),
    // O = (280, 240): a push gives ((200, 260) + S) / 2 = (240, 270), a pull ((200, 260) + O) / 2 =
    // (240, 250).
    for (bool push : {true, false}) {
        SCOPED_TRACE(push ? "push" : "pull");
        RoachRoom r(20);
        r.room.put(0, 5, 6, code(kStorage));
        r.room.construct();
        r.room.move();
        r.hide(1);
        FurnitureManager* m = r.room.manager();
        r.room.player()->actor.world.pos = {225.0f, 0.0f, 295.0f};
        r.room.player()->actor.shape_angle.y = static_cast<int16_t>(0x8000);
        m->interaction = push ? 7 : 8;
        (push ? m->push_hold : m->pull_hold) = 17;
        r.room.play()->state.pads[0].now.buttons = 0x8000;
        r.room.play()->stick.y = push ? 1.0f : -1.0f;
        r.room.play()->stick.strength = 1.0f;
        r.room.move();
        ASSERT_EQ(m->interaction, push ? 2 : 3);
        ASSERT_EQ(r.roaches().size(), 1u);
        EXPECT_FLOAT_EQ(r.roaches()[0]->world.pos.x, 240.0f);
        EXPECT_FLOAT_EQ(r.roaches()[0]->world.pos.z, push ? 270.0f : 250.0f);
    }
}

} // namespace

namespace {

TEST(FurnitureIntegration, ThePlayerPushesALadenTableAndARoachLeavesTheVacatedUnits) {
    RoachRoom r(20);
    r.room.put(0, 5, 5, code(kTable)); // units (5, 5) to (6, 6)
    r.room.put(1, 5, 5, code(kLamp));
    r.room.put(1, 6, 6, 0x2100);
    r.room.construct();
    r.room.move(); // nobody hiding yet
    r.hide(1);
    PlayerActor* p = r.room.player();
    PlayState* play = r.room.play();
    p->actor.world.pos = {245.0f, 0.0f, 295.0f}; // at the table's front edge
    p->actor.shape_angle.y = static_cast<int16_t>(0x8000);
    m_player_request_stand(play, -5.0f, 0.0f, 0, 45);
    m_player_move(&p->actor, play);
    ASSERT_EQ(p->action, 7);
    // A: the grip point is where the player stands, so the hold starts at once.
    play->state.pads[0].now.buttons = play->state.pads[0].on.buttons = 0x8000;
    r.room.move();
    EXPECT_EQ(p->requested_action, 19);
    ASSERT_EQ(r.room.manager()->interaction, 6);
    // The stick away from the player for 17 frames arms and starts the push.
    play->state.pads[0].on.buttons = 0;
    play->stick.y = 1.0f;
    play->stick.strength = 1.0f;
    r.room.move(18);
    FurnitureSlot* table = r.room.slot_at(5, 4);
    ASSERT_NE(table, nullptr);
    r.room.move(4);
    EXPECT_EQ(table->state, 0);
    EXPECT_FLOAT_EQ(table->position.z, 200.0f);
    EXPECT_EQ(r.room.at(0, 5, 6), 0);
    EXPECT_EQ(r.room.at(1, 5, 4), code(kLamp));
    EXPECT_EQ(r.room.at(1, 6, 5), 0x2100);
    EXPECT_EQ(r.room.at(1, 6, 6), 0);
    // The roach comes out at (240, 260), in unit (6, 6) that the table left.
    ASSERT_EQ(r.roaches().size(), 1u);
    EXPECT_FLOAT_EQ(r.roaches()[0]->world.pos.x, 240.0f);
    EXPECT_FLOAT_EQ(r.roaches()[0]->world.pos.z, 260.0f);
}

} // namespace

namespace {

TEST(FurnitureRoach, TheNearSpotFollowsTheFrameCounterAndRandomUnitsGoInRowOrder) {
    // Near the player at (300, 300): x + 10, -10, 15, -15 by the frame counter modulo 4, z - 10.
    const float offsets[4] = {10.0f, -10.0f, 15.0f, -15.0f};
    for (uint32_t counter : {4u, 5u, 6u, 7u}) {
        RoachRoom r(20);
        r.hide(1);
        r.room.construct();
        r.room.play()->state.frame_counter = counter;
        r.room.move();
        ASSERT_EQ(r.roaches().size(), 1u) << counter;
        EXPECT_FLOAT_EQ(r.roaches()[0]->world.pos.x, 300.0f + offsets[counter % 4]);
        EXPECT_FLOAT_EQ(r.roaches()[0]->world.pos.z, 290.0f);
    }
    // The second try takes open unit int(0.4 x j) + 1 of the 4 x 4 square in row order: with all
    // 16 open the 7th is (3, 2); with a lamp on (1, 1) the 7th of 15 is (4, 2).
    for (bool lamp : {false, true}) {
        RoachRoom r(20);
        ScriptedRandom random;
        if (lamp) r.room.put(0, 1, 1, code(kLamp));
        r.hide(2);
        r.room.construct();
        random.queue_repeat(0.4f, 40);
        r.room.move();
        ASSERT_EQ(r.roaches().size(), 2u);
        const Actor* second = r.roaches()[0]->world.pos.z < 200.0f ? r.roaches()[0] : r.roaches()[1];
        EXPECT_FLOAT_EQ(second->world.pos.x, lamp ? 180.0f : 140.0f);
        EXPECT_FLOAT_EQ(second->world.pos.z, 100.0f);
    }
}

} // namespace

namespace {

TEST(FurnitureRoach, ARoachUnderFurnitureIsSquashed) {
    for (bool under : {true, false}) {
        RoachRoom r(20);
        r.room.put(0, 5, 6, code(kLamp));
        r.room.construct();
        r.room.move();
        pest_counter_add(1);
        const Vec3f at = under ? Vec3f{220.0f, 0.0f, 260.0f} : Vec3f{100.0f, 0.0f, 100.0f};
        Actor* a = m_actor_spawn(&r.room.play()->actors, r.room.play(), kHouseRoachProfile, at.x, at.y, at.z, 0, 0, 0,
                                 255, 255, -1, 0, 0, 255, -1);
        ASSERT_NE(a, nullptr);
        auto* roach = reinterpret_cast<SmallCreature*>(a);
        roach->actor.speed = 0.0f;
        a->move(a, r.room.play());
        EXPECT_EQ(roach->action == 4, under);
        EXPECT_EQ(pest_counter_get(), under ? 0 : 1);
    }
}

} // namespace
