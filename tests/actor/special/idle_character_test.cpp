// The idle background character: its place off the spawn point, the looping idle's 3-5 loops
// and the one-shot idle, the random next action, and no talk ever offered.
#include "actor/special/ac_idle_character.h"
#include "actor/special/special_think.h"
#include "game/play.h"
#include "static/gamemath/gamemath.h"
#include "support/game/game_harness.h"
#include "support/game/shop_harness.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

using namespace orv::game_test;

// random_float01 answers from the queue (0 once it is empty).
std::deque<float> g_r;
float scripted_r() {
    if (g_r.empty()) return 0.0f;
    const float v = g_r.front();
    g_r.pop_front();
    return v;
}

struct Idle {
    ShopFloorRig rig{true};
    idle_character* c = nullptr;
    Idle() {
        install_idle_character();
        random_set_source(&scripted_r);
        g_r.clear();
        PlayState* p = rig.world.play();
        Actor* a = m_actor_spawn(&p->actors, p, kIdleCharacterProfile, 300, 0, 300, 0, 0, 0, 0, 0, -1, kIdleCharacterId,
                                 -1, 255, -1);
        rig.world.frames(3);
        if (a != nullptr) c = idle_character_of(a);
    }
    ~Idle() { random_set_source(nullptr); }
    PlayState* play() { return rig.world.play(); }
    // One frame of the running idle action at the animation status.
    void step(int32_t status) {
        c->npc.play_state = status;
        c->step(c, play());
    }
};

TEST(IdleCharacter, StandsOffItsSpawnPointInItsIdleAction) {
    Idle t;
    ASSERT_NE(t.c, nullptr);
    const Actor* a = npc_base(&t.c->npc);
    EXPECT_FLOAT_EQ(a->world.pos.x, 294.0f);
    EXPECT_FLOAT_EQ(a->world.pos.z, 276.0f);
    EXPECT_EQ(t.c->npc.action_kind, kIdleActionKind);
    EXPECT_EQ(t.c->action, 0);
    EXPECT_EQ(t.c->npc.animation, 68);
    EXPECT_EQ(t.c->npc.flags, kIdleCharacterFlags);
}

TEST(IdleCharacter, TheLoopingIdlePlaysThreeToFiveLoops) {
    Idle t;
    ASSERT_NE(t.c, nullptr);
    struct Case {
        float r;
        int counter, loops;
    };
    // The counter is 2 + floor(3 r); the action ends on the loop after it reaches 0.
    const Case cases[] = {{0.0f, 2, 3}, {0.33f, 2, 3}, {0.34f, 3, 4}, {0.67f, 4, 5}, {0.99f, 4, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.r);
        g_r = {c.r};
        idle_character_start_action(t.c, 0);
        EXPECT_EQ(t.c->npc.loop_counter, c.counter);
        EXPECT_EQ(t.c->npc.animation, 68);
        t.step(0); // a frame inside the loop counts nothing
        for (int loop = 1; loop < c.loops; loop++) t.step(2);
        EXPECT_EQ(t.c->npc.action_state, 0);
        t.step(2);
        EXPECT_EQ(t.c->npc.action_state, 255);
    }
}

TEST(IdleCharacter, TheOneShotIdlePlaysOnceThenARandomNext) {
    Idle t;
    ASSERT_NE(t.c, nullptr);
    idle_character_start_action(t.c, 1);
    EXPECT_EQ(t.c->npc.animation, 69);
    t.step(2);
    EXPECT_EQ(t.c->npc.action_state, 0);
    t.step(1);
    EXPECT_EQ(t.c->npc.action_state, 255);
    struct Case {
        float r;
        int action, animation;
    };
    // The next action is entry floor(2 r) of {0, 1}.
    const Case cases[] = {{0.0f, 0, 68}, {0.49f, 0, 68}, {0.5f, 1, 69}, {0.99f, 1, 69}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.r);
        g_r = {c.r, 0.0f};
        idle_character_start_random(t.c);
        EXPECT_EQ(t.c->action, c.action);
        EXPECT_EQ(t.c->npc.animation, c.animation);
        EXPECT_EQ(t.c->npc.loop_counter, 2);
    }
    // Through the think: the ended action is followed by the drawn one.
    g_r = {0.9f, 0.0f};
    t.c->npc.action_state = 255;
    t.rig.world.frame();
    EXPECT_EQ(t.c->npc.action_kind, kIdleActionKind);
    EXPECT_EQ(t.c->action, 1);
    EXPECT_EQ(t.c->npc.animation, 69);
}

TEST(IdleCharacter, PressingTalkStartsNothing) {
    Idle t;
    ASSERT_NE(t.c, nullptr);
    Actor* a = npc_base(&t.c->npc);
    t.rig.place_player(a->world.pos.x, a->world.pos.z + 30.0f);
    t.rig.fakes.demo_actor = nullptr;
    t.rig.world.frames(5);
    EXPECT_NE(t.rig.fakes.demo_actor, a);
    EXPECT_EQ(t.c->npc.talk_request, &special_no_talk);
}

} // namespace
