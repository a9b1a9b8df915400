// The catalogue window on synthetic bit sets and tables: lists and counts, the complete star, the
// category lists, scrolling, page turns, display kinds and prices, the blink and the choice,
// a window that cannot get its memory, and the page and tabs its draw puts on the overlay.
#include "assets/data_file.h"
#include "support/game/game_data_file.h"
#include "game/menu_draw.h"
#include "support/game/game_harness.h"
#include "support/game/menu_harness.h"

#include "game/game_arena.h"
#include "game/m_catalogue_window.h"
#include "game/m_hand_window.h"
#include "game/m_item_tag.h"
#include "game/padmgr.h"
#include "game/menus/menu_window_fixture.h"
#include "game/gfx_list.h"
#include "game/graph.h"
#include "game/m_font.h"
#include "game/keyframe.h"
#include "game/m_goods.h"
#include "game/m_room.h"
#include "game/player_records.h"

#include "static/gamemath/gamemath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

// Furniture indices of the clothing, umbrella, humlet and fossil categories, from their ranges.
std::set<int> special_indices() {
    std::set<int> s;
    for (int i = 491; i <= 508; i++) s.insert(i);
    for (int i = 517; i <= 745; i++) s.insert(i);
    for (int i = 834; i <= 865; i++) s.insert(i);
    for (int i = 1103; i <= 1126; i++) s.insert(i);
    for (int i = 1020; i <= 1027; i++) s.insert(i);
    for (int i = 364; i <= 490; i++) s.insert(i);
    for (int i = 955; i <= 979; i++) s.insert(i);
    return s;
}

class Catalogue : public ::testing::Test {
protected:
    void SetUp() override {
        use_fresh_player(0);
        // A synthetic category-0 list: the first 601 indices outside the other categories, the
        // tenth with display class 13.
        const std::set<int> special = special_indices();
        for (int i = 0; list0_size < 601; i++)
            if (!special.count(i)) list0[list0_size++][0] = static_cast<uint16_t>(i);
        list0[9][1] = 13;
        catalogue_set_category0_list(list0, list0_size);
        work = std::make_unique<catalogue_work>();
        std::memset(work.get(), 0, sizeof(catalogue_work));
    }
    void TearDown() override {
        catalogue_set_category0_list(nullptr, 0);
        goods_clear_lists();
    }
    void mark(uint32_t offset, int index) {
        uint8_t* p = player_current() + offset + 4 * (index / 32);
        uint32_t word;
        std::memcpy(&word, p, 4);
        word |= 1u << (index % 32);
        std::memcpy(p, &word, 4);
    }
    catalogue_category& top() { return work->categories[work->page_order[0]]; }
    int sounds(int n) { return fakes.log.count("Vx_SystemSeStart(" + std::to_string(n) + ")"); }
    FakeNeighbours fakes;
    uint16_t list0_storage[601][2] = {};
    uint16_t (*list0)[2] = list0_storage;
    int list0_size = 0;
    std::unique_ptr<catalogue_work> work;
};

TEST_F(Catalogue, CategoryListsFollowTheirTables) {
    struct Case {
        int category, i, index;
    } cases[] = {
        {3, 0, 491},   {3, 17, 508},  {3, 18, 517},  {3, 246, 745}, {4, 0, 834},   {4, 31, 865},
        {4, 32, 1107}, {4, 47, 1122}, {4, 48, 1020}, {4, 55, 1027}, {4, 56, 1103}, {4, 59, 1106},
        {4, 60, 1123}, {4, 63, 1126}, {6, 0, 383},   {6, 3, 445},   {6, 126, 456}, {7, 0, 955},
        {7, 1, 957},   {7, 11, 965},  {7, 12, 967},  {7, 24, 979},  {1, 66, 66},   {8, 54, 54},
    };
    for (const auto& c : cases) EXPECT_EQ(catalogue_list_index(c.category, c.i), c.index) << c.category << ":" << c.i;
    const int lengths[9] = {601, 67, 67, 247, 64, 64, 127, 25, 55};
    for (int c = 0; c < 9; c++) EXPECT_EQ(catalogue_table_length(c), lengths[c]);
    std::set<int> humlets;
    for (int i = 0; i < 127; i++) humlets.insert(catalogue_list_index(6, i));
    EXPECT_EQ(humlets.size(), 127u);
    EXPECT_EQ(*humlets.begin(), 364);
    EXPECT_EQ(*humlets.rbegin(), 490);
}

// What the player takes into the pockets is in the catalogue: the marks the pockets write are the
// bits the catalogue's lists read, for furniture, wallpaper, carpets, stationery and songs alike; a
// wrapped present is not marked until it is opened.
TEST_F(Catalogue, ItemsTakenIntoThePocketsAreInTheCatalogue) {
    const uint16_t chair = ftr_index_to_item(491, 0);
    const uint16_t taken[] = {chair, 0x2703, 0x2605, 0x20CA, 0x2A36};
    for (int slot = 0; slot < 5; slot++) player_pocket_set(player_current(), slot, taken[slot], 0);
    player_pocket_set(player_current(), 5, 0x2701, 1);
    catalogue_init(work.get());
    const auto& c = work->categories;
    ASSERT_EQ(c[3].count, 1);
    EXPECT_EQ(c[3].codes[0], chair);
    ASSERT_EQ(c[1].count, 1);
    EXPECT_EQ(c[1].codes[0], 0x2703);
    ASSERT_EQ(c[2].count, 1);
    EXPECT_EQ(c[2].codes[0], 0x2605);
    ASSERT_EQ(c[5].count, 1);
    EXPECT_EQ(c[5].codes[0], 0x20CA);
    ASSERT_EQ(c[8].count, 1);
    EXPECT_EQ(c[8].codes[0], 0x2A36);
}

TEST_F(Catalogue, ListsCountsAndCompleteStar) {
    mark(kPrFurnitureCatalog, list0[5][0]);
    mark(kPrFurnitureCatalog, list0[2][0]);
    mark(kPrFurnitureCatalog, 517); // clothing
    mark(kPrFurnitureCatalog, 491);
    mark(kPrCatalog7, 3);   // wallpaper 3
    mark(kPrCatalog0, 10);  // stationery 10
    mark(kPrCatalog10, 54); // song 54
    for (int i = 0; i < 25; i++) mark(kPrFurnitureCatalog, catalogue_list_index(7, i));
    catalogue_init(work.get());
    const auto& c = work->categories;
    EXPECT_EQ(c[0].count, 2);
    EXPECT_EQ(c[0].codes[0], ftr_index_to_item(list0[2][0], 0)); // catalogue order, not index order
    EXPECT_EQ(c[0].codes[1], ftr_index_to_item(list0[5][0], 0));
    EXPECT_EQ(c[3].count, 2);
    EXPECT_EQ(c[3].codes[0], ftr_index_to_item(491, 0));
    EXPECT_EQ(c[1].count, 1);
    EXPECT_EQ(c[1].codes[0], 0x2703);
    EXPECT_EQ(c[5].codes[0], 0x20CA);
    EXPECT_EQ(c[8].codes[0], 0x2A36);
    EXPECT_EQ(c[2].count, 0);
    EXPECT_EQ(c[7].count, 25);
    EXPECT_EQ(c[7].complete, 1);
    EXPECT_EQ(c[0].complete, 0);
    EXPECT_EQ(c[2].complete, 0);
    for (int k = 0; k < 9; k++) EXPECT_EQ(work->page_order[k], k);
    // The first furniture entry is shown in slot 0.
    EXPECT_EQ(work->models[0].kind, kShowFurniture);
    EXPECT_EQ(work->models[0].display_index, list0[2][0]);
    EXPECT_EQ(work->models[1].kind, kShowNothing);
    // Category 0 complete only with all 601 entries.
    for (int i = 0; i < list0_size; i++) mark(kPrFurnitureCatalog, list0[i][0]);
    catalogue_init(work.get());
    EXPECT_EQ(work->categories[0].count, 601);
    EXPECT_EQ(work->categories[0].complete, 1);
}

