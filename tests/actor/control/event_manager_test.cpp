// The event manager over a small town: the active list in table order (at most 32), the start
// and finish pass repeated until every record succeeds, the cancel flag masking the others, the
// walk and its triggers with nothing placed before the field is set up, the withdrawal with its
// after-procedure, the placement seed, the gathering held back while events may not run, and the
// scene rebuild of goto_event_scene with its refusals and records.
#include "support/game/event_town.h"

#include "actor/control/ac_event_manager.h"
#include "actor/control/ac_morning_event.h"
#include "game/common_block.h"
#include "game/debug_registers.h"
#include "game/m_bgm.h"
#include "game/m_demo.h"
#include "game/m_event_links.h"
#include "game/svc_engine.h"
#include "game/m_event_local.h"
#include "game/m_field_info.h"
#include "game/m_message.h"
#include "game/m_scene.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "port/core/globals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

// Scripted procedures: each call is logged as "<name>(type)" and answers the next scripted
// result (the last one once the script is used up).
std::vector<std::string>* g_calls = nullptr;
std::deque<int32_t> g_start, g_finish, g_place, g_withdraw;

int32_t next(std::deque<int32_t>& script) {
    const int32_t v = script.front();
    if (script.size() > 1) script.pop_front();
    return v;
}
int32_t scripted_start(EventManagerActor*, event_type_record* r) {
    g_calls->push_back("start(" + std::to_string(event_record_type(r)) + ")");
    return next(g_start);
}
int32_t scripted_finish(EventManagerActor*, event_type_record* r) {
    g_calls->push_back("finish(" + std::to_string(event_record_type(r)) + ")");
    return next(g_finish);
}
int32_t scripted_place(EventManagerActor*, event_type_record* r) {
    g_calls->push_back("place(" + std::to_string(event_record_type(r)) + ")");
    return next(g_place);
}
int32_t scripted_withdraw(EventManagerActor*, event_type_record* r) {
    g_calls->push_back("withdraw(" + std::to_string(event_record_type(r)) + ")");
    return next(g_withdraw);
}
int32_t scripted_after(EventManagerActor*, event_type_record* r) {
    g_calls->push_back("after(" + std::to_string(event_record_type(r)) + ")");
    return 1;
}
int32_t cancelling_start(EventManagerActor*, event_type_record* r) {
    g_calls->push_back("start(" + std::to_string(event_record_type(r)) + ")");
    event_set_flags(event_record_type(r), kEvCancelled);
    return 1;
}

constexpr int kType = 0x4E; // row 7

class EventManagerTest : public ::testing::Test {
protected:
    FakeNeighbours fakes;
    EventTown town{fakes};
    std::vector<std::string> calls;

    void SetUp() override {
        g_calls = &calls;
        g_start = {1};
        g_finish = {1};
        g_place = {1};
        g_withdraw = {1};
        event_type_record& r = row_of(kType);
        r.start = &scripted_start;
        r.finish = &scripted_finish;
        r.place = &scripted_place;
        r.withdraw = &scripted_withdraw;
        r.after_withdraw = &scripted_after;
    }
    void TearDown() override {
        g_calls = nullptr;
        pc_wide_view = 0;
        event_state.countdown = 0;
        service_table_pointers().director_35 = nullptr;
        service_table_pointers().morning_event = nullptr;
    }
    static event_type_record& row_of(int type) {
        for (event_type_record& r : event_type_table)
            if (event_record_type(&r) == type) return r;
        return event_type_table[0];
    }
    int count(const std::string& call) const { return static_cast<int>(std::count(calls.begin(), calls.end(), call)); }
    void bump_calendar() { town.record().change_count++; }
};

