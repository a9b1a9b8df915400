// The event villagers: the new-year announcer's classes, words and fireworks, the morning event's
// participants by the event's state, and the request villager's talk through the request service.
#include "actor/npc/ac_npc_countdown.h"
#include "actor/control/ac_morning_event.h"
#include "actor/control/ac_shrine_event.h"
#include "actor/npc/ac_npc_day_visitor.h"
#include "actor/npc/ac_npc_fireworks_watchers.h"
#include "actor/npc/ac_npc_group.h"
#include "actor/npc/ac_npc_onlookers.h"
#include "actor/npc/ac_npc_reveller.h"
#include "actor/npc/ac_npc_spectators.h"
#include "actor/npc/npc_spectator.h"
#include "actor/npc/npc_stroller.h"
#include "actor/npc/ac_npc_morning.h"
#include "actor/npc/npc_behaviour.h"
#include "actor/npc/npc_event_file.h"
#include "actor/npc/npc_procs.h"
#include "game/common_block.h"
#include "game/m_clock.h"
#include "game/m_event.h"
#include "game/m_field_info.h"
#include "game/m_message.h"
#include "game/m_demo.h"
#include "game/m_player.h"
#include "support/game/effect_harness.h"
#include "support/game/game_data_file.h"
#include "support/game/game_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

TEST(NpcCountdown, TheSecondsOfTheDayGiveTheTimeClass) {
    const struct {
        int h, m, s;
        int32_t cls;
    } rows[] = {
        {22, 59, 59, 6}, {23, 0, 0, 6},  {23, 0, 1, 0},  {23, 30, 0, 0}, {23, 30, 1, 1},
        {23, 50, 1, 2},  {23, 55, 1, 3}, {23, 59, 0, 3}, {23, 59, 1, 4}, {23, 59, 59, 4},
        {0, 0, 0, 5},    {0, 0, 9, 5},   {0, 0, 10, 6},  {12, 0, 0, 6},
    };
    for (const auto& row : rows)
        EXPECT_EQ(npc_countdown_class(row.h * 3600 + row.m * 60 + row.s), row.cls)
            << row.h << ":" << row.m << ":" << row.s;
}

TEST(NpcCountdown, TheMinutesWordCountsDownToZeroAndTheYearIsTheNext) {
    FakeNeighbours fakes;
    set_game_now(rtc_at(2026, 12, 31, 23, 30, 0));
    npc_countdown_insert_words();
    EXPECT_EQ(fakes.insert_words[1], "2027");
    EXPECT_EQ(fakes.insert_words[2], "29");
    set_game_now(rtc_at(2026, 12, 31, 23, 59, 30));
    npc_countdown_insert_words();
    EXPECT_EQ(fakes.insert_words[2], "0");
}

int count(const FakeNeighbours& fakes, const std::string& prefix) {
    int n = 0;
    for (const std::string& call : fakes.log.all())
        if (call.rfind(prefix, 0) == 0) n++;
    return n;
}

TEST(NpcCountdown, MidnightStartsTheFireworksOnceAndTheLastMinuteRaisesTheFlag) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    set_game_now(rtc_at(2026, 12, 31, 23, 59, 58));
    world.start();
    Actor* v = world.make(0xD044, 255, 1, 1, 5, 5);
    ASSERT_NE(v, nullptr);
    world.frames(2);
    NpcEventActor* e = npc_event_of(v);
    EXPECT_EQ(e->time_class, 4);
    EXPECT_EQ(fakes.event_flags[64] & 8, 8u);
    EXPECT_EQ(count(fakes, "effect_make(43"), 0);
    set_game_now(rtc_at(2027, 1, 1, 0, 0, 0));
    world.frames(3);
    EXPECT_EQ(e->time_class, 5);
    EXPECT_EQ(count(fakes, "effect_make(43"), 1);
    // The show is the town's, not the announcer's: owner -1 with priority 3, so it goes on when
    // the announcer leaves and a second request is dropped while it runs.
    EXPECT_EQ(world.effect_arguments, (std::vector<uint16_t>{0xFFFF}));
    EXPECT_EQ(world.effect_priorities, (std::vector<int32_t>{3}));
    set_game_now(rtc_at(2027, 1, 1, 0, 0, 10));
    world.frames(2);
    EXPECT_EQ(e->time_class, 6);
    EXPECT_EQ(count(fakes, "effect_make(43"), 1);
    EXPECT_EQ(e->npc.chat_cooldown, -1.0f);
}

TEST(NpcMorning, TheLastMinuteSaysNothingAndEightOClockSaysTheLastLines) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    MorningEventRecord record{};
    record.phase = 4;
    service_table_pointers().morning_event = &record;
    world.start();
    Actor* v = world.make(0xD089, 255, 1, 1, 5, 5);
    ASSERT_NE(v, nullptr);
    world.frames(2);
    NpcEventActor* e = npc_event_of(v);
    EXPECT_EQ(e->member, 1);
    EXPECT_EQ(e->home_facing, static_cast<int16_t>(0x8000));
    EXPECT_EQ(e->time_class, 4);
    EXPECT_EQ(e->npc.talk_request, &npc_event_nothing);
    record.phase = 5;
    world.frames(2);
    EXPECT_EQ(e->time_class, 5);
    EXPECT_NE(e->npc.talk_request, &npc_event_nothing);
    // Kind k's base + 3 x (state, less 1 from state 4).
    const struct {
        int kind, state, message;
    } rows[] = {{0, 0, 15698}, {0, 3, 15707}, {0, 5, 15710}, {5, 5, 15772}, {2, 1, 15608}};
    for (const auto& row : rows) EXPECT_EQ(npc_morning_message(row.kind, row.state), row.message);
    // Without the event's control record the state is 5.
    service_table_pointers().morning_event = nullptr;
    EXPECT_EQ(npc_morning_state(), 5);
}

TEST(NpcReveller, TheClassesAndTheirMessages) {
    const struct {
        int h, m, s;
        int32_t cls;
    } rows[] = {{22, 59, 59, 5}, {23, 0, 0, 5},  {23, 0, 1, 0},  {23, 30, 0, 0}, {23, 30, 1, 1},
                {23, 50, 1, 2},  {23, 55, 1, 3}, {23, 59, 1, 4}, {0, 0, 5, 5},   {12, 0, 0, 5}};
    for (const auto& row : rows)
        EXPECT_EQ(npc_reveller_class(row.h * 3600 + row.m * 60 + row.s), row.cls) << row.h << ":" << row.m;
    EXPECT_EQ(npc_reveller_message(0, 5), 7528 + 17);
    EXPECT_EQ(npc_reveller_message(3, 2), 7570 + 8);
    EXPECT_EQ(npc_reveller_message(5, 0), 7612);
}

