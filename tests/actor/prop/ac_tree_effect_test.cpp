// The tree effects: young trees throw leaves only on axe hits and always play their shake effect;
// slots are chosen free first, then the one furthest along, and a taken-over slot starts clean;
// leaves at step 2 and every 16th; the chopped top thuds unless it lands on a blocking item; snow
// with every leaf in winter; decoration lights by frame and unit; the fade from step 70.
#include "support/game/effect_harness.h"

#include "actor/ac_creatures.h"
#include "actor/prop/ac_tree_effect.h"
#include "game/m_clock.h"
#include "game/m_player_neighbours.h"
#include "game/service_tables.h"

#include <gtest/gtest.h>

namespace {

using namespace orv::game_test;

// Each test drives one live tree effect actor: a request goes in through the service table, moves
// and draws step the actor, and the results are read back from its slots, the recorded effect
// requests, the call log and the draw lists. The clock and the model tables are globals shared
// with other tests, so the fixture puts both back afterwards.
class TreeEffectTest : public ::testing::Test {
protected:
    FakeNeighbours fakes;
    CollisionField field{2, 2};
    EffectShell fx;
    EffectRequests made;
    // A copy taken as the fixture is built, before SetUp changes the season and term, so TearDown
    // can restore the whole clock.
    GameClock saved = game_clock();
    // Held by pointer so that a test can destroy the actor halfway and look at what remains; the
    // reset in TearDown then does nothing.
    std::unique_ptr<LoneActor> trees;

