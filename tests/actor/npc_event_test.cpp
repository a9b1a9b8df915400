// The event villagers: the new-year announcer's classes, words and fireworks, the morning event's
// participants by the event's state, and the request villager's talk through the request service.
#include "actor/ac_npc_countdown.h"
#include "actor/ac_npc_day_visitor.h"
#include "actor/ac_npc_fireworks_watchers.h"
#include "actor/ac_npc_group.h"
#include "actor/ac_npc_onlookers.h"
#include "actor/ac_npc_reveller.h"
#include "actor/ac_npc_spectators.h"
#include "actor/npc_spectator.h"
#include "actor/npc_stroller.h"
#include "actor/ac_npc_morning.h"
#include "actor/npc_behaviour.h"
#include "actor/npc_event_file.h"
#include "actor/npc_procs.h"
#include "game/common_block.h"
#include "game/m_clock.h"
#include "game/m_event.h"
#include "support/game/game_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

// Each row sits on a bound or one second beside it. Before midnight a bound still belongs to the
// class that ends there: 23:30:00 is second 84600 and gives class 0, while 84601 gives class 1.
// After midnight it is the other way round: second 9 is the last of class 5 and second 10 is
// already class 6.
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

// Both minute words equal 59 less the clock's minute, so 23:30 gives 29 and the whole last minute
// gives 0, even with 30 seconds still to run. The year word is the clock's year plus one, 2026
// giving 2027.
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

// Counts the logged calls that begin with the prefix. Searching backwards from position 0 can only
// match at the very start, so a call that merely contains the text further on is not counted, and
// arguments after the prefix may be anything.
int count(const FakeNeighbours& fakes, const std::string& prefix) {
    int n = 0;
    for (const std::string& call : fakes.log.all())
        if (call.rfind(prefix, 0) == 0) n++;
    return n;
}

TEST(NpcCountdown, MidnightStartsTheFireworksOnceAndTheLastMinuteRaisesTheFlag) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    // The clock is set before the villager is made, so its first frames fall at 23:59:58, second
    // 86398, which is class 4. At any other hour the flag and class checks below would not hold.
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
    // Several frames run inside class 5 on purpose: an effect started on each frame of the class,
    // and not once, would bring the count to more than 1.
    world.frames(3);
    EXPECT_EQ(e->time_class, 5);
    EXPECT_EQ(count(fakes, "effect_make(43"), 1);
    // The tenth second is the first of class 6. The count must stay at 1 here as well, so leaving
    // the midnight class starts no second effect.
    set_game_now(rtc_at(2027, 1, 1, 0, 0, 10));
    world.frames(2);
    EXPECT_EQ(e->time_class, 6);
    EXPECT_EQ(count(fakes, "effect_make(43"), 1);
    EXPECT_EQ(e->npc.chat_cooldown, -1.0f);
}

TEST(NpcMorning, TheLastMinuteSaysNothingAndEightOClockSaysTheLastLines) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    int32_t state = 4;
    // The service table holds the address of this local, so a plain write to state further down is
    // all it takes to move the event on. The pointer has to be set back to null before the
    // function ends, which the last check does as part of its own case.
    service_table_pointers().morning_event = &state;
    world.start();
    Actor* v = world.make(0xD089, 255, 1, 1, 5, 5);
    ASSERT_NE(v, nullptr);
    world.frames(2);
    NpcEventActor* e = npc_event_of(v);
    EXPECT_EQ(e->member, 1);
    EXPECT_EQ(e->home_facing, static_cast<int16_t>(0x8000));
    EXPECT_EQ(e->time_class, 4);
    // Having no talk is expressed by the shared do-nothing procedure and not by a null pointer, so
    // the checks compare addresses. In state 4 the villager holds that procedure and in state 5 it
    // holds another one.
    EXPECT_EQ(e->npc.talk_request, &npc_event_nothing);
    state = 5;
    world.frames(2);
    EXPECT_EQ(e->time_class, 5);
    EXPECT_NE(e->npc.talk_request, &npc_event_nothing);
    // Kind k's base + 3 x (state, less 1 from state 4).
    const struct {
        int kind, state, message;
    } rows[] = {{0, 0, 15698}, {0, 3, 15707}, {0, 5, 15710}, {5, 5, 15772}, {2, 1, 15608}};
    // Worked for kind 0 with base 15698: state 3 adds 9 and gives 15707, while state 5 counts as
    // 4, adds 12 and gives 15710. States 3 and 4 therefore share one message. The bases are not
    // evenly spaced and do not rise with the kind: kind 5 starts at 15760 and kind 2 at 15605.
    for (const auto& row : rows) EXPECT_EQ(npc_morning_message(row.kind, row.state), row.message);
    // Without the event's control record the state is 5.
    service_table_pointers().morning_event = nullptr;
    EXPECT_EQ(npc_morning_state(), 5);
}

// The bounds before midnight are those of the announcer, again counted with the class that ends
// there, but there is no separate class for midnight: 0:00:05 gives 5 just as noon does. The
// offsets written out below, 17 for class 5 and 8 for class 2, both equal 3 x class + 2.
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
    // The flags live in the common data and not in the world, so they must start at 0: a talked
    // bit already set would send the first visitor away before it could be examined.
    common_data.rt.visitor_flags = 0;
    world.start();
    Actor* v = world.make(0xD077, 255, 1, 1, 5, 5);
    ASSERT_NE(v, nullptr);
    world.frames(2);
    ASSERT_EQ(m_actor_find_name(&world.play()->actors, 0xD077, kPartVillagers), v);
    EXPECT_EQ(npc_of(v)->talk_process, 4);
    ASSERT_NE(npc_of(v)->talk_start, nullptr);
    // The talk's start procedure is called directly, without staging a conversation, because it is
    // the step that sets the talked bit.
    npc_of(v)->talk_start(v, world.play());
    EXPECT_EQ(common_data.rt.visitor_flags & kDayVisitorTalked, kDayVisitorTalked);
    // Deleting the actors and starting again stands for the player coming back. The talked bit
    // outlasts this, and it is what makes the second visitor leave within two frames.
    world.delete_actors();
    world.start();
    world.make(0xD077, 255, 1, 1, 5, 5);
    world.frames(2);
    EXPECT_EQ(m_actor_find_name(&world.play()->actors, 0xD077, kPartVillagers), nullptr);
    EXPECT_EQ(npc_day_visitor_message(2, false), 12835);
    EXPECT_EQ(npc_day_visitor_message(2, true), 12836);
}