TEST(NpcDayVisitor, AVisitorMadeAgainAfterItsTalkLeavesAtOnce) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    common_data.rt.visitor_flags = 0;
    world.start();
    Actor* v = world.make(0xD077, 255, 1, 1, 5, 5);
    ASSERT_NE(v, nullptr);
    world.frames(2);
    ASSERT_EQ(m_actor_find_name(&world.play()->actors, 0xD077, kPartVillagers), v);
    EXPECT_EQ(npc_of(v)->talk_process, 4);
    ASSERT_NE(npc_of(v)->talk_start, nullptr);
    npc_of(v)->talk_start(v, world.play());
    EXPECT_EQ(common_data.rt.visitor_flags & kDayVisitorTalked, kDayVisitorTalked);
    world.delete_actors();
    world.start();
    world.make(0xD077, 255, 1, 1, 5, 5);
    world.frames(2);
    EXPECT_EQ(m_actor_find_name(&world.play()->actors, 0xD077, kPartVillagers), nullptr);
    EXPECT_EQ(npc_day_visitor_message(2, false), 12835);
    EXPECT_EQ(npc_day_visitor_message(2, true), 12836);
}

// The shrine event table as a script of rows: each row asked for is logged and gives its member
// the script state 0 (nothing) and the talk kind of the row's table.
struct FakeHouseControl {
    static inline std::vector<std::pair<uint16_t, int32_t>> rows;
    shrine_event_service_table table{};
    shrine_event_service_table* saved = service_table_pointers().shrine_event;
    FakeHouseControl() {
        rows.clear();
        table.think_select = [](Actor* actor) -> int32_t {
            const int32_t row = npc_event_of(actor)->shrine.think_index;
            rows.push_back({actor->name_id, row});
            npc_group_member_set(actor, 0, 7, static_cast<uint8_t>(row + 1));
            return row == 0 ? 2 : 1;
        };
        table.place_villager = [](Actor*) -> int32_t { return 3; };
        service_table_pointers().shrine_event = &table;
    }
    ~FakeHouseControl() { service_table_pointers().shrine_event = saved; }
};

TEST(NpcGroup, TheServiceGivesTheRowsAndMembersLeaveWhenTheSlotSaysItIsOver) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    RealDemoAndEvents real;
    EventNeighbourFakes lib;
    FakeHouseControl control;
    world.start();
    Actor* leader = world.make(0xD058, 255, 1, 1, 5, 5);
    Actor* member = world.make(0xD059, 255, 1, 1, 7, 5);
    ASSERT_NE(leader, nullptr);
    ASSERT_NE(member, nullptr);
    NpcGroupSlot* slot = npc_group_slot();
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->setup, 0); // newly opened
    // Seen 1,250 ahead (beyond the culling distance 800 plus the box's 350, within 1,000 plus
    // 350), the leader is out of view and a member is not.
    const Vec3f ahead{0.0f, 0.0f, 1250.0f};
    EXPECT_EQ(m_actor_in_view(leader, &ahead, 1.0f), 0);
    EXPECT_EQ(m_actor_in_view(member, &ahead, 1.0f), 1);
    world.frames(3);
    // Start: the leader takes row 0 (a call-out), the others row 1 (a type-7 talk).
    auto rows = FakeHouseControl::rows;
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::pair<uint16_t, int32_t>>{{0xD058, 0}, {0xD059, 1}}));
    EXPECT_EQ(npc_event_of(leader)->value, 7);
    EXPECT_EQ(npc_event_of(leader)->next_row, 1);
    EXPECT_NE(npc_of(leader)->talk_request, &npc_event_nothing);
    EXPECT_EQ(npc_base(&npc_event_of(member)->npc)->shape_angle.y, static_cast<int16_t>(0x8000));
    // The show is over: every member but the leader leaves once and marks its bit.
    slot->setup = 2;
    world.frames(2);
    EXPECT_EQ(m_actor_find_name(&world.play()->actors, 0xD059, kPartVillagers), nullptr);
    EXPECT_EQ(m_actor_find_name(&world.play()->actors, 0xD058, kPartVillagers), leader);
    EXPECT_EQ(slot->bits_a, 1u << ((0xD059 + 8) & 31));
}

} // namespace

namespace {

TEST(NpcSpectators, MembersTakeTheirPlacesFacingsAndMessagesAndDrawTheirSteps) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    ScriptedRandom random;
    world.start();
    Actor* v = world.make(0xD034, 255, 1, 1, 5, 5);
    ASSERT_NE(v, nullptr);
    world.frames(2);
    NpcEventActor* e = npc_event_of(v);
    EXPECT_EQ(e->member, 2);
    EXPECT_EQ(e->npc.hidden, 0);
    EXPECT_EQ(v->shape_angle.y, static_cast<int16_t>(0xE000));
    EXPECT_EQ(e->npc.override_21, 72);
    EXPECT_EQ(e->npc.flags, 311u);
    // Kind k's base + 3 x member.
    EXPECT_EQ(npc_spectator_message(npc_spectators_group, 0, 2), 6445 + 6);
    EXPECT_EQ(npc_spectator_message(npc_spectators_group, 5, 3), 6505 + 9);
    EXPECT_EQ(npc_spectator_message(npc_onlookers_group, 2, 1), 15419 + 3);
    // Even members stand or cheer, odd ones stand or pose.
    const struct {
        int member;
        float draw;
        uint8_t step;
    } rows[] = {{0, 0.2f, 0}, {0, 0.7f, 1}, {1, 0.2f, 0}, {1, 0.7f, 2}, {2, 0.9f, 1}, {3, 0.9f, 2}};
    for (const auto& row : rows) {
        e->member = row.member;
        random.queue({row.draw});
        EXPECT_EQ(npc_spectator_next_step(e), row.step) << row.member << " " << row.draw;
    }
}

} // namespace

