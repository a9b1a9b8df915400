// One heat of the landmark contest with the real control, its starter and the four team members:
// the members' actions end at once (walks arrive, turns and animations finish), everything else
// is the characters' own rows and the control's steps over the shared slot.
#include "actor/control/ac_contest_control.h"
#include "actor/special/ac_contest_member.h"
#include "actor/special/ac_contest_starter.h"
#include "game/play.h"
#include "support/game/game_harness.h"
#include "support/game/shop_harness.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace orv::game_test;

struct Heat {
    ShopFloorRig rig;
    ContestSlot slot{};
    ContestControl control{};
    contest_starter* starter = nullptr;
    ContestantActor* members[4] = {}; // 0xD02E, 0xD02F, 0xD030, 0xD031
    ScriptedRandom random{7};
    Heat() {
        install_contest_starter();
        install_contest_member();
        rig.fakes.event_slots[{15, 8}] = reinterpret_cast<uint8_t*>(&slot);
        contest_control_ct(&control.actor, play());
        slot.spot_x = 1000;
        slot.spot_z = 2000;
        PlayState* p = play();
        Actor* a = m_actor_spawn(&p->actors, p, kContestStarterProfile, 1100, 0, 1900, 0, 0, 0, 1, 1, -1,
                                 kContestStarterId, -1, 255, -1);
        if (a != nullptr) starter = contest_starter_of(a);
        const float at[4][2] = {{1160, 2000}, {1200, 2000}, {1280, 2000}, {1280, 2040}};
        for (int i = 0; i < 4; i++) {
            Actor* m = m_actor_spawn(&p->actors, p, kContestMemberProfile, at[i][0], 0, at[i][1], 0, 0, 0, 1, 1, -1,
                                     static_cast<uint16_t>(0xD02E + i), -1, 255, -1);
            if (m != nullptr) members[i] = contestant_of(m);
        }
        rig.world.frames(2);
        // The control restarts the contest as after a starter's return.
        contest_control_set_step(&control, 1);
    }
    ~Heat() {
        if (service_table_pointers().contest != nullptr) contest_control_dt(&control.actor, play());
    }
    PlayState* play() { return rig.world.play(); }
    // The framework's part, at once: a pending request is taken and its action ends there (a walk
    // arrives at its point), animations end and the actor stands still.
    static void settle(npc_actor& n) {
        Actor* a = npc_base(&n);
        if (n.request_priority != 0) {
            n.action_kind = n.request_kind;
            if ((n.request_kind == 1 || n.request_kind == 2) && n.request_sub_kind == 3) {
                a->world.pos.x = n.request_argument.x;
                a->world.pos.z = n.request_argument.z;
                n.goal_x = n.request_argument.x;
                n.goal_z = n.request_argument.z;
            }
            n.request_priority = 0;
        }
        n.action_state = 255;
        n.play_state = 1;
        a->speed = 0.0f;
    }
    void frame() {
        contest_control_step(&control, play());
        contest_starter_think(npc_base(&starter->npc), play());
        for (ContestantActor* m : members) contest_member_think(npc_base(&m->npc), play());
        settle(starter->npc);
        for (ContestantActor* m : members) settle(m->npc);
    }
    // Frames until the condition holds (at most a limit); the frames run, -1 when it never held.
    template <class F>
    int until(F done, int limit) {
        for (int n = 0; n < limit; n++) {
            if (done()) return n;
            frame();
        }
        return done() ? limit : -1;
    }
};

TEST(ContestHeat, GateSignalRunFinishWalkOffAndSwap) {
    Heat t;
    ASSERT_NE(t.starter, nullptr);
    for (ContestantActor* m : t.members) ASSERT_NE(m, nullptr);
    ContestantActor* const* m = t.members;
    // The contest begins: the starter in place, the runners rest and the partners stand aside.
    t.frame();
    EXPECT_EQ(t.slot.phase, 2);
    EXPECT_EQ(t.control.step, 2);
    const int settled = t.until([&] { return m[0]->row == 6 && m[2]->row == 19; }, 20);
    ASSERT_GE(settled, 0);
    EXPECT_EQ(m[1]->row, 6);
    EXPECT_EQ(m[3]->row, 19);
    // The first gate after 600 steps: both runners go to their start places and wait facing -z.
    EXPECT_EQ(1 + settled + t.until([&] { return t.control.step == 3; }, 700), 601);
    ASSERT_GE(t.until([&] { return m[0]->row == 9 && m[1]->row == 9; }, 40), 0);
    EXPECT_EQ(static_cast<int>(npc_base(&m[0]->npc)->world.pos.x), 1160);
    EXPECT_EQ(static_cast<int>(npc_base(&m[1]->npc)->world.pos.x), 1200);
    EXPECT_EQ(t.slot.flags & kContestGates, 0);
    // The second gate 120 steps later; the runners wait for the starter's signal, which clears
    // the starter's bit.
    ASSERT_GE(t.until([&] { return t.control.step == 4; }, 140), 0);
    EXPECT_EQ(t.slot.flags & kContestGates, kContestGates);
    const size_t signals = t.rig.fakes.log.starting("Vx_SourceSeStart(4179,").size();
    ASSERT_GE(t.until([&] { return m[0]->row != 9; }, 400), 0);
    EXPECT_EQ(t.rig.fakes.log.starting("Vx_SourceSeStart(4179,").size(), signals + 1);
    EXPECT_EQ(t.starter->think_state, 6);
    EXPECT_EQ(t.slot.flags & kContestGates, 0);
    t.frame();
    EXPECT_EQ(t.starter->think_state, 7);
    // The heat runs until both runners have finished, one first and one second.
    ASSERT_GE(t.until([&] { return (t.slot.flags & kContestRunning) != 0; }, 10), 0);
    ASSERT_GE(t.until([&] { return (t.slot.flags & 0x6000) == 0x6000; }, 20000), 0);
    t.frame();
    EXPECT_EQ(t.slot.mark[0] + t.slot.mark[1], 3);
    EXPECT_GT(t.slot.count[0], 8);
    EXPECT_GT(t.slot.count[1], 8);
    EXPECT_EQ(t.control.step, 6);
    EXPECT_EQ(m[0]->row, t.slot.mark[1] == 1 ? 17 : 16);
    EXPECT_EQ(m[1]->row, t.slot.mark[0] == 1 ? 17 : 16);
    EXPECT_EQ(t.starter->think_state, 2);
    EXPECT_EQ(m[2]->row, 21); // the partners cheer
    EXPECT_EQ(m[3]->row, 21);
    // 600 steps on, side 1 walks off and swaps, then side 0.
    ASSERT_GE(t.until([&] { return t.control.step == 7; }, 700), 0);
    ASSERT_GE(t.until([&] { return t.control.step == 2; }, 100), 0);
    ASSERT_GE(t.until([&] { return (t.slot.flags & 0x60) == 0; }, 100), 0);
    t.frame();
    for (int i : {0, 1}) {
        SCOPED_TRACE(i);
        EXPECT_GE(m[i]->row, 19); // the old runners are the partners now
        EXPECT_EQ(static_cast<int>(npc_base(&m[i]->npc)->world.pos.x), 1280);
        EXPECT_EQ(m[i + 2]->row, 6); // the old partners rest at the start places as runners
        EXPECT_EQ(static_cast<int>(npc_base(&m[i + 2]->npc)->world.pos.x), i == 0 ? 1160 : 1200);
    }
    EXPECT_EQ(t.slot.flags & 0x7FE0, 0);
    EXPECT_EQ(t.control.timer, 600 - 1);
}

} // namespace
