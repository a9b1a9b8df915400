// The game harness's synthetic town played by the real play state, as the town frame benchmark
// plays it: field make builds the town, the real player enters at the scene's player entry and
// walks while the stick is held, stands once it is let go, and the placers' structures lie in
// the built field; the player goes into the shop by its door and comes back out by the interior's
// exit to the spot the shop remembered.
#include "support/game/town_play.h"

#include "actor/ac_creatures.h"
#include "actor/npc/ac_npc.h"
#include "actor/npc/npc_actor.h"
#include "actor/npc/npc_procs.h"
#include "actor/shop/ac_shop_owner.h"
#include "actor/special/ac_bridge_planner.h"
#include "actor/special/ac_tent_shop.h"
#include "actor/special/tent_shop_record.h"
#include "actor/structure/ac_room_sale.h"
#include "actor/structure/ac_bridge_a.h"
#include "actor/npc/ac_npc_ctrl.h"
#include "actor/control/ac_event_manager.h"
#include "actor/control/ac_event_place.h"
#include "actor/control/ac_morning_event.h"
#include "actor/control/ac_weather.h"
#include "actor/control/control_actors.h"
#include "actor/structure/ac_block_spawner.h"
#include "actor/structure/ac_structure.h"
#include "actor/structure/ac_train.h"
#include "actor/structure/structure_actors.h"
#include "actor/furniture/furniture_manager.h"
#include "assets/data_file.h"
#include "bg_item/bg_item_common.h"
#include "bg_item/bg_item_service.h"
#include "effect/ef_control.h"
#include "effect/ef_room_lights.h"
#include "fixtures/world_models.h"
#include "game/graph.h"
#include "game/m_environment.h"
#include "game/m_light.h"
#include "game/m_field_info.h"
#include "game/m_field_item.h"
#include "game/m_field_make.h"
#include "game/m_player.h"
#include "game/m_player_lib.h"
#include "game/m_demo.h"
#include "game/m_event.h"
#include "game/m_event_links.h"
#include "game/player_records.h"
#include "game/m_field_near.h"
#include "game/m_message.h"
#include "game/m_scene.h"
#include "game/m_time.h"
#include "game/m_npc_record.h"
#include "game/m_shop.h"
#include "game/player_records.h"
#include "game/service_tables.h"
#include "game/svc_engine.h"
#include "game/svc_messages.h"
#include "game/svc_player.h"
#include "support/gx_double/gx_double.h"
#include "support/log_capture.h"
#include "static/libbrakon/gfxemu/gfxemu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using namespace orv::game_test;

bool g_placed = false;

void place_house(TownPlay&) { g_placed = field_town_item_put(0x5804, 2, 3, 6, 6, 0) == 1; }

TEST(TownPlay, ThePlayerWalksWhileTheStickIsHeldAndStandsAfter) {
    FakeNeighbours fakes;
    FixedClock clock;
    TownPlay town(fakes);
    g_placed = false;
    constexpr TownPlacer kPlacers[] = {place_house};
    town.start(kPlacers);
    ASSERT_NE(field_current, nullptr);
    EXPECT_EQ(field_current->columns, TownPlay::kColumns);
    EXPECT_EQ(field_current->rows, TownPlay::kRows);
    EXPECT_TRUE(g_placed);
    Actor* player = player_lib_get_actor(town.play());
    ASSERT_NE(player, nullptr);
    EXPECT_FLOAT_EQ(player->world.pos.x, town.player_entry.x);
    EXPECT_FLOAT_EQ(player->world.pos.z, town.player_entry.z);

    const auto frames = [&](int n) {
        const Vec3f from = player->world.pos;
        for (int i = 0; i < n; i++) {
            clock.advance_ns(16'666'667);
            town.frame();
        }
        return std::hypot(player->world.pos.x - from.x, player->world.pos.z - from.z);
    };
    // The first frame's start action builds the body skeleton of the player's sex over both
    // animations, with the player's own joint and morph tables.
    frames(1);
    auto* body = reinterpret_cast<PlayerActor*>(player);
    ASSERT_NE(player_lib_skeleton(), nullptr);
    for (const SkeletonAnime* anime : {&body->anime_main, &body->anime_part}) {
        EXPECT_EQ(anime->skeleton, player_lib_skeleton());
        EXPECT_EQ(anime->joints, body->joint_table);
        EXPECT_EQ(anime->morph_table, body->morph_table);
    }
    town.stick(0, 100);
    EXPECT_GT(frames(60), 60.0f);
    town.stick(0, 0);
    frames(30); // comes to a stop
    EXPECT_LT(frames(30), 1.0f);
    EXPECT_EQ(town.state()->running, 1);
}

} // namespace

