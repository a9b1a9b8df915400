// The item tags' marks and the batch actions that follow them: which cells may be marked, X, the
// action step's timed deletions, throwing all marked letters away, the mailbox's move into the
// pockets and the letter swap with the letter storage page.
#include "game/m_event.h"
#include "game/m_house.h"
#include "game/m_letter_storage.h"
#include "game/m_mailbox_window.h"
#include "game/m_tag_marks.h"
#include "tag_fixture.h"

#include <cstring>

namespace orv::game_test {
namespace {

// Exercises marking cells and the batch actions that use the marks, checking the letters, items,
// sounds and mark bits left behind. A mark set is a bit mask with bit n for cell n, kept per
// window in the pocket record, the tag window or this variable for the mailbox. An action call
// first trims or clears the marks and starts a timer or transfer; step functions then have to run
// until it ends. Tests call those steps by hand, so they can look at the state just before and
// after the change takes effect.
uint16_t g_mailbox_marks;

// A letter in a state (255 empty), with a present or not; its first byte names it.
void make_letter(uint8_t* letter, uint8_t status, uint8_t name = 'A', uint16_t present = 0) {
    // The letter is zeroed first, so fields not named here, such as the kinds and the text, are
    // the same in all test letters.
    std::memset(letter, 0, kMailLetterBytes);
    letter[kMailStatus] = status;
    letter[kMailAddressee] = name;
    std::memcpy(letter + kMailPresent, &present, 2);
}

// Adds a replaceable source of mailbox marks and a letter storage page to the tag window fixture.
// The installed parts are global, so they are saved before a test and put back after it.
class TagMarksTest : public TagWindowTest {
protected:
    void SetUp() override {
        TagWindowTest::SetUp();
        // The parts are read after the base set-up, so the copy contains whatever that installed,
        // and only the mailbox entry is changed.
        saved_ = item_tag_parts();
        ItemTagParts parts = saved_;
        // The lambda captures nothing so that it can become a plain function pointer. That is why
        // the marks live in a variable at namespace scope and not in the fixture.
        parts.mailbox_marks = [](submenu_manager*) -> uint16_t* { return &g_mailbox_marks; };
        install_item_tag_parts(parts);
        g_mailbox_marks = 0;
        common_data.rt.place_kind = 0;
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp: this class's parts and pointer first, then the
        // base fixture.
        install_item_tag_parts(saved_);
        menu.overlay.window_data[kSubmenuLetterStorage] = nullptr;
        TagWindowTest::TearDown();
    }
    // The cell lookup of the tag code is used, with n as the column in row 0, so the tests and the
    // actions reach the same letter.
    uint8_t* mailbox(int32_t n) { return item_tag_cell_letter(&menu.manager, kGridMailbox, n, 0); }
    // The letter storage window over a page of its own block, the label on a cell of a grid.
    submenu_window_state* storage(int32_t grid, int32_t column, int32_t row, int32_t menu_number) {
        // The block is sized before its address is taken, because assign may move the storage and
        // leave store_.block pointing at the old place.
        block_.assign(kLetterStorageBytes, 0);
        store_ = letter_storage_record{};
        store_.block = block_.data();
        // A zeroed letter does not count as empty, since the empty state has its own status value.
        // The pocket letters and the page therefore have to be emptied one by one.
        for (int32_t i = 0; i < kCarriedLetters; ++i) make_letter(menu_letter(i), kMailStatusEmpty);
        for (int32_t i = 0; i < kLettersPerFolder; ++i) make_letter(page(i), kMailStatusEmpty);
        submenu_window_state* w = pocket(grid, column, row, menu_number);
        // Set after pocket(), so that the window counts as letter storage whatever that call wrote
        // there.
        w->kind = kSubmenuLetterStorage;
        menu.manager.current_kind = kSubmenuLetterStorage;
        menu.overlay.window_data[kSubmenuLetterStorage] = &store_;
        return w;
    }
    // Page 0 is the current one because store_ is zeroed, which makes the first entry of its
    // folder order 0.
    uint8_t* page(int32_t n) { return letter_storage_letter(block_.data(), 0, n); }
    int32_t set_of(int32_t kind, int32_t arg_a, int32_t grid, int32_t place) {
        return item_tag_mark_set(kind, arg_a, grid, place);
    }

