// Footprints, dust clouds and puffs, train smoke, the wind gust and its leaf.
#include "support/game/effect_harness.h"

#include "effect/ef_assets.h"
#include "effect/ef_ground_assets.h"
#include "game/m_clock.h"
#include "game/m_collision_bg.h"
#include "game/texanim.h"
#include "static/gamemath/gamemath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace orv::game_test;

TEST(EffectFootprint, WhichGroundTakesAPrintAndItsColour) {
    CollisionField field(1, 1);
    field.flat_rect(0, 0, 15, 15, kGroundGrass, 0);
    EffectShell fx;
    // The recorder is given the type the test makes itself; what is read back from it are the
    // rings a print asks for.
    EffectRequests requests{FOOTPRINT};
    struct Case {
        int32_t season;
        int16_t kind;
        uint32_t colour; // 0: refused
        size_t rings_at_once;
    };
    const Case cases[] = {
        {1, kGroundGrass, 0, 0},
        {3, kGroundGrass, 0x00326496u, 0},
        {3, 3, 0x00326496u, 0},
        {1, kGroundSand, 0x46323296u, 0},
        {3, kGroundSand, 0x46323296u, 0},
        {1, kGroundWetSand, 0x46323296u, 1},
        {3, 5, 0, 0},
        {2, 8, 0, 0},
    };
    for (const Case& c : cases) {
        game_clock().season = c.season;
        requests.clear();
        // The height of 40 is deliberately off the ground. An accepted print replaces it with the
        // ground height plus 2 and keeps the angle in work[2].
        fx.make(FOOTPRINT, {100.0f, 40.0f, 100.0f}, 2, 0x2000, 0xFFFF, c.kind, 0);
        effect_instance* print = fx.live(FOOTPRINT).back();
        // Counted before any step, so these rings come from making the print and not from its
        // later frames.
        EXPECT_EQ(requests.of(WATER_RING).size(), c.rings_at_once) << c.season << "/" << c.kind;
        fx.draw();
        EXPECT_EQ(calls_of(fx.commands(), effect_ground_models.footprint.list), c.colour == 0 ? 0 : 1);
        if (c.colour == 0) {
            EXPECT_EQ(print->timer, 0) << c.season << "/" << c.kind;
        } else {
            EXPECT_EQ(print->timer, 160);
            EXPECT_FLOAT_EQ(print->pos.y, m_collision_bg_ground_height_at(&print->pos) + 2.0f);
            EXPECT_EQ(print->work[2], 0x2000);
            EXPECT_EQ(last_prim_colour(fx.commands()).w1, c.colour) << c.season << "/" << c.kind;
        }
        // A refused print has timer 0 and goes on this step, while an accepted one stays and needs
        // its timer cut short below to clear the way for the next case.
        fx.move();
        EXPECT_EQ(fx.live(FOOTPRINT).empty(), c.colour == 0);
        for (effect_instance* e : fx.live(FOOTPRINT)) e->timer = 1;
        fx.move();
    }
    game_clock().season = 0;
}

TEST(EffectFootprint, WetSandRingsNowAndAtFrameTen) {
    CollisionField field(1, 1);
    EffectShell fx;
    EffectRequests requests{FOOTPRINT};
    // The ground kind is passed in, so no wet sand has to be laid in the field. The argument 7
    // must reappear in the ring request.
    fx.make(FOOTPRINT, {100.0f, 0.0f, 100.0f}, 2, 0, 7, kGroundWetSand, 0);
    ASSERT_EQ(requests.of(WATER_RING).size(), 1u);
    EXPECT_EQ(requests.all[0].param_a, 2);
    EXPECT_EQ(requests.all[0].argument, 7);
    EXPECT_EQ(requests.all[0].angle, 0);
    fx.move(9);
    EXPECT_EQ(requests.of(WATER_RING).size(), 1u);
    fx.move();
    EXPECT_EQ(requests.of(WATER_RING).size(), 2u) << "the second ring at frame 10";
    // Takes the print to frame 110, well past the second ring but still before the fade, so one
    // stretch checks both that no third ring comes and that the alpha is full.
    fx.move(100);
    EXPECT_EQ(requests.of(WATER_RING).size(), 2u);
    fx.draw();
    EXPECT_EQ(last_prim_colour(fx.commands()).w1 & 0xFF, 150u) << "full until frame 118";
    fx.move(29); // frame 139: 150 x 20 / 41
    fx.draw();
    EXPECT_EQ(last_prim_colour(fx.commands()).w1 & 0xFF, 73u);
}

