// The contest's team members: the start by the starter's phase, the runner's stroll with its
// rests and pauses, the start gate answered from any strolling row, the wait for the signal, the
// run with its spurts, the finish marks and walk-off, the partner's watch, cheers and swap, the
// talks and their poses, the answer to a talk circle, and the removal at a restart.
#include "actor/control/ac_contest_control.h"
#include "actor/npc/npc_event_file.h"
#include "actor/special/ac_contest_member.h"
#include "actor/special/special_think.h"
#include "effect/ef_service.h"
#include "game/play.h"
#include "static/gamemath/gamemath.h"
#include "support/game/game_harness.h"
#include "support/game/shop_harness.h"

#include <gtest/gtest.h>

#include <tuple>
#include <utility>
#include <vector>

namespace {

using namespace orv::game_test;

// The member's world: the villager framework, the real contest control's table over a slot whose
// spot is (1000, 2000), and the members spawned by name id.
struct Members {
    ShopFloorRig rig;
    ContestSlot slot{};
    ContestControl control{};
    explicit Members(uint8_t phase = 0) {
        install_contest_member();
        slot.phase = phase;
        rig.fakes.event_slots[{15, 8}] = reinterpret_cast<uint8_t*>(&slot);
        contest_control_ct(&control.actor, play());
        slot.spot_x = 1000;
        slot.spot_z = 2000;
    }
    ~Members() {
        if (service_table_pointers().contest != nullptr) contest_control_dt(&control.actor, play());
    }
    PlayState* play() { return rig.world.play(); }
    ContestantActor* spawn(uint16_t id, float x = 1100.0f, float z = 2000.0f) {
        PlayState* p = play();
        Actor* a = m_actor_spawn(&p->actors, p, kContestMemberProfile, x, 0, z, 0, 0, 0, 1, 1, -1, id, -1, 255, -1);
        rig.world.frames(2);
        return a != nullptr ? contestant_of(a) : nullptr;
    }
    void think(ContestantActor* m) { contest_member_think(npc_base(&m->npc), play()); }
    // The framework finished the requested action of `kind`.
    void finish(ContestantActor* m, uint8_t kind) {
        m->npc.action_kind = kind;
        m->npc.action_state = 255;
        think(m);
    }
    void row(ContestantActor* m, int n) {
        contest_member_set_row(m, play(), n);
        m->npc.action_state = 255;
    }
    bool alive(ContestantActor* m) {
        for (Actor* v : rig.world.villagers())
            if (v == npc_base(&m->npc)) return true;
        return false;
    }
};

TEST(ContestMember, RunnersRestAndPartnersStandAsideOnceTheStarterIsInPlace) {
    Members t;
    struct Case {
        uint16_t id;
        int side, row, animation;
    };
    for (const Case& c :
         {Case{0xD02E, 1, 6, 100}, Case{0xD02F, 0, 6, 100}, Case{0xD030, 1, 18, -1}, Case{0xD031, 0, 18, -1}}) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(contest_member_side(c.id), c.side);
        t.slot.phase = 0;
        ContestantActor* m = t.spawn(c.id);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->npc.look_fixed, 1);
        EXPECT_EQ(m->base_message, 6621);
        m->npc.action_state = 255;
        t.think(m);
        EXPECT_EQ(m->row, 0);
        t.slot.phase = 2;
        t.slot.flags = 0xFFFF;
        t.think(m);
        ASSERT_EQ(m->row, c.row);
        EXPECT_NE(npc_base(&m->npc)->flags & 0x10u, 0u);
        if (c.row == 6) {
            // Rest: animation 100 for 240 frame steps, the side's swap signal cleared.
            EXPECT_EQ(m->npc.animation, c.animation);
            EXPECT_EQ(m->countdown, 240);
            EXPECT_EQ(t.slot.flags, 0xFFFF & ~(0x20 << c.side));
        } else {
            // Aside: the turn towards -x and the side's walk-off signal cleared.
            EXPECT_EQ(m->npc.request_kind, 3);
            EXPECT_EQ(m->npc.request_argument.x, 1090);
            EXPECT_EQ(m->npc.request_argument.z, 2000);
            EXPECT_EQ(t.slot.flags, 0xFFFF & ~(0x800 << c.side));
        }
    }
}