TEST_F(Catalogue, NoBitsStillOpens) {
    catalogue_init(work.get());
    for (const auto& c : work->categories) EXPECT_EQ(c.count, 0);
    EXPECT_EQ(work->models[0].kind, kShowNothing);
    EXPECT_EQ(catalogue_step_down(work.get(), false), 0);
    EXPECT_EQ(catalogue_to_last(work.get()), 0);
    EXPECT_EQ(catalogue_row_from_tabs(work.get(), 5), 0);
}

TEST_F(Catalogue, CursorAndScrollRules) {
    work->categories[0].count = 20;
    auto& c = work->categories[0];
    auto at = [&](int t, int cur) {
        c.top = static_cast<int16_t>(t);
        c.cursor = static_cast<int16_t>(cur);
        work->list_changed = 0;
    };
    struct Case {
        const char* move;
        int top, cursor, moved, top_after, cursor_after;
    } cases[] = {
        {"down", 0, 0, 1, 0, 1},    {"down", 0, 4, 1, 0, 5},        {"down", 0, 5, 1, 1, 5},
        {"down", 12, 5, 1, 13, 5},  {"down", 13, 5, 1, 13, 6},      {"down", 13, 6, 0, 13, 6},
        {"up", 0, 0, 0, 0, 0},      {"up", 0, 1, 1, 0, 0},          {"up", 5, 3, 1, 5, 2},
        {"up", 5, 1, 1, 4, 1},      {"up", 1, 0, 1, 0, 0},          {"up", 1, 1, 1, 0, 1},
        {"pgdown", 0, 2, 1, 7, 2},  {"pgdown", 7, 2, 1, 13, 6},     {"pgdown", 13, 6, 0, 13, 6},
        {"pgup", 9, 4, 1, 2, 4},    {"pgup", 6, 4, 1, 0, 0},        {"pgup", 0, 0, 0, 0, 0},
        {"first", 3, 2, 1, 0, 0},   {"first", 0, 0, 0, 0, 0},       {"last", 0, 0, 1, 13, 6},
        {"last", 13, 6, 0, 13, 6},  {"wheeldown", 12, 3, 1, 13, 3}, {"wheeldown", 13, 3, 0, 13, 3},
        {"wheelup", 0, 3, 0, 0, 3}, {"wheelup", 4, 3, 1, 3, 3},
    };
    for (const auto& k : cases) {
        at(k.top, k.cursor);
        const std::string m = k.move;
        int moved = m == "down"        ? catalogue_step_down(work.get(), false)
                    : m == "up"        ? catalogue_step_up(work.get(), false)
                    : m == "pgdown"    ? catalogue_step_down(work.get(), true)
                    : m == "pgup"      ? catalogue_step_up(work.get(), true)
                    : m == "first"     ? catalogue_to_first(work.get())
                    : m == "last"      ? catalogue_to_last(work.get())
                    : m == "wheeldown" ? catalogue_wheel(work.get(), 1)
                                       : catalogue_wheel(work.get(), -1);
        EXPECT_EQ(moved, k.moved) << m << " from " << k.top << "+" << k.cursor;
        EXPECT_EQ(c.top, k.top_after) << m << " from " << k.top << "+" << k.cursor;
        EXPECT_EQ(c.cursor, k.cursor_after) << m << " from " << k.top << "+" << k.cursor;
        EXPECT_EQ(work->list_changed, k.moved);
    }
    EXPECT_EQ(sounds(1), 2);
    // A short list: the last entry on row 3.
    c.count = 4;
    at(0, 0);
    catalogue_to_last(work.get());
    EXPECT_EQ(c.top, 0);
    EXPECT_EQ(c.cursor, 3);
    // Rows between the list and the tab column.
    EXPECT_EQ(catalogue_row_to_tabs(2), 2);
    EXPECT_EQ(catalogue_row_to_tabs(3), 4); // one lower
    EXPECT_EQ(catalogue_row_to_tabs(6), 7);
    EXPECT_EQ(catalogue_row_from_tabs(work.get(), 3), 3);
    EXPECT_EQ(catalogue_row_from_tabs(work.get(), 5), 3); // one less, then at most count - 1
    c.count = 20;
    EXPECT_EQ(catalogue_row_from_tabs(work.get(), 8), 6);
}

TEST_F(Catalogue, PageTurnReordersAtTheHalfWay) {
    MenuRuntimeFake menu;
    catalogue_init(work.get());
    work->categories[4].top = 9;
    work->categories[4].cursor = 3;
    EXPECT_EQ(catalogue_turn_to(&menu.manager, work.get(), 0), 0); // already on top
    EXPECT_EQ(catalogue_turn_to(&menu.manager, work.get(), 4), 1);
    EXPECT_EQ(work->turn_timer, 40);
    EXPECT_EQ(work->categories[4].top, 0);
    EXPECT_EQ(work->categories[4].cursor, 3);
    EXPECT_EQ(sounds(1052), 1);
    EXPECT_TRUE(menu.log.has("hand_notice(0)"));
    catalogue_turn_step(&menu.manager, work.get(), 19);
    EXPECT_EQ(work->turn_timer, 21);
    EXPECT_EQ(work->page_order[0], 0);
    EXPECT_NEAR(work->position_y, 100.0 * std::sin(21 * M_PI / 40), 1e-3);
    EXPECT_NEAR(menu.window(kSubmenuCatalogue)->position_y, work->position_y, 1e-6);
    catalogue_turn_step(&menu.manager, work.get(), 1);
    const uint8_t order[9] = {4, 0, 1, 2, 3, 5, 6, 7, 8};
    for (int k = 0; k < 9; k++) EXPECT_EQ(work->page_order[k], order[k]);
    EXPECT_NEAR(work->position_y, 100.0, 1e-3);
    catalogue_turn_step(&menu.manager, work.get(), 30);
    EXPECT_EQ(work->turn_timer, 0);
    EXPECT_EQ(work->position_y, 0.0f);
    EXPECT_TRUE(menu.log.has("hand_notice(1)"));
    // Back to 2: it moves to the front, the others keep their order behind it.
    catalogue_turn_to(&menu.manager, work.get(), 2);
    catalogue_turn_step(&menu.manager, work.get(), 40);
    const uint8_t again[9] = {2, 4, 0, 1, 3, 5, 6, 7, 8};
    for (int k = 0; k < 9; k++) EXPECT_EQ(work->page_order[k], again[k]);
}