namespace {

TEST(NpcFireworksWatchers, TheyCheerOrPoseOnlyWhileTheFireworksDrawAttention) {
    const struct {
        int member;
        uint8_t last;
        bool attention;
        uint8_t next;
    } rows[] = {{0, 0, true, 1}, {1, 0, true, 2}, {0, 1, true, 2},  {1, 1, true, 3},
                {2, 3, true, 1}, {3, 2, true, 2}, {1, 1, false, 1}, {0, 2, false, 1}};
    for (const auto& row : rows)
        EXPECT_EQ(npc_fireworks_next_step(row.member, row.last, row.attention), row.next)
            << row.member << " " << int(row.last) << " " << row.attention;
    EXPECT_EQ(npc_fireworks_message(2, 3), 5699 + 9);
    EXPECT_EQ(npc_fireworks_message(0, 0), 5714);
}

// A burst of the fireworks draws the villagers' attention (current from the next frame on).
void post_fireworks(NpcEventActor* e) {
    const Vec3f at = npc_base(&e->npc)->world.pos;
    service_table_pointers().npc->post_attention(1, nullptr, &at);
}

// A cheer keeps one continuous sound going at the member (a level sound, started each frame of
// the cheer), never a string of one-shot sounds: the spectators and fireworks watchers draw theirs
// from 47, 49, 50 and 51 as the cheer begins, a reveller has its member's.
TEST(NpcCheer, ACheeringMemberKeepsOneContinuousSound) {
    const auto ended_with = [](std::vector<float> draws) {
        return [draws](VillagerWorld&, ScriptedRandom& random, NpcEventActor* e) {
            e->npc.action_state = kNpcNone; // its step is over: the think chooses the next
            random.clear();
            for (float d : draws) random.queue_repeat(d, 1);
        };
    };
    const struct {
        uint16_t name_id;
        const char* what;
        std::function<void(VillagerWorld&, ScriptedRandom&, NpcEventActor*)> to_cheer;
        uint8_t cheer_step;
        int sound;
        bool fireworks; // the fireworks keep drawing attention
    } rows[] = {
        // Member 0 of the spectators: next step cheer (draw 0.9), 2 loops, the 4th sound.
        {0xD032, "spectator", ended_with({0.9f, 0.0f, 0.8f}), 1, 51, false},
        // Member 0 of the fireworks watchers after a stand, the fireworks drawing attention: cheer,
        // 3 loops, the 2nd sound.
        {0xD028, "fireworks watcher",
         [](VillagerWorld& w, ScriptedRandom& random, NpcEventActor* e) {
             post_fireworks(e);
             w.frame(); // the controller makes the attention current
             e->step = 1;
             e->npc.action_state = kNpcNone;
             random.clear();
             random.queue({0.0f, 0.3f});
         },
         2, 49, true},
        // Member 1 of the revellers at midnight: its member's sound.
        {0xD046, "reveller",
         [](VillagerWorld& w, ScriptedRandom&, NpcEventActor* e) {
             w.frames(400);
             set_game_now(rtc_at(2026, 12, 31, 23, 59, 55));
             w.frames(2);
             set_game_now(rtc_at(2027, 1, 1, 0, 0, 0));
             for (int i = 0; i < 600 && e->step != 7; i++) w.frame();
         },
         7, 49, false},
    };
    for (const auto& row : rows) {
        FakeNeighbours fakes;
        VillagerWorld world(fakes);
        ScriptedRandom random(7);
        set_game_now(rtc_at(2026, 12, 31, 23, 59, 30));
        world.start();
        Actor* v = world.make(row.name_id, 255, 1, 1, 5, 5);
        ASSERT_NE(v, nullptr) << row.what;
        NpcEventActor* e = npc_event_of(v);
        world.frames(2);
        row.to_cheer(world, random, e);
        fakes.log.clear();
        int cheering = 0;
        for (int i = 0; i < 5; i++) {
            if (row.fireworks) post_fireworks(e);
            world.frame();
            if (e->step == row.cheer_step) cheering++;
        }
        ASSERT_EQ(cheering, 5) << row.what;
        const std::string level = "Vx_SourceLevelStart(" + std::to_string(row.sound) + ",";
        EXPECT_EQ(fakes.log.starting(level).size(), 5u) << row.what;
        EXPECT_EQ(fakes.log.starting("Vx_SourceLevelStart(").size(), 5u) << row.what;
        for (int one_shot : {47, 49, 50, 51})
            EXPECT_TRUE(fakes.log.starting("Vx_SourceSeStart(" + std::to_string(one_shot) + ",").empty())
                << row.what << " " << one_shot;
    }
}

TEST(NpcLoneSpectator, ItTurnsToTheFrontAndNeverChats) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    world.start();
    Actor* v = world.make(0xD086, 255, 1, 1, 5, 5);
    ASSERT_NE(v, nullptr);
    v->shape_angle.y = v->world.angle.y = 0x3000;
    world.frames(150); // the stand's loop ends, then it turns back
    EXPECT_EQ(v->shape_angle.y, 0);
    EXPECT_EQ(npc_of(v)->chat_cooldown, -1.0f);
    EXPECT_EQ(v->collision.weight, 254);
}

} // namespace

namespace {

TEST(NpcStroller, ItPausesSometimesWalksOnWhenTheNewFacingIsNearAndStaysNearItsStart) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    ScriptedRandom random;
    world.start();
    Actor* v = world.make(0xD027, 255, 1, 1, 5, 5);
    ASSERT_NE(v, nullptr);
    world.frames(2);
    NpcEventActor* e = npc_event_of(v);
    EXPECT_EQ(e->npc.hidden, 0);
    const NpcStroller& s = *reinterpret_cast<const NpcStroller*>(e->steps_data);
    v->shape_angle.y = 0;
    e->npc.blocked = 0;
    const struct {
        float pause_draw, facing_draw;
        bool attention;
        uint8_t step;
    } rows[] = {{0.04f, 0, false, 2},
                {0.06f, 0.1f, false, 1},
                {0.29f, 0, true, 2},
                {0.31f, 0.5f, true, 0},
                {0.9f, 0.95f, false, 1}};
    for (const auto& row : rows) {
        random.queue({row.pause_draw});
        if (row.step != 2) random.queue({row.facing_draw}); // a pause draws no facing
        int16_t facing = 0;
        EXPECT_EQ(npc_stroller_next(e, s, row.attention, &facing), row.step) << row.pause_draw;
    }
    // Farther than 100 from its start it is set back onto the circle.
    v->world.pos = {v->home.pos.x + 150.0f, v->world.pos.y, v->home.pos.z};
    npc_stroller_keep_near(e);
    EXPECT_NEAR(v->world.pos.x - v->home.pos.x, 100.0f, 0.01f);
}

} // namespace

namespace {

// The pending record as the travelling villager's settling leaves it: id, seen bits, date.
void pend_visitor(const RtcDateTime& date) {
    std::memset(common_data.save.pending, 0, 12);
    const uint16_t id = 0xE001;
    std::memcpy(common_data.save.pending, &id, 2);
    std::memcpy(common_data.save.pending + 4, &date, sizeof date);
}
uint16_t pending_seen_word() {
    uint16_t v = 0;
    std::memcpy(&v, common_data.save.pending + 2, 2);
    return v;
}

TEST(NpcDayVisitor, ItTellsTheDaysSinceThePendingDateAndMarksThePlayerItTalkedWith) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    common_data.rt.visitor_flags = 0;
    set_game_now(rtc_at(2026, 5, 20, 10, 0, 0));
    world.start();
    Actor* v = world.make(0xD077, 255, 1, 1, 5, 5);
    ASSERT_NE(v, nullptr);
    world.frames(2);
    // Days from the stored date to today, in one or two digits (at most 99).
    const struct {
        RtcDateTime date;
        const char* word;
    } rows[] = {{rtc_at(2026, 5, 20, 8, 0, 0), "0"},
                {rtc_at(2026, 5, 13, 10, 0, 0), "7"},
                {rtc_at(2026, 5, 8, 10, 0, 0), "12"},
                {rtc_at(2025, 12, 21, 10, 0, 0), "99"}};
    for (const auto& row : rows) {
        pend_visitor(row.date);
        fakes.demo_start = nullptr;
        npc_of(v)->talk_request(v, world.play());
        ASSERT_NE(fakes.demo_start, nullptr);
        fakes.demo_start(v, world.play());
        EXPECT_EQ(fakes.insert_words[0], row.word) << row.word;
    }
    // The talk marks the current player's bit in the pending record, and only that bit.
    pend_visitor(rtc_at(2026, 5, 8, 10, 0, 0));
    common_data.rt.player_no = 2;
    npc_of(v)->talk_start(v, world.play());
    EXPECT_EQ(pending_seen_word(), 1u << 2);
    common_data.rt.player_no = 0;
    npc_of(v)->talk_start(v, world.play());
    EXPECT_EQ(pending_seen_word(), (1u << 2) | 1u);
    common_data.rt.player_no = 0;
    common_data.rt.visitor_flags = 0;
    std::memset(common_data.save.pending, 0, 12);
}

