// The effect type table: complete rows for every type and the values of the rows that differ from
// the defaults, as the type table gives them.
#include "support/game/effect_harness.h"

#include <gtest/gtest.h>

#include <bit>
#include <set>

namespace {

// Checks each row of the effect type table for completeness, a set of chosen rows for exact
// values, and one request through the effect shell for the fields it fills. A row that is not
// culled is known by one exact bit pattern in its cull distance, so the helper compares bits and
// not floats; the tests expect 800 in the other rows.
bool never_culled(const effect_profile* p) { return std::bit_cast<uint32_t>(p->cull_distance) == 0xC47A0CFFu; }

TEST(EffectTypeTable, EveryTypeHasACompleteRow) {
    for (int t = 0; t < kEffectTypes; t++) {
        const effect_profile* p = effect_profile_table[t];
        // The assert stops the test on a missing row, since the next lines read through the
        // pointer.
        ASSERT_NE(p, nullptr) << t;
        EXPECT_TRUE(p->make != nullptr && p->ct != nullptr && p->move != nullptr && p->draw != nullptr) << t;
        // Below zero only -1 and -2 are valid, and a timer of 0 fails.
        EXPECT_TRUE(p->kill_timer == -1 || p->kill_timer == -2 || p->kill_timer > 0) << t;
        EXPECT_TRUE(p->chained_type == 255 || (p->chained_type >= 0 && p->chained_type < kEffectTypes)) << t;
        EXPECT_TRUE(never_culled(p) || p->cull_distance == 800.0f) << t;
        EXPECT_LE(effect_single_instance_flags[t], 1);
        EXPECT_LE(effect_once_per_frame_flags[t], 1);
    }
}

TEST(EffectTypeTable, RowsThatDifferFromTheDefaults) {
    struct Row {
        int type;
        int16_t kill_timer;
        int16_t chained;
        bool never;
        uint8_t single, once;
    };
    // For example, type 13 has a kill timer of 72 and chains to type 14; 255 in that column means
    // no chained type.
    const Row rows[] = {
        {0, -2, 255, false, 0, 0},  {1, -2, 255, true, 0, 1},    {3, -1, 255, false, 1, 0},  {10, 7, 255, false, 1, 0},
        {13, 72, 14, false, 1, 0},  {16, -2, 17, false, 1, 0},   {19, -2, 255, false, 1, 1}, {43, -1, 255, true, 1, 0},
        {50, 60, 255, true, 0, 0},  {64, 60, 255, true, 1, 1},   {65, 80, 255, true, 1, 1},  {69, -2, 255, false, 0, 1},
        {71, -2, 255, false, 0, 0}, {93, 24, 255, false, 0, 1},  {112, 6, 255, false, 0, 0}, {113, -2, 255, true, 0, 1},
        {116, -1, 255, true, 1, 1}, {125, 195, 255, true, 1, 1},
    };
    for (const Row& r : rows) {
        const effect_profile* p = effect_profile_table[r.type];
        EXPECT_EQ(p->kill_timer, r.kill_timer) << r.type;
        EXPECT_EQ(p->chained_type, r.chained) << r.type;
        EXPECT_EQ(never_culled(p), r.never) << r.type;
        EXPECT_EQ(effect_single_instance_flags[r.type], r.single) << r.type;
        EXPECT_EQ(effect_once_per_frame_flags[r.type], r.once) << r.type;
    }
    // Only 13 and 16 chain.
    std::set<int> chaining;
    // Walks the whole table, so a chained type in a row not listed above is caught too.
    for (int t = 0; t < kEffectTypes; t++)
        if (effect_profile_table[t]->chained_type != 255) chaining.insert(t);
    EXPECT_EQ(chaining, (std::set<int>{13, 16}));
}

TEST(EffectTypeTable, EveryTypeHasItsOwnConstructAndItsRequestsKeepTheirValues) {
    for (int t = 0; t < kEffectTypes; t++) EXPECT_NE(effect_profile_table[t]->ct, &effect_ct_none) << t;
    orv::game_test::EffectShell fx;
    const Vec3f at{1.0f, 2.0f, 3.0f};
    EXPECT_EQ(fx.make(TENT_LAMP, at, 2, 0, 7, 4, 5), 1);
    const effect_instance* e = fx.first(TENT_LAMP);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->timer, 100);
    // Construction of this type leaves argument 7 and the parameters 4 and 5 as requested.
    EXPECT_EQ(e->argument, 7);
    EXPECT_EQ(e->param_a, 4);
    EXPECT_EQ(e->param_b, 5);
}

} // namespace