// The three prints lie on the mean tilt of three samples: two on flat ground, one on a slope.
TEST(EffectPrints, TiltIsTheMeanOfThreeSamples) {
    CollisionField field(1, 1);
    field.flat_rect(0, 0, 15, 15, kGroundSand, 0);
    // The units from z = 80 on rise toward +x and +z.
    for (int x = 0; x < 16; x++)
        for (int z = 2; z < 16; z++) field.set_word(x, z, CollisionField::word(kGroundSand, 6, 0, 8, 12, 4));
    EffectShell fx;
    // Units are 40 deep, so the slope starts at z = 80. For a print at 79 this sample at 81 is
    // over the edge while the other two stay on the flat.
    const Vec3f sample{100.0f, 0.0f, 81.0f}; // the (0, 0, 2) sample of a print at z = 79
    RotAngles slope{};
    (void)m_collision_bg_ground_height(&slope, &sample, 0.0f);
    // On level ground the angles would be 0 and the comparisons below would hold without proving
    // anything.
    ASSERT_TRUE(slope.x != 0 || slope.z != 0) << "the sample lies on the slope";
    for (const int type : {FOOTPRINT, TURN_FOOTPRINT, STEP_FOOTPRINT}) {
        // The step footprint is laid 6 ahead of its request.
        const float z = type == STEP_FOOTPRINT ? 73.0f : 79.0f;
        fx.make(type, {100.0f, 0.0f, z}, 2, 0, 0xFFFF, kGroundSand, 0);
        const effect_instance* print = fx.live(type).back();
        // The three types must end up at the same spot, or a different number of samples would
        // fall on the slope and the third would be the wrong share.
        ASSERT_NEAR(print->pos.z, 79.0f, 1e-4f);
        // Two samples give 0 and one gives the slope angle, so the mean is a third of it, in
        // integer division that drops the remainder.
        EXPECT_EQ(print->work[0], slope.x / 3) << type;
        EXPECT_EQ(print->work[1], slope.z / 3) << type;
    }
}

TEST(EffectDustCloud, RisesSlowingAndKeysItsTextures) {
    EffectShell fx;
    fx.make(DUST_CLOUD, {0.0f, 10.0f, 0.0f}, 2, 0, 0xFFFF, 0, 0);
    effect_instance* cloud = fx.first(DUST_CLOUD);
    ASSERT_NE(cloud, nullptr);
    EXPECT_FLOAT_EQ(cloud->pos.y, 11.0f);
    EXPECT_FLOAT_EQ(cloud->pos.x, 0.0f) << "param_a 0: no spread";
    EXPECT_EQ(cloud->timer, 44);
    // The cloud moves by its old speed of 0.05 first and is slowed to 0.045 afterwards; the other
    // order would leave it at 11.045.
    fx.move();
    EXPECT_FLOAT_EQ(cloud->pos.y, 11.05f);
    EXPECT_FLOAT_EQ(cloud->velocity.y, 0.045f) << "slowed by 0.9";
    fx.move(12); // t = 13: key 6.5 between pair 0-1 at 64 and 128
    fx.draw();
    std::vector<GfxCommand> c = fx.commands();
    EXPECT_EQ(segment_pointer(c, 8), &ef_dust01_0);
    EXPECT_EQ(segment_pointer(c, 9), &ef_dust01_1);
    EXPECT_EQ(last_prim_colour(c).w0, 0xFA000060u) << "LOD 96";
    EXPECT_EQ(last_prim_colour(c).w1, 0xFFFFFF3Bu) << "alpha 50 + 30 x 13 / 41";
    // The size runs evenly over the 44 frames, from 0.0015 up to 0.009.
    EXPECT_FLOAT_EQ(cloud->scale.x, 0.0015f + 0.0075f * 13.0f / 44.0f);
    EXPECT_EQ(calls_of(c, effect_models.dust_plain.list), 1);
    // Puts the player far away before the remaining steps, so the cloud would vanish here if
    // distance could end it.
    fx.shell().place_player(2000.0f, 0.0f, 2000.0f);
    fx.move(29); // t = 42: fading from 80 to 0 over the last 3 frames
    fx.draw();
    c = fx.commands();
    EXPECT_EQ(segment_pointer(c, 8), &ef_dust01_3);
    // Two of the three fading frames are left: 80 x 2 / 3 = 53.3, cut to 53.
    EXPECT_EQ(last_prim_colour(c).w1 & 0xFF, 53u);
    EXPECT_EQ(fx.live(DUST_CLOUD).size(), 1u) << "never culled";
    fx.move(2);
    EXPECT_TRUE(fx.live(DUST_CLOUD).empty());
}

