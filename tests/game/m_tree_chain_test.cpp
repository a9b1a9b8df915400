// The trees' kinds and growth chains as the program's message table answers them.
#include "game/svc_messages.h"

#include <gtest/gtest.h>

namespace {

class TreeChainTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = message_services();
        install_message_services(message_program_table());
    }
    void TearDown() override { install_message_services(saved_); }
    MessageServices saved_{};
};

TEST_F(TreeChainTest, KindsOfTreesStumpsAndOtherCodes) {
    struct Case {
        uint16_t code;
        int32_t kind;
    };
    const Case cases[] = {
        {0, 0},    {111, 0},  {112, 1},  {115, 1},  {116, 2},  {122, 2},  {123, 3},
        {129, 3},  {130, 2},  {131, 0},  {2048, 0}, {2126, 0}, {2131, 0}, {2132, 1},
        {2140, 1}, {2141, 2}, {2146, 2}, {2147, 3}, {2153, 3}, {2154, 0}, {0x2F00, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(tree_kind_of_item(c.code), c.kind) << c.code;
}

TEST_F(TreeChainTest, StepsFollowTheChainAsFarAsTheGroundAllows) {
    struct Case {
        uint16_t code;
        int32_t n, ground;
        uint16_t after;
    };
    const Case cases[] = {
        // Plain chain 2048-2052: one code a step; stage k needs ground class k, the grown tree 4.
        {2048, 0, 4, 2049},
        {2048, 3, 4, 2052},
        {2048, 20, 4, 2052},
        {2048, 20, 2, 2050},
        {2048, 20, 3, 2051},
        {2048, 20, 0, 2048},
        {2048, -1, 4, 2048},
        {2051, 0, 3, 2051},
        // Fruit chains: stage 3 jumps to the fruit (the chain's last code), which needs class 4;
        // the three codes after a picking grow back one a day.
        {2053, 3, 4, 2060},
        {2056, 0, 4, 2060},
        {2056, 0, 3, 2056},
        {2057, 0, 4, 2058},
        {2057, 1, 4, 2059},
        {2057, 9, 4, 2060},
        {2060, 9, 4, 2060},
        {2085, 3, 4, 2092},
        {2092, 9, 4, 2092},
        // Money chains end at their fifth code.
        {2093, 9, 4, 2097},
        {2098, 9, 4, 2102},
        {2103, 9, 4, 2107},
        {2127, 9, 4, 2131},
        // Kind 1 bears fruit like the fruit chains; kind 2 is plain; kind 3 stops at 2151.
        {2132, 3, 4, 2139},
        {2135, 0, 4, 2139},
        {2136, 0, 4, 2137},
        {2141, 9, 4, 2145},
        {2141, 9, 2, 2143},
        {2147, 9, 4, 2151},
        {2152, 9, 4, 2152},
        // Codes outside the chains come back unchanged.
        {2108, 9, 4, 2108},
        {2126, 9, 4, 2126},
        {2140, 9, 4, 2140},
        {2146, 9, 4, 2146},
        {2153, 9, 4, 2153},
        {94, 9, 4, 94},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tree_growth_advance(c.code, c.n, c.ground), c.after)
            << c.code << " n " << c.n << " ground " << c.ground;
}

} // namespace
