// The contest starter: its set-up and restart of the contest slot, the rows of one heat (begun,
// gate, ready pose, call, signal, watch), the watch ended by a finish or a new gate, the turn to
// the front after a talk, the start call by sound kind and its lines.
#include "actor/control/ac_contest_control.h"
#include "actor/npc/npc_event_file.h"
#include "actor/special/ac_contest_starter.h"
#include "actor/special/special_think.h"
#include "effect/ef_service.h"
#include "game/play.h"
#include "static/gamemath/gamemath.h"
#include "support/game/game_harness.h"
#include "support/game/shop_harness.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace orv::game_test;

struct Made {
    int32_t type, priority;
    Vec3f at;
    int16_t angle;
    uint16_t argument;
    int16_t a, b;
};

// The effect service's makes, with every argument.
struct EffectRecorder {
    static inline std::vector<Made> made;
    effect_service_table table{};
    effect_service_table* saved = service_table_pointers().effect_service;
    EffectRecorder() {
        made.clear();
        table.make = [](int32_t type, const Vec3f* at, int32_t priority, int16_t angle, PlayState*, uint16_t argument,
                        int16_t a, int16_t b) {
            made.push_back({type, priority, *at, angle, argument, a, b});
            return 1;
        };
        table.kill = [](int32_t, uint16_t) {};
        table.kill_by_owner = [](uint16_t) {};
        service_table_pointers().effect_service = &table;
    }
    ~EffectRecorder() { service_table_pointers().effect_service = saved; }
};

struct Starter {
    ShopFloorRig rig;
    ContestSlot slot{};
    contest_starter* s = nullptr;
    Actor* a = nullptr;
    explicit Starter(bool with_slot = true, uint8_t phase = 0) {
        install_contest_starter();
        slot.phase = phase;
        slot.flags = 0x1F;
        if (with_slot) rig.fakes.event_slots[{15, 8}] = reinterpret_cast<uint8_t*>(&slot);
        PlayState* p = rig.world.play();
        a = m_actor_spawn(&p->actors, p, kContestStarterProfile, 300, 0, 300, 0, 0, 0, 1, 1, -1, kContestStarterId, -1,
                          255, -1);
        rig.world.frames(2);
        if (a != nullptr) s = contest_starter_of(a);
    }
    PlayState* play() { return rig.world.play(); }
    void think() { contest_starter_think(a, play()); }
    // The framework finished the requested action of `kind`.
    void finish(uint8_t kind) {
        s->npc.action_kind = kind;
        s->npc.action_state = 255;
        think();
    }
};

TEST(ContestStarter, SetUpRestartsTheSlotAndItsRemovalAsksForARestart) {
    Starter t(true, 3);
    ASSERT_NE(t.s, nullptr);
    EXPECT_EQ(t.slot.phase, 0);
    EXPECT_EQ(t.slot.flags, 0);
    EXPECT_FLOAT_EQ(t.a->cull_up, 800.0f);
    EXPECT_EQ(t.s->npc.look_fixed, 1);
    EXPECT_FLOAT_EQ(t.s->npc.chat_cooldown, -1.0f);
    EXPECT_EQ(t.s->think_state, 0);
    EXPECT_EQ(t.s->npc.flags, 20u);
    EXPECT_EQ(t.rig.fakes.log.starting("make_tool(44,4)").size(), 1u);
    EXPECT_EQ(t.s->npc.held_tool_actor != nullptr, true);
    // Any other phase is left alone by a new starter.
    t.slot.phase = 1;
    t.slot.flags = 0x400;
    m_actor_delete_request(t.a);
    t.rig.world.frames(2);
    EXPECT_EQ(t.slot.phase, 3);
    EXPECT_EQ(t.slot.flags, 1);
    t.slot.phase = 1;
    t.slot.flags = 0x400;
    PlayState* p = t.play();
    Actor* again = m_actor_spawn(&p->actors, p, kContestStarterProfile, 300, 0, 300, 0, 0, 0, 1, 1, -1,
                                 kContestStarterId, -1, 255, -1);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(t.slot.phase, 1);
    EXPECT_EQ(t.slot.flags, 0x400);
}

