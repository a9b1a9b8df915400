// The item tags' actions that work on the pockets, the wallet, the letters and the designs alone.
#include "game/common_block.h"
#include "game/m_design_window.h"
#include "game/m_hand_window.h"
#include "game/m_pocket_window.h"
#include "game/m_tag_menu.h"
#include "game/mail_letter.h"
#include "tag_fixture.h"

#include <cstring>
#include <memory>

namespace orv::game_test {
namespace {

// Drives the tag actions and the L, put and B handlers one call at a time and checks the state
// each call leaves behind. A test fills the pockets, wallet, letters or designs, points a tag at
// one cell with pocket(), and passes the returned window to the handler. Results show up in the
// shared hand, pocket, tag and manager state, while warnings, sounds and window requests are read
// from logs. That state outlives a call, so looped cases reset whatever an earlier case could have
// left behind before they check it.
class TagActionTest : public TagWindowTest {};

TEST_F(TagActionTest, TakeMoneyPaysABagOutOfTheWallet) {
    struct Case {
        int32_t entry;
        uint16_t bag;
        int32_t value;
    };
    // The bag codes do not rise with the amounts: the smallest sum, 100, has the last code,
    // 0x2103, while 1000 to 30000 run from 0x2100 to 0x2102.
    for (const Case c : {Case{0, 0x2103, 100}, Case{1, 0x2100, 1000}, Case{2, 0x2101, 10000}, Case{3, 0x2102, 30000}}) {
        menu_set_wallet(40000);
        // pocket() takes the grid, then the cell's column and row, then the menu the tag shows; an
        // optional fifth argument becomes the window's arg_a.
        submenu_window_state* w = pocket(kGridWallet, 0, 0, 26);
        tag_act_take_money(&menu.manager, w, c.entry);
        EXPECT_EQ(menu_wallet(), 40000 - c.value) << c.entry;
        EXPECT_EQ(hand_->held_item, c.bag);
        EXPECT_EQ(hand_->money_timer, 42);
        // The wallet already holds its final amount here; the step is the sum spread over the 42
        // counts of money_timer. Integer division cuts toward zero, so 100 gives -2 and 1000 gives
        // -23.
        EXPECT_EQ(pocket_->wallet_step, c.value / -42);
    }
    // This is the step of the last case: 30000 / 42 is 714.28, cut to 714. 42 such steps cover
    // only 29988, so the steps alone do not add up to the sum.
    EXPECT_EQ(pocket_->wallet_step, -714);
    // One short of the smallest bag: the action must leave both the wallet and the hand untouched.
    menu_set_wallet(99);
    *hand_ = hand_window{};
    tag_act_take_money(&menu.manager, pocket(kGridWallet, 0, 0, 26), 0);
    EXPECT_EQ(menu_wallet(), 99);
    EXPECT_EQ(hand_->held_item, 0);
}

TEST_F(TagActionTest, GrabOneTakesOnePieceOfAStack) {
    struct Case {
        uint16_t slot;
        uint16_t piece, rest;
    };
    // The count sits in the item code. In the 0x2Cxx and 0x2Dxx stacks it is in the low bits, so
    // 0x2D2B is four pieces and leaves three, 0x2D2A. In the 0x20xx codes each further piece adds
    // 0x40, so 0x2085 is three of 0x2005 and leaves 0x2045. 0x2C19 is a pair, so piece and rest
    // are the same code.
    for (const Case c : {Case{0x2D2B, 0x2D28, 0x2D2A}, Case{0x2C0B, 0x2C08, 0x2C0A}, Case{0x2C19, 0x2C18, 0x2C18},
                         Case{0x2085, 0x2005, 0x2045}, Case{0x20C1, 0x2001, 0x2081}}) {
        fill_pockets({{0, 0}, {0, 0}, {c.slot, 2}});
        *hand_ = hand_window{};
        submenu_window_state* w = pocket(kGridPocketItems, 2, 0, 31);
        fakes.log.clear();
        tag_act_grab_one(&menu.manager, w, 1);
        EXPECT_EQ(hand_->held_item, c.piece) << std::hex << c.slot;
        // The piece in the hand keeps the condition of the stack it came from, here the 2 written
        // into slot 2.
        EXPECT_EQ(hand_->held_condition, 2u);
        EXPECT_EQ(hand_->source_grid, kGridPocketItems);
        EXPECT_EQ(hand_->source_cell, 2);
        EXPECT_EQ(menu_pocket(2), c.rest) << std::hex << c.slot;
        EXPECT_EQ(sounds(51), 1);
    }
}

TEST_F(TagActionTest, QuestionsFollowTheMenuTheyCameFrom) {
    struct Case {
        int32_t from, question;
    };
    // Several menus share one question: 70 and 72 both lead to 71, and 19 and 22 both lead to 25,
    // so the answer has to be chosen by the menu below it.
    for (const Case c : {Case{70, 71}, Case{72, 71}, Case{42, 43}, Case{19, 25}, Case{22, 25}}) {
        submenu_window_state* w = pocket(kGridPocketItems, 0, 0, c.from);
        tag_act_ask_throw(&menu.manager, w, 0);
        EXPECT_EQ(tags_->tags[2].menu, c.question) << c.from;
    }
    common_data.rt.place_kind = 1;
    common_data.save.header.scene = 10;
    submenu_window_state* w = pocket(kGridDesigns, 0, 0, 55);
    tag_act_ask_use_design(&menu.manager, w, 1);
    EXPECT_EQ(tags_->tags[2].menu, 58);
    // Only place_kind changes between the two calls, the scene stays 10, so it alone moves the
    // question from menu 58 to 59.
    common_data.rt.place_kind = 0;
    tag_act_ask_use_design(&menu.manager, pocket(kGridDesigns, 0, 0, 55), 1);
    EXPECT_EQ(tags_->tags[2].menu, 59);
}

TEST_F(TagActionTest, PickDesignHandsOverTheDesignCell) {
    submenu_window_state* w = pocket(kGridDesigns, 1, 2, 54);
    tag_act_pick_design(&menu.manager, w, 0);
    // The item field holds 0xFFFF instead of an item code; the choice is carried by the slot. The
    // design grid has two columns, so column 1, row 2 is slot 1 + 2 * 2 = 5.
    EXPECT_EQ(menu.manager.handover_list[0].item, 0xFFFF);
    EXPECT_EQ(menu.manager.handover_list[0].slot, 5);
    EXPECT_EQ(menu.manager.handover_count, 1);
    EXPECT_TRUE(menu.log.has("slide_start(1,0)"));
    EXPECT_EQ(sounds(49), 1);
}

TEST_F(TagActionTest, DesignClothesAndUmbrella) {
    uint8_t* order = player_current() + kPrDesignOrder;
    // The order is reversed so that a slot and the design it shows differ: slot k shows design 7 -
    // k. Code that used the slot number directly would fail the checks below.
    for (int k = 0; k < 8; k++) order[k] = static_cast<uint8_t>(7 - k);
    // Full pockets and ordinary clothes: no room for the clothes taken off.
    std::vector<std::pair<uint16_t, uint32_t>> full(kPockets, {0x2100, 0});
    fill_pockets(full);
    menu_set_cloth(0x2405, 5);
    submenu_window_state* w = pocket(kGridDesigns, 0, 1, 59);
    tag_act_design_clothes(&menu.manager, w, 0);
    EXPECT_TRUE(warned(18));
    EXPECT_EQ(hand_->held_item, 0);
    // Wearing a design already: the clothes change anyway.
    menu_set_cloth(0xFE22, 0x102);
    w = pocket(kGridDesigns, 0, 1, 59);
    tag_act_design_clothes(&menu.manager, w, 0);
    // The clothes code stays at 0xFE20 whichever design is shown; the design number travels in
    // source_cell. The umbrella below does the opposite and adds the design to the item code.
    EXPECT_EQ(hand_->held_item, 0xFE20);
    EXPECT_EQ(hand_->source_grid, 27);
    EXPECT_EQ(hand_->source_cell, 5); // slot 2 shows design 5
    EXPECT_EQ(hand_->hand_anim_request, kHandDesignToPlayer);
    EXPECT_EQ(menu.overlay.picture.request, 2);
    EXPECT_EQ(sounds(284), 1);
    // Umbrella: a real tool with full pockets is refused; no tool is fine.
    *hand_ = hand_window{};
    // The pockets are still full from the first part of the test, so a tool taken off would have
    // no slot to go to.
    menu_set_tool(0x2202);
    tag_act_design_umbrella(&menu.manager, pocket(kGridDesigns, 1, 0, 59), 1);
    EXPECT_EQ(hand_->held_item, 0);
    menu_set_tool(0);
    tag_act_design_umbrella(&menu.manager, pocket(kGridDesigns, 1, 0, 59), 1);
    EXPECT_EQ(hand_->held_item, 0x2224 + 6); // slot 1 shows design 6
    // The umbrella uses money_timer too, although no money moves, and starts it at 14 instead of
    // the wallet's 42.
    EXPECT_EQ(hand_->money_timer, 14);
    EXPECT_EQ(menu.overlay.picture.request, 1);
}

TEST_F(TagActionTest, LettersOpenTheLetterView) {
    submenu_window_state* w = pocket(kGridLetters, 1, 1, 19);
    // Letters also lie in two columns, so column 1, row 1 is letter 3. Opening a delivered letter
    // turns its status to read.
    menu_letter(3)[kMailStatus] = kMailStatusDelivered;
    menu_letter(3)[kMailPaper] = 7;
    tag_act_read(&menu.manager, w, 0);
    EXPECT_EQ(menu_letter(3)[kMailStatus], kMailStatusRead);
    EXPECT_TRUE(menu.log.has("set_request(12,1,-1,0)"));
    EXPECT_EQ(menu.manager.data, menu_letter(3));
    EXPECT_EQ(w->state, 2);
    // Writing takes the first empty letter with the stationery's slot.
    w = pocket(kGridPocketItems, 4, 0, 3);
    tag_act_write_letter(&menu.manager, w, 1);
    // Reading passed 1 and -1 as the second and third values; writing passes 0 and the pocket slot
    // of the stationery, here 4.
    EXPECT_TRUE(menu.log.has("set_request(12,0,4,0)"));
    EXPECT_EQ(menu.manager.data, menu_letter(0));
    // With all ten letters in use there is no empty one to write into, and the action warns
    // instead of opening the view.
    for (int n = 0; n < 10; n++) menu_letter(n)[kMailStatus] = kMailStatusRead;
    tag_act_write_letter(&menu.manager, pocket(kGridPocketItems, 4, 0, 3), 1);
    EXPECT_TRUE(warned(15));
}

TEST_F(TagActionTest, SendHandsTheLetterOver) {
    uint8_t* letter = menu_letter(2);
    letter[kMailStatus] = kMailStatusWritten;
    // A marker byte inside the letter: finding it in menu_letter shows that the contents were
    // copied before the source letter was emptied, not just its status.
    letter[10] = 'Q';
    submenu_window_state* w = pocket(kGridLetters, 0, 1, 30, 7);
    tag_act_send(&menu.manager, w, 0);
    EXPECT_EQ(menu.manager.menu_letter[kMailStatus], kMailStatusDelivered);
    EXPECT_EQ(menu.manager.menu_letter[10], 'Q');
    EXPECT_EQ(letter[kMailStatus], kMailStatusEmpty);
    EXPECT_EQ(menu.manager.handover_list[0].item, 0x2500);
    EXPECT_EQ(menu.manager.handover_list[0].slot, 2);
    // The 7 given to pocket() as its last argument comes back as the handover action.
    EXPECT_EQ(menu.manager.handover_action, 7);
}

TEST_F(TagActionTest, ErrandItemsAreNotSold) {
    // Condition 2 in slot 0 is what makes the sale fail; the other two slots have condition 0 and
    // can be sold.
    fill_pockets({{0x2100, 2}, {0x2101, 0}, {0x2102, 0}});
    tag_act_sell(&menu.manager, pocket(kGridPocketItems, 0, 0, 28, 5), 0);
    EXPECT_TRUE(warned(8));
    // Bit n marks slot n, so 0x6 picks slots 1 and 2. They are handed over in slot order, which
    // puts slot 2 in the second entry.
    pocket_->item_marks = 0x6;
    submenu_window_state* w = pocket(kGridPocketItems, 1, 0, 48, 5);
    tag_act_sell_all(&menu.manager, w, 0);
    EXPECT_EQ(menu.manager.handover_count, 2);
    EXPECT_EQ(menu.manager.handover_list[0].item, 0x2101);
    EXPECT_EQ(menu.manager.handover_list[1].slot, 2);
}

TEST_F(TagActionTest, LOnALetterWithAPresentTakesThePresentOrTheWholeLetter) {
    struct Case {
        uint8_t status;
        bool pockets_full;
        bool whole_letter;
        uint32_t condition;
    };
    // Full pockets alone do not bring the whole letter along: statuses 1 and 4 still give up the
    // present. Only status 2 with full pockets moves the letter. The present arrives with
    // condition 1 from statuses 2 and 0, and with 0 from 1 and 4. The condition in the
    // whole-letter row is not checked.
    for (const Case c : {Case{2, false, false, 1}, Case{2, true, true, 0}, Case{0, false, false, 1},
                         Case{1, true, false, 0}, Case{4, true, false, 0}}) {
        fill_pockets(c.pockets_full ? std::vector<std::pair<uint16_t, uint32_t>>(kPockets, {0x2100, 0})
                                    : std::vector<std::pair<uint16_t, uint32_t>>{});
        uint8_t* letter = menu_letter(1);
        std::memset(letter, 0, kMailLetterBytes);
        letter[kMailStatus] = c.status;
        const uint16_t present = 0x2345;
        // The letter is a plain byte buffer, so the 16-bit code is copied in bytewise instead of
        // being stored through a cast pointer.
        std::memcpy(letter + kMailPresent, &present, 2);
        *hand_ = hand_window{};
        submenu_window_state* w = pocket(kGridLetters, 1, 0, 0);
        tags_->top = 0;
        item_tag_grab(&menu.manager, w, &tags_->tags[0], 1);
        if (c.whole_letter) {
            EXPECT_EQ(hand_->held_item, 0) << int(c.status);
            EXPECT_EQ(hand_->held_letter[kMailStatus], c.status);
            EXPECT_EQ(letter[kMailStatus], kMailStatusEmpty);
        } else {
            EXPECT_EQ(hand_->held_item, present) << int(c.status);
            EXPECT_EQ(hand_->held_condition, c.condition) << int(c.status);
            // Taking only the present leaves the letter in its place with its status unchanged.
            EXPECT_EQ(letter[kMailStatus], c.status);
        }
    }
}

TEST_F(TagActionTest, PresentsThatCannotTravelInALetterAreRefused) {
    struct Case {
        uint16_t item;
        uint32_t condition;
        int32_t warning;
    };
    // The same item 0x2100 is refused with two different warnings, 4 for condition 2 and 14 for
    // condition 1, so the condition has to be looked at as well as the code.
    for (const Case c : {Case{0x2100, 2, 4}, Case{0x2100, 1, 14}, Case{0x2523, 0, 22}, Case{0x252F, 0, 22},
                         Case{0x2530, 0, 27}, Case{0x2305, 0, 3}, Case{0x2D05, 0, 3}}) {
        // Neighbouring cases expect the same warning, so an entry left from the previous case
        // would hide a missing one.
        menu.log.clear();
        menu_letter(0)[kMailStatus] = kMailStatusWritten;
        *hand_ = hand_window{};
        hand_->held_item = c.item;
        hand_->held_condition = c.condition;
        submenu_window_state* w = pocket(kGridLetters, 0, 0, 0);
        item_tag_put(&menu.manager, w, &tags_->tags[0]);
        EXPECT_TRUE(warned(c.warning)) << std::hex << c.item << " " << c.condition;
    }
}

TEST_F(TagActionTest, AWalletTakesABagOnlyUpTo99999) {
    struct Case {
        int32_t wallet;
        uint16_t bag;
        bool refused;
    };
    // Each pair sits on both sides of the limit: 70000 + 30000 is 100000 and is refused, 69999 +
    // 30000 is 99999 and fits. The 100 bag does the same with 99900 and 99899.
    for (const Case c : {Case{70000, 0x2102, true}, Case{69999, 0x2102, false}, Case{99900, 0x2103, true},
                         Case{99899, 0x2103, false}}) {
        menu.log.clear();
        menu_set_wallet(c.wallet);
        *hand_ = hand_window{};
        hand_->held_item = c.bag;
        submenu_window_state* w = pocket(kGridWallet, 0, 0, 0);
        item_tag_put(&menu.manager, w, &tags_->tags[0]);
        EXPECT_EQ(warned(2), c.refused) << c.wallet;
        EXPECT_EQ(hand_->hand_anim_request, c.refused ? 0 : kHandOpen) << c.wallet;
        // The wallet is unchanged even when the bag is accepted: this call only asks the hand to
        // open and does not add the money itself.
        EXPECT_EQ(menu_wallet(), c.wallet);
    }
}

TEST_F(TagActionTest, BReturnsToTheSourceOrTheFirstFreeSlot) {
    struct Case {
        uint8_t source_grid;
        uint16_t held;
        int32_t in_source; // pocket slot 3's item, or the wallet for grid 2
        bool back;
    };
    // A held stack goes back onto its source only if the sum still fits one stack: up to four
    // pieces for the 0x20xx codes, five for the 0x2Cxx and 0x2Dxx ones. 0x2C09 and 0x2C0A are two
    // and three, which fit; two 0x2C0A make six and do not. The wallet keeps its 99999 limit, and
    // the tool place takes 0x2202 but not 0x2100.
    const Case cases[] = {
        {kGridPocketItems, 0x2045, 0, true},
        {kGridPocketItems, 0x2045, 0x2045, true},  // rows 1 + 1
        {kGridPocketItems, 0x2085, 0x2045, false}, // rows 2 + 1
        {kGridPocketItems, 0x2C09, 0x2C0A, true},
        {kGridPocketItems, 0x2C0A, 0x2C0A, false},
        {kGridPocketItems, 0x2D29, 0x2D2A, true},
        {kGridPocketItems, 0x2100, 0x2101, false},
        {kGridWallet, 0x2102, 69999, true},
        {kGridWallet, 0x2102, 70000, false},
        {kGridTool, 0x2202, 0, true},
        {kGridTool, 0x2100, 0, false},
    };
    for (const Case& c : cases) {
        // Slot 1 is free and lies before the source slot 3, so an item that ends up in 3 shows
        // that the source is tried before the first free slot.
        fill_pockets({{0x2100, 0}, {0, 0}, {0x2100, 0}, {0, 0}});
        if (c.source_grid == kGridPocketItems) menu_pocket_write(3, static_cast<uint16_t>(c.in_source), 0);
        if (c.source_grid == kGridWallet) menu_set_wallet(c.in_source);
        *hand_ = hand_window{};
        hand_->hand_anim = kHandClosed;
        hand_->held_item = c.held;
        hand_->source_grid = c.source_grid;
        hand_->source_cell = 3;
        submenu_window_state* w = pocket(kGridPocketItems, 0, 2, 0);
        (void)w;
        item_tag_hand_return(&menu.manager, &tags_->tags[0]);
        // The flag is set for both outcomes. When the source cannot take the item, the source
        // fields themselves are rewritten to the free slot, so they name the destination from then
        // on.
        EXPECT_EQ(hand_->held_from_source, 1) << std::hex << c.held;
        EXPECT_EQ(hand_->hand_anim_request, kHandOpen);
        if (c.back) {
            EXPECT_EQ(hand_->source_grid, c.source_grid) << std::hex << c.held;
            EXPECT_EQ(hand_->source_cell, 3);
        } else {
            EXPECT_EQ(hand_->source_grid, kGridPocketItems) << std::hex << c.held;
            EXPECT_EQ(hand_->source_cell, 1) << std::hex << c.held; // the first free slot
        }
    }
}

TEST_F(TagActionTest, GrabbingADesignHoldsItsSlot) {
    with_arena();
    menu.open(kSubmenuDesignChoice, 1, 0);
    // The design window has to exist before the grab, since design_window_is_held looks up the
    // held slot through the same manager; it is torn down at the end of the test.
    design_window_ct(&menu.manager);
    submenu_window_state* w = pocket(kGridDesigns, 1, 2, 0);
    tags_->top = 0;
    item_tag_grab(&menu.manager, w, &tags_->tags[0], 1);
    // The design order is not set in this test; the 5 is the slot, column 1 + 2 * row 2, giving
    // 0xFE36.
    EXPECT_EQ(hand_->held_item, 0xFE31 + 5);
    EXPECT_EQ(hand_->source_grid, kGridDesigns);
    EXPECT_EQ(hand_->hand_anim_request, kHandClose);
    EXPECT_TRUE(design_window_is_held(&menu.manager, 5));
    EXPECT_FALSE(design_window_is_held(&menu.manager, 4));
    design_window_dt(&menu.manager);
}

TEST_F(TagActionTest, OpeningABagNeedsThreeFreeSlotsAndFillsThemInOrder) {
    std::vector<std::pair<uint16_t, uint32_t>> crowded(kPockets, {0x2100, 0});
    crowded[4] = {0x2E01, 0};
    // Only slots 9 and 12 are free, one too few. The bag's own slot 4 does not count as room, so
    // the action must warn and start no timer.
    crowded[9] = {0, 0};
    crowded[12] = {0, 0};
    fill_pockets(crowded);
    tag_act_open_bag(&menu.manager, pocket(kGridPocketItems, 4, 0, 5), 1);
    EXPECT_TRUE(warned(13));
    EXPECT_EQ(pocket_->action_timer, 0);

    crowded[13] = {0, 0};
    fill_pockets(crowded);
    ScriptedRandom random;
    // A plain bag: a song, then two different goods (the repeated draw is drawn again).
    random.queue({0.3f, 0.3f, 0.9f});
    tag_act_open_bag(&menu.manager, pocket(kGridPocketItems, 4, 0, 5), 1);
    EXPECT_EQ(menu_pocket(9), 0x2A23);
    EXPECT_EQ(menu_pocket(12), 0x1DB0);
    EXPECT_EQ(menu_pocket(13), 0x1DDC);
    // The bag's slot gets state 1 and the filled slots get 2, 3 and 4 in the order they were
    // filled.
    EXPECT_EQ(pocket_->present_state[4], 1);
    EXPECT_EQ(pocket_->present_state[9], 2);
    EXPECT_EQ(pocket_->present_state[12], 3);
    EXPECT_EQ(pocket_->present_state[13], 4);
    EXPECT_EQ(pocket_->action_timer, 70);
    EXPECT_EQ(sounds(2), 1);
}

TEST_F(TagActionTest, ALuckyBagMayHoldAToolInItsLuckyPlace) {
    fill_pockets({{0x2E00, 0}});
    ScriptedRandom random;
    // Lucky place 1, the coin comes up, tool 0x224C + 5; places 0 and 2 come from the shop lists.
    random.queue({0.4f, 0.25f, 0.1f, 0.7f, 0.0f});
    tag_act_open_bag(&menu.manager, pocket(kGridPocketItems, 0, 0, 5), 1);
    // The bag lies in slot 0, so places 0, 1 and 2 fall into slots 1, 2 and 3. The lucky place 1
    // is therefore slot 2, and its state is 3.
    EXPECT_EQ(menu_pocket(2), 0x224C + 5);
    EXPECT_EQ(pocket_->present_state[2], 3);
}

TEST_F(TagActionTest, ReleasingFishAndInsectsHandsThemOver) {
    struct Case {
        uint16_t item;
        int32_t arg_a, arg_b;
        uint16_t handed, left;
    };
    const Case cases[] = {
        {0x2D2A, 0, 0, 0x2D28, 0x2D29}, // one piece of the five-count stack
        {0x2D28, 0, 0, 0x2D28, 0},      {0x2D05, 0, 0, 0x2D05, 0},
        {0x2305, 0, 0, 0x2305, 0},      {0x2305, 13, 0x2202, 0x2305, 0x2202}, // mode 13 leaves its item
    };
    for (const Case& c : cases) {
        fill_pockets({{0, 0}, {c.item, 0}});
        pocket_->water_position = {10.0f, 0.0f, -20.0f};
        menu.manager.release_position = {};
        submenu_window_state* w = pocket(kGridPocketItems, 1, 0, 7, c.arg_a);
        // In mode 13 arg_b is the item that takes over the emptied slot; pocket() sets only arg_a,
        // so it is written here.
        w->arg_b = c.arg_b;
        tag_act_release(&menu.manager, w, 1);
        EXPECT_EQ(menu.manager.handover_list[0].item, c.handed) << std::hex << c.item;
        EXPECT_EQ(menu.manager.handover_list[0].slot, 1);
        EXPECT_EQ(menu_pocket(1), c.left) << std::hex << c.item;
        // Only fish take the water position; for the others release_position keeps the zero
        // written before the call.
        EXPECT_FLOAT_EQ(menu.manager.release_position.z, item_code_fish(c.item) ? -20.0f : 0.0f);
    }
}

TEST_F(TagActionTest, DesignsDropAsClothingOrUmbrellaFurniture) {
    uint8_t* order = player_current() + kPrDesignOrder;
    for (int k = 0; k < 8; k++) order[k] = static_cast<uint8_t>(7 - k);
    struct Case {
        bool umbrella;
        int32_t answer; // the furniture service's placement value
        int32_t warning;
        uint16_t item;
    };
    // Zero is a valid placement, so only negative answers are refusals: -1 gives warning 9 and -2
    // gives warning 10. The item is the base for its kind plus the design shown, so slot 1 gives
    // 752 for clothing and 872 for an umbrella.
    for (const Case c : {Case{false, 3, 0, 746 + 6}, Case{true, 0, 0, 866 + 6}, Case{false, -1, 9, 746 + 6},
                         Case{true, -2, 10, 866 + 6}}) {
        fakes.log.clear();
        menu.log.clear();
        fakes.furniture_place_value = c.answer;
        // The successful cases come first and set the flag to 1; without this reset the refused
        // ones would find it still set.
        pocket_->design_flag = 0;
        submenu_window_state* w = pocket(kGridDesigns, 1, 0, 60); // slot 1 shows design 6
        if (c.umbrella)
            tag_act_drop_design_umbrella(&menu.manager, w, 1);
        else
            tag_act_drop_design_clothes(&menu.manager, w, 0);
        EXPECT_TRUE(fakes.log.has("furniture_place_in_front(" + std::to_string(c.item) + ")"));
        if (c.warning != 0) {
            EXPECT_TRUE(warned(c.warning)) << c.answer;
            EXPECT_EQ(pocket_->design_flag, 0);
        } else {
            EXPECT_TRUE(fakes.log.has("furniture_queue_place(" + std::to_string(c.item) + "," +
                                      std::to_string(c.answer) + ")"));
            EXPECT_EQ(pocket_->design_flag, 1);
            EXPECT_TRUE(menu.log.has("slide_start(1,0)"));
            // The window slides away as it does after picking a design, but here sound 49 must not
            // be played.
            EXPECT_EQ(sounds(49), 0);
        }
    }
}

} // namespace
} // namespace orv::game_test
