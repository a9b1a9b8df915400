// The tag grids: cell positions, the cursor's neighbours in the pocket window and the other
// windows, the grids open to the cursor, the catalogue list's jumps and the page switches of R.
#include "game/game_arena.h"
#include "game/m_catalogue_window.h"
#include "game/m_hand_window.h"
#include "game/m_item_tag.h"
#include "game/m_pocket_window.h"
#include "game/m_submenu.h"
#include "game/svc_menus.h"
#include "game/menu_player.h"
#include "game/player_records.h"
#include "menu_window_fixture.h"
#include "port/save/home_town.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace orv::game_test;

class TagGrids : public SubmenuTest {
protected:
    void SetUp() override {
        SubmenuTest::SetUp();
        for (int32_t n = 0; n < kPockets; ++n) menu_pocket_write(n, 0x2000, 0);
        ASSERT_TRUE(rig->open(kSubmenuPocket, 0, 0));
        ASSERT_TRUE(rig->settle());
    }
    item_tag& label() { return item_tag_record(&manager())->tags[0]; }
    hand_window* hand() { return hand_record(&manager()); }
    void hold(uint16_t item, uint32_t condition = 0) {
        hand()->held_item = item;
        hand()->held_condition = condition;
        hand()->hand_anim = hand()->hand_anim_request = item != 0 ? kHandClosed : kHandOpenIdle;
    }
    // One cursor step from (grid, column, row) in the direction, in the window of that kind.
    void step(int32_t kind, int32_t grid, int32_t column, int32_t row, int32_t direction) {
        label().grid = grid;
        label().column = column;
        label().row = row;
        manager().overlay->repeat_buttons = direction;
        item_tag_move_cursor(&manager(), rig->window(kind), &label());
    }
};

TEST_F(TagGrids, CellPositionsComeFromTheGridTables) {
    struct Case {
        int32_t grid, cell;
        float x, y;
    };
    for (const Case c :
         {Case{kGridPocketItems, 0, -77, -10}, Case{kGridPocketItems, 14, 19, -58}, Case{kGridLetters, 9, 79, -58},
          Case{kGridCollection, 39, 81, -54}, Case{kGridMusic, 54, 100, -55}, Case{kGridStoredDesigns, 11, 64, -43},
          Case{kGridDesignTabs, 7, 102, -47}, Case{kGridLinkSingle, 0, -45, -10}}) {
        float x, y;
        item_tag_cell_position_in(&manager(), c.grid, c.cell, &x, &y);
        EXPECT_EQ(x, c.x) << c.grid << "/" << c.cell;
        EXPECT_EQ(y, c.y) << c.grid << "/" << c.cell;
    }
    EXPECT_EQ(item_tag_cell_index(&label()), 0);
    // The pocket opened for the letter storage moves its letters 155 to the left.
    rig->window(kSubmenuPocket)->arg_a = 14;
    float x, y;
    item_tag_cell_position_in(&manager(), kGridLetters, 0, &x, &y);
    EXPECT_EQ(x, 55.0f - 155.0f);
}