namespace {

using namespace orv::game_test;

constexpr uint16_t kShop = 0x5804;
constexpr int32_t kShopScene = 9;

// Walks on (stick up and right) through the door area into the shop; the player comes in at
// (160, 300).
void walk_into_shop(TownPlay& town, FixedClock& clock) {
    town.stick(60, 60);
    int frames = 0;
    for (; frames < 600 && town.play()->scene != kShopScene; frames++) town.frames(clock, 1);
    ASSERT_EQ(town.play()->scene, kShopScene) << "in the shop after " << frames << " frames";
    const Actor* player = player_lib_get_actor(town.play());
    ASSERT_NE(player, nullptr);
    EXPECT_FLOAT_EQ(player->world.pos.x, 160.0f);
    EXPECT_FLOAT_EQ(player->world.pos.z, 300.0f);
}

// Runs until the running wipe is over, at most 120 frames; true once it is.
bool run_out_wipe(TownPlay& town, FixedClock& clock) {
    const auto wiping = [&] { return town.play()->transition_request != 0 || town.play()->transition_state != 0; };
    for (int frames = 0; frames < 120 && wiping(); frames++) town.frames(clock, 1);
    return !wiping();
}

// Waits for the running wipe, then changes to the scene (player at x, z; a wipe of `transition`
// when it is given, the player facing +z) and runs until it plays, then `settle` frames more.
void change_scene(TownPlay& town, FixedClock& clock, int32_t scene, int16_t x, int16_t z, int settle = 2,
                  uint8_t transition = 0) {
    const auto wiping = [&] { return town.play()->transition_request != 0 || town.play()->transition_state != 0; };
    for (int f = 0; f < 600 && wiping(); f++) town.frames(clock, 1);
    SceneExit exit{};
    exit.scene = scene;
    exit.x = x;
    exit.z = z;
    if (transition != 0) {
        exit.direction = 4;
        exit.transition = transition;
    }
    ASSERT_EQ(scene_request_change(town.play(), &exit, 0), 1);
    for (int f = 0; f < 600 && town.play()->scene != scene; f++) town.frames(clock, 1);
    ASSERT_EQ(town.play()->scene, scene);
    town.frames(clock, settle);
}

// Adds the shop's interior (scene 9): one flat block of the model and item layout its shop level
// names, its exit unit at (4, 8), the player coming in at (160, 300). The town's player starts at
// the centre of the shop's door area (1562, 1522).
void add_shop_interior_and_door_entry(TownPlay& town) {
    const auto model = static_cast<uint16_t>(shop_scene_block_type(kShopScene));
    const auto layout = static_cast<uint16_t>(shop_scene_layout(kShopScene));
    town.field.model(model, 0);
    town.field.layout(layout, {{4 + 16 * 8, 0x4080}});
    town.add_scene(kShopScene, town.field.row(model, layout, 0), 160, 300);
    town.player_entry.x = 1562;
    town.player_entry.z = 1522;
}

// An actor of the profile has been constructed and steps.
bool has_actor(PlayState* play, int16_t profile) {
    for (const ActorList& list : play->actors.lists)
        for (const Actor* a = list.head; a != nullptr; a = a->next)
            if (a->profile_id == profile && a->construct == nullptr) return true;
    return false;
}

// Walks down to the shop's exit unit and out: back in the town at the shop's door spot in whole
// units.
void leave_shop_by_exit(TownPlay& town, FixedClock& clock) {
    town.stick(0, -100);
    int frames = 0;
    for (; frames < 600 && town.play()->scene != kFieldTownScene; frames++) town.frames(clock, 1);
    ASSERT_EQ(town.play()->scene, kFieldTownScene) << "back in the town after " << frames << " frames";
    const Actor* player = player_lib_get_actor(town.play());
    ASSERT_NE(player, nullptr);
    EXPECT_FLOAT_EQ(player->world.pos.x, 1531.0f);
    EXPECT_FLOAT_EQ(player->world.pos.z, 1548.0f);
}

// The shop stands in block (2, 2) on unit (8, 4): spawned at the unit's centre (1620, 1460) and
// shifted by (-20, +20) to (1600, 1480). Its door area is centred at (x - 38, z + 42) = (1562, 1522);
// its door spot, where the player comes back out, at (x - 68.29, z + 68.29) = (1531.71, 1548.29).
// The shop's interior (scene 9) is one flat block whose exit unit lies at (4, 8), behind the player
// who comes in at (160, 300) facing -z.
TEST(TownPlay, ThePlayerGoesIntoTheShopByItsDoorAndComesBackOutByTheExit) {
    FakeNeighbours fakes;
    RealDemoAndEvents demos;
    FixedClock clock;
    TownPlay town(fakes);
    scene_return_record = {};
    install_structure_actors();
    town.controls = {kStructureControlProfile, kBlockSpawnerProfile};
    town_unit(2, 2, 8, 4) = kShop;
    // The shop's interior takes the block model and item layout its shop level names.
    set_game_now(rtc_at(2003, 5, 10, 12));
    add_shop_interior_and_door_entry(town);
    town.player_entry.angle_y = 0x6000;
    town.start({});
    Actor* player = player_lib_get_actor(town.play());
    ASSERT_NE(player, nullptr);
    town.frames(clock, 2);
    const Actor* shop = m_actor_find_name(&town.play()->actors, kShop, kPartStructures);
    ASSERT_NE(shop, nullptr);
    EXPECT_FLOAT_EQ(shop->world.pos.x, 1600.0f);
    EXPECT_FLOAT_EQ(shop->world.pos.z, 1480.0f);

    // Walking on through the door area into the shop.
    ASSERT_NO_FATAL_FAILURE(walk_into_shop(town, clock));
    EXPECT_EQ(scene_return_record.scene, kFieldTownScene);
    EXPECT_EQ(scene_return_record.x, 1531);
    EXPECT_EQ(scene_return_record.z, 1548);

    // Turning round to the exit unit and leaving by it.
    town.stick(0, 0);
    ASSERT_TRUE(run_out_wipe(town, clock)) << "the shop shows after its wipe";
    ASSERT_NO_FATAL_FAILURE(leave_shop_by_exit(town, clock));
    scene_return_record = {};
}

// An event that ends while the player is in the shop is finished once the player is back in the
// town, as it is when its hours end in the town. Its start in the town set its keep bit (saved),
// and the calendar's entries are made anew at each scene start: coming back out after the end
// hour, the town's manager runs the finish the start left owing. The travelling sale (0x4B, the
// visit of 75 from 18:00 of the visit date to 17:59 of the day after) put its stall at the town's
// house plot and set event flag 2, which its finish clears with the stall; the night's hunt (0x72,
// 0:00 to 3:59 in the week of the roaming day) takes the hunted items (0x2D28-0x2D2C) back out of
// the pockets at its finish. A sale left in the shop until the next day is no longer in that
// day's calendar, and is finished all the same.
TEST(TownPlay, AnEventThatEndsWhileThePlayerIsInTheShopIsFinishedBackInTheTown) {
    const struct {
        const char* name;
        int32_t type;
        RtcDateTime start, in, out;
    } cases[] = {
        {"sale", 0x4B, rtc_at(2003, 5, 20, 19, 0, 0, 2), rtc_at(2003, 5, 21, 17, 50, 0, 3),
         rtc_at(2003, 5, 21, 18, 5, 0, 3)},
        {"sale, out the next day", 0x4B, rtc_at(2003, 5, 20, 19, 0, 0, 2), rtc_at(2003, 5, 21, 17, 50, 0, 3),
         rtc_at(2003, 5, 22, 10, 0, 0, 4)},
        {"hunt", 0x72, rtc_at(2003, 5, 21, 3, 0, 0, 3), rtc_at(2003, 5, 21, 3, 50, 0, 3),
         rtc_at(2003, 5, 21, 4, 5, 0, 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeNeighbours fakes;
        RealDemoAndEvents demos;
        FixedClock clock;
        TownPlay town(fakes);
        scene_return_record = {};
        make_town_player(0, "ALICE   ");
        common_data.rt.player_record = ::player_record(0);
        install_structure_actors();
        install_control_actors();
        town.controls = {kStructureControlProfile, kBlockSpawnerProfile, kEventManagerProfile};
        town_unit(2, 2, 8, 4) = kShop;
        town_unit(3, 3, 6, 6) = 0x5810; // the town's one house plot, for the sale's stall
        EventSaveArea& calendar = event_save_area();
        if (c.type == 0x4B) {
            calendar.visitor = 75;
            calendar.dates[3] = calendar.dates[4] = 5 << 8 | 20;
            calendar.dates[5] = 5 << 8 | 21;
            calendar.dates[7] = 18;
            event_visit_year() = 2003;
        } else {
            calendar.roaming_day = 5 << 8 | 21;
        }
        set_game_now(c.start);
        add_shop_interior_and_door_entry(town);
        town.player_entry.angle_y = 0x6000;
        town.start({});
        ASSERT_TRUE(run_out_wipe(town, clock));
        town.frames(clock, 10);
        ASSERT_EQ(event_keep_test(c.type), 1) << "not started";
        if (c.type == 0x4B) {
            ASSERT_EQ(event_flag_test(2), 1);
            ASSERT_EQ(town_unit(3, 3, 6, 6), 0x5826) << "the stall is not at the house plot";
        }
        // A hunted item in the pockets, which only the hunt's finish takes back.
        orv::game_test::player_record(0).u16(kPrPockets + 2 * 3, 0x2D29);

        // Into the shop before the end hour, back out after it.
        set_game_now(c.in);
        ASSERT_NO_FATAL_FAILURE(change_scene(town, clock, kShopScene, 160, 300, 30, 1));
        set_game_now(c.out);
        town.frames(clock, 10);
        ASSERT_NO_FATAL_FAILURE(change_scene(town, clock, kFieldTownScene, 1531, 1548, 30, 1));
        town.frames(clock, 10);
        EXPECT_EQ(event_keep_test(c.type), 0) << "its keep bit outlived the event";
        if (c.type == 0x4B) {
            EXPECT_EQ(event_flag_test(2), 0) << "the sale's flag outlived the sale";
            // The stall's unit is a house plot again (the layout picks the plot's kind).
            const uint16_t plot = town_unit(3, 3, 6, 6);
            EXPECT_TRUE(plot >= 0x5810 && plot <= 0x5824) << "the stall outlived the sale: " << std::hex << plot;
        }
        const uint16_t kept = player_pocket_item(::player_record(0), 3);
        EXPECT_EQ(kept, c.type == 0x72 ? 0 : 0x2D29) << "the pockets after the event";
        scene_return_record = {};
    }
}

// A bridge the planner plans is built in his block from six o'clock on the day he names: his plan
// (tomorrow's date, his block, the planned flag) lies where the calendar and the marker build look,
// so each town built from that morning on lists the marker build (112), whose walk turns the block's
// marker (0xFE1D) into the bridge's item (0x584B), made into the bridge. The town built later on
// the day he is asked, and the one of the next day before six, keep the marker.
TEST(TownPlay, TheBridgeThePlannerPlansIsBuiltInHisBlockFromSixOnTheDayHeNames) {
    FakeNeighbours fakes;
    RealDemoAndEvents demos;
    ScriptedMessages messages(fakes);
    messages.install();
    FixedClock clock;
    VillagerModels models(fakes);
    TownPlay town(fakes);
    scene_return_record = {};
    make_town_player(0, "ALICE   ");
    common_data.rt.player_record = ::player_record(0);
    install_structure_actors();
    install_control_actors();
    install_villager_actors();
    install_bridge_planner();
    town.controls = {kStructureControlProfile, kBlockSpawnerProfile, kEventManagerProfile, kNpcControllerProfile};
    town_unit(2, 2, 8, 4) = kShop;
    town_unit(2, 2, 3, 12) = 0xFE1D;
    add_shop_interior_and_door_entry(town);
    set_game_now(rtc_at(2003, 5, 10, 14, 0, 0, 6));
    town.start({});
    ASSERT_TRUE(run_out_wipe(town, clock));
    town.frames(clock, 5);

    // He stands in block (2, 2); the player agrees to the bridge.
    PlayState* play = town.play();
    Actor* planner = m_actor_spawn(&play->actors, play, kBridgePlannerProfile, 1400, 0, 1400, 0, 0, 0, 2, 2, -1,
                                   kBridgePlannerId, -1, 255, -1);
    ASSERT_NE(planner, nullptr);
    town.frames(clock, 1);
    ASSERT_NE(planner->move, nullptr) << "not made";
    bridge_planner* p = bridge_planner_of(planner);
    bridge_planner_talk_start(planner, play);
    p->npc.talk_start(planner, play);
    messages.waits_at(12084, 1);
    demo_board_set(4, 9, 1);
    bridge_planner_step(p);
    demo_board_set(4, 9, 0);

    const struct {
        RtcDateTime back;
        bool built;
    } visits[] = {
        {rtc_at(2003, 5, 10, 15, 0, 0, 6), false},
        {rtc_at(2003, 5, 11, 5, 0, 0, 0), false},
        {rtc_at(2003, 5, 11, 7, 0, 0, 0), true},
    };
    for (const auto& v : visits) {
        SCOPED_TRACE(testing::Message() << int{v.back.day} << " at " << int{v.back.hour});
        ASSERT_NO_FATAL_FAILURE(change_scene(town, clock, kShopScene, 160, 300, 10, 1));
        set_game_now(v.back);
        ASSERT_NO_FATAL_FAILURE(change_scene(town, clock, kFieldTownScene, 1531, 1548, 30, 1));
        // The bridge's item is made into the bridge, which marks its unit while it stands.
        EXPECT_EQ(has_actor(town.play(), kBridgeProfile), v.built);
        EXPECT_EQ(town_unit(2, 2, 3, 12), v.built ? kBridgeMarker : 0xFE1D) << std::hex << town_unit(2, 2, 3, 12);
    }
    scene_return_record = {};
}

// Frames run until `done` holds, at most `limit` of them, A pressed whenever the window waits;
// true once it holds.
template <typename Done>
bool frames_until(TownPlay& town, FakeNeighbours& fakes, FixedClock& clock, ScriptedMessages& messages, int limit,
                  Done done) {
    for (int f = 0; f < limit && !done(); f++) {
        fakes.set_pad(0, mMsg_is_waiting(messages.window()) && (f & 1) == 0 ? 0x0100 : 0);
        town.frames(clock, 1);
    }
    fakes.set_pad(0, 0);
    return done();
}

// An event scene holds the town's growth only until it is left: the event manager's scene change
// for a pool event's start (0x1D) leads into the event scene, whose exit demo shows the event's
// message (5955 + 11) and leaves for the town; once that town is built the hold is released, so
// the town of the next morning, entered in the same session, has its growth pass again.
TEST(TownPlay, AfterAnEventSceneTheNextMorningsTownGrowsAgain) {
    FakeNeighbours fakes;
    RealDemoAndEvents demos;
    ScriptedMessages messages(fakes);
    messages.messages[5955 + 11] = "The pool event begins." + kMsgEnd;
    messages.install();
    FixedClock clock;
    TownPlay town(fakes);
    scene_return_record = {};
    install_control_actors();
    town.controls = {kEventManagerProfile};
    const RtcDateTime noon = rtc_at(2003, 5, 10, 12, 0, 0, 6);
    set_game_now(noon);
    town.start({});
    town.frames(clock, 10);
    event_manager_service_table* events = service_table_pointers().event_manager_service;
    ASSERT_NE(events, nullptr);
    EXPECT_TRUE(rtc_equal_fields(&common_data.save.last_growth, &noon, kRtcSameDay));

    // Into the event scene once the town is shown and the player stands in it.
    const auto settled = [&] { return town.play()->transition_request == 0 && town.play()->transition_state == 0; };
    ASSERT_TRUE(frames_until(town, fakes, clock, messages, 300, settled));
    ASSERT_EQ(player_lib_action(town.play()), 7);
    ASSERT_EQ(events->goto_event_scene(events->owner, 0x1D, 1, 0x8000), 1);
    EXPECT_EQ(common_data.rt.event_scene, 1);
    ASSERT_TRUE(frames_until(town, fakes, clock, messages, 200, [&] { return demo_is_running(13, nullptr); }))
        << "the event scene's exit demo";
    EXPECT_EQ(demo_record.params.message, 5955 + 11);
    EXPECT_EQ(common_data.rt.growth_hold, 1);
    // Out of it, back to the town.
    ASSERT_TRUE(frames_until(town, fakes, clock, messages, 1200, [&] {
        return !demo_is_running(13, nullptr) && settled();
    })) << "back in the town";
    EXPECT_EQ(town.play()->scene, kFieldTownScene);
    EXPECT_EQ(common_data.rt.event_scene, 0);
    EXPECT_EQ(common_data.rt.growth_hold, 0);

    // The next morning the player goes out into the town again: it grows.
    RtcDateTime morning = rtc_at(2003, 5, 11, 7, 0, 0, 0);
    set_game_now(morning);
    SceneExit exit{};
    exit.scene = kFieldTownScene;
    exit.x = 1562;
    exit.z = 1522;
    exit.transition = 1;
    ASSERT_EQ(scene_request_change(town.play(), &exit, 0), 1);
    town.play()->transition_request = 11;
    town.play()->transition_type = 1;
    ASSERT_TRUE(frames_until(town, fakes, clock, messages, 300, settled));
    EXPECT_TRUE(rtc_equal_fields(&common_data.save.last_growth, &morning, kRtcSameDay))
        << "the morning's town had no growth pass";
    EXPECT_EQ(common_data.rt.growth_hold, 0);
    scene_return_record = {};
}

// At eight the morning gathering's control asks the event manager for its scene at the town's
// landmark (event-scene kind 14). The real player standing or walking in the town is free to be
// taken there; while the player's event byte holds the player, the gathering waits, and it goes
// as soon as the byte is let go.
TEST(TownPlay, AtEightTheMorningGatheringTakesThePlayerStandingOrWalkingIntoItsScene) {
    const struct {
        const char* name;
        int8_t stick_y;
        bool held;
        int32_t action; // the player's action when eight strikes
    } cases[] = {
        {"standing", 0, false, 7},
        {"walking", 40, false, 8},
        {"held by an event", 0, true, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeNeighbours fakes;
        RealDemoAndEvents demos;
        ScriptedMessages messages(fakes);
        messages.install();
        FixedClock clock;
        TownPlay town(fakes);
        scene_return_record = {};
        install_control_actors();
        town.landmark(3, 3);
        town.controls = {kEventManagerProfile, kMorningEventProfile};
        set_game_now(rtc_at(2003, 5, 10, 7, 59, 50, 6));
        town.start({});
        const auto settled = [&] { return town.play()->transition_request == 0 && town.play()->transition_state == 0; };
        ASSERT_TRUE(frames_until(town, fakes, clock, messages, 300, settled));
        town.stick(0, c.stick_y);
        town.frames(clock, 20);
        ASSERT_EQ(player_lib_action(town.play()), c.action);
        if (c.held) common_data.rt.player.player_event_flag = 1;
        set_game_now(rtc_at(2003, 5, 10, 8, 0, 5, 6));
        const auto asked = [&] { return common_data.rt.event_scene == 1; };
        for (int f = 0; f < 60 && !asked(); f++) town.frames(clock, 1);
        if (c.held) {
            EXPECT_FALSE(asked()) << "taken while the event byte holds the player";
            common_data.rt.player.player_event_flag = 0;
            for (int f = 0; f < 60 && !asked(); f++) town.frames(clock, 1);
        }
        town.stick(0, 0);
        ASSERT_TRUE(asked()) << "the gathering's scene change was refused; action " << player_lib_action(town.play());
        EXPECT_EQ(common_data.rt.events.scene_exit.demo_type, 14);
        EXPECT_EQ(town.play()->transition_request, 11);
        // The next case's town starts afresh, with no scene change pending.
        common_data.rt.event_scene = 0;
        common_data.rt.events.scene_exit = {};
        common_data.rt.door_arrival = 0;
        scene_pending = {};
        scene_return_record = {};
    }
}

// The night's hunt (114) runs from midnight to four, and its finish takes the collected items
// (0x2D28-0x2D2C) out of the pockets and clears the event's keep bit. A player who spends four
// o'clock in a building comes back to a town whose hunt is over: its finish runs then, as it
// does for the player who stays in the town.
TEST(TownPlay, AnEventWhoseHoursEndedWhileThePlayerWasIndoorsIsFinishedOnTheWayBack) {
    constexpr int32_t kHunt = 114, kIndoors = 17;
    constexpr uint16_t kCollected = 0x2D28;
    for (const bool indoors : {false, true}) {
        SCOPED_TRACE(indoors ? "indoors at four" : "in the town at four");
        FakeNeighbours fakes;
        RealDemoAndEvents demos;
        ScriptedMessages messages(fakes);
        messages.install();
        FixedClock clock;
        TownPlay town(fakes);
        scene_return_record = {};
        install_control_actors();
        town.controls = {kEventManagerProfile};
        town.field.model(200, 0);
        town.field.layout(200, {});
        town.add_scene(kIndoors, town.field.row(200, 200, 0), 200, 300);
        std::memset(event_manager_words().keep, 0, sizeof event_manager_words().keep);
        // Tonight is the hunt's night.
        event_save_area().roaming_day = 5 << 8 | 10;
        set_game_now(rtc_at(2003, 5, 10, 3, 30, 0, 6));
        town.start({});
        const auto settled = [&] { return town.play()->transition_request == 0 && town.play()->transition_state == 0; };
        ASSERT_TRUE(frames_until(town, fakes, clock, messages, 300, settled));
        town.frames(clock, 5);
        ASSERT_TRUE(event_is_flagged(kHunt, 16)) << "the hunt has started";
        ASSERT_EQ(event_keep_test(kHunt), 1);
        const EventPlace* place = event_slot_c_data(kHunt, kSlotMain);
        ASSERT_NE(place, nullptr);
        ASSERT_FALSE(place->block_x == 2 && place->block_z == 2) << "the collector's block keeps the hunt on";
        player_pocket_set(player_current(), 0, kCollected, 0);

        // The scene change in and out, each with its wipe.
        const auto go_to = [&](int32_t scene, int16_t x, int16_t z) {
            SceneExit exit{};
            exit.scene = static_cast<uint8_t>(scene);
            exit.x = x;
            exit.z = z;
            exit.transition = 1;
            ASSERT_EQ(scene_request_change(town.play(), &exit, 0), 1);
            town.play()->transition_request = 11;
            town.play()->transition_type = 1;
            ASSERT_TRUE(frames_until(town, fakes, clock, messages, 300,
                                     [&] { return town.play()->scene == scene && settled(); }));
        };
        if (indoors) {
            ASSERT_NO_FATAL_FAILURE(go_to(kIndoors, 200, 300));
        }
        set_game_now(rtc_at(2003, 5, 10, 4, 10, 0, 6));
        town.frames(clock, 10);
        if (indoors) {
            ASSERT_NO_FATAL_FAILURE(go_to(kFieldTownScene, 1620, 1620));
        }
        town.frames(clock, 10);
        EXPECT_FALSE(event_is_flagged(kHunt, 1)) << "the hunt is over";
        EXPECT_EQ(event_keep_test(kHunt), 0) << "its keep bit is left set";
        EXPECT_EQ(player_pocket_item(player_current(), 0), 0) << "the night's collected item is kept";
        std::memset(event_manager_words().keep, 0, sizeof event_manager_words().keep);
        common_data.rt.events.c_used = 0;
        scene_pending = {};
        scene_return_record = {};
    }
}

} // namespace

namespace {

using namespace orv::game_test;

// What a built field holds, block by block: the type word, the kind, the layout number, the 256
// unit attribute words and the 256 items.
struct BuiltBlock {
    uint16_t type, layout;
    uint8_t kind;
    std::vector<uint32_t> attrs;
    std::vector<uint16_t> items;
    bool operator==(const BuiltBlock&) const = default;
};

std::vector<BuiltBlock> built_field() {
    std::vector<BuiltBlock> blocks;
    if (field_current == nullptr) return blocks;
    for (int i = 0; i < field_current->columns * field_current->rows; i++) {
        const field_block& b = field_current->blocks[i];
        BuiltBlock out{b.type, b.layout, b.kind, std::vector<uint32_t>(b.attrs, b.attrs + 256), {}};
        if (b.items != nullptr) out.items.assign(b.items, b.items + 256);
        blocks.push_back(std::move(out));
    }
    return blocks;
}

// The town's stored layout as a new town makes it: each town block's items are its type row's
// layout.
void store_town_layouts() {
    const orv::fixtures::TownWorld w = orv::fixtures::town_world();
    for (int row = 1; row <= 6; row++)
        for (int column = 1; column <= 5; column++) {
            const uint16_t block = w.town_blocks[static_cast<size_t>(column + TownPlay::kColumns * row)];
            const orv::fixtures::WorldLayout* layout = w.layout(w.type_rows[block & 0x3FFF].layout);
            ASSERT_NE(layout, nullptr);
            std::copy(layout->items.begin(), layout->items.end(), town_block(column, row));
        }
}

// The town played from the synthetic disc's game data file (the scene table, the field's data and
// the player's animations installed by the file, the layouts from the disc's layout resources)
// builds the field that the harness builds through its fixture: the same blocks, unit attributes
// and items. The hill block (row 2) at cell (3, 1) (3 + 2 x 1 is a multiple of 5) rises towards
// its far corner: its unit (15, 15) has all five heights 15 / 6 + 15 / 6 = 4, word
// 4 << 21 | 4 << 16 | 4 << 11 | 4 << 6 | 4 << 1. The town's stored layout is its blocks' layouts,
// as a new town's is; the shop in the layout of block (2, 2) stands on unit (8, 4), whose centre
// (2 x 640 + 8 x 40 + 20, 2 x 640 + 4 x 40 + 20) the shop shifts by (-20, +20) to (1600, 1480).
TEST(TownPlay, TheTownPlayedFromTheGameDataFileBuildsTheHarnessTownAndSpawnsItsControlActors) {
    std::vector<BuiltBlock> harness;
    {
        FakeNeighbours fakes;
        TownPlay town(fakes);
        store_town_layouts();
        town.start({});
        harness = built_field();
    }
    ASSERT_EQ(harness.size(), size_t{TownPlay::kColumns * TownPlay::kRows});
    const BuiltBlock& hill = harness[3 + TownPlay::kColumns * 1];
    EXPECT_EQ(hill.type, 2);
    EXPECT_EQ(hill.attrs[255], 0x842108u);

    FakeNeighbours fakes;
    FixedClock clock;
    TownPlay town(fakes);
    install_world_profiles();
    store_town_layouts();
    town.start_from_game_data({});
    ASSERT_NE(play_scene_table[kFieldTownScene], nullptr);
    ASSERT_NE(field_game_data(), nullptr);
    EXPECT_NE(field_game_data(), &town.field.data) << "the field's data is the file's";
    const std::vector<BuiltBlock> played = built_field();
    ASSERT_EQ(played.size(), harness.size());
    for (size_t i = 0; i < played.size(); i++) EXPECT_TRUE(played[i] == harness[i]) << "block " << i;

    // The player enters at the unit centre (8, 8) of block (2, 2): 2 x 640 + 8 x 40 + 20 = 1620.
    Actor* player = player_lib_get_actor(town.play());
    ASSERT_NE(player, nullptr);
    EXPECT_FLOAT_EQ(player->world.pos.x, 1620.0f);
    EXPECT_FLOAT_EQ(player->world.pos.z, 1620.0f);
    town.frames(clock, 2);
    // Villager controller, effect controller, event manager, weather, field background, structure
    // control, block spawner and shop renovation.
    for (int16_t profile : {32, 33, 52, 55, 4, 69, 49, 41}) EXPECT_TRUE(has_actor(town.play(), profile)) << profile;
    // The field set-up's extra actor: the field item layer of the season (one of 1, 79, 80, 81).
    EXPECT_TRUE(has_actor(town.play(), 1) || has_actor(town.play(), 79) || has_actor(town.play(), 80) ||
                has_actor(town.play(), 81));
    const Actor* shop = m_actor_find_name(&town.play()->actors, kShop, kPartStructures);
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->profile_id, 42);
    EXPECT_FLOAT_EQ(shop->world.pos.x, 1600.0f);
    EXPECT_FLOAT_EQ(shop->world.pos.z, 1480.0f);
}

} // namespace

namespace {

using namespace orv::game_test;

// Starts the town of the game data file at the hour of 10 May 2003, the player come in at the
// shop's door area (1562, 1522) facing 0x6000 (direction 3).
void start_at_shop_door(TownPlay& town, int hour) {
    scene_return_record = {};
    install_world_profiles();
    store_town_layouts();
    set_game_now(rtc_at(2003, 5, 10, hour));
    scene_pending = {};
    scene_pending.scene_plus_1 = kFieldTownScene + 1;
    scene_pending.record.x = 1562;
    scene_pending.record.z = 1522;
    scene_pending.record.direction = 3;
    town.start_from_game_data({});
    scene_pending = {};
}

// The shop from the game data file: the block spawner makes the shop of the stored layout; the
// player, come into the town at the shop's door area (1562, 1522) facing 0x6000 (direction 3), walks
// in by its door into the file's scene 9, where the indoor villager controller (profile 32 from
// slot 34), the effect controller, the shop goods, the shop room, the room items and the furniture
// manager run; the interior's exit unit (4, 8) of its layout leads back out to the shop's door
// spot (1531.71, 1548.29) in whole units.
TEST(TownPlay, TheShopOfTheGameDataFileIsEnteredByItsDoorAndLeftByItsExit) {
    FakeNeighbours fakes;
    RealDemoAndEvents demos;
    // The keeper greets the player in the shop: a message window for the talk.
    ScriptedMessages messages(fakes);
    messages.install();
    FixedClock clock;
    TownPlay town(fakes);
    start_at_shop_door(town, 12);
    Actor* player = player_lib_get_actor(town.play());
    ASSERT_NE(player, nullptr);
    town.frames(clock, 2);
    ASSERT_NO_FATAL_FAILURE(walk_into_shop(town, clock));
    town.stick(0, 0);
    town.frames(clock, 30);
    for (int16_t profile : {32, 33, 37, 51, 53, 11}) EXPECT_TRUE(has_actor(town.play(), profile)) << profile;
    run_out_wipe(town, clock);
    ASSERT_NO_FATAL_FAILURE(leave_shop_by_exit(town, clock));
    scene_return_record = {};
}

// The travelling sale's room of the game data file (scene 12), entered as the sale's stall sends
// the player in (160, 280, facing into the room) while the sale runs (event flag 2) with its three
// goods: the room sale-item actor, one of the scene's control actors, puts the goods on the display
// units (2, 2), (4, 2) and (2, 4) before the furniture manager of the scene's actors reads the
// room, so each stands as a piece of furniture there and the keeper's question for a display unit
// names it; a sold good (0) leaves its unit marked empty (0xFE10) with no furniture.
TEST(TownPlay, TheTravellingSalesGoodsStandAsFurnitureInItsRoomForTheKeeper) {
    namespace fx = orv::fixtures;
    FakeNeighbours fakes;
    RealDemoAndEvents demos;
    ScriptedMessages messages(fakes);
    messages.install();
    FixedClock clock;
    TownPlay town(fakes);
    install_tent_shop();
    start_at_shop_door(town, 12);
    constexpr uint16_t kGoods[3] = {0x1040, 0, 0x3084};
    event_flag_set(kRoomSaleFlag);
    for (int i = 0; i < 3; i++) sale_stock_items()[i] = kGoods[i];
    town.frames(clock, 2);
    ASSERT_NO_FATAL_FAILURE(change_scene(town, clock, fx::kWorldSaleRoomScene, 160, 280, 30, 1));
    for (int16_t profile : {32, 33, 86, 11}) EXPECT_TRUE(has_actor(town.play(), profile)) << profile;
    ASSERT_NE(m_actor_find_name(&town.play()->actors, fx::kWorldTentShopKeeperName, kPartVillagers), nullptr);
    furniture_service_table* furniture = service_table_pointers().furniture_service;
    const room_sale_service_table* sale = service_table_pointers().room_sale_service;
    ASSERT_NE(furniture, nullptr);
    ASSERT_NE(sale, nullptr);
    for (int i = 0; i < 3; i++) {
        const int ux = kSaleDisplayUnits[i][0], uz = kSaleDisplayUnits[i][1];
        uint16_t code = 0;
        int32_t slot = -1;
        const bool standing = furniture->furniture_at_unit(&code, &slot, ux, uz, 0);
        EXPECT_EQ(standing, kGoods[i] != 0) << i;
        if (standing) EXPECT_EQ(code, kGoods[i]) << i;
        EXPECT_EQ(sale->item_at_unit(ux, uz), kGoods[i] != 0 ? kGoods[i] : 0xFFFF) << i;
        EXPECT_EQ(field_block_items(0, 0)[uz * 16 + ux], kGoods[i] != 0 ? kGoods[i] : kEmptyDisplayUnit) << i;
    }
    event_flag_clear(kRoomSaleFlag);
    scene_return_record = {};
}

} // namespace

namespace {

using namespace orv::game_test;

// The title demo's town of the game data file (scene 33, 7 x 8 blocks): its blocks take their
// items from the demonstration town's layouts, so block (2, 2) has layout 4 with the shop at unit
// (8, 4), which the block spawner makes; the title logo (171) runs beside the town's control
// actors. The start-up host's room (scene 27) is one block of field id 0x5002 run by the indoor
// villager controller (profile 32 from slot 34) and the effect controller.
TEST(TownPlay, TheTitleDemosTownAndTheHostsRoomOfTheGameDataFileBuildAndRunTheirControlActors) {
    FakeNeighbours fakes;
    RealDemoAndEvents demos;
    FixedClock clock;
    TownPlay town(fakes);
    install_world_profiles();
    town.start_from_game_data({});
    town.frames(clock, 2);

    change_scene(town, clock, 33, 1620, 1620);
    ASSERT_NE(field_current, nullptr);
    EXPECT_EQ(field_current->columns, 7);
    EXPECT_EQ(field_current->rows, 8);
    EXPECT_EQ(field_current->blocks[2 + 7 * 2].layout, 4);
    for (int16_t profile : {171, 32, 33, 52, 55, 4, 69, 49, 41, 0})
        EXPECT_TRUE(has_actor(town.play(), profile)) << profile;
    EXPECT_NE(m_actor_find_name(&town.play()->actors, kShop, kPartStructures), nullptr);

    change_scene(town, clock, 27, 100, 140);
    ASSERT_NE(field_current, nullptr);
    EXPECT_EQ(field_current->id, 0x5002);
    for (int16_t profile : {32, 33, 0}) EXPECT_TRUE(has_actor(town.play(), profile)) << profile;
    Actor* player = player_lib_get_actor(town.play());
    ASSERT_NE(player, nullptr);
    EXPECT_FLOAT_EQ(player->world.pos.x, 100.0f);
    EXPECT_FLOAT_EQ(player->world.pos.z, 140.0f);
}

// The play state's light list holds the light.
bool listed(PlayState* play, const PointLight* light) {
    int n = 0;
    for (const LightNode* node = play->lights.list; node != nullptr && n < kLightNodeCount; node = node->next, n++)
        if (node->light == light) return true;
    return false;
}

// Each scene of the game data file is lit by the lighting kind its data gives. The town's (0) has
// no room lamp. The shop's (scene 9, kind 1), entered by its door, adds the room lamp of its
// scene: at (160, 180, 240), colour (220, 220, 200), radius 1000, in the play state's light list.
// Back out in the town the lamp is gone again. The room light goes by the kind of place that field
// make built: at 20:00 it is off outdoors and on in the host's room (field 0x5002, another room: on
// at night), whose data gives lighting kind 0.
TEST(TownPlay, TheSceneDataLightsTheShopByItsRoomLampAndTheTownWithout) {
    FakeNeighbours fakes;
    RealDemoAndEvents demos;
    ScriptedMessages messages(fakes);
    messages.install();
    FixedClock clock;
    TownPlay town(fakes);
    start_at_shop_door(town, 20);
    town.frames(clock, 2);
    EXPECT_EQ(env_state.room_light_node, nullptr) << "no room lamp in the town";
    EXPECT_FALSE(room_light_wanted()) << "no room light outdoors";

    ASSERT_NO_FATAL_FAILURE(walk_into_shop(town, clock));
    town.stick(0, 0);
    ASSERT_NE(env_state.room_light_node, nullptr) << "the shop's room lamp";
    const PointLight* lamp = env_state.room_light_node->light;
    ASSERT_NE(lamp, nullptr);
    EXPECT_TRUE(listed(town.play(), lamp));
    EXPECT_EQ(lamp->kind, kLightPoint);
    EXPECT_EQ(lamp->point.x, 160);
    EXPECT_EQ(lamp->point.y, 180);
    EXPECT_EQ(lamp->point.z, 240);
    EXPECT_EQ(lamp->point.radius, 1000);
    EXPECT_EQ((std::vector<int>{env_state.room_colour[0], env_state.room_colour[1], env_state.room_colour[2]}),
              (std::vector<int>{220, 220, 200}));

    ASSERT_TRUE(run_out_wipe(town, clock));
    ASSERT_NO_FATAL_FAILURE(leave_shop_by_exit(town, clock));
    EXPECT_EQ(env_state.room_light_node, nullptr) << "the town after the shop has no room lamp";
    town.stick(0, 0);

    change_scene(town, clock, 27, 100, 140);
    EXPECT_EQ(env_state.room_light_node, nullptr);
    EXPECT_TRUE(room_light_wanted()) << "a room's light at night";
    scene_return_record = {};
}

// The shop renovation in the town of the game data file: with sales of 25,000 the shop qualifies
// for level 1, so at 10:00 on 10 July 2001 the renovation control schedules it for two days later
// at the opening hour, and the restock waits while it is pending. On 12 July, coming back into the
// town from the host's room, the town's control is made again: it finds the shop's block by its
// landmark flag 0x2 (block (2, 2)), the shop building on unit (8, 4) becomes 0x5805, which the
// block spawner makes, the level 1, the renovation is done and the stock is of that day; on 13 July
// the daily restock runs again.
TEST(TownPlay, AShopRenovationScheduledInTheTownRenovatesTheShopAndTheRestockGoesOn) {
    FakeNeighbours fakes;
    RealDemoAndEvents demos;
    FixedClock clock;
    TownPlay town(fakes);
    install_world_profiles();
    store_town_layouts();
    ShopRecord* shop = shop_record();
    *shop = {};
    shop->sales = 25'000;
    set_game_now(rtc_at(2001, 7, 10, 10));
    const auto pending = [] { return event_flag_test(0x20000000) != 0; };
    event_flag_clear(0x20000000);
    town.start_from_game_data({});
    town.frames(clock, 2);
    ASSERT_TRUE(pending()) << "scheduled";
    EXPECT_EQ(shop->renovation_date.day, 12);
    EXPECT_EQ(shop->renovation_date.hour, shop_opening_hour());
    set_game_now(rtc_at(2001, 7, 11, 10));
    town.frames(clock, 2);
    EXPECT_NE(shop->stock_date.day, 11) << "no restock while the renovation is pending";

    set_game_now(rtc_at(2001, 7, 12, 10));
    change_scene(town, clock, 27, 100, 140);
    change_scene(town, clock, kFieldTownScene, 1620, 1620);
    town.frames(clock, 2);
    EXPECT_NE(m_actor_find_name(&town.play()->actors, 0x5805, kPartStructures), nullptr) << "the level-1 shop";
    EXPECT_EQ(m_actor_find_name(&town.play()->actors, kShop, kPartStructures), nullptr);
    EXPECT_EQ(shop_level(), 1);
    EXPECT_FALSE(pending());
    EXPECT_EQ(shop->stock_date.day, 12);

    set_game_now(rtc_at(2001, 7, 13, 10));
    town.frames(clock, 2);
    EXPECT_EQ(shop->stock_date.day, 13) << "the daily restock goes on";
    *shop = {};
    event_flag_clear(0x20000000);
}

} // namespace

namespace {

using namespace orv::game_test;

// Snow in the town played from the game data file: the weather actor fills the air with flakes
// as it is made, and the frame's translucent list draws the flakes on the screen with the file's
// flake model.
TEST(TownPlay, TheSnowOfTheGameDataFileIsDrawnWithItsFlakeModel) {
    FakeNeighbours fakes;
    FixedClock clock;
    TownPlay town(fakes);
    install_world_profiles();
    store_town_layouts();
    common_data.save.weather = 0x23; // heavy snow
    common_data.rt.weather_kind = 2;
    common_data.rt.weather_level = 3;
    town.start_from_game_data({});
    const GfxCommand* flake = weather_models[2].models[0];
    ASSERT_NE(flake, nullptr) << "the file's flake";
    town.frames(clock, 30);
    // The last frame's translucent list, as written.
    const TwoEndArena* list = graph_list(graph_context(), kListTranslucent);
    size_t flakes = 0;
    for (const auto* g = reinterpret_cast<const GfxCommand*>(list->base);
         g < reinterpret_cast<const GfxCommand*>(list->head); g++)
        if (g->w0 == kGfxCallList && reinterpret_cast<const GfxCommand*>(g->ptr) == flake) flakes++;
    EXPECT_GT(flakes, 0u);
}

} // namespace

namespace {

using namespace orv::game_test;
namespace fx = orv::fixtures;
namespace gxd = orv::test::gxd;

// The 16 entries of a palette slot as the GX double holds them (big-endian), all `entry`.
bool palette_holds(const GXPaletteObject& p, uint16_t entry) {
    const auto* bytes = static_cast<const uint8_t*>(p.data);
    if (bytes == nullptr || p.entry_count < 16) return false;
    for (int i = 0; i < 16; i++)
        if ((bytes[2 * i] << 8 | bytes[2 * i + 1]) != entry) return false;
    return true;
}

// The town played from the synthetic game data with the program's display-list interpreter on the
// recording GX double.
class DrawnTown : public ::testing::Test {
protected:
    void SetUp() override {
        EngineServices engine = engine_services();
        use_program_interpreter(engine);
        install_engine_services(engine);
        install_world_profiles();
        store_town_layouts();
        data_file_unload(); // the interpreter's notices are counted from here
    }
    FakeNeighbours fakes;
    FixedClock clock;
    orv::test::LogCapture log;
    TownPlay town{fakes};
};

// A villager of the town wears the clothing its row of the file's villager table gives it (villager
// 20: item 0x2420 + 20 % 8): made beside the player, its clothing is loaded into the villager
// controller's clothing bank from the cloth patterns' data resources, and its body, whose list
// shows a texture of segment 10 in palette slot 14, is drawn with the clothing's texture the draw
// lends through segment 10 and the clothing's palette (the villagers' clothes, 0xDCDC) in slot 14.
TEST_F(DrawnTown, TheVillagersOfTheGameDataWearTheirClothingThroughSegment10AndPaletteSlot14) {
    // A made villager takes its town record, as in the program.
    struct Binder {
        MessageServices saved = message_services();
        Binder() { message_services().npc_record_binder = &npc_bind_record; }
        ~Binder() { install_message_services(saved); }
    } binder;
    town.start_from_game_data({});
    town.frames(clock, 2);
    uint8_t* record = villager_rec(0);
    npc_record_clear(record);
    npc_record_fill(record, 0xE000 + 20);
    ASSERT_EQ(npc_record_clothing(record), fx::world_villager_clothing(20));
    ASSERT_EQ(fx::world_villager_clothing(20), 0x2424);
    npc_service_table* service = service_table_pointers().npc;
    ASSERT_NE(service, nullptr) << "the villager controller runs";
    // Two units right of the player, who stands on unit (8, 8) of block (2, 2).
    Actor* villager = nullptr;
    for (int f = 0; f < 60 && villager == nullptr; f++) {
        if (service->make_npc(town.play(), 0xE000 + 20, 0, -1, 0, 2, 2, 10, 8) == 1)
            villager = m_actor_find_name(&town.play()->actors, 0xE000 + 20, kPartVillagers);
        else
            town.frames(clock, 1);
    }
    ASSERT_NE(villager, nullptr) << "the villager is made once its clothing is loaded";
    town.frames(clock, 2);
    npc_actor* npc = npc_of(villager);
    npc->hidden = npc->requested_hidden = 0;
    villager->hide_a = 0;
    ASSERT_GE(npc->clothing_index, 1);
    ASSERT_LE(npc->clothing_index, 10);
    gxd::reset();
    town.frames(clock, 1);
    int clothed = 0;
    for (const gxd::Primitive& p : gxd::recording().primitives) {
        const GXTextureObject& t = p.state.texture[0];
        if ((t.flags & gxd::kTextureIndexed) != 0 && t.tlut == fx::kWorldClothingPaletteSlot &&
            palette_holds(p.state.palette[fx::kWorldClothingPaletteSlot], fx::kWorldVillagerClothesEntry))
            clothed++;
    }
    EXPECT_GT(clothed, 0) << "no face drawn in the villager's clothing";
    EXPECT_EQ(log.count("segment 10"), 0) << "a list read segment 10 without the program's loan";
}

// The field item layer loads its nine palettes every frame: slots 4 and 5 from the file's hole
// palettes (entries 0xA5A5 and 0x8D8D), so no palette load from a null address is told.
TEST_F(DrawnTown, TheFieldItemsLoadTheHolePalettesOfTheGameData) {
    town.start_from_game_data({});
    town.frames(clock, 2);
    gxd::reset();
    town.frames(clock, 1);
    EXPECT_TRUE(palette_holds(gxd::shadow().palette[4], fx::kWorldHolePaletteEntries[0]));
    EXPECT_TRUE(palette_holds(gxd::shadow().palette[5], fx::kWorldHolePaletteEntries[1]));
    EXPECT_EQ(log.count("from a null address"), 0);
}

} // namespace

namespace {

using namespace orv::game_test;
namespace fx = orv::fixtures;
namespace gxd = orv::test::gxd;

// The town's ground drawn through the ground buffers: the file's texture sets hold texels of one
// index each (set s, snow n: 1 + 2 s + n in every nibble) and its palette tables one entry each
// (table k, palette index r: both bytes 2 (16 k + r) + 1, an opaque 5-5-5-1 entry e that the
// console shows as the RGB5A3 entry 0x8000 | e >> 1). Field make copies the set of the town's
// ground type (one above 2 counts as 0), its snow version in winter, and palette index r of each
// table by the term (term table 9, 10, 11, 0, 1, 1, 1, 2, 2, 3, 4, ...); the field background draws
// each block's list, whose ground faces load ground texture 0 and ground palette 0. So every ground
// face is drawn with the texels and palette of the day's copy:
// - 10 May: term 5 (to 25 May), spring: palette index 1, no snow;
// - 10 January: term 0 (to 3 February), winter: palette index 9, the snow set;
// - 10 October: term 10 (to 15 October), autumn: palette index 4, no snow.
TEST(DrawnTownGround, TheGroundIsDrawnInTheTexturesAndPalettesOfItsSeasonFromTheGroundBuffers) {
    fx::TownWorld world = fx::town_world();
    for (int set = 0; set < 3; set++)
        for (int snow = 0; snow < 2; snow++)
            world.ground.textures[set][snow].assign(fx::kWorldGroundTextureBytes,
                                                    static_cast<uint8_t>((1 + 2 * set + snow) * 0x11));
    for (int k = 0; k < 5; k++)
        for (int r = 0; r < fx::kWorldGroundPaletteRows; r++)
            std::fill_n(world.ground.palettes[k].begin() + 32 * r, 32, static_cast<uint8_t>(2 * (16 * k + r) + 1));
    const std::string text = fx::game_data_text(world);
    const struct {
        const char* what;
        int month;
        uint8_t ground_type;
        int set, snow, palette_index;
    } cases[] = {
        {"spring, ground type 1", 5, 1, 1, 0, 1},
        {"winter, ground type 2", 1, 2, 2, 1, 9},
        {"autumn, ground type 5", 10, 5, 0, 0, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A town of its own for each day, drawn as the drawn town's.
        FakeNeighbours fakes;
        FixedClock clock;
        TownPlay played{fakes};
        EngineServices engine = engine_services();
        use_program_interpreter(engine);
        install_engine_services(engine);
        install_world_profiles();
        store_town_layouts();
        set_game_now(rtc_at(2003, c.month, 10, 12));
        common_data.save.pending[0x24184 - 0x24160] = c.ground_type;
        std::string error;
        ASSERT_TRUE(played.start_from_game_data(text, {}, &error)) << error;
        gfxemu_clear_texture_cache(); // as the frame loop does once a state has started
        played.frames(clock, 2);
        gxd::reset();
        played.frames(clock, 1);
        const uint8_t texels = static_cast<uint8_t>((1 + 2 * c.set + c.snow) * 0x11);
        const auto entry = static_cast<uint16_t>((2 * c.palette_index + 1) * 0x101);
        const auto shown = static_cast<uint16_t>(0x8000 | entry >> 1);
        int ground = 0, right = 0;
        for (const gxd::Primitive& p : gxd::recording().primitives) {
            const GXTextureObject& t = p.state.texture[0];
            if ((t.flags & gxd::kTextureIndexed) == 0 || t.width != 64 || t.height != 64 || t.data == nullptr) continue;
            // The ground's faces: 64 x 64 texels of one index of the sets (one byte of 4-bit texels).
            const auto* bytes = static_cast<const uint8_t*>(t.data);
            if (!std::all_of(bytes, bytes + 2048, [&](uint8_t b) { return b == bytes[0]; })) continue;
            if ((bytes[0] >> 4) != (bytes[0] & 15) || (bytes[0] & 15) < 1 || (bytes[0] & 15) > 6) continue;
            ground++;
            right += bytes[0] == texels && palette_holds(p.state.palette[t.tlut], shown);
        }
        EXPECT_GT(ground, 0) << "no ground face drawn";
        EXPECT_EQ(right, ground) << "ground faces drawn with another set or palette";
    }
}

// The scroll tile's x of the last frame's translucent list (segment 8 set to a tile list), or -1.
int32_t last_scroll_tile(const TwoEndArena* list) {
    int32_t x = -1;
    for (const auto* g = reinterpret_cast<const GfxCommand*>(list->base);
         g < reinterpret_cast<const GfxCommand*>(list->head); g++) {
        const auto* tile = reinterpret_cast<const GfxCommand*>(g->ptr);
        if (g->w0 == (0xDB060000u | 8 * 4) && tile != nullptr && (tile->w0 & 0x3FF) == 127 && (tile->w1 & 0x3FF) == 31)
            x = static_cast<int32_t>(tile->w0 >> 11 & 0x1FFF);
    }
    return x;
}

// The train ride of the game data file (scene 15): the window its layout holds draws the file's
// view every frame, lists 3 and 4 in the opaque list and 1, 2 and 5 in the translucent one, run by
// the program's interpreter without a refused read, and the scroll tile it gives moves on by 5 a
// frame.
TEST_F(DrawnTown, TheTrainRideDrawsTheWindowsViewOfTheGameData) {
    RealDemoAndEvents demos;
    town.start_from_game_data({});
    town.frames(clock, 2);
    change_scene(town, clock, fx::kWorldTrainScene, 120, 340);
    ASSERT_TRUE(has_actor(town.play(), kTrainWindowProfile));
    const TrainWindowModels& view = train_window_models;
    for (const GfxCommand* list : view.lists) ASSERT_NE(list, nullptr) << "the file's view";
    ASSERT_NE(view.texanim, nullptr);
    const int reads = log.count("read of"), segments = log.count("segment");
    town.frames(clock, 1);
    const auto calls = [](GraphList l) {
        std::vector<const GfxCommand*> out;
        const TwoEndArena* list = graph_list(graph_context(), l);
        for (const auto* g = reinterpret_cast<const GfxCommand*>(list->base);
             g < reinterpret_cast<const GfxCommand*>(list->head); g++)
            if (g->w0 == kGfxCallList) out.push_back(reinterpret_cast<const GfxCommand*>(g->ptr));
        return out;
    };
    const auto called = [&](GraphList l, const GfxCommand* list) {
        const std::vector<const GfxCommand*> c = calls(l);
        return std::count(c.begin(), c.end(), list) == 1;
    };
    for (int i : {2, 3}) EXPECT_TRUE(called(kListOpaque, view.lists[i])) << "list " << i + 1;
    for (int i : {0, 1, 4}) EXPECT_TRUE(called(kListTranslucent, view.lists[i])) << "list " << i + 1;
    EXPECT_EQ(log.count("read of"), reads);
    EXPECT_EQ(log.count("segment"), segments);
    const int32_t before = last_scroll_tile(graph_list(graph_context(), kListTranslucent));
    ASSERT_GE(before, 500);
    town.frames(clock, 1);
    EXPECT_EQ(last_scroll_tile(graph_list(graph_context(), kListTranslucent)), (before + 5) & 0x1FFF);
}

} // namespace

namespace {

using namespace orv::game_test;

// Whether the layer's record of the block at (column, row) holds an entry for unit u.
bool layer_draws_unit(const field_item_data& d, int column, int row, int u) {
    for (int s = 0; s < 4; s++) {
        if (d.near.views[s].column != column || d.near.views[s].row != row) continue;
        const field_item_block_draw& b = d.blocks[d.draw_of_slot[s]];
        for (int kind = 0; kind < b.kind_count; kind++)
            for (int e = b.heads[kind]; e > 0; e += b.entries[e].next)
                if (e == 1 + u) return true;
    }
    return false;
}

// The morning items of the town's seasonal event are put down at the player's first look of the
// day, away from the player's block column and row: one that lands in the diagonal near block is
// drawn by the field item layer at once, like every other item of the near blocks.
TEST(TownPlay, MorningItemsPutDownBesideTreesInANearBlockAreDrawn) {
    FakeNeighbours fakes;
    FixedClock clock;
    install_world_profiles();
    TownPlay town(fakes);
    store_town_layouts();
    set_game_now(rtc_at(2026, 11, 20, 8, 5));
    town.start_from_game_data({});
    town.frames(clock, 2);
    // The player stands near the upper-left corner of block (2, 2): the near blocks are (2, 2),
    // (1, 2), (2, 1) and the diagonal (1, 1).
    Actor* player = player_lib_get_actor(town.play());
    ASSERT_NE(player, nullptr);
    player->world.pos = TownPlay::unit_centre(2 * 16 + 2, 2 * 16 + 2);
    town.frames(clock, 6);
    Actor* layer = m_actor_find_profile(&town.play()->actors, game_clock().field_layer_profile, 1);
    ASSERT_NE(layer, nullptr);
    const field_item_data& d = reinterpret_cast<const field_item_layer*>(layer)->data;
    bool diagonal = false;
    for (int s = 0; s < 4; s++) diagonal |= d.near.views[s].column == 1 && d.near.views[s].row == 1;
    ASSERT_TRUE(diagonal);

    // The event starts: the first look (random draws 0) puts the batch beside the first tree of
    // the first marked column, column 1, in its first row with trees, row 1.
    fakes.event_flags[47] = 1;
    ScriptedRandom random;
    random.queue_repeat(0.0f, 40);
    town.frames(clock, 1);
    const uint16_t* items = field_block_items(1, 1);
    ASSERT_NE(items, nullptr);
    int placed = 0;
    for (int u = 0; u < 256; u++) {
        if (items[u] != 0x2805) continue;
        placed++;
        EXPECT_TRUE(layer_draws_unit(d, 1, 1, u)) << "the item at unit " << u << " of block (1, 1) is not drawn";
    }
    EXPECT_GT(placed, 0);
}

} // namespace

namespace {

using namespace orv::game_test;

// Walking into the edge of the start block (the blocks east, north and south lie at its height):
// the player's own walk queues the area-edge walk with the real demo manager, whose start asks for
// 15, which glides the player over the edge into the next block, makes that block the player's and
// gives the walk back; the block change's pending mark is taken back.
TEST(TownPlay, WalkingIntoABlockEdgeGlidesThePlayerIntoTheNextBlockAndWalksOn) {
    const struct { int8_t x, y; } sticks[] = {{100, 0}, {0, 100}, {0, -100}};
    for (const auto& s : sticks) {
        SCOPED_TRACE(std::to_string(s.x) + "," + std::to_string(s.y));
        FakeNeighbours fakes;
        RealDemoAndEvents demo;
        FixedClock clock;
        TownPlay town(fakes);
        town.start({});
        auto* p = reinterpret_cast<PlayerActor*>(player_lib_get_actor(town.play()));
        ASSERT_NE(p, nullptr);
        town.frames(clock, 2);
        int32_t column0, row0;
        ASSERT_TRUE(field_pos_to_block(&column0, &row0, &p->actor.world.pos));
        town.stick(s.x, s.y);
        bool glided = false;
        int frames = 0;
        for (; frames < 600; ++frames) {
            town.frames(clock, 1);
            if (p->action == 15) glided = true;
            if (glided && p->action != 15) break;
        }
        ASSERT_TRUE(glided) << "no edge walk in " << frames << " frames";
        EXPECT_EQ(p->action, 8);
        int32_t column, row, player_column, player_row;
        ASSERT_TRUE(field_pos_to_block(&column, &row, &p->actor.world.pos));
        EXPECT_EQ(std::abs(column - column0) + std::abs(row - row0), 1);
        ASSERT_TRUE(field_player_block(&player_column, &player_row));
        EXPECT_EQ(player_column, column);
        EXPECT_EQ(player_row, row);
        EXPECT_EQ(town.play()->scene_change_request[0], 0);
        // The walk goes on in the new block.
        const Vec3f from = p->actor.world.pos;
        town.frames(clock, 20);
        EXPECT_GT(std::hypot(p->actor.world.pos.x - from.x, p->actor.world.pos.z - from.z), 20.0f);
    }
}

} // namespace

namespace {

using namespace orv::game_test;

int16_t item_layer_profile(PlayState* play) {
    for (int16_t profile : {79, 1, 80, 81})
        if (m_actor_find_profile(&play->actors, profile, kPartStructures) != nullptr) return profile;
    return -1;
}

// The town's item layer follows the calendar while the town is played: when the date moves into
// another season term, the layer of the new term takes over at midnight (the blossom trees of 8
// April give way to the plain layer, 9 December's plain layer to the festive one, and that one to
// the winter layer after 25 December); a date that stays in its term keeps the layer.
TEST_F(DrawnTown, TheItemLayerOfTheNewSeasonTermTakesOverAtMidnight) {
    set_game_now(rtc_at(2003, 4, 8, 23, 59, 57));
    town.start_from_game_data({});
    town.frames(clock, 2);
    ASSERT_EQ(item_layer_profile(town.play()), 79);
    struct Case {
        int month, day;
        int16_t before, after;
    } cases[] = {{4, 8, 79, 1}, {12, 9, 1, 81}, {12, 25, 81, 80}, {7, 20, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.month * 100 + c.day);
        set_game_now(rtc_at(2003, c.month, c.day, 23, 59, 57));
        town.frames(clock, 3);
        ASSERT_EQ(item_layer_profile(town.play()), c.before);
        game_clock().step = 60; // one second a frame
        town.frames(clock, 10);
        EXPECT_EQ(game_clock().now.hour, 0);
        EXPECT_EQ(item_layer_profile(town.play()), c.after);
        const field_item_service_table* items = service_table_pointers().field_item_service;
        ASSERT_NE(items, nullptr) << "the new layer offers its services";
        EXPECT_EQ(items->owner->profile_id, c.after);
    }
}

} // namespace
