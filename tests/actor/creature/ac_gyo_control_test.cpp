// The fish control: the pool of two, scaring and disturbing, the nearest fish, the module by kind,
// the shadow timer and the whole 60 Hz steps of a frame.
#include <gtest/gtest.h>

#include "actor/creature/ac_gyo_behaviour.h"
#include "actor/creature/ac_gyo_control.h"
#include "game/game.h"
#include "game/gfx_list.h"
#include "game/graph.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "game/svc_port.h"
#include "support/game/creature_rig.h"
#include "support/game/game_data_file.h"

namespace {
using namespace orv::game_test;

// Makes a fish through the service table, then finds its record by home x and z. Returns null when
// make_fish answers 0 or no live record matches. Two live fish on one spot would both match and
// the lower record would win, so a test that reuses a spot clears live first.
FishRecord* start(CreatureRig& rig, int32_t kind, Vec3f at) {
    const FishSpawnRequest request = {kind, at.x, at.y, at.z, 0, rig.play()};
    if (service_table_pointers().fish->make_fish(&request) == 0) return nullptr;
    for (FishRecord& r : rig.fish->records)
        if (r.live == 1 && r.actor.home.pos.x == at.x && r.actor.home.pos.z == at.z) return &r;
    return nullptr;
}

// Shared by the tests that install count_step as the behaviour, so a test that reads it sets it to
// 0 before each frame it measures.
int steps_seen = 0;
// Stands in for a fish's behaviour: it counts the call and leaves the record alone, so position
// and state stay as the test set them.
void count_step(FishRecord*, PlayState*) { ++steps_seen; }

TEST(FishControl, TwoRecordsAndTheNearestFish) {
    CreatureRig rig;
    fish_service_table* t = service_table_pointers().fish;
    FishRecord* a = start(rig, 0, {300, 0, 0});
    FishRecord* b = start(rig, 0, {0, 0, 300});
    ASSERT_EQ(a, &rig.fish->records[0]);
    ASSERT_EQ(b, &rig.fish->records[1]);
    const FishSpawnRequest third = {3, 5, 0, 5, 0, rig.play()};
    EXPECT_EQ(t->make_fish(&third), 0);
    EXPECT_EQ(a->kind, 0);
    EXPECT_EQ(t->nearest_fish(0, 0), a); // a tie goes to record 0
    EXPECT_EQ(t->nearest_fish(10, 290), b);
    // The limit is on the squared distance and is exclusive: 640 x 640 + 640 x 640 = 819,200 is
    // already too far. Record b has to be dead as well, or it would be found at 300.
    a->actor.world.pos = {640, 0, 640};
    b->live = 0;
    EXPECT_EQ(t->nearest_fish(0, 0), nullptr); // exactly 819,200 away
    EXPECT_EQ(t->fish_in_block(0, 0), 1);
    EXPECT_EQ(t->fish_in_block(1, 0), 0);
}

// Kinds 31, 38, 40 and 44 get the second behaviour entry, the others here the first. Kind 44 is
// stored as 22, so code that reads the record never sees the requested number, and kind 40 differs
// in shadow alpha and cull size.
TEST(FishControl, StartingAFishByKind) {
    CreatureRig rig;
    struct Case {
        int32_t kind, kept_kind;
        bool kaseki;
        int32_t alpha;
        float cull_width;
    } cases[] = {{0, 0, false, 120, 350},   {31, 31, true, 120, 350},  {34, 34, false, 120, 350},
                 {38, 38, true, 120, 350},  {39, 39, false, 120, 350}, {40, 40, true, 50, 450},
                 {43, 43, false, 120, 350}, {44, 22, true, 120, 350}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        FishRecord* r = start(rig, c.kind, {100, 0, 100});
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->kind, c.kept_kind);
        EXPECT_EQ(r->behaviour, c.kaseki ? &fish_kaseki_entry : &fish_test_entry);
        EXPECT_EQ(r->shadow_alpha, c.alpha);
        EXPECT_EQ(r->actor.cull_width, c.cull_width);
        EXPECT_EQ(r->actor.cull_up, c.cull_width);
        EXPECT_EQ(r->wall_radius, 40.0f);
        EXPECT_EQ(r->bg_check, 1u);
        EXPECT_EQ(r->actor.shadow_size_x, 5.0f);
        EXPECT_FLOAT_EQ(r->actor.shadow_alpha_scale, 0.6f);
        // Frees the record for the next case. Otherwise the pool of two would be full at the third
        // kind, and start would return the first fish, which has the same home.
        r->live = 0;
    }
    // The block flag is set before the fish is made because bg_check is read straight after the
    // start, with no step between.
    rig.field.kind_flags(0, 0, 0x400000);
    FishRecord* deep = start(rig, 40, {100, 0, 100});
    EXPECT_EQ(deep->bg_check, 0u);
}