TEST(ContestMember, TheRunnerStrollsBetweenRestsAndPauses) {
    Members t(2);
    ContestantActor* m = t.spawn(0xD02F); // side 0
    ASSERT_NE(m, nullptr);
    ScriptedRandom random;
    t.row(m, 6);
    for (int i = 0; i < 240; i++) t.think(m);
    EXPECT_EQ(m->row, 6);
    EXPECT_EQ(m->countdown, 0);
    // The rest over: a pause of trunc((r + 1) x 60) steps and a random target near the spot.
    random.queue({0.5f, 0.5f, 0.25f});
    t.think(m);
    ASSERT_EQ(m->row, 3);
    EXPECT_EQ(m->resume_row, 7);
    EXPECT_EQ(m->countdown, 90);
    EXPECT_EQ(m->target_x, 1000 + 160 - 20); // bit 0 as 0xD02D's: 160 and -40 r
    EXPECT_EQ(m->target_z, 2000 + 20 - 40);
    EXPECT_EQ(m->npc.request_kind, 3);
    t.finish(m, 3);
    ASSERT_EQ(m->row, 4);
    EXPECT_EQ(m->npc.request_kind, 1);
    EXPECT_EQ(m->npc.request_argument.x, m->target_x);
    m->npc.goal_x = m->target_x;
    m->npc.goal_z = m->target_z;
    t.finish(m, 1);
    ASSERT_EQ(m->row, 7);
    EXPECT_EQ(m->npc.action_kind, 0);
    m->npc.action_state = 255;
    for (int i = 0; i < 90; i++) t.think(m);
    EXPECT_EQ(m->row, 7);
    random.queue({0.0f, 0.0f});
    t.think(m);
    ASSERT_EQ(m->row, 3);
    EXPECT_EQ(m->resume_row, 5);
    t.finish(m, 3);
    m->npc.goal_x = m->target_x;
    m->npc.goal_z = m->target_z;
    t.finish(m, 1);
    // Back at rest after facing +z.
    ASSERT_EQ(m->row, 5);
    EXPECT_EQ(m->npc.request_argument.z, static_cast<int16_t>(npc_base(&m->npc)->world.pos.z) + 10);
    t.finish(m, 3);
    EXPECT_EQ(m->row, 6);
    // A walk whose goal moved goes back to its turn (plain walk) or on (walk of row 4).
    t.row(m, 2);
    m->npc.action_kind = 0;
    m->npc.goal_x = m->target_x + 30.0f;
    t.think(m);
    EXPECT_EQ(m->row, 1);
}

