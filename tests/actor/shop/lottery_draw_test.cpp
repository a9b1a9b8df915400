// The lottery clerk's rules over a player record: tickets counted and taken across slots, the
// draw's result bands, the prize handed over (or not) and the walk sequences and points.
#include "actor/shop/lottery_draw.h"
#include "game/player_records.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Pockets {
    std::vector<uint8_t> record = std::vector<uint8_t>(9280);
    Pockets& put(int32_t slot, uint16_t item, int32_t condition = 0) {
        player_pocket_set(record.data(), slot, item, condition);
        return *this;
    }
    uint16_t at(int32_t slot) { return player_pocket_item(record.data(), slot); }
};

TEST(LotteryDraw, TicketsAcrossSlots) {
    const int32_t month = 6;
    // Four of the month in two slots, one of another month, three of the month with a condition.
    Pockets four;
    four.put(0, lottery_ticket(month, 1)).put(3, lottery_ticket(month, 3)).put(4, lottery_ticket(7, 8));
    four.put(5, lottery_ticket(month, 3), 1);
    EXPECT_EQ(lottery_count_tickets(four.record.data(), month), 4);
    EXPECT_FALSE(lottery_can_draw(four.record.data(), month));
    // Slots of 3 and 4: five taken leaves the second with 2.
    Pockets seven;
    seven.put(2, lottery_ticket(month, 3)).put(9, lottery_ticket(month, 4));
    EXPECT_TRUE(lottery_can_draw(seven.record.data(), month));
    lottery_take_tickets(seven.record.data(), month);
    EXPECT_EQ(seven.at(2), 0);
    EXPECT_EQ(seven.at(9), lottery_ticket(month, 2));
    EXPECT_EQ(lottery_ticket(month, 2), 0x2C00 | 5 << 3 | 1);
    // Exactly five in one slot: the slot is cleared, later tickets stay.
    Pockets exact;
    exact.put(0, lottery_ticket(month, 5)).put(1, lottery_ticket(month, 2));
    lottery_take_tickets(exact.record.data(), month);
    EXPECT_EQ(exact.at(0), 0);
    EXPECT_EQ(exact.at(1), lottery_ticket(month, 2));
}

TEST(LotteryDraw, ResultBands) {
    struct Case {
        float r;
        int32_t result;
    };
    for (const Case c : {Case{0.0f, 0}, Case{0.04f, 0}, Case{0.05f, 1}, Case{0.14f, 1}, Case{0.15f, 2}, Case{0.34f, 2},
                         Case{0.35f, 3}, Case{0.99f, 3}})
        EXPECT_EQ(lottery_result_of(c.r), c.result) << c.r;
}

TEST(LotteryDraw, PrizeHandedOverOnlyWhenItFitsThePockets) {
    const uint16_t slots[3] = {0x1234, kLotteryPrizeTaken, 0x3001};
    // A prize in its slot goes into the pockets with condition 1.
    Pockets room;
    int32_t result = 0;
    uint16_t prize = 0;
    EXPECT_EQ(lottery_give_prize(room.record.data(), slots, &result, &prize), 0x1234);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(room.at(0), 0x1234);
    EXPECT_EQ(player_pocket_condition(room.record.data(), 0), 1);
    // An empty slot and a miss give result 3.
    for (int32_t r : {1, 3}) {
        result = r;
        EXPECT_EQ(lottery_give_prize(room.record.data(), slots, &result, &prize), 0);
        EXPECT_EQ(result, kLotteryNoPrize);
    }
    // Full pockets: no prize, result 3, the slot would be kept (nothing handed over).
    Pockets full;
    for (int32_t s = 0; s < 15; s++) full.put(s, 0x2000 + s);
    result = 2;
    EXPECT_EQ(lottery_give_prize(full.record.data(), slots, &result, &prize), 0);
    EXPECT_EQ(result, kLotteryNoPrize);
    EXPECT_EQ(prize, 0);
    const uint16_t gone[3] = {0, kLotteryPrizeTaken, 0};
    EXPECT_TRUE(lottery_prizes_gone(gone));
    EXPECT_FALSE(lottery_prizes_gone(slots));
}

TEST(LotteryDraw, SequencesAndPoints) {
    // Prize k: fetched by 3k, carried by 3k + 1, back by 3k + 2 (ends at the counter, point 0).
    for (int32_t k = 0; k < 3; k++) {
        const lottery_sequence& fetch = kLotterySequenceTable[3 * k];
        const lottery_sequence& back = kLotterySequenceTable[3 * k + 2];
        EXPECT_EQ(fetch.points[fetch.count - 1], 1 + k) << k; // the prize's point
        EXPECT_EQ(back.points[back.count - 1], 0) << k;
    }
    lottery_point p[kLotteryPoints];
    const int32_t sizes[3] = {-1, 1, 2};
    lottery_walk_points(p, 2, sizes, 300.0f, 500.0f);
    struct Case {
        int32_t point;
        int16_t x, z;
    };
    for (const Case c : {Case{0, 240, 300}, Case{1, 220, 258}, Case{2, 320, 258}, Case{3, 160, 298}, Case{6, 200, 380},
                         Case{10, 300, 440}}) {
        EXPECT_EQ(p[c.point].x, c.x) << c.point;
        EXPECT_EQ(p[c.point].z, c.z) << c.point;
    }
}

} // namespace