TEST_F(EventManagerTest, ListsTheScheduledTypesInTableOrderAndAtMost32) {
    // Calendar order differs from the table's; an event waiting for withdrawal or without hours
    // is not listed.
    town.activate(0x18);
    town.activate(0x3E);
    town.activate(0x1D);
    town.activate(0x36, 1 | 2);
    town.activate(0x4A, 1, 0);
    town.make_manager();
    town.frame();
    EXPECT_EQ(town.active_types(), (std::vector<int>{0x1D, 0x3E, 0x18}));

    // Every type scheduled: the first 32 rows of the table.
    event_link_hooks.event_is_scheduled = [](int32_t) -> int32_t { return 1; };
    town.set_time(2003, 5, 11, 12);
    town.frame();
    std::vector<int> first32;
    for (int i = 0; i < 32; i++) first32.push_back(event_record_type(&event_type_table[i]));
    EXPECT_EQ(town.active_types(), first32);
    EXPECT_EQ(event_manager_statics.table_size, 70);
}

TEST_F(EventManagerTest, AFailedStartRepeatsThePassAndAResumedStartMarksTheEventStarted) {
    town.activate(kType);
    town.make_manager();
    bump_calendar();
    g_start = {0, 2};
    town.frame();
    EXPECT_EQ(town.raw_flags(kType), 1);
    EXPECT_EQ(town.manager->generation, 0);
    town.frame();
    EXPECT_EQ(town.raw_flags(kType), 1 | 16);
    EXPECT_EQ(town.manager->generation, 1);
    town.frame();
    EXPECT_EQ(count("start(78)"), 2);

    // The calendar ends the event: finish until it succeeds, then the started flag goes.
    event_clear_flags(kType, 1);
    bump_calendar();
    g_finish = {0, 1};
    town.frame();
    EXPECT_EQ(town.raw_flags(kType), 16);
    town.frame();
    EXPECT_EQ(town.raw_flags(kType), 0);
    EXPECT_EQ(count("finish(78)"), 2);
    EXPECT_EQ(town.manager->generation, 2);
}

TEST_F(EventManagerTest, ACancelledEventIsNeitherMarkedStartedNorStartedAgain) {
    row_of(kType).start = &cancelling_start;
    town.activate(kType);
    town.make_manager();
    bump_calendar();
    town.frame();
    EXPECT_EQ(town.raw_flags(kType), 32);
    EXPECT_EQ(event_is_flagged(kType, 1), 0);
    bump_calendar();
    town.frame();
    EXPECT_EQ(count("start(78)"), 1);
    EXPECT_EQ(town.manager->generation, 2);
}

TEST_F(EventManagerTest, ATypeWithoutProceduresPassesThrough) {
    constexpr int kBare = 0x50; // row 40: no procedures
    town.activate(kBare);
    town.make_manager();
    bump_calendar();
    town.in_transition = true;
    town.frame();
    EXPECT_EQ(town.raw_flags(kBare), 1 | 16 | 4);
    EXPECT_EQ(town.manager->generation, 1);
}

