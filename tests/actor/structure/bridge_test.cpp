// The bridge: the heights of its seven units for both items, corner units by their ground height,
// the six outer units reserved, the deck the sway reacts on, the sway's peak, easing and settling
// back to rest, the joints' blend between rest and animated angles, and its footstep point.
#include "structure_test_support.h"

#include "actor/structure/ac_bridge_a.h"
#include "game/m_field_info.h"
#include "game/m_sound.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace orv::game_test;

constexpr int kUx = 8, kUz = 8, kGround = 2;

class Bridge : public BuildingTest {
protected:
    void SetUp() override {
        BuildingTest::SetUp();
        structure_models[kBridgeProfile] = &world.models;
        world.field().flat_rect(kUx - 2, kUz - 2, kUx + 2, kUz + 2, 0, kGround);
        world.place_player(100.0f, 100.0f);
    }
    void TearDown() override {
        structure_models[kBridgeProfile] = nullptr;
        sound_marked_point_clear();
    }
    BridgeActor* bridge(uint16_t item) { return reinterpret_cast<BridgeActor*>(make(item, kUx, kUz)); }
    // The player at an offset from the bridge, running at a speed.
    void on(const BridgeActor* b, float dx, float dz, float speed) {
        world.place_player(b->structure.actor.world.pos.x + dx, b->structure.actor.world.pos.z + dz, 0, speed);
    }
    static uint32_t deck(int ground) {
        return CollisionField::word(31, ground + 4, ground + 4, ground + 4, ground + 4, ground + 4);
    }
};

TEST_F(Bridge, UnitsOfBothItems) {
    const int g = kGround, h = kGround + 4;
    struct Unit {
        int dx, dz;
        uint32_t word;
    };
    struct Case {
        uint16_t item;
        int16_t yaw;
        Unit units[7];
    };
    // Records 1-4 drop corner A, B, C or D to the ground with attributes 27-30 and the split flag.
    const Case cases[] = {
        {kBridgeItem,
         0,
         {{0, 0, deck(g)},
          {0, -1, CollisionField::word(27, h, g, h, h, h, true)},
          {-1, 0, CollisionField::word(27, h, g, h, h, h, true)},
          {1, 0, CollisionField::word(29, h, h, h, g, h, true)},
          {0, 1, CollisionField::word(29, h, h, h, g, h, true)},
          {1, -1, deck(g)},
          {-1, 1, deck(g)}}},
        {kBridgeTurnedItem,
         static_cast<int16_t>(0xC000),
         {{0, 0, deck(g)},
          {0, -1, CollisionField::word(30, h, h, h, h, g, true)},
          {1, 0, CollisionField::word(30, h, h, h, h, g, true)},
          {-1, 0, CollisionField::word(28, h, h, g, h, h, true)},
          {0, 1, CollisionField::word(28, h, h, g, h, h, true)},
          {-1, -1, deck(g)},
          {1, 1, deck(g)}}},
    };
    for (const Case& c : cases) {
        world.field().flat_rect(kUx - 2, kUz - 2, kUx + 2, kUz + 2, 0, kGround);
        BridgeActor* b = bridge(c.item);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->structure.actor.shape_angle.y, c.yaw);
        EXPECT_FLOAT_EQ(b->structure.actor.world.pos.y, kGround * 10 + 1.5f);
        for (const Unit& u : c.units) {
            EXPECT_EQ(world.field().at(kUx + u.dx, kUz + u.dz), u.word) << std::hex << c.item << " " << u.dx << u.dz;
            if (u.dx == 0 && u.dz == 0) continue;
            const Vec3f at = at_unit(kUx + u.dx, kUz + u.dz);
            EXPECT_EQ(*field_item_ptr_at_pos(&at), 0xFFFF) << "reserved " << u.dx << u.dz;
        }
        m_actor_delete(&world.play()->actors, &b->structure.actor, world.play());
    }
}

TEST_F(Bridge, CornerUnitsByTheirGroundHeight) {
    // The corner at (+1, -1) lies one step higher than the centre: flat; the other stays deck.
    world.field().flat(kUx + 1, kUz - 1, 0, kGround + 1);
    BridgeActor* b = bridge(kBridgeItem);
    ASSERT_NE(b, nullptr);
    const int hi = kGround + 1;
    EXPECT_EQ(world.field().at(kUx + 1, kUz - 1), CollisionField::word(31, hi, hi, hi, hi, hi));
    EXPECT_EQ(world.field().at(kUx - 1, kUz + 1), deck(kGround));
}

TEST_F(Bridge, DeckBounds) {
    struct Case {
        uint16_t item;
        float dx, dz;
        bool deck;
    };
    const Case cases[] = {
        {kBridgeItem, 0, 0, true},          {kBridgeItem, 39, 0, true},          {kBridgeItem, 20, 20, false},
        {kBridgeItem, -20, -20, false},     {kBridgeItem, 39, -39, true},        {kBridgeItem, 40, -40, false},
        {kBridgeItem, -39, 39, true},       {kBridgeTurnedItem, 20, 20, true},   {kBridgeTurnedItem, 39, 39, true},
        {kBridgeTurnedItem, 40, 40, false}, {kBridgeTurnedItem, 20, -20, false}, {kBridgeTurnedItem, -39, -39, true},
    };
    for (const Case& c : cases) {
        BridgeActor* b = bridge(c.item);
        ASSERT_NE(b, nullptr);
        on(b, c.dx, c.dz, 4.0f);
        bridge_sway(b, world.play());
        EXPECT_EQ(b->amplitude > 0.0f, c.deck) << std::hex << c.item << std::dec << " " << c.dx << "," << c.dz;
        m_actor_delete(&world.play()->actors, &b->structure.actor, world.play());
    }
}

