// Texture and colour animation: the segment commands a list writes and what each kind points
// its segment at, frame by frame at frame factors 1 and 2.
#include "support/game/game_harness.h"

#include "game/play.h"
#include "game/texanim.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace orv::game_test;

// Each test sets the animation clock with run_frames, then run_one submits a single entry and
// returns what its segment command points at, so the checks read the built commands or the texture
// address itself.
class TexAnimTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_game_core();
        texanim_counter_reset();
        // The shell is built here and not as a plain member, because members are constructed
        // before SetUp and would come ahead of the core reset.
        shell_ = std::make_unique<PlayShell>(1.0);
    }
    PlayState* play() { return shell_->play(); }
    // Runs the clock to n frames at the given factor (from 0).
    void run_frames(int n, double factor = 1.0) {
        // Starting from zero makes n an absolute position: run_frames(3) after run_frames(7)
        // stands at step 3, not 10.
        texanim_counter_reset();
        shell_->set_frame_factor(factor);
        for (int i = 0; i < n; i++) texanim_counter_step(play());
    }
    // The segment commands (0xDB06....) written into a list since the frame began.
    std::vector<GfxCommand> segment_commands(GraphList l) {
        std::vector<GfxCommand> out;
        TwoEndArena* list = graph_list(play()->state.graph, l);
        // head is the exclusive end of what has been written, so an untouched list gives an empty
        // result.
        for (auto* c = reinterpret_cast<GfxCommand*>(list->base); c < reinterpret_cast<GfxCommand*>(list->head); c++)
            if ((c->w0 & 0xFFFF0000u) == 0xDB060000u) out.push_back(*c);
        return out;
    }
    // The target of the last segment command of the opaque list after one entry of this kind.
    const GfxCommand* run_one(int16_t kind, const void* data) {
        // A new frame comes first so that commands from an earlier call are not counted; the size
        // check below relies on finding exactly one.
        shell_->new_frame();
        // The negative code marks the last entry, which a one-entry list needs because no length
        // is passed.
        const TexAnimEntry list[] = {{-1, kind, data}};
        texanim_set_segments(play(), list);
        auto cmds = segment_commands(kListOpaque);
        EXPECT_EQ(cmds.size(), 1u);
        return cmds.empty() ? nullptr : reinterpret_cast<const GfxCommand*>(cmds.back().ptr);
    }
    std::unique_ptr<PlayShell> shell_;
};

// Reads a 13-bit two's complement field, which the caller must already have masked: 0x1FE2 is
// 8162, and 8162 - 8192 gives -30.
int32_t sign13(uint32_t v) { return (v & 0x1000) ? static_cast<int32_t>(v) - 0x2000 : static_cast<int32_t>(v); }

TEST_F(TexAnimTest, ListCodesChooseSegments) {
    static const TexAnimScroll scroll{1, 1, 32, 32};
    const struct {
        // The segment is the code's magnitude plus 7, and the low bits of the word hold four times
        // that: code 3 gives segment 10, so 0x28. A negative code ends the list after its own
        // entry. A zero ends it only in first place; later it selects segment 7, so 0x1C.
        std::vector<TexAnimEntry> list;
        std::vector<uint32_t> words;
    } cases[] = {
        {{{0, 0, &scroll}, {-1, 0, &scroll}}, {}},
        {{{-1, 0, &scroll}, {2, 0, &scroll}}, {0xDB060020u}},
        {{{1, 0, &scroll}, {3, 0, &scroll}, {-2, 0, &scroll}}, {0xDB060020u, 0xDB060028u, 0xDB060024u}},
        {{{1, 0, &scroll}, {0, 0, &scroll}, {-1, 0, &scroll}}, {0xDB060020u, 0xDB06001Cu, 0xDB060020u}},
        // Codes up to 8 either way reach segment 15; past that an entry sets nothing.
        {{{9, 0, &scroll}, {8, 0, &scroll}, {-127, 0, &scroll}}, {0xDB06003Cu}},
    };
    for (const auto& c : cases) {
        shell_->new_frame();
        texanim_set_segments(play(), c.list.data());
        // The same commands must appear in all three lists, in entry order.
        for (GraphList l : {kListPreShadow, kListOpaque, kListTranslucent}) {
            auto cmds = segment_commands(l);
            // A fatal check, since the loop below indexes the expected words by the number of
            // commands found.
            ASSERT_EQ(cmds.size(), c.words.size());
            for (size_t i = 0; i < cmds.size(); i++) EXPECT_EQ(cmds[i].w0, c.words[i]);
        }
    }
    shell_->new_frame();
    texanim_set_segments(play(), nullptr);
    EXPECT_TRUE(segment_commands(kListOpaque).empty());
}