TEST(ContestStarter, GivesTheSignalOfAHeatAndWatchesSideZero) {
    Starter t;
    ASSERT_NE(t.s, nullptr);
    EffectRecorder effects;
    contest_starter* s = t.s;
    // Row 0 waits for the control's phase 1 and answers it with phase 2.
    s->npc.action_kind = 0;
    s->npc.action_state = 0;
    t.think();
    EXPECT_EQ(s->think_state, 0);
    t.slot.phase = 1;
    t.think();
    EXPECT_EQ(t.slot.phase, 2);
    ASSERT_EQ(s->think_state, 2);
    EXPECT_EQ(s->npc.request_kind, 0);
    // The first gate: row 3 clears the starter's bit at once and waits for the second gate.
    t.think();
    EXPECT_EQ(s->think_state, 2);
    t.slot.flags = kContestGates;
    t.think();
    ASSERT_EQ(s->think_state, 3);
    EXPECT_EQ(t.slot.flags, 0x180);
    t.slot.flags = 0;
    t.think();
    EXPECT_EQ(s->think_state, 3);
    t.slot.flags = kContestGates;
    t.think();
    ASSERT_EQ(s->think_state, 4);
    EXPECT_EQ(s->npc.animation, 106);
    EXPECT_EQ(s->npc.anime[0].frame.mode, 0);
    s->npc.play_state = 0;
    t.think();
    EXPECT_EQ(s->think_state, 4);
    // The ready call: the start sound, animation 107 and 115 steps of waiting.
    const size_t calls = t.rig.fakes.log.starting("Vx_SourceSeStart(278,").size();
    s->npc.play_state = 1;
    t.think();
    ASSERT_EQ(s->think_state, 5);
    EXPECT_EQ(t.rig.fakes.log.starting("Vx_SourceSeStart(278,").size(), calls + 1);
    EXPECT_EQ(s->npc.animation, 107);
    EXPECT_EQ(s->countdown, kContestSignalWait);
    for (int i = 0; i < kContestSignalWait; i++) t.think();
    EXPECT_EQ(s->think_state, 5);
    EXPECT_EQ(s->countdown, 0);
    // The signal: the starter's bit cleared, animation 108, effect 1 above the hand and sound 4179.
    s->npc.umbrella_position = {310.0f, 30.0f, 290.0f};
    t.a->shape_angle.y = 0x1234;
    t.think();
    ASSERT_EQ(s->think_state, 6);
    EXPECT_EQ(t.slot.flags, 0x180);
    EXPECT_EQ(s->npc.animation, 108);
    ASSERT_EQ(effects.made.size(), 1u);
    const Made& m = effects.made[0];
    EXPECT_EQ(m.type, 1);
    EXPECT_EQ(m.priority, 1);
    EXPECT_FLOAT_EQ(m.at.x, 310.0f);
    EXPECT_FLOAT_EQ(m.at.y, 40.0f);
    EXPECT_FLOAT_EQ(m.at.z, 290.0f);
    EXPECT_EQ(m.angle, 0x1234);
    EXPECT_EQ(m.argument, kContestStarterId);
    EXPECT_EQ(m.a, 0);
    EXPECT_EQ(m.b, 3);
    EXPECT_EQ(t.rig.fakes.log.starting("Vx_SourceSeStart(4179,").size(), 1u);
    // Then it stops and watches side 0's runner.
    t.slot.flags = 0;
    t.slot.pos[0][0] = 500;
    t.slot.pos[0][1] = 700;
    t.slot.pos[1][0] = -1;
    s->npc.play_state = 1;
    t.think();
    ASSERT_EQ(s->think_state, 7);
    EXPECT_EQ(s->npc.action_kind, 2);
    EXPECT_EQ(s->npc.request_kind, 0);
    s->npc.action_kind = 0;
    t.think();
    EXPECT_EQ(s->think_state, 7);
    EXPECT_NE(s->npc.flags & 0x800u, 0u);
    EXPECT_EQ(s->npc.request_kind, 4);
    EXPECT_EQ(s->npc.request_sub_kind, 3);
    EXPECT_EQ(s->npc.request_argument.x, 500);
    EXPECT_EQ(s->npc.request_argument.z, 700);
    // A finish mark of either side ends the watch.
    for (uint16_t finish : {uint16_t{0x2000}, uint16_t{0x4000}}) {
        contest_starter_set_row(s, t.play(), 7);
        s->npc.action_kind = 0;
        s->npc.action_state = 0;
        t.slot.flags = finish;
        t.think();
        EXPECT_EQ(s->think_state, 2) << finish;
        EXPECT_EQ(s->npc.flags & 0x800u, 0u);
    }
}