TEST(ContestMember, TheStartGateSendsAStrollingRunnerToItsStartPlace) {
    Members t(2);
    struct Case {
        uint16_t id;
        int row;
        int16_t start_x;
    };
    ContestantActor* runners[2] = {t.spawn(0xD02E), t.spawn(0xD02F, 1200.0f)};
    ASSERT_NE(runners[0], nullptr);
    ASSERT_NE(runners[1], nullptr);
    for (const Case& c : {Case{0xD02E, 4, 1160}, Case{0xD02E, 6, 1160}, Case{0xD02E, 7, 1160}, Case{0xD02F, 4, 1200},
                          Case{0xD02F, 6, 1200}, Case{0xD02F, 7, 1200}}) {
        SCOPED_TRACE(testing::Message() << c.id << " row " << c.row);
        ContestantActor* m = runners[c.id & 1];
        const int s = contest_member_side(c.id);
        t.row(m, c.row);
        m->countdown = 500; // the rest and pause would go on
        m->npc.action_kind = 0;
        m->npc.goal_x = m->target_x;
        m->npc.goal_z = m->target_z;
        t.slot.flags = static_cast<uint16_t>(0x80 << s | 0x200 | 0x80 << (s ^ 1));
        t.slot.side_bits = 0x0F;
        t.think(m);
        ASSERT_EQ(m->row, 1);
        EXPECT_EQ(m->resume_row, 8);
        EXPECT_EQ(m->target_x, c.start_x);
        EXPECT_EQ(m->target_z, 2000);
        EXPECT_EQ(t.slot.flags, 0x200 | 0x80 << (s ^ 1));
        EXPECT_EQ(t.slot.side_bits, 0x0F & ~(1 << ((c.id - 1) & 3)));
        EXPECT_EQ(m->npc.request_kind, 3);
        // To the start place, then facing -z into the wait for the signal.
        t.finish(m, 3);
        ASSERT_EQ(m->row, 2);
        EXPECT_EQ(m->npc.request_kind, 1);
        t.finish(m, 1);
        ASSERT_EQ(m->row, 8);
        EXPECT_EQ(m->npc.request_argument.z, static_cast<int16_t>(npc_base(&m->npc)->world.pos.z) - 10);
        t.finish(m, 3);
        ASSERT_EQ(m->row, 9);
        EXPECT_EQ(m->npc.animation, 101);
        EXPECT_EQ(m->npc.override_21, 101);
        EXPECT_EQ(m->npc.talk_pose_mode, 2);
    }
}

TEST(ContestMember, TheSignalStartsTheRunAndTheFinishMarksEndIt) {
    Members t(2);
    ContestantActor* m = t.spawn(0xD02E); // side 1
    ASSERT_NE(m, nullptr);
    Actor* a = npc_base(&m->npc);
    ScriptedRandom random;
    t.row(m, 9);
    // The own gate bit alone does not start it while the starter's bit is set.
    t.slot.flags = 0x100 | 0x200;
    for (int i = 0; i < 3; i++) t.think(m);
    EXPECT_EQ(m->row, 9);
    t.slot.flags = 0x100 | kContestRunning;
    a->world.pos = {1050.0f, 0.0f, 1900.0f};
    random.queue({0.5f, 0.5f});
    t.think(m);
    ASSERT_EQ(m->row, 11);
    EXPECT_EQ(t.slot.flags, kContestRunning);
    EXPECT_EQ(m->contest_flags & 1, 1);
    EXPECT_EQ(m->wait, 300);
    EXPECT_EQ(m->npc.request_kind, 2);
    EXPECT_EQ(m->npc.request_argument.x, m->target_x);
    // From now on the position goes to the slot each think, and the walk speed to the framework.
    m->npc.goal_x = m->target_x;
    m->npc.goal_z = m->target_z;
    m->npc.action_kind = 2;
    m->npc.action_state = 0;
    random.queue_repeat(0.5f, 8);
    t.think(m);
    EXPECT_EQ(t.slot.pos[1][0], 1050);
    EXPECT_EQ(t.slot.pos[1][1], 1900);
    EXPECT_FLOAT_EQ(m->npc.target_speed, m->walk_speed);
    EXPECT_EQ(m->row, 11);
    // The spurt only for a leading runner, one time in ten.
    struct Spurt {
        uint8_t own, other;
        float r;
        int row;
    };
    for (const Spurt& c : {Spurt{3, 1, 0.05f, 12}, Spurt{3, 1, 0.1f, 11}, Spurt{1, 3, 0.05f, 11}}) {
        t.row(m, 11);
        random.clear();
        m->npc.action_kind = 2;
        t.slot.count[1] = c.own;
        t.slot.count[0] = c.other;
        random.queue({0.0f, 0.0f, c.r});
        t.think(m);
        EXPECT_EQ(m->row, c.row) << int(c.own) << "," << c.r;
    }
    // The spurt: effect 53 at frame 8, then the spurt's end once stopped; no mark: back to row 10.
    t.row(m, 12);
    EXPECT_EQ(m->npc.animation, 103);
    EXPECT_FLOAT_EQ(m->npc.acceleration, 0.2f);
    m->npc.anime[0].frame.previous = 7.0f;
    m->npc.anime[0].frame.current = 8.0f;
    m->npc.play_state = 1;
    a->speed = 0.5f;
    m->npc.action_state = 0;
    const size_t made = t.rig.fakes.log.starting("effect_make(53,").size();
    t.think(m);
    EXPECT_EQ(t.rig.fakes.log.starting("effect_make(53,").size(), made + 1);
    EXPECT_EQ(m->row, 12);
    a->speed = 0.0f;
    t.think(m);
    ASSERT_EQ(m->row, 13);
    EXPECT_EQ(m->npc.animation, 104);
    t.think(m);
    EXPECT_EQ(m->row, 13);
    m->npc.play_state = 1;
    t.think(m);
    EXPECT_EQ(m->row, 10);
    // A finish mark: first (rows 14, 17) or second (rows 15, 16); the side's finished flag.
    for (uint8_t mark : {uint8_t{1}, uint8_t{2}}) {
        t.row(m, 11);
        m->contest_flags = 1;
        t.slot.flags = kContestRunning;
        t.slot.mark[1] = mark;
        a->speed = 3.0f;
        m->npc.action_kind = 2;
        t.think(m);
        ASSERT_EQ(m->row, 13 + mark);
        EXPECT_FLOAT_EQ(a->speed, 0.0f);
        EXPECT_EQ(m->contest_flags & 1, 0);
        EXPECT_EQ(t.slot.flags, kContestRunning | 0x4000);
        EXPECT_NE(t.slot.side_bits & (1 << ((0xD02E + 1) & 3)), 0);
        t.finish(m, 3);
        ASSERT_EQ(m->row, mark == 1 ? 17 : 16);
        EXPECT_EQ(m->npc.animation, mark == 1 ? 66 : 105);
        t.think(m);
        EXPECT_EQ(m->row, mark == 1 ? 17 : 16);
        // The walk-off signal sends it aside: (280, 0) from the spot for side 1.
        t.slot.flags |= 0x1000;
        t.think(m);
        ASSERT_EQ(m->row, 1);
        EXPECT_EQ(m->resume_row, 18);
        EXPECT_EQ(m->target_x, 1280);
        EXPECT_EQ(m->target_z, 2000);
        t.slot.side_bits = 0;
    }
}