TEST_F(TexAnimTest, ScrollFollowsClock) {
    const struct {
        int8_t xs, ys;
        int frames;
        double factor;
        // x is speed times steps times factor, and y is the same with its sign turned: 2 * 15 *
        // 2.0 gives 60, while a y speed of 3 over 10 steps gives -30.
        int32_t x, y;
    } cases[] = {{2, 0, 30, 1.0, 60, 0},
                 {2, 0, 15, 2.0, 60, 0},
                 {0, 3, 10, 1.0, 0, -30},
                 {0, -3, 10, 1.0, 0, 30},
                 {-1, 1, 7, 1.0, -7, -7}};
    for (const auto& c : cases) {
        run_frames(c.frames, c.factor);
        const TexAnimScroll d{c.xs, c.ys, 32, 16};
        const GfxCommand* tile = run_one(0, &d);
        ASSERT_NE(tile, nullptr);
        // The position starts at bit 11 of each word, x in the first and y in the second.
        EXPECT_EQ(sign13((tile[0].w0 >> 11) & 0x1FFF), c.x);
        EXPECT_EQ(sign13((tile[0].w1 >> 11) & 0x1FFF), c.y);
        EXPECT_EQ(tile[1].w0, 0xDF000000u);
    }
}

// Colours 0..3: primitive (i, 10 i, 20 i, 255, lod i), environment (i, i, i, 100 + i).
struct StepColours {
    // A primitive colour takes five bytes because of its lod, an environment colour four, so
    // colour 3 starts at byte 15 in one array and byte 12 in the other.
    uint8_t primitive[4 * 5], environment[4 * 4];
    StepColours() {
        for (int i = 0; i < 4; i++) {
            const uint8_t p[5] = {uint8_t(i), uint8_t(10 * i), uint8_t(20 * i), 255, uint8_t(i)};
            const uint8_t e[4] = {uint8_t(i), uint8_t(i), uint8_t(i), uint8_t(100 + i)};
            std::copy(p, p + 5, primitive + 5 * i);
            std::copy(e, e + 4, environment + 4 * i);
        }
    }
};

TEST_F(TexAnimTest, ColourStepsCycleByFrame) {
    const StepColours colours;
    const TexAnimColorSteps d{4, colours.primitive, colours.environment};
    const struct {
        double factor;
        // Entry n is the colour expected after n steps, (n * factor) mod 4: at factor 2, step 3
        // reaches 6 and shows colour 2.
        std::vector<int> shown;
    } cases[] = {{1.0, {0, 1, 2, 3, 0, 1}}, {2.0, {0, 2, 0, 2}}};
    for (const auto& c : cases) {
        for (size_t n = 0; n < c.shown.size(); n++) {
            run_frames(static_cast<int>(n), c.factor);
            const GfxCommand* list = run_one(2, &d);
            const int i = c.shown[n];
            // The lod sits in the low byte of this word. Colour 2 gives 0xFA000002 here and
            // 0x021428FF in the next word.
            EXPECT_EQ(list[0].w0, 0xFA000000u + i);
            EXPECT_EQ(list[0].w1, uint32_t(i) << 24 | uint32_t(10 * i) << 16 | uint32_t(20 * i) << 8 | 255);
            EXPECT_EQ(list[1].w0, 0xFB000000u);
            EXPECT_EQ(list[1].w1, uint32_t(i) << 24 | uint32_t(i) << 16 | uint32_t(i) << 8 | uint32_t(100 + i));
            EXPECT_EQ(list[2].w0, 0xDF000000u);
        }
    }
    // With a count of zero the first colour is used whatever the clock says; five steps over four
    // colours would otherwise show colour 1.
    const TexAnimColorSteps zero{0, colours.primitive, colours.environment};
    run_frames(5);
    EXPECT_EQ(run_one(2, &zero)[0].w0, 0xFA000000u);
}

TEST_F(TexAnimTest, TextureSwitchHoldsEachIndexTwoFrames) {
    // Only the addresses matter: separate objects have distinct addresses even though their values
    // are equal.
    static const int a = 0, b = 0, cc = 0, d = 0;
    const void* const textures[4] = {&a, &b, &cc, &d};
    const uint8_t indexes[4] = {0, 1, 2, 3};
    const TexAnimTextures data{4, textures, indexes};
    // The index position is (n / 2) mod 4, so step 7 still shows texture 3 and step 8 wraps to
    // texture 0.
    const int expected[9] = {0, 0, 1, 1, 2, 2, 3, 3, 0};
    for (int n = 0; n < 9; n++) {
        run_frames(n);
        EXPECT_EQ(static_cast<const void*>(run_one(5, &data)), textures[expected[n]]) << n;
    }
}

