// The young tree: long and short sways with their leaves, the flung tree, its models by season and
// term.
#include "support/game/effect_harness.h"

#include "effect/ef_ground_assets.h"
#include "game/m_clock.h"
#include "game/m_field_info.h"
#include "static/gamemath/gamemath.h"

#include <gtest/gtest.h>

namespace {

using namespace orv::game_test;

// Sets a known season, term and camera for each test and records what a tree asks for. The members
// are built in order, so the ground exists before the shell and is taken down after it.
class EffectYoungTree : public ::testing::Test {
protected:
    void SetUp() override {
        // Season 1 with term 0 is the plain case, without snow or blossom. The tests that need
        // another set it themselves.
        game_clock().season = 1;
        game_clock().term = 0;
        // The eye lies equally far up and back from the centre, so the unit vector toward it is
        // (0, 0.7071, 0.7071).
        fx.shell().camera().eye = {0.0f, 100.0f, 100.0f};
        fx.shell().camera().center = {0.0f, 0.0f, 0.0f};
    }
    void TearDown() override {
        // The clock is shared by the whole program, so it is set back for the tests that follow.
        game_clock().season = 0;
        game_clock().term = 0;
    }
    // Motion 0 is the long sway, 1 and 2 fling the tree to either side and 3 is the short sway.
    // The kind picks the model and the leaf.
    effect_instance* tree(int16_t motion, int16_t kind) {
        fx.make(YOUNG_TREE, {100.0f, 0.0f, 100.0f}, 2, 0, 0xFFFF, motion, kind);
        return fx.live(YOUNG_TREE).back();
    }
    // The frames (1-based) on which leaves fell, until the tree ends.
    std::vector<int> leaf_frames() {
        std::vector<int> frames;
        // Frames count from this call, not from the tree's creation, so moves made earlier must be
        // added. The limit of 100 ends the loop even if the tree does not end.
        for (int frame = 1; frame <= 100 && !fx.live(YOUNG_TREE).empty(); frame++) {
            const size_t before = requests.of(TREE_LEAF).size();
            fx.move();
            if (requests.of(TREE_LEAF).size() > before) frames.push_back(frame);
        }
        return frames;
    }
    const EffectModel* drawn_model() {
        // Draws once and looks for a model whose list was called exactly once. With two trees of
        // the same model alive it would find none, so the callers keep one tree at a time.
        fx.draw();
        for (const auto& kind : effect_ground_models.young_tree)
            for (const EffectModel& m : kind)
                if (calls_of(fx.commands(), m.list) == 1) return &m;
        if (calls_of(fx.commands(), effect_ground_models.young_tree_blossom.list) == 1)
            return &effect_ground_models.young_tree_blossom;
        return nullptr;
    }
    CollisionField field{1, 1};
    EffectShell fx;
    EffectRequests requests{YOUNG_TREE};
};

TEST_F(EffectYoungTree, LongSwayDropsTwoLeavesAndLastsEightyTwoFrames) {
    effect_instance* t = tree(0, 0);
    EXPECT_EQ(t->timer, 82);
    EXPECT_NEAR(t->offset.y, 0.70710677f, 1e-6f) << "the unit vector toward the eye";
    EXPECT_NEAR(t->offset.z, 0.70710677f, 1e-6f);
    fx.move();
    // The step uses the old phase and then adds 3176, so the first frame still sways by 0 and the
    // second by the sine of 3176. The amplitude 2184 is about 12 degrees.
    EXPECT_EQ(t->work[2], 3176);
    EXPECT_EQ(t->work[1], 0) << "sin 0 at the first frame";
    fx.move();
    EXPECT_EQ(t->work[1], static_cast<int16_t>(angle_sin_f32(3176) * 2184.0f)) << "full amplitude";
    // Two moves were already made, so 30 and 62 are frames 32 and 64 of the tree. The next
    // multiple, 96, lies past its 82 frames.
    EXPECT_EQ(leaf_frames(), (std::vector<int>{30, 62})) << "every 32 frames from the start";
    EXPECT_TRUE(fx.live(YOUNG_TREE).empty());
    ASSERT_EQ(requests.of(TREE_LEAF).size(), 2u);
    for (const EffectRequest& leaf : requests.of(TREE_LEAF)) {
        EXPECT_EQ(leaf.param_b, static_cast<int16_t>(0x8004));
        EXPECT_EQ(leaf.param_a, 0);
        EXPECT_EQ(leaf.priority, 2);
        EXPECT_EQ(leaf.argument, 0xFFFF);
        EXPECT_NEAR(leaf.position.x, 100.0f, 15.0f);
        EXPECT_GE(leaf.position.y, 0.0f);
        EXPECT_LT(leaf.position.y, 30.0f);
        EXPECT_FLOAT_EQ(leaf.position.z, 100.0f);
    }
    EXPECT_TRUE(requests.of(WINTER_TWIG).empty());
}

TEST_F(EffectYoungTree, FadesDuringItsLastEightFramesAndAShortSwayLastsFourteen) {
    tree(3, 0);
    fx.draw();
    EXPECT_EQ(last_prim_colour(fx.commands()).w1, 0xFFFFFFFFu);
    fx.move(10); // 4 left
    fx.draw();
    // With 4 of the last 8 frames left, 255 x 4 / 8 = 127.5 is cut to 127.
    EXPECT_EQ(last_prim_colour(fx.commands()).w1 & 0xFF, 127u);
    fx.move(4);
    EXPECT_TRUE(fx.live(YOUNG_TREE).empty());
    // 14 frames end before the first leaf would be due at frame 32.
    EXPECT_TRUE(requests.of(TREE_LEAF).empty());
}

TEST_F(EffectYoungTree, FlungTreeRisesTurnsAndFadesInFortyFrames) {
    effect_instance* one = tree(1, 1);
    effect_instance* other = tree(2, 2);
    EXPECT_EQ(one->timer, 40);
    fx.move();
    EXPECT_FLOAT_EQ(one->pos.y, 0.7f);
    EXPECT_EQ(one->work[1], 384);
    // Motions 1 and 2 turn by the same amount in opposite directions.
    EXPECT_EQ(other->work[1], -384);
    fx.move(19);
    fx.draw();
    // The flung tree fades over its whole life and not just at the end: 255 x 20 / 40 = 127.5, cut
    // to 127.
    EXPECT_EQ(last_prim_colour(fx.commands()).w1 & 0xFF, 127u) << "half faded after 20 of 40";
    fx.move(20);
    EXPECT_TRUE(fx.live(YOUNG_TREE).empty());
    EXPECT_TRUE(requests.of(TREE_LEAF).empty()) << "a flung tree drops nothing";
}

TEST_F(EffectYoungTree, ModelsAndLeavesBySeasonAndTerm) {
    const auto& m = effect_ground_models.young_tree;
    struct Case {
        int32_t season, term;
        int16_t kind;
        const EffectModel* model;
        int16_t leaf;
        bool snow;
    };
    // The leaf's param_b is 0x8000 + kind x 0x2000 + 4, or + 6 in term 4: kind 3 in term 4 gives
    // 0xE006. Kind 3 shares the models of kind 0, the blossom included, while kind 1 keeps its own
    // model in term 4. Season 3 takes the second model of a kind and adds the snow.
    const Case cases[] = {
        {1, 0, 0, &m[0][0], static_cast<int16_t>(0x8004), false},
        {1, 4, 0, &effect_ground_models.young_tree_blossom, static_cast<int16_t>(0x8006), false},
        {1, 4, 3, &effect_ground_models.young_tree_blossom, static_cast<int16_t>(0xE006), false},
        {1, 4, 1, &m[1][0], static_cast<int16_t>(0xA006), false},
        {1, 0, 2, &m[2][0], static_cast<int16_t>(0xC004), false},
        {1, 0, 3, &m[0][0], static_cast<int16_t>(0xE004), false},
        {3, 0, 0, &m[0][1], static_cast<int16_t>(0x8004), true},
        {3, 0, 2, &m[2][1], static_cast<int16_t>(0xC004), true},
    };
    for (const Case& c : cases) {
        game_clock().season = c.season;
        game_clock().term = c.term;
        requests.clear();
        tree(0, c.kind);
        EXPECT_EQ(drawn_model(), c.model) << c.season << "/" << c.term << "/" << c.kind;
        // The full 82 frames bring both leaves and also end the tree, so that the next case draws
        // its own tree alone.
        fx.move(82);
        ASSERT_EQ(requests.of(TREE_LEAF).size(), 2u);
        EXPECT_EQ(requests.of(TREE_LEAF)[0].param_b, c.leaf) << c.season << "/" << c.term << "/" << c.kind;
        EXPECT_EQ(requests.of(WINTER_TWIG).size(), c.snow ? 2u : 0u) << "one piece of snow with every leaf";
        EXPECT_EQ(requests.types(), c.snow ? (std::vector<int>{TREE_LEAF, WINTER_TWIG, TREE_LEAF, WINTER_TWIG})
                                           : (std::vector<int>{TREE_LEAF, TREE_LEAF}));
    }
}

TEST_F(EffectYoungTree, SegmentEightFromTheFieldAndNothingWithoutAField) {
    uint8_t** textures = field_info_part2();
    ASSERT_NE(textures, nullptr);
    alignas(32) static uint8_t first[512], second[512], third[512];
    // The texture pointers belong to the shared field record, so the old ones are kept and put
    // back after the loop.
    uint8_t* saved[3] = {textures[0], textures[1], textures[2]};
    textures[0] = first;
    textures[1] = second;
    textures[2] = third;
    for (const auto& [kind, texture] :
         std::vector<std::pair<int16_t, const void*>>{{0, first}, {1, second}, {2, second}, {3, third}}) {
        // A flung tree is used because it is gone after the 40 moves below, leaving one tree for
        // each kind.
        tree(1, kind);
        fx.draw();
        EXPECT_EQ(segment_pointer(fx.commands(), 8), texture) << kind;
        fx.move(40);
    }
    for (int i = 0; i < 3; i++) textures[i] = saved[i];
    tree(0, 0);
    fx.draw();
    std::vector<uint32_t> words;
    for (const GfxCommand& c : fx.commands()) words.push_back(c.w0);
    // The first call is the draw walk's set-up, and the rest belongs to the tree. 0xDB060020 sets
    // segment 8 (8 x 4 = 0x20) and 0xFA0000FF the colour; both must come before the model's list,
    // which reads them.
    EXPECT_EQ(words, (std::vector<uint32_t>{kGfxCallList, kGfxCallList, 0xDA380003u, 0xDB060020u, 0xFA0000FFu,
                                            0xD5020001u, kGfxCallList, 0xD5020000u}));
    field_info* saved_field = field_current;
    field_current = nullptr;
    ASSERT_EQ(field_info_part2(), nullptr);
    // The swaying tree from above is still alive, so the single command shows that its draw stops
    // early.
    fx.draw();
    EXPECT_EQ(fx.commands().size(), 1u) << "no field record: only the draw walk's set-up";
    field_current = saved_field;
}

} // namespace