TEST(EffectDustPuff, EmitterPuffsOnACircleAtStepsFiveNineThirteen) {
    EffectShell fx;
    EffectRequests requests{DUST_PUFF_EMITTER};
    fx.make(DUST_PUFF_EMITTER, {100.0f, 50.0f, 100.0f}, 1, 0, 3, 0, 0);
    std::vector<int> steps;
    for (int step = 1; step <= 40; step++) {
        // Clearing before the move ties the requests to this step. Steps count from 1, so the
        // recorded numbers are the moves made so far.
        requests.clear();
        fx.move();
        for (const EffectRequest& r : requests.of(DUST_PUFF)) {
            steps.push_back(step);
            // The circle is centred 5 further along z than the emitter. The place on it is random,
            // so the test checks the radius of 18 and a height range instead of a point.
            const float dx = r.position.x - 100.0f, dz = r.position.z - 105.0f;
            EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), 18.0f, 1e-3f);
            EXPECT_GE(r.position.y, 25.0f);
            EXPECT_LT(r.position.y, 55.0f);
            EXPECT_EQ(r.priority, 1);
            EXPECT_EQ(r.argument, 3);
        }
    }
    // One puff every four steps from 5 to 37; the loop runs on to 40 to show that no tenth puff
    // comes and that the emitter has ended.
    EXPECT_EQ(steps, (std::vector<int>{5, 9, 13, 17, 21, 25, 29, 33, 37}));
    EXPECT_TRUE(fx.live(DUST_PUFF_EMITTER).empty());
}

TEST(EffectDustPuff, RisesAndBlendsItsKeys) {
    EffectShell fx;
    fx.make(DUST_PUFF, {0.0f, 0.0f, 0.0f}, 1, 0, 0xFFFF, 0, 0);
    effect_instance* puff = fx.first(DUST_PUFF);
    ASSERT_NE(puff, nullptr);
    fx.move();
    // Height and speed are equal after one step, so the speed is updated before the puff moves.
    EXPECT_FLOAT_EQ(puff->velocity.y, 0.325f);
    EXPECT_FLOAT_EQ(puff->pos.y, 0.325f);
    // Two frames make a key, so t = 3 is halfway between 128 and 255: 191.5, cut to 191 or 0xBF.
    fx.move(2); // t = 3: key 1.5 between 128 and 255
    fx.draw();
    const std::vector<GfxCommand> c = fx.commands();
    EXPECT_EQ(segment_pointer(c, 8), &ef_dust01_0);
    EXPECT_EQ(segment_pointer(c, 9), &ef_dust01_1);
    EXPECT_EQ(last_prim_colour(c).w0, 0xFA0000BFu) << "LOD 191";
    EXPECT_EQ(last_prim_colour(c).w1, 0xC800FF78u) << "(200, 0, 255, 120)";
    fx.move(15);
    EXPECT_TRUE(fx.live(DUST_PUFF).empty()) << "18 frames";
}

TEST(EffectTrainSmoke, RisesFastThenSteadilyAndDriftsWhenAsked) {
    EffectShell fx;
    ScriptedRandom random;
    // Fixes the random draws at 0.5, so the positions below can be stated as exact figures.
    random.queue({0.5f, 0.5f, 0.5f, 0.5f});
    // The two calls differ in param_a: 1 drifts along the angle, here +x, and 0 rises straight up.
    fx.make(TRAIN_SMOKE, {0.0f, 0.0f, 0.0f}, 2, 0x4000, 0xFFFF, 1, 0);
    fx.make(TRAIN_SMOKE, {0.0f, 0.0f, 0.0f}, 2, 0x4000, 0xFFFF, 0, 0);
    effect_instance* drifting = fx.live(TRAIN_SMOKE)[0];
    effect_instance* straight = fx.live(TRAIN_SMOKE)[1];
    EXPECT_EQ(drifting->param_b, 0x4000) << "the angle kept in param_b";
    EXPECT_EQ(drifting->timer, 80);
    fx.move();
    // The rise slows from 2.2 to 0.5 over 20 frames, which is 1.7 / 20 = 0.085 a frame. It is
    // taken off before the move, so the first step climbs 2.115.
    EXPECT_NEAR(drifting->pos.y, 2.2f - 1.7f / 20.0f, 1e-5f);
    EXPECT_NEAR(drifting->pos.x, 0.2f, 1e-5f);
    EXPECT_FLOAT_EQ(straight->pos.x, 0.0f);
    // Reaches frame 20, where the slowing ends, so the difference measured over the next step is
    // the steady speed.
    fx.move(19);
    const float y = drifting->pos.y;
    fx.move();
    EXPECT_NEAR(drifting->pos.y - y, 0.5f, 1e-4f) << "a steady 0.5 from frame 20";
    fx.move(39); // t = 60
    fx.draw();
    EXPECT_EQ(last_prim_colour(fx.commands()).w0, 0xFA000080u);
    EXPECT_EQ(last_prim_colour(fx.commands()).w1, 0x1E1E1E66u) << "(30, 30, 30, 102)";
    EXPECT_FLOAT_EQ(straight->scale.x, 0.027f);
    EXPECT_EQ(segment_pointer(fx.commands(), 9), &ef_kisha_kemuri01_1);
    fx.move(20);
    EXPECT_TRUE(fx.live(TRAIN_SMOKE).empty());
}

