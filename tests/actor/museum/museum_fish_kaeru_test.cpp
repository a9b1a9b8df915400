// The frog and the lotus worked by hand: croaks after its resting loops, the ripple passed from
// leaf to leaf with its rings, the leaf bob and the frog's seat on its leaf.
#include <gtest/gtest.h>

#include "actor/museum/museum_fish.h"
#include "actor/museum/museum_fish_kaeru.h"
#include "actor/museum/museum_fish_mechanics.h"
#include "support/game/museum_room.h"

namespace {
using namespace orv::game_test;

class Frog : public ::testing::Test {
protected:
    FakeNeighbours fakes;
    MuseumRoom room;
    MuseumFishExhibit* ex = nullptr;

    void SetUp() override {
        MuseumRoom::donate_fish(33, 1);
        ex = room.build();
    }
    MuseumFish& frog(float frame) {
        MuseumFish& f = ex->fish[33];
        f.skeleton.frame.speed = 0.0f;
        f.skeleton.frame.current = frame;
        kaeru_ripple_a(&f) = kaeru_ripple_b(&f) = kaeru_ripple_c(&f) = 0;
        for (MuseumLotusLeaf& l : ex->lotus_leaves) l = {0.0f, 0};
        room.effects.clear();
        return f;
    }
};

TEST_F(Frog, ItCroaksAfterOneToEightLoops) {
    for (float draw : {0.0f, 0.5f, 0.999f}) {
        ScriptedRandom random;
        random.queue({draw});
        kaeru_init(&ex->fish[33], room.play());
        EXPECT_EQ(kaeru_loops_left(&ex->fish[33]), 1 + static_cast<int>(draw * 8));
    }
    EXPECT_EQ(ex->fish[33].yaw, 0x6000);
    EXPECT_EQ(ex->fish[33].swim_kind, 4);
    MuseumFish& f = frog(40.0f);
    kaeru_loops_left(&f) = 2;
    kaeru_move(&f, room.play());
    EXPECT_EQ(kaeru_loops_left(&f), 1);
    EXPECT_EQ(kaeru_anim_index(&f), 0);
    EXPECT_EQ(kaeru_ripple_a(&f), 0);
    // The last loop: the croak starts from frame 1 at half speed, and ripple A with it.
    ScriptedRandom random;
    random.queue({0.5f});
    frog(40.0f);
    kaeru_loops_left(&f) = 1;
    kaeru_move(&f, room.play());
    EXPECT_EQ(kaeru_anim_index(&f), 1);
    EXPECT_EQ(kaeru_loops_left(&f), 5);
    EXPECT_EQ(f.skeleton.animation, &room.croak);
    EXPECT_FLOAT_EQ(f.skeleton.frame.speed, 0.5f);
    EXPECT_FLOAT_EQ(f.skeleton.frame.current, 1.0f);
    // Started and advanced once in the same step.
    EXPECT_EQ(kaeru_ripple_a(&f), 2);
    // Each loop end of the croak starts ripple A again.
    frog(20.0f);
    kaeru_loops_left(&f) = 3;
    kaeru_move(&f, room.play());
    EXPECT_EQ(kaeru_ripple_a(&f), 2);
}

TEST_F(Frog, RipplesPassFromLeafToLeaf) {
    struct Ring {
        float x, z;
        int16_t param_b;
    };
    // Lotus (420, 0, 220) plus the leaf's offset minus (1, 1, 4), at height 115.
    const Ring leaf3{386.4f, 189.4f, 60}, leaf1{411.3f, 183.7f, 10}, leaf2{416.7f, 202.3f, 35};
    struct Case {
        const char* name;
        int16_t a, c, b;
        float draw;
        int16_t a_after, c_after, b_after;
        int struck; // leaf struck, 0 none
        Ring ring;
    } cases[] = {
        {"A strikes leaf 3 and passes to C", 14, 0, 0, 0.5f, 15, 2, 0, 3, leaf3},
        {"A strikes leaf 3, C stays", 14, 0, 0, 0.7f, 15, 0, 0, 3, leaf3},
        {"A ends", 24, 0, 0, 0.5f, 0, 0, 0, 0, leaf3},
        {"C strikes leaf 1 and passes to B", 0, 22, 0, 0.5f, 0, 23, 2, 1, leaf1},
        {"C ends", 0, 32, 0, 0.5f, 0, 0, 0, 0, leaf1},
        {"B strikes leaf 2", 0, 0, 12, 0.5f, 0, 0, 13, 2, leaf2},
        {"B ends", 0, 0, 22, 0.5f, 0, 0, 0, 0, leaf2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ScriptedRandom random;
        random.queue({k.draw});
        MuseumFish& f = frog(5.0f);
        kaeru_ripple_a(&f) = k.a;
        kaeru_ripple_c(&f) = k.c;
        kaeru_ripple_b(&f) = k.b;
        kaeru_move(&f, room.play());
        EXPECT_EQ(kaeru_ripple_a(&f), k.a_after);
        EXPECT_EQ(kaeru_ripple_c(&f), k.c_after);
        EXPECT_EQ(kaeru_ripple_b(&f), k.b_after);
        ASSERT_EQ(room.effects.size(), 1u);
        const MuseumEffect& e = room.effects[0];
        EXPECT_EQ(e.type, 69);
        EXPECT_EQ(e.priority, 2);
        EXPECT_EQ(e.angle, 0);
        EXPECT_EQ(e.param_a, 6);
        EXPECT_EQ(e.param_b, k.ring.param_b);
        EXPECT_NEAR(e.position.x, k.ring.x, 1e-3f);
        EXPECT_FLOAT_EQ(e.position.y, 115.0f);
        EXPECT_NEAR(e.position.z, k.ring.z, 1e-3f);
        for (int leaf = 1; leaf <= 3; leaf++) {
            const MuseumLotusLeaf& l = ex->lotus_leaves[leaf - 1];
            EXPECT_FLOAT_EQ(l.amplitude, leaf == k.struck ? 30.0f : 0.0f);
            if (leaf == k.struck) EXPECT_EQ(l.phase, static_cast<int16_t>(0x8000));
        }
    }
}

TEST_F(Frog, TheLeavesBobAndTheFrogRidesLeafThree) {
    ex->lotus_leaves[0] = {10.0f, 0x4000};
    ex->lotus_leaves[1] = {20.0f, -0x4000};
    ex->lotus_leaves[2] = {30.0f, 0x4000};
    struct Case {
        int joint;
        float z;
    } cases[] = {{7, 10.0f}, {4, -20.0f}, {9, 30.0f}, {5, 0.0f}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.joint);
        RotAngles r{0, 0, 0};
        Vec3f t{0, 0, 0};
        lotus_leaf_bob(room.play(), nullptr, k.joint, nullptr, nullptr, &ex->fish[33], &r, &t);
        EXPECT_NEAR(t.z, k.z, 1e-4f);
    }
    // Drawn: the frog sits at 116 plus leaf 3's bob x its scale, on the lotus's axis.
    room.shell.new_frame();
    MuseumFish& f = ex->fish[33];
    kaeru_draw(&f, room.play());
    EXPECT_NEAR(f.position.y, 116.0f + 30.0f * 0.01f, 1e-4f);
    EXPECT_NEAR(f.position.x, 420.0f, 1e-3f);
    EXPECT_LT(f.position.z, 220.0f);
}

} // namespace
