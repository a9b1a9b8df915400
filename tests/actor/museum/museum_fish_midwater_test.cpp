// The mid-water swimmers (groups 8-12) worked by hand with scripted random draws: the height band
// holding the decision timer, the guppy's preferred depth, the slow river chub facing the current,
// the goldfish aiming at the player and turning away when the player leaves, the loach's dives and
// rests, and the draw's matrix and joint limits.
#include <gtest/gtest.h>

#include "actor/museum/museum_fish.h"
#include "actor/museum/museum_fish_mechanics.h"
#include "actor/museum/museum_fish_midwater.h"
#include "game/player_records.h"
#include "static/gamemath/matrix.h"
#include "support/game/museum_room.h"

#include <cstring>

namespace {
using namespace orv::game_test;

void midwater_hold(MuseumFish*, PlayState*) {}

class Midwater : public ::testing::Test {
protected:
    FakeNeighbours fakes;
    MuseumRoom room;
    MuseumFishExhibit* ex = nullptr;

    void SetUp() override {
        for (int f : {13, 15, 23, 28, 29, 34}) MuseumRoom::donate_fish(f, 1);
        ex = room.build();
        ex->player_tank = -1;
    }
    MuseumFish& fish(int i, float y, int16_t yaw = 0) {
        const Vec3f& c = museum_tanks[museum_fish_table[i].tank].centre;
        MuseumFish& f = room.poised_fish(i, {c.x, y, c.z}, yaw);
        f.behaviour = &midwater_hold;
        return f;
    }
    int rings() const {
        int n = 0;
        for (const MuseumEffect& e : room.effects) n += e.type == 69;
        return n;
    }
};

TEST_F(Midwater, TheBandHoldsTheHeightAndOnlyInsideItTheTimerRuns) {
    struct Case {
        const char* name;
        int fish;
        float y, depth;
        int16_t pitch_target;
        float y_after; // 0: inside the band, the height is free
        int16_t pitch_after;
        int timer_step;
        bool ring;
    } cases[] = {
        // Angelfish (radius 6): band [61, 109]; at the top it noses down 30 degrees and rings.
        {"angelfish at the top", 28, 112.0f, 110.0f, 0, 109.0f, 0x1555, 0, true},
        {"angelfish below", 28, 58.0f, 110.0f, 0x1000, 61.0f, -0x1555, 0, false},
        // Nosing up already: the bottom leaves the pitch alone.
        {"angelfish below, nose up", 28, 58.0f, 110.0f, -0x800, 61.0f, -0x800, 0, false},
        {"angelfish inside", 28, 85.0f, 110.0f, 0, 0.0f, 0, -1, false},
        // Killifish (radius 3.9): band [73.9, 96.1]; no ring at its top.
        {"killifish at the top", 34, 99.0f, 110.0f, 0, 96.1f, 0x1555, 0, false},
        // Goldfish (radius 4.9): band [64.9, 110.1].
        {"goldfish at the top", 23, 111.0f, 110.0f, 0, 110.1f, 0x1555, 0, true},
        {"goldfish inside", 23, 90.0f, 110.0f, 0, 0.0f, 0, -1, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        MuseumFish& f = fish(k.fish, k.y);
        f.depth_offset = k.depth;
        f.pitch_target = k.pitch_target;
        f.timer = f.timer_start = 50;
        f.ripple_timer = 7.0f;
        room.effects.clear();
        midwater_move(&f, room.play());
        if (k.y_after != 0.0f) {
            EXPECT_FLOAT_EQ(f.position.y, k.y_after);
            EXPECT_EQ(f.pitch_target, k.pitch_after);
        }
        EXPECT_EQ(f.timer, 50 + k.timer_step);
        EXPECT_EQ(rings(), k.ring ? 1 : 0);
    }
}

TEST_F(Midwater, TheGuppyMovesItsDepthOneTimeInTenWithin85And115) {
    struct Case {
        const char* name;
        float y, depth;
        int16_t pitch_target;
        float draw1, draw2;
        float depth_after;
        int16_t pitch_after;
    } cases[] = {
        // Radius 4.9: the band is [d - 25.1, d - 4.9].
        {"top, turns down nine in ten", 110.0f, 100.0f, 0, 0.5f, 0.0f, 100.0f, 0x1555},
        {"top, deeper preference up 5 + 10 x 0.2", 110.0f, 100.0f, 0, 0.95f, 0.2f, 107.0f, 0},
        {"top, never beyond 115", 110.0f, 112.0f, -0x100, 0.95f, 0.5f, 115.0f, -0x100},
        {"bottom, turns up nine in ten", 60.0f, 100.0f, 0x800, 0.5f, 0.0f, 100.0f, -0x1555},
        {"bottom, preference down 5 + 10 x 0.2", 60.0f, 100.0f, 0x800, 0.95f, 0.2f, 93.0f, 0x800},
        {"bottom, never below 85", 60.0f, 90.0f, 0x800, 0.95f, 0.99f, 85.0f, 0x800},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ScriptedRandom random;
        random.queue({k.draw1, k.draw2});
        MuseumFish& f = fish(29, k.y);
        f.depth_offset = k.depth;
        f.pitch_target = k.pitch_target;
        midwater_move(&f, room.play());
        EXPECT_FLOAT_EQ(f.depth_offset, k.depth_after);
        EXPECT_EQ(f.pitch_target, k.pitch_after);
    }
}

TEST_F(Midwater, ASlowRiverChubHoldsAgainstTheCurrentFivePeriods) {
    struct Case {
        const char* name;
        int fish;
        float edge_u; // the edge pick's first draw: 0 gives no burst, 0.99999 the whole burst
        int16_t timer, timer_start, yaw_target;
    } cases[] = {
        // Chub: timer 240 + 0.5 x 200; cruise 0.05 is below 0.05 + 0.475 / 2: against the drift
        // (-0.2, 0) means heading +x, five periods long.
        {"slow in the river", 13, 0.0f, 1700, 340, 0x4000},
        {"fast in the river", 13, 0.99999f, 340, 340, 0x1000},
        // The angelfish's tank has no river: 120 + 0.5 x 360, heading kept.
        {"slow elsewhere", 28, 0.0f, 300, 300, 0x1000},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ScriptedRandom random;
        // r1 = 0.3 gives no turn; timer; the edge pick (u, v); the side of the zero turn.
        random.queue({0.3f, 0.5f, k.edge_u, 0.0f, 0.7f});
        MuseumFish& f = fish(k.fish, 85.0f, 0x1000);
        f.drift = {-0.2f, 0.0f, 0.0f};
        f.timer = -1;
        oikawa_wander(&f, room.play());
        EXPECT_EQ(f.timer, k.timer);
        EXPECT_EQ(f.timer_start, k.timer_start);
        EXPECT_EQ(f.yaw_target, k.yaw_target);
    }
}

TEST_F(Midwater, AGoldfishNearThePlayerDecidesEverySixtyAndTurnsAwayWhenThePlayerLeaves) {
    const Vec3f& c = museum_tanks[0].centre;
    struct Case {
        const char* name;
        float player_dx;
        int16_t timer;
    } cases[] = {
        {"within 40", 30.0f, 60},
        // Further: 120 + 0.5 x 240.
        {"beyond 40", 45.0f, 240},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ScriptedRandom random;
        random.queue_repeat(0.5f, 6);
        MuseumFish& f = fish(23, 80.0f);
        room.place_player(c.x + k.player_dx, c.z);
        f.behaviour = &kingyo_approach;
        f.timer = -1;
        kingyo_approach(&f, room.play());
        EXPECT_EQ(f.timer, k.timer);
        EXPECT_EQ(f.timer_start, k.timer);
        // Toward the player at +x: heading 0x4000, kept between 0xAAA and 0x7555.
        EXPECT_EQ(f.yaw_target, 0x4000);
        // cruise 0 + 0.5 x 0.25, at least 0.1.
        EXPECT_FLOAT_EQ(f.target_speed, 0.125f);
        EXPECT_EQ(kingyo_glide_delay(&f), 65);
    }
    // The player leaves the zone: 115 degrees off the last wall, turning, at full speed.
    MuseumFish& f = fish(23, 80.0f, 0x1000);
    f.behaviour = &kingyo_approach;
    f.timer = 10;
    f.wall_dir = 0;
    ex->player_tank = 2;
    kingyo_approach(&f, room.play());
    EXPECT_EQ(f.yaw_target, 0x51C7);
    EXPECT_EQ(f.behaviour, &kingyo_turning);
    EXPECT_FLOAT_EQ(f.target_speed, 0.25f);
    // Once the turn is below a degree a step it wanders again.
    f.yaw = f.yaw_target;
    kingyo_turning(&f, room.play());
    EXPECT_EQ(f.behaviour, &kingyo_wander);
    // In the zone it swims up to the player at once.
    ex->player_tank = 0;
    f.flags |= kFishPresent;
    use_fresh_player(0);
    uint16_t food = 0x2801;
    std::memcpy(player_current() + kPrPockets, &food, 2);
    kingyo_wander(&f, room.play());
    EXPECT_EQ(f.behaviour, &kingyo_approach);
    EXPECT_EQ(f.timer, 120);
}

TEST_F(Midwater, TheLoachRestsAt75AndStartsANewTripOneTimeInTwo) {
    struct Case {
        const char* name;
        int16_t count;
        float draw;
        int16_t count_after, pitch_after;
        float depth_after;
    } cases[] = {
        {"dives left: rise again", 1, 0.3f, 0, -0x38E3, 110.0f},
        {"last dive: rest near the bottom", 0, 0.3f, -1, -0x71C, 75.0f},
        {"resting, stays", -1, 0.7f, -1, -0x71C, 75.0f},
        {"resting, a new trip", -1, 0.3f, 1, -0x38E3, 110.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ScriptedRandom random;
        random.queue({k.draw});
        MuseumFish& f = fish(15, 50.0f);
        f.depth_offset = 110.0f;
        f.pitch_target = 0x800;
        dojyo_surface_count(&f) = k.count;
        dojyo_band(&f, room.play(), 56.4f, 103.6f);
        EXPECT_FLOAT_EQ(f.position.y, 56.4f);
        EXPECT_EQ(dojyo_surface_count(&f), k.count_after);
        EXPECT_EQ(f.pitch_target, k.pitch_after);
        EXPECT_FLOAT_EQ(f.depth_offset, k.depth_after);
    }
    // Nosing up at the bottom already: nothing is decided.
    MuseumFish& f = fish(15, 50.0f);
    f.pitch_target = -0x100;
    dojyo_surface_count(&f) = -1;
    dojyo_band(&f, room.play(), 56.4f, 103.6f);
    EXPECT_EQ(f.pitch_target, -0x100);
    // The surface: down steeply with a ring from the high trip, gently from the resting depth.
    for (float depth : {110.0f, 75.0f}) {
        room.effects.clear();
        f.position.y = 120.0f;
        f.depth_offset = depth;
        f.ripple_timer = 7.0f;
        dojyo_band(&f, room.play(), 56.4f, depth - 6.4f);
        EXPECT_FLOAT_EQ(f.position.y, depth - 6.4f);
        EXPECT_EQ(f.pitch_target, depth > 100.0f ? 0x38E3 : 0x71C);
        EXPECT_EQ(rings(), depth > 100.0f ? 1 : 0);
    }
}

Vec3f midwater_through(void (*matrix)(const MuseumFish*, float), const MuseumFish& f, float k, const Vec3f& local) {
    mtxstk_push();
    matrix(&f, k);
    Vec3f out{};
    mtxstk_transform_point(&local, &out);
    mtxstk_pop();
    return out;
}

TEST(MidwaterDraw, TheMatrixTurnsThePitchAboutThePivot) {
    PlayShell shell;
    MuseumFish f{};
    f.params.scale = 0.01f;
    f.params.pivot_offset = -4.0f;
    f.position = {100, 80, 200};
    struct Case {
        const char* name;
        float k;
        int16_t yaw, pitch;
        Vec3f world;
    } cases[] = {
        // (0, 0, 1) after the scale, 3 after the inner shift, -3 after the outer.
        {"level", 0.7f, 0, 0, {100, 80, 197}},
        {"heading +x", 0.7f, 0x4000, 0, {97, 80, 200}},
        // 0.7 x 23405 is a quarter turn nose down: (0, 0, 3) to (0, -3, 0), then -6 along z.
        {"chub pitch x 0.7", 0.7f, 0, 23405, {100, 77, 194}},
        {"killifish pitch x 0.75", 0.75f, 0, 21845, {100, 77, 194}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.yaw = c.yaw;
        f.pitch = c.pitch;
        const Vec3f w = midwater_through(&midwater_matrix, f, c.k, {0, 0, 100});
        EXPECT_NEAR(w.x, c.world.x, 2e-3f);
        EXPECT_NEAR(w.y, c.world.y, 2e-3f);
        EXPECT_NEAR(w.z, c.world.z, 2e-3f);
    }
}

TEST(MidwaterDraw, JointBendsAndTheirLimits) {
    PlayShell shell;
    mtxstk_push();
    MuseumFish f{};
    using Joint =
        int32_t (*)(PlayState*, SkeletonAnime*, int32_t, const GfxCommand**, uint8_t*, void*, RotAngles*, Vec3f*);
    struct Case {
        const char* name;
        Joint joint;
        int32_t index;
        int16_t bend, lag;
        float speed, target, climb;
        RotAngles in, out;
    } cases[] = {
        {"chub body held at 30 degrees", &oikawa_joint, 1, 0x2000, 0, 0, 0, 0, {0, 0, 0}, {0x1555, 0x1555, 0}},
        {"chub tail: 3 bends held at 60, half a bend",
         &oikawa_joint,
         2,
         0x1000,
         0,
         0,
         0,
         0,
         {0, 0, 0},
         {-0x800, -0x2AAA, 0}},
        // The guppy stretches by 2 x (0.5 - 0.25) of its y and turns z by -1.3 x the pitch lag.
        {"guppy tail speeding up", &gupi_joint, 2, 0, 100, 0.25f, 0.5f, 0, {0, 1000, 0}, {0, 1500, -130}},
        {"goldfish tail held at 80 degrees", &kingyo_joint, 2, -0x1800, 0, 0, 0, 0, {0, 0, 0}, {0xC00, 0x38E3, 0}},
        {"loach body: x from -45 to 40 degrees",
         &dojyo_joint,
         1,
         -0x3000,
         0,
         0,
         0,
         0,
         {0, 0, 0},
         {-0x2000, -0x1C71, 0}},
        // Fully climbing the tail swings 1.8 times; the pitch lag is held at 40 degrees.
        {"loach tail climbing", &dojyo_joint, 2, 0, 0x2000, 0, 0, 1.0f, {0, 4096, 0}, {0, 7372, -0x1C71}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.bend = c.bend;
        midwater_pitch_lag(&f) = c.lag;
        f.speed = c.speed;
        f.target_speed = c.target;
        f.draw_offset.x = c.climb;
        RotAngles r = c.in;
        Vec3f t{};
        EXPECT_EQ(c.joint(shell.play(), nullptr, c.index, nullptr, nullptr, &f, &r, &t), 1);
        EXPECT_EQ(r.x, c.out.x);
        EXPECT_EQ(r.y, c.out.y);
        EXPECT_EQ(r.z, c.out.z);
    }
    mtxstk_pop();
}

} // namespace