TEST_F(Catalogue, BlinkTriangle) {
    std::vector<int> levels;
    for (int f = 0; f < 36; f++) {
        catalogue_blink_step(work.get(), 1.0f);
        levels.push_back(work->blink_level);
    }
    EXPECT_EQ(levels[0], 15);   // step 1
    EXPECT_EQ(levels[16], 255); // step 17
    EXPECT_EQ(levels[17], 240); // step 18: 17 x 255 / 18
    EXPECT_EQ(levels[33], 14);  // step 34
    EXPECT_EQ(levels[34], 0);   // step 0
    catalogue_blink_step(work.get(), 0.5f);
    EXPECT_EQ(work->blink_step, 1);
    catalogue_blink_step(work.get(), 0.5f);
    EXPECT_EQ(work->blink_step, 2);
}

class CataloguePrices : public Catalogue {
protected:
    void SetUp() override {
        Catalogue::SetUp();
        for (int i = 0; i < kFurniturePrices; i++) furniture[i] = static_cast<uint16_t>(10 * i + 5);
        goods_install_prices(furniture, kFurniturePrices);
        goods_install_category_prices(4, clothing, 4);
        goods_install_category_prices(2, umbrella_prices, 8);
        goods_install_category_prices(0, paper_prices, 16);
        goods_install_category_prices(7, wall_prices, 8);
        goods_install_category_prices(6, floor_prices, 8);
        GoodsKindLists k0{}, k1{}, k2{}, k3{}, k4{};
        k0.lists[18] = furniture_list;
        k1.lists[1] = paper_list;
        k2.lists[2] = clothing_list;
        k3.lists[0] = floor_list;
        k4.lists[0] = wall_list;
        goods_install_lists(0, k0);
        goods_install_lists(1, k1);
        goods_install_lists(2, k2);
        goods_install_lists(3, k3);
        goods_install_lists(4, k4);
    }
    uint16_t furniture[kFurniturePrices];
    uint16_t clothing[4] = {1234, 0, 0, 0};
    uint16_t umbrella_prices[8] = {0, 0, 0, 0, 777, 0, 0, 0};
    uint16_t paper_prices[16] = {0, 0, 0, 0, 0, 50, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    uint16_t wall_prices[8] = {0, 0, 0, 640, 0, 0, 0, 0};
    uint16_t floor_prices[8] = {0, 0, 0, 0, 0, 720, 0, 0};
    uint16_t furniture_list[3] = {static_cast<uint16_t>(0x1000 + 4 * 214), static_cast<uint16_t>(0x1000 + 4 * 366), 0};
    uint16_t paper_list[2] = {0x20C5, 0};
    uint16_t clothing_list[2] = {0x2400, 0};
    uint16_t floor_list[2] = {0x2605, 0};
    uint16_t wall_list[2] = {0x2703, 0};
};

TEST_F(CataloguePrices, EntryKindsAndPrices) {
    struct Case {
        uint16_t code;
        uint16_t kind;
        int32_t price;
        float scale, offset;
    } cases[] = {
        {0x1000 + 4 * 214, kShowFurniture, 2145, 0.90f, -3.0f},                    // sold in list (0, 18), class 0
        {0x1000 + 4 * 215, kShowFurniture, 0, 0.90f, -3.0f},                       // in no stock list
        {static_cast<uint16_t>(0x1000 + 4 * 9), kShowFurniture, 0, 0.90f, -13.0f}, // class 13
        {0x15B0 + 8, kShowFurniture, 0, 1.0f, -7.0f}, // humlet listed in a shop: still not for sale
        {0x17AC, kShowFurniture, 1234, 1.0f, -4.0f},  // by its catalogue code 0x2400
        {0x17B0, kShowFurniture, 0, 1.0f, -4.0f},     // catalogue code 0x2401 not stocked
        {0x1D08, kShowFurniture, 777, 1.0f, 0.0f},    // umbrella: always its price
        {0x1F04, kShowFurniture, 0, 0.5f, -40.0f},
        {0x1EEC, kShowFurniture, 0, 0.65f, 0.0f},
        {0x20C5, kShowStationery, 200, 0.28f, -93.0f}, // paper 5 of the fourth pack: 4 x 50
        {0x20C6, kShowStationery, 0, 0.28f, -93.0f},
        {0x2703, kShowWallpaper, 640, 0.54f, -90.0f},
        {0x2605, kShowCarpet, 720, 0.54f, -90.0f},
        {0x2A07, kShowMusic, 0, 0.55f, -90.0f},
        {0x2500, kShowNothing, 0, 0.0f, 0.0f},
    };
    uint8_t pictures[2][kCataloguePictureBytes + 64];
    for (const auto& c : cases) {
        std::memset(work.get(), 0, sizeof(catalogue_work));
        std::memset(pictures, 0xEE, sizeof pictures);
        work->models[0].picture = pictures[0];
        work->models[1].picture = pictures[1];
        work->categories[0].count = 1;
        work->categories[0].codes[0] = c.code;
        catalogue_show_entry(work.get(), 0);
        const catalogue_model& m = work->models[1];
        EXPECT_EQ(work->slot, 1);
        EXPECT_EQ(m.code, c.code);
        EXPECT_EQ(m.kind, c.kind) << std::hex << c.code;
        EXPECT_EQ(m.price, c.price) << std::hex << c.code;
        if (c.kind != kShowNothing) {
            EXPECT_FLOAT_EQ(m.scale, c.scale) << std::hex << c.code;
            EXPECT_FLOAT_EQ(m.flat_offset, c.offset) << std::hex << c.code;
        }
        // The picture stays inside its own buffer.
        EXPECT_EQ(pictures[1][kCataloguePictureBytes], 0xEE);
    }
    EXPECT_EQ(work->models[1].display_index, 0);
    std::memset(work.get(), 0, sizeof(catalogue_work));
    work->categories[0].count = 1;
    work->categories[0].codes[0] = 0x2A07;
    catalogue_show_entry(work.get(), 0);
    EXPECT_EQ(work->models[1].display_index, 7);
    EXPECT_EQ(work->models[1].countdown, 60);
}

TEST_F(CataloguePrices, ChoiceFillsTheFirstResultEntry) {
    MenuRuntimeFake menu;
    work->categories[0].count = 3;
    work->categories[0].codes[0] = 0x2A07;
    work->categories[0].codes[1] = 0x17AC;
    work->categories[0].codes[2] = 0x20C5;
    catalogue_show_entry(work.get(), 0);
    catalogue_choose(&menu.manager, work.get());
    EXPECT_EQ(menu.manager.handover_list[0].item, 0x2A07);
    EXPECT_EQ(menu.manager.handover_list[0].slot, 0); // songs are not for sale
    catalogue_step_down(work.get(), false);
    catalogue_show_entry(work.get(), 0);
    catalogue_choose(&menu.manager, work.get());
    EXPECT_EQ(menu.manager.handover_list[0].item, 0x2400);
    EXPECT_EQ(menu.manager.handover_list[0].slot, 1);
}

class CatalogueWindow : public Catalogue {
protected:
    void SetUp() override {
        Catalogue::SetUp();
        region.resize(256 * 1024);
        game_arena_init(region.data(), static_cast<uint32_t>(region.size()));
        scratch.resize(32 * 1024);
        menu.manager.scratch = scratch.data();
        menu.open(kSubmenuCatalogue, 0, 0);
    }
    void TearDown() override {
        game_arena_cleanup();
        Catalogue::TearDown();
    }
    std::vector<uint8_t> region, scratch;
    MenuRuntimeFake menu;
};

TEST_F(CatalogueWindow, OpensTakesScratchAndRunsTheListService) {
    mark(kPrFurnitureCatalog, list0[0][0]);
    const int32_t free_before = game_arena_free_total();
    catalogue_construct(&menu.manager);
    catalogue_work* w = catalogue_record(&menu.manager);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->models[0].picture, scratch.data());
    EXPECT_EQ(w->models[1].picture, scratch.data() + kCataloguePictureBytes);
    EXPECT_EQ(menu.manager.scratch, scratch.data() + kCatalogueScratchBytes);
    EXPECT_EQ(menu.window(kSubmenuCatalogue)->slide_flags, 1);
    menu.frame(); // slide ends
    menu.frame(); // first main frame: the list service opens
    EXPECT_TRUE(menu.log.has("list_open(14)"));
    EXPECT_FALSE(menu.log.has("list_frame"));
    menu.frame();
    EXPECT_TRUE(menu.log.has("list_frame"));
    catalogue_destruct(&menu.manager);
    EXPECT_EQ(catalogue_record(&menu.manager), nullptr);
    EXPECT_EQ(game_arena_free_total(), free_before);
}