TEST(ContestMember, TheSecondFinisherCallsAtFrameNineBySoundKind) {
    Members t(2);
    ContestantActor* m = t.spawn(0xD02F);
    ASSERT_NE(m, nullptr);
    struct Case {
        uint8_t kind;
        const char* sound;
    };
    for (const Case& c :
         {Case{3, "Vx_SourceSeStart(345,"}, Case{4, "Vx_SourceSeStart(346,"}, Case{2, "Vx_SourceSeStart(344,"}}) {
        const NpcSoundKindRow rows[] = {{0xD02F, c.kind}};
        npc_sound_kind_rows = rows;
        npc_sound_kind_row_count = 1;
        for (int row : {16, 17}) {
            t.row(m, row);
            m->npc.anime[0].frame.previous = 8.5f;
            m->npc.anime[0].frame.current = 9.5f;
            const size_t before = t.rig.fakes.log.starting(c.sound).size();
            t.think(m);
            EXPECT_EQ(t.rig.fakes.log.starting(c.sound).size(), before + (row == 16 ? 1u : 0u)) << row;
        }
    }
    npc_sound_kind_rows = nullptr;
    npc_sound_kind_row_count = 0;
}

TEST(ContestMember, ThePartnerWatchesCheersAndSwaps) {
    Members t(2);
    ContestantActor* m = t.spawn(0xD030); // side 1, partner of 0xD02E
    ASSERT_NE(m, nullptr);
    const int partner = 1 << 3; // (name id - 1) & 3: the bit 0xD02E sets when it finishes
    // Row 19 waits for the heat or the partner's bit.
    for (const auto& [flags, bits, row] : {std::tuple{0, 0, 19}, std::tuple{0, 0x7 & ~partner, 19},
                                           std::tuple{0x400, 0, 20}, std::tuple{0, partner, 20}}) {
        t.row(m, 19);
        t.slot.flags = static_cast<uint16_t>(flags);
        t.slot.side_bits = static_cast<uint8_t>(bits);
        t.think(m);
        EXPECT_EQ(m->row, row) << flags << "," << bits;
    }
    // Row 20 turns towards its runner until a mark is set.
    t.slot.side_bits = 0;
    t.slot.pos[1][0] = 1234;
    t.slot.pos[1][1] = 2345;
    t.slot.pos[0][0] = -1;
    t.think(m);
    EXPECT_EQ(m->row, 20);
    EXPECT_NE(m->npc.flags & 0x800u, 0u);
    EXPECT_EQ(m->npc.request_kind, 4);
    EXPECT_EQ(m->npc.request_argument.x, 1234);
    EXPECT_EQ(m->npc.request_argument.z, 2345);
    t.slot.mark[0] = 1;
    t.think(m);
    ASSERT_EQ(m->row, 21);
    EXPECT_EQ(m->npc.flags & 0x800u, 0u);
    EXPECT_EQ(m->npc.animation, 67);
    // It cheers (sound 47 for an even id) until a swap: the other side's sends it to row 22.
    const size_t cheers = t.rig.fakes.log.starting("Vx_SourceLevelStart(47,").size();
    t.slot.flags = 0;
    t.think(m);
    EXPECT_EQ(m->row, 21);
    t.slot.flags = 0x20;
    t.think(m);
    EXPECT_EQ(m->row, 22);
    EXPECT_EQ(t.rig.fakes.log.starting("Vx_SourceLevelStart(47,").size(), cheers + 2);
    t.think(m);
    EXPECT_EQ(m->row, 22);
    // Its own swap bit: to the start place (160, 0) and on as the runner from row 5.
    t.slot.flags = 0x40;
    t.think(m);
    ASSERT_EQ(m->row, 1);
    EXPECT_EQ(m->resume_row, 5);
    EXPECT_EQ(m->target_x, 1160);
    EXPECT_EQ(m->target_z, 2000);
    t.row(m, 21);
    t.slot.flags = 0x40;
    t.think(m);
    EXPECT_EQ(m->row, 1);
    EXPECT_EQ(t.rig.fakes.log.starting("Vx_SourceLevelStart(47,").size(), cheers + 3);
}

