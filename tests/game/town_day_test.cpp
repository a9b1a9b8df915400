// One day of the town's services over a synthetic town: the placements, the evaluation, the
// houses, the shop and the post office in the catch-up's order, checked through the stored
// layout, the rank, the stock and the letters read back from the mailboxes and the post office.
#include "support/game/game_harness.h"

#include "game/m_clock.h"
#include "game/m_growth_place.h"
#include "game/m_house.h"
#include "game/m_police.h"
#include "game/m_post_office.h"
#include "game/m_shop.h"
#include "game/m_time.h"
#include "game/m_town_eval.h"
#include "game/mail_letter.h"
#include "game/player_records.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace orv::game_test;

class TownDay : public ::testing::Test {
protected:
    void SetUp() override {
        town_with_players(2);
        std::memset(shop_record()->rarity_map, 36, 5);
        for (int r = 0; r < 3; r++) {
            goods.list(0, r, GoodsFixture::run(static_cast<uint16_t>(0x1100 + 0x40 * r), 6, 4));
            goods.list(1, r, {static_cast<uint16_t>(0x20C0 + r)});
            goods.list(2, r, {static_cast<uint16_t>(0x2400 + r)});
            goods.list(3, r, {static_cast<uint16_t>(0x2600 + r)});
            goods.list(4, r, {static_cast<uint16_t>(0x2700 + r)});
        }
        // A town: 12 grown trees in every block, a town hall and a few rocks.
        for (int r = 1; r <= 6; r++)
            for (int c = 1; c <= 5; c++)
                for (int i = 0; i < 12; i++) town_unit(c, r, 1 + i, 14) = 2052;
        town_unit(3, 3, 8, 8) = 0x5800;
        town_unit(2, 4, 3, 3) = 100;
        town_unit(5, 1, 9, 2) = 102;
        game_clock().now = rtc_at(2001, 7, 10, 10);
    }
    FakeNeighbours fakes;
    ScriptedRandom random{23};
    GoodsFixture goods;
};

TEST_F(TownDay, ADayOfTheTownsServices) {
    // Yesterday's letter for Ilka waits at the post office; Maren has an order pending.
    post_office_reset();
    game_clock().now = rtc_at(2001, 7, 9, 18);
    post_office_frame(nullptr); // the reset's first delivery: the next is 9:00 today
    std::vector<uint8_t> letter(kMailLetterBytes, 0);
    std::memcpy(letter.data(), ::player_record(1), 20);
    ASSERT_TRUE(post_office_store(letter.data(), 0));
    const uint16_t order = 0x1104;
    std::memcpy(::player_record(0) + 4264, &order, 2);
    ::player_record(0)[4230] = 1;
    game_clock().now = rtc_at(2001, 7, 10, 10);

    houses_daily_update();
    pests_catch_up(0);
    post_office_catch_up();
    GrowthZoneMap map;
    growth_zone_map_build(map);
    int32_t hide = 1;
    growth_money_spots_choose(growth_spots(), &hide, map);
    rocks_choose(growth_spots());
    growth_weeds_place(game_clock().now, rtc_at(2001, 7, 8, 6), map);
    variant_quotas(0, 0, 0);
    town_eval_update();
    police_daily();
    rocks_and_money_revert_all();
    rocks_and_money_apply(0);
    shop_daily_update();

    // Items only on units the no-planting map leaves free.
    int weeds = 0, money = 0;
    for (int b = 0; b < kTownBlocks; b++)
        for (int u = 0; u < 256; u++) {
            const uint16_t c = common_data.save.town_items[b][u];
            const bool zoned = (map[b][u >> 4] >> (u & 15)) & 1;
            if (c >= 8 && c <= 10) {
                weeds++;
                EXPECT_FALSE(zoned) << b << " " << u;
            }
            if (c >= 0x15B0 && c <= 0x17AB) EXPECT_FALSE(zoned) << b << " " << u;
            if (c == 92) money++;
        }
    EXPECT_EQ(weeds, 15);
    EXPECT_EQ(money, 1);
    const GrowthSpot& rock = growth_spots()[5];
    ASSERT_TRUE(growth_spot_valid(rock));
    EXPECT_TRUE(town_unit(rock.column, rock.row, rock.x, rock.z) == 107 ||
                town_unit(rock.column, rock.row, rock.x, rock.z) == 109);
    // Every block keeps its trees: 5 bee, 2 furniture and 30 money variants among them.
    int variants = 0;
    for (auto& b : common_data.save.town_items)
        for (uint16_t c : b) variants += c == 94 || c == 95 || c == 105;
    EXPECT_EQ(variants, 5 + 2 + 30);
    // 30 good blocks but for the town hall block's zone: rank stored.
    EXPECT_EQ(town_eval_rank(), town_eval_rank_of(town_eval_score()));
    EXPECT_GE(town_eval_rank(), 5);
    // The shop restocked and told Maren; the post office delivered Ilka's letter and Maren's order.
    EXPECT_GT(shop_stock_count(), 0);
    EXPECT_EQ(shop_record()->stock_date.day, 10);
    const uint8_t* maren = house_mailbox(0);
    const uint8_t* ilka = house_mailbox(1);
    uint16_t present;
    std::memcpy(&present, maren + kMailPresent, 2);
    EXPECT_EQ(present, 0x1104);
    EXPECT_EQ(maren[kMailLetterBytes + kMailType], 2); // the shop's letter
    EXPECT_EQ(std::memcmp(ilka + kMailAddressee, ::player_record(1), 20), 0);
    EXPECT_EQ(post_office_count(), 0);
    EXPECT_EQ(post_office_letters_for_house(0), 2);
}

} // namespace
