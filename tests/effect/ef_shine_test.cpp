// The celebration sparkles: twinkles by kind, the car's gleam and its stars, the cracker burst's
// pieces and sparkles.
#include "support/game/effect_harness.h"

#include "effect/ef_shine.h"
#include "effect/ef_shine_assets.h"
#include "effect/ef_control.h"
#include "effect/ef_types.h"
#include "game/common_block.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using namespace orv::game_test;

// A command counts when its pointer is the model's display list, whatever its opcode, so the
// result is how often the drawn frame refers to that list.
int calls_of(const EffectDrawWords& words, const EffectModel& model) {
    return static_cast<int>(std::count_if(words.calls.begin(), words.calls.end(), [&](const GfxCommand& c) {
        return c.ptr == reinterpret_cast<uint64_t>(model.list);
    }));
}

// The scale climbs to its peak at frame 12 and falls back the same way, so frames 6 and 18 both
// read half the peak, 0.006 for kind 0. Kinds 7 and -1 lie outside 0 to 3 and take the size and
// colour of kind 3. CAR_TWINKLE looks the same for kinds 0 and 2.
TEST(EffectShine, TwinkleSizeAndColourByKind) {
    struct Case {
        int type;
        int16_t kind;
        float peak;
        uint32_t env;
    };
    const Case cases[] = {
        {TWINKLE, 0, 0.012f, 0xFFFF00FFu},     {TWINKLE, 1, 0.011f, 0xC8FFFFFFu},
        {TWINKLE, 2, 0.010f, 0xFF6464FFu},     {TWINKLE, 3, 0.009f, 0x64FF64FFu},
        {TWINKLE, 7, 0.009f, 0x64FF64FFu},     {TWINKLE, -1, 0.009f, 0x64FF64FFu},
        {CAR_TWINKLE, 0, 0.015f, 0xFFFF00FFu}, {CAR_TWINKLE, 2, 0.015f, 0xFFFF00FFu},
    };
    // One shell serves all the cases, so a twinkle has to be gone before the next is made; two
    // live ones would draw two env colours and fail the single-env check.
    EffectShell fx;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type * 100 + c.kind);
        fx.make(c.type, {0.0f, 0.0f, 0.0f}, 2, 0, 0xFFFF, c.kind);
        effect_instance* star = fx.first(c.type);
        fx.move(6);
        EXPECT_NEAR(star->scale.x, c.peak / 2.0f, 1e-6f) << "growing";
        fx.move(6);
        EXPECT_FLOAT_EQ(star->scale.x, c.peak) << "the peak at frame 12";
        const EffectDrawWords words = fx.drawn();
        ASSERT_EQ(words.envs.size(), 1u);
        EXPECT_EQ(words.envs[0].w1, c.env);
        EXPECT_EQ(calls_of(words, effect_shine_models.twinkle), 1);
        fx.move(6);
        EXPECT_NEAR(star->scale.x, c.peak / 2.0f, 1e-6f) << "shrinking";
        fx.move(6);
        EXPECT_EQ(fx.first(c.type), nullptr) << "24 frames";
    }
}