TEST(NpcReveller, OddMembersStandFacingHomeAndEvenOnesStandWalkOrTurnByTheDraws) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    ScriptedRandom random;
    set_game_now(rtc_at(2026, 12, 31, 12, 0, 0));
    world.start();
    Actor* v = world.make(0xD045, 255, 1, 1, 5, 5);
    ASSERT_NE(v, nullptr);
    world.frames(2);
    NpcEventActor* e = npc_event_of(v);
    const struct {
        int member;
        std::vector<float> draws; // stand draw (even only), then facing or loops
        uint8_t blocked;
        uint8_t step;
        int32_t loops;  // for a stand
        int32_t facing; // the target facing for a walk or turn, -1 unchecked
    } rows[] = {
        {1, {0.9f}, 0, 0, 3, -1},                                 // odd: stands, loops 2 + 1
        {3, {0.1f}, 0, 0, 2, -1},                                 // odd: stands, loops 2 + 0
        {0, {0.49f, 0.6f}, 0, 0, 3, -1},                          // even, under 0.5: stands
        {2, {0.7f, 0.125f}, 0, 1, 0, 0x2000},                     // within 0x6000: walks at once
        {0, {0.5f, 0.375f}, 0, 1, 0, 0x6000},                     // 0x6000 away: still walks
        {0, {0.5f, 0.4f}, 0, 2, 0, 0x6666},                       // farther: turns first
        {0, {0.7f, 0.5f}, 0, 2, 0, static_cast<int16_t>(0x8000)}, // behind: turns first
        {0, {0.7f, 0.8f}, 0, 1, 0, static_cast<int16_t>(0xCCCC)}, // -0x3334: walks
        {2, {0.7f, 0.125f}, 1, 2, 0, 0x2000},                     // blocked: turns first
    };
    for (const auto& row : rows) {
        v->shape_angle.y = 0;
        e->home_facing = 0x1234;
        e->member = row.member;
        e->npc.blocked = row.blocked;
        for (float d : row.draws) random.queue({d});
        EXPECT_EQ(npc_reveller_choose(e), row.step) << row.member << " " << row.draws[0];
        if (row.step == 0) {
            EXPECT_EQ(e->loops, row.loops);
            if (row.member & 1) {
                EXPECT_EQ(e->npc.target_facing, 0x1234);
            }
        } else {
            EXPECT_EQ(e->npc.target_facing, static_cast<int16_t>(row.facing));
        }
    }
    e->npc.blocked = 0;
}

TEST(NpcReveller, AnEvenMemberWandersWithinSixtyOfItsSpotThenFacesTheFrontInTheLastMinute) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    ScriptedRandom random(7);
    set_game_now(rtc_at(2026, 12, 31, 12, 0, 0));
    world.start();
    Actor* v = world.make(0xD045, 255, 1, 1, 5, 5);
    ASSERT_NE(v, nullptr);
    NpcEventActor* e = npc_event_of(v);
    float farthest = 0.0f;
    bool walked = false;
    for (int i = 0; i < 900; i++) {
        world.frame();
        const float dx = v->world.pos.x - v->home.pos.x, dz = v->world.pos.z - v->home.pos.z;
        farthest = std::max(farthest, std::sqrt(dx * dx + dz * dz));
        walked = walked || e->step == 1;
    }
    EXPECT_TRUE(walked);
    EXPECT_GT(farthest, 5.0f);
    EXPECT_LE(farthest, 60.01f);
    // In the last minute the next step is the turn to the front, then the wait for midnight.
    set_game_now(rtc_at(2026, 12, 31, 23, 59, 30));
    world.frames(400);
    EXPECT_EQ(e->time_class, 4);
    EXPECT_EQ(e->step, 4);
    EXPECT_EQ(v->shape_angle.y, 0);
}

// At midnight the reveller cheers: the cracker burst of its first cheer, made through the real
// effect controller at priority 1 for the reveller, holds a slot and throws its pieces in its 4th
// frame, which draw.
TEST(NpcReveller, TheMidnightCrackerBurstTakesItsSlotAndThrowsItsPieces) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    ScriptedRandom random(7);
    set_game_now(rtc_at(2026, 12, 31, 23, 59, 30));
    world.start();
    Actor* v = world.make(0xD045, 255, 1, 1, 5, 5);
    ASSERT_NE(v, nullptr);
    NpcEventActor* e = npc_event_of(v);
    world.frames(400);
    ASSERT_EQ(e->step, 4);
    EffectController fx(world.play());
    // The player watches from beside the reveller (nearer than the burst's cull distance).
    world.player()->world.pos = {v->world.pos.x + 40.0f, v->world.pos.y, v->world.pos.z};
    set_game_now(rtc_at(2026, 12, 31, 23, 59, 55));
    world.frames(2);
    set_game_now(rtc_at(2027, 1, 1, 0, 0, 0));
    effect_instance* burst = nullptr;
    for (int i = 0; i < 60 && burst == nullptr; i++) {
        world.frame();
        burst = fx.first(88);
    }
    ASSERT_NE(burst, nullptr);
    EXPECT_EQ(e->step, 6);
    EXPECT_EQ(EffectController::slot_priority(burst), 1);
    EXPECT_EQ(burst->argument, 0xD045);
    // The pieces fly in its 4th frame: three tapes and twenty confetti.
    fx.move(3);
    EXPECT_TRUE(fx.live(87).empty());
    fx.move(1);
    EXPECT_EQ(fx.live(87).size(), 3u);
    EXPECT_EQ(fx.live(89).size(), 20u);
    EXPECT_FALSE(fx.draw().empty());
}

// The shrine event control's own records: a row's wait value and walk state become the member's
// script state and value, its next value the row a run pushed off its point returns to, and its
// end value the talk it offers.
TEST(NpcGroup, RowsComeFromTheShrineEventControlsRecords) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    RealDemoAndEvents real;
    EventNeighbourFakes lib;
    ShrineEventControl control{};
    shrine_event_ct(&control.actor, world.play());
    world.start();
    Actor* member = world.make(0xD059, 255, 1, 1, 7, 5);
    ASSERT_NE(member, nullptr);
    world.frames(2);
    NpcEventActor* e = npc_event_of(member);
    // Record 6 {wait 8, stand with animation 5 and walk state 120, end 1, talk kind 1, next 7}.
    npc_group_set_row(e, world.play(), 6);
    EXPECT_EQ(e->script_row, 6);
    EXPECT_EQ(e->script_state, 8);
    EXPECT_EQ(e->value, 120);
    EXPECT_EQ(e->next_row, 7);
    EXPECT_EQ(e->shrine.talk_kind, 1);
    EXPECT_EQ(e->npc.animation, 5);
    const NpcActorProc talk = npc_of(member)->talk_request;
    EXPECT_NE(talk, &npc_event_nothing);
    // Record 45 {wait 0, end 2, next 29}: a call-out; record 9 {wait 9, run, end 0, next 8}: no
    // talk, and a run pushed off its point goes back to the turn of row 8.
    npc_group_set_row(e, world.play(), 45);
    EXPECT_EQ(e->script_state, 0);
    EXPECT_EQ(e->next_row, 29);
    EXPECT_NE(npc_of(member)->talk_request, &npc_event_nothing);
    EXPECT_NE(npc_of(member)->talk_request, talk);
    npc_group_set_row(e, world.play(), 9);
    EXPECT_EQ(e->script_state, 9);
    EXPECT_EQ(e->next_row, 8);
    EXPECT_EQ(npc_of(member)->talk_request, &npc_event_nothing);
    // Without the control's table the member stands with no talk (its state stays as it was).
    shrine_event_dt(&control.actor, world.play());
    npc_group_set_row(e, world.play(), 6);
    EXPECT_EQ(e->script_state, 9);
    EXPECT_EQ(npc_of(member)->talk_request, &npc_event_nothing);
}