TEST_F(CatalogueWindow, ListChangesAndTurnsShowEntries) {
    mark(kPrFurnitureCatalog, list0[0][0]);
    mark(kPrFurnitureCatalog, list0[1][0]);
    mark(kPrCatalog10, 4);
    catalogue_construct(&menu.manager);
    catalogue_work* w = catalogue_record(&menu.manager);
    menu.frame();
    menu.frame();
    EXPECT_EQ(w->slot, 0);
    // The list service moved the cursor: the other slot shows the new entry.
    catalogue_step_down(w, false);
    menu.frame();
    EXPECT_EQ(w->slot, 1);
    EXPECT_EQ(w->models[1].code, ftr_index_to_item(list0[1][0], 0));
    EXPECT_EQ(w->list_changed, 0);
    // A turn started by the list service in its frame shows the next category's entry in the
    // other slot on that frame; the frames of the turn do not run the list service.
    static int turn_request = -1, list_frames = 0;
    MenuRuntime table = menu_runtime();
    table.item_tag_list_frame = [](submenu_manager* m) {
        list_frames++;
        if (turn_request >= 0) catalogue_turn_to(m, catalogue_record(m), turn_request);
        turn_request = -1;
    };
    install_menu_runtime(table);
    turn_request = 8;
    menu.frame();
    EXPECT_EQ(w->slot, 0);
    EXPECT_EQ(w->models[0].kind, kShowMusic);
    EXPECT_EQ(w->models[0].display_index, 4);
    EXPECT_EQ(list_frames, 1);
    for (int f = 0; f < 40; f++) menu.frame();
    EXPECT_EQ(w->turn_timer, 0);
    EXPECT_EQ(w->page_order[0], 8);
    EXPECT_EQ(list_frames, 1);
    EXPECT_EQ(menu.window(kSubmenuCatalogue)->position_y, 0.0f);
}

// The window's draw puts the top page's pieces and the nine tabs on the windows' list, the top
// category's tab once and last, also while a page turns.
TEST_F(CatalogueWindow, TheDrawPutsThePageAndTheTabsOnTheWindowsList) {
    static GfxCommand page[1], icon[1], tabs[kCatalogueCategories][1];
    CatalogueGraphics g{};
    g.page = page;
    g.icon = icon;
    for (int k = 0; k < kCatalogueCategories; k++) g.tabs[k] = tabs[k];
    catalogue_set_graphics(&g);
    mark(kPrFurnitureCatalog, list0[0][0]);
    catalogue_construct(&menu.manager);
    catalogue_work* w = catalogue_record(&menu.manager);
    ASSERT_NE(w, nullptr);
    menu.frame();
    menu.frame();
    PlayShell shell;
    TwoEndArena* list = menu_list(shell.play());
    const auto drawn = [&] {
        shell.new_frame();
        auto* from = reinterpret_cast<const GfxCommand*>(list->head);
        menu.draw(shell.play());
        // The calls of the window's own graphics (the texts' and the tags' lists follow them).
        std::vector<uintptr_t> calls;
        const auto own = [&](uintptr_t p) {
            if (p == reinterpret_cast<uintptr_t>(page) || p == reinterpret_cast<uintptr_t>(icon)) return true;
            for (const auto& tab : tabs)
                if (p == reinterpret_cast<uintptr_t>(tab)) return true;
            return false;
        };
        for (auto* c = from; c < reinterpret_cast<const GfxCommand*>(list->head); ++c)
            if (c->w0 == kGfxCallList && own(c->ptr)) calls.push_back(c->ptr);
        return calls;
    };
    const auto as_ptr = [](const GfxCommand* p) { return reinterpret_cast<uintptr_t>(p); };
    for (const bool turning : {false, true}) {
        SCOPED_TRACE(turning);
        if (turning) ASSERT_EQ(catalogue_turn_to(&menu.manager, w, 8), 1);
        const std::vector<uintptr_t> calls = drawn();
        // During the turn both the page going down and the one coming up are drawn in full.
        EXPECT_EQ(std::count(calls.begin(), calls.end(), as_ptr(page)), turning ? 2 : 1);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), as_ptr(icon)), turning ? 2 : 1);
        for (int k = 0; k < kCatalogueCategories; k++)
            EXPECT_EQ(std::count(calls.begin(), calls.end(), as_ptr(tabs[k])), 1) << k;
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back(), as_ptr(tabs[w->next_category]));
    }
    catalogue_set_graphics(nullptr);
}