TEST(ContestMember, TalksReturnToTheirRowAndTheSpurtPosesPlayOn) {
    Members t(2);
    ContestantActor* m = t.spawn(0xD02E);
    ASSERT_NE(m, nullptr);
    Actor* a = npc_base(&m->npc);
    ScriptedRandom random;
    for (const auto& [row, after] : {std::pair{11, 10}, std::pair{12, 10}, std::pair{13, 10}, std::pair{19, 18},
                                     std::pair{6, 5}, std::pair{22, 22}}) {
        t.row(m, row);
        t.rig.fakes.demo_start = nullptr;
        m->npc.talk_request(a, t.play());
        EXPECT_EQ(t.rig.fakes.demo_start, nullptr) << row;
        m->npc.talk_request(a, t.play());
        EXPECT_EQ(t.rig.fakes.demo_start, &contest_member_talk_start) << row;
        EXPECT_EQ(special_talk_ready_quiet(a, t.play()), 1);
        EXPECT_EQ(m->npc.talk_request, &special_no_talk);
        t.rig.fakes.demo_running_types = {7};
        EXPECT_EQ(contest_member_talk_end(a), 0);
        t.rig.fakes.demo_running_types = {};
        random.queue({0.0f, 0.0f});
        EXPECT_EQ(contest_member_talk_end(a), 1);
        EXPECT_EQ(m->row, after) << row;
    }
    // Rows without a talk offer none.
    for (int row : {0, 1, 2, 3, 5, 8, 10, 14, 15, 18}) {
        t.row(m, row);
        EXPECT_EQ(m->npc.talk_request, &special_no_talk) << row;
    }
    // The talk line: the talk kind's offset from the base message.
    t.row(m, 9);
    random.clear();
    random.queue({0.7f});
    t.rig.talk_message = -1;
    contest_member_talk_start(a, t.play());
    EXPECT_EQ(t.rig.talk_message, 6621 + 4 + 1);
    // During a talk the spurt's pose 103 goes on into 104, and 104 into the run pose to the player.
    t.row(m, 12);
    t.rig.fakes.demo_running_types = {7};
    m->npc.play_state = 1;
    EXPECT_EQ(contest_member_talk_end(a), 0);
    EXPECT_EQ(m->npc.override_21, 104);
    EXPECT_EQ(m->npc.animation, 104);
    EXPECT_EQ(m->npc.anime[0].frame.mode, 0);
    m->npc.play_state = 1;
    a->angle_to_player = 0x3000;
    m->npc.turn_speed = 0;
    EXPECT_EQ(contest_member_talk_end(a), 0);
    EXPECT_EQ(m->npc.override_21, 102);
    EXPECT_EQ(m->npc.animation, 102);
    EXPECT_EQ(m->npc.anime[0].frame.mode, 1);
    EXPECT_EQ(m->npc.target_facing, 0x3000);
    EXPECT_EQ(m->npc.turn_speed, 2048);
    // An ended pose that is not the override stays.
    m->npc.override_21 = 5;
    m->npc.play_state = 1;
    EXPECT_EQ(contest_member_talk_end(a), 0);
    EXPECT_EQ(m->npc.animation, 102);
    t.rig.fakes.demo_running_types = {};
}