TEST_F(EventManagerTest, TheWalkRunsOnItsTriggersAndPlacesNothingBeforeTheFieldIsSetUp) {
    town.activate(kType, 1 | 16);
    g_place = {2}; // not now: every walk asks again
    town.make_manager();
    const auto walked = [&] {
        const uint32_t seed = event_manager_statics.seed;
        const int before = count("place(78)");
        town.frame();
        return std::make_pair(event_manager_statics.seed != seed, count("place(78)") - before);
    };
    // A new block with the field steady: a walk, but nothing is placed and the block is not kept.
    EXPECT_EQ(walked(), std::make_pair(true, 0));
    EXPECT_EQ(town.manager->walk_row, -1);
    EXPECT_EQ(walked(), std::make_pair(true, 0));
    // The player's transition (placement states 1, 2, then 3) places and keeps the block.
    town.in_transition = true;
    EXPECT_EQ(walked(), std::make_pair(true, 1));
    EXPECT_EQ(town.manager->walk_row, 3);
    EXPECT_EQ(town.manager->walk_column, 3);
    EXPECT_EQ(walked(), std::make_pair(true, 1));
    town.in_transition = false;
    EXPECT_EQ(walked(), std::make_pair(true, 1));
    // Steady in the same block: no walk.
    EXPECT_EQ(walked(), std::make_pair(false, 0));
    // A transition request of the play state, the calendar's forced refresh.
    town.play()->transition_request = 2;
    EXPECT_EQ(walked(), std::make_pair(true, 1));
    town.play()->transition_request = 0;
    event_state.countdown = 3;
    EXPECT_EQ(walked(), std::make_pair(true, 0));
    event_state.countdown = 0;
    // A house forgets the walk block: back in the town, in the same block, the walk runs again.
    field_current->id = 0xF001;
    EXPECT_EQ(walked(), std::make_pair(false, 0));
    EXPECT_EQ(town.manager->walk_row, -1);
    field_current->id = 0;
    EXPECT_EQ(walked().first, true);
    // Another block.
    town.in_transition = true;
    walked();
    town.in_transition = false;
    walked();
    EXPECT_EQ(walked(), std::make_pair(false, 0));
    town.put_player(4, 3, 8, 8);
    EXPECT_EQ(walked(), std::make_pair(true, 0));
}

TEST_F(EventManagerTest, WideViewWalksWhenThePlayerChangesQuarter) {
    pc_wide_view = 1;
    town.activate(kType, 1 | 16);
    g_place = {2};
    town.make_manager();
    town.put_player(3, 3, 4, 4); // quarter 0
    town.frame();
    EXPECT_EQ(count("place(78)"), 1);
    EXPECT_EQ(event_manager_statics.wide_quarter, 0);
    town.frame();
    EXPECT_EQ(count("place(78)"), 1);
    town.put_player(3, 3, 12, 4); // quarter 1, the field steady
    town.frame();
    EXPECT_EQ(count("place(78)"), 2);
    EXPECT_EQ(event_manager_statics.wide_quarter, 1);
    town.put_player(3, 3, 12, 12); // quarter 3
    town.frame();
    EXPECT_EQ(event_manager_statics.wide_quarter, 3);
}

TEST_F(EventManagerTest, APlacedEventIsWithdrawnOnRequestAndItsAfterProcedureRuns) {
    town.activate(kType, 1 | 16);
    town.make_manager();
    town.in_transition = true;
    town.frame();
    EXPECT_EQ(town.raw_flags(kType), 1 | 16 | 4);
    town.frame();
    EXPECT_EQ(count("place(78)"), 1); // placed once
    event_set_flags(kType, 2);
    g_withdraw = {0, 5};
    town.frame();
    EXPECT_EQ(town.raw_flags(kType), 1 | 16 | 4 | 2);
    EXPECT_EQ(count("after(78)"), 0);
    town.frame();
    EXPECT_EQ(town.raw_flags(kType), 1 | 16);
    EXPECT_EQ(calls.back(), "after(78)");
}

TEST_F(EventManagerTest, TheSeedStartsFromTheClockAndStepsOnEveryWalk) {
    town.set_time(2003, 5, 10, 12, 5, 3);
    town.make_manager();
    EXPECT_EQ(event_manager_statics.seed, 0x0FD3BBEDu);
    town.set_time(2003, 5, 10, 12, 5, 10);
    town.activate(kType, 1 | 16);
    town.frame(); // a walk (new block), failing: the seed steps all the same
    EXPECT_EQ(event_manager_statics.seed, 0x54099172u);
    EXPECT_EQ(town.manager->walk_row, -1);
    town.set_time(2003, 5, 10, 12, 5, 11);
    town.frame();
    EXPECT_EQ(event_manager_statics.seed, 0x9C5B2599u);
}