// A page turn from category 0 to 8 as the window draws it: the page coming in (8) moves up by the
// turn's offset E(t) = 100 sin(t pi / 40) and the page going out (0) down by it, both in full, the
// one underneath first; the seven pages behind show their frames moving down with the old page.
// Without a turn the top page alone is in full and the others show their frames, all unmoved.
TEST_F(CatalogueWindow, APageTurnDrawsThePageGoingDownAndTheNextComingUpInFull) {
    static GfxCommand page[1], frame[1], icon[1];
    static uint8_t icons[kCatalogueCategories][4];
    CatalogueGraphics g{};
    g.page = page;
    g.frame = frame;
    g.icon = icon;
    for (int k = 0; k < kCatalogueCategories; k++) g.icons[k] = icons[k];
    catalogue_set_graphics(&g);
    catalogue_construct(&menu.manager);
    catalogue_work* w = catalogue_record(&menu.manager);
    ASSERT_NE(w, nullptr);
    for (int f = 0; f < 4; f++) menu.frame();
    PlayShell shell;
    TwoEndArena* list = menu_list(shell.play());
    const auto y_of = [](const GfxCommand& load) {
        Matrix4f m{};
        mtx_fixed_to_float(reinterpret_cast<const Q64Mtx*>(load.ptr), &m);
        return m.m[3][1] / 16.0f;
    };
    ASSERT_EQ(catalogue_turn_to(&menu.manager, w, 8), 1);
    struct Case {
        int16_t timer;
        std::vector<int> full; // the pages drawn in full, in drawing order
    } cases[] = {{30, {8, 0}}, {15, {0, 8}}, {0, {8}}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.timer);
        for (int f = 0; f < 60 && w->turn_timer > k.timer; f++) menu.frame();
        ASSERT_EQ(w->turn_timer, k.timer);
        const float e = 100.0f * std::sin(static_cast<float>(k.timer) * 3.14159265f / 40.0f);
        shell.new_frame();
        auto* from = reinterpret_cast<const GfxCommand*>(list->head);
        menu.draw(shell.play());
        const std::vector<GfxCommand> cmds(from, reinterpret_cast<const GfxCommand*>(list->head));
        std::vector<int> full;
        int frames = 0;
        for (size_t i = 1; i + 1 < cmds.size(); ++i) {
            if (cmds[i].w0 != kGfxCallList || cmds[i - 1].w0 != kGfxLoadModelMatrix) continue;
            const auto* target = reinterpret_cast<const GfxCommand*>(cmds[i].ptr);
            if (target == frame) {
                ++frames;
                EXPECT_NEAR(y_of(cmds[i - 1]), -e, 0.1f) << "a page behind";
            }
            if (target != page) continue;
            int category = -1;
            for (int c = 0; c < kCatalogueCategories; c++)
                if (cmds[i + 1].ptr == reinterpret_cast<uintptr_t>(icons[c])) category = c;
            full.push_back(category);
            EXPECT_NEAR(y_of(cmds[i - 1]), category == 8 ? e : -e, 0.1f) << "page " << category;
        }
        EXPECT_EQ(full, k.full);
        EXPECT_EQ(frames, kCatalogueCategories - static_cast<int>(k.full.size()));
    }
    catalogue_set_graphics(nullptr);
}

// Both pages of a turn carry their texts, each moving with its page (E(30) = 100 sin(3 pi / 4)
// down for the page going out, up for the one coming in): the seven names 18 apart from
// 120 - (page y + 67) at page x + 120, the position "1" and the count at 120 - (page y - 61), and
// "Not for Sale" at 120 - (page y - 47). Two pages of sixteen-letter names fit the text list with
// the pages: every glyph is drawn and the list holds.
TEST_F(CatalogueWindow, APageTurnShowsTheTextsOfBothPagesMovingWithThem) {
    for (int i = 0; i < 30; i++) mark(kPrFurnitureCatalog, list0[i][0]);
    for (int i = 0; i < 55; i++) mark(kPrCatalog10, i);
    catalogue_construct(&menu.manager);
    catalogue_work* w = catalogue_record(&menu.manager);
    ASSERT_NE(w, nullptr);
    for (int f = 0; f < 4; f++) menu.frame();
    ASSERT_EQ(catalogue_turn_to(&menu.manager, w, 8), 1);
    for (int f = 0; f < 60 && w->turn_timer > 30; f++) menu.frame();
    ASSERT_EQ(w->turn_timer, 30);
    PlayShell shell;
    TwoEndArena* list = menu_list(shell.play());
    shell.new_frame();
    auto* from = reinterpret_cast<const GfxCommand*>(list->head);
    menu.texts.clear();
    menu.draw(shell.play());
    EXPECT_EQ(two_end_arena_overflowed(list), 0);
    const float e = 100.0f * std::sin(3.0f * 3.14159265f / 4.0f);
    const float x = menu.window(kSubmenuCatalogue)->position_x;
    const auto drawn_at = [&](const std::string& text, float tx, float ty) {
        for (const auto& t : menu.texts_of(text))
            if (std::fabs(t.x - tx) < 0.01f && std::fabs(t.y - ty) < 0.01f) return true;
        return false;
    };
    struct Page {
        int category;
        float y;
        const char* count;
    } pages[] = {{0, -e, "30"}, {8, e, "55"}};
    size_t letters = 0;
    for (const Page& p : pages) {
        SCOPED_TRACE(p.category);
        const catalogue_category& c = w->categories[p.category];
        for (int row = 0; row < kCatalogueRows; row++)
            EXPECT_TRUE(drawn_at(std::string(reinterpret_cast<const char*>(c.names[row]), 16), x + 120.0f,
                                 120.0f - (p.y + 67.0f) + 18.0f * row))
                << row;
        EXPECT_TRUE(drawn_at(p.count, x + 198.0f, 120.0f - (p.y - 61.0f)));
        EXPECT_TRUE(drawn_at("Not for Sale", x + 48.0f, 120.0f - (p.y - 47.0f)));
    }
    for (const auto& t : menu.texts) letters += t.text.size();
    EXPECT_EQ(menu.texts.size(), 2u * (kCatalogueRows + 3));
    size_t quads = 0;
    for (auto* c = from; c < reinterpret_cast<const GfxCommand*>(list->head); ++c)
        if (c->w0 == 0x01004008u) ++quads;
    EXPECT_EQ(quads, letters);
}