// The shine's timer reads 43 minus the frame number, so it is a multiple of 4 at frames 3, 7 and
// on to 39, which makes ten stars. With param_a 0 the gleam model is drawn and with 1 it is left
// out; the stars come the same way in both.
TEST(EffectShine, CarShineThrowsAStarEveryFourthStep) {
    for (int16_t gleam : {0, 1}) {
        SCOPED_TRACE(gleam);
        EffectShell fx;
        EffectRequests stars{CAR_SHINE};
        ScriptedRandom random;
        random.queue_repeat(0.0f, 20); // point 0: 30 up from 50 left and 50 ahead
        fx.make(CAR_SHINE, {200.0f, 10.0f, 300.0f}, 2, 0, 0x1234, gleam);
        std::vector<int> frames;
        for (int frame = 1; frame <= 42; frame++) {
            const size_t before = stars.all.size();
            fx.move(1);
            if (stars.all.size() > before) frames.push_back(frame);
            if (frame == 10) EXPECT_EQ(calls_of(fx.drawn(), effect_shine_models.car_gleam), gleam == 0 ? 1 : 0);
        }
        // The timer reads 40, 36, ... 4 at frames 3, 7, ... 39.
        EXPECT_EQ(frames, (std::vector<int>{3, 7, 11, 15, 19, 23, 27, 31, 35, 39}));
        EXPECT_EQ(fx.first(CAR_SHINE), nullptr);
        for (const EffectRequest& r : stars.all) {
            EXPECT_EQ(r.type, CAR_TWINKLE);
            EXPECT_FLOAT_EQ(r.position.x, 150.0f);
            EXPECT_FLOAT_EQ(r.position.y, 40.0f);
            EXPECT_FLOAT_EQ(r.position.z, 350.0f);
            EXPECT_EQ(r.argument, 0x1234);
        }
    }
}

TEST(EffectShine, CarShineScrollsBothGleamLayers) {
    EffectShell fx;
    fx.make(CAR_SHINE, {0.0f, 0.0f, 0.0f}, 2);
    fx.move(1);
    const EffectDrawWords words = fx.drawn();
    EXPECT_NE(words.segment8, nullptr);
    EXPECT_NE(words.segment9, nullptr);
    EXPECT_NE(words.segment8, words.segment9);
}

// The frames in which the burst's requests of a type came, at the frame factor.
std::vector<int> request_frames(double factor, int type, int frames, std::vector<EffectRequest>* out = nullptr) {
    // Frames here are calls of move(1), counted from 1, so a larger factor shows as smaller frame
    // numbers. What the burst requests while it is being made, such as its DUST_BILLOW, is in the
    // list before the first step and gets no frame.
    EffectShell fx(factor);
    EffectRequests made{CRACKER_BURST};
    fx.make(CRACKER_BURST, {0.0f, 0.0f, 0.0f}, 2, 0x2000, 0x77, 5);
    std::vector<int> at;
    for (int frame = 1; frame <= frames; frame++) {
        const size_t before = made.of(type).size();
        fx.move(1);
        // Each new request adds an entry, not each frame, so three pieces thrown in frame 2 are
        // listed as 2, 2, 2.
        for (size_t i = before; i < made.of(type).size(); i++) at.push_back(frame);
    }
    if (out != nullptr) *out = made.of(type);
    return at;
}

TEST(EffectShine, CrackerThrowsItsPiecesInItsFourthFrame) {
    EffectShell fx;
    EffectRequests made{CRACKER_BURST};
    fx.make(CRACKER_BURST, {0.0f, 0.0f, 0.0f}, 2, 0x2000, 0x77, 5);
    ASSERT_EQ(made.all.size(), 1u);
    EXPECT_EQ(made.all[0].type, DUST_BILLOW);
    EXPECT_EQ(made.all[0].param_a, 5);
    EXPECT_EQ(made.all[0].param_b, 3);
    EXPECT_EQ(made.all[0].angle, 0);
    fx.move(3);
    EXPECT_TRUE(made.of(TAPE_PIECE).empty());
    fx.move(1);
    const std::vector<EffectRequest> tapes = made.of(TAPE_PIECE);
    ASSERT_EQ(tapes.size(), 3u);
    // Angles run 65536 to the turn, so the offsets 1820, 22755 and -21845 are about 10, 125 and
    // -120 degrees. From the burst's 0x2000, which is 45 degrees, the tapes head for about 55, 170
    // and -75 degrees.
    EXPECT_EQ(tapes[0].angle, 0x2000 + 1820);
    EXPECT_EQ(tapes[1].angle, static_cast<int16_t>(0x2000 + 22755));
    EXPECT_EQ(tapes[2].angle, 0x2000 - 21845);
    for (const EffectRequest& t : tapes) {
        EXPECT_EQ(t.param_a, 0x2000);
        EXPECT_EQ(t.param_b, 4096);
        EXPECT_EQ(t.argument, 0x77);
    }
    const std::vector<EffectRequest> confetti = made.of(CONFETTI);
    ASSERT_EQ(confetti.size(), 20u);
    for (int i = 0; i < 20; i++) {
        // The confetti is requested colour by colour, five pieces of each: numbers 0 to 4 carry
        // colour 0 and numbers 15 to 19 colour 3.
        EXPECT_EQ(confetti[i].param_a, i / 5);
        EXPECT_EQ(confetti[i].angle, 0x2000);
    }
    fx.move(100);
    EXPECT_EQ(made.of(TAPE_PIECE).size(), 3u) << "once";
}

