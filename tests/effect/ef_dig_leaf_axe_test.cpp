// Digging effects, leaves and twigs, and the axe pieces.
#include "support/game/effect_harness.h"

#include "game/common_block.h"
#include "game/m_clock.h"
#include "game/m_field_info.h"

#include <gtest/gtest.h>

namespace {

using namespace orv::game_test;
using Made = std::vector<std::pair<int, int16_t>>;

// Reduces the recorded requests to type and param_b in the order they were made, so one comparison
// checks number, order and variant.
Made made(const EffectRequests& r) {
    Made out;
    for (const EffectRequest& e : r.all) out.emplace_back(e.type, e.param_b);
    return out;
}

class EffectDig : public ::testing::Test {
protected:
    // Weather and season are globals that outlive the fixture, so values left by a test would
    // change what later ones get.
    void TearDown() override {
        common_data.rt.weather_kind = 0;
        game_clock().season = 0;
    }
    CollisionField field{1, 1};
    EffectShell fx;
};

TEST_F(EffectDig, ModeOneStarsOnlyBesideARockFace) {
    // The player at (100, 0, 100) faces +z; the point is halfway to 30 ahead: (100, 0, 115).
    fx.shell().place_player(100.0f, 0.0f, 100.0f);
    // DIG_SET itself is still made and is absent from the record; what lands there are the effects
    // it asks for.
    EffectRequests requests{DIG_SET};
    fx.make(DIG_SET, {100.0f, 0.0f, 100.0f}, 2, 0, 0xFFFF, 0, 1);
    EXPECT_TRUE(requests.all.empty()) << "open flat ground";
    // Unit 2, 2 covers 80 to 120 on both axes, so the point at z 115 now lies in raised ground.
    // The call that follows is the same as before: only the ground decides.
    field.flat(2, 2, 0, 3); // the unit rises 30
    fx.make(DIG_SET, {100.0f, 0.0f, 100.0f}, 2, 0, 0xFFFF, 0, 1);
    ASSERT_EQ(made(requests), (Made{{STAR, 0}, {STAR, 1}}));
    EXPECT_EQ(requests.all[0].angle, 0x1000);
    EXPECT_FLOAT_EQ(requests.all[0].position.y, 11.0f);
    EXPECT_NEAR(requests.all[0].position.z, 115.0f, 1e-4f);
}

TEST_F(EffectDig, ModesByGroundWeatherAndSeason) {
    struct Case {
        int16_t mode, kind, weather;
        int32_t season;
        Made expected;
    };
    Made drops, snow, clods, dust;
    // The comma makes both lists grow in step: drops and snow use the same four variants.
    for (int16_t b = 0x3002; b <= 0x3005; b++) drops.emplace_back(MIZUTAMA, b), snow.emplace_back(YUKIDAMA, b);
    for (int16_t b = 0; b <= 5; b++) clods.emplace_back(DIRT_CLOD, b);
    for (int16_t b = 0; b <= 2; b++) dust.emplace_back(GROUND_DUST, b);
    Made crown = drops;
    crown.emplace_back(WATER_CROWN, 0);
    // The columns are mode, ground kind, weather, season and the expected requests. In mode 2 the
    // ground decides first: kind 22 gives sand although weather 1 and season 3 are set. On kind 0,
    // season 3 gives snow, weather 1 gives drops and neither gives dust.
    const Case cases[] = {
        {0, 0, 0, 1, clods},
        {3, 0, 0, 1, {{DIRT_CLOD, 3}, {DIRT_CLOD, 4}, {DIRT_CLOD, 5}}},
        {2, 11, 1, 1, crown},
        {2, 0, 0, 3, snow},
        {2, 0, 1, 1, drops},
        {2, 0, 0, 1, dust},
        {2, 22, 1, 3, {{SAND_SPLASH, 0}, {SAND_SPLASH, 0}, {SAND_SPLASH, 0}}},
    };
    for (const Case& c : cases) {
        common_data.rt.weather_kind = c.weather;
        game_clock().season = c.season;
        // A new recorder for each row, so the requests of earlier rows don't add up.
        EffectRequests requests{DIG_SET};
        fx.make(DIG_SET, {100.0f, 0.0f, 100.0f}, 2, 0, 0xFFFF, c.kind, c.mode);
        EXPECT_EQ(made(requests), c.expected) << c.mode << "/" << c.kind << "/" << c.weather << "/" << c.season;
        if (c.kind == 11) EXPECT_EQ(requests.all.back().param_a, 1) << "the crown";
    }
}

TEST_F(EffectDig, SmallMoleClod) {
    // 0xC002 is kind 2 with the two top bits set, which carry the mole look and the small size.
    // The cast is needed because the value doesn't fit a positive int16_t.
    fx.make(DIRT_CLOD, {}, 2, 0, 0xFFFF, 0, static_cast<int16_t>(0xC002));
    const effect_instance* clod = fx.first(DIRT_CLOD);
    ASSERT_NE(clod, nullptr);
    EXPECT_EQ(clod->work[1], 1) << "mole look";
    EXPECT_EQ(clod->work[2], 1) << "small";
    EXPECT_FLOAT_EQ(clod->scale.x, 0.005f);
    EXPECT_EQ(clod->timer, 28) << "kind 2";
    EXPECT_GT(clod->velocity.y, 0.0f) << "thrown up, 50 to 70 degrees";
}

TEST_F(EffectDig, HoleGlowFadesInStaysAndFadesOut) {
    fx.make(HOLE_GLOW, {0.0f, 10.0f, 0.0f}, 2, 0, 5, 0, 0);
    effect_instance* glow = fx.first(HOLE_GLOW);
    EXPECT_FLOAT_EQ(glow->pos.y, 14.0f);
    EXPECT_FLOAT_EQ(glow->scale.x, 0.03f);
    // Draws a frame and returns the low byte of the first 0xFA command in the shadow list, the
    // alpha. 0xFFFF stands for no such command and can't equal any alpha.
    const auto alpha = [&] {
        fx.draw();
        for (const GfxCommand& c : fx.commands(kListShadow))
            if ((c.w0 >> 24) == 0xFA) return c.w1 & 0xFF;
        return 0xFFFFu;
    };
    EXPECT_EQ(alpha(), 0u);
    // The fade to 200 takes 60 frames, so 30 frames give 100. The way out after the kill has the
    // same length: 200 at once, 100 after 30 and gone after 60.
    fx.move(30);
    EXPECT_EQ(alpha(), 100u) << "halfway in";
    fx.move(100);
    EXPECT_EQ(alpha(), 200u) << "renewed, it stays";
    fx.service()->kill(HOLE_GLOW, 5);
    EXPECT_EQ(alpha(), 200u);
    fx.move(30);
    EXPECT_EQ(alpha(), 100u);
    fx.move(30);
    EXPECT_TRUE(fx.live(HOLE_GLOW).empty());
}

TEST(EffectTreeLeaf, LifeKindAndSize) {
    EffectShell fx;
    fx.make(TREE_LEAF, {}, 2, 0, 0xFFFF, 9, static_cast<int16_t>(0x8002));
    // 0x8002 is kind 2 with the top bit asking for a short life. The instance keeps the plain
    // kind, as param_b == 2 shows.
    const effect_instance* leaf = fx.first(TREE_LEAF);
    EXPECT_EQ(leaf->timer, 40) << "a short-lived kind-2 leaf";
    EXPECT_EQ(leaf->param_b, 2);
    const float speed = std::sqrt(leaf->velocity.x * leaf->velocity.x + leaf->velocity.y * leaf->velocity.y +
                                  leaf->velocity.z * leaf->velocity.z);
    // The direction is random, so only the length of the velocity is checked: 1.8 x 2.5 = 4.5 up
    // to 1.8 x 3.8 = 6.84, with a small margin for rounding.
    EXPECT_GE(speed, 1.8f * 2.5f - 0.01f);
    EXPECT_LT(speed, 1.8f * 3.8f + 0.01f);
    fx.make(TREE_LEAF, {}, 2, 0, 0xFFFF, 9, 0x1005);
    const effect_instance* small = fx.live(TREE_LEAF).back();
    EXPECT_FLOAT_EQ(small->scale.x, 0.007f);
    EXPECT_EQ(small->timer, 80);
    EXPECT_EQ(small->work[5], 1);
}

TEST(EffectTreeLeaf, FieldLeafTexturesDecideWhatIsDrawn) {
    EffectShell fx;
    fx.make(TREE_LEAF, {}, 2, 0, 0xFFFF, 9, 1);
    fx.make(TREE_LEAF, {}, 2, 0, 0xFFFF, 9, 5);
    // Counts display list calls in one drawn frame: one for the set-up and one for each leaf
    // drawn. With two leaves alive the possible answers are 1 to 3.
    const auto calls = [&] {
        fx.draw();
        int n = 0;
        for (const GfxCommand& c : fx.commands())
            if (c.w0 == kGfxCallList) n++;
        return n;
    };
    EXPECT_EQ(calls(), 1) << "without a field no leaf: only the set-up call";
    CollisionField field(1, 1);
    uint8_t** leaves = field_info_part2();
    ASSERT_NE(leaves, nullptr);
    // These pointers belong to the field's own table, so they are saved here and put back at the
    // end; the static buffer only has to be a non-null texture.
    uint8_t* saved[3] = {leaves[0], leaves[1], leaves[2]};
    leaves[0] = leaves[2] = nullptr;
    EXPECT_EQ(calls(), 2) << "no first or third leaf texture: the bush leaf only";
    alignas(32) static uint8_t texture[512];
    leaves[0] = leaves[1] = leaves[2] = texture;
    EXPECT_EQ(calls(), 3);
    for (int i = 0; i < 3; i++) leaves[i] = saved[i];
}

class EffectAxe : public ::testing::Test {
protected:
    // A piece in mid-flight after its first frames, its floor and previous height as given.
    effect_instance* piece(int16_t n, Vec3f at) {
        fx.make(AXE_PIECES, at, 2, 0, 0xFFFF, n, 0);
        effect_instance* p = fx.live(AXE_PIECES).back();
        // Position and both clocks are set after make, overriding what the constructor chose. 60
        // frames left is under the limit of 65, above which a piece ignores the ground.
        p->pos = at;
        p->time_left = 60.0f;
        p->timer = 60;
        return p;
    }
    CollisionField field{1, 1};
    EffectShell fx;
};

TEST_F(EffectAxe, BouncesOnLandAndPassesThroughAtFirst) {
    field.flat_rect(0, 0, 15, 15, 0, 0);
    effect_instance* p = piece(2, {100.0f, 0.5f, 100.0f});
    p->velocity = {1.0f, -2.0f, 0.0f};
    fx.move();
    EXPECT_FLOAT_EQ(p->pos.y, 0.0f) << "onto the floor";
    // The fall speed grows from 2 to 2.25 within the frame before the bounce, so the piece leaves
    // at 0.6 x 2.25 = 1.35. The sideways speed is cut by the same 0.6.
    EXPECT_NEAR(p->velocity.y, 0.6f * 2.25f, 1e-4f) << "bounced up at 0.6";
    EXPECT_NEAR(p->velocity.x, 0.6f, 1e-4f);
    effect_instance* early = piece(2, {200.0f, 0.5f, 100.0f});
    // 70 frames left is above the limit, so with the same floor and fall this piece isn't stopped.
    early->time_left = early->timer = 70;
    early->velocity = {0.0f, -2.0f, 0.0f};
    fx.move();
    EXPECT_LT(early->pos.y, 0.0f) << "more than 65 frames left: through the ground";
}

TEST_F(EffectAxe, SplashesOnlyForTheHandleHalves) {
    field.flat_rect(0, 0, 15, 15, 14, 0);
    EffectRequests requests{AXE_PIECES};
    effect_instance* blade = piece(2, {100.0f, 0.5f, 100.0f});
    blade->velocity = {0.0f, -2.0f, 0.0f};
    fx.move();
    EXPECT_TRUE(requests.all.empty()) << "a blade fragment lands in water silently";
    // Ends the blade at the next move, so that the requests checked below can come only from the
    // handle.
    blade->timer = 0;
    fx.move();
    effect_instance* handle = piece(0, {100.0f, 10.5f, 100.0f});
    handle->velocity = {0.0f, -2.0f, 0.0f};
    fx.move();
    EXPECT_EQ(requests.types(), (std::vector<int>{WATER_CROWN, WATER_RING}));
}

TEST_F(EffectAxe, StepsBackFromARisingSlope) {
    field.flat_rect(0, 0, 15, 15, 0, 0);
    // Must come after flat_rect, which would level the step again.
    field.flat(3, 2, 0, 2); // a step 20 high at x 120..160
    // Starts 1 short of the step and moves 2 a frame, so the first move carries it over the edge
    // to about 121. The second compares the floor there, 20, with the one noted before, 0, and
    // takes its own move back.
    effect_instance* p = piece(2, {119.0f, 5.0f, 100.0f});
    p->velocity = {2.0f, -0.1f, 0.0f};
    fx.move(); // the floor is noted under the old position
    const float x = p->pos.x;
    fx.move();
    EXPECT_FLOAT_EQ(p->pos.x, x) << "this frame's move is undone at the step";
    EXPECT_NEAR(p->velocity.x, -0.6f * 2.0f, 1e-4f) << "and it turns back";
    // With the speed now -1.2 the piece moves away from the step, which shows that the turn lasts
    // beyond the frame of the hit.
    fx.move();
    EXPECT_LT(p->pos.x, x);
}

} // namespace
