// The item tags' actions that put pocket items on the ground, in the room and on its surfaces, over
// a small fake field: the drop search, drop, plant, bury, the room's wall and floor, and the held
// item handed to the player (pocket mode 13).
#include "game/m_goods.h"
#include "game/m_island.h"
#include "game/m_player_lib.h"
#include "game/m_room.h"
#include "game/m_tag_ground.h"
#include "game/player_records.h"
#include "tag_fixture.h"

namespace orv::game_test {
namespace {

using Unit = FakeGround::Unit;

Unit unit_of(const Vec3f& p) { return FakeGround::unit(&p); }

TEST(TagDropOrder, DirectionsStartAtTheFacingSector) {
    struct Case {
        int16_t facing;
        int32_t order[8];
    };
    // Sector 0 spans -4095 to 4096; the order is facing, +1, -2, +3, +4, -3, +2, -1.
    for (const Case c :
         {Case{0, {0, 1, 6, 3, 4, 5, 2, 7}}, Case{4096, {0, 1, 6, 3, 4, 5, 2, 7}}, Case{4097, {1, 2, 7, 4, 5, 6, 3, 0}},
          Case{16384, {2, 3, 0, 5, 6, 7, 4, 1}}, Case{-4095, {0, 1, 6, 3, 4, 5, 2, 7}},
          Case{-4096, {7, 0, 5, 2, 3, 4, 1, 6}}, Case{-32768, {4, 5, 2, 7, 0, 1, 6, 3}}}) {
        int32_t order[8];
        tag_drop_direction_order(c.facing, order);
        for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(order[i], c.order[i]) << c.facing << " #" << i;
    }
}

TEST(TagDropOrder, BlockingItemsOfADiagonalStep) {
    for (const uint16_t code : {1, 4, 17, 41, 93, 105, 112, 130, 2049, 2054, 2107, 2128, 2152})
        EXPECT_TRUE(tag_item_blocks_diagonal(code)) << code;
    for (const uint16_t code : {0, 5, 16, 42, 104, 106, 131, 2048, 2053, 2061, 2098, 2140, 2153, 0x2900})
        EXPECT_FALSE(tag_item_blocks_diagonal(code)) << code;
}

class TagDropTest : public TagGroundTest {
protected:
    bool search(TagDropSearch s, Unit* found) {
        Vec3f at{};
        if (!tag_drop_spot_search(nullptr, s, &at)) return false;
        *found = unit_of(at);
        EXPECT_FLOAT_EQ(at.x, static_cast<float>(found->first * 40 + 20));
        EXPECT_FLOAT_EQ(at.z, static_cast<float>(found->second * 40 + 20));
        return true;
    }
};

TEST_F(TagDropTest, SearchTakesTheOwnUnitThenTheDirectionsInOrder) {
    struct Case {
        const char* name;
        int16_t facing;
        std::map<Unit, int32_t> items;
        std::set<Unit> walls;
        Unit expected;
    };
    // The player stands on unit (5, 5); facing 0 tries (5,6), (6,6), (4,5), (6,4), (5,4), (4,4),
    // (6,5), (4,6).
    const Case cases[] = {
        {"empty field", 0, {}, {}, {5, 5}},
        {"own unit taken", 0, {{{5, 5}, 1000}}, {}, {5, 6}},
        {"ahead taken by a low item", 0, {{{5, 5}, 1000}, {{5, 6}, 1000}}, {}, {6, 6}},
        {"ahead blocks: the other side", 0, {{{5, 5}, 1000}, {{5, 6}, 20}}, {}, {6, 6}},
        {"both sides block the diagonal", 0, {{{5, 5}, 1000}, {{5, 6}, 20}, {{6, 5}, 2050}}, {}, {4, 5}},
        {"walls on both sides", 0, {{{5, 5}, 1000}}, {{5, 6}, {6, 5}}, {4, 5}},
        {"a wall on one side only", 0, {{{5, 5}, 1000}, {{5, 6}, 1000}}, {{5, 6}}, {6, 6}},
        {"facing +x", 16384, {{{5, 5}, 1000}}, {}, {6, 5}},
        {"facing -z, ahead taken", -32768, {{{5, 5}, 1000}, {{5, 4}, 1000}}, {}, {4, 4}},
        {"facing -x sector 6", -16384, {{{5, 5}, 1000}, {{4, 5}, 1000}, {{4, 6}, 1000}}, {}, {5, 4}},
    };
    for (const Case& c : cases) {
        ground.items = c.items;
        ground.walls = c.walls;
        stand(5, 5, c.facing);
        Unit found{};
        ASSERT_TRUE(search(tag_drop_search_for(0x1000, kDropGroundItems), &found)) << c.name;
        EXPECT_EQ(found, c.expected) << c.name;
    }
}

TEST_F(TagDropTest, GroundModesAndTheSignsStrictSearch) {
    ground.grounds = {{{5, 5}, 9}, {{5, 6}, 63}};
    Unit found{};
    // Mode 0: ground 9 takes no items, 63 neither; mode 1 takes anything but 63.
    ASSERT_TRUE(search(tag_drop_search_for(0x1000, kDropGroundItems), &found));
    EXPECT_EQ(found, (Unit{6, 6}));
    ASSERT_TRUE(search(tag_drop_search_for(0x1000, kDropGroundAny), &found));
    EXPECT_EQ(found, (Unit{5, 5}));
    ground.grounds.clear();

    // The sign skips the own unit, needs a unit without actors and level ground around it.
    ASSERT_TRUE(search(tag_drop_search_for(0x251E, kDropGroundItems), &found));
    EXPECT_EQ(found, (Unit{5, 6}));
    ground.actors = {{5, 6}};
    ASSERT_TRUE(search(tag_drop_search_for(0x251E, kDropGroundItems), &found));
    EXPECT_EQ(found, (Unit{6, 6}));
    ground.actors.clear();
    ground.heights = {{{5, 7}, 1}}; // beside (5,6) and (6,6), not beside (4,5)
    ASSERT_TRUE(search(tag_drop_search_for(0x251E, kDropGroundItems), &found));
    EXPECT_EQ(found, (Unit{4, 5}));
    ground.heights.clear();

    // Only five directions for the sign: (6,5) and (4,6) stay untried.
    ground.items = {{{5, 6}, 1000}, {{6, 6}, 1000}, {{4, 5}, 1000}, {{6, 4}, 1000}, {{5, 4}, 1000}, {{4, 4}, 1000}};
    EXPECT_FALSE(search(tag_drop_search_for(0x251E, kDropGroundItems), &found));
    ground.items[{5, 5}] = 1000;
    ASSERT_TRUE(search(tag_drop_search_for(0x1000, kDropGroundItems), &found));
    EXPECT_EQ(found, (Unit{6, 5}));
}

TEST_F(TagDropTest, DropPutsTheItemOnTheGroundOrWarns) {
    fill_pockets({{0x1000, 0}, {0x251E, 0}});
    submenu_window_state* w = pocket(kGridPocketItems, 0, 0, 1);
    tag_act_drop(&menu.manager, w, 1);
    EXPECT_TRUE(ground.logged("field(4096,5,5)"));
    EXPECT_EQ(menu_pocket(0), 0);
    EXPECT_TRUE(menu.log.has("slide_start(1,0)"));

    // The sign moves the signboard to the first unit ahead (its own unit is skipped).
    w = pocket(kGridPocketItems, 1, 0, 72);
    tag_act_drop(&menu.manager, w, 1);
    EXPECT_TRUE(ground.logged("sign(5,6)"));
    EXPECT_EQ(menu_pocket(1), 0);

    struct Case {
        const char* name;
        uint16_t item;
        uint32_t scene;
        uint8_t player_no;
        bool field_full;
        int32_t warning;
        bool signboard_refuses = false;
    };
    static const uint16_t kShopList[] = {0x1234, 0};
    GoodsKindLists lists{};
    lists.lists[17] = kShopList;
    goods_install_lists(0, lists);
    for (const Case c :
         {Case{"sign on a special area", 0x251E, 48, 0, false, 21}, Case{"sign by a visitor", 0x251E, 10, 4, false, 20},
          Case{"shop item on a special area", 0x1234, 48, 0, false, 24},
          Case{"sign with no spot", 0x251E, 10, 0, true, 19}, Case{"item with no spot", 0x1000, 10, 0, true, 11},
          Case{"sign the signboard refuses", 0x251E, 10, 0, false, 19, true}}) {
        common_data.save.header.scene = c.scene;
        common_data.rt.player_no = c.player_no;
        ground.items.clear();
        if (c.field_full)
            for (int32_t x = 3; x <= 7; ++x)
                for (int32_t z = 3; z <= 7; ++z) ground.items[{x, z}] = 1000;
        ground.signboard_refuses = c.signboard_refuses ? 1 : 0;
        fill_pockets({{c.item, 0}});
        menu.log.clear();
        tag_act_drop(&menu.manager, pocket(kGridPocketItems, 0, 0, 1), 1);
        EXPECT_TRUE(warned(c.warning)) << c.name;
        EXPECT_EQ(menu_pocket(0), c.item) << c.name;
    }
    ground.signboard_refuses = 0;
    goods_clear_lists();
    common_data.save.header.scene = 10;
    common_data.rt.player_no = 0;
}

TEST_F(TagDropTest, MarkedItemsDropOneSpotEach) {
    static const uint16_t kShopList[] = {0x1234, 0};
    GoodsKindLists lists{};
    lists.lists[15] = kShopList;
    goods_install_lists(0, lists);
    fill_pockets({{0x1000, 0}, {0x1001, 0}, {0x1002, 0}, {0x1234, 0}});
    submenu_window_state* w = pocket(kGridPocketItems, 2, 0, 1);
    pocket_->item_marks = 0b1101; // slots 0, 2 and 3
    tag_act_drop(&menu.manager, w, 1);
    // Each marked item takes the next free unit: the own unit, then (5,6); slot 1 is not marked.
    EXPECT_EQ(ground.log, (std::vector<std::string>{"field(4096,5,5)", "field(4098,5,6)", "field(4660,6,6)"}));
    EXPECT_EQ(menu_pocket(0), 0);
    EXPECT_EQ(menu_pocket(1), 0x1001);
    EXPECT_EQ(menu_pocket(2), 0);
    EXPECT_EQ(menu_pocket(3), 0);
    EXPECT_EQ(pocket_->item_marks, 0);

    // On a special area the shop item is refused and the rest still drop; with only the shop item
    // marked nothing drops and warning 24 shows, with no spot at all warning 11.
    common_data.save.header.scene = 48;
    ground.items.clear();
    ground.log.clear();
    fill_pockets({{0x1234, 0}, {0x1000, 0}});
    pocket_->item_marks = 0b11;
    tag_act_drop(&menu.manager, pocket(kGridPocketItems, 0, 0, 1), 1);
    EXPECT_EQ(ground.log, (std::vector<std::string>{"field(4096,5,5)"}));
    EXPECT_EQ(menu_pocket(0), 0x1234);
    pocket_->item_marks = 0b1;
    menu.log.clear();
    tag_act_drop(&menu.manager, pocket(kGridPocketItems, 0, 0, 1), 1);
    EXPECT_TRUE(warned(24));
    common_data.save.header.scene = 10;
    for (int32_t x = 3; x <= 7; ++x)
        for (int32_t z = 3; z <= 7; ++z) ground.items[{x, z}] = 1000;
    pocket_->item_marks = 0b1;
    menu.log.clear();
    tag_act_drop(&menu.manager, pocket(kGridPocketItems, 0, 0, 1), 1);
    EXPECT_TRUE(warned(11));
    EXPECT_EQ(pocket_->item_marks, 0);
    goods_clear_lists();
}

TEST_F(TagDropTest, PlantingMapsTheItemAndCountsTheActivity) {
    struct Case {
        uint16_t item, field_code;
    };
    // 0x2900 -> 2048, 0x2901 -> 2141, others code - 8381.
    for (const Case c : {Case{0x2900, 2048}, Case{0x2901, 2141}, Case{0x2902, 0x2902 - 8381},
                         Case{0x290A, 0x290A - 8381}, Case{0x2905, 0x2905 - 8381}}) {
        ground.items.clear();
        ground.log.clear();
        fill_pockets({{c.item, 0}});
        fakes.log.clear();
        tag_act_plant(&menu.manager, pocket(kGridPocketItems, 0, 0, 9), 2);
        EXPECT_TRUE(ground.logged("field(" + std::to_string(c.field_code) + ",5,5)")) << std::hex << c.item;
        EXPECT_EQ(menu_pocket(0), 0);
    }
    // Ground mode 1: a ground where items may not lie still takes a tree; 63 does not.
    ground.items.clear();
    ground.log.clear();
    ground.grounds = {{{5, 5}, 9}};
    fill_pockets({{0x2902, 0}});
    tag_act_plant(&menu.manager, pocket(kGridPocketItems, 0, 0, 9), 2);
    EXPECT_TRUE(ground.logged("field(" + std::to_string(0x2902 - 8381) + ",5,5)"));
    for (int32_t x = 3; x <= 7; ++x)
        for (int32_t z = 3; z <= 7; ++z) ground.grounds[{x, z}] = 63;
    fill_pockets({{0x2902, 0}});
    menu.log.clear();
    tag_act_plant(&menu.manager, pocket(kGridPocketItems, 0, 0, 9), 2);
    EXPECT_TRUE(warned(12));
    EXPECT_EQ(menu_pocket(0), 0x2902);
}

TEST_F(TagDropTest, PlantingIntoADugHoleAndBuryingAskThePlayer) {
    menu_set_tool(0x2202);
    fill_pockets({{0x2901, 0}, {0x2803, 0}});
    submenu_window_state* w = pocket(kGridPocketItems, 0, 0, 10);
    pocket_->dig_possible = 1;
    pocket_->plant_request = Vec3f{100.0f, 0.0f, 60.0f};
    player_deferred_request = {};
    tag_act_plant(&menu.manager, w, 1);
    EXPECT_EQ(player_deferred_request.action, 64);
    EXPECT_TRUE(ground.log.empty());
    EXPECT_EQ(menu_pocket(0), 0);

    player_deferred_request = {};
    fakes.log.clear();
    tag_act_bury(&menu.manager, pocket(kGridPocketItems, 1, 0, 2), 2);
    EXPECT_EQ(player_deferred_request.action, 64);
    EXPECT_EQ(menu_pocket(1), 0);
    EXPECT_EQ(sounds(49), 1);
    menu_set_tool(0);
}

TEST_F(TagDropTest, WallpaperAndCarpetTradePlacesWithTheRoomsOwn) {
    fill_pockets({{0x2705, 0}, {0x2603, 0}});
    ground.wall_back = 0x2711;
    tag_act_put_wallpaper(&menu.manager, pocket(kGridPocketItems, 0, 0, 13), 2);
    EXPECT_TRUE(ground.logged("wall(9989)"));
    EXPECT_EQ(menu_pocket(0), 0x2711);
    // Over a design floor the room gives nothing back: the slot is left empty.
    ground.floor_back = 0;
    tag_act_spread_carpet(&menu.manager, pocket(kGridPocketItems, 1, 0, 14), 2);
    EXPECT_TRUE(ground.logged("floor_item(9731)"));
    EXPECT_EQ(menu_pocket(1), 0);
}

TEST_F(TagDropTest, DropIndoorsTriesTheFurnitureAheadThenTheFloor) {
    struct Case {
        const char* name;
        int32_t on_furniture;
        std::map<Unit, int32_t> items, upper;
        int32_t floor_full;
        std::string placed;
        int32_t warning;
    };
    // Facing 0 the unit ahead is (5,6); the floor's first free unit is the own one. The furniture's
    // own code in the block's items ahead does not keep goods off it; only the upper layer, where
    // goods on furniture lie, must be free there.
    const Case cases[] = {
        {"onto the furniture ahead", 1, {}, {}, 0, "on_furniture(10496,5,6)", 0},
        {"a furniture code in the items ahead", 1, {{{5, 6}, 0x1000}}, {}, 0, "on_furniture(10496,5,6)", 0},
        {"a reserved unit in the items ahead", 1, {{{5, 6}, 0xFFFF}}, {}, 0, "on_furniture(10496,5,6)", 0},
        {"the furniture refuses", 0, {}, {}, 0, "floor(10496,5,5,0)", 0},
        {"goods lie on the furniture ahead", 1, {}, {{{5, 6}, 0x2100}}, 0, "floor(10496,5,5,0)", 0},
        {"goods fly onto the furniture ahead", 1, {}, {{{5, 6}, 0xFFFF}}, 0, "floor(10496,5,5,0)", 0},
        {"no room anywhere", 0, {}, {}, 1, "", 11},
    };
    for (const Case& c : cases) {
        ground.items = c.items;
        ground.upper = c.upper;
        ground.goods_on_furniture = c.on_furniture;
        ground.room_floor_full = c.floor_full;
        ground.log.clear();
        menu.log.clear();
        fill_pockets({{0x2900, 0}});
        tag_act_drop_indoors(&menu.manager, pocket(kGridPocketItems, 0, 0, 12), 1);
        if (c.warning != 0) {
            EXPECT_TRUE(warned(c.warning)) << c.name;
            EXPECT_EQ(menu_pocket(0), 0x2900) << c.name;
        } else {
            EXPECT_TRUE(ground.logged(c.placed)) << c.name;
            EXPECT_EQ(ground.log.size(), 1u) << c.name;
            EXPECT_EQ(menu_pocket(0), 0) << c.name;
            EXPECT_TRUE(menu.log.has("slide_start(1,0)")) << c.name;
        }
    }
    // Marked goods go onto the floor one unit each with a growing stack index.
    ground.items.clear();
    ground.room_floor_full = 0;
    ground.log.clear();
    fill_pockets({{0x2900, 0}, {0x2901, 0}});
    pocket_->item_marks = 0b11;
    tag_act_drop_indoors(&menu.manager, pocket(kGridPocketItems, 1, 0, 12), 1);
    EXPECT_EQ(ground.log, (std::vector<std::string>{"floor(10496,5,5,0)", "floor(10497,5,6,1)"}));
    EXPECT_EQ(menu_pocket(0), 0);
    EXPECT_EQ(menu_pocket(1), 0);
    // Furniture goes through the furniture service: a full room is warning 9, no spot warning 10.
    for (const auto& [value, warning] : {std::pair{-1, 9}, std::pair{-2, 10}}) {
        fakes.furniture_place_value = value;
        fill_pockets({{0x1234, 0}});
        menu.log.clear();
        tag_act_drop_indoors(&menu.manager, pocket(kGridPocketItems, 0, 0, 12), 1);
        EXPECT_TRUE(warned(warning));
        EXPECT_EQ(menu_pocket(0), 0x1234);
    }
}

TEST_F(TagDropTest, PastingADesignGivesTheOldWallpaperBack) {
    struct Case {
        int32_t room_entry; // in menu 58: 2 walls, 3 floor
        int32_t mode;       // the entry of menu 61: 0 basic, 1 mixed
        std::string call;
    };
    player_current()[kPrDesignOrder + 3] = 5;
    for (const Case& c : {Case{2, 0, "wall_design(5,0)"}, Case{3, 1, "floor_design(5,1)"}}) {
        ground.log.clear();
        ground.wall_back = 0x2711;
        ground.floor_back = 0x2612;
        fill_pockets({{0x1000, 0}});
        submenu_window_state* w = pocket(kGridDesigns, 1, 1, 58);
        tags_->tags[1].row = c.room_entry;
        tags_->tags[2] = tags_->tags[1];
        tags_->tags[2].menu = 61;
        tags_->top = 2;
        tag_act_paste_design(&menu.manager, w, c.mode);
        EXPECT_TRUE(ground.logged(c.call)) << c.call;
        EXPECT_EQ(menu_pocket(1), c.room_entry == 2 ? 0x2711 : 0x2612) << c.call;
        EXPECT_EQ(pocket_->design_flag, 1);
    }
    // With full pockets the old wallpaper has nowhere to go: warning 18 and the room keeps it.
    std::vector<std::pair<uint16_t, uint32_t>> full(kPockets, {0x1000, 0});
    fill_pockets(full);
    ground.log.clear();
    menu.log.clear();
    submenu_window_state* w = pocket(kGridDesigns, 1, 1, 58);
    tags_->tags[1].row = 2;
    tag_act_paste_design(&menu.manager, w, 0);
    EXPECT_TRUE(warned(18));
    EXPECT_TRUE(ground.log.empty());
}

TEST_F(TagDropTest, AnItemHandedToThePlayerNeedsTheGroundInFront) {
    struct Case {
        const char* name;
        uint16_t item;
        int32_t arg_b;
        bool field_full, with_data;
        uint16_t tool;
        int32_t request, warning, sound49;
    };
    static Vec3f hole{60.0f, 0.0f, 100.0f};
    // Without swap the player stands (request 7); the fanfare of the first shovel swaps (118); with
    // no ground the hole of the window's data takes it (64) unless a tool other than a shovel is
    // held, or there is no hole. Fish and toys go to the player's hands (83) anyway.
    for (const Case c :
         {Case{"ground free", 0x1000, 0, false, false, 0, 7, 0, 0},
          Case{"first shovel", 0x1000, 0x223B, false, false, 0, 118, 0, 1},
          Case{"into the hole", 0x1000, 0, true, true, 0, 64, 0, 1},
          Case{"with a shovel", 0x1000, 0, true, true, 0x2202, 64, 0, 1},
          Case{"another tool", 0x1000, 0, true, true, 0x2200, 0, 11, 0},
          Case{"no hole", 0x1000, 0, true, false, 0, 0, 11, 0},
          Case{"the sign, no hole", 0x251E, 0, true, false, 0, 0, 19, 0},
          Case{"a fish", 0x2305, 0, true, false, 0, 83, 0, 1}, Case{"a toy", 0x2244, 0, true, false, 0, 83, 0, 1}}) {
        ground.items.clear();
        if (c.field_full)
            for (int32_t x = 3; x <= 7; ++x)
                for (int32_t z = 3; z <= 7; ++z) ground.items[{x, z}] = 1000;
        menu_set_tool(c.tool);
        fill_pockets({});
        submenu_window_state* w = pocket(kGridPocketItems, 0, 0, 0, 13);
        w->arg_b = c.arg_b;
        w->data = c.with_data ? &hole : nullptr;
        tags_->top = 0;
        *hand_ = hand_window{};
        hand_->held_item = c.item;
        player_deferred_request = {};
        menu.log.clear();
        fakes.log.clear();
        item_tag_use_hand_item(&menu.manager, w);
        EXPECT_EQ(player_deferred_request.action, c.request) << c.name;
        if (c.warning != 0)
            EXPECT_TRUE(warned(c.warning)) << c.name;
        else
            EXPECT_TRUE(menu.log.has("slide_start(1,0)")) << c.name;
        EXPECT_EQ(sounds(49), c.sound49) << c.name;
    }
    menu_set_tool(0);
}

} // namespace
} // namespace orv::game_test