class EffectWind : public ::testing::Test {
protected:
    // Reads the alpha from the last primitive colour of a fresh draw, so a gust has to be alive.
    // It takes no step, which lets a test read the alpha without ageing the gust.
    uint8_t gust_alpha() {
        fx.draw();
        return static_cast<uint8_t>(last_prim_colour(fx.commands()).w1 & 0xFF);
    }
    EffectShell fx;
};

TEST_F(EffectWind, GustFadesInAndOut) {
    fx.shell().camera().angles.y = 0;
    fx.make(WIND_GUST, {0.0f, 0.0f, 0.0f}, 2, 0, 5, 0, 0);
    const effect_instance* gust = fx.first(WIND_GUST);
    ASSERT_NE(gust, nullptr);
    EXPECT_EQ(gust->work[0], 1) << "blowing away from the camera";
    // A half turn reads as -0x8000 in a signed 16-bit angle.
    EXPECT_EQ(gust->work[1], -0x8000);
    EXPECT_EQ(gust_alpha(), 0);
    fx.move(9);
    EXPECT_EQ(gust_alpha(), 75);
    fx.move();
    EXPECT_EQ(gust_alpha(), 150) << "jumps to 150 at frame 10";
    // Brings the age to 89; the 11 steps after it complete the 100.
    fx.move(79); // t = 89
    EXPECT_EQ(gust_alpha(), 75);
    EXPECT_EQ(calls_of(fx.commands(), effect_ground_models.wind_streak[1].list), 1);
    fx.move(11);
    EXPECT_TRUE(fx.live(WIND_GUST).empty()) << "100 frames";
}

// The streak texture scrolls with the texture-animation clock: each draw puts a list positioning
// tile 0 (32 x 32 texels) into segment 8, two texels (8 quarter-texel units) further along s for
// every frame of the clock; both streak models blend ef_kaze01_0 into ef_kaze01_1 and call segment
// 8 before their quad, so the streak drawn is the scrolled one.
TEST_F(EffectWind, GustScrollsItsStreakTexture) {
    struct Case {
        int16_t camera_y; // 0: blowing away from the camera (work 1), 0x8000 towards it (work 0)
        int ticks;
        // Eight units for each tick, so 12 ticks give 96. The 800 for 100 ticks lies far beyond
        // the 128 units of one texture width, which shows that the value is not wrapped.
        uint32_t s; // tile 0's upper-left s in quarter texels
    } cases[] = {{0, 0, 0}, {0, 1, 8}, {0, 12, 96}, {-0x8000, 5, 40}, {-0x8000, 100, 800}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "camera " << c.camera_y << " ticks " << c.ticks);
        fx.shell().camera().angles.y = c.camera_y;
        fx.make(WIND_GUST, {0.0f, 0.0f, 0.0f}, 2, 0, 5, 0, 0);
        effect_instance* gust = fx.first(WIND_GUST);
        ASSERT_NE(gust, nullptr);
        // The clock outlives a gust, so it is reset for each case to let the expected scroll count
        // from 0.
        texanim_counter_reset();
        // Steps the texture clock alone. The gust does not age, so the scroll can only come from
        // the clock.
        for (int i = 0; i < c.ticks; i++) texanim_counter_step(fx.play());
        const EffectDrawWords d = fx.drawn();
        ASSERT_NE(d.segment8, nullptr);
        // What is bound to segment 8 is a short command list and not a texture: one tile size
        // command followed by the end of the list.
        const auto* tile = static_cast<const GfxCommand*>(d.segment8);
        EXPECT_EQ(tile[0].w0 & 0xFF000000u, kGfxTileSize);
        EXPECT_EQ((tile[0].w0 >> 11) & 0x1FFFu, c.s);
        // A size is stored as texels less one, so 31 stands for 32.
        EXPECT_EQ(tile[0].w0 & 0x3FFu, 31u);
        EXPECT_EQ((tile[0].w1 >> 24) & 7u, 0u) << "tile 0";
        EXPECT_EQ((tile[0].w1 >> 11) & 0x1FFFu, 0u) << "no scroll along t";
        EXPECT_EQ(tile[0].w1 & 0x3FFu, 31u);
        EXPECT_EQ(tile[1].w0, kGfxEndList);
        // work[0] chooses the streak model, which lets one loop cover both camera directions.
        const EffectModel& streak = effect_ground_models.wind_streak[gust->work[0] == 1 ? 1 : 0];
        EXPECT_EQ(d.last_list(), streak.list);
        // Ends the gust at once, so first() finds the new one in the next case.
        gust->timer = 1;
        fx.move();
        ASSERT_TRUE(fx.live(WIND_GUST).empty());
    }
    for (const EffectModel& streak : effect_ground_models.wind_streak) {
        bool first = false, second = false, segment = false;
        // Walks the stored array directly and stops at the end command, so entries behind it do
        // not count. The flags accumulate, so the check is for presence and not for order.
        for (const GfxCommand& c : streak.list) {
            first |= reinterpret_cast<const void*>(c.ptr) == &ef_kaze01_0;
            second |= reinterpret_cast<const void*>(c.ptr) == &ef_kaze01_1;
            segment |= c.w0 == kGfxCallList && c.w1 == 0x08000000u;
            if (c.w0 == kGfxEndList) break;
        }
        EXPECT_TRUE(first && second) << "both textures";
        EXPECT_TRUE(segment) << "the scroll's segment is called";
    }
    // Leaves the shared clock at its start for later tests.
    texanim_counter_reset();
}

