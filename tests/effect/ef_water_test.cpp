// Water rings, splash sets, sprays, the thrown drop and the tank bubble.
#include "support/game/effect_harness.h"

#include "effect/ef_splash_set.h"
#include "static/gamemath/gamemath.h"

#include <gtest/gtest.h>

namespace {

using namespace orv::game_test;

TEST(EffectWaterRing, KindFourDriftsAndFadesOverFiftyTwoFrames) {
    EffectShell fx;
    fx.make(WATER_RING, {100.0f, 0.0f, 0.0f}, 1, 0x4000, 0, 4, 0);
    // The ring keeps its fields under borrowed names: work[0] holds the present alpha, and
    // velocity.x and velocity.y hold the target size and the drift per frame.
    effect_instance* ring = fx.first(WATER_RING);
    ASSERT_NE(ring, nullptr);
    EXPECT_FLOAT_EQ(ring->scale.x, 0.003f);
    EXPECT_EQ(ring->work[0], 150) << "its target 0.014 is not above 0.03";
    fx.move();
    EXPECT_NEAR(ring->pos.x, 100.35f, 1e-4f) << "0.35 a frame along its angle";
    EXPECT_EQ(ring->work[0], 150);
    EXPECT_GT(ring->scale.x, 0.003f);
    // This is the 26th move. The alpha is worked out with the frames left before the move, 52 - 25
    // = 27: 150 x 27 / 52 = 77.9, cut to 77. The same rule leaves it at the full 150 on the first
    // move.
    fx.move(25);
    EXPECT_EQ(ring->work[0], 77) << "150 x 27 / 52 frames left";
    // 51 moves leave the ring alive and the 52nd ends it.
    fx.move(25);
    EXPECT_EQ(fx.live(WATER_RING).size(), 1u);
    fx.move();
    EXPECT_TRUE(fx.live(WATER_RING).empty());
}

TEST(EffectWaterRing, TargetSizeAndLengthByKind) {
    EffectShell fx;
    struct Case {
        int16_t kind, size;
        float target;
        int16_t alpha, timer;
        float drift;
    };
    // A target above 0.03 starts at alpha 200 and a smaller one at 150, so kind 5 changes its
    // alpha with its size: 100 raises the target from 0.02 to 0.08. Kinds 4 and 6 last 52 frames,
    // the others here 32.
    const Case cases[] = {{5, 100, 0.08f, 200, 32, 0.125f}, {5, 0, 0.02f, 150, 32, 0.125f},
                          {7, 0, 0.02f, 150, 32, 0.125f},   {0, 0, 0.036f, 200, 32, 0.125f},
                          {6, 0, 0.02f, 150, 52, 0.05f},    {4, 0, 0.014f, 150, 52, 0.35f}};
    for (const Case& c : cases) {
        fx.make(WATER_RING, {}, 1, 0, 0, c.kind, c.size);
        // The rings of the earlier cases are still alive, so the new one is the last in the list.
        const effect_instance* ring = fx.live(WATER_RING).back();
        EXPECT_FLOAT_EQ(ring->velocity.x, c.target) << c.kind;
        EXPECT_EQ(ring->work[3], c.alpha) << c.kind;
        EXPECT_EQ(ring->timer, c.timer) << c.kind;
        EXPECT_FLOAT_EQ(ring->velocity.y, c.drift) << c.kind;
    }
}

TEST(EffectSplashSet, RingsAndSpraysByKind) {
    EffectShell fx;
    EffectRequests requests{SPLASH_SET};
    const Vec3f at{10.0f, 20.0f, 30.0f};
    struct Case {
        int16_t kind;
        std::vector<int> types;
        int16_t ring_kind;
        int16_t spray_size; // -1 none
    };
    // Kind 3 has -1 although it sprays: its spray is the other type, whose param_a is not checked
    // here. Kind 9 stands for a number the set does not know.
    const Case cases[] = {
        {0, {WATER_RING, WATER_SPLASH}, 0, 0},
        {1, {WATER_RING}, 1, -1},
        {2, {WATER_RING}, 0, -1},
        {3, {WATER_RING, WATER_SPLASH_2}, 0, -1},
        {4, {WATER_RING, WATER_SPLASH}, 1, 0},
        {5, {WATER_RING, WATER_SPLASH}, 0, 1},
        {6, {WATER_RING, WATER_SPLASH}, 0, 2},
        {7, {WATER_RING, WATER_SPLASH}, 1, 3},
        {8, {WATER_RING, WATER_SPLASH}, 2, 4},
        {9, {}, 0, -1},
    };
    for (const Case& c : cases) {
        requests.clear();
        // The requests are made during the creation itself; no move is run before they are read.
        fx.make(SPLASH_SET, at, 2, 0x1234, 7, c.kind, 0);
        EXPECT_EQ(requests.types(), c.types) << c.kind;
        for (const EffectRequest& r : requests.all) {
            // The set was made with priority 2 and argument 7, yet its children get 1 and 0. Only
            // the angle is handed on.
            EXPECT_EQ(r.priority, 1);
            EXPECT_EQ(r.angle, 0x1234);
            EXPECT_EQ(r.argument, 0);
        }
        // The ring is asked for before the spray, so it is entry 0 and the spray entry 1.
        if (!c.types.empty()) EXPECT_EQ(requests.all[0].param_a, c.ring_kind) << c.kind;
        if (c.spray_size >= 0) EXPECT_EQ(requests.all[1].param_a, c.spray_size) << c.kind;
        if (c.kind == 3 || c.kind == 0) {
            // The spray starts 3 above and 5 further in z than the set: 20 + 3 and 30 + 5. The
            // angle 0x1234 does not turn this shift.
            EXPECT_FLOAT_EQ(requests.all[1].position.y, 23.0f);
            EXPECT_FLOAT_EQ(requests.all[1].position.z, 35.0f);
        }
    }
}

TEST(EffectSplashSet, DropsLeaveAtTheirDelayedSteps) {
    EffectShell fx;
    EffectRequests requests{SPLASH_SET};
    ScriptedRandom random;
    // This value lives outside the instances and outlasts a single set, so it is put back to 0 to
    // keep earlier tests from shifting the steps.
    splash_set_timer = 0.0f;
    // Delays of the four drops: 0, 5, 9 and 3 steps of two frames.
    random.queue({0.0f, 0.55f, 0.95f, 0.35f});
    fx.make(SPLASH_SET, {}, 1, 0, 0, 3, 0);
    // The ring and the spray asked for at creation are dropped here, so that what follows comes
    // from the moves.
    requests.clear();
    std::vector<std::pair<int, int16_t>> drops; // frame, drop index
    for (int frame = 1; frame <= 22; frame++) {
        fx.move();
        for (const EffectRequest& r : requests.of(TURI_SUITEKI)) {
            drops.emplace_back(frame, r.param_a);
            EXPECT_EQ(r.param_b, 4);
        }
        requests.clear();
    }
    // Step c runs every second frame (c from 0): a drop of delay d leaves at c = d + 4; the one of
    // delay 9 would leave after the set's 20 frames.
    EXPECT_EQ(drops, (std::vector<std::pair<int, int16_t>>{{10, 0}, {16, 3}, {20, 1}}));
    EXPECT_TRUE(fx.live(SPLASH_SET).empty());
}

TEST(EffectSplashSet, KindsZeroAndTwoEndWithASmallerRing) {
    EffectShell fx;
    EffectRequests requests{SPLASH_SET};
    fx.make(SPLASH_SET, {}, 1, 0x2000, 0, 2, 0);
    requests.clear();
    // The second ring may come on frame 15 or 16; the two checks only bound it between them. It
    // has kind 2, where the ring made at creation has kind 0.
    fx.move(14);
    EXPECT_TRUE(requests.all.empty());
    fx.move(2);
    ASSERT_EQ(requests.all.size(), 1u);
    EXPECT_EQ(requests.all[0].type, WATER_RING);
    EXPECT_EQ(requests.all[0].param_a, 2);
    EXPECT_EQ(requests.all[0].angle, 0x2000);
}

TEST(EffectSplashSet, AnUnknownKindMakesNothingAndEndsAfterTenFrames) {
    EffectShell fx;
    fx.make(SPLASH_SET, {}, 1, 0, 0, 9, 0);
    // The set itself is the only live effect, so no child was made.
    EXPECT_EQ(fx.live().size(), 1u);
    fx.move(9);
    EXPECT_EQ(fx.live(SPLASH_SET).size(), 1u);
    fx.move();
    EXPECT_TRUE(fx.live().empty());
}

TEST(EffectSplashSet, KindSixSprayIsDrawnAtSize0014) {
    EffectShell fx;
    fx.make(SPLASH_SET, {}, 1, 0, 0, 6, 0);
    const effect_instance* spray = fx.first(WATER_SPLASH);
    ASSERT_NE(spray, nullptr);
    // Kind 6 hands the spray size 2, as in the table above. Here the spray is really made, which
    // shows what that 2 turns into.
    EXPECT_EQ(spray->param_a, 2);
    EXPECT_FLOAT_EQ(spray->scale.x, 0.014f);
    EXPECT_EQ(spray->timer, 16);
}

TEST(EffectDrop, FliesAnArcAndRingsOnlyWhereItFallsIntoWater) {
    CollisionField field(1, 1);
    field.flat_rect(0, 0, 15, 15, 0, 0);
    // The rectangle starts at unit 8, and 8 x 40 = 320. The drops start at height 15, below the
    // water's surface at 20, but over land, so height alone must not make a ring.
    field.flat_rect(0, 8, 15, 15, 14, 0); // water from z = 320 on, its surface at 20
    EffectShell fx;
    EffectRequests requests{TURI_SUITEKI};
    ScriptedRandom random;
    random.queue({0.0f, 0.4f}); // sideways 0, forward 2 per frame
    fx.make(TURI_SUITEKI, {100.0f, 15.0f, 100.0f}, 1, 0, 0, 0, 0);
    effect_instance* drop = fx.first(TURI_SUITEKI);
    ASSERT_NE(drop, nullptr);
    EXPECT_EQ(drop->timer, 28);
    // The draw works out the flight from the age alone, so setting the time left jumps straight to
    // 6.4 frames after launch.
    drop->time_left = 28.0f - 6.4f;
    fx.draw();
    // The velocity field holds the drawn position here, not a speed. Taking off the starting
    // height 15 leaves the climb of 15.5.
    EXPECT_NEAR(drop->velocity.y - 15.0f, 15.5f, 0.02f) << "the highest point, 6.4 frames after launch";
    EXPECT_FLOAT_EQ(drop->velocity.x, 100.0f) << "heading 0: along +z";
    EXPECT_GT(drop->velocity.z, 100.0f);
    // Give back the full time, so that the flight below starts from the launch.
    drop->time_left = 28.0f;
    // On land it flies its 28 frames and vanishes.
    for (int i = 0; i < 28; i++) {
        fx.move();
        // Each move is paired with a draw because the draw is what brings the position up to date.
        fx.draw();
    }
    EXPECT_TRUE(fx.live(TURI_SUITEKI).empty());
    EXPECT_TRUE(requests.of(WATER_RING).empty());
    // Thrown forward over the water it rings where it comes down.
    random.queue({0.0f, 1.0f});
    fx.make(TURI_SUITEKI, {100.0f, 15.0f, 300.0f}, 1, 0, 0, 0, 0);
    for (int i = 0; i < 28 && !fx.live(TURI_SUITEKI).empty(); i++) {
        fx.move();
        fx.draw();
    }
    ASSERT_EQ(requests.of(WATER_RING).size(), 1u);
    const EffectRequest ring = requests.of(WATER_RING)[0];
    EXPECT_EQ(ring.param_a, 3);
    EXPECT_LE(ring.position.y, 20.0f);
    EXPECT_GT(ring.position.z, 320.0f);
}

TEST(EffectTankBubble, RingsAtTheSurfaceUnlessLargeTankOrSmall) {
    EffectShell fx;
    EffectRequests requests{TANK_BUBBLE};
    ScriptedRandom random;
    struct Case {
        int16_t tank;
        float size_draw;
        size_t rings;
    };
    // The first case is the one that rings. Each of the others changes one value of it, the tank
    // or the size draw, so the missing ring has a single cause.
    for (const Case& c : {Case{0, 1.0f, 1}, Case{4, 1.0f, 0}, Case{0, 0.0f, 0}}) {
        requests.clear();
        random.queue({c.size_draw});
        fx.make(TANK_BUBBLE, {300.0f, 114.0f, 300.0f}, 1, 0, 3, c.tank, 0);
        fx.move(20);
        EXPECT_EQ(requests.of(WATER_RING).size(), c.rings) << c.tank << " " << c.size_draw;
        for (const EffectRequest& r : requests.of(WATER_RING)) {
            // Kind 6 is the long, slowly drifting ring of 52 frames. Unlike the splash set, the
            // bubble hands its argument on.
            EXPECT_EQ(r.param_a, 6);
            EXPECT_EQ(r.argument, 3);
        }
    }
}

TEST(EffectTankBubble, DrawnOnlyInsideTheScreen) {
    EffectShell fx;
    // With an identity view the position is already the projected one and w is 1, so the test can
    // place the bubble on the screen directly.
    mtxf_identity(&fx.play()->view_projection[0]);
    Q64Mtx billboard{};
    fx.play()->billboard_fixed = &billboard;
    fx.make(TANK_BUBBLE, {0.0f, -0.5f, 0.0f}, 1, 0, 0, 0, 0);
    // A drawn bubble loads one matrix with this command word, so the count is the number of
    // bubbles drawn.
    const auto matrices = [&] {
        fx.draw();
        int n = 0;
        for (const GfxCommand& c : fx.commands())
            if (c.w0 == 0xDA380001u) n++;
        return n;
    };
    EXPECT_EQ(matrices(), 1);
    effect_instance* bubble = fx.first(TANK_BUBBLE);
    // On a screen 320 wide, x = 2 lands at 160 + 2 x 160 = 480, past the right edge.
    bubble->pos.x = 2.0f; // 480 on the screen
    const Vec3f before = bubble->pos;
    EXPECT_EQ(matrices(), 0);
    fx.move();
    EXPECT_NE(bubble->pos.y, before.y) << "it keeps moving unseen";
}

// A perspective-like view whose w is minus the point's z: points with z < 0 lie in front of the
// camera, points with z > 0 behind it. A point behind projects to a mirror image that may fall on
// the screen; the bubble there is still not drawn.
TEST(EffectTankBubble, NotDrawnBehindTheCamera) {
    EffectShell fx;
    Matrix4f& vp = fx.play()->view_projection[0];
    mtxf_identity(&vp);
    // This entry makes w = -z, and clearing m[3][3] below removes the constant 1 that would
    // otherwise be added to it.
    vp.m[2][3] = -1.0f;
    vp.m[3][3] = 0.0f;
    Q64Mtx billboard{};
    fx.play()->billboard_fixed = &billboard;
    fx.make(TANK_BUBBLE, {0.0f, 0.0f, 0.0f}, 1, 0, 0, 0, 0);
    effect_instance* bubble = fx.first(TANK_BUBBLE);
    ASSERT_NE(bubble, nullptr);
    // The first two points differ in every sign and divide to the same place: 10 / 100 and -10 /
    // -100 are both 0.1, so x = 160 + 16 = 176. Only the sign of w tells them apart, and w = 0
    // must be turned away before any division.
    struct Case {
        Vec3f pos;
        int drawn;
    } cases[] = {
        {{10.0f, -20.0f, -100.0f}, 1}, // w 100: (176, 144)
        {{-10.0f, 20.0f, 100.0f}, 0},  // w -100: its mirror (176, 144) is on the screen
        {{10.0f, -20.0f, 0.0f}, 0},    // w 0: the camera's own plane
    };
    for (const Case& c : cases) {
        bubble->pos = c.pos;
        fx.draw();
        int n = 0;
        for (const GfxCommand& g : fx.commands())
            if (g.w0 == 0xDA380001u) n++;
        EXPECT_EQ(n, c.drawn) << c.pos.z;
    }
}

} // namespace