TEST(ContestStarter, AGateOpenedWhileWatchingEndsTheWatchAtOnce) {
    Starter t;
    ASSERT_NE(t.s, nullptr);
    contest_starter* s = t.s;
    contest_starter_set_row(s, t.play(), 7);
    s->npc.action_kind = 0;
    s->npc.action_state = 0;
    t.slot.flags = kContestGates;
    t.think();
    EXPECT_EQ(s->think_state, 2);
    t.think();
    EXPECT_EQ(s->think_state, 3);
    EXPECT_EQ(t.slot.flags, 0x180);
}

TEST(ContestStarter, ThinksOnlyWhenFreeAndTurnsToTheFrontAfterATalk) {
    Starter t;
    ASSERT_NE(t.s, nullptr);
    contest_starter* s = t.s;
    t.slot.phase = 1;
    // A running player talk, or another action still running, holds the think step.
    t.rig.fakes.demo_running_types = {7};
    s->npc.action_state = 255;
    t.think();
    EXPECT_EQ(s->think_state, 0);
    t.rig.fakes.demo_running_types = {};
    s->npc.action_state = 0;
    s->npc.action_kind = 1;
    s->npc.flags = 0;
    t.think();
    EXPECT_EQ(s->think_state, 0);
    s->npc.action_state = 255;
    t.think();
    EXPECT_EQ(s->npc.flags, 20u);
    ASSERT_EQ(s->think_state, 2);
    // The talk offer skips the frame after the row change, then offers a player-started talk.
    t.rig.fakes.demo_start = nullptr;
    s->npc.talk_request(t.a, t.play());
    EXPECT_EQ(t.rig.fakes.demo_start, nullptr);
    s->npc.talk_request(t.a, t.play());
    EXPECT_EQ(t.rig.fakes.demo_start, &contest_starter_greeting_start);
    EXPECT_EQ(special_talk_ready_quiet(t.a, t.play()), 1);
    EXPECT_EQ(s->npc.talk_request, &special_no_talk);
    t.rig.fakes.demo_running_types = {8};
    EXPECT_EQ(contest_starter_talk_end(t.a), 0);
    t.rig.fakes.demo_running_types = {};
    t.a->world.pos = {120.4f, 0.0f, 200.7f};
    EXPECT_EQ(contest_starter_talk_end(t.a), 1);
    // Back in row 1: the turn towards its own z + 10, then row 2 again once turned.
    ASSERT_EQ(s->think_state, 1);
    EXPECT_EQ(s->npc.request_kind, 3);
    EXPECT_EQ(s->npc.request_sub_kind, 3);
    EXPECT_EQ(s->npc.request_argument.x, 120);
    EXPECT_EQ(s->npc.request_argument.z, 210);
    EXPECT_EQ(s->npc.talk_request, &special_no_talk);
    t.finish(3);
    EXPECT_EQ(s->think_state, 2);
}

TEST(ContestStarter, StartCallBySoundKindAndLines) {
    Starter t;
    ASSERT_NE(t.s, nullptr);
    contest_starter* s = t.s;
    struct Call {
        uint8_t sound_kind;
        const char* sound;
    };
    for (const Call& c : {Call{3, "Vx_SourceSeStart(349,"}, Call{4, "Vx_SourceSeStart(350,"},
                          Call{2, "Vx_SourceSeStart(278,"}, Call{0, "Vx_SourceSeStart(278,"}}) {
        const NpcSoundKindRow rows[] = {{0xD030, 4}, {kContestStarterId, c.sound_kind}};
        npc_sound_kind_rows = rows;
        npc_sound_kind_row_count = 2;
        const size_t before = t.rig.fakes.log.starting(c.sound).size();
        contest_starter_set_row(s, t.play(), 5);
        EXPECT_EQ(t.rig.fakes.log.starting(c.sound).size(), before + 1) << int(c.sound_kind);
    }
    npc_sound_kind_rows = nullptr;
    npc_sound_kind_row_count = 0;

    // A special character shows no villager record: kind 0, lines 6621 and 6622.
    ScriptedRandom random;
    EXPECT_EQ(npc_actor_kind(&s->npc), 0);
    EXPECT_EQ(s->base_message, 6621);
    for (float r : {0.2f, 0.49f, 0.5f, 0.9f}) {
        random.queue({r});
        t.rig.talk_message = -1;
        contest_starter_greeting_start(t.a, t.play());
        EXPECT_EQ(t.rig.talk_message, r < 0.5f ? 6621 : 6622) << r;
    }
}

} // namespace
