// The contest control: the bout's timers and gates, the swing counts and finish marks, the
// walk-off and swap flags, the restart phase, and the procedures the contestants call.
#include "support/game/structure_world.h"

#include "actor/control/ac_contest_control.h"
#include "game/m_demo.h"
#include "static/gamemath/gamemath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

namespace {

using namespace orv::game_test;

// Runs the contest control and the contestants' calls against one shared slot, which the tests
// fill by hand. The control reads the slot's flags, counts, swings and phase, moves its own step
// number and writes flags and marks back; the contestant calls read the same slot and leave their
// results there or in the racer. The early tests walk the control from restart to bout and back to
// step 2, and the later ones call the contestant functions directly, so no test needs both sides
// running at once.
class Contest : public ::testing::Test {
protected:
    // Must stand before the world, which is built from it; members are initialised in the order
    // they are declared.
    FakeNeighbours fakes;
    StructureWorld world{fakes};
    ContestSlot slot{};
    ContestControl control{};
    ContestantActor racer{};
    // Points into the racer, so a call given this actor can be checked through the racer's fields.
    // Its name id picks the side: 0xD02D is side 0 and 0xD02E side 1.
    Actor* a = &racer.npc.head.actor;

    void SetUp() override {
        fakes.event_slots[{15, 8}] = reinterpret_cast<uint8_t*>(&slot);
        contest_control_ct(&control.actor, world.play());
        // The target positions expected below are offsets from this spot, (1000, 2000).
        slot.spot_x = 1000;
        slot.spot_z = 2000;
    }
    void TearDown() override {
        if (service_table_pointers().contest != nullptr) contest_control_dt(&control.actor, world.play());
    }
    void step() { contest_control_step(&control, world.play()); }
    // Steps until the control's step changes (at most a limit); the steps taken.
    int steps_to_leave(int limit = 2000) {
        // The step that brings the change is counted, so a timer of 600 gives 600; -1 means the
        // limit ran out first.
        const int from = control.step;
        for (int n = 1; n <= limit; n++) {
            step();
            if (control.step != from) return n;
        }
        return -1;
    }
    // The control at step 2 through a restart.
    void running() {
        // Phase 3 forces step 1 and phase 0 releases it to step 2, where the control itself writes
        // phase 1. The ASSERTs here only leave this helper, so a caller has to check for a fatal
        // failure itself.
        slot.phase = 3;
        step();
        ASSERT_EQ(control.step, 1);
        slot.phase = 0;
        step();
        ASSERT_EQ(control.step, 2);
        EXPECT_EQ(slot.phase, 1);
    }
};

TEST_F(Contest, GatesOpenAfterTheirTimersAndTheBoutRuns) {
    EXPECT_EQ(service_table_pointers().contest, &control.table);
    ASSERT_NO_FATAL_FAILURE(running());
    // Flags 0x60 hold the timer.
    slot.flags = 0x20;
    // 700 steps are more than the timer's 600, so a running timer would have left step 2. The full
    // 600 still needed afterwards show that the hold used up none of it.
    for (int i = 0; i < 700; i++) step();
    EXPECT_EQ(control.step, 2);
    slot.flags = 0;
    EXPECT_EQ(steps_to_leave(), 600);
    EXPECT_EQ(control.step, 3);
    EXPECT_EQ(slot.flags, kContestGates);
    // Each of the three gate bits holds the next timer.
    for (uint16_t bit : {uint16_t{0x80}, uint16_t{0x100}, uint16_t{0x200}}) {
        // Again longer than the timer: 200 held steps against 120, and the 120 must still be whole
        // after all three bits.
        slot.flags = bit;
        for (int i = 0; i < 200; i++) step();
        EXPECT_EQ(control.step, 3) << bit;
    }
    slot.flags = 0;
    EXPECT_EQ(steps_to_leave(), 120);
    EXPECT_EQ(control.step, 4);
    EXPECT_EQ(slot.flags, kContestGates);
    // Planted while the gates are still set, to show that the start of the bout clears what an
    // earlier one left.
    slot.count[0] = 5;
    slot.mark[1] = 2;
    step();
    EXPECT_EQ(control.step, 4);
    slot.flags = 0;
    step();
    EXPECT_EQ(control.step, 5);
    EXPECT_EQ(slot.flags, kContestRunning);
    EXPECT_EQ(slot.count[0], 0);
    EXPECT_EQ(slot.mark[1], 0);
}

TEST_F(Contest, SwingsCountByParityAndTheSecondFinisherEndsTheBout) {
    contest_control_set_step(&control, 5);
    // An even count rises only on a swing above 4000 and an odd one only below -4000, both limits
    // excluded: 0 with 4001 gives 1, 0 with 4000 stays, 1 with -4001 gives 2. A side must
    // therefore swing to alternate ends to go on counting.
    const struct {
        int count;
        int16_t swing;
        int after;
    } swings[] = {{0, 4001, 1},  {0, 4000, 0}, {0, -5000, 0}, {1, -4001, 2},
                  {1, -4000, 1}, {1, 5000, 1}, {6, 4500, 7},  {7, 4500, 7}};
    for (const auto& c : swings) {
        slot.count[0] = static_cast<uint8_t>(c.count);
        slot.swing[0] = c.swing;
        slot.count[1] = 0;
        slot.swing[1] = 0;
        step();
        EXPECT_EQ(slot.count[0], c.after) << c.count << "," << c.swing;
        EXPECT_EQ(slot.count[1], 0);
    }
    // Side 1 passes 8 first: mark 1, the bout goes on; side 0 then: mark 2 and step 6.
    slot.count[0] = 7;
    slot.swing[0] = 0;
    slot.count[1] = 8;
    slot.swing[1] = 4100;
    step();
    EXPECT_EQ(slot.mark[1], 1);
    EXPECT_EQ(slot.mark[0], 0);
    EXPECT_EQ(control.step, 5);
    slot.swing[0] = -4100;
    step();
    EXPECT_EQ(slot.count[0], 8);
    EXPECT_EQ(control.step, 5);
    slot.swing[0] = 4100;
    step();
    EXPECT_EQ(slot.mark[0], 2);
    EXPECT_EQ(slot.mark[1], 1);
    EXPECT_EQ(control.step, 6);
    EXPECT_EQ(control.timer, 600);
}

TEST_F(Contest, AfterTheBoutTheRunnersWalkOffAndSwap) {
    contest_control_set_step(&control, 6);
    control.timer = 600;
    // Every bit but 0x4000 is set and the timer stands still; 0x6480, which has that bit, lets it
    // run its 600 steps.
    slot.flags = 0xFFFF & ~0x4000;
    for (int i = 0; i < 700; i++) step();
    EXPECT_EQ(control.step, 6);
    slot.flags = 0x6400 | 0x0080;
    EXPECT_EQ(steps_to_leave(), 600);
    EXPECT_EQ(control.step, 7);
    // The mask drops 0x7440 and leaves the rest: 0x6480 becomes 0x0080, and with 0x1040 added the
    // flags are 0x10C0.
    EXPECT_EQ(slot.flags, ((0x6400 | 0x0080) & 0x8BBF) | 0x1040);
    step();
    EXPECT_EQ(control.step, 7);
    // Stands in for the contestant, whose procedure 17 clears this bit. The control waits at step
    // 7 until it is gone, and at step 8 in the same way for 0x800.
    slot.flags &= static_cast<uint16_t>(~0x1000);
    step();
    EXPECT_EQ(control.step, 8);
    EXPECT_EQ(slot.flags & 0x820, 0x820);
    step();
    EXPECT_EQ(control.step, 8);
    slot.flags &= static_cast<uint16_t>(~0x800);
    step();
    EXPECT_EQ(control.step, 2);
    EXPECT_EQ(control.timer, 600);
}

TEST_F(Contest, ARestartPhaseHoldsTheControlAtStepOne) {
    for (int from : {0, 2, 5, 8}) {
        contest_control_set_step(&control, from);
        slot.phase = 3;
        for (int i = 0; i < 5; i++) {
            step();
            EXPECT_EQ(control.step, 1) << from;
        }
    }
    slot.phase = 0;
    step();
    EXPECT_EQ(control.step, 2);
    EXPECT_EQ(slot.phase, 1);
    // The move runs one step per whole frame step.
    contest_control_set_step(&control, 2);
    control.timer = 10;
    // A factor of 2 runs two steps in one move, 10 to 8. At 0.5 the first move only saves up its
    // half and the second completes a step, 8 to 7.
    world.play()->state.graph->frame_factor = 2.0;
    contest_control_move(&control.actor, world.play());
    EXPECT_EQ(control.timer, 8);
    world.play()->state.graph->frame_factor = 0.5;
    contest_control_move(&control.actor, world.play());
    EXPECT_EQ(control.timer, 8);
    contest_control_move(&control.actor, world.play());
    EXPECT_EQ(control.timer, 7);
    world.play()->state.graph->frame_factor = 1.0;
}

TEST_F(Contest, PickSpotCirclesTheSpotByRandomAndSide) {
    ScriptedRandom random;
    for (uint16_t id : {uint16_t{0xD02D}, uint16_t{0xD02E}}) {
        SCOPED_TRACE(id);
        a->name_id = id;
        const int s = id == 0xD02D ? 0 : 1;
        EXPECT_EQ(contest_side(a), s);
        a->world.pos = {900.0f, 0.0f, 1950.0f};
        slot.count[s] = 0;
        const int16_t base = contest_angle_to_spot(a);
        // The angle is taken to a point 20 beyond the spot in x, hence 1020; the cast wraps the
        // sum into 16 bits.
        EXPECT_EQ(base, static_cast<int16_t>(angle_atan2_s16(2000.0f - 1950.0f, 1020.0f - 900.0f) + 0x4000));
        random.queue({0.5f, 0.25f});
        contest_pick_spot(a);
        const float radius = 170.0f - 35.0f * static_cast<float>(s);
        const auto g = static_cast<int16_t>(base + 5000);
        EXPECT_EQ(slot.target_angle[s], g);
        EXPECT_NEAR(racer.target_x, 1000.0f + radius * angle_cos_f32(g), 1.0f);
        EXPECT_NEAR(racer.target_z, 2000.0f - radius * angle_sin_f32(g), 1.0f);
        // Side 0 has radius 170 and speed 170 / 90 + 4, about 5.89; side 1 has 135 and 135 / 90 +
        // 3.5 = 5.
        EXPECT_FLOAT_EQ(racer.walk_speed, radius / 90.0f + 4.0f - 0.5f * static_cast<float>(s));
        EXPECT_FLOAT_EQ(racer.npc.acceleration, 0.6f);
        EXPECT_EQ(racer.wait, 300);
        // At count 8 with a positive target angle the runner heads for the finish.
        slot.count[s] = 8;
        a->world.pos = {1020.0f, 0.0f, 1900.0f};
        random.queue({0.0f, 0.0f, 0.5f, 0.5f});
        contest_pick_spot(a);
        ASSERT_GT(slot.target_angle[s], 0);
        EXPECT_EQ(racer.target_x, 1000 + 220 - 60 * s);
        EXPECT_EQ(racer.target_z, 2000 - 130 + 60 * s);
    }
    // The leader walks one slower.
    a->name_id = 0xD02D;
    // Zero draws give radius 160, so the speed would be about 5.78; leading 2 to 1 in a running
    // bout makes it 4.78.
    slot.count[0] = 2;
    slot.count[1] = 1;
    slot.flags = kContestRunning;
    a->world.pos = {900.0f, 0.0f, 1950.0f};
    random.queue({0.0f, 0.0f});
    contest_pick_spot(a);
    EXPECT_FLOAT_EQ(racer.walk_speed, 160.0f / 90.0f + 3.0f);
}

TEST_F(Contest, LeadMarksAndWaits) {
    a->name_id = 0xD02D; // side 0
    // Nobody leads unless the bout runs. The higher count wins, then at equal counts the greater
    // swing, and a full tie gives false. The last row shows the swings compared by a 16-bit
    // difference: -32000 - 32000 = -64000 wraps to 1536, which is positive.
    const struct {
        uint16_t flags;
        int own, other;
        int16_t own_swing, other_swing;
        bool leads;
    } leads[] = {
        {0, 3, 1, 0, 0, false},
        {kContestRunning, 3, 1, 0, 0, true},
        {kContestRunning, 1, 3, 0, 0, false},
        {kContestRunning, 2, 2, 10, 5, true},
        {kContestRunning, 2, 2, 5, 10, false},
        {kContestRunning, 2, 2, 5, 5, false},
        {kContestRunning, 2, 2, -32000, 32000, true},
    };
    for (const auto& c : leads) {
        slot.flags = c.flags;
        slot.count[0] = static_cast<uint8_t>(c.own);
        slot.count[1] = static_cast<uint8_t>(c.other);
        slot.swing[0] = c.own_swing;
        slot.swing[1] = c.other_swing;
        EXPECT_EQ(contest_is_leading(a), c.leads) << c.flags << "," << c.own << "," << c.own_swing;
    }
    slot.mark[0] = 2;
    slot.mark[1] = 1;
    slot.flags = 0;
    EXPECT_EQ(contest_own_mark(a), 0);
    slot.flags = kContestRunning;
    EXPECT_EQ(contest_own_mark(a), 2);
    a->name_id = 0xD02E;
    EXPECT_EQ(contest_own_mark(a), 1);

    // The wait counts down to true; before that the swing must be near the target angle.
    a->name_id = 0xD02D;
    // Near means less than 4096 away: 5095 - 1000 = 4095 passes and 4096 does not. Each call takes
    // one from the wait, even one that returns true, so the third call brings 3 down to 0.
    slot.count[0] = 3;
    slot.swing[0] = 1000;
    slot.target_angle[0] = 5095;
    racer.wait = 3;
    EXPECT_TRUE(contest_wait_done(a));
    slot.target_angle[0] = 5096;
    EXPECT_FALSE(contest_wait_done(a));
    EXPECT_TRUE(contest_wait_done(a)); // the wait reached 0
    // At count 8 being on the target is not enough when both angles are positive: 1000 on 1000
    // must wait, while -1000 on -1000 is done at once.
    slot.count[0] = 8;
    slot.target_angle[0] = 1000;
    racer.wait = 5;
    EXPECT_FALSE(contest_wait_done(a));
    slot.target_angle[0] = -1000;
    slot.swing[0] = -1000;
    EXPECT_TRUE(contest_wait_done(a));
}

TEST_F(Contest, TargetsTalksAndContestantProcedures) {
    a->name_id = 0xD02E;
    const int16_t targets[4][2] = {{1200, 2000}, {1160, 2000}, {1280, 2040}, {1280, 2000}};
    for (int i = 0; i < 4; i++) {
        contest_set_target(a, i);
        EXPECT_EQ(racer.target_x, targets[i][0]);
        EXPECT_EQ(racer.target_z, targets[i][1]);
    }
    ScriptedRandom random;
    // Both calls get the same pair of draws, so the difference between x 1220 and 1140 comes from
    // the name id alone.
    random.queue({0.5f, 0.25f, 0.5f, 0.25f});
    contest_random_target(a); // bit 0 differs from 0xD02D's: 200 and +40
    EXPECT_EQ(racer.target_x, 1220);
    EXPECT_EQ(racer.target_z, 1980);
    a->name_id = 0xD02D;
    contest_random_target(a);
    EXPECT_EQ(racer.target_x, 1140);
    EXPECT_EQ(racer.target_z, 1980);

    // Static because a lambda that captures nothing can still reach it, and only such a lambda
    // converts to a plain function pointer.
    static std::map<std::string, int32_t> said;
    demo_talk_observer = [](const char* name, int32_t value) { said[name] = value; };
    const int offsets[13] = {14, 2, 14, 4, 6, 8, 8, 10, 10, 12, 12, 12, 12};
    const int turns[13] = {0, 0, 0, 0, 1, 1, 1, 0, 0, 1, 1, 1, 1};
    racer.base_message = 9000;
    for (int k = 0; k < 13; k++) {
        racer.talk_kind = static_cast<uint8_t>(k);
        // The draw picks one of two neighbouring messages: 0.2 adds 0 and 0.7 adds 1, so kind 3
        // gives 9000 + 4 + 1 = 9005.
        random.queue({k % 2 == 0 ? 0.2f : 0.7f});
        said.clear();
        contest_talk_start(a);
        EXPECT_EQ(said["demo_set_talk_message"], 9000 + offsets[k] + k % 2) << k;
        EXPECT_EQ(said["demo_set_talk_turn_param"], turns[k]) << k;
        EXPECT_EQ(said["demo_set_talk_camera"], 3) << k;
    }
    demo_talk_observer = nullptr;

    // Procedure 8 clears the side's swap signal and starts the countdown; 17 the walk-off signal;
    // 12 sets the side bit and the heavy weight; 15 the flags 0x14 and the animation flag.
    a->name_id = 0xD02E; // side 1
    // Starting from all bits set shows that a procedure clears its own bit and no other. The 0x40
    // cleared by procedure 8 is set when the control enters step 7 and is one of the two that hold
    // the timer at step 2.
    slot.flags = 0xFFFF;
    racer.step_clock = 9.0f;
    contest_run_procedure(a, 0, 8);
    EXPECT_EQ(slot.flags, 0xFFFF & ~0x40);
    EXPECT_EQ(racer.countdown, 240);
    EXPECT_FLOAT_EQ(racer.step_clock, 0.0f);
    contest_run_procedure(a, 0, 17);
    EXPECT_EQ(slot.flags, 0xFFFF & ~0x40 & ~0x1000);
    slot.side_bits = 0;
    contest_run_procedure(a, 0, 12);
    // For 0xD02E this is 1 << 3, so bit value 8.
    EXPECT_EQ(slot.side_bits, 1 << ((0xD02E + 1) % 4));
    EXPECT_EQ(a->collision.weight, 254);
    EXPECT_EQ(racer.npc.override_21, 5);
    racer.npc.flags = 0;
    contest_run_procedure(a, 0, 15);
    EXPECT_EQ(racer.npc.flags & 0x14u, 0x14u);
    EXPECT_EQ(racer.npc.anime[0].frame.mode, 1);
    // Procedure 7 takes back the two flags that 15 has just set, so the order of these calls
    // matters.
    contest_run_procedure(a, 0, 7);
    EXPECT_EQ(racer.npc.flags & 0x14u, 0u);
    contest_run_procedure(a, 0, 10);
    EXPECT_FLOAT_EQ(racer.npc.acceleration, 0.2f);
    EXPECT_EQ(racer.npc.override_21, 103);
    EXPECT_EQ(racer.npc.talk_pose_mode, 2);
    contest_run_procedure(a, 0, 20);
    EXPECT_EQ(racer.npc.action_kind, 2);
    // Undoes what the earlier calls left: the weight goes from the 254 of procedure 12 to 250, and
    // the pose mode from the 2 of procedure 10 to 0.
    contest_run_procedure(a, 0, 3);
    EXPECT_EQ(a->collision.weight, 250);
    EXPECT_EQ(racer.npc.override_21, 102);
    EXPECT_EQ(racer.npc.talk_pose_mode, 0);
}

} // namespace