// Keys at frames 0, 10, 20 with red 0, 100, 40; period 20 (the last key reaches the period) or
// keys that stop short of it.
TEST_F(TexAnimTest, LinearKeysInterpolateAndHoldLast) {
    // Five bytes per key, so key 1 is red 100, green 50, blue 0, alpha 200, lod 10. Halfway to it,
    // at step 5, the colour is 50, 25, 0, 100, or 0x32190064.
    const uint8_t primitive[15] = {0, 0, 0, 0, 0, 100, 50, 0, 200, 10, 40, 0, 0, 0, 0};
    const uint8_t environment[12] = {0, 0, 0, 0, 200, 0, 0, 0, 100, 0, 0, 0};
    const uint16_t frames[3] = {0, 10, 20};
    const TexAnimColorKeys full{20, 3, primitive, environment, frames};
    // The period runs on to 30 after the last key at 20, so steps 20 and 25 both show that key's
    // red, 40 or 0x28.
    const TexAnimColorKeys short_keys{30, 3, primitive, environment, frames};
    const struct {
        const TexAnimColorKeys* keys;
        int t;
        uint32_t prim;
        uint32_t env;
    } cases[] = {
        {&full, 0, 0x00000000u, 0x00000000u},        {&full, 10, 0x64320000u | 200, 0xC8000000u},
        {&full, 5, 0x32190000u | 100, 0x64000000u},  {&full, 15, 0x46190000u | 100, 0x96000000u},
        {&short_keys, 20, 0x28000000u, 0x64000000u}, {&short_keys, 25, 0x28000000u, 0x64000000u},
    };
    for (const auto& c : cases) {
        run_frames(c.t);
        const GfxCommand* list = run_one(3, c.keys);
        EXPECT_EQ(list[0].w1, c.prim) << c.t;
        EXPECT_EQ(list[1].w1, c.env) << c.t;
    }
}

TEST_F(TexAnimTest, SmoothKeysPassThroughKeys) {
    // Three keys of red 0, 100, 40 at frames 0, 10, 20: the parabola through them.
    const uint8_t primitive[15] = {0, 0, 0, 0, 0, 100, 0, 0, 0, 0, 40, 0, 0, 0, 0};
    const uint8_t environment[12] = {};
    const uint16_t frames[3] = {0, 10, 20};
    const TexAnimColorKeys keys{20, 3, primitive, environment, frames};
    const struct {
        int t;
        // Step 5 tells the curve from straight interpolation, which would give 50 there. Step 25
        // wraps at the period of 20 back to 5 and so gives 70 again.
        int red;
    } cases[] = {{0, 0}, {10, 100}, {5, 70}, {25, 70}};
    for (const auto& c : cases) {
        run_frames(c.t);
        EXPECT_EQ(run_one(4, &keys)[0].w1 >> 24, uint32_t(c.red)) << c.t;
    }
}

// Broken data stays in bounds: a period of 0 reads entry 0, more than 50 smooth keys use the
// first 50.
TEST_F(TexAnimTest, BrokenDataStaysInBounds) {
    static const int a = 0, b = 0;
    const void* const textures[2] = {&a, &b};
    // The only index names the second texture, so the result proves that entry 0 of the index
    // table was read and not just the first texture taken.
    const uint8_t indexes[1] = {1};
    const TexAnimTextures none{0, textures, indexes};
    run_frames(7);
    EXPECT_EQ(static_cast<const void*>(run_one(5, &none)), textures[1]);
    // All keys share one colour, so the interpolated value stays 9 whichever keys take part.
    std::vector<uint8_t> primitive(60 * 5, 9), environment(60 * 4, 9);
    std::vector<uint16_t> frames(60);
    for (int k = 0; k < 60; k++) frames[k] = static_cast<uint16_t>(k);
    const TexAnimColorKeys many{60, 60, primitive.data(), environment.data(), frames.data()};
    run_frames(3);
    EXPECT_EQ(run_one(4, &many)[0].w1 >> 24, 9u);
    const TexAnimColorKeys zero{0, 3, primitive.data(), environment.data(), frames.data()};
    EXPECT_EQ(run_one(3, &zero)[0].w1 >> 24, 9u);
}

TEST(TexAnimMath, LerpAndLagrange) {
    EXPECT_EQ(texanim_lerp_u8(200, 100, 0.5f), 150);
    // The fraction is cut off, not rounded: 19.9 becomes 19.
    EXPECT_EQ(texanim_lerp_u8(10, 20, 0.99f), 19);
    const float xs[3] = {0, 10, 20}, ys[3] = {0, 100, 40};
    // y = 18x - 0.8x^2 through the three points.
    EXPECT_FLOAT_EQ(texanim_lagrange(3, xs, ys, 5.0f), 70.0f);
    // Between the last two keys: 18 * 15 - 0.8 * 225 = 270 - 180 = 90.
    EXPECT_FLOAT_EQ(texanim_lagrange(3, xs, ys, 15.0f), 90.0f);
    EXPECT_FLOAT_EQ(texanim_lagrange(3, xs, ys, 20.0f), 40.0f);
}

} // namespace