// The shown entry as the window draws it: the first furniture entry (display class 0: scale 0.9,
// lifted -3) turning in the model view, standing 20 units before the side it faces; a song as the
// record sleeve; a wallpaper as its wall picture from the slot's buffer.
TEST_F(CatalogueWindow, TheDrawShowsTheEntrysModelOrPicture) {
    static GfxCommand body[1] = {{kGfxEndList, 1, 0}}, legs[1] = {{kGfxEndList, 2, 0}};
    static const GfxCommand* model_lists[2] = {body, legs};
    static catalogue_furniture_profile profile{nullptr, 0, 0, model_lists, 2};
    catalogue_set_profile_lookup([](int32_t) -> const catalogue_furniture_profile* { return &profile; });
    static GfxCommand sleeve[1] = {{kGfxEndList, 3, 0}}, wall[1] = {{kGfxEndList, 4, 0}};
    menu_asset_register("assets/clg_music_v.bin", sleeve);
    menu_asset_register("assets/mCL_rom_myhome1_wall_v.bin", wall);
    mark(kPrFurnitureCatalog, list0[0][0]);
    mark(kPrCatalog10, 4);
    mark(kPrCatalog7, 2);
    catalogue_construct(&menu.manager);
    catalogue_work* w = catalogue_record(&menu.manager);
    ASSERT_NE(w, nullptr);
    // The list service turns the pages when asked.
    static int turn_request = -1;
    MenuRuntime table = menu_runtime();
    table.item_tag_list_frame = [](submenu_manager* m) {
        if (turn_request >= 0) catalogue_turn_to(m, catalogue_record(m), turn_request);
        turn_request = -1;
    };
    install_menu_runtime(table);
    const auto turn_to = [&](int category) {
        turn_request = category;
        for (int f = 0; f < 45; f++) menu.frame();
    };
    for (int f = 0; f < 4; f++) menu.frame();
    PlayShell shell;
    TwoEndArena* list = menu_list(shell.play());
    const auto drawn = [&] {
        shell.new_frame();
        auto* from = reinterpret_cast<const GfxCommand*>(list->head);
        menu.log.clear();
        menu.draw(shell.play());
        return std::vector<GfxCommand>(from, reinterpret_cast<const GfxCommand*>(list->head));
    };
    const auto call_at = [](const std::vector<GfxCommand>& cmds, const GfxCommand* target) {
        for (size_t i = 0; i < cmds.size(); ++i)
            if (cmds[i].w0 == kGfxCallList && reinterpret_cast<const GfxCommand*>(cmds[i].ptr) == target)
                return static_cast<int>(i);
        return -1;
    };
    auto cmds = drawn();
    const int at = call_at(cmds, body);
    ASSERT_GT(at, 0);
    EXPECT_EQ(call_at(cmds, legs), at + 1);
    ASSERT_EQ(cmds[at - 1].w0, kGfxLoadModelMatrix);
    Matrix4f m{};
    mtx_fixed_to_float(reinterpret_cast<const Q64Mtx*>(cmds[at - 1].ptr), &m);
    EXPECT_NEAR(m.m[3][0], 0.0f, 0.01f);
    EXPECT_NEAR(m.m[3][1], -3.0f, 0.01f);
    EXPECT_NEAR(m.m[3][2], -20.0f, 0.01f);
    EXPECT_NEAR(std::sqrt(m.m[0][0] * m.m[0][0] + m.m[0][2] * m.m[0][2]), 0.9f, 0.01f);
    EXPECT_NEAR(m.m[1][1], 0.9f, 0.01f);
    // Turned by 1.25 degrees a frame since it was shown.
    EXPECT_GT(std::fabs(m.m[0][2]), 0.001f);
    EXPECT_TRUE(menu.log.has("set_view(0)"));
    // Lit from the view's eye at (0, 330 sin 0x900 + 25, 330 cos 0x900) = (0, 97.29, 321.99): the
    // first light loaded before the model points along it.
    const GfxCommand* light = nullptr;
    for (int i = 0; i < at; ++i)
        if (cmds[i].w0 == 0xDC08060Au) light = &cmds[i];
    ASSERT_NE(light, nullptr);
    const auto* entry = reinterpret_cast<const int8_t*>(light->ptr);
    EXPECT_EQ(entry[8], 0);
    EXPECT_GT(entry[10], 0);
    EXPECT_NEAR(std::atan2(static_cast<double>(entry[9]), static_cast<double>(entry[10])), std::atan2(97.29, 321.99),
                0.01);
    // Turning to the songs: the sleeve; to the wallpapers: the wall on the slot's picture.
    turn_to(8);
    ASSERT_EQ(w->page_order[0], 8);
    cmds = drawn();
    EXPECT_GE(call_at(cmds, sleeve), 0);
    EXPECT_LT(call_at(cmds, body), 0);
    turn_to(1);
    ASSERT_EQ(w->page_order[0], 1);
    ASSERT_EQ(w->models[w->slot].kind, kShowWallpaper);
    cmds = drawn();
    const int wall_at = call_at(cmds, wall);
    ASSERT_GE(wall_at, 2);
    EXPECT_EQ(cmds[wall_at - 2].ptr, reinterpret_cast<uintptr_t>(w->models[w->slot].picture));
    catalogue_set_profile_lookup(nullptr);
    menu_assets_clear();
}

// A furniture model with a skeleton loops its animation at half a frame a step from its first
// frame; at each end it holds the end pose while the countdown of 15 runs out, then plays the
// other way. The synthetic animation turns the second joint 10 degrees a frame over frames 1-5.
TEST_F(CatalogueWindow, AFurnituresSkeletonPlaysBackAndForthWithAPauseAtEachEnd) {
    static GfxCommand base[1] = {{kGfxEndList, 1, 0}}, lid[1] = {{kGfxEndList, 2, 0}};
    static const SkeletonJoint joints[2] = {{base, 1, 0, 0, 0, 0}, {lid, 0, 0, 0, 40, 0}};
    static const Skeleton skeleton{2, 0, joints};
    static const uint8_t flags[2] = {0, 0x01}; // the second joint's z rotation keyed
    static const AnimKey keys[2] = {{1, 0, 3000}, {5, 400, 3000}};
    static const int16_t counts[1] = {2};
    static const int16_t constants[8] = {};
    static const KeyAnimation animation{flags, keys, counts, constants, 0, 5};
    static catalogue_furniture_profile profile{nullptr, 0, 0, nullptr, 0, &skeleton, &animation};
    catalogue_set_profile_lookup([](int32_t) -> const catalogue_furniture_profile* { return &profile; });
    mark(kPrFurnitureCatalog, list0[0][0]);
    catalogue_construct(&menu.manager);
    ASSERT_NE(catalogue_record(&menu.manager), nullptr);
    PlayShell shell;
    TwoEndArena* list = menu_list(shell.play());
    // The second joint's turn against the first, as this frame's draw places them.
    const auto lid_degrees = [&]() -> float {
        shell.new_frame();
        auto* from = reinterpret_cast<const GfxCommand*>(list->head);
        menu.draw(shell.play());
        const std::vector<GfxCommand> cmds(from, reinterpret_cast<const GfxCommand*>(list->head));
        const Q64Mtx* placed[2] = {};
        for (size_t i = 1; i < cmds.size(); ++i) {
            const auto* target = reinterpret_cast<const GfxCommand*>(cmds[i].ptr);
            if (cmds[i].w0 != kGfxCallList || cmds[i - 1].w0 != kGfxLoadModelMatrix) continue;
            if (target == base || target == lid)
                placed[target == lid] = reinterpret_cast<const Q64Mtx*>(cmds[i - 1].ptr);
        }
        if (placed[0] == nullptr || placed[1] == nullptr) return -1.0f;
        Matrix4f a{}, b{};
        mtx_fixed_to_float(placed[0], &a);
        mtx_fixed_to_float(placed[1], &b);
        const float dot = a.m[0][0] * b.m[0][0] + a.m[0][1] * b.m[0][1] + a.m[0][2] * b.m[0][2];
        const float len = a.m[0][0] * a.m[0][0] + a.m[0][1] * a.m[0][1] + a.m[0][2] * a.m[0][2];
        return std::acos(std::clamp(dot / len, -1.0f, 1.0f)) * 180.0f / static_cast<float>(M_PI);
    };
    // Runs of equal angles: {degrees, frames}.
    std::vector<std::pair<int, int>> runs;
    for (int f = 0; f < 90; f++) {
        menu.frame();
        const float d = lid_degrees();
        ASSERT_GE(d, 0.0f) << "both joints drawn, frame " << f;
        const int rounded = static_cast<int>(std::lround(d));
        EXPECT_NEAR(d, rounded, 0.3f);
        if (!runs.empty() && runs.back().first == rounded)
            ++runs.back().second;
        else
            runs.push_back({rounded, 1});
    }
    // Held at frame 1 while sliding in, then up by 5 to 40, held, down by 5 to 0, held, up again.
    const std::vector<int> path = {0, 5, 10, 15, 20, 25, 30, 35, 40, 35, 30, 25, 20, 15, 10, 5, 0, 5};
    ASSERT_GE(runs.size(), path.size());
    for (size_t i = 0; i < path.size(); i++) {
        SCOPED_TRACE("run " + std::to_string(i));
        EXPECT_EQ(runs[i].first, path[i]);
        if (i > 0 && path[i] % 40 != 0) EXPECT_EQ(runs[i].second, 1) << "one step a frame";
        if (i == 8 || i == 16) {
            EXPECT_GE(runs[i].second, 15) << "the pause at the end";
            EXPECT_LE(runs[i].second, 17) << "the pause at the end";
        }
    }
    catalogue_set_profile_lookup(nullptr);
}

