// The jellyfish worked by hand: its drift along the bell at the settled speed, the bell turning
// over at the surface and tilting at the floor, the wall turn's side, and the pulse that keeps the
// bell's volume.
#include <gtest/gtest.h>

#include "actor/museum/museum_fish.h"
#include "actor/museum/museum_fish_kurage.h"
#include "actor/museum/museum_fish_mechanics.h"
#include "game/gfx_list.h"
#include "game/graph.h"
#include "static/gamemath/matrix.h"
#include "support/game/museum_room.h"

namespace {
using namespace orv::game_test;

class Jellyfish : public ::testing::Test {
protected:
    FakeNeighbours fakes;
    MuseumRoom room;
    MuseumFishExhibit* ex = nullptr;

    void SetUp() override {
        MuseumRoom::donate_fish(35, 1);
        ex = room.build();
    }
    MuseumFish& jelly(float y, int16_t pitch) {
        const Vec3f& c = museum_tanks[4].centre;
        MuseumFish& f = room.poised_fish(35, {c.x, y, c.z - 20.0f}, 0);
        f.behaviour = &kurage_drift;
        f.pitch = f.pitch_target = pitch;
        f.timer = f.timer_start = 100;
        return f;
    }
};

TEST_F(Jellyfish, AtTheSettledSpeedItDriftsAlongItsBell) {
    struct Case {
        const char* name;
        int16_t pitch;
        Vec3f along;
    } cases[] = {
        {"bell up", 0, {0, 1, 0}},
        // Pitched a quarter turn along its heading +z.
        {"bell along +z", 0x4000, {0, 0, 1}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        MuseumFish& f = jelly(85.0f, k.pitch);
        f.speed = f.target_speed = 0.05f;
        f.swim_phase = museum_fish_degrees(6.5f);
        kurage_move(&f, room.play());
        // (0.1 x sin 6.5 degrees + 0.9) x 0.05 = 0.04557: about 0.046 a step.
        const float k_step = (0.1f * 0.113203f + 0.9f) * 0.05f;
        EXPECT_NEAR(f.velocity.x, k.along.x * k_step, 1e-4f);
        EXPECT_NEAR(f.velocity.y, k.along.y * k_step, 1e-4f);
        EXPECT_NEAR(f.velocity.z, k.along.z * k_step, 1e-4f);
    }
}

TEST_F(Jellyfish, TheBellTurnsOverAtTheSurfaceAndTiltsAtTheFloor) {
    struct Case {
        const char* name;
        float y;
        int16_t pitch, pitch_after;
    } cases[] = {
        {"surface, leaning +", 109.0f, 0x100, 0x5555},
        {"surface, leaning -", 109.0f, -0x100, -0x5555},
        // Radius 5.5: the floor of its band is 60.5.
        {"floor", 50.0f, 0x3000, -0x1555},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        MuseumFish& f = jelly(k.y, k.pitch);
        kurage_move(&f, room.play());
        EXPECT_EQ(f.pitch_target, k.pitch_after);
        if (k.y < 60.5f)
            EXPECT_FLOAT_EQ(f.position.y, 60.5f);
        else
            EXPECT_LE(f.position.y, 110.0f - 5.5f);
        EXPECT_EQ(f.timer, 99);
    }
}

TEST_F(Jellyfish, AtAWallItTurns135DegreesOffIt) {
    struct Case {
        int16_t yaw, pitch, target;
    } cases[] = {
        // (yaw - wall) x pitch positive: wall + 0x6000.
        {0x5000, 0x1000, static_cast<int16_t>(0xA000)},
        {0x5000, -0x1000, static_cast<int16_t>(0xE000)},
        {0x3000, -0x1000, static_cast<int16_t>(0xA000)},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.yaw << " " << k.pitch);
        MuseumFish& f = jelly(85.0f, k.pitch);
        f.yaw = k.yaw;
        f.flags |= kFishWallHighX;
        f.wall_dir = 0x4000;
        kurage_drift(&f, room.play());
        EXPECT_EQ(f.yaw_target, k.target);
        EXPECT_EQ(f.behaviour, &kurage_wall_turn);
        EXPECT_FLOAT_EQ(f.target_speed, 0.35f);
    }
}

TEST_F(Jellyfish, ThePulseKeepsTheBellsVolume) {
    MuseumFish f{};
    f.params.scale = 0.01f;
    f.wiggle = 0x4000;
    f.depth_offset = 0.035f;
    f.speed = 0.1f;
    // p = 1 x 0.035 + 1 - 0.3 x 0: the bell widens by p and flattens by p squared.
    EXPECT_NEAR(kurage_pulse(&f), 1.035f, 1e-5f);
    mtxstk_push();
    kurage_matrix(&f);
    Vec3f x{}, y{}, z{};
    const Vec3f ux{100, 0, 0}, uy{0, 100, 0}, uz{0, 0, 100};
    mtxstk_transform_point(&ux, &x);
    mtxstk_transform_point(&uy, &y);
    mtxstk_transform_point(&uz, &z);
    mtxstk_pop();
    EXPECT_NEAR(x.x, 1.035f, 1e-4f);
    EXPECT_NEAR(y.y, 1.0f / (1.035f * 1.035f), 1e-4f);
    EXPECT_NEAR(z.z, 1.035f, 1e-4f);
    EXPECT_NEAR(x.x * y.y * z.z, 1.0f, 1e-4f);
    // Drawn translucent: bell, then tentacles, each after its matrix.
    room.shell.new_frame();
    MuseumFish& jf = ex->fish[35];
    kurage_draw(&jf, room.play());
    TwoEndArena* xlu = graph_list(room.play()->state.graph, kListTranslucent);
    int matrices = 0, calls = 0;
    for (auto* c = reinterpret_cast<const GfxCommand*>(xlu->base); c < reinterpret_cast<const GfxCommand*>(xlu->head);
         c++) {
        matrices += c->w0 == kGfxLoadModelMatrix;
        calls += c->w0 == kGfxCallList && reinterpret_cast<const GfxCommand*>(c->ptr) == room.joint_list;
    }
    EXPECT_EQ(matrices, 2);
    EXPECT_EQ(calls, 2);
}

} // namespace