// At factor 1 a sparkle comes every 8 frames. At factor 2 the gap is 2 frames and not 4, because
// the doubling counts twice: 8 / (2 * 2) = 2. The tapes follow the factor once, so their frame 4
// becomes frame 2.
TEST(EffectShine, CrackerSparklesFromFrame19) {
    EXPECT_EQ(request_frames(1.0, SPARKLE, 80), (std::vector<int>{19, 27, 35, 43, 51, 59, 67, 75}));
    // At factor 2 each of the two steps adds twice as much: the rate kept from the console.
    EXPECT_EQ(request_frames(2.0, SPARKLE, 40),
              (std::vector<int>{7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31, 33, 35, 37, 39}));
    EXPECT_EQ(request_frames(2.0, TAPE_PIECE, 40), (std::vector<int>{2, 2, 2}));
}

TEST(EffectShine, CrackerCentreRisesTowardItsAngleAndSlows) {
    EffectShell fx;
    fx.make(CRACKER_BURST, {0.0f, 0.0f, 0.0f}, 2, 0, 0xFFFF);
    effect_instance* centre = fx.first(CRACKER_BURST);
    // 22.5 degrees off vertical towards +z (the angle table's sines are close to the exact ones).
    EXPECT_NEAR(centre->velocity.y, 4.6f * 0.9238795f, 3e-3f);
    EXPECT_NEAR(centre->velocity.z, 4.6f * 0.3826834f, 3e-3f);
    EXPECT_NEAR(centre->velocity.x, 0.0f, 1e-5f);
    fx.move(3);
    EXPECT_FLOAT_EQ(centre->pos.y, 0.0f) << "still until frame 4";
    fx.move(1);
    // Gravity comes off before the move and drag is applied after it. The height after frame 4 is
    // therefore 4.250 - 0.125 = 4.125, while the speed left over is 4.125 times the root of 0.9,
    // about 3.913.
    const float vy = 4.6f * 0.9238795f - 0.125f;
    EXPECT_NEAR(centre->pos.y, vy, 3e-3f);
    EXPECT_NEAR(centre->velocity.y, vy * std::sqrt(0.9f), 3e-3f);
}

