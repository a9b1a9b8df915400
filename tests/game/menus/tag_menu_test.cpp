// The item tags' menus: the table, the choosers by grid, place and pocket state, and the actions
// that need no neighbouring service.
#include "game/common_block.h"
#include "game/m_design_storage.h"
#include "game/m_design_window.h"
#include "game/m_hand_window.h"
#include "game/m_pocket_window.h"
#include "game/m_tag_menu.h"
#include "game/mail_letter.h"
#include "menu_window_fixture.h"

#include <cstring>
#include <memory>

namespace orv::game_test {
namespace {

// Checks which menu number the tag chooser returns for a cell, given the window, the pocket
// contents, the place, the scene and the tool in hand, and which entries some of those menus show.
// A test sets the shared state (common_data, pockets, tool, fakes, pocket_), opens a window,
// builds a tag with cell() and passes it to choose(). The number that comes back indexes
// tag_menu_get_real, which labels_of turns into trimmed strings. A result of 0 means no menu
// opens, either because the cell offers nothing or because the chooser has already acted on it.
std::vector<std::string> labels_of(int32_t menu) {
    std::vector<std::string> out;
    const tag_menu* m = tag_menu_get_real(menu);
    for (int32_t i = 0; i < m->count; i++) {
        // The label is a fixed 16-byte field, so the length is given instead of relying on a
        // terminator.
        std::string s(reinterpret_cast<const char*>(m->entries[i]->label), 16);
        // "Grab" padded to 16 has its last non-blank at index 3, so erasing starts at 4. For an
        // all-blank label npos + 1 wraps to 0 and the whole string goes.
        s.erase(s.find_last_not_of(' ') + 1);
        out.push_back(s);
    }
    return out;
}

class TagMenuTest : public MenuWindowTest {
protected:
    void SetUp() override {
        MenuWindowTest::SetUp();
        pocket_ = std::make_unique<pocket_window>();
        // Place 0 and scene 10 are the baseline. Tests change both without putting them back, so
        // each one depends on this reset.
        common_data.rt.place_kind = 0;
        common_data.save.header.scene = 10;
        fill_pockets({});
        menu_set_tool(0);
    }
    void TearDown() override {
        // The overlay holds only a raw pointer to pocket_, which is freed with the fixture after
        // TearDown; clearing it first leaves nothing dangling.
        menu.overlay.window_data[kSubmenuPocket] = nullptr;
        MenuWindowTest::TearDown();
    }
    submenu_window_state* pocket(int32_t arg_a = 0) {
        submenu_window_state* w = menu.open(kSubmenuPocket, arg_a, 0);
        // Set after open() so that the test's own pocket_ is the data in use. Marks and flags
        // written to pocket_ therefore carry over when the window is opened again in another mode.
        menu.overlay.window_data[kSubmenuPocket] = pocket_.get();
        return w;
    }
    item_tag cell(int32_t grid, int32_t column, int32_t row = 0) {
        item_tag t{};
        t.grid = grid;
        t.column = column;
        t.row = row;
        return t;
    }
    // The tag is taken by value, so whatever the chooser writes to it is lost to the caller.
    int32_t choose(submenu_window_state* w, item_tag t) { return tag_menu_choose_real(&menu.manager, w, &t); }
    // Wipes the whole record first so that nothing from an earlier case remains, then copies the
    // 16-bit present with memcpy, which needs no alignment at that offset.
    void letter(int32_t n, uint8_t status, uint16_t present) {
        uint8_t* l = menu_letter(n);
        std::memset(l, 0, kMailLetterBytes);
        l[kMailStatus] = status;
        std::memcpy(l + kMailPresent, &present, 2);
    }
    std::unique_ptr<pocket_window> pocket_;
};

TEST_F(TagMenuTest, PocketItemMenusByItemAndPlace) {
    struct Case {
        uint16_t item;
        uint32_t condition;
        uint8_t place;
        int32_t menu;
    };
    // The same item is tried in several places: 0x2900 gives 9 in place 0, 12 in place 1 and 8 in
    // place 3. For 0x2100 the condition decides: 1 and 3 give 11, while 2 gives 8.
    const Case cases[] = {
        {0x2900, 0, 0, 9},  {0x2900, 0, 1, 12}, {0x2900, 0, 3, 8},                      // sub-class 9
        {0x2005, 0, 0, 3},  {0x2005, 0, 1, 15}, {0x2005, 0, 2, 17}, {0x2005, 0, 3, 17}, // stationery row 0
        {0x2045, 0, 0, 65}, {0x2045, 0, 1, 67}, {0x2085, 0, 3, 68},                     // stationery rows 1-3
        {0x1234, 0, 0, 1},  {0x3010, 0, 1, 12}, {0x1234, 0, 3, 8},                      // furniture: entry 4
        {0x2D2A, 0, 0, 7},  {0x2D2A, 0, 2, 8},                                          // five-count stack
        {0x2244, 0, 0, 73}, {0x2244, 0, 1, 12}, {0x2244, 0, 2, 8},  {0x2C08, 0, 0, 1},
        {0x2C09, 0, 0, 31}, {0x2C09, 0, 1, 33}, {0x2C09, 0, 3, 34}, // sub-class 12
        {0x2E00, 0, 0, 5},  {0x2E00, 0, 3, 18},                     // bags (sub-class 14)
        {0x2525, 0, 0, 70}, {0x251E, 0, 0, 72}, {0x251E, 0, 1, 12}, // gifts, the signboard
        {0x2100, 1, 0, 11}, {0x2100, 3, 1, 11}, {0x2100, 2, 0, 8},  // presents, errand items
    };
    submenu_window_state* w = pocket();
    for (const Case& c : cases) {
        common_data.rt.place_kind = c.place;
        // The item sits in slot 1 behind an empty slot 0, so a chooser that ignored the column
        // would fail; the check after the loop uses that empty slot.
        fill_pockets({{0, 0}, {c.item, c.condition}});
        EXPECT_EQ(choose(w, cell(kGridPocketItems, 1)), c.menu) << std::hex << c.item << " place " << int(c.place);
    }
    EXPECT_EQ(choose(w, cell(kGridPocketItems, 0)), 0); // empty slot
}

TEST_F(TagMenuTest, BuildingScenesTurnFurnitureGoodsIntoPlainDrops) {
    submenu_window_state* w = pocket();
    common_data.rt.place_kind = 1;
    fill_pockets({{0x2600, 0}, {0x2700, 0}});
    EXPECT_EQ(choose(w, cell(kGridPocketItems, 0)), 14);
    EXPECT_EQ(choose(w, cell(kGridPocketItems, 1)), 13);
    // Still place 1, but scene 43 overrides the per-item menus: 14 and 13 both become 12.
    common_data.save.header.scene = 43;
    EXPECT_EQ(choose(w, cell(kGridPocketItems, 0)), 12);
    EXPECT_EQ(choose(w, cell(kGridPocketItems, 1)), 12);
}

TEST_F(TagMenuTest, PlantBuryAndReleaseVariants) {
    submenu_window_state* w = pocket();
    fill_pockets({{0x2900, 0}});
    EXPECT_EQ(labels_of(choose(w, cell(kGridPocketItems, 0))),
              (std::vector<std::string>{"Grab", "Drop", "Plant", "Quit"}));
    fakes.event_flag_a = 1;
    EXPECT_EQ(labels_of(choose(w, cell(kGridPocketItems, 0))), (std::vector<std::string>{"Grab", "Plant", "Quit"}));
    // Cleared again because the table below expects the menus without the event.
    fakes.event_flag_a = 0;

    struct Case {
        uint16_t item;
        uint16_t tool;
        uint8_t dig, release;
        int32_t menu;
    };
    // Burying needs both the right tool and dig_possible: 0x2100 gives 2 with 0x2202 and dig 1,
    // but 1 when dig is 0 or the tool is 0x2200. 0x251E stays at 72 even when digging is possible.
    // 0x2305 follows release_possible alone, 7 when set and 8 when not, whatever the tool.
    const Case cases[] = {
        {0x2100, 0x2202, 1, 0, 2},  {0x2100, 0x223B, 1, 0, 2}, {0x2100, 0x2202, 0, 0, 1},  {0x2100, 0x2200, 1, 0, 1},
        {0x2005, 0x2202, 1, 0, 4},  {0x2E00, 0x2202, 1, 0, 6}, {0x2C09, 0x2202, 1, 0, 32}, {0x2045, 0x2202, 1, 0, 66},
        {0x251E, 0x2202, 1, 0, 72}, {0x2D05, 0x2202, 1, 0, 7}, // signboard, insect
        {0x2305, 0, 0, 1, 7},       {0x2305, 0, 0, 0, 8},      {0x2305, 0x2202, 1, 1, 7},
    };
    for (const Case& c : cases) {
        fill_pockets({{c.item, 0}});
        menu_set_tool(c.tool);
        pocket_->dig_possible = c.dig;
        pocket_->release_possible = c.release;
        EXPECT_EQ(choose(w, cell(kGridPocketItems, 0)), c.menu) << std::hex << c.item << " " << c.tool;
    }
    EXPECT_EQ(labels_of(2), (std::vector<std::string>{"Grab", "Drop", "Bury", "Quit"}));
}

TEST_F(TagMenuTest, PocketModesAndOtherWindows) {
    fill_pockets({{0x2100, 0}, {0x2101, 0}});
    struct Case {
        int32_t arg_a;
        int32_t menu;
    };
    // The window's first argument selects the mode, and the same unmarked item gets a different
    // menu in each; modes 3 and 13 offer none.
    for (const Case c : {Case{5, 28}, Case{6, 29}, Case{8, 27}, Case{9, 35}, Case{10, 35}, Case{11, 36}, Case{15, 53},
                         Case{16, 77}, Case{3, 0}, Case{13, 0}}) {
        submenu_window_state* w = pocket(c.arg_a);
        EXPECT_EQ(choose(w, cell(kGridPocketItems, 1)), c.menu) << c.arg_a;
    }
    submenu_window_state* w = pocket(5);
    // Bit n marks slot n, so 0x2 marks slot 1 only. That turns menu 28 into 48 in mode 5, and the
    // mark still counts after reopening in mode 0.
    pocket_->item_marks = 0x2;
    EXPECT_EQ(choose(w, cell(kGridPocketItems, 1)), 48);
    w = pocket(0);
    EXPECT_EQ(choose(w, cell(kGridPocketItems, 1)), 63); // a marked slot
    EXPECT_EQ(choose(w, cell(kGridPocketItems, 0)), 1);
    pocket_->item_marks = 0;
    submenu_window_state* stall = menu.open(kSubmenuStall, 0, 0);
    // The same pocket cell that gives 1 from the pocket window gives 8 when the stall window asks.
    EXPECT_EQ(choose(stall, cell(kGridPocketItems, 0)), 8);
}

TEST_F(TagMenuTest, WalletMenuFollowsTheAmount) {
    submenu_window_state* w = pocket();
    struct Case {
        int32_t wallet;
        std::vector<std::string> labels;
    };
    // An amount is offered from exactly that sum upward: 29999 stops at 10000, and 30000 adds the
    // last entry. Below 100 there is no menu at all.
    const Case cases[] = {
        {99, {}},
        {100, {"100", "Quit"}},
        {999, {"100", "Quit"}},
        {1000, {"100", "1000", "Quit"}},
        {10000, {"100", "1000", "10000", "Quit"}},
        {29999, {"100", "1000", "10000", "Quit"}},
        {30000, {"100", "1000", "10000", "30000", "Quit"}},
    };
    for (const Case& c : cases) {
        menu_set_wallet(c.wallet);
        // Menu 26 keeps its number while its entries change with the wallet, so the labels must be
        // read after this call.
        const int32_t m = choose(w, cell(kGridWallet, 0));
        EXPECT_EQ(m, c.labels.empty() ? 0 : 26) << c.wallet;
        if (m != 0) EXPECT_EQ(labels_of(m), c.labels) << c.wallet;
    }
}

TEST_F(TagMenuTest, PocketLettersByStateAndPlace) {
    submenu_window_state* w = pocket();
    struct Case {
        uint8_t status;
        uint16_t present;
        uint8_t place;
        int32_t menu;
    };
    // Place matters for a status 2 letter without a present, 19 in place 0 and 20 in place 1. For
    // status 1, place 3 gives 23, or 24 with a present, instead of 22.
    const Case cases[] = {
        {2, 0x2100, 1, 21}, {2, 0x2100, 0, 21}, // a read letter's present entry stays indoors
        {2, 0, 0, 19},      {2, 0, 1, 20},      {0, 0, 0, 20}, {3, 0, 0, 20},
        {4, 0, 0, 19},      {1, 0, 0, 22},      {1, 0, 3, 23}, {1, 0x2100, 3, 24},
    };
    for (const Case& c : cases) {
        common_data.rt.place_kind = c.place;
        letter(3, c.status, c.present);
        // Column 1, row 1 is letter 3, that is 1 * 2 + 1, the record that letter(3, ...) fills.
        EXPECT_EQ(choose(w, cell(kGridLetters, 1, 1)), c.menu) << int(c.status) << " place " << int(c.place);
    }
    EXPECT_EQ(labels_of(21), (std::vector<std::string>{"Read", "Grab", "Present", "Quit"}));
    letter(3, kMailStatusEmpty, 0);
    EXPECT_EQ(choose(w, cell(kGridLetters, 1, 1)), 0);
    letter(3, 2, 0);
    pocket_->letter_marks = 1 << 3;
    EXPECT_EQ(choose(w, cell(kGridLetters, 1, 1)), 44);
    // pocket_ outlives the reopening below, so a mark left here would still be set in mode 7.
    pocket_->letter_marks = 0;
    // Sending: only the player's own unsent letter.
    w = pocket(7);
    EXPECT_EQ(choose(w, cell(kGridLetters, 1, 1)), 0);
    letter(3, 1, 0);
    EXPECT_EQ(choose(w, cell(kGridLetters, 1, 1)), 30);
}

TEST_F(TagMenuTest, ToolAndDesignChoosers) {
    submenu_window_state* w = pocket();
    EXPECT_EQ(choose(w, cell(kGridTool, 0)), 0);
    menu_set_tool(0x2226);
    EXPECT_EQ(choose(w, cell(kGridTool, 0)), 62);
    menu_set_tool(0x2202);
    EXPECT_EQ(choose(w, cell(kGridTool, 0)), 8);

    struct Case {
        int32_t arg_a;
        int64_t extra;
        uint8_t place;
        uint32_t scene;
        int32_t menu;
    };
    // With first argument 1 the place and scene decide: place 1 gives 55 in scene 10, 57 in scene
    // 43 and 56 in scene 47. With first argument 0 the extra value decides: 0, 1 and 2 give 54, 74
    // and 75.
    const Case cases[] = {
        {1, 0, 0, 10, 56}, {1, 0, 1, 10, 55}, {1, 0, 1, 43, 57}, {1, 0, 1, 47, 56}, {1, 0, 3, 10, 56},
        {0, 0, 1, 10, 54}, {0, 1, 1, 10, 74}, {0, 2, 0, 10, 75}, {3, 5, 0, 10, 54},
    };
    for (const Case& c : cases) {
        common_data.rt.place_kind = c.place;
        common_data.save.header.scene = c.scene;
        submenu_window_state* d = menu.open(kSubmenuDesignChoice, c.arg_a, 0, nullptr, c.extra);
        EXPECT_EQ(choose(d, cell(kGridDesigns, 1, 2)), c.menu) << c.arg_a << " " << c.extra << " " << c.scene;
    }
    EXPECT_EQ(labels_of(55), (std::vector<std::string>{"Grab", "Use", "Drop", "Quit"}));
    EXPECT_EQ(labels_of(58),
              (std::vector<std::string>{"Use on Clothes", "Use on Umbrella", "Use on Walls", "Use on Floor", "Quit"}));
}

TEST_F(TagMenuTest, PageSwitchAndDesignTabActAtOnce) {
    submenu_window_state* w = pocket();
    pocket_->page_front = 0;
    pocket_->item_marks = 0x5;
    // The chooser itself starts the switch and returns 0: the row becomes page_target, the timer
    // is set to 40 and the marks on slots 0 and 2 are dropped.
    EXPECT_EQ(choose(w, cell(kGridPageTabs, 0, 2)), 0);
    EXPECT_EQ(pocket_->page_target, 2);
    EXPECT_EQ(pocket_->page_timer, 40);
    EXPECT_EQ(pocket_->item_marks, 0);
    EXPECT_EQ(sounds(1052), 1);
    // Zeroed so that a second switch, which would set it to 40 again, can be told from none.
    pocket_->page_timer = 0;
    EXPECT_EQ(choose(w, cell(kGridPageTabs, 0, 0)), 0); // the front page: no switch
    EXPECT_EQ(pocket_->page_timer, 0);

    pocket_->design_flag = 1;
    EXPECT_EQ(choose(w, cell(kGridDesignTab, 0)), 0);
    EXPECT_EQ(pocket_->design_flag, 0);
    EXPECT_TRUE(menu.log.has("set_request(23,1,0,0)"));
    EXPECT_EQ(w->state, 2);
    EXPECT_EQ(w->next_state, 2);
    EXPECT_EQ(sounds(2), 1);
}

TEST_F(TagMenuTest, RenamingAsksForTheKeyboard) {
    with_arena();
    submenu_window_state* s = menu.open(kSubmenuDesignStorage, 2, 0);
    design_storage_construct(&menu.manager);
    EXPECT_EQ(choose(s, cell(kGridDesignPageName, 0)), 0);
    EXPECT_TRUE(menu.log.has("set_request(10,4,12,120)"));
    // Compares addresses: the request must point at the drawer's own name, not at a copy of it.
    EXPECT_EQ(menu.manager.data, design_storage_drawer_name(design_storage_top_drawer()));
    EXPECT_EQ(s->state, 2);
    design_storage_destruct(&menu.manager);
}

TEST_F(TagMenuTest, TableHoldsEmptyMenusAndThePriceEntry) {
    // Numbers without entries, even -1, still give a valid menu with count 0, so the result can be
    // read without a null check.
    for (int32_t n : {0, 76, 78, -1}) EXPECT_EQ(tag_menu_get_real(n)->count, 0) << n;
    const tag_menu* price = tag_menu_get_real(39);
    // An assertion that stops the test, since the lines below index both entries.
    ASSERT_EQ(price->count, 2);
    // Compared as raw bytes because 0xD3 is not plain text. Five letters, 0xD3, the colon, seven
    // more 0xD3 and two blanks fill the 16 bytes.
    const uint8_t want[16] = {'P', 'r', 'i', 'c', 'e', 0xD3, ':', 0xD3, 0xD3, 0xD3, 0xD3, 0xD3, 0xD3, 0xD3, ' ', ' '};
    EXPECT_EQ(std::memcmp(price->entries[0]->label, want, 16), 0);
    EXPECT_EQ(price->entries[0]->action, nullptr);
    EXPECT_EQ(labels_of(39)[1], "Bells");
    EXPECT_EQ(labels_of(64), (std::vector<std::string>{"That's Fine", "Never mind"}));
    EXPECT_EQ(labels_of(77), (std::vector<std::string>{"Give", "Quit"}));
    // "Grab" in menus 51 and 52 takes one piece.
    EXPECT_EQ(tag_menu_get_real(51)->entries[1]->action, &tag_act_grab_one);
    EXPECT_EQ(tag_menu_get_real(1)->entries[0]->action, &tag_act_grab);
    EXPECT_EQ(tag_menu_get_real(54)->entries[0]->action, tag_menu_get_real(75)->entries[0]->action);
}

} // namespace
} // namespace orv::game_test