TEST_F(EventManagerTest, LandmarksAreLookedUpAtConstruction) {
    town.landmark(2, 4, 4);
    town.landmark(5, 2, 0x8000);
    town.make_manager();
    const EventLandmark* pool = event_manager_landmark(town.manager, 0x8000);
    const EventLandmark* plaza = event_manager_landmark(town.manager, 4);
    ASSERT_NE(pool, nullptr);
    ASSERT_NE(plaza, nullptr);
    EXPECT_EQ(pool->column, 5);
    EXPECT_EQ(pool->row, 2);
    EXPECT_EQ(plaza->column, 2);
    EXPECT_EQ(plaza->row, 4);
    EXPECT_EQ(event_manager_landmark(town.manager, 32), nullptr);
    EXPECT_EQ(town.manager->walk_row, -1);
    EXPECT_EQ(service_table_pointers().event_manager_service, &town.manager->service);
    town.delete_manager();
    EXPECT_EQ(service_table_pointers().event_manager_service, nullptr);
}

TEST_F(EventManagerTest, AListOfAnEarlierSceneNeverRunsAndADateSeenWhileBlockedIsGatheredLater) {
    // A list left behind by an earlier scene is emptied at construction.
    event_manager_statics.active[0] = &row_of(kType);
    event_manager_statics.active_count = 1;
    town.activate(kType);
    // The current player's group-A bit: events may not run when the date is first seen.
    event_flag_set(event_flag_no(1, 2));
    town.make_manager();
    bump_calendar();
    town.frame();
    EXPECT_EQ(event_manager_statics.active_count, 0);
    EXPECT_EQ(count("start(78)"), 0);
    EXPECT_EQ(town.manager->date_key, 5 * 256 + 10);
    // Allowed again on the same date: gathered and started.
    event_flag_clear(event_flag_no(1, 2));
    town.frame();
    EXPECT_EQ(town.active_types(), (std::vector<int>{kType}));
    EXPECT_EQ(count("start(78)"), 1);
}

