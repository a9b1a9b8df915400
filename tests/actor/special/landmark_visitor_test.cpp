// The landmark visitor: standing without a marker, the turn-walk-turn-stay cycle over points A,
// B, C, D and back to A, the turn again after a changed walk goal, the 700-frame stay with its
// poses, and its lines by kind.
#include "actor/npc/npc_event_file.h"
#include "actor/special/ac_landmark_visitor.h"
#include "game/play.h"
#include "static/gamemath/gamemath.h"
#include "support/game/game_harness.h"
#include "support/game/shop_harness.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

using namespace orv::game_test;

float g_r = 0.0f;
float fixed_r() { return g_r; }

struct Visitor {
    ShopFloorRig rig;
    landmark_visitor* v = nullptr;
    Visitor() {
        install_landmark_visitor();
        PlayState* p = rig.world.play();
        Actor* a = m_actor_spawn(&p->actors, p, kLandmarkVisitorProfile, 300, 0, 300, 0, 0, 0, 1, 1, -1,
                                 kLandmarkVisitorId, -1, 255, -1);
        rig.world.frames(2);
        if (a != nullptr) v = landmark_visitor_of(a);
        random_set_source(&fixed_r);
    }
    ~Visitor() { random_set_source(nullptr); }
    PlayState* play() { return rig.world.play(); }
    void step() { v->think_step(v, play()); }
    // The framework finished the requested action of `kind`.
    void finish(uint8_t kind) {
        v->npc.action_kind = kind;
        v->npc.action_state = 255;
        step();
    }
};

TEST(LandmarkVisitor, StandsWithoutAMarker) {
    Visitor t;
    ASSERT_NE(t.v, nullptr);
    t.rig.world.frames(5);
    EXPECT_EQ(t.v->row, 0);
    EXPECT_NE(t.v->think_step, nullptr); // the think start set row 0
    EXPECT_EQ(t.v->npc.request_kind, 0);
}

TEST(LandmarkVisitor, CyclesOverTheFourPointsAndStaysAtEach) {
    Visitor t;
    ASSERT_NE(t.v, nullptr);
    landmark_visitor* v = t.v;
    v->landmark_x = 1000;
    v->landmark_z = 2000;
    landmark_visitor_set_row(v, t.play(), 1);
    struct Point {
        int16_t x, z;
    };
    // A (x + 80, z + 160), B (x + 200, z + 40), C (x - 40, z + 160), D (x - 160, z + 40).
    const Point a{1080, 2160}, b{1200, 2040}, c{960, 2160}, d{840, 2040};
    for (int lap = 0; lap < 2; lap++) {
        SCOPED_TRACE(lap);
        ASSERT_EQ(v->row, 1);
        EXPECT_EQ(v->target_x, a.x);
        EXPECT_EQ(v->target_z, a.z);
        EXPECT_EQ(v->npc.request_kind, 3);
        t.finish(3);
        ASSERT_EQ(v->row, 2);
        EXPECT_EQ(v->npc.request_kind, 1);
        EXPECT_EQ(v->stay, kLandmarkStayFrames);
        v->npc.goal_x = a.x;
        v->npc.goal_z = a.z;
        t.finish(1);
        ASSERT_EQ(v->row, 3);
        EXPECT_EQ(v->target_x, b.x);
        EXPECT_EQ(v->target_z, b.z);
        g_r = lap == 0 ? 0.3f : 0.7f; // the pose: 66 below one half, else 67
        t.finish(3);
        ASSERT_EQ(v->row, 4);
        EXPECT_EQ(v->npc.animation, lap == 0 ? 66 : 67);
        const size_t sounds_before = t.rig.fakes.log.starting("Vx_SourceLevelStart(47,").size();
        for (int i = 0; i < kLandmarkStayFrames; i++) t.step();
        EXPECT_EQ(v->row, 4);
        // Pose 67 sounds 47 on every stay frame; pose 66 is silent.
        EXPECT_EQ(t.rig.fakes.log.starting("Vx_SourceLevelStart(47,").size() - sounds_before,
                  lap == 0 ? 0u : static_cast<size_t>(kLandmarkStayFrames));
        t.step();
        ASSERT_EQ(v->row, 5);
        EXPECT_EQ(v->target_x, c.x);
        EXPECT_EQ(v->target_z, c.z);
        t.finish(3);
        v->npc.goal_x = c.x;
        v->npc.goal_z = c.z;
        t.finish(1);
        ASSERT_EQ(v->row, 7);
        EXPECT_EQ(v->target_x, d.x);
        EXPECT_EQ(v->target_z, d.z);
        t.finish(3);
        ASSERT_EQ(v->row, 8);
        v->stay = 0;
        t.step();
    }
}

TEST(LandmarkVisitor, ChangedWalkGoalTurnsAgain) {
    Visitor t;
    ASSERT_NE(t.v, nullptr);
    landmark_visitor* v = t.v;
    v->landmark_x = 1000;
    v->landmark_z = 2000;
    landmark_visitor_set_row(v, t.play(), 5);
    t.finish(3);
    ASSERT_EQ(v->row, 6);
    v->npc.action_state = 0;
    v->npc.goal_x = v->target_x;
    v->npc.goal_z = v->target_z;
    t.step();
    EXPECT_EQ(v->row, 6);
    v->npc.goal_z = v->target_z + 40.0f;
    t.step();
    EXPECT_EQ(v->row, 5);
    EXPECT_EQ(v->target_x, 960);
    // Rows of 9 or more start the cycle again at A.
    landmark_visitor_set_row(v, t.play(), 9);
    EXPECT_EQ(v->row, 1);
}

TEST(LandmarkVisitor, LinesByKindAndTheTalkResumesTheRow) {
    Visitor t;
    ASSERT_NE(t.v, nullptr);
    landmark_visitor* v = t.v;
    const int32_t kind = npc_actor_kind(&v->npc);
    const int32_t base[6] = {7781, 7793, 7769, 7805, 7817, 7829};
    g_r = 0.7f;
    t.rig.talk_message = -1;
    landmark_visitor_greeting_start(npc_base(&v->npc), t.play());
    EXPECT_EQ(t.rig.talk_message, base[kind] + 2);
    v->landmark_x = 1000;
    v->landmark_z = 2000;
    landmark_visitor_set_row(v, t.play(), 3);
    // The offer skips the frame after a row change.
    t.rig.fakes.demo_start = nullptr;
    v->npc.talk_request(npc_base(&v->npc), t.play());
    EXPECT_EQ(t.rig.fakes.demo_start, nullptr);
    v->npc.talk_request(npc_base(&v->npc), t.play());
    EXPECT_EQ(t.rig.fakes.demo_start, &landmark_visitor_greeting_start);
    t.rig.fakes.demo_running_types = {7};
    EXPECT_EQ(landmark_visitor_talk_end(npc_base(&v->npc)), 0);
    t.rig.fakes.demo_running_types = {};
    EXPECT_EQ(landmark_visitor_talk_end(npc_base(&v->npc)), 1);
    EXPECT_EQ(v->row, 3); // row 3's next state
}

} // namespace