    // Season 1 and term 8 give the plain case, with no snow and no decoration lights; tests that
    // need either set the clock themselves before their requests.
    void SetUp() override {
        game_clock().season = 1;
        game_clock().term = 8;
        trees = std::make_unique<LoneActor>(fx.play(), tree_effect_profile, Vec3f{0.0f, 0.0f, 0.0f});
    }
    void TearDown() override {
        trees.reset();
        game_clock() = saved;
        tree_effect_models = {};
    }
    TreeEffectActor* actor() { return trees->as<TreeEffectActor>(); }
    TreeEffectSlot& slot(int i) { return actor()->slots[i]; }
    // Goes through the published pointer rather than calling the actor, so it needs the actor from
    // SetUp to be alive.
    void request(uint16_t action, int16_t code, const Vec3f& at = {100.0f, 0.0f, 100.0f}) {
        service_table_pointers().tree_effect_request(fx.play(), action, code, &at);
    }
    // The comma after the number ends the match there, so that asking for 10 would not also count
    // 101.
    size_t sounds(int n) { return fakes.log.starting("Vx_SourceSeStart(" + std::to_string(n) + ",").size(); }
};

TEST_F(TreeEffectTest, PublishedWhileItLivesAndReachedFromThePlayer) {
    EXPECT_EQ(tree_effect_registered(), 1);
    PlayerNeighbours n{};
    creature_player_neighbours(n);
    EXPECT_EQ(n.tree_effect_registered, &tree_effect_registered);
    EXPECT_EQ(n.tree_effect_request, &tree_effect_player_request);
    n.tree_effect_request(fx.play(), 0, 1, &fx.play()->camera.eye);
    EXPECT_NE(slot(0).flags & kTreeActive, 0);
    trees.reset();
    EXPECT_EQ(tree_effect_registered(), 0);
    // There is no expectation here: the check is that the call returns with the actor gone.
    tree_effect_player_request(fx.play(), 0, 1, &fx.play()->camera.eye); // nothing to reach
}

TEST_F(TreeEffectTest, YoungTreesThrowLeavesOnlyOnAxeHitsAndAlwaysShake) {
    struct Case {
        int16_t code;
        uint16_t action;
        size_t leaves;
        int16_t leaf_flags;
        // The request is made at height 0, so dy is the full expected height, while dz is added to
        // the requested z of 100.
        float dy, dz;
        int16_t variant;
    };
    // Leaves come with actions 1 and 2 but not with 0 or 3. The code picks the variant and the
    // high bits of the leaf flags: code 4 gives variant 1 and 0x2004, code 13 gives variant 3 and
    // 0x6004. In rows without leaves the flags are not compared.
    const Case cases[] = {{-1, 0, 0, 0, 26.8f, 0.0f, 0},
                          {-1, 1, 4, 0x0004, 26.8f, 0.0f, 0},
                          {4, 2, 4, 0x2004, 19.0f, -2.0f, 1},
                          {8, 3, 0, 0, 0.5f, -2.0f, 2},
                          {13, 1, 4, 0x6004, 26.8f, 0.0f, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code * 10 + c.action);
        made.clear();
        fakes.log.clear();
        request(c.action, c.code);
        const std::vector<EffectRequest> leaves = made.of(TREE_LEAF);
        ASSERT_EQ(leaves.size(), c.leaves);
        for (const EffectRequest& r : leaves) {
            EXPECT_EQ(r.param_b, c.leaf_flags);
            EXPECT_FLOAT_EQ(r.position.y, 60.0f);
        }
        EXPECT_EQ(sounds(97), c.leaves > 0 ? 1u : 0u);
        const std::vector<EffectRequest> shake = made.of(YOUNG_TREE);
        ASSERT_EQ(shake.size(), 1u);
        EXPECT_FLOAT_EQ(shake[0].position.y, c.dy);
        EXPECT_FLOAT_EQ(shake[0].position.z, 100.0f + c.dz);
        EXPECT_EQ(shake[0].param_a, c.action);
        EXPECT_EQ(shake[0].param_b, c.variant);
        EXPECT_EQ(shake[0].argument, 0xFFFF);
        for (int i = 0; i < kTreeEffectSlots; i++) EXPECT_EQ(slot(i).flags, 0) << "no slot";
    }
}

TEST_F(TreeEffectTest, SlotsFreeFirstThenFurthestAlongStartingClean) {
    request(1, 6);  // a palm
    request(0, 10); // a cedar
    request(0, 14); // the fourth family
    EXPECT_EQ(slot(0).flags, kTreeActive | kTreePalm);
    EXPECT_EQ(slot(1).flags, kTreeActive | kTreeCedar);
    EXPECT_EQ(slot(2).flags, kTreeActive | kTreeFourth);
    EXPECT_EQ(sounds(101), 1u) << "the chop sound of size 1";
    struct Case {
        int16_t c0, c1, c2;
        int taken;
    };
    // All three slots are busy, so each request must take one over. The highest step loses its
    // slot and a tie goes to the later slot: 5, 9, 9 takes slot 2, while 9, 9, 3 takes slot 1.
    for (const Case& c : {Case{5, 9, 9, 2}, Case{5, 9, 3, 1}, Case{9, 9, 3, 1}, Case{9, 3, 3, 0}}) {
        slot(0).step = c.c0;
        slot(1).step = c.c1;
        slot(2).step = c.c2;
        // Marks the slot about to be taken, so the exact flag comparison below fails if the new
        // flags are merely added to the old ones.
        slot(c.taken).flags |= kTreeFallen;
        request(0, 3, {200.0f, 0.0f, 40.0f}); // a decorated broadleaf
        TreeEffectSlot& s = slot(c.taken);
        EXPECT_EQ(s.flags, kTreeActive | kTreeDecorated) << "taken over: its old flags gone";
        EXPECT_EQ(s.step, 0);
        EXPECT_FLOAT_EQ(s.draw_pos.x, 200.0f);
        EXPECT_FLOAT_EQ(s.draw_pos.y, 1.0f);
        EXPECT_FLOAT_EQ(s.leaf_point.y, 90.0f) << "a fresh leaf point";
        EXPECT_EQ(s.end_step, 22);
    }
}

TEST_F(TreeEffectTest, ShakeThrowsLeavesAtStep2AndEvery16thAndEnds) {
    request(0, 1);
    std::vector<int> at;
    // The shake should end by itself after 22 steps; the limit of 30 only keeps a shake that never
    // ends from hanging the test.
    for (int frame = 1; frame <= 30 && (slot(0).flags & kTreeActive); frame++) {
        const size_t before = made.of(TREE_LEAF).size();
        trees->move();
        // The move has already advanced the step when it is read, hence the minus 1. One entry is
        // stored per leaf, so three 2s mean three leaves at step 2.
        for (size_t i = before; i < made.of(TREE_LEAF).size(); i++) at.push_back(slot(0).step - 1);
    }
    EXPECT_EQ(at, (std::vector<int>{2, 2, 2, 16}));
    EXPECT_EQ(slot(0).flags, 0) << "ended after its 22 steps";
    for (const EffectRequest& r : made.of(TREE_LEAF)) EXPECT_EQ(r.param_b, 4);
    EXPECT_TRUE(made.of(WINTER_TWIG).empty());
}

TEST_F(TreeEffectTest, ShortAndLongShakesThrowTheirKindsEvery16Steps) {
    game_clock().season = 3;
    request(4, 0);
    for (int frame = 0; frame < 90; frame++) trees->move();
    // Kind 4 at steps 16, 32, 48, 64 and 80; each with its snow.
    EXPECT_EQ(made.of(TREE_LEAF).size(), 5u);
    EXPECT_EQ(made.of(WINTER_TWIG).size(), 5u);
    for (const EffectRequest& r : made.of(WINTER_TWIG)) EXPECT_EQ(r.param_b, 1);
    made.clear();
    // The long shake must have stopped throwing by now: the next 20 frames would carry it past
    // step 96, and its leaf and snow would spoil both counts.
    request(3, 0);
    for (int frame = 0; frame < 20; frame++) trees->move();
    EXPECT_TRUE(made.of(TREE_LEAF).empty()) << "kind 3 throws no leaf";
    EXPECT_EQ(made.of(WINTER_TWIG).size(), 2u) << "only its snow, at steps 0 and 16";
}

TEST_F(TreeEffectTest, ChoppedTopThudsOnTheGroundUnlessABlockingItemIsThere) {
    for (bool blocked : {false, true}) {
        SCOPED_TRACE(blocked);
        fakes.log.clear();
        made.clear();
        // Units are 40 wide, so the top at x 123, z 100 lies in unit (3, 2), next to the tree's
        // own unit (2, 2). The item has to be where the top lands, not where the tree stands.
        field.item(3, 2, blocked ? 0x0801 : 0);
        request(1, 2, {100.0f, 0.0f, 100.0f});
        TreeEffectSlot& s = slot(0);
        s.leaf_point = {102.0f, -1.0f, 100.0f}; // the top below the ground, 21 further at x 123
        trees->move();
        if (blocked) {
            EXPECT_EQ(s.flags & kTreeFallen, 0);
            EXPECT_EQ(sounds(264), 0u);
            EXPECT_TRUE(made.of(TREE_LEAF).empty());
        } else {
            EXPECT_NE(s.flags & kTreeFallen, 0);
            EXPECT_EQ(sounds(264), 1u);
            EXPECT_EQ(made.of(TREE_LEAF).size(), 9u) << "size 2";
            EXPECT_EQ(made.of(TREE_LEAF)[0].param_b, 5);
            EXPECT_LT(s.wobble_amplitude, 700) << "easing down from 700";
            EXPECT_EQ(s.wobble_angle, 3500);
        }
        // Frees the slot so that the second pass gets slot 0 again.
        s.flags = 0;
    }
}

TEST_F(TreeEffectTest, BlockingItems) {
    struct Case {
        uint16_t code;
        bool blocks;
    };
    // Neighbouring codes with opposite answers pin the edges of the ranges, such as 4 and 5, 0x82C
    // to 0x82E, 0x832 and 0x833, and 0x868 and 0x869.
    const Case cases[] = {{0, false},     {1, true},      {4, true},     {5, false},     {94, true},
                          {98, false},    {105, true},    {112, true},   {126, true},    {131, false},
                          {0x801, true},  {0x805, false}, {0x82C, true}, {0x82D, false}, {0x82E, true},
                          {0x832, false}, {0x833, true},  {0x868, true}, {0x869, false}};
    for (const Case& c : cases) EXPECT_EQ(tree_effect_blocks_fall(c.code), c.blocks) << c.code;
}

// An empty display list, so the parts add no colour commands of their own to the lists that the
// tests search.
const GfxCommand kTreePart[1] = {{kGfxEndList, 0, 0}};
const SkeletonJoint kTreeJointsData[5] = {{kTreePart, 1, 0, 0, 0, 0},
                                          {kTreePart, 1, 0, 0, 10, 0},
                                          {kTreePart, 1, 0, 0, 10, 0},
                                          {kTreePart, 1, 0, 0, 10, 0},
                                          {kTreePart, 0, 0, 0, 10, 0}};
const Skeleton kTree{5, 0, kTreeJointsData};

TEST_F(TreeEffectTest, DecorationLightsChangeEvery32FramesAndByUnit) {
    game_clock().season = 3;
    game_clock().term = 15;
    for (TreeModelTable& t : tree_effect_models.broadleaf)
        for (const Skeleton*& s : t.skeletons) s = &kTree;
    request(0, 3, {100.0f, 0.0f, 100.0f}); // unit (2, 2) of its block
    request(0, 3, {140.0f, 0.0f, 100.0f}); // unit (3, 2)
    // Draws a fresh frame and gathers the primitive colours with alpha 1, leaving out plain white.
    // The index works as a slot number only while each active slot sets one such colour, in slot
    // order; 0 means that no light was found.
    auto light = [&](int slot_index) {
        fx.shell().new_frame();
        trees->draw();
        std::vector<uint32_t> colours;
        for (const GfxCommand& c : fx.commands(kListOpaque))
            if (c.w0 == 0xFA000000u && (c.w1 & 0xFF) == 1 && c.w1 != 0xFFFFFF01u) colours.push_back(c.w1);
        return colours.size() > static_cast<size_t>(slot_index) ? colours[slot_index] : 0u;
    };
    // The index is the frame counter with its low five bits dropped, plus both unit numbers,
    // modulo 3. Unit (2, 2) gives 4 % 3 = 1 through frame 31, then 36 % 3 = 0 at frame 32.
    const uint32_t kLights[3] = {0xFFFF6401u, 0x64FFFF01u, 0xFF64FF01u};
    fx.play()->frame_counter = 0;
    EXPECT_EQ(light(0), kLights[(2 + 2) % 3]);
    EXPECT_EQ(light(1), kLights[(3 + 2) % 3]);
    fx.play()->frame_counter = 31;
    EXPECT_EQ(light(0), kLights[(2 + 2) % 3]);
    fx.play()->frame_counter = 32;
    EXPECT_EQ(light(0), kLights[(32 + 2 + 2) % 3]);
    game_clock().term = 8;
    EXPECT_EQ(light(0), 0u) << "hidden outside the festive terms";
}

TEST_F(TreeEffectTest, ChoppedTreeFadesFromStep70) {
    for (TreeModelTable& t : tree_effect_models.broadleaf)
        for (const Skeleton*& s : t.skeletons) s = &kTree;
    request(2, 0);
    struct Case {
        int16_t step;
        uint32_t w0;
    };
    // The low byte of the first word carries the fade, from 255 at step 70 to 0 at step 98. Step
    // 84 is 14 of those 28 steps, half of 255, cut to 127 or 0x7F. At step 69 no primitive colour
    // is expected in the translucent list, shown as 0.
    for (const Case& c : {Case{69, 0u}, Case{70, 0xFA0000FFu}, Case{84, 0xFA00007Fu}, Case{98, 0xFA000000u}}) {
        SCOPED_TRACE(c.step);
        // Set directly because drawing alone reads the step; no moves are needed to reach it.
        slot(0).step = c.step;
        fx.shell().new_frame();
        trees->draw();
        const GfxCommand prim = last_prim_colour(fx.commands(kListTranslucent));
        EXPECT_EQ(prim.w0, c.w0);
        if (c.w0 != 0) {
            EXPECT_EQ(prim.w1, 0xFFFFFF00u);
        }
    }
}

} // namespace