// With the last argument 1 the reach is 30, exclusive: 30 misses and 29.9 scares. With 0 a fish
// 149 away is still scared. A scare out of reach writes 0 over an earlier one, while disturb_fish
// leaves the flag as it was.
TEST(FishControl, ScaringSetsAndClearsWhileDisturbingOnlySets) {
    CreatureRig rig;
    fish_service_table* t = service_table_pointers().fish;
    FishRecord* r = start(rig, 0, {0, 0, 0});
    const Vec3f at30 = {30, 0, 0}, at299 = {29.9f, 0, 0}, far = {1000, 0, 0}, at149 = {149, 0, 0};
    t->scare_fish(&at30, 1.0f, 1);
    EXPECT_EQ(r->disturbed, 0);
    t->scare_fish(&at299, 1.0f, 1);
    EXPECT_EQ(r->disturbed, 1);
    t->scare_fish(&far, 1.0f, 1);
    EXPECT_EQ(r->disturbed, 0);
    t->scare_fish(&at149, 1.0f, 0);
    EXPECT_EQ(r->disturbed, 1);
    struct Case {
        int32_t size_class;
        float reach;
    } cases[] = {{0, 70}, {1, 85}, {3, 85}, {4, 100}, {7, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size_class);
        // disturb_fish cannot lower the flag, so it is cleared by hand; a 1 left from the previous
        // class would make the out-of-reach check fail.
        r->disturbed = 0;
        const Vec3f out = {c.reach, 0, 0}, in = {c.reach - 0.1f, 0, 0};
        t->disturb_fish(&out, c.size_class);
        EXPECT_EQ(r->disturbed, 0);
        t->disturb_fish(&in, c.size_class);
        EXPECT_EQ(r->disturbed, 1);
        t->disturb_fish(&far, c.size_class); // never clears
        EXPECT_EQ(r->disturbed, 1);
    }
}

// A step takes 0.5 off the timer, and the wrap comes one step after it passes zero: 0.4 goes to
// -0.1, then to 18.9, a net gain of 19. Size class 7 leaves the timer where it is.
TEST(FishControl, TheShadowTimerWrapsAndStandsStillForTheLargestClass) {
    CreatureRig rig;
    FishRecord* r = start(rig, 0, {0, 0, 0});
    r->behaviour = &count_step;
    r->shadow_timer = 0.4f;
    fish_record_step(r, rig.play());
    EXPECT_NEAR(r->shadow_timer, -0.1f, 1e-6f);
    fish_record_step(r, rig.play());
    EXPECT_NEAR(r->shadow_timer, 18.9f, 1e-5f);
    r->size_class = 7;
    fish_record_step(r, rig.play());
    EXPECT_NEAR(r->shadow_timer, 18.9f, 1e-5f);
}

// The whole part of the accumulated factor becomes steps and the fraction is kept: 2.5 gives 2
// steps and 0.5. A long frame is capped, at 4 steps for factor 6 in mode 0 and 10 for factor 40 in
// mode 1, and the excess is dropped rather than carried over.
TEST(FishControl, AFrameRunsItsWhole60HzStepsAtFactorOne) {
    CreatureRig rig;
    FishRecord* r = start(rig, 0, {0, 0, 0});
    r->behaviour = &count_step;
    struct Case {
        double factor;
        int speed_mode, steps;
        float kept;
    } cases[] = {{2.5, 0, 2, 0.5f}, {1.0, 0, 1, 0.0f}, {6.0, 0, 4, 0.0f}, {40.0, 1, 10, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.factor);
        // Without this the 0.5 kept by the first case would run into the second, which would then
        // keep 0.5 instead of 0.
        rig.fish->step_accumulator = 0.0f;
        steps_seen = 0;
        port_speed_mode = c.speed_mode;
        rig.shell.set_frame_factor(c.factor);
        rig.fish_frame();
        EXPECT_EQ(steps_seen, c.steps);
        EXPECT_FLOAT_EQ(rig.fish->step_accumulator, c.kept);
        EXPECT_EQ(graph_context()->frame_factor, c.factor); // restored after the steps
    }
    port_speed_mode = 0;
    rig.shell.set_frame_factor(1.0);
}

// Both conditions are needed: at 700 the fish ends with block_x 1 but stays with 0, and at 500 it
// stays even with block_x 1.
TEST(FishControl, AFishOutOfViewEndsOnlyFarAwayAndOutsideTheBlock) {
    CreatureRig rig;
    struct Case {
        Vec3f at;
        int8_t block_x;
        bool ends;
    } cases[] = {{{700, 0, 0}, 1, true}, {{700, 0, 0}, 0, false}, {{500, 0, 0}, 1, false}, {{100, 0, 0}, 1, false}};
    for (const Case& c : cases) {
        FishRecord* r = start(rig, 0, c.at);
        r->behaviour = &count_step;
        // Written after the start, so that the block can disagree with the position.
        r->actor.block_x = c.block_x;
        rig.fish_frame();
        EXPECT_EQ(r->live == 0, c.ends);
        // Three of the four cases leave the fish alive, so without this the last start would find
        // the pool full and return null.
        r->live = 0;
    }
}

} // namespace

