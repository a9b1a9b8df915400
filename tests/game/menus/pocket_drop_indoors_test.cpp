// The pocket menu's "Drop" in a furnished room of the player's house, end to end: the program's
// item tag menus, ground services, furniture manager and room item models.
#include "actor/furniture/ac_room_item.h"
#include "game/m_item_tag.h"
#include "game/m_pocket_window.h"
#include "game/m_submenu.h"
#include "game/menu_draw.h"
#include "game/menu_player.h"
#include "game/player_records.h"
#include "support/game/furniture_room.h"
#include "support/game/menu_harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

using namespace orv::game_test;
using namespace orv::game_test::furniture_fixture;

// The program's item tag choosers over the rig.
void real_tag_menus() {
    ItemTagParts parts = item_tag_parts();
    const ItemTagParts program = item_tag_parts_program_table();
    parts.tag_menu_choose = program.tag_menu_choose;
    parts.tag_menu_get = program.tag_menu_get;
    install_item_tag_parts(parts);
}

// A furnished room of the player's house with the room item models, the pocket menu over its play
// state and the program's ground services.
struct GoodsRoom {
    FakeNeighbours fakes;
    FurnishedRoom room{fakes};
    std::unique_ptr<RoomItemsActor> items;
    std::unique_ptr<SubmenuRig> rig;
    GoodsRoom() {
        room.put(0, 5, 6, code(kTable)); // two by two over (5..6, 6..7)
        for (const auto& u : {std::pair{6, 6}, {5, 7}, {6, 7}}) room.put(0, u.first, u.second, kFurnitureCover);
        room.put(0, 9, 6, code(kChair));
        room.construct();
        items = std::make_unique<RoomItemsActor>();
        std::memset(static_cast<void*>(items.get()), 0, sizeof(RoomItemsActor));
        room_items_profile.construct(&items->actor, room.play());
        menu_assets_clear();
        rig = std::make_unique<SubmenuRig>(room.play());
        real_tag_menus();
    }
    ~GoodsRoom() {
        rig.reset();
        menu_assets_clear();
        room_items_profile.destroy(&items->actor, room.play());
    }
    // "Drop" on pocket slot 0 through the item tag's menu; the menu runs until it has closed.
    void drop_first() {
        ASSERT_TRUE(rig->open(kSubmenuPocket));
        ASSERT_TRUE(rig->settle());
        rig->frame(kPadA);
        item_tag_work* work = item_tag_record(&rig->manager());
        ASSERT_EQ(work->top, 1);
        for (int i = 0; i < 40 && work->tags[1].open_scale < 1.0f; ++i) rig->frame();
        rig->frame(kPadDown);
        rig->frame(kPadA);
        ASSERT_GT(rig->run_until_idle(), 0);
    }
    // The room item models' frames until every thrown item has landed.
    void land() {
        for (int i = 0; i < 120; ++i) room_items_profile.move(&items->actor, room.play());
    }
};

// Goods dropped indoors before a table fly onto its top (the upper layer of the unit ahead); before
// a chair, which has no top, they land on the floor at the player's own unit.
TEST(PocketMenuIndoors, GoodsDroppedBeforeATableLandOnItsTopAndBeforeAChairOnTheFloor) {
    GoodsRoom r;
    for (int32_t n = 0; n < kPockets; ++n) menu_pocket_write(n, 0, 0);
    menu_pocket_write(0, 0x2900, 0);
    r.room.stand(5, 5, 0); // facing +z: the table's unit (5, 6) ahead
    r.drop_first();
    EXPECT_EQ(menu_pocket(0), 0);
    EXPECT_EQ(r.room.at(1, 5, 6), 0xFFFF) << "the top's unit is taken while the goods fly";
    r.land();
    EXPECT_EQ(r.room.at(1, 5, 6), 0x2900);
    EXPECT_EQ(r.room.at(0, 5, 5), 0) << "nothing on the floor";

    menu_pocket_write(0, 0x2901, 0);
    r.room.stand(9, 5, 0); // the chair's unit (9, 6) ahead
    r.drop_first();
    EXPECT_EQ(menu_pocket(0), 0);
    r.land();
    EXPECT_EQ(r.room.at(1, 9, 6), 0) << "a chair has no top";
    EXPECT_EQ(r.room.at(0, 9, 5), 0x2901);
}

// Clothing, insects, fish, tools, toys and the other listed goods are put up as their furniture
// when dropped indoors: standing on (2, 2) facing +z, the piece (in the facing it is placed with)
// stands on (2, 3) and the pocket is emptied. Goods without a furniture form still land as goods.
TEST(PocketMenuIndoors, ItemsWithAFurnitureFormArePlacedAsThatFurniture) {
    struct Case {
        const char* name;
        uint16_t item, furniture; // furniture 0: dropped as goods
    };
    const Case cases[] = {
        {"clothing", 0x2405, 0x17AC + 4 * 5},
        {"the last clothing", 0x24FE, 0x17AC + 4 * 0xFE},
        {"an insect", 0x2D03, 0x1BC8 + 4 * 3},
        {"a fish", 0x2305, 0x1C68 + 4 * 5},
        {"a tool of the 0x2204 row", 0x2210, 0x1D08 + 4 * 0xC},
        {"a toy (index 1020 on)", 0x2246, (1022 + 1024) * 4},
        {"a 0x2B00 item", 0x2B02, 0x30FC + 4 * 2},
        {"an item of index 1107 on", 0x2255, (1108 + 2048) * 4},
        {"an item of index 1115 on", 0x224D, (1116 + 2048) * 4},
        {"a tool of index 1103 on", 0x223A, (1104 + 2048) * 4},
        {"the first tool (index 1123)", 0x2200, (1123 + 2048) * 4},
        {"a tool of index 1124", 0x2201, (1124 + 2048) * 4},
        {"an item of the 0x223D row", 0x2240, 0x3190},
        {"goods without a furniture form", 0x2900, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GoodsRoom r;
        for (int32_t n = 0; n < kPockets; ++n) menu_pocket_write(n, 0, 0);
        menu_pocket_write(0, c.item, 0);
        r.room.stand(2, 2, 0);
        r.drop_first();
        EXPECT_EQ(menu_pocket(0), 0);
        r.room.move(60);
        r.land();
        if (c.furniture != 0) {
            EXPECT_EQ(r.room.at(0, 2, 3) & ~3, c.furniture) << std::hex << r.room.at(0, 2, 3);
            EXPECT_EQ(r.room.at(0, 2, 2), 0) << "no goods at the player's feet";
        } else {
            EXPECT_EQ(r.room.at(0, 2, 3), 0);
            EXPECT_EQ(r.room.at(0, 2, 2), c.item);
        }
    }
}

} // namespace