TEST_F(TagGrids, ThePocketWindowsNeighbours) {
    struct Case {
        const char* name;
        int32_t grid, column, row, direction;
        uint16_t held;
        uint32_t condition;
        int32_t to_grid, to_column, to_row;
        int16_t side;
    };
    constexpr int32_t L = kMenuLeft, R = kMenuRight, D = kMenuDown, U = kMenuUp;
    const Case cases[] = {
        {"left of column 0, empty hand", 0, 0, 1, L, 0, 0, kGridDesignTab, 0, 0, -1},
        {"left of column 0, holding", 0, 0, 1, L, 0x2000, 0, 0, 0, 1, -1},
        {"inside the grid", 0, 2, 1, L, 0, 0, 0, 1, 1, -1},
        {"right of column 4", 0, 4, 1, R, 0, 0, kGridLetters, 0, 3, -1},
        {"down from column 4, empty hand", 0, 4, 2, D, 0, 0, 0, 4, 2, -1},
        {"down from column 4 with clothes", 0, 4, 2, D, 0x2400, 0, kGridBelowPockets, 0, 0, -1},
        {"down from column 3", 0, 3, 2, D, 0x2400, 0, 0, 3, 2, -1},
        {"up from column 2", 0, 2, 0, U, 0, 0, kGridWallet, 0, 0, -1},
        {"up from column 1", 0, 1, 0, U, 0, 0, kGridTool, 0, 0, -1},
        {"up from column 1 with money", 0, 1, 0, U, 0x2101, 0, kGridWallet, 0, 0, -1},
        {"up from column 3 with a tool", 0, 3, 0, U, 0x2200, 0, kGridTool, 0, 0, -1},
        {"up from column 3 with a wrapped tool", 0, 3, 0, U, 0x2200, 1, 0, 3, 0, -1},
        {"letters left from row 3", 1, 0, 3, L, 0, 0, 0, 4, 1, -1},
        {"letters left from row 0", 1, 0, 0, L, 0, 0, kGridWallet, 0, 0, -1},
        {"letters left from row 0 with an item", 1, 0, 0, L, 0x2000, 0, 0, 4, 0, -1},
        {"letters right", 1, 1, 2, R, 0, 0, kGridPageTabs, 0, 1, -1},
        {"letters right, holding", 1, 1, 2, R, 0x2000, 0, 1, 1, 2, -1},
        {"wallet right", 2, 0, 0, R, 0, 0, kGridLetters, 0, 1, -1},
        {"wallet down", 2, 0, 0, D, 0, 0, 0, 4, 0, -1},
        {"wallet left", 2, 0, 0, L, 0, 0, kGridTool, 0, 0, -1},
        {"tool right", 3, 0, 0, R, 0, 0, kGridWallet, 0, 0, -1},
        {"tool down", 3, 0, 0, D, 0, 0, 0, 0, 0, -1},
        {"tool left", 3, 0, 0, L, 0, 0, kGridDesignTab, 0, 0, -1},
        {"below the pockets up", 4, 0, 0, U, 0x2400, 0, 0, 4, 2, -1},
        {"page tabs left", 8, 0, 2, L, 0, 0, kGridLetters, 1, 3, -1},
        {"page tabs right", 8, 0, 1, R, 0, 0, kGridDesignTab, 0, 0, kHandLeaveRight},
        {"design tab left", 19, 0, 0, L, 0, 0, kGridPageTabs, 0, 1, kHandLeaveLeft},
        {"design tab right", 19, 0, 0, R, 0, 0, 0, 0, 0, -1},
    };
    for (const Case& c : cases) {
        hold(c.held, c.condition);
        hand()->hand_side = -1;
        step(kSubmenuPocket, c.grid, c.column, c.row, c.direction);
        EXPECT_EQ(label().grid, c.to_grid) << c.name;
        EXPECT_EQ(label().column, c.to_column) << c.name;
        EXPECT_EQ(label().row, c.to_row) << c.name;
        EXPECT_EQ(hand()->hand_side, c.side) << c.name;
    }
    // On the fish page the tabs lead to the collection grid and back.
    hold(0);
    pocket_record(&manager())->page_front = kPageFish;
    step(kSubmenuPocket, kGridPageTabs, 0, 2, L);
    EXPECT_EQ(label().grid, kGridCollection);
    EXPECT_EQ(label().column, 7);
    EXPECT_EQ(label().row, 4);
    step(kSubmenuPocket, kGridCollection, 0, 3, L);
    EXPECT_EQ(label().grid, kGridPageTabs);
    EXPECT_EQ(label().row, 2);
    EXPECT_EQ(hand()->hand_side, kHandLeaveLeft);
}