TEST(EffectShine, RoomSparkleShowerEveryEightFramesInTheHouseRooms) {
    struct Case {
        int32_t scene;
        size_t sparkles;
        float widest; // the room's width in units + 40
    };
    const Case cases[] = {{6, 30, 280.0f}, {20, 30, 200.0f}, {47, 30, 360.0f}, {1, 0, 0.0f}, {46, 0, 0.0f}};
    // The scene number is global and outlives this test, so it is kept here and put back after the
    // last case.
    const int32_t scene = common_data.save.header.scene;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        common_data.save.header.scene = c.scene;
        EffectShell fx;
        // Slots left from earlier effects hold other working values.
        for (effect_instance& e : effect_pool) e.work[1] = 700;
        EffectRequests made{ROOM_SPARKLE_SHOWER};
        // The shower has to be made after the pool is filled; the loop would otherwise write 700
        // over the working value of the live shower.
        fx.make(ROOM_SPARKLE_SHOWER, {}, 2, 0, 0xFFFF);
        fx.move(7);
        EXPECT_TRUE(made.all.empty());
        fx.move(1);
        EXPECT_EQ(made.all.size(), c.sparkles == 0 ? 0u : 1u) << "frame 8";
        fx.move(232);
        EXPECT_EQ(fx.first(ROOM_SPARKLE_SHOWER), nullptr) << "240 frames";
        ASSERT_EQ(made.all.size(), c.sparkles);
        for (size_t i = 0; i < made.all.size(); i++) {
            const EffectRequest& r = made.all[i];
            EXPECT_EQ(r.type, ROOM_SPARKLE);
            EXPECT_EQ(r.param_a, static_cast<int16_t>(i & 1)) << "every second one flashes";
            EXPECT_GE(r.position.x, 40.0f);
            // The x range is the room's width shifted by 40: scene 6 is 240 units wide, so x runs
            // from 40 up to 280.
            EXPECT_LT(r.position.x, c.widest);
            EXPECT_GE(r.position.y, 65.0f);
            EXPECT_LT(r.position.y, 85.0f);
            EXPECT_FLOAT_EQ(r.position.z, 43.0f);
        }
    }
    common_data.save.header.scene = scene;
}

// The first draw sets the rise, and the end is half of it with the remainder dropped: 3 gives 1, 6
// gives 3 and 9 gives 4. With param_a 0 there is no flash, which reads as rise 0, end 10, target 0
// and user 0.
TEST(EffectShine, RoomSparkleFlashRisesOverThreeToNineFrames) {
    struct Case {
        int16_t flash;
        float draw;
        int16_t rise, end;
    };
    const Case cases[] = {{1, 0.0f, 3, 1}, {1, 0.5f, 6, 3}, {1, 0.99f, 9, 4}, {0, 0.5f, 0, 10}};
    EffectShell fx;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rise);
        // The light request is global, so each case starts from a reset one; the last case, which
        // has no flash, could otherwise read values from the case before it.
        effect_light_reset();
        ScriptedRandom random;
        random.queue({c.draw, 0.0f});
        fx.make(ROOM_SPARKLE, {}, 2, 0, 0xFFFF, c.flash);
        EXPECT_EQ(effect_light_request.rise, c.rise);
        EXPECT_EQ(effect_light_request.end, c.end);
        EXPECT_EQ(effect_light_request.target[0], c.flash == 1 ? 27 : 0);
        EXPECT_EQ(effect_light_request.user, c.flash == 1 ? 1 : 0);
        fx.move(5);
        EXPECT_EQ(fx.first(ROOM_SPARKLE), nullptr);
    }
}

TEST(EffectShine, SparkleSinksOnlyWithParamZero) {
    EffectShell fx;
    fx.make(SPARKLE, {100.0f, 50.0f, 100.0f}, 2, 0, 0xFFFF, 0);
    fx.make(SPARKLE, {100.0f, 50.0f, 100.0f}, 2, 0, 0xFFFF, 1);
    const std::vector<effect_instance*> live = fx.live(SPARKLE);
    ASSERT_EQ(live.size(), 2u);
    // param_a 1 is placed 20 to the side, 35 up and 20 ahead of the point at angle 0.
    EXPECT_FLOAT_EQ(live[1]->pos.x, 80.0f);
    EXPECT_FLOAT_EQ(live[1]->pos.y, 85.0f);
    EXPECT_FLOAT_EQ(live[1]->pos.z, 120.0f);
    fx.move(10);
    EXPECT_FLOAT_EQ(live[0]->scale.x, 0.009f) << "grown in 10 frames";
    // The sink adds 0.025 to the downward speed before each move, so ten frames cover 0.025 * (1 +
    // 2 + ... + 10) = 0.025 * 55 = 1.375 units.
    EXPECT_NEAR(live[0]->pos.y, 50.0f - 0.025f * 55.0f, 1e-4f);
    EXPECT_FLOAT_EQ(live[1]->pos.y, 85.0f);
    fx.move(10);
    EXPECT_NEAR(live[0]->scale.x, 0.0045f, 1e-6f) << "shrinking over the last 20";
    fx.move(10);
    EXPECT_TRUE(fx.live(SPARKLE).empty());
}