TEST_F(Catalogue, ModelsTurnAndTheSleeveSways) {
    work->models[0].kind = kShowFurniture;
    work->models[0].rotation = 359.0f;
    work->models[1].kind = kShowMusic;
    work->models[1].countdown = 60;
    catalogue_animate(work.get(), 1, 1.0f);
    EXPECT_FLOAT_EQ(work->models[0].rotation, 0.25f);
    EXPECT_EQ(work->models[1].countdown, 59);
    // 6 x sin(59 x 1092 / 65536 turns) - 90 and 6 x sin(59 x 546 / 65536 turns).
    EXPECT_NEAR(work->models[1].flat_offset, 6.0 * std::sin(59.0 * 1092.0 * 2.0 * M_PI / 65536.0) - 90.0, 1e-3);
    EXPECT_NEAR(work->models[1].x, 6.0 * std::sin(59.0 * 546.0 * 2.0 * M_PI / 65536.0), 1e-3);
    catalogue_animate(work.get(), 2, 2.0f);
    EXPECT_FLOAT_EQ(work->models[0].rotation, 2.75f);
    EXPECT_EQ(work->models[1].countdown, 57);
}

TEST_F(CatalogueWindow, WithoutMemoryItClosesAtOnce) {
    for (int variant = 0; variant < 2; variant++) {
        menu.log.clear();
        menu.open(kSubmenuCatalogue, 0, 0);
        if (variant == 0)
            menu.manager.scratch = nullptr;
        else {
            menu.manager.scratch = scratch.data();
            game_arena_cleanup(); // no arena
        }
        catalogue_construct(&menu.manager);
        EXPECT_EQ(catalogue_record(&menu.manager), nullptr);
        EXPECT_EQ(menu.window(kSubmenuCatalogue)->state, 4);
        menu.frame();
        EXPECT_TRUE(menu.log.has("open_window(20)"));
        EXPECT_FALSE(menu.log.has("list_open(14)"));
        menu.draw(nullptr);
        EXPECT_FALSE(menu.log.has("list_draw"));
    }
}

TEST(CataloguePriceText, NotForSaleOrPriceEndingAtItsEdge) {
    struct Case {
        int32_t price;
        const char* text;
    } cases[] = {{0, "Not for Sale"}, {1200, "1,200"}, {980, "980"}, {99999, "99,999"}, {5, "5"}};
    for (const auto& c : cases) {
        uint8_t text[12];
        float left = 0.0f;
        const int32_t n = catalogue_price_text(c.price, 10.0f, text, &left);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(text), static_cast<size_t>(n)), c.text) << c.price;
        if (c.price == 0)
            EXPECT_FLOAT_EQ(left, 58.0f);
        else
            EXPECT_FLOAT_EQ(left + 0.875f * static_cast<float>(font_text_width(text, n, 1)), 96.5f) << c.price;
    }
}

TEST_F(Catalogue, PageMarksArrowsStarAndTabs) {
    static GfxCommand lists[40][1];
    static uint8_t icons[9][4];
    CatalogueGraphics g{};
    g.page = lists[0];
    for (int k = 0; k < 9; k++) g.icons[k] = icons[k];
    g.icon = lists[1];
    for (int r = 0; r < 7; r++) g.row_marks[r] = lists[2 + r];
    g.price_mark = lists[9];
    g.highlight = lists[10];
    g.up_arrow = lists[11];
    g.down_arrow = lists[12];
    g.star = lists[13];
    for (int k = 0; k < 9; k++) g.tabs[k] = lists[14 + k];
    catalogue_set_graphics(&g);
    auto draw = [&] {
        std::vector<GfxCommand> cmds(kCatalogueCommands);
        GfxCommand* c = cmds.data();
        catalogue_draw_commands(work.get(), &c);
        cmds.resize(static_cast<size_t>(c - cmds.data()));
        return cmds;
    };
    auto index_of = [](const std::vector<GfxCommand>& cmds, const void* p) -> int {
        for (size_t i = 0; i < cmds.size(); i++)
            if (cmds[i].ptr == reinterpret_cast<uintptr_t>(p)) return static_cast<int>(i);
        return -1;
    };
    for (int k = 0; k < 9; k++) work->page_order[k] = static_cast<uint8_t>(k);
    work->page_order[0] = 4;
    work->page_order[4] = 0;
    work->next_category = 4;
    auto& cat = work->categories[4];
    cat.count = 20;
    cat.top = 3;
    cat.cursor = 2;
    cat.complete = 0;
    work->blink_level = 100;
    work->models[0].price = 0;
    auto cmds = draw();
    EXPECT_EQ(cmds[index_of(cmds, icons[4]) + 1].ptr, reinterpret_cast<uintptr_t>(lists[1]));
    EXPECT_EQ(cmds[index_of(cmds, lists[2 + 2]) - 1].w1, 0xCD0000FFu);
    EXPECT_EQ(cmds[index_of(cmds, lists[2 + 3]) - 1].w1, 0x0A0A32FFu);
    EXPECT_EQ(cmds[index_of(cmds, lists[10]) - 1].w1, 0x0032FF64u);
    EXPECT_GE(index_of(cmds, lists[11]), 0);
    EXPECT_GE(index_of(cmds, lists[12]), 0);
    EXPECT_EQ(index_of(cmds, lists[13]), -1);
    EXPECT_EQ(index_of(cmds, lists[9]), -1);
    // The next category's tab comes last in its highlight.
    EXPECT_EQ(cmds.back().ptr, reinterpret_cast<uintptr_t>(lists[14 + 4]));
    EXPECT_EQ(cmds[cmds.size() - 3].w1, 0x9191CDFFu);
    EXPECT_EQ(cmds[cmds.size() - 2].w1, 0x32327DFFu);
    EXPECT_EQ(std::count_if(cmds.begin(), cmds.end(),
                            [&](const GfxCommand& c) { return c.ptr == reinterpret_cast<uintptr_t>(lists[14 + 4]); }),
              1);
    // At the top of a complete list of 7 with a price: no arrows, the star and the price mark.
    cat.count = 7;
    cat.top = 0;
    cat.complete = 1;
    work->models[0].price = 300;
    cmds = draw();
    EXPECT_EQ(index_of(cmds, lists[11]), -1);
    EXPECT_EQ(index_of(cmds, lists[12]), -1);
    EXPECT_GE(index_of(cmds, lists[13]), 0);
    EXPECT_GE(index_of(cmds, lists[9]), 0);
    catalogue_set_graphics(nullptr);
}