TEST(ContestMember, ATalkCircleMakesARunnerPickANewSpot) {
    Members t(2);
    ContestantActor* m = t.spawn(0xD02E);
    ASSERT_NE(m, nullptr);
    Actor* a = npc_base(&m->npc);
    ScriptedRandom random;
    t.row(m, 11);
    m->target_x = m->target_z = 0;
    m->npc.make_way = 1;
    random.queue({0.5f, 0.5f});
    contest_member_after_checks(a, t.play(), 1);
    EXPECT_EQ(m->row, 11);
    EXPECT_NE(m->target_x, 0);
    EXPECT_EQ(m->wait, 300);
    // Not while waiting for the signal, and not when the checks left the frame to the member.
    t.row(m, 9);
    m->target_x = m->target_z = 0;
    contest_member_after_checks(a, t.play(), 1);
    EXPECT_EQ(m->row, 9);
    EXPECT_EQ(m->target_x, 0);
    m->npc.make_way = 0;
    t.row(m, 11);
    m->target_x = m->target_z = 0;
    contest_member_after_checks(a, t.play(), 1);
    EXPECT_EQ(m->target_x, 0);
}

TEST(ContestMember, ARestartRemovesTheMembersNotYetMarkedGone) {
    Members t(2);
    ContestantActor* gone = t.spawn(0xD02F);
    ContestantActor* stays = t.spawn(0xD030);
    ASSERT_NE(gone, nullptr);
    ASSERT_NE(stays, nullptr);
    t.slot.phase = 3;
    t.slot.flags = 0x1 | 1 << (0xD030 - 0xD02D);
    t.rig.world.frames(2);
    EXPECT_FALSE(t.alive(gone));
    EXPECT_TRUE(t.alive(stays));
    EXPECT_EQ(t.slot.flags, 0x1 | 1 << 3 | 1 << 2);
    // Made again while the restart lasts: the one whose bit is set stays, a new one leaves at once.
    ContestantActor* again = t.spawn(0xD02F);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(t.alive(again));
    ContestantActor* fresh = t.spawn(0xD031);
    ASSERT_NE(fresh, nullptr);
    t.rig.world.frames(1); // its deletion, asked on its first own step, is done
    EXPECT_FALSE(t.alive(fresh));
    EXPECT_TRUE(t.alive(again));
    EXPECT_EQ(t.slot.flags, 0x1 | 1 << 2 | 1 << 3 | 1 << 4);
}

} // namespace