TEST_F(TagGrids, TheOtherWindowsNeighbours) {
    struct Case {
        const char* name;
        int32_t kind, grid, column, row, direction;
        uint16_t held;
        int32_t to_grid, to_column, to_row;
    };
    constexpr int32_t L = kMenuLeft, R = kMenuRight, D = kMenuDown, U = kMenuUp;
    const Case cases[] = {
        {"mailbox to the mail", kSubmenuMailbox, kGridLetters, 0, 2, L, 0, kGridMailbox, 1, 2},
        {"mailbox with a held item", kSubmenuMailbox, kGridLetters, 0, 2, L, 0x2000, kGridLetters, 0, 2},
        {"mailbox back", kSubmenuMailbox, kGridMailbox, 1, 3, R, 0, kGridLetters, 0, 3},
        {"stall down", kSubmenuStall, kGridStall, 3, 0, D, 0, kGridPocketItems, 4, 0},
        {"stall up", kSubmenuStall, kGridPocketItems, 1, 0, U, 0, kGridStall, 0, 0},
        {"storage tabs left", kSubmenuLetterStorage, kGridStorageTabs, 0, 6, L, 0, kGridStorageLetters, 3, 3},
        {"storage tabs left 7", kSubmenuLetterStorage, kGridStorageTabs, 0, 7, L, 0, kGridStorageLetters, 3, 4},
        {"storage right to the tabs", kSubmenuLetterStorage, kGridStorageLetters, 3, 2, R, 0, kGridStorageTabs, 0, 4},
        {"storage up to the name", kSubmenuLetterStorage, kGridStorageLetters, 2, 0, U, 0, kGridStoragePageName, 0, 0},
        {"storage name down", kSubmenuLetterStorage, kGridStoragePageName, 0, 0, D, 0, kGridStorageLetters, 0, 0},
        {"letters to the storage", kSubmenuLetterStorage, kGridLetters, 1, 4, R, 0, kGridStorageLetters, 0, 4},
        {"design storage up, empty hand", kSubmenuDesignStorage, kGridStoredDesigns, 1, 0, U, 0, kGridDesignPageName, 0,
         0},
        {"design storage up, holding", kSubmenuDesignStorage, kGridStoredDesigns, 1, 0, U, 0xFE40, kGridStoredDesigns,
         1, 0},
        {"design tabs left", kSubmenuDesignStorage, kGridDesignTabs, 0, 5, L, 0, kGridStoredDesigns, 2, 2},
        {"stored designs right", kSubmenuDesignStorage, kGridStoredDesigns, 2, 3, R, 0, kGridDesignTabs, 0, 6},
    };
    for (const Case& c : cases) {
        rig->window(c.kind)->kind = c.kind;
        hold(c.held);
        step(c.kind, c.grid, c.column, c.row, c.direction);
        EXPECT_EQ(label().grid, c.to_grid) << c.name;
        EXPECT_EQ(label().column, c.to_column) << c.name;
        EXPECT_EQ(label().row, c.to_row) << c.name;
    }
    // Moving up from the top row of the letter storage while holding a letter does nothing.
    hold(0);
    hand()->held_letter[kMailStatus] = kMailStatusRead;
    step(kSubmenuLetterStorage, kGridStorageLetters, 2, 0, U);
    EXPECT_EQ(label().grid, kGridStorageLetters);
    EXPECT_EQ(label().row, 0);
    hand()->held_letter[kMailStatus] = kMailStatusEmpty;
}

TEST_F(TagGrids, WhatTheHandCarriesOpensThePocketGrids) {
    struct Case {
        uint16_t held;
        uint32_t condition;
        int32_t open; // bits 0-4
    };
    for (const Case c : {Case{0, 0, 0xF}, Case{0x2101, 0, 0x7}, Case{0x2400, 0, 0x1B}, Case{0x2200, 0, 0xB},
                         Case{0x2F03, 0, 0x3}, Case{0x2000, 0, 0x3}, Case{0x1000, 0, 0x3}, Case{0x2101, 1, 0x3}}) {
        hold(c.held, c.condition);
        int32_t open = 0;
        for (int32_t g = 0; g <= 4; ++g) open |= item_tag_grid_open(&manager(), g) << g;
        EXPECT_EQ(open, c.open) << std::hex << c.held;
    }
}