TEST_F(EffectWind, GustLaunchesItsLeafOnceAtFrame36) {
    fx.shell().camera().angles.y = 0x4000;
    EffectRequests requests{WIND_GUST};
    fx.make(WIND_GUST, {10.0f, 20.0f, 30.0f}, 2, 0x4000, 5, 0, 0);
    EXPECT_EQ(fx.first(WIND_GUST)->work[2], 0);
    // Stops one step short of the launch, so the next move pins it to frame 36 exactly.
    fx.move(35);
    EXPECT_TRUE(requests.of(WIND_LEAF).empty());
    fx.move();
    ASSERT_EQ(requests.of(WIND_LEAF).size(), 1u);
    const EffectRequest leaf = requests.of(WIND_LEAF)[0];
    // The leaf starts 10 below the gust and 10 further along z.
    EXPECT_FLOAT_EQ(leaf.position.y, 10.0f);
    EXPECT_FLOAT_EQ(leaf.position.z, 40.0f);
    EXPECT_EQ(leaf.angle, -0x8000) << "away from the gust's own direction";
    EXPECT_EQ(leaf.argument, 5);
    // Runs to frame 66 while the gust still blows, which would reveal a launch that repeats.
    fx.move(30);
    EXPECT_EQ(requests.of(WIND_LEAF).size(), 1u);
}

TEST_F(EffectWind, LeafSideByItsAngleToTheCamera) {
    fx.shell().camera().angles.y = 0;
    struct Case {
        int16_t angle;
        float offset_x;
        float drift; // sideways speed after one frame
    };
    // With the camera at 0, an angle of 0 puts the leaf on the +40 side, while a half turn and
    // 0x5000, or 112.5 degrees, put it at -40. The drift has the opposite sign, so the leaf heads
    // back toward the middle.
    for (const Case& c : {Case{-0x8000, -40.0f, 0.095f}, Case{0, 40.0f, -0.095f}, Case{0x5000, -40.0f, 0.095f}}) {
        fx.make(WIND_LEAF, {}, 2, c.angle, static_cast<uint16_t>(c.angle), 0, 0);
        effect_instance* leaf = fx.live(WIND_LEAF).back();
        EXPECT_FLOAT_EQ(leaf->offset.x, c.offset_x) << c.angle;
        EXPECT_FLOAT_EQ(leaf->offset.y, 14.0f);
        fx.move();
        EXPECT_NEAR(leaf->velocity.x, c.drift, 1e-6f) << c.angle;
        // The offset already includes this frame's new speed, -40 + 0.095, so the speed is updated
        // before the leaf moves.
        EXPECT_NEAR(leaf->offset.x, c.offset_x + c.drift, 1e-5f) << c.angle;
        EXPECT_NEAR(leaf->velocity.y, -0.02875f, 1e-6f);
        // Completes the 60 frames, which also empties the live list before the next angle.
        fx.move(59);
        EXPECT_TRUE(fx.live(WIND_LEAF).empty()) << "60 frames";
    }
}

} // namespace