TEST_F(EventManagerTest, SceneRebuildIsRefusedWhileAnythingHoldsThePlayerOrTheTown) {
    town.make_manager();
    Actor* m = &town.manager->actor;
    DirectorRecord guest{nullptr, 3};
    struct Case {
        const char* what;
        void (*set)(DirectorRecord*);
    };
    const Case cases[] = {
        {"hold byte", [](DirectorRecord*) { event_manager_words().hold = 1; }},
        {"scene option bit 2", [](DirectorRecord*) { common_data.rt.scene_option = 4; }},
        {"guest director", [](DirectorRecord* d) { service_table_pointers().director_35 = d; }},
        {"player not free",
         [](DirectorRecord*) { event_link_hooks.player_lib_free_for_event = [](PlayState*) -> int32_t { return 0; }; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.set(&guest);
        EXPECT_EQ(town.manager->service.goto_event_scene(m, 0x1D, 1, 0x8000), 0);
        EXPECT_EQ(town.play()->transition_request, 0);
        EXPECT_EQ(common_data.rt.events.scene_exit.demo_type, 0);
        EXPECT_EQ(town.manager->busy, 0);
        event_manager_words().hold = 0;
        common_data.rt.scene_option = 0;
        service_table_pointers().director_35 = nullptr;
        event_link_hooks.player_lib_free_for_event = [](PlayState*) -> int32_t { return 1; };
    }
}

TEST_F(EventManagerTest, SceneRebuildRequestsTheEventSceneAndKeepsTheWayBack) {
    town.make_manager();
    town.shell.player()->world.angle.y = 0x4000;
    town.put_player(3, 3, 5, 6);
    town.frame();
    ASSERT_EQ(town.manager->service.goto_event_scene(&town.manager->actor, 0x1D, 1, 0x8000), 1);
    EXPECT_EQ(scene_pending.scene_plus_1, 8);
    EXPECT_EQ(scene_pending.record.argument, 4);
    EXPECT_EQ(scene_pending.record.x, 2320);
    EXPECT_EQ(scene_pending.record.y, 200);
    EXPECT_EQ(scene_pending.record.z, 850);
    EXPECT_EQ(scene_pending.record.direction, 0);
    const EventSceneExit& back = common_data.rt.events.scene_exit;
    EXPECT_EQ(back.demo_type, 13);
    SceneExit ret{};
    std::memcpy(&ret, back.exit, sizeof ret);
    // The pool block is not the player's: the way back is where he stands, facing as he faces.
    EXPECT_EQ(ret.scene, 7);
    EXPECT_EQ(ret.x, 3 * 640 + 5 * 40 + 20);
    EXPECT_EQ(ret.z, 3 * 640 + 6 * 40 + 20);
    EXPECT_EQ(ret.direction, 2);
    EXPECT_EQ(ret.door_name, 0xFFFF);
    EXPECT_EQ(ret.transition, 6);
    EXPECT_EQ(back.event_type, 0x1D);
    EXPECT_EQ(back.state, 1);
    EXPECT_EQ(back.ready, 0);
    EXPECT_EQ(town.play()->transition_request, 11);
    EXPECT_EQ(town.play()->transition_type, 6);
    EXPECT_EQ(common_data.rt.next_transition, 6);
    EXPECT_EQ(common_data.rt.event_scene, 1);
    EXPECT_EQ(town.manager->busy, 1);
    // Busy: no walk places anything in this scene any more.
    town.activate(kType, 1 | 16);
    town.in_transition = true;
    town.frame();
    EXPECT_EQ(count("place(78)"), 0);
}

// The way back that the event manager keeps is the demo manager's exit: the next scene's demo
// reset queues the exit demo of the kept kind (13), which takes the kept record (the town, scene
// 7, at the player's place, facing 2, wipe 6) and the message of the kept event type (0x1D: index
// 11) for a start (state byte 1): 5955 + 11; its start marks the exit started (state byte 2).
TEST_F(EventManagerTest, TheKeptWayBackIsTheExitTheDemoManagerTakes) {
    RealDemoAndEvents real;
    ScriptedMessages msgs{fakes};
    msgs.messages[5966] = "Bye" + msg_code(0);
    msgs.install();
    mMsg_play_init();
    town.make_manager();
    town.shell.player()->world.angle.y = 0x4000;
    town.put_player(3, 3, 5, 6);
    town.frame();
    ASSERT_EQ(town.manager->service.goto_event_scene(&town.manager->actor, 0x1D, 1, 0x8000), 1);
    // The event place's scene starts.
    demo_reset();
    EXPECT_EQ(common_data.rt.events.scene_exit.demo_type, 0);
    demo_move();
    demo_queue_clear();
    ASSERT_TRUE(demo_is_running(13, nullptr));
    EXPECT_EQ(demo_record.params.message, 5966);
    SceneExit exit{};
    std::memcpy(&exit, demo_record.params.exit, sizeof exit);
    EXPECT_EQ(exit.scene, 7);
    EXPECT_EQ(exit.x, 3 * 640 + 5 * 40 + 20);
    EXPECT_EQ(exit.z, 3 * 640 + 6 * 40 + 20);
    EXPECT_EQ(exit.direction, 2);
    EXPECT_EQ(exit.transition, 6);
    EXPECT_EQ(common_data.rt.events.scene_exit.state, 2);
    demo_reset();
}

// The hour's song of the town plays on into the event place: the town scene's end does not stop
// it and the event place's start does not ask for it again, so it is not cut and restarted.
TEST_F(EventManagerTest, TheHourSongPlaysOnIntoTheEventPlace) {
    town.set_time(2003, 5, 10, 14, 30);
    town.make_manager();
    bgm_boot();
    bgm_state_start();
    bgm_main();
    ASSERT_EQ(bgm_current_song(), 15);
    fakes.log.clear();
    ASSERT_EQ(town.manager->service.goto_event_scene(&town.manager->actor, 0x1D, 1, 0x8000), 1);
    bgm_main();
    bgm_state_end();   // the town scene ends
    bgm_state_start(); // the event place, scene 7, starts
    for (int i = 0; i < 400; i++) bgm_main();
    EXPECT_EQ(fakes.log.starting("Vx_MusicRequest"), std::vector<std::string>{});
    EXPECT_EQ(bgm_current_song(), 15);
}

TEST_F(EventManagerTest, TheMorningGatheringEntersAtItsLandmark) {
    town.landmark(2, 4, 4);
    town.make_manager();
    MorningEventRecord gathering{};
    gathering.scene_request = 1;
    service_table_pointers().morning_event = &gathering;
    ASSERT_EQ(town.manager->service.goto_event_scene(&town.manager->actor, 7, 1, 4), 1);
    EXPECT_EQ(common_data.rt.events.scene_exit.demo_type, 14);
    EXPECT_EQ(scene_pending.record.x, 2 * 640 + 320);
    EXPECT_EQ(scene_pending.record.z, 4 * 640 + 400);
    EXPECT_EQ(scene_pending.record.direction, 0);
    EXPECT_EQ(scene_pending.record.argument, 4);

    // From inside the landmark block: entrance 4, 120 further in, word 5.
    town.delete_manager();
    town.play()->transition_request = 0;
    town.put_player(2, 4, 2, 2);
    town.make_manager();
    town.frame();
    ASSERT_EQ(town.manager->service.goto_event_scene(&town.manager->actor, 7, 1, 4), 1);
    EXPECT_EQ(scene_pending.record.direction, 4);
    EXPECT_EQ(scene_pending.record.z, 4 * 640 + 400 + 120);
    EXPECT_EQ(scene_pending.record.argument, 5);

    service_table_pointers().morning_event = nullptr;
}

// The morning event played by its own control: the event, resumed after its first rebuild, brings
// the control with the manager's start pass; at 8:00 the control asks for the scene change and the
// player is taken to the gathering's landmark block.
TEST_F(EventManagerTest, TheMorningControlTakesThePlayerToTheGatheringAt8) {
    town.landmark(2, 4, 4);
    town.activate(7);
    event_keep_set(7);
    town.set_time(2003, 5, 10, 7, 59, 59);
    town.make_manager();
    bump_calendar();
    town.frame();
    Actor* control = nullptr;
    for (Actor* a = town.play()->actors.lists[kPartControllers].head; a != nullptr; a = a->next)
        if (a->profile_id == kMorningEventProfile) control = a;
    ASSERT_NE(control, nullptr) << "the start pass brings the control";
    auto* c = reinterpret_cast<MorningEventControl*>(control);
    control->move(control, town.play());
    EXPECT_EQ(town.manager->busy, 0) << "not before 8:00";
    town.set_time(2003, 5, 10, 8);
    control->move(control, town.play());
    EXPECT_EQ(town.manager->busy, 1);
    EXPECT_EQ(c->record.scene_request, 0) << "granted";
    EXPECT_EQ(common_data.rt.events.scene_exit.demo_type, 14);
    EXPECT_EQ(scene_pending.record.x, 2 * 640 + 320);
    EXPECT_EQ(scene_pending.record.z, 4 * 640 + 400);
    EXPECT_EQ(scene_pending.record.argument, 4);
    const uint8_t* slot = event_slot_b_data(7, 0);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot[0], 1) << "the slot word tells the rebuilt scene the change was granted";
    m_actor_delete(&town.play()->actors, control, town.play());
    EXPECT_EQ(service_table_pointers().morning_event, nullptr);
}

// Without the gathering's record asking for the scene (its scene-request flag 1) at an existing
// landmark the plain event scene is asked and the event's second-set first word is cleared: no
// record, a flag of another value, or no landmark of kind 4. With both the word stays.
TEST_F(EventManagerTest, WithoutTheGatheringAtItsLandmarkTheSecondSetWordIsCleared) {
    struct Case {
        const char* what;
        bool record;
        int32_t kind;
        bool landmark;
        uint8_t word;
        int32_t scene_kind;
    };
    const Case cases[] = {
        {"no record", false, 0, true, 0, 13},
        {"a request flag of 2", true, 2, true, 0, 13},
        {"a record not asking", true, 0, true, 0, 13},
        {"no landmark of kind 4", true, 1, false, 0, 13},
        {"the gathering at its landmark", true, 1, true, 0x12, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::fill(std::begin(field_town_kind_flags), std::end(field_town_kind_flags), 0u);
        if (c.landmark) town.landmark(2, 4, 4);
        MorningEventRecord gathering{};
        gathering.scene_request = c.kind;
        service_table_pointers().morning_event = c.record ? &gathering : nullptr;
        uint8_t* b = event_slot_b_open(7, 0);
        ASSERT_NE(b, nullptr);
        b[0] = b[1] = 0x12;
        b[2] = 0x34;
        town.play()->transition_request = 0;
        common_data.rt.events.scene_exit.demo_type = 0;
        town.make_manager();
        ASSERT_EQ(town.manager->service.goto_event_scene(&town.manager->actor, 7, 1, 4), 1);
        EXPECT_EQ(b[0], c.word);
        EXPECT_EQ(b[1], c.word);
        EXPECT_EQ(b[2], 0x34);
        EXPECT_EQ(common_data.rt.events.scene_exit.demo_type, c.scene_kind);
        EXPECT_EQ(scene_pending.record.x, c.scene_kind == 14 ? 2 * 640 + 320 : 2320);
        town.delete_manager();
    }
    service_table_pointers().morning_event = nullptr;
}

TEST_F(EventManagerTest, SaveWritesTheEventStructuresBackAndStampsTheDate) {
    town.make_manager();
    town.set_time(2003, 11, 23, 9);
    event_manager_save(&town.manager->actor, town.play());
    EXPECT_EQ(event_manager_words().save_date, 11 * 256 + 23);
}

TEST_F(EventManagerTest, TheDebugDisplayMarksTheLastRecordsOfFourFamilies) {
    town.make_manager();
    town.frame();
    EventPlace stall{3, 3, 4, 5, 0x5826, 0, 0};   // in the player's block (3,3)
    EventPlace wander{2, 1, 0, 15, 0x5000, 1, 0}; // elsewhere
    event_manager_statics.debug[0] = &stall;
    event_manager_statics.debug[3] = &wander;
    const int32_t level = zazivuve_flag;
    zazivuve_flag = 1;
    debug_display_clear();
    town.frame();
    EXPECT_EQ(debug_display_list(), nullptr);
    zazivuve_flag = 2;
    town.frame();
    zazivuve_flag = level;
    std::vector<const DebugShape*> shapes;
    for (const DebugShape* d = debug_display_list(); d != nullptr; d = d->next) shapes.push_back(d);
    ASSERT_EQ(shapes.size(), 2u);
    // Newest first: the wander visitor's marker, 65 above its unit, at half brightness; then the
    // stall's, 60 above, brighter with the player in its block.
    EXPECT_EQ(shapes[0]->position[0], 1 * 640 + 15 * 40 + 20.0f);
    EXPECT_EQ(shapes[0]->position[2], 2 * 640 + 0 * 40 + 20.0f);
    EXPECT_EQ(shapes[0]->position[1], 65.0f);
    EXPECT_EQ(shapes[0]->rgba[0], 125);
    EXPECT_EQ(shapes[0]->rgba[1], 50);
    EXPECT_EQ(shapes[0]->rgba[3], 128);
    EXPECT_EQ(shapes[1]->position[0], 3 * 640 + 5 * 40 + 20.0f);
    EXPECT_EQ(shapes[1]->position[1], 60.0f);
    EXPECT_EQ(shapes[1]->rgba[0], 84);
    EXPECT_EQ(shapes[1]->rgba[2], 168);
    event_manager_statics.debug[0] = event_manager_statics.debug[3] = nullptr;
    debug_display_clear();
}

} // namespace