namespace {
using namespace orv::game_test;

TEST(FishControl, TheDrawShowsTheWaterShadowThenTheCaughtModel) {
    CreatureRig rig;
    FishRecord* r = start(rig, 0, {100, 0, 100});
    r->actor.flags |= kActorInView;
    r->shadow_timer = 3.5f; // layer 3: textures 0 and 3, wave 204
    rig.shell.new_frame();
    TwoEndArena* list = graph_list(graph_context(), kListTranslucent);
    GfxCommand* start_at = gfx_list_cursor(list);
    fish_control_draw(&rig.fish->actor, rig.play());
    bool colour = false;
    // The low byte 204 in the first word is the wave value, and 120 in the second is the shadow
    // alpha a kind 0 fish starts with. A later match overwrites an earlier one, so the last such
    // command decides.
    for (GfxCommand* c = start_at; c < gfx_list_cursor(list); ++c)
        if (c->w0 == (kGfxPrimColour | 204u)) colour = c->w1 == 120u;
    EXPECT_TRUE(colour);
    // Out of water the alpha follows the counter: 6 x 15 - 60.
    r->fish_flags |= kFishOutOfWater;
    r->counter = 15;
    fish_control_draw(&rig.fish->actor, rig.play());
    EXPECT_EQ(r->shadow_alpha, 30);
    // Caught: the kind's model list of the swim cycle's frame.
    GfxCommand lists[3][1] = {};
    // The global table now points at arrays local to this test, so the entries are set back to
    // null before it returns.
    for (int i = 0; i < 3; ++i) fish_kind_models[0][i] = lists[i];
    r->draw_mode = 1;
    TwoEndArena* opaque = graph_list(graph_context(), kListOpaque);
    // Drawn only in a wider window's margins (outside the game's 4:3 view) the model shows as it
    // stands: its swim cycle does not step.
    r->actor.flags &= ~kActorInView;
    r->actor.in_wide_view = 1;
    GfxCommand* margin_at = gfx_list_cursor(opaque);
    fish_control_draw(&rig.fish->actor, rig.play());
    EXPECT_NE(margin_at, gfx_list_cursor(opaque)) << "the model in the margin";
    EXPECT_EQ(r->cycle_step, 0);
    r->actor.flags |= kActorInView;
    // Taken again after the margin draw, so the count below covers only the second draw.
    GfxCommand* model_at = gfx_list_cursor(opaque);
    fish_control_draw(&rig.fish->actor, rig.play());
    int calls = 0;
    for (GfxCommand* c = model_at; c < gfx_list_cursor(opaque); ++c) {
        const auto* target = reinterpret_cast<const GfxCommand*>(c->ptr);
        // Any of the three lists is accepted, so the test fixes that one model is drawn but not
        // which frame.
        if (c->w0 == kGfxCallList && target >= lists[0] && target <= lists[2]) ++calls;
    }
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(r->cycle_step, 1); // one 60 Hz step of the eight-step cycle
    for (int i = 0; i < 3; ++i) fish_kind_models[0][i] = nullptr;
}

} // namespace

namespace {
using namespace orv::game_test;

TEST(FishControl, TheCaughtModelIsTheDataFilesList) {
    CreatureRig rig;
    {
        // Each list carries its own marker, 0x200 to 0x202, and the table line puts the three in
        // the row of kind 0, so a marker found in the drawn commands proves the model came from
        // the data.
        GameDataFile data(data_list("swim0", 0x200) + data_list("swim1", 0x201) + data_list("swim2", 0x202) +
                          "table fish_kind_models 0 3\n  @swim0 @swim1 @swim2\nend\n");
        ASSERT_TRUE(data.applied()) << data.error();
        FishRecord* r = start(rig, 0, {100, 0, 100});
        r->actor.flags |= kActorInView;
        r->draw_mode = 1;
        rig.shell.new_frame();
        TwoEndArena* opaque = graph_list(graph_context(), kListOpaque);
        GfxCommand* model_at = gfx_list_cursor(opaque);
        fish_control_draw(&rig.fish->actor, rig.play());
        // One list of the kind's three, the one of the swim cycle's frame.
        const std::vector<uint32_t> drawn = called_markers(model_at, gfx_list_cursor(opaque));
        // Stops the test here when nothing was drawn, since drawn[0] is read next.
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_GE(drawn[0], 0x200u);
        EXPECT_LE(drawn[0], 0x202u);
    }
    // The data object went out of scope with the block above, and the table row is null again.
    EXPECT_EQ(fish_kind_models[0][0], nullptr);
}

} // namespace