TEST(EffectShine, SparkleShowerSpiralsUpAroundThePoint) {
    EffectShell fx;
    EffectRequests made{SPARKLE_SHOWER};
    fx.make(SPARKLE_SHOWER, {0.0f, 100.0f, 0.0f}, 2, 0, 0xFFFF);
    fx.move(60);
    EXPECT_EQ(fx.first(SPARKLE_SHOWER), nullptr);
    ASSERT_EQ(made.all.size(), 30u) << "every second step";
    for (const EffectRequest& r : made.all) {
        EXPECT_EQ(r.type, SPARKLE);
        // The tolerance leaves room for scatter: 2.5 on both x and z at once shifts the radius by
        // at most 2.5 times the root of 2, about 3.54, which 3.6 just covers.
        EXPECT_NEAR(std::hypot(r.position.x, r.position.z), 22.0f, 3.6f);
    }
    // Timer 59 at the first: 25 below less a sixtieth of 35; timer 1 at the last: near 10 above.
    EXPECT_NEAR(made.all.front().position.y, 100.0f + 10.0f - 35.0f * 59.0f / 60.0f, 2.5f);
    EXPECT_NEAR(made.all.back().position.y, 100.0f + 10.0f - 35.0f / 60.0f, 2.5f);
}

TEST(EffectShine, StarFliesOffAtItsElevationAndSlows) {
    EffectShell fx;
    ScriptedRandom random;
    random.queue({0.0f, 0.5f, 0.5f, 0.0f}); // no turn; elevation -70 degrees
    fx.make(STAR, {0.0f, 0.0f, 0.0f}, 2, 0x4000, 0xFFFF, 0, 1);
    effect_instance* star = fx.first(STAR);
    EXPECT_FLOAT_EQ(star->offset.x, 0.012f);
    EXPECT_FLOAT_EQ(star->offset.y, 0.006f);
    // Heading +x, 70 degrees off vertical and below the horizontal plane's normal: up 6 cos 70.
    EXPECT_NEAR(star->velocity.y, 6.0f * 0.34202f, 5e-3f);
    // The x speed is negative although the heading is +x, because the elevation is negative: 6 *
    // sin(-70 degrees) is about -5.64.
    EXPECT_NEAR(star->velocity.x, -6.0f * 0.93969f, 5e-3f);
    EXPECT_NEAR(star->velocity.z, 0.0f, 5e-3f);
    const float vy = star->velocity.y;
    fx.move(1);
    EXPECT_NEAR(star->velocity.y, vy * 0.92195445f, 1e-4f);
    fx.move(39);
    EXPECT_EQ(fx.first(STAR), nullptr) << "40 frames";
}

// The billow is requested while the effect is being made, 5 units from its point, so no step is
// needed before the checks. The turn is (draw - 0.5) * 90 degrees; draws 0 and 1 both put the
// billow 5 * cos 45 = 3.5355 ahead and as much to one side or the other.
TEST(EffectShine, DustBillowAheadOfTheAngle) {
    struct Case {
        float draw;
        float x, z;
    };
    // Angle 0 (+z); the draw turns it by -45 to +45 degrees.
    const Case cases[] = {{0.5f, 0.0f, 5.0f}, {0.0f, -3.5355f, 3.5355f}, {1.0f, 3.5355f, 3.5355f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.draw);
        EffectShell fx;
        EffectRequests made{DUST_BILLOW_AHEAD};
        ScriptedRandom random;
        random.queue({c.draw});
        fx.make(DUST_BILLOW_AHEAD, {10.0f, 0.0f, 10.0f}, 2, 0, 0x42);
        ASSERT_EQ(made.all.size(), 1u);
        EXPECT_EQ(made.all[0].type, DUST_BILLOW);
        EXPECT_EQ(made.all[0].param_b, 0);
        EXPECT_EQ(made.all[0].argument, 0x42);
        EXPECT_NEAR(made.all[0].position.x, 10.0f + c.x, 0.02f);
        EXPECT_NEAR(made.all[0].position.z, 10.0f + c.z, 0.02f);
        fx.move(1);
        EXPECT_EQ(fx.first(DUST_BILLOW_AHEAD), nullptr) << "ends at its first step";
    }
}