    std::vector<uint8_t> block_;
    letter_storage_record store_{};
    ItemTagParts saved_{};
};

TEST_F(TagMarksTest, MarkSetsByWindowGridAndPlace) {
    struct Case {
        int32_t kind, arg_a, grid, place, set;
    };
    // Set 0 means that nothing may be marked. The same grid can give different sets: pocket items
    // go by the place with argument 0, where places 2 and 3 share set 3, but give set 4 with
    // argument 5 and none with argument 8.
    for (const Case c : {Case{kSubmenuPocket, 0, kGridPocketItems, 0, 1},
                         Case{kSubmenuPocket, 0, kGridPocketItems, 1, 2},
                         Case{kSubmenuPocket, 0, kGridPocketItems, 2, 3},
                         Case{kSubmenuPocket, 0, kGridPocketItems, 3, 3},
                         Case{kSubmenuPocket, 0, kGridLetters, 0, 5},
                         Case{kSubmenuPocket, 0, kGridWallet, 0, 0},
                         Case{kSubmenuPocket, 1, kGridLetters, 1, 6},
                         Case{kSubmenuPocket, 5, kGridPocketItems, 3, 4},
                         Case{kSubmenuPocket, 5, kGridLetters, 0, 0},
                         Case{kSubmenuPocket, 8, kGridPocketItems, 0, 0},
                         Case{kSubmenuMailbox, 0, kGridMailbox, 0, 8},
                         Case{kSubmenuMailbox, 0, kGridLetters, 0, 8},
                         Case{kSubmenuLetterStorage, 0, kGridLetters, 0, 7},
                         Case{kSubmenuLetterStorage, 0, kGridStorageLetters, 0, 9},
                         Case{kSubmenuLetterStorage, 0, kGridStorageTabs, 0, 0},
                         Case{kSubmenuMusicList, 0, kGridMusic, 0, 10},
                         Case{kSubmenuCatalogue, 0, kGridCatalogueList, 0, 0},
                         Case{kSubmenuDesignStorage, 2, kGridStoredDesigns, 0, 11},
                         Case{kSubmenuDesignStorage, 2, kGridOwnDesigns, 0, 12},
                         Case{kSubmenuDesignStorage, 2, kGridDesignTabs, 0, 0},
                         Case{kSubmenuDesignStorage, 2, kGridDesignPageName, 0, 0},
                         Case{kSubmenuDesignChoice, 1, kGridDesigns, 0, 0},
                         Case{kSubmenuLink, 3, kGridLinkReceived, 0, 0}})
        EXPECT_EQ(set_of(c.kind, c.arg_a, c.grid, c.place), c.set) << c.kind << "/" << c.arg_a << "/" << c.grid;
}

TEST_F(TagMarksTest, WhichPocketItemsMayBeMarked) {
    struct Case {
        const char* name;
        int32_t arg_a, place;
        uint16_t item;
        uint32_t condition;
        bool allowed;
    };
    // An item's answer depends on where and why the pocket is open. 0x2500 may be marked at home,
    // not in place 3, and in place 3 again when selling, even wrapped. Furniture is the reverse of
    // the sign: allowed outdoors and refused at home.
    const Case cases[] = {
        {"plain item outdoors", 0, 0, 0x1000, 0, true},
        {"wrapped", 0, 0, 0x1000, 1, false},
        {"errand", 0, 0, 0x1000, 2, false},
        {"0x2523", 0, 0, 0x2523, 0, false},
        {"0x2530", 0, 0, 0x2530, 0, false},
        {"0x2244", 0, 0, 0x2244, 0, false},
        {"fish", 0, 0, 0x2300, 0, false},
        {"insect", 0, 0, 0x2D00, 0, false},
        {"sign outdoors", 0, 0, 0x251E, 0, false},
        {"sign at home", 0, 1, 0x251E, 0, true},
        {"furniture outdoors", 0, 0, 0x1000, 0, true},
        {"furniture at home", 0, 1, 0x1000, 0, false},
        {"tool at home", 0, 1, 0x2204, 0, false},
        {"clothes at home", 0, 1, 0x2400, 0, false},
        {"goods at home", 0, 1, 0x2500, 0, true},
        {"elsewhere", 0, 3, 0x2500, 0, false},
        {"selling a bag", 5, 3, 0x2100, 0, false},
        {"selling a wrapped present", 5, 3, 0x2500, 1, true},
        {"selling 0x2525", 5, 3, 0x2525, 0, false},
    };
    for (const Case& c : cases) {
        // The place is set before the pocket opens and the marks are cleared after it, so a case
        // cannot inherit a mark from the one before.
        common_data.rt.place_kind = static_cast<uint8_t>(c.place);
        fill_pockets({{c.item, c.condition}});
        pocket(kGridPocketItems, 0, 0, 0, c.arg_a);
        pocket_->item_marks = 0;
        int32_t result = -1;
        EXPECT_EQ(item_tag_mark_op_full(&menu.manager, kGridPocketItems, 0, kMarkToggle, &result) != 0, c.allowed)
            << c.name;
        // The return value and the mask must agree: a refused toggle leaves the mask at 0, and an
        // allowed one sets bit 0 for slot 0.
        EXPECT_EQ(pocket_->item_marks, c.allowed ? 1 : 0) << c.name;
    }
    // Sub-class 9 outdoors only while the player's group-0 event flag is clear; sub-class 15 for
    // sale only while the common block allows it.
    common_data.rt.place_kind = 0;
    // The sub-class is the low digit of the item number's upper byte: 0x2900 is in sub-class 9 and
    // 0x2F00 in sub-class 15.
    fill_pockets({{0x2900, 0}});
    pocket(kGridPocketItems, 0, 0, 0);
    fakes.event_flag_a = 1;
    // The result pointer may be null when the caller needs only the return value.
    EXPECT_EQ(item_tag_mark_op_full(&menu.manager, kGridPocketItems, 0, kMarkSet, nullptr), 0);
    fakes.event_flag_a = 0;
    EXPECT_EQ(item_tag_mark_op_full(&menu.manager, kGridPocketItems, 0, kMarkSet, nullptr), 1);
    fill_pockets({{0x2F00, 0}});
    pocket(kGridPocketItems, 0, 0, 0, 5);
    common_data.rt.sale_unlock = 0;
    EXPECT_EQ(item_tag_mark_op_full(&menu.manager, kGridPocketItems, 0, kMarkSet, nullptr), 0);
    common_data.rt.sale_unlock = 1;
    EXPECT_EQ(item_tag_mark_op_full(&menu.manager, kGridPocketItems, 0, kMarkSet, nullptr), 1);
    // The unlock byte is in the common block shared with other tests, so it goes back to 0.
    common_data.rt.sale_unlock = 0;
}

TEST_F(TagMarksTest, XTogglesAndMarkingALetterClearsTheItemMarks) {
    fill_pockets({{0x1000, 0}, {0x2300, 0}});
    make_letter(menu_letter(0), kMailStatusRead);
    make_letter(menu_letter(1), kMailStatusDelivered); // unread
    submenu_window_state* w = pocket(kGridPocketItems, 0, 0, 0);
    // 0x7FFF covers 15 item slots and 0x3FF covers 10 letters. With every cell offered, the
    // refusals below can only come from the rules for the item or letter.
    pocket_->allowed_items = 0x7FFF;
    pocket_->allowed_letters = 0x3FF;
    tags_->top = 0;
    hand_->held_letter[kMailStatus] = kMailStatusEmpty; // an empty hand
    item_tag_mark_real(&menu.manager, w, &tags_->tags[0]);
    // Marking plays sound 1118 and unmarking plays 1119, so the two calls on one cell can be told
    // apart by sound as well as by the bit.
    EXPECT_EQ(pocket_->item_marks, 1);
    EXPECT_EQ(sounds(1118), 1);
    item_tag_mark_real(&menu.manager, w, &tags_->tags[0]);
    EXPECT_EQ(pocket_->item_marks, 0);
    EXPECT_EQ(sounds(1119), 1);
    tags_->tags[0].column = 1; // the fish
    item_tag_mark_real(&menu.manager, w, &tags_->tags[0]);
    EXPECT_EQ(sounds(4106), 1);

    // The toggles above left no item mark, so one is set by hand to show that a letter mark
    // removes it. Item marks and letter marks are not kept together in the pocket.
    pocket_->item_marks = 1;
    tags_->tags[0].grid = kGridLetters;
    tags_->tags[0].column = 0;
    item_tag_mark_real(&menu.manager, w, &tags_->tags[0]);
    EXPECT_EQ(pocket_->letter_marks, 1);
    EXPECT_EQ(pocket_->item_marks, 0);
    tags_->tags[0].column = 1; // unread letters may not be marked in the pockets
    item_tag_mark_real(&menu.manager, w, &tags_->tags[0]);
    EXPECT_EQ(pocket_->letter_marks, 1);
    // Sounds are counted over the whole test, so this second refusal brings the total to two.
    EXPECT_EQ(sounds(4106), 2);
}

// X reaches the marks through the cell input; in the selling pocket a slot the window does not
// offer takes no mark even when its item could be sold, and refuses with sound 4106.
TEST_F(TagMarksTest, XMarksOnlyTheCellsTheWindowOffers) {
    // Both slots hold the same sellable item, which leaves the offered mask as the only reason for
    // the different results.
    fill_pockets({{0x1000, 0}, {0x1000, 0}});
    submenu_window_state* w = pocket(kGridPocketItems, 0, 0, 0, 5);
    // Bit n stands for slot n, so 0x2 offers slot 1 and withholds slot 0.
    pocket_->allowed_items = 0x2; // only slot 1
    tags_->top = tags_->target = 0;
    hand_->held_letter[kMailStatus] = kMailStatusEmpty;
    menu.manager.current_kind = kSubmenuPocket;
    // The button stays set, so the second cell input below sees X again without another press.
    menu.overlay.repeat_buttons = kPadX;
    item_tag_cell_input(&menu.manager, w, &tags_->tags[0]);
    EXPECT_EQ(pocket_->item_marks, 0);
    EXPECT_EQ(sounds(4106), 1);
    EXPECT_EQ(sounds(1118), 0);
    tags_->tags[0].column = 1;
    item_tag_cell_input(&menu.manager, w, &tags_->tags[0]);
    EXPECT_EQ(pocket_->item_marks, 0x2);
    EXPECT_EQ(sounds(1118), 1);
}

TEST_F(TagMarksTest, ThrowAllAwayDeletesTheMarkedReadLettersAfter24Steps) {
    make_letter(menu_letter(0), kMailStatusRead, 'A');
    make_letter(menu_letter(1), kMailStatusDelivered, 'B');
    make_letter(menu_letter(2), kMailStatusReadPresentChanged, 'C');
    make_letter(menu_letter(3), kMailStatusRead, 'D', 0x1000);
    submenu_window_state* w = pocket(kGridLetters, 0, 0, 45);
    // All four letters are marked although two may not be thrown away, so that the action itself
    // has to sort them out.
    pocket_->letter_marks = 0b1111;
    tag_act_throw_marked(&menu.manager, w, 0);
    // The unread letter and the one with a present lose their marks.
    EXPECT_EQ(pocket_->letter_marks, 0b0101);
    EXPECT_EQ(pocket_->letter_action, 1);
    EXPECT_EQ(pocket_->action_timer, 24);
    EXPECT_EQ(sounds(1077), 1);
    tags_->top = tags_->target = 0;
    // The deletion happens on the step that brings the timer to 0. After 23 of 24 steps the
    // letters must still be there, because they are drawn until the end.
    for (int i = 0; i < 23; ++i) item_tag_action_step_real(&menu.manager, w);
    EXPECT_EQ(menu_letter(0)[kMailStatus], kMailStatusRead);
    item_tag_action_step_real(&menu.manager, w);
    // Letter 2 goes as well: its status counts as read, and its present field is 0. Letters 1 and
    // 3 keep their status since their marks were dropped at the start.
    for (const auto& [n, status] : {std::pair{0, kMailStatusEmpty}, std::pair{1, kMailStatusDelivered},
                                    std::pair{2, kMailStatusEmpty}, std::pair{3, kMailStatusRead}})
        EXPECT_EQ(menu_letter(n)[kMailStatus], status) << n;
    EXPECT_EQ(pocket_->letter_marks, 0);
    EXPECT_EQ(pocket_->letter_action, 0);

    // Only unread letters marked: nothing to throw, sound 4106.
    pocket_->letter_marks = 0b10;
    fakes.log.clear();
    tag_act_throw_marked(&menu.manager, pocket(kGridLetters, 1, 0, 45), 0);
    EXPECT_EQ(sounds(4106), 1);
    EXPECT_EQ(pocket_->action_timer, 0);
    EXPECT_EQ(menu_letter(1)[kMailStatus], kMailStatusDelivered);
}

TEST_F(TagMarksTest, TheActionStepUnwrapsOrEmptiesThePocketSlot) {
    struct Case {
        uint16_t item;
        uint32_t condition;
        int16_t timer;
        uint16_t left;
        uint32_t condition_left;
        bool other_states_kept;
    };
    // "Open" unwraps after 48; an opened bag vanishes after 70 and clears every present state;
    // 0x2523-0x2530 clear only their own.
    for (const Case c : {Case{0x1000, 1, 48, 0x1000, 0, true}, Case{0x2E00, 0, 70, 0, 0, false},
                         Case{0x2525, 0, 12, 0, 0, true}, Case{0x1000, 0, 24, 0, 0, false}}) {
        fill_pockets({{0, 0}, {c.item, c.condition}});
        submenu_window_state* w = pocket(kGridPocketItems, 1, 0, 0);
        tags_->top = tags_->target = 0;
        // Every slot gets state 3 so that a cleared one shows. Slot 1 is the one acted on, and
        // slot 5 tells whether the others were cleared too.
        std::memset(pocket_->present_state, 3, sizeof pocket_->present_state);
        pocket_->action_timer = c.timer;
        // One step short of the end the item must still be untouched, and the next call makes the
        // change.
        for (int i = 0; i < c.timer - 1; ++i) item_tag_action_step_real(&menu.manager, w);
        EXPECT_EQ(menu_pocket(1), c.item);
        item_tag_action_step_real(&menu.manager, w);
        EXPECT_EQ(menu_pocket(1), c.left) << std::hex << c.item;
        EXPECT_EQ(menu_pocket_condition(1), c.condition_left);
        EXPECT_EQ(pocket_->present_state[1], 0);
        EXPECT_EQ(pocket_->present_state[5], c.other_states_kept ? 3 : 0) << std::hex << c.item;
    }
}

TEST_F(TagMarksTest, CopyAllMovesTheHighestMarkedMailboxLettersWhilePocketLettersLast) {
    for (int32_t i = 0; i < 10; ++i) {
        make_letter(mailbox(i), kMailStatusRead, static_cast<uint8_t>('a' + i));
        // Pocket letters 3 and 6 are the two free places for three marked mailbox letters, so one
        // marked letter has to stay behind.
        make_letter(menu_letter(i), i == 3 || i == 6 ? kMailStatusEmpty : kMailStatusRead, 'P');
    }
    submenu_window_state* w = pocket(kGridMailbox, 0, 0, 46);
    w->kind = kSubmenuMailbox;
    menu.manager.current_kind = kSubmenuMailbox;
    mailbox_record record{};
    menu.overlay.window_data[kSubmenuMailbox] = &record;
    g_mailbox_marks = (1u << 1) | (1u << 4) | (1u << 8);
    // This pocket mark is here to be removed: starting the move clears the pocket's letter marks.
    pocket_->letter_marks = 1;
    tag_act_copy_all(&menu.manager, w, 0);
    EXPECT_EQ(record.mark_mode, 2);
    EXPECT_EQ(pocket_->letter_marks, 0);
    tags_->top = tags_->target = 0;
    int steps = 0;
    // The move takes several steps, and mark_mode stays 2 while it runs. The limit of 30 keeps a
    // move that never ends from hanging the test.
    while (record.mark_mode == 2 && steps < 30) {
        item_tag_mailbox_move_step(&menu.manager);
        ++steps;
    }
    // Letter 8 into pocket letter 3, letter 4 into 6; letter 1 stays (no pocket letter left).
    EXPECT_EQ(menu_letter(3)[kMailAddressee], 'i');
    EXPECT_EQ(menu_letter(6)[kMailAddressee], 'e');
    EXPECT_EQ(mailbox(8)[kMailStatus], kMailStatusEmpty);
    EXPECT_EQ(mailbox(4)[kMailStatus], kMailStatusEmpty);
    EXPECT_EQ(mailbox(1)[kMailAddressee], 'b');
    // The mark of letter 1 goes too, although that letter was not moved, so no mark is left over
    // when the move ends.
    EXPECT_EQ(g_mailbox_marks, 0);
    EXPECT_EQ(sounds(1094), 2);
    // The label follows the move and ends on mailbox cell 4, where the last moved letter was
    // taken.
    EXPECT_EQ(tags_->tags[0].grid, kGridMailbox);
    EXPECT_EQ(item_tag_cell_index(&tags_->tags[0]), 4);

    // No free pocket letter: the mailbox marks go and sound 4106 plays.
    g_mailbox_marks = 1u << 1;
    fakes.log.clear();
    tag_act_copy_all(&menu.manager, w, 0);
    EXPECT_EQ(g_mailbox_marks, 0);
    EXPECT_EQ(sounds(4106), 1);
    EXPECT_EQ(record.mark_mode, 0);
    // The record is a local variable, so the window's pointer to it is removed before the test
    // returns.
    menu.overlay.window_data[kSubmenuMailbox] = nullptr;
}

TEST_F(TagMarksTest, SwapTrimsThePocketMarksToWhatThePageCanTake) {
    submenu_window_state* w = storage(kGridLetters, 0, 0, 47);
    for (int32_t i = 0; i < 10; ++i) make_letter(menu_letter(i), kMailStatusRead, static_cast<uint8_t>('0' + i));
    for (int32_t i = 0; i < kLettersPerFolder; ++i)
        make_letter(page(i), kMailStatusRead, static_cast<uint8_t>('a' + i));
    // 3 marked pocket letters, 1 marked page letter, no empty letter on the page: two pocket marks
    // (the lowest) go.
    pocket_->letter_marks = (1u << 2) | (1u << 5) | (1u << 7);
    tags_->storage_marks = 1u << 4;
    tag_act_swap_letters(&menu.manager, w, 0);
    EXPECT_EQ(pocket_->letter_marks, 1u << 7);
    EXPECT_EQ(tags_->storage_marks, 1u << 4);
    // The value 2 means that the swap is running. The swap steps bring it back to 0, which the
    // loop below waits for.
    EXPECT_EQ(tags_->storage_transfer, 2);
    EXPECT_EQ(pocket_->letter_action, 2);
    EXPECT_EQ(sounds(2), 1);
    // Puts the label back on top with no menu over it, as after the menus have closed, before the
    // steps run.
    tags_->top = tags_->target = 0;
    for (int i = 0; i < 60 && tags_->storage_transfer == 2; ++i) item_tag_letter_swap_step(&menu.manager);
    EXPECT_EQ(tags_->storage_transfer, 0);
    // The two letters change places: page letter 4 is named 'a' + 4 = 'e' and pocket letter 7 is
    // named '7'.
    EXPECT_EQ(menu_letter(7)[kMailAddressee], 'e');
    EXPECT_EQ(page(4)[kMailAddressee], '7');
    EXPECT_EQ(pocket_->letter_action, 0);
}

TEST_F(TagMarksTest, ASwapStepFillsEmptyLettersThatComeFirst) {
    submenu_window_state* w = storage(kGridLetters, 0, 0, 47);
    make_letter(menu_letter(2), kMailStatusRead, 'P');
    make_letter(page(3), kMailStatusRead, 'S');
    // Pocket letter 0 and page letter 0 are empty and come before the marked letters: both marked
    // letters go into them and both sources are left empty.
    pocket_->letter_marks = 1u << 2;
    tags_->storage_marks = 1u << 3;
    tag_act_swap_letters(&menu.manager, w, 0);
    tags_->top = tags_->target = 0;
    for (int i = 0; i < 60 && tags_->storage_transfer == 2; ++i) item_tag_letter_swap_step(&menu.manager);
    // The letters do not trade places here. 'P' goes from pocket letter 2 to page letter 0, and
    // 'S' from page letter 3 to pocket letter 0, the first empty place on either side.
    EXPECT_EQ(page(0)[kMailAddressee], 'P');
    EXPECT_EQ(menu_letter(0)[kMailAddressee], 'S');
    EXPECT_EQ(menu_letter(2)[kMailStatus], kMailStatusEmpty);
    EXPECT_EQ(page(3)[kMailStatus], kMailStatusEmpty);

    // Nothing to move: both mark sets cleared, sound 4106.
    pocket_->letter_marks = 0;
    tags_->storage_marks = 0;
    // The log is emptied because the completed swap above has already played sounds, and only the
    // refusal is to be counted.
    fakes.log.clear();
    tag_act_swap_letters(&menu.manager, w, 0);
    EXPECT_EQ(sounds(4106), 1);
    EXPECT_EQ(tags_->storage_transfer, 0);
}

TEST_F(TagMarksTest, YesToThrowingAwayClosesTheMenusAndDeletesAfterTheTimer) {
    struct Case {
        bool item;
        int32_t steps;
    };
    // "Yes" in menu 25 (a letter) runs 24 steps, in menu 71 (0x2523-0x2530, the sign) 12.
    for (const Case c : {Case{false, 24}, Case{true, 12}}) {
        make_letter(menu_letter(2), kMailStatusRead, 'L');
        fill_pockets({{0, 0}, {0, 0}, {0x2526, 0}});
        // The first menu opens over the cell that the action will use. Letter row 1, column 0 is
        // letter 1 * 2 + 0 = 2, the same number as the item's slot.
        submenu_window_state* w = c.item ? pocket(kGridPocketItems, 2, 0, 70) : pocket(kGridLetters, 0, 1, 19);
        // The confirming menu is built as a third tag by copying the second, which keeps the cell
        // and position, and changing only the menu number.
        tags_->tags[2] = tags_->tags[1];
        tags_->tags[2].menu = static_cast<uint8_t>(c.item ? 71 : 25);
        tags_->top = tags_->target = 2;
        if (c.item)
            tag_act_confirm_throw_item(&menu.manager, w, 0);
        else
            tag_act_confirm_throw(&menu.manager, w, 0);
        EXPECT_EQ(tags_->target, -1) << c.steps; // every menu closes
        // Only the timer starts here. The letter or item stays in place until the steps below have
        // run it down.
        EXPECT_EQ(pocket_->action_timer, c.steps);
        if (c.item) EXPECT_EQ(pocket_->present_state[2], 1);
        // The action step works on the cell under the label, so the label must be on top again
        // after the target was set to close everything.
        tags_->top = tags_->target = 0;
        for (int i = 0; i < c.steps; ++i) item_tag_action_step_real(&menu.manager, w);
        if (c.item)
            EXPECT_EQ(menu_pocket(2), 0);
        else
            EXPECT_EQ(menu_letter(2)[kMailStatus], kMailStatusEmpty);
    }
}

TEST_F(TagMarksTest, TheMailboxsAutomaticMoveEmptiesItIntoFreePocketLettersWhileBusy) {
    struct Case {
        const char* name;
        std::vector<int> mailbox, free_pockets;
        // {pocket letter, mailbox letter's name} after the move; mailbox letters left.
        std::vector<std::pair<int, char>> moved;
        std::vector<int> left;
        bool warned;
    };
    // Mailbox letters are taken from the highest down and free pocket letters from the lowest up.
    // Letter 5, named 'f', goes to pocket letter 1, and letter 2, named 'c', goes to 6.
    const Case cases[] = {
        {"two letters, two free", {2, 5}, {1, 6}, {{1, 'f'}, {6, 'c'}}, {}, false},
        {"no free pocket letter", {3}, {}, {}, {3}, true},
    };
    mailbox_record record{};
    // The search for the last mailbox letter is reached through this pointer in the record, so it
    // must be set before the first step.
    record.last_letter_proc = mailbox_last_letter;
    for (const Case& c : cases) {
        for (int32_t i = 0; i < 10; ++i) {
            make_letter(mailbox(i), kMailStatusEmpty);
            // Each pass starts from an empty mailbox and full pockets, and the lists of the case
            // then add letters and free places.
            make_letter(menu_letter(i), kMailStatusRead, 'P');
        }
        for (int i : c.mailbox) make_letter(mailbox(i), kMailStatusRead, static_cast<uint8_t>('a' + i));
        for (int i : c.free_pockets) make_letter(menu_letter(i), kMailStatusEmpty);
        submenu_window_state* w = pocket(kGridMailbox, 0, 0, 0);
        w->kind = kSubmenuMailbox;
        menu.manager.current_kind = kSubmenuMailbox;
        menu.overlay.window_data[kSubmenuMailbox] = &record;
        tags_->top = tags_->target = 0;
        // The record is shared by the cases, so the request is set again and busy is cleared
        // before each one.
        record.auto_move = 1;
        record.busy = 0;
        fakes.log.clear();
        menu.log.clear();
        // The first step decides the outcome: it returns 1 and sets busy when a move begins, or
        // returns 0 and warns when there is a letter but no room.
        EXPECT_EQ(item_tag_mailbox_move_step(&menu.manager), c.warned ? 0 : 1) << c.name;
        EXPECT_EQ(record.busy, c.warned ? 0 : 1) << c.name;
        // In the warned case the request must end as well, or the mailbox would warn again on the
        // following steps.
        for (int i = 0; i < 30 && record.auto_move; ++i) item_tag_mailbox_move_step(&menu.manager);
        EXPECT_EQ(record.auto_move, 0) << c.name;
        EXPECT_EQ(record.busy, 0) << c.name;
        for (const auto& [slot, name] : c.moved) EXPECT_EQ(menu_letter(slot)[kMailAddressee], name) << c.name;
        // Counting the letters that are left shows that a moved letter was really taken out of the
        // mailbox and not just copied.
        int32_t left = 0;
        for (int32_t i = 0; i < 10; ++i) left += mailbox(i)[kMailStatus] != kMailStatusEmpty ? 1 : 0;
        EXPECT_EQ(left, static_cast<int32_t>(c.left.size())) << c.name;
        EXPECT_EQ(sounds(1094), static_cast<int>(c.moved.size())) << c.name;
        EXPECT_EQ(warned(0), c.warned) << c.name;
    }
    menu.overlay.window_data[kSubmenuMailbox] = nullptr;
}

TEST_F(TagMarksTest, SwappedLettersAreHiddenInTheirCellsWhileTheyFly) {
    submenu_window_state* w = storage(kGridLetters, 0, 0, 47);
    for (int32_t i = 0; i < 10; ++i) make_letter(menu_letter(i), kMailStatusRead, static_cast<uint8_t>('0' + i));
    for (int32_t i = 0; i < kLettersPerFolder; ++i)
        make_letter(page(i), i == 1 ? kMailStatusEmpty : kMailStatusRead, static_cast<uint8_t>('a' + i));
    // The two pocket letters get names of their own, so that the drawing check can tell X, which
    // stays, from Y, which flies.
    make_letter(menu_letter(2), kMailStatusRead, 'X');
    make_letter(menu_letter(7), kMailStatusRead, 'Y');
    // Pocket letter 7 goes into the page's empty letter 1 (before the marked 4); page letter 4, with
    // no empty pocket letter, goes to pocket letter 7's place.
    pocket_->letter_marks = 1u << 7;
    tags_->storage_marks = 1u << 4;
    tag_act_swap_letters(&menu.manager, w, 0);
    tags_->top = tags_->target = 0;
    // Starting the swap hides nothing yet. The letters are taken out of their cells by the first
    // step.
    EXPECT_EQ(item_tag_hidden_letters(&menu.manager, 0), 0u);
    item_tag_letter_swap_step(&menu.manager);
    // Side 0 is the pocket and side 1 the page. Pocket letter 7 is source and target at once and
    // needs one bit, 0x80; on the page, source 4 and target 1 are both hidden, which gives 0x12.
    EXPECT_EQ(item_tag_hidden_letters(&menu.manager, 0), 1u << 7);
    EXPECT_EQ(item_tag_hidden_letters(&menu.manager, 1), (1u << 1) | (1u << 4));
    // The storage window reads its mask through this state, so it must report the page's side and
    // not the pocket's.
    EXPECT_EQ(item_tag_letter_state_real(&menu.manager)->hidden_mask, (1u << 1) | (1u << 4));
    // The pocket window draws pocket letter 2 but not the flying letter 7.
    const auto pocket_icons = [&] {
        menu.letter_icons.clear();
        menu.overlay.window_data[kSubmenuPocket] = pocket_.get();
        // The pocket page is brought to the front so that the window draws its letters.
        pocket_->page_front = kPagePockets;
        pocket_window_draw(&menu.manager, play());
        std::vector<char> names;
        // Icons are matched by the letter's address and not by name, so the other pocket letters
        // drawn in the same pass are left out.
        for (const auto& icon : menu.letter_icons)
            if (icon.letter == menu_letter(2) || icon.letter == menu_letter(7))
                names.push_back(static_cast<char>(icon.letter[kMailAddressee]));
        return names;
    };
    EXPECT_EQ(pocket_icons(), (std::vector<char>{'X'}));
    for (int i = 0; i < 60 && tags_->storage_transfer == 2; ++i) item_tag_letter_swap_step(&menu.manager);
    EXPECT_EQ(item_tag_hidden_letters(&menu.manager, 0), 0u);
    EXPECT_EQ(item_tag_hidden_letters(&menu.manager, 1), 0u);
    EXPECT_EQ(tags_->letter_swap.hidden[1], 0u);
    // After the landing, cell 7 is drawn again and shows the letter from the page, so the list now
    // has both names.
    EXPECT_EQ(pocket_icons(), (std::vector<char>{'X', 'e'}));
    EXPECT_EQ(page(1)[kMailAddressee], 'Y');
    EXPECT_EQ(menu_letter(7)[kMailAddressee], 'e');
}

// Letters thrown away from the storage page shrink with the pocket's action timer until the
// timer's end removes them: the marked letters of "Throw All Away", or the single letter under the
// label; the others keep their size.
TEST_F(TagMarksTest, ThrownStorageLettersShrinkWithTheActionTimer) {
    struct Case {
        bool batch;
        int32_t steps;
        float scale; // of the thrown letters after the steps
    };
    // The scale is the share of the 24 steps still left: after 12 steps (24 - 12) / 24 = 0.5, and
    // after 18 steps 6 / 24 = 0.25.
    for (const Case c : {Case{true, 12, 0.5f}, Case{false, 18, 0.25f}}) {
        submenu_window_state* w = storage(kGridStorageLetters, 0, 0, 45);
        // Letters 0, 2, 4 and 6 are named a, c, e and g; the rest of the page stays empty and
        // draws no icon.
        for (int32_t i : {0, 2, 4, 6}) make_letter(page(i), kMailStatusRead, static_cast<uint8_t>('a' + i));
        if (c.batch) {
            // Bits 2 and 6 mark the letters 'c' and 'g'. The single throw uses the cell under the
            // label instead, cell 0 with letter 'a'.
            tags_->storage_marks = (1u << 2) | (1u << 6);
            tag_act_throw_marked(&menu.manager, w, 0);
        } else {
            tag_act_confirm_throw(&menu.manager, w, 0);
        }
        ASSERT_EQ(pocket_->action_timer, 24) << c.batch;
        tags_->top = tags_->target = 0;
        for (int i = 0; i < c.steps; ++i) item_tag_action_step_real(&menu.manager, w);
        // The storage drawing asks the program's list service and pocket counter.
        const MenuRuntime fake = menu_runtime();
        // The copy keeps the fixture's other services, which record the icons, and exchanges just
        // the two that supply the hidden letters and the timer's shrinking.
        MenuRuntime real = fake;
        real.item_tag_letter_state = menu_runtime_program_table().item_tag_letter_state;
        real.pocket_highlight_counter = menu_runtime_program_table().pocket_highlight_counter;
        install_menu_runtime(real);
        menu.letter_icons.clear();
        letter_storage_draw(&menu.manager, play());
        // The fixture's table is put back before the checks, because a failed ASSERT leaves the
        // function at once and would keep the changed table installed.
        install_menu_runtime(fake);
        std::map<char, float> scales;
        for (const auto& icon : menu.letter_icons) scales[static_cast<char>(icon.letter[kMailAddressee])] = icon.scale;
        const std::set<char> thrown = c.batch ? std::set<char>{'c', 'g'} : std::set<char>{'a'};
        // The map holds one entry for each name, so a size of 4 shows that all four letters were
        // still drawn, the shrinking ones included.
        ASSERT_EQ(scales.size(), 4u) << c.batch;
        for (const auto& [name, scale] : scales)
            EXPECT_FLOAT_EQ(scale, thrown.count(name) != 0 ? c.scale : 1.0f) << c.batch << name;
        // Runs the steps that remain, 12 or 6, so that both cases reach the end of the timer,
        // where the thrown letters are removed and the others stay.
        for (int i = c.steps; i < 24; ++i) item_tag_action_step_real(&menu.manager, w);
        for (int32_t i : {0, 2, 4, 6})
            EXPECT_EQ(page(i)[kMailStatus] == kMailStatusEmpty, thrown.count(static_cast<char>('a' + i)) != 0)
                << c.batch << i;
    }
}

} // namespace
} // namespace orv::game_test