TEST_F(TagGrids, TheCatalogueListJumpsWithTheCStick) {
    auto cw = std::make_unique<catalogue_work>();
    for (int32_t i = 0; i < kCatalogueCategories; ++i) cw->page_order[i] = static_cast<uint8_t>(i);
    cw->categories[0].count = 20;
    manager().overlay->window_data[kSubmenuCatalogue] = cw.get();
    rig->window(kSubmenuCatalogue)->kind = kSubmenuCatalogue;
    catalogue_category& c = cw->categories[0];
    struct Case {
        uint16_t stick;
        int32_t direction;
        int16_t top, row;
    };
    // C right: the last line with the cursor on row 6; up pages back; C down pages; C left the top.
    // (A held C stick is also a repeated direction.)
    const Case cases[] = {{kPadCRight, kMenuRight, 13, 6}, {kPadCUp, kMenuUp, 6, 6}, {kPadCDown, kMenuDown, 13, 6},
                          {kPadCLeft, kMenuLeft, 0, 0},    {0, kMenuDown, 0, 1},     {0, kMenuUp, 0, 0}};
    for (const Case& k : cases) {
        rig->pad(0, k.stick);
        step(kSubmenuCatalogue, kGridCatalogueList, 0, c.cursor, k.direction);
        EXPECT_EQ(c.top, k.top) << std::hex << k.stick << " " << k.direction;
        EXPECT_EQ(c.cursor, k.row);
        EXPECT_EQ(label().row, k.row);
    }
    rig->pad(0, 0);
    // Left from the tabs: rows above 3 lose one; the list's row follows the cursor.
    step(kSubmenuCatalogue, kGridCatalogueTabs, 0, 5, kMenuLeft);
    EXPECT_EQ(label().grid, kGridCatalogueList);
    EXPECT_EQ(label().row, 4);
    EXPECT_EQ(c.cursor, 4);
    step(kSubmenuCatalogue, kGridCatalogueList, 0, 4, kMenuRight);
    EXPECT_EQ(label().grid, kGridCatalogueTabs);
    EXPECT_EQ(label().row, 5);
    manager().overlay->window_data[kSubmenuCatalogue] = nullptr;
}

TEST_F(TagGrids, RSwitchesToTheNextPageThroughItsTab) {
    struct Case {
        uint8_t front;
        int32_t tab;
    };
    for (const Case c : {Case{kPagePockets, 0}, Case{kPageFish, 2}, Case{kPageInsects, 1}}) {
        hold(0);
        pocket_record(&manager())->page_front = c.front;
        rig->log.clear();
        label().grid = kGridPocketItems;
        manager().overlay->repeat_buttons = kPadR;
        item_tag_cell_input(&manager(), rig->window(kSubmenuPocket), &label());
        EXPECT_EQ(label().grid, kGridPageTabs);
        EXPECT_EQ(label().row, c.tab);
        EXPECT_EQ(rig->log.all(), std::vector<std::string>{"choose(8," + std::to_string(c.tab) + ")"});
    }
    // Not with something in the hand, and not in the other modes.
    hold(0x2000);
    label().grid = kGridPocketItems;
    item_tag_page(&manager(), rig->window(kSubmenuPocket), &label());
    EXPECT_EQ(label().grid, kGridPocketItems);
    // The catalogue switches to the next category, then the cursor goes to the list's first row.
    hold(0);
    auto cw = std::make_unique<catalogue_work>();
    for (int32_t i = 0; i < kCatalogueCategories; ++i) cw->page_order[i] = static_cast<uint8_t>((i + 8) % 9);
    manager().overlay->window_data[kSubmenuCatalogue] = cw.get();
    rig->window(kSubmenuCatalogue)->kind = kSubmenuCatalogue;
    rig->log.clear();
    item_tag_page(&manager(), rig->window(kSubmenuCatalogue), &label());
    EXPECT_EQ(rig->log.all(), std::vector<std::string>{"choose(15,0)"});
    EXPECT_EQ(label().grid, kGridCatalogueList);
    EXPECT_EQ(label().row, 0);
    manager().overlay->window_data[kSubmenuCatalogue] = nullptr;
}