// The house-control service as a script of rows: each row asked for is logged and gives its
// member the script state 0 (nothing) and the talk kind of the row's table.
struct FakeHouseControl {
    // Static because the procedures put into the table are lambdas without captures, which cannot
    // reach a member of one particular object. The constructor clears it, so rows logged by an
    // earlier fake do not carry over.
    static inline std::vector<std::pair<uint16_t, int32_t>> rows;
    house_control_service table{};
    house_control_service* saved = service_table_pointers().house_control;
    FakeHouseControl() {
        rows.clear();
        table.row = [](Actor* actor, PlayState*, int32_t row) -> int32_t {
            rows.push_back({actor->name_id, row});
            // The 7 and the row plus 1 are what the test later reads back from the leader as value
            // and next_row: row 0 leaves it with next_row 1.
            npc_group_member_set(actor, 0, 7, static_cast<uint8_t>(row + 1));
            return row == 0 ? 2 : 1;
        };
        table.start_value = []() -> int32_t { return 3; };
        service_table_pointers().house_control = &table;
    }
    ~FakeHouseControl() { service_table_pointers().house_control = saved; }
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
    EXPECT_EQ(slot->state, 0); // newly opened
    world.frames(3);
    // Start: the leader takes row 0 (a call-out), the others row 1 (a type-7 talk).
    auto rows = FakeHouseControl::rows;
    // Sorted by name and then row, so the order in which the members ask does not matter.
    // Comparing the whole list also shows that each member asked just once in the three frames.
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::pair<uint16_t, int32_t>>{{0xD058, 0}, {0xD059, 1}}));
    EXPECT_EQ(npc_event_of(leader)->value, 7);
    EXPECT_EQ(npc_event_of(leader)->next_row, 1);
    EXPECT_NE(npc_of(leader)->talk_request, &npc_event_nothing);
    EXPECT_EQ(npc_base(&npc_event_of(member)->npc)->shape_angle.y, static_cast<int16_t>(0x8000));
    // The show is over: every member but the leader leaves once and marks its bit.
    slot->state = 2;
    world.frames(2);
    EXPECT_EQ(m_actor_find_name(&world.play()->actors, 0xD059, kPartVillagers), nullptr);
    EXPECT_EQ(m_actor_find_name(&world.play()->actors, 0xD058, kPartVillagers), leader);
    // The member's bit is (0xD059 + 8) & 31 = 1, so the bits come to 2. The leader's would be bit
    // 0, and the exact comparison also proves that it was not marked.
    EXPECT_EQ(slot->bits, 1u << ((0xD059 + 8) & 31));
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
    // 0xE000 as a signed angle is -0x2000, an eighth of a turn to the negative side.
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
    // The member number is overwritten on the living villager, since the choice uses its parity
    // and one draw. A draw of 0.2 stands (step 0) for both parities; from 0.7 up, even members
    // take step 1 and odd ones step 2.
    for (const auto& row : rows) {
        e->member = row.member;
        random.queue({row.draw});
        EXPECT_EQ(npc_spectator_next_step(e), row.step) << row.member << " " << row.draw;
    }
}

} // namespace

namespace {

// After step 1 an even member goes on to 2 and an odd one to 3, as long as there is attention.
// Without it both rows fall back to step 1, whatever came last.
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

TEST(NpcLoneSpectator, ItTurnsToTheFrontAndNeverChats) {
    FakeNeighbours fakes;
    VillagerWorld world(fakes);
    world.start();
    Actor* v = world.make(0xD086, 255, 1, 1, 5, 5);
    ASSERT_NE(v, nullptr);
    // Set well away from the front, 67.5 degrees, so that the 0 checked below can only come from
    // the villager's own turning. Both angles are changed together so that they agree.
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
    // Facing 0 and an unblocked path are set by hand, which leaves the queued draws and the
    // attention to decide each row.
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
    // The rows bracket the pause limit: without attention 0.04 pauses and 0.06 does not, with
    // attention 0.29 pauses and 0.31 does not. Facing draws 0.1 and 0.95 both walk on (step 1) and
    // 0.5 stands (step 0), which fits a draw spread over a full turn, where 0.95 comes round close
    // to facing 0 again.
    for (const auto& row : rows) {
        random.queue({row.pause_draw});
        // A facing value queued for a pausing row would be left over and taken as the next row's
        // pause draw.
        if (row.step != 2) random.queue({row.facing_draw}); // a pause draws no facing
        int16_t facing = 0;
        EXPECT_EQ(npc_stroller_next(e, s, row.attention, &facing), row.step) << row.pause_draw;
    }
    // Farther than 100 from its start it is set back onto the circle.
    v->world.pos = {v->home.pos.x + 150.0f, v->world.pos.y, v->home.pos.z};
    npc_stroller_keep_near(e);
    // The villager was moved along x only, so the nearest point of the circle lies straight along
    // x and the offset of 150 becomes 100.
    EXPECT_NEAR(v->world.pos.x - v->home.pos.x, 100.0f, 0.01f);
}

} // namespace
