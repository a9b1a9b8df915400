// The shop goods control on a synthetic shop room: the goods laid on their markers by day mode
// (the prizes on lottery days, the seasonal goods, the opening event's list), leftovers and the
// walk of the stock count, and the sales with their sold marks on the floor and in the list.
#include "actor/shop/shop_goods_control.h"
#include "game/common_block.h"
#include "game/m_field_info.h"
#include "game/m_shop.h"
#include "game/play.h"
#include "support/game/game_harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

// Row 0 of the room's only block holds the markers, one per unit.
const std::vector<uint16_t> kRow = {0xFE00, 0xFE00, 0xFE01, 0xFE02, 0xFE02, 0xFE03, 0xFE04, 0xFE05,
                                    0xFE06, 0xFE07, 0xFE08, 0xFE09, 0xFE0A, 0xFE0B, 0xFE0C, 0xFE08};

struct ShopRoom {
    FakeNeighbours fakes;
    PlayShell shell;
    CollisionField field{1, 1, 0x5000};
    ShopGoodsControl shop{};
    shop_display_service display{};
    int saved_mode = shop_day_kind;

    explicit ShopRoom(int mode, std::vector<uint16_t> stock = {}, uint16_t featured = 0) {
        use_fresh_player(0);
        common_data.save.header.scene = 9;
        shop_day_kind = mode;
        ShopRecord* r = shop_record();
        std::memset(r->stock, 0, sizeof r->stock);
        for (size_t i = 0; i < stock.size(); ++i) r->stock[i] = stock[i];
        r->special_item = featured;
        r->sales = 0;
        for (size_t x = 0; x < kRow.size(); ++x) field.item(static_cast<int>(x), 0, kRow[x]);
        field.item(0, 1, 0x2001); // not a marker: left alone
        display.hide_at_unit = [](int32_t x, int32_t z) {
            active()->fakes.log.add("hide(" + std::to_string(x) + "," + std::to_string(z) + ")");
        };
        active() = this;
    }
    ~ShopRoom() {
        shop_goods_dt(&shop.actor, shell.play());
        service_table_pointers().shop_display = nullptr;
        shop_day_kind = saved_mode;
        active() = nullptr;
    }
    static ShopRoom*& active() {
        static ShopRoom* r = nullptr;
        return r;
    }
    void enter() { shop_goods_ct(&shop.actor, shell.play()); }
    std::vector<uint16_t> row() {
        std::vector<uint16_t> out;
        for (size_t x = 0; x < kRow.size(); ++x) out.push_back(*field_item_ptr_at_unit(static_cast<int>(x), 0));
        return out;
    }
};

constexpr uint16_t N = kNoGoods, S = 0xFE13;

TEST(ShopGoods, AnOrdinaryDayLaysTheStockOnItsMarkersAndEmptiesTheRest) {
    // The third furniture finds no free marker and is not shown.
    ShopRoom room(kShopDayOrdinary, {0x2001, 0x2400, 0x1234, 0x1238, 0x1240, 0x2605}, 0x1300);
    room.enter();
    EXPECT_EQ(room.shop.actor.argument, 0);
    EXPECT_EQ(room.shop.stock_count, 6);
    EXPECT_EQ(room.row(),
              (std::vector<uint16_t>{0x2001, N, 0x2400, 0x1234, 0x1238, 0x2605, N, S, N, N, S, 0x1300, N, N, N, S}));
    EXPECT_EQ(*field_item_ptr_at_unit(0, 1), 0x2001);
    EXPECT_EQ(service_table_pointers().shop_goods, &room.shop.service);
    EXPECT_EQ(room.shop.service.owner, &room.shop.actor);
}

TEST(ShopGoods, OnlyTheFirstStockCountEntriesAreWalked) {
    ShopRoom room(kShopDayOrdinary, {0x2001, 0, 0x2605});
    room.enter();
    EXPECT_EQ(room.shop.stock_count, 2);
    EXPECT_EQ(room.row()[5], N); // the carpet after the gap is not shown
    EXPECT_EQ(shop_record()->stock[2], 0x2605);
}

TEST(ShopGoods, LayoutsOfTheOtherDays) {
    {
        // Lottery day: the prizes 3, 1 and 2 on the furniture markers, nothing else.
        ShopRoom room(kShopDayMonthEnd, {0x2001, 0x2400});
        shop_record()->featured[0] = 0x1111;
        shop_record()->featured[1] = 0x1222;
        shop_record()->featured[2] = 0x1333;
        room.enter();
        EXPECT_EQ(room.row(), (std::vector<uint16_t>{N, N, N, 0x1333, 0x1111, N, N, N, N, N, N, N, N, N, N, N}));
    }
    {
        // The November sale: two seasonal goods on the first free markers of the six kinds in
        // order, the rest of those kinds sold out.
        ShopRoom room(kShopDaySale, {0x2204});
        shop_record()->counted_stock = 2;
        room.enter();
        EXPECT_EQ(room.row(), (std::vector<uint16_t>{S, S, N, N, N, N, N, S, 0x2E00, N, S, N, 0x2204, S, 0x2E00, S}));
    }
    {
        // October: the harvest goods on the 0xFE08 markers, at most the count.
        ShopRoom room(kShopDayOctober, {0x2905});
        shop_record()->counted_stock = 1;
        room.enter();
        EXPECT_EQ(room.row(), (std::vector<uint16_t>{N, N, N, N, N, N, N, 0x2905, N, N, 0x2806, N, N, N, N, S}));
    }
    {
        // The opening event: the event's own list on its marker, no featured item, no sold marks.
        ShopRoom room(kShopDayEvent, {0x2001}, 0x1300);
        uint16_t* event = shop_opening_event_list();
        event[0] = 0x2400;
        event[1] = 0x2600;
        room.enter();
        EXPECT_EQ(room.shop.stock_length, 5);
        EXPECT_EQ(room.row(), (std::vector<uint16_t>{N, N, N, N, N, N, N, N, N, 0x2400, N, N, N, N, N, N}));
        std::memset(event, 0, 2 * kShopEventGoods);
    }
}