TEST_F(TagGrids, GrabOrPutActsOnlyWhereTheWindowAllowsIt) {
    struct Case {
        int32_t kind, arg_a, grid;
        bool acts;
    };
    for (const Case c :
         {Case{kSubmenuPocket, 0, kGridPocketItems, true}, Case{kSubmenuPocket, 13, kGridPocketItems, true},
          Case{kSubmenuPocket, 2, kGridPocketItems, false}, Case{kSubmenuCatalogue, 0, kGridCatalogueList, false},
          Case{kSubmenuLetterStorage, 0, kGridStorageTabs, false}}) {
        hold(0);
        menu_pocket_write(0, 0x2000, 0);
        submenu_window_state* w = rig->window(c.kind);
        w->kind = c.kind;
        w->arg_a = c.arg_a;
        label().grid = c.grid;
        label().column = label().row = 0;
        item_tag_grab_or_put(&manager(), w, &label(), 1);
        EXPECT_EQ(hand()->held_item != 0, c.acts) << c.kind << " " << c.arg_a;
    }
    // A cell that is not allowed is refused with a sound.
    hold(0);
    rig->window(kSubmenuPocket)->arg_a = 0;
    pocket_record(&manager())->allowed_items = 0;
    label().grid = kGridPocketItems;
    fakes.log.clear();
    item_tag_grab_or_put(&manager(), rig->window(kSubmenuPocket), &label(), 1);
    EXPECT_EQ(hand()->held_item, 0);
    EXPECT_EQ(sounds(4106), 1);
}

// The original design window lays the tag grids out by its first argument: the list of a design
// to pick moves every grid 21 to the right, the list opened from the pockets moves its own grid 46;
// as the backdrop of the design storage nothing moves, so the cursor on the player's designs sits
// on the cells the backdrop draws (columns -88 and -56, rows 45 down), and the label 2 left and
// 5 down of it.
TEST_F(SubmenuTest, TheDesignStorageGridsSitUnmovedOverTheDesignWindowsBackdrop) {
    // The arena outlives the rig, which frees the windows' records when it goes.
    static std::vector<uint8_t> region(256 * 1024);
    game_arena_init(region.data(), static_cast<uint32_t>(region.size()));
    pc_keep_blocks_alloc();
    // The design window opens the storage over itself at once.
    rig->open(kSubmenuDesignChoice, 2, 0);
    for (int i = 0;
         i < 60 && (manager().current_kind != kSubmenuDesignStorage || rig->window(kSubmenuDesignStorage)->state != 1);
         ++i)
        rig->frame();
    ASSERT_EQ(manager().current_kind, kSubmenuDesignStorage);
    rig->frame(); // the first main frame puts the label on the stored designs
    ASSERT_GE(item_tag_record(&manager())->top, 0);
    struct Case {
        int32_t grid, column, row;
        float x, y;
    };
    for (const Case c : {Case{kGridOwnDesigns, 1, 2, -56, -13}, Case{kGridStoredDesigns, 2, 3, 64, -43},
                         Case{kGridDesignTabs, 0, 5, 102, -18}}) {
        ASSERT_TRUE(item_tag_set_cursor(&manager(), c.grid, c.column, c.row));
        const item_tag& label = item_tag_record(&manager())->tags[0];
        const float dx = c.grid == kGridDesignTabs ? 0.0f : -2.0f, dy = c.grid == kGridDesignTabs ? 0.0f : -5.0f;
        EXPECT_EQ(label.x, c.x + dx) << c.grid;
        EXPECT_EQ(label.y, c.y + dy) << c.grid;
    }
    submenu_release_overlay(&manager());
    submenu_pre_init();
    game_arena_cleanup();
    hmts::save::reset_save_layer();
}

// A on the tab of the page already in front switches nothing and keeps the hand in play: it still
// follows the cursor (it used to leave the overlay until some window came back over the pockets).
TEST_F(TagGrids, TheTabOfThePageInFrontKeepsTheHand) {
    rig->use_program_tag_menus();
    label().grid = kGridPageTabs;
    label().column = 0;
    label().row = kPagePockets;
    item_tag_refresh_label(&manager());
    rig->frames(40);
    fakes.log.clear();
    rig->frame(kPadA);
    rig->frames(10);
    EXPECT_EQ(sounds(1052), 0);
    EXPECT_EQ(pocket_record(&manager())->page_timer, 0);
    // Left goes to the letters (column 1, row 2); the hand comes to that cell.
    rig->frame(kPadLeft);
    rig->frames(40);
    ASSERT_EQ(label().grid, kGridLetters);
    float x = 0.0f, y = 0.0f;
    item_tag_cell_position_in(&manager(), kGridLetters, item_tag_cell_index(&label()), &x, &y);
    EXPECT_NEAR(hand()->x, x, 0.1f);
    EXPECT_NEAR(hand()->y, y, 0.1f);
}

} // namespace