// The shrine event table as a table of rows: each asked row is logged and gives its member the
// row's script state, value, next row and point; rows without an entry give state 0. As the
// control's records do, a turn row (state 4) orders the turn and a run row (state 9) the run to
// the point.
struct RowSpec {
    uint8_t state, value, next;
    int16_t dx, dz; // the point from the member's spawn point
};
struct FakeRowTable {
    static inline std::vector<std::pair<uint16_t, int32_t>> asked;
    static inline std::map<int32_t, RowSpec> rows;
    static inline std::map<uint16_t, Vec3f> spawn;
    shrine_event_service_table table{};
    shrine_event_service_table* saved = service_table_pointers().shrine_event;
    FakeRowTable() {
        asked.clear();
        rows.clear();
        spawn.clear();
        table.think_select = [](Actor* actor) -> int32_t {
            const int32_t row = npc_event_of(actor)->shrine.think_index;
            asked.push_back({actor->name_id, row});
            const auto it = rows.find(row);
            const RowSpec r = it != rows.end() ? it->second : RowSpec{0, 0, static_cast<uint8_t>(row + 1), 0, 0};
            npc_group_member_set(actor, r.state, r.value, r.next);
            if (spawn.count(actor->name_id) == 0) spawn[actor->name_id] = actor->home.pos;
            const Vec3f& at = spawn[actor->name_id];
            const auto x = static_cast<int16_t>(at.x + r.dx), z = static_cast<int16_t>(at.z + r.dz);
            npc_group_member_point(actor, x, z);
            if (r.state == 4 || r.state == 9) {
                npc_request_argument arg{};
                arg.x = x;
                arg.z = z;
                npc_request_action(&npc_event_of(actor)->npc, 4, r.state == 4 ? kNpcActTurn : kNpcActRun, 3, &arg);
            }
            return 0;
        };
        table.place_villager = [](Actor*) -> int32_t { return 0; };
        service_table_pointers().shrine_event = &table;
    }
    ~FakeRowTable() { service_table_pointers().shrine_event = saved; }
    static bool was_asked(uint16_t name_id, int32_t row) {
        return std::find(asked.begin(), asked.end(), std::make_pair(name_id, row)) != asked.end();
    }
};

struct GroupStage {
    FakeNeighbours fakes;
    VillagerWorld world{fakes};
    RealDemoAndEvents real;
    EventNeighbourFakes lib;
    FakeRowTable rows;
    Actor* leader = nullptr;
    Actor* member = nullptr;
    GroupStage() {
        world.start();
        leader = world.make(0xD058, 255, 1, 1, 5, 5);
        member = world.make(0xD059, 255, 1, 1, 8, 5);
        world.frames(3);
    }
    NpcGroupSlot* slot() { return npc_group_slot(); }
    void set_row(Actor* a, int32_t row) { npc_group_set_row(npc_event_of(a), world.play(), static_cast<uint8_t>(row)); }
};

TEST(NpcGroup, TheLeaderWaitsForTheStartThenTurnsToItsRowsPoint) {
    GroupStage g;
    ASSERT_NE(g.leader, nullptr);
    ASSERT_NE(g.slot(), nullptr);
    FakeRowTable::rows[50] = {2, 0, 51, 0, 0};
    FakeRowTable::rows[4] = {4, 0, 5, 100, 0}; // a point to the east: facing 0x4000
    g.set_row(g.leader, 50);
    g.world.frames(5);
    EXPECT_FALSE(FakeRowTable::was_asked(0xD058, 4)); // no start, no landmark in this town
    g.slot()->setup = 1;
    g.slot()->facing = 9;
    g.world.frame();
    EXPECT_TRUE(FakeRowTable::was_asked(0xD058, 4));
    EXPECT_EQ(g.slot()->facing, 0);
    EXPECT_EQ(npc_event_of(g.leader)->script_state, 4);
    g.world.frames(60);
    EXPECT_EQ(g.leader->shape_angle.y, 0x4000);
    EXPECT_TRUE(FakeRowTable::was_asked(0xD058, 5)); // the turn done, the next row
}

// Once released a member goes on with the row after its own; the record's next value (60 here)
// is no row to go on with.
TEST(NpcGroup, RowBitsLetTheMembersGoOnAndRow28WithTheSignJumpsTo43) {
    GroupStage g;
    ASSERT_NE(g.member, nullptr);
    const struct {
        bool leader; // 0xD058 even, 0xD059 odd
        int32_t row;
        uint16_t bit;
        bool sign_4000;
        int32_t next;
    } cases[] = {{true, 3, 0x1, false, 4},    {false, 3, 0x2, false, 4},   {true, 13, 0x8, false, 14},
                 {false, 13, 0x4, false, 14}, {true, 28, 0x20, false, 29}, {false, 28, 0x10, false, 29},
                 {true, 28, 0x20, true, 43}};
    for (const auto& c : cases) {
        Actor* a = c.leader ? g.leader : g.member;
        FakeRowTable::rows[c.row] = {5, 0, 60, 0, 0};
        FakeRowTable::asked.clear();
        g.slot()->bits_b = 0;
        g.slot()->bits_a = c.sign_4000 ? 0x4000u : 0u;
        g.set_row(a, c.row);
        // The other member's bit does not release it.
        g.slot()->bits_b = static_cast<uint16_t>(0x3F & ~c.bit);
        g.world.frames(2);
        EXPECT_EQ(FakeRowTable::asked.size(), 1u) << c.row << " " << c.leader;
        g.slot()->bits_b |= c.bit;
        g.world.frame();
        EXPECT_TRUE(FakeRowTable::was_asked(a->name_id, c.next)) << c.row << " " << c.leader;
        EXPECT_EQ(g.slot()->bits_b & c.bit, 0u);
        EXPECT_EQ(g.slot()->bits_a & 0x4000u, 0u);
    }
}