// One instance carries two pieces: velocity and accel hold their two velocities, pos and scale
// their two positions. The colour is set once for both, hence one prim and two matrices. Colour 7
// falls back to the look of colour 3.
TEST(EffectShine, ConfettiColoursAndFall) {
    struct Case {
        int16_t colour;
        uint32_t prim, env; // alpha 255 while more than 10 frames are left
    };
    const Case cases[] = {
        {0, 0x641414FFu, 0x9B1E1EFFu}, {1, 0x146414FFu, 0x1E9B1EFFu}, {2, 0x141464FFu, 0x1E1E9BFFu},
        {3, 0x646464FFu, 0x9B9B9BFFu}, {7, 0x646464FFu, 0x9B9B9BFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour);
        EffectShell fx;
        fx.make(CONFETTI, {0.0f, 100.0f, 0.0f}, 2, 0, 0xFFFF, c.colour, 0);
        effect_instance* piece = fx.first(CONFETTI);
        ASSERT_NE(piece, nullptr);
        EXPECT_GE(piece->timer, 86);
        EXPECT_LE(piece->timer, 90);
        EXPECT_NEAR(piece->velocity.y, 7.0f, 7.0f * (1.0f - 0.819f) + 1e-3f) << "within 35 degrees of vertical";
        EXPECT_NEAR(std::hypot(piece->offset.x, std::hypot(piece->offset.y, piece->offset.z)), 1.0f, 1e-3f);
        fx.move(1);
        const EffectDrawWords words = fx.drawn();
        ASSERT_EQ(words.prims.size(), 1u);
        EXPECT_EQ(words.prims[0].w1, c.prim);
        EXPECT_EQ(words.envs[0].w1, c.env);
        EXPECT_EQ(words.matrices.size(), 2u) << "two pieces";
        fx.move(85);
        EXPECT_LT(piece->velocity.y, 0.0f) << "both pieces fall";
        EXPECT_LT(piece->accel.y, 0.0f);
        // Each step makes v = (v - 0.1) * 0.94868, which stops changing at -0.094868 / 0.051317,
        // about -1.849, so the bound lies just past that.
        EXPECT_GT(piece->velocity.y, -1.86f) << "no faster than drag lets gravity pull (1.85 a frame)";
        fx.move(4);
        EXPECT_EQ(fx.first(CONFETTI), nullptr);
    }
}

TEST(EffectShine, ConfettiFallsWithDragAndGravity) {
    EffectShell fx;
    ScriptedRandom random;
    random.queue_repeat(0.0f, 20); // straight up at 7 for both pieces, no flutter
    fx.make(CONFETTI, {0.0f, 0.0f, 0.0f}, 2, 0, 0xFFFF, 0, 0);
    effect_instance* piece = fx.first(CONFETTI);
    EXPECT_FLOAT_EQ(piece->velocity.y, 7.0f);
    EXPECT_EQ(piece->timer, 90);
    fx.move(1);
    EXPECT_FLOAT_EQ(piece->pos.y, 7.0f);
    // Here the move comes first, then gravity, then drag: the height takes the full 7.0 and the
    // speed becomes (7 - 0.1) * 0.94868 = 6.546. The cracker's centre differs, taking gravity off
    // before it moves.
    EXPECT_NEAR(piece->velocity.y, (7.0f - 0.1f) * 0.94868326f, 1e-5f);
    EXPECT_FLOAT_EQ(piece->scale.y, 7.0f);
}

} // namespace