TEST(ShopGoods, MarkersOfTheGoods) {
    struct Case {
        int mode;
        uint16_t item, marker;
    };
    for (const Case c :
         {Case{0, 0x251E, 0xFE0C}, Case{0, 0x3100, 0xFE02}, Case{0, 0x2B03, 0xFE00}, Case{0, 0x2643, 0xFE03},
          Case{0, 0x2644, 0}, Case{0, 0x2701, 0xFE04}, Case{0, 0x24FF, 0xFE01}, Case{0, 0x2204, 0xFE0A},
          Case{0, 0x222C, 0xFE06}, Case{0, 0x2238, 0xFE0B}, Case{0, 0x2901, 0xFE05}, Case{0, 0x2902, 0xFE08},
          Case{2, 0x2902, 0xFE05}, Case{0, 0x2806, 0xFE08}, Case{0, 0xFE16, 0xFE0A}, Case{0, 0x2E00, 0},
          Case{1, 0x2E00, 0xFE07}}) {
        const int saved = shop_day_kind;
        shop_day_kind = c.mode;
        EXPECT_EQ(shop_spot_marker_of(c.item), c.marker) << std::hex << c.item;
        shop_day_kind = saved;
    }
}

TEST(ShopGoods, SalesLeaveTheirMarks) {
    ShopRoom room(kShopDayOrdinary, {0x2001, 0x2400, 0x2605, 0x2701, 0x2204, 0x251E, 0x222D, 0x2201});
    service_table_pointers().shop_display = &room.display;
    room.enter();
    shop_goods_service_table* goods = service_table_pointers().shop_goods;
    struct Case {
        int x;
        uint16_t item;
        int result;
        uint16_t unit_after, stock_mark;
    };
    const Case cases[] = {
        {0, 0x2001, 1, 0x2001, 0x2001}, // stationery: the unit keeps it
        {2, 0x2400, 0, N, 0xFE0F},       {5, 0x2605, 0, 0xFE11, 0xFE11},  {6, 0x2701, 0, 0xFE12, 0xFE12},
        {12, 0x2204, 0, 0xFE16, 0xFE16}, {14, 0x251E, 0, 0xFE18, 0xFE18}, {13, 0x222D, 0, 0xFE17, 0xFE17},
        {8, 0x2201, 0, 0xFE14, 0xFE14},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(goods->item_at_unit(c.x, 0), c.item) << c.x;
        EXPECT_EQ(goods->buy_at_unit(c.x, 0), c.result) << c.x;
        EXPECT_EQ(*field_item_ptr_at_unit(c.x, 0), c.unit_after) << c.x;
        bool marked = false;
        for (uint16_t s : shop_record()->stock) marked = marked || s == c.stock_mark;
        EXPECT_TRUE(marked) << c.x;
    }
    EXPECT_TRUE(room.fakes.log.has("hide(2,0)"));
    // A sold mark sells nothing again.
    EXPECT_EQ(goods->item_at_unit(5, 0), N);
    EXPECT_EQ(goods->buy_at_unit(5, 0), 0);
    EXPECT_EQ(*field_item_ptr_at_unit(5, 0), 0xFE11);
}

TEST(ShopGoods, InTheOpeningEventWithItsFlagClearASaleLeavesTheUnit) {
    ShopRoom room(kShopDayEvent);
    uint16_t* event = shop_opening_event_list();
    event[0] = 0x2605;
    room.enter();
    shop_goods_service_table* goods = service_table_pointers().shop_goods;
    ASSERT_EQ(goods->item_at_unit(9, 0), 0x2605);
    EXPECT_EQ(goods->buy_at_unit(9, 0), 0);
    EXPECT_EQ(*field_item_ptr_at_unit(9, 0), 0x2605);
    EXPECT_EQ(event[0], 0x2605);
    std::memset(event, 0, 2 * kShopEventGoods);
}

TEST(ShopGoods, OtherScenesLayNothingOut) {
    ShopRoom room(kShopDayOrdinary, {0x2001});
    common_data.save.header.scene = 20;
    room.enter();
    EXPECT_EQ(room.shop.actor.argument, -1);
    EXPECT_EQ(room.row()[0], 0xFE00);
    EXPECT_EQ(service_table_pointers().shop_goods, nullptr);
}

} // namespace