TEST(NpcGroup, ThePlayersAction74AndTheSlotsSignWordMoveTheScript) {
    GroupStage g;
    ASSERT_NE(g.member, nullptr);
    // 16: nothing until the player is in action 74; on while its status flag is clear.
    FakeRowTable::rows[70] = {16, 0, 71, 0, 0};
    g.set_row(g.member, 70);
    g.fakes.player_action = 7;
    g.fakes.player_status = 0x80;
    g.world.frames(2);
    EXPECT_FALSE(FakeRowTable::was_asked(0xD059, 71));
    g.fakes.player_action = 74;
    g.fakes.player_status = 0;
    {
        // The request for action 74 reaches no player here: this world's player is a bare actor.
        ActorList& players = g.world.play()->actors.lists[kPartPlayer];
        Actor* head = players.head;
        players.head = nullptr;
        g.world.frames(2);
        players.head = head;
    }
    EXPECT_FALSE(FakeRowTable::was_asked(0xD059, 71));
    g.fakes.player_status = 0x80;
    g.world.frame();
    EXPECT_TRUE(FakeRowTable::was_asked(0xD059, 71));
    EXPECT_EQ(g.slot()->bits_a & 0x8000u, 0x8000u);
    // 17: waits while the bit word is negative, then signs it and clears its own bit: row 10.
    FakeRowTable::rows[72] = {17, 0, 73, 0, 0};
    const uint16_t own = 1u << ((0xD059 + 8) & 31);
    g.slot()->bits_a = 0x8000u;
    g.slot()->bits_b = own | 0x1;
    g.set_row(g.member, 72);
    g.world.frames(2);
    EXPECT_FALSE(FakeRowTable::was_asked(0xD059, 10));
    g.slot()->bits_a = 0;
    g.world.frame();
    EXPECT_TRUE(FakeRowTable::was_asked(0xD059, 10));
    EXPECT_EQ(g.slot()->bits_a, 0x4000u);
    EXPECT_EQ(g.slot()->bits_b, 0x1u);
}

// A row of script state 7 throws a coin when frame 33 of the member's animation passes: made
// through the real effect controller at priority 1 for the member, it holds a slot, flies and
// draws.
TEST(NpcGroup, TheCoinOfState7TakesItsSlotFliesAndDraws) {
    GroupStage g;
    ASSERT_NE(g.member, nullptr);
    EffectController fx(g.world.play());
    FakeRowTable::rows[80] = {7, 0, 81, 0, 0};
    g.set_row(g.member, 80);
    effect_instance* coin = nullptr;
    for (int f = 0; f < 120 && coin == nullptr; f++) {
        g.world.frame();
        coin = fx.first(118);
    }
    ASSERT_NE(coin, nullptr);
    EXPECT_EQ(npc_event_of(g.member)->npc.frame, 33);
    EXPECT_EQ(EffectController::slot_priority(coin), 1);
    EXPECT_EQ(coin->argument, 0xD059);
    const Vec3f thrown = coin->pos;
    fx.move(1);
    EXPECT_EQ(fx.first(118), coin);
    EXPECT_NE(coin->pos.y, thrown.y);
    EXPECT_FALSE(fx.draw().empty());
}

TEST(NpcGroup, ARunEndsOnItsPointOrWalksBackAndTakesTheRowAgain) {
    GroupStage g;
    ASSERT_NE(g.member, nullptr);
    NpcEventActor* e = npc_event_of(g.member);
    FakeRowTable::rows[20] = {9, 0, 21, 80, 0};
    FakeRowTable::rows[29] = {4, 0, 29, 0, 40};
    FakeRowTable::rows[30] = {9, 0, 29, 0, 40}; // pushed off, back to the turn before the run
    FakeRowTable::rows[33] = {10, 0, 33, 0, 40};
    // Running to the row's point: there, the next row and collision weight 255.
    g.set_row(g.member, 20);
    const int16_t x = e->point_x, z = e->point_z; // the next row sets its own point
    for (int i = 0; i < 200 && !FakeRowTable::was_asked(0xD059, 21); i++) g.world.frame();
    ASSERT_TRUE(FakeRowTable::was_asked(0xD059, 21));
    EXPECT_LE(npc_distance_sq(&e->npc, x, z), kNpcGroupSettledSq);
    EXPECT_EQ(g.member->collision.weight, 255);
    // A run that ended off its point: row 33 walks back, then the row its record names (29).
    g.set_row(g.member, 30);
    e->npc.request_priority = 0;
    e->npc.action_kind = kNpcActRun;
    e->npc.action_state = kNpcNone;
    FakeRowTable::asked.clear();
    g.world.frame();
    ASSERT_TRUE(FakeRowTable::was_asked(0xD059, 33));
    EXPECT_EQ(e->return_row, 29);
    EXPECT_EQ(e->script_state, 10);
    FakeRowTable::asked.clear();
    for (int i = 0; i < 300 && !FakeRowTable::was_asked(0xD059, 29); i++) g.world.frame();
    EXPECT_TRUE(FakeRowTable::was_asked(0xD059, 29));
    EXPECT_EQ(e->script_row, 29);
    EXPECT_LE(npc_distance_sq(&e->npc, e->point_x, e->point_z), kNpcGroupSettledSq); // row 29's point
}

} // namespace