TEST_F(Catalogue, FurnitureStandsOnTheSideItFaces) {
    static int setups = 0;
    static catalogue_furniture_profile profiles[4];
    for (int d = 0; d < 4; d++) profiles[d] = {[](int32_t) { setups++; }, d, d == 2 ? 3 : 0};
    catalogue_set_profile_lookup([](int32_t index) -> const catalogue_furniture_profile* {
        return index >= 100 && index < 104 ? &profiles[index - 100] : nullptr;
    });
    const float expected[5][2] = {{0, -20}, {20, 0}, {0, 20}, {-20, 0}, {0, -20}};
    for (int d = 0; d < 5; d++) {
        catalogue_model m{};
        catalogue_prepare_furniture(&m, ftr_index_to_item(100 + d, 0));
        EXPECT_FLOAT_EQ(m.x, expected[d][0]) << d;
        EXPECT_FLOAT_EQ(m.z, expected[d][1]) << d;
        EXPECT_EQ(m.countdown, 15);
    }
    EXPECT_EQ(setups, 4);
    // A texture animation of 3 frames runs round.
    std::memset(work.get(), 0, sizeof(catalogue_work));
    catalogue_prepare_furniture(&work->models[0], ftr_index_to_item(102, 0));
    for (int f = 0; f < 4; f++) catalogue_animate(work.get(), 1, 1.0f);
    EXPECT_EQ(work->models[0].texanim_frame, 1);
    catalogue_set_profile_lookup(nullptr);
}

TEST_F(Catalogue, TheDataFileGivesTheCategoryZeroListAndThePage) {
    // Two entries, furniture 700 of display class 5 and 701 of class 0, and the page's list.
    std::string text = "orvelan-game-data 1\n"
                       "record page GfxCommand 2\n  0xE0000000 0xCA7 -  0xDF000000 0 -\nend\n"
                       "table catalogue_category0_list 0 4\n  700 5 701 0\nend\n"
                       "table catalogue_category0_count\n  2\nend\n"
                       "table catalogue_graphics\n  @page";
    for (int i = 1; i < 1 + 9 + 1 + 7 + 5 + 9 + 1; i++) text += " -";
    text += "\nend\n";
    float scale = 0, offset = 0;
    {
        orv::game_test::GameDataFile game_data(text);
        ASSERT_TRUE(game_data.applied());
        catalogue_display_class(700, &scale, &offset);
        EXPECT_FLOAT_EQ(scale, 0.82f);
        EXPECT_FLOAT_EQ(offset, -9.0f);
        catalogue_display_class(12, &scale, &offset); // not in the file's list: class 0
        EXPECT_FLOAT_EQ(scale, 0.90f);
        EXPECT_FLOAT_EQ(offset, -3.0f);
        std::vector<GfxCommand> cmds(kCatalogueCommands);
        GfxCommand* c = cmds.data();
        catalogue_draw_commands(work.get(), &c);
        ASSERT_GT(c - cmds.data(), 0);
        ASSERT_EQ(cmds[0].w0, kGfxCallList);
        EXPECT_EQ(reinterpret_cast<const GfxCommand*>(cmds[0].ptr)->w1, 0xCA7u);
    }
    // Taken back: the known first rows again (furniture 12 of class 13).
    catalogue_display_class(12, &scale, &offset);
    EXPECT_FLOAT_EQ(scale, 0.90f);
    EXPECT_FLOAT_EQ(offset, -13.0f);
    catalogue_display_class(700, &scale, &offset);
    EXPECT_FLOAT_EQ(offset, -3.0f);
}

// The catalogue over the program's overlay, item tags and hand.
class CatalogueOverlay : public SubmenuTest {
protected:
    void SetUp() override {
        SubmenuTest::SetUp();
        region_.assign(256 * 1024, 0);
        game_arena_init(region_.data(), static_cast<uint32_t>(region_.size()));
        rig->use_program_tag_menus();
    }
    void TearDown() override {
        SubmenuTest::TearDown();
        game_arena_cleanup();
    }

private:
    std::vector<uint8_t> region_;
};

// A on the tab of the category already on top turns no page and keeps the hand in play: back on
// the list the hand comes to the cursor's line (it used to stay over the tab, out of the overlay).
TEST_F(CatalogueOverlay, TheTopCategorysTabKeepsTheHand) {
    ASSERT_TRUE(rig->open(kSubmenuCatalogue, 0, 0));
    rig->frames(40);
    const item_tag_work* work = item_tag_record(&manager());
    ASSERT_NE(work, nullptr);
    ASSERT_EQ(work->tags[0].grid, kGridCatalogueList);
    rig->frame(kPadRight);
    rig->frames(30);
    ASSERT_EQ(work->tags[0].grid, kGridCatalogueTabs);
    ASSERT_EQ(item_tag_cell_index(&work->tags[0]), 0);
    fakes.log.clear();
    rig->frame(kPadA);
    rig->frames(30);
    EXPECT_EQ(sounds(1052), 0);
    EXPECT_EQ(catalogue_record(&manager())->turn_timer, 0);
    rig->frame(kPadLeft);
    rig->frames(40);
    ASSERT_EQ(work->tags[0].grid, kGridCatalogueList);
    float x = 0.0f, y = 0.0f;
    item_tag_cell_position_in(&manager(), kGridCatalogueList, item_tag_cell_index(&work->tags[0]), &x, &y);
    const hand_window* hand = hand_record(&manager());
    EXPECT_NEAR(hand->x, x, 0.1f);
    EXPECT_NEAR(hand->y, y, 0.1f);
}

} // namespace