TEST_F(Bridge, RunningOntoTheDeckSwaysAndEases) {
    struct Case {
        float speed;
        float amplitude;
        float blend; // after the first move: 1, then one settling step of 0.08 (0.1 a + 0.4), at least 0.01
    };
    const Case cases[] = {
        {4.0f, 3.0f, 1.0f - 0.08f * 0.7f}, {2.0f, 1.5f, 1.0f - 0.08f * 0.55f}, {0.1f, 0.075f, 1.0f - 0.08f * 0.4075f}};
    for (const Case& c : cases) {
        BridgeActor* b = bridge(kBridgeItem);
        ASSERT_NE(b, nullptr);
        on(b, 0, 0, c.speed);
        b->structure.actor.move(&b->structure.actor, world.play());
        EXPECT_FLOAT_EQ(b->amplitude, c.amplitude) << c.speed;
        EXPECT_NEAR(b->blend, c.blend, 1e-5f) << c.speed;
        EXPECT_FLOAT_EQ(b->structure.anime.frame.speed, c.amplitude * 0.5f);
        m_actor_delete(&world.play()->actors, &b->structure.actor, world.play());
    }
    // Keeping the speed up brings the blend back toward 1 by the least step, 0.01.
    BridgeActor* b = bridge(kBridgeItem);
    ASSERT_NE(b, nullptr);
    on(b, 0, 0, 4.0f);
    world.frame();
    const float after_peak = b->blend;
    world.frame();
    EXPECT_NEAR(b->blend, after_peak + 0.01f, 1e-5f);
    EXPECT_FLOAT_EQ(b->amplitude, 3.0f);
    // Slowing down: the amplitude eases down toward 0.75 s by at most 0.1 a move.
    on(b, 0, 0, 2.0f);
    world.frame();
    EXPECT_NEAR(b->amplitude, 2.9f, 1e-5f);
}

TEST_F(Bridge, StandingStillOrLeavingSettlesAtFrameZero) {
    BridgeActor* b = bridge(kBridgeItem);
    ASSERT_NE(b, nullptr);
    on(b, 0, 0, 0.0f);
    b->structure.anime.frame.current = 7.0f;
    world.frame();
    EXPECT_EQ(b->amplitude, 0.0f);
    EXPECT_EQ(b->blend, 0.0f);
    EXPECT_EQ(b->structure.anime.frame.current, 0.0f);
    // A run across, then off the deck: the blend falls to exactly 0 and the animation stops.
    on(b, 0, 0, 4.0f);
    world.frame();
    EXPECT_GT(b->blend, 0.9f);
    on(b, 200.0f, 200.0f, 4.0f);
    int frames = 0;
    while (b->blend > 0.0f && frames < 200) {
        world.frame();
        frames++;
        if (b->blend > 0.0f) EXPECT_FLOAT_EQ(b->amplitude, 3.0f);
    }
    // Each step is at least 0.01 and at most 0.08 x 0.7: between 18 and 100 moves.
    EXPECT_GE(frames, 18);
    EXPECT_LE(frames, 100);
    EXPECT_EQ(b->amplitude, 0.0f);
    EXPECT_EQ(b->structure.anime.frame.current, 0.0f);
    // A slow walk on the deck (0.75 s at most 0.1) keeps no sway up.
    on(b, 0, 0, 0.12f);
    world.frame();
    const float peak = b->blend;
    world.frame();
    EXPECT_LT(b->blend, peak);
}

TEST_F(Bridge, JointsBlendFromRest) {
    struct Case {
        int32_t joint;
        int16_t animated;
        float blend;
        int16_t angle;
    };
    const Case cases[] = {
        {2, 1000, 0.0f, -8246},   {2, 1000, 1.0f, 1000}, {2, 1000, 0.5f, -3623}, {3, 0, 0.5f, 8219},
        {4, -100, 0.25f, -12271}, {5, 0, 0.0f, 8137},    {6, 1000, 0.5f, 500},   {0, 1000, 0.5f, 500},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bridge_blended_angle(c.joint, c.animated, c.blend), c.angle) << c.joint << " " << c.blend;
}

TEST_F(Bridge, DrawsItsSkeletonWithoutShadow) {
    BridgeActor* b = bridge(kBridgeTurnedItem);
    ASSERT_NE(b, nullptr);
    on(b, 0, 0, 4.0f);
    world.frame();
    fakes.log.clear();
    world.draw(&b->structure.actor);
    EXPECT_EQ(fakes.log.count("draw_shadow(0)") + fakes.log.count("draw_shadow(1)"), 0);
}

TEST_F(Bridge, FootstepPointWhileItStands) {
    BridgeActor* b = bridge(kBridgeItem);
    ASSERT_NE(b, nullptr);
    Vec3f near = b->structure.actor.world.pos;
    near.x += 60.0f;
    EXPECT_EQ(sound_near_marked_point(&near, 23), 1);
    near.x += 10.0f;
    EXPECT_EQ(sound_near_marked_point(&near, 23), 0);
    near.x -= 10.0f;
    m_actor_delete(&world.play()->actors, &b->structure.actor, world.play());
    EXPECT_EQ(sound_near_marked_point(&near, 23), 0);
}

} // namespace