namespace {

// The performing group with the real shrine event control: the leader (0xD058) and a member
// (0xD059) made at units (5, 5) and (8, 5) of block (1, 1); the control's steps run when asked.
// With `landmark`, the landmark's marker stands in block (1, 1) at unit (3, 5): its front is
// (780, 860) on the ground.
struct ShrineGroupStage {
    FakeNeighbours fakes;
    VillagerWorld world{fakes};
    ScriptedMessages messages{fakes};
    RealDemoAndEvents real;
    EventNeighbourFakes lib;
    ShrineEventControl control{};
    Actor* leader = nullptr;
    Actor* member = nullptr;
    explicit ShrineGroupStage(bool landmark = false) {
        use_fresh_player(0);
        messages.install();
        mMsg_reset(mMsg_get_window());
        if (landmark) {
            field_town_kind_flags[1 + 7 * 1] |= 4;
            world.field.item(16 + 3, 16 + 5, 0x5825);
        }
        shrine_event_ct(&control.actor, world.play());
        world.start();
        leader = world.make(0xD058, 255, 1, 1, 5, 5);
        member = world.make(0xD059, 255, 1, 1, 8, 5);
        world.frames(4);
    }
    ~ShrineGroupStage() {
        demo_record.running = {};
        if (service_table_pointers().shrine_event != nullptr) shrine_event_dt(&control.actor, world.play());
        std::fill(std::begin(field_town_kind_flags), std::end(field_town_kind_flags), 0u);
    }
    ShrineEventSlot* slot() { return shrine_event_slot(); }
    void control_frame() { shrine_event_move(&control.actor, world.play()); }
    void set_row(Actor* a, int32_t row) { npc_group_set_row(npc_event_of(a), world.play(), static_cast<uint8_t>(row)); }
};

// The leader's start at the landmark prepares the slot the control reads: the spot is the
// landmark's front, the set-up word 1, the facing index 0; the control then stands 20 to the east
// and 40 to the south of the spot, and the other member leaves its wait for row 27 (turned, it waits at 28).
TEST(NpcShrineGroup, TheLeaderWritesTheSpotWhereTheShrineControlStands) {
    for (bool landmark : {false, true}) {
        SCOPED_TRACE(landmark);
        ShrineGroupStage g(landmark);
        ASSERT_NE(g.leader, nullptr);
        ASSERT_NE(g.member, nullptr);
        ASSERT_NE(g.slot(), nullptr);
        g.world.frames(2);
        g.control_frame();
        if (!landmark) {
            EXPECT_EQ(g.slot()->setup, 0);
            EXPECT_EQ(npc_event_of(g.leader)->script_row, 0);
            EXPECT_EQ(npc_event_of(g.member)->script_row, 1);
            EXPECT_EQ(g.control.step, 0);
            continue;
        }
        EXPECT_EQ(g.slot()->setup, 1);
        EXPECT_EQ(g.slot()->x, 780);
        EXPECT_EQ(g.slot()->z, 860);
        EXPECT_EQ(g.slot()->y, 0);
        EXPECT_EQ(g.slot()->facing, 0);
        EXPECT_EQ(npc_event_of(g.leader)->script_row, 4);
        // Row 27 turned it to the north (it already faced so): it waits at row 28 for the leader.
        EXPECT_EQ(npc_event_of(g.member)->script_row, 28);
        EXPECT_EQ(g.control.step, 1);
        EXPECT_FLOAT_EQ(g.control.actor.world.pos.x, 800.0f);
        EXPECT_FLOAT_EQ(g.control.actor.world.pos.y, 0.0f);
        EXPECT_FLOAT_EQ(g.control.actor.world.pos.z, 900.0f);
    }
}

// The serve bit is one word for both: the member's row 41 sets it once the player is in action
// 74 and the control starts its offering; the member's row 42 waits while it is set and goes on
// (bit 0x4000, its own bit B cleared, row 10) once the control's offering has cleared it. The
// member byte of row 32 is the facing index the control's talks read.
TEST(NpcShrineGroup, TheServeBitAndTheFacingIndexAreTheControlsWords) {
    ShrineGroupStage g;
    ASSERT_NE(g.member, nullptr);
    ASSERT_NE(g.slot(), nullptr);
    g.slot()->setup = 1;
    g.control_frame();
    ASSERT_EQ(g.control.step, 1);
    g.fakes.player_action = 74;
    g.fakes.player_status = 0x80;
    g.set_row(g.member, 41);
    g.world.frame();
    EXPECT_EQ(g.slot()->bits_a & kShrineServeBit, kShrineServeBit);
    g.control_frame();
    EXPECT_EQ(g.control.step, 2);

    const uint16_t own = 1u << ((0xD059 + 8) & 31);
    g.slot()->bits_b = own | 0x1;
    g.set_row(g.member, 42);
    // The offering: no money, so 4398 and the walk to the offering spot.
    demo_record.running.actor = &g.control.actor;
    demo_record.running.type = 8;
    g.control_frame();
    EXPECT_EQ(g.control.step, 4);
    demo_record.running = {};
    g.control_frame();
    EXPECT_EQ(g.control.step, 5);
    g.fakes.player_action = 88;
    g.control_frame();
    EXPECT_EQ(g.control.step, 6);
    g.world.frames(2);
    EXPECT_EQ(npc_event_of(g.member)->script_row, 42);
    EXPECT_EQ(g.slot()->bits_a & 0x4000u, 0u);
    g.fakes.player_action = 74;
    g.control_frame();
    EXPECT_EQ(g.control.step, 1);
    g.world.frame();
    EXPECT_EQ(npc_event_of(g.member)->script_row, 10);
    EXPECT_EQ(g.slot()->bits_a, 0x4000u);
    // Its own bit B cleared; row 10's record (procedure 6 at index 10) sets 16 << 1.
    EXPECT_EQ(g.slot()->bits_b, 0x1u | 0x20u);

    // Row 32 writes the member byte (0x59 - 88 = 1); a mode-2 talk of the leader then counts
    // (0xD058 - 1) mod 4 = 3: base + 9 + r.
    g.set_row(g.member, 32);
    g.world.frame();
    EXPECT_EQ(g.slot()->facing, 1);
    static int32_t said;
    said = -1;
    demo_talk_observer = [](const char* name, int32_t value) {
        if (std::string(name) == "demo_set_talk_message") said = value;
    };
    npc_event_of(g.leader)->shrine.talk_kind = 2;
    g.control.table.talk_start(g.leader, 1);
    demo_talk_observer = nullptr;
    EXPECT_GE(said, 7679 + 9);
    EXPECT_LE(said, 7679 + 11);
}

// A turn row's turn is the control's order: towards (x, z - 10) for procedure 3, (x + 10, z) or
// (x - 10, z) by the name id's parity for procedure 9, the walk target for procedure 7; a walk
// target to the north does not pull the member round; the turn's end takes the next row. A run
// row runs to the walk target and goes on there with the next row and collision weight 255.
TEST(NpcShrineGroup, TurnsAndRunsAreTheControlsOrders) {
    const struct {
        uint16_t id;
        int32_t row;
        int16_t dx, dz; // the walk target from the member
        int16_t facing;
    } cases[] = {
        {0xD058, 2, 0, 100, static_cast<int16_t>(0x8000)},
        {0xD059, 27, 0, 100, static_cast<int16_t>(0x8000)},
        {0xD059, 17, 0, 100, 0x4000},
        {0xD058, 17, 0, 100, -0x4000},
        {0xD059, 8, -100, 0, -0x4000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        ShrineGroupStage g;
        Actor* a = c.id == 0xD058 ? g.leader : g.member;
        ASSERT_NE(a, nullptr);
        NpcEventActor* e = npc_event_of(a);
        a->shape_angle.y = a->world.angle.y = e->npc.target_facing = 0x2000;
        e->shrine.walk_x = static_cast<int16_t>(a->world.pos.x + c.dx);
        e->shrine.walk_z = static_cast<int16_t>(a->world.pos.z + c.dz);
        g.set_row(a, c.row);
        for (int i = 0; i < 90 && e->script_row == c.row; i++) g.world.frame();
        EXPECT_EQ(e->script_row, c.row + 1);
        EXPECT_EQ(a->shape_angle.y, c.facing) << c.id;
    }

    ShrineGroupStage g;
    ASSERT_NE(g.member, nullptr);
    NpcEventActor* e = npc_event_of(g.member);
    const auto x = static_cast<int16_t>(g.member->world.pos.x + 120), z = static_cast<int16_t>(g.member->world.pos.z);
    e->shrine.walk_x = x;
    e->shrine.walk_z = z;
    g.set_row(g.member, 9);
    for (int i = 0; i < 200 && e->script_row == 9; i++) g.world.frame();
    EXPECT_EQ(e->script_row, 10);
    EXPECT_LE(npc_distance_sq(&e->npc, x, z), kNpcGroupSettledSq);
    EXPECT_EQ(g.member->collision.weight, 255);
}

// The routine's order worked from the control's think table, one row after another: the odd
// member starts at row 27 (state 3's row for 0xD059) once the leader has prepared the slot, turns (27), waits for the even member's row
// bit 0x10 (28), takes its next spot (29), turns and runs there (30, 31), writes the member byte
// and goes to row 2 (32); from there rows 2 to 32 follow in turn (turns, runs, poses, timers and
// the waits on the other members' bits) and row 32 leads back to row 2. The test stands in for
// the other members: it sets the bit each wait of the odd member asks for.
TEST(NpcShrineGroup, TheRoutineRunsItsRowsInTurnFrom2To32AndBackTo2) {
    ShrineGroupStage g(true);
    ASSERT_NE(g.member, nullptr);
    ASSERT_NE(g.slot(), nullptr);
    NpcEventActor* e = npc_event_of(g.member);
    std::vector<int> rows = {e->script_row};
    int twos = 0;
    for (int i = 0; i < 20000 && twos < 2; i++) {
        switch (e->script_row) {
        case 3: g.slot()->bits_b |= 0x2; break;
        case 13: g.slot()->bits_b |= 0x4; break;
        case 18: g.slot()->bits_a |= 0x2000; break;
        case 21: g.slot()->bits_a |= 0x1000; break;
        case 28: g.slot()->bits_b |= 0x10; break;
        default: break;
        }
        g.world.frame();
        if (e->script_row == rows.back()) continue;
        rows.push_back(e->script_row);
        if (e->script_row == 2) twos++;
    }
    if (rows.front() == 1) rows.erase(rows.begin()); // still waiting for the start
    std::vector<int> expected = {27, 28, 29, 30, 31, 32};
    for (int row = 2; row <= 32; row++) expected.push_back(row);
    expected.push_back(2);
    EXPECT_EQ(rows, expected);
}

// The call-out of row 45 asks its question through the control's talk start; the group's talk
// step runs the answer: the first answer says base + 1, asks for wait value 34 and holds the talk
// until its cut-scene ends, and the member then goes on with row 34 (record {14, ...}: walking the
// player to the offering); another answer says base + 2, lets the talk end and leaves it in row 45.
TEST(NpcShrineGroup, TheTalkStepRunsTheControlsAnswerAndWait) {
    const struct {
        int32_t answer, next_message;
        bool held;
    } cases[] = {{0, 7679 + 1, true}, {1, 7679 + 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        ShrineGroupStage g;
        ASSERT_NE(g.member, nullptr);
        NpcEventActor* e = npc_event_of(g.member);
        npc_actor* npc = npc_of(g.member);
        g.set_row(g.member, 45);
        ASSERT_EQ(e->message, 7679);
        // The call-out's start (a type-8 talk) is the control's talk start with flag 1.
        g.control.table.talk_start(g.member, 1);
        ASSERT_EQ(e->shrine.talk_proc, 2);
        demo_record.running.actor = g.member;
        demo_record.running.type = 8;
        // Until the window waits at the question the talk goes on.
        EXPECT_EQ(npc->talk_end(g.member), 0);
        g.messages.waits_at(7679, c.answer);
        EXPECT_EQ(npc->talk_end(g.member), c.held ? 0 : 1);
        EXPECT_EQ(mMsg_get_window()->next_message, c.next_message);
        if (!c.held) {
            EXPECT_EQ(e->shrine.talk_proc, 0);
            EXPECT_EQ(e->script_row, 45);
            EXPECT_EQ(e->script_state, 0);
            continue;
        }
        EXPECT_EQ(e->shrine.wait_value, 34);
        EXPECT_EQ(e->shrine.end_value, 0);
        EXPECT_EQ(npc->talk_end(g.member), 0);
        EXPECT_EQ(e->script_row, 45);
        demo_record.running = {};
        EXPECT_EQ(npc->talk_end(g.member), 1);
        EXPECT_EQ(e->shrine.talk_proc, 0);
        EXPECT_EQ(e->script_row, 34);
        EXPECT_EQ(e->script_state, 14);
    }
}

// Row 34 (state 14) walks the player through the control: to the slot's spot plus the walk
// target of the member's index, at ratio 2, with the walk ending in the player's talk (value 0,
// which the member's row 16 then waits for); once the player walks, the next row follows.
TEST(NpcShrineGroup, TheWalkRowSendsThePlayerToTheTargetBesideTheSpot) {
    struct Walk {
        float x, z, ratio;
        int32_t value;
        int32_t count;
    };
    static Walk walk;
    const struct {
        uint8_t index;
        float x, z;
    } cases[] = {{0, 780 + 20, 860 + 120}, {1, 780 + 20, 860 + 85}, {2, 780 - 80, 860 + 85}, {3, 780 + 120, 860 + 85}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.index));
        ShrineGroupStage g(true);
        ASSERT_NE(g.member, nullptr);
        ASSERT_NE(g.slot(), nullptr);
        g.world.frames(2);
        ASSERT_EQ(g.slot()->setup, 1);
        // The slot's spot sits above the ground, so that a height taken for the depth shows.
        g.slot()->y = 40;
        // A player actor that records its walk request stands in for the world's bare one.
        auto player = std::make_unique<PlayerActor>();
        ActorList& players = g.world.play()->actors.lists[kPartPlayer];
        Actor* bare = players.head;
        player->actor = *bare;
        player->service_table.request_demo_walk = [](PlayState*, float x, float z, float ratio, int32_t value,
                                                     int32_t) -> int32_t {
            walk = {x, z, ratio, value, walk.count + 1};
            return 1;
        };
        players.head = &player->actor;
        walk = {};
        NpcEventActor* e = npc_event_of(g.member);
        g.set_row(g.member, 34);
        ASSERT_EQ(e->script_state, 14);
        e->value = c.index;
        g.fakes.player_action = 7;
        g.world.frame();
        EXPECT_GE(walk.count, 1);
        EXPECT_FLOAT_EQ(walk.x, c.x);
        EXPECT_FLOAT_EQ(walk.z, c.z);
        EXPECT_FLOAT_EQ(walk.ratio, 2.0f);
        EXPECT_EQ(walk.value, 0);
        EXPECT_EQ(e->script_row, 34);
        g.fakes.player_action = 75;
        g.world.frame();
        EXPECT_EQ(e->script_row, 35);
        players.head = bare;
    }
}

} // namespace

namespace {
using namespace orv::game_test;

TEST(NpcEvent, TheSoundKindsOfOtherActorsComeFromTheDataFile) {
    auto npc = std::make_unique<npc_actor>();
    npc_base(npc.get())->name_id = 0xD030;
    EXPECT_EQ(npc_actor_sound_kind(npc.get()), 2) << "no rows: 2";
    {
        GameDataFile data("record sound_rows NpcSoundKindRow 2\n  0xD010 3\n  0xD030 4\nend\n"
                          "table npc_sound_kinds\n  @sound_rows 2\nend\n");
        ASSERT_TRUE(data.applied()) << data.error();
        EXPECT_EQ(npc_actor_sound_kind(npc.get()), 4);
        npc_base(npc.get())->name_id = 0xD010;
        EXPECT_EQ(npc_actor_sound_kind(npc.get()), 3);
        npc_base(npc.get())->name_id = 0xD011;
        EXPECT_EQ(npc_actor_sound_kind(npc.get()), 2);
    }
    npc_base(npc.get())->name_id = 0xD010;
    EXPECT_EQ(npc_actor_sound_kind(npc.get()), 2) << "the rows go with the file";
    EXPECT_EQ(npc_sound_kind_rows, nullptr);
}

} // namespace
