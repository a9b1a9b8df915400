// The item tag overlay: the label's delay and growth, the menu tags' growth and closing, the
// cell input's cancel and choose by window, and the mouse pointer.
#include "game/m_hand_window.h"
#include "game/m_item_tag.h"
#include "game/m_pocket_window.h"
#include "game/m_submenu.h"
#include "game/mail_letter.h"
#include "game/menu_player.h"
#include "game/player_records.h"
#include "menu_window_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace orv::game_test;

class ItemTags : public SubmenuTest {
protected:
    void SetUp() override {
        SubmenuTest::SetUp();
        for (int32_t n = 0; n < kPockets; ++n) menu_pocket_write(n, 0, 0);
        menu_pocket_write(0, 0x2000, 0);
        menu_pocket_write(6, 0x2101, 0);
        fakes.item_names[0x2000] = "paper";
        rig->set_menu(7, {"Grab", "Drop", "Quit"});
        rig->set_menu(8, {"Yes", "No"});
        rig->menu_of_grid[kGridPocketItems] = 7;
    }
    // The pocket opened in a mode, settled with its label on slot 0.
    void open_pockets(int32_t mode = 0, int32_t arg_b = 0) {
        ASSERT_TRUE(rig->open(kSubmenuPocket, mode, arg_b));
        ASSERT_TRUE(rig->settle());
    }
    item_tag_work* work() { return item_tag_record(&manager()); }
    item_tag& label() { return work()->tags[0]; }
    // Frames until the label is fully open.
    void label_open() {
        for (int i = 0; i < 40 && label().open_scale < 1.0f; ++i) rig->frame();
        ASSERT_EQ(label().open_scale, 1.0f);
    }
};

TEST_F(ItemTags, TheLabelShowsTwentyFramesAfterTheCursorSettlesAndOpensInEight) {
    open_pockets();
    ASSERT_EQ(label().label_side, 1);
    EXPECT_EQ(work()->label_delay, 20);
    for (int frame = 1; frame <= 27; ++frame) {
        rig->frame();
        const float expected = frame < 20 ? 0.0f : 0.125f * static_cast<float>(frame - 19);
        EXPECT_FLOAT_EQ(label().open_scale, expected) << frame;
    }
    // A cursor move restarts the delay, which runs once the hand rests over the new cell.
    rig->frame(kPadRight);
    EXPECT_EQ(label().column, 1);
    EXPECT_EQ(label().open_scale, 0.0f);
    for (int i = 0; i < 60 && hand_record(&manager())->hand_side != kHandFollow; ++i) rig->frame();
    EXPECT_EQ(work()->label_delay, 20);
    rig->frames(19);
    EXPECT_EQ(label().open_scale, 0.0f);
    rig->frame();
    EXPECT_GT(label().open_scale, 0.0f);
    // The catalogue's category tabs wait 16 frames.
    label().grid = kGridCatalogueTabs;
    item_tag_label_delay(&manager());
    EXPECT_EQ(work()->label_delay, 16);
}

TEST_F(ItemTags, TheFirstMenuWaitsForTheLabelThenGrowsFasterThanTheNext) {
    open_pockets();
    rig->frames(23); // the label at 0.5
    ASSERT_FLOAT_EQ(label().open_scale, 0.5f);
    // The frame of A still grows the label (0.625) before the menu opens.
    rig->frame(kPadA);
    ASSERT_EQ(work()->top, 1);
    EXPECT_EQ(work()->tags[1].menu, 7);
    EXPECT_EQ(work()->label_delay, 0);
    EXPECT_EQ(sounds(50), 1);
    EXPECT_EQ(rig->log.count("choose(0,0)"), 1);
    EXPECT_FLOAT_EQ(label().open_scale, 0.625f);
    const float label_steps[] = {0.75f, 0.875f, 1.0f};
    for (const float l : label_steps) {
        rig->frame();
        EXPECT_FLOAT_EQ(label().open_scale, l);
        EXPECT_EQ(work()->tags[1].open_scale, 0.0f);
    }
    const float menu_steps[] = {0.185f, 0.37f, 0.555f, 0.74f, 0.925f, 1.0f};
    for (const float s : menu_steps) {
        rig->frame();
        EXPECT_FLOAT_EQ(work()->tags[1].open_scale, s);
    }
    // A follow-up menu grows by 0.125.
    item_tag_open_next(&manager(), rig->window(kSubmenuPocket), &work()->tags[1], 8);
    ASSERT_EQ(work()->top, 2);
    for (int i = 1; i <= 8; ++i) {
        rig->frame();
        EXPECT_FLOAT_EQ(work()->tags[2].open_scale, 0.125f * static_cast<float>(i));
    }
    // The menu selection moves without wrapping; B on the second menu closes only that one.
    rig->frame(kPadDown);
    EXPECT_EQ(work()->tags[2].row, 1);
    rig->frame();
    rig->frame(kPadDown);
    EXPECT_EQ(work()->tags[2].row, 1);
    rig->frame(kPadB);
    EXPECT_EQ(work()->target, 1);
    rig->frames(8);
    EXPECT_EQ(work()->top, 1);
    EXPECT_EQ(work()->tags[1].open_scale, 1.0f);
    EXPECT_EQ(label().open_scale, 1.0f);
    // B on the first menu closes back to the label, which shrinks too and shows again after its
    // delay.
    rig->frame(kPadB);
    EXPECT_EQ(work()->target, -1);
    rig->frames(8);
    EXPECT_EQ(work()->top, 0);
    EXPECT_EQ(label().open_scale, 0.0f);
    EXPECT_EQ(work()->label_delay, 20);
    rig->frames(20);
    EXPECT_GT(label().open_scale, 0.0f);
    EXPECT_EQ(sounds(4099), 2);
}

TEST_F(ItemTags, AnEntryRunsItsActionAndEveryActionEndsByClosingToTheLabel) {
    open_pockets();
    label_open();
    rig->frame(kPadA);
    rig->frames(6);
    rig->frame(kPadDown);
    rig->frame(kPadA);
    EXPECT_EQ(rig->log.count("action(7,1)"), 1);
    EXPECT_EQ(work()->target, -1);
}

TEST_F(ItemTags, CancelClosesEachWindowItsOwnWay) {
    open_pockets();
    struct Case {
        int32_t kind, arg_a;
        int16_t flags;
        int32_t state, next_state, request, sound;
    };
    const Case cases[] = {
        {kSubmenuPocket, 0, 0, 0, 4, kSubmenuPocket, 49},
        {kSubmenuCatalogue, 0, 0, 0, 4, kSubmenuPocket, 49},
        {kSubmenuDesignChoice, 1, 0, 0, 4, kSubmenuPocket, 49},
        {kSubmenuMailbox, 0, kSlideNegative, 0, 4, kSubmenuPocket, 32773},
        {kSubmenuPlaceholder, 0, kSlideNegative, 0, 4, kSubmenuPocket, 49},
        {kSubmenuMusicList, 0, kSlideNegative, 0, 4, kSubmenuPocket, 49},
        // The storages ask first; the design window opened by the design storage stays.
        {kSubmenuLetterStorage, 0, -1, 2, 1, kSubmenuConfirm, 95},
        {kSubmenuDesignStorage, 0, -1, 2, 1, kSubmenuConfirm, 95},
        {kSubmenuDesignChoice, 2, -1, 1, 1, kSubmenuPocket, 49},
    };
    for (const Case& c : cases) {
        submenu_window_state* w = rig->window(c.kind);
        w->kind = c.kind;
        w->arg_a = c.arg_a;
        w->state = 1;
        w->next_state = 1;
        w->slide_flags = -1;
        manager().requested_kind = kSubmenuPocket;
        fakes.log.clear();
        item_tag_cancel(&manager(), w, &label());
        EXPECT_EQ(w->slide_flags, c.flags) << c.kind << " " << c.arg_a;
        EXPECT_EQ(w->state, c.state) << c.kind << " " << c.arg_a;
        EXPECT_EQ(w->next_state, c.next_state) << c.kind << " " << c.arg_a;
        EXPECT_EQ(manager().requested_kind, c.request) << c.kind;
        if (c.request == kSubmenuConfirm) {
            EXPECT_EQ(manager().arg_a, 3);
        }
        EXPECT_EQ(sounds(c.sound), 1) << c.kind;
    }
    // With something in the hand, B returns it: the put starts.
    hand_window* hand = hand_record(&manager());
    hand->held_item = 0x2000;
    hand->source_grid = kGridPocketItems;
    hand->source_cell = 0;
    hand->hand_anim = kHandClosed;
    menu_pocket_write(0, 0, 0);
    submenu_window_state* pocket = rig->window(kSubmenuPocket);
    pocket->state = 1;
    item_tag_cancel(&manager(), pocket, &label());
    EXPECT_EQ(hand->held_from_source, 1);
    EXPECT_EQ(hand->hand_anim_request, kHandOpen);
    EXPECT_EQ(pocket->state, 1);
}

TEST_F(ItemTags, ChoosingACellRefusesPutsOrOpensTheGridsMenu) {
    open_pockets(16, 0x1);
    label_open();
    pocket_window* p = pocket_record(&manager());
    struct Case {
        int32_t cell;
        uint16_t held;
        int32_t menu_of_grid;
        const char* outcome;
    };
    const Case cases[] = {
        {6, 0, 7, "refused"},  // not among the allowed slots
        {0, 0, 0, "nothing"},  // the chooser gives no menu
        {0, 0, 7, "menu"},     // the grid's menu opens
        {0, 0x2040, 7, "put"}, // the hand's thing goes into the cell instead
    };
    for (const Case& c : cases) {
        work()->top = work()->target = 0;
        label().column = c.cell % 5;
        label().row = c.cell / 5;
        hand_window* hand = hand_record(&manager());
        hand->held_item = c.held;
        hand->hand_anim = c.held != 0 ? kHandClosed : kHandOpenIdle;
        hand->hand_anim_request = hand->hand_anim;
        rig->menu_of_grid[kGridPocketItems] = c.menu_of_grid;
        p->letter_marks = 3;
        fakes.log.clear();
        item_tag_choose(&manager(), rig->window(kSubmenuPocket), &label());
        const std::string o = c.outcome;
        EXPECT_EQ(sounds(4106), o == "refused" ? 1 : 0) << o;
        EXPECT_EQ(work()->top, o == "menu" ? 1 : 0) << o;
        EXPECT_EQ(sounds(50), o == "menu" ? 1 : 0) << o;
        EXPECT_EQ(hand->hand_anim_request, o == "put" ? int16_t{kHandOpen} : hand->hand_anim) << o;
        // A menu on the pocket items clears the letter marks.
        EXPECT_EQ(p->letter_marks, o == "menu" ? 0 : 3) << o;
    }
}

// The port pointer at a point of the menu screen (x right, y up from the centre).
void point_at(FakeNeighbours& fakes, float x, float y, uint32_t pressed = 0) {
    fakes.pointer.x = x + 160.0f;
    fakes.pointer.y = 120.0f - y;
    fakes.pointer.inside = 1;
    fakes.pointer.recent = 1;
    fakes.pointer.mode = 1;
    fakes.pointer.motion = 1;
    fakes.pointer.pressed = pressed;
}

TEST_F(ItemTags, ThePointerMovesTheLabelAndTheHandsPlaceWins) {
    open_pockets();
    // Over the second pocket row's second cell (-53, -34).
    point_at(fakes, -53.0f, -34.0f);
    rig->frame();
    EXPECT_EQ(label().column, 1);
    EXPECT_EQ(label().row, 1);
    EXPECT_EQ(work()->pointer_active, 1);
    // A point that is both where the hand sits over (1, 1) holding an item (5 left and 12 up of
    // the cell) and inside the cell (1, 0) itself: the hand's place wins while it holds an item.
    hand_window* hand = hand_record(&manager());
    hand->held_item = 0x2000;
    hand->hand_anim = hand->hand_anim_request = kHandClosed;
    hand->hand_side = kHandFollow;
    item_tag_set_cursor(&manager(), kGridPocketItems, 3, 2);
    point_at(fakes, -56.0f, -17.0f);
    rig->frame();
    EXPECT_EQ(label().column, 1);
    EXPECT_EQ(label().row, 1);
    hand->held_item = 0;
    hand->hand_anim = hand->hand_anim_request = kHandOpenIdle;
    item_tag_set_cursor(&manager(), kGridPocketItems, 3, 2);
    rig->frame();
    EXPECT_EQ(label().column, 1);
    EXPECT_EQ(label().row, 0);
    fakes.pointer = {};
}

TEST_F(ItemTags, AClickOnAPocketItemGrabsItAndTheSecondButtonOpensItsMenu) {
    open_pockets();
    point_at(fakes, -77.0f, -10.0f, kPointerPrimary);
    rig->frame();
    hand_window* hand = hand_record(&manager());
    EXPECT_EQ(hand->held_item, 0x2000);
    EXPECT_EQ(hand->hand_anim_request, kHandClose);
    EXPECT_EQ(menu_pocket(0), 0);
    EXPECT_EQ(work()->top, 0);
    // The secondary button on an item with an empty hand opens the cell's menu.
    point_at(fakes, -5.0f, -34.0f, kPointerSecondary);
    hand->held_item = 0;
    hand->hand_anim = hand->hand_anim_request = kHandOpenIdle;
    hand->hand_side = kHandFollow;
    menu_pocket_write(8, 0x2000, 0);
    rig->frame();
    EXPECT_EQ(work()->top, 1);
    EXPECT_EQ(rig->log.count("choose(0,8)"), 1);
    fakes.pointer = {};
}

// L on a read letter with a present takes only the present, wrapped, while a pocket slot is free;
// a click on it takes the whole letter with its present.
TEST_F(ItemTags, AClickOnALetterTakesTheWholeLetterWhereLTakesItsPresent) {
    menu_pocket_write(0, 0, 0);
    open_pockets();
    hand_window* hand = hand_record(&manager());
    uint8_t* letter = menu_letter(0);
    const uint16_t present = 0x2000;
    for (const bool click : {false, true}) {
        SCOPED_TRACE(click ? "click" : "L");
        std::memset(letter, 0, kMailLetterBytes);
        letter[kMailStatus] = kMailStatusRead;
        std::memcpy(letter + kMailPresent, &present, 2);
        hand->held_item = 0;
        hand->held_condition = 0;
        hand->held_letter[kMailStatus] = kMailStatusEmpty;
        hand->hand_anim = hand->hand_anim_request = kHandOpenIdle;
        hand->hand_side = kHandFollow;
        ASSERT_TRUE(item_tag_set_cursor(&manager(), kGridLetters, 0, 0));
        if (click) {
            point_at(fakes, 55.0f, 38.0f, kPointerPrimary);
            rig->frame();
        } else {
            rig->frame(kPadL);
        }
        uint16_t left = 0;
        std::memcpy(&left, letter + kMailPresent, 2);
        if (click) {
            EXPECT_EQ(hand->held_item, 0);
            EXPECT_EQ(hand->held_letter[kMailStatus], kMailStatusRead);
            EXPECT_EQ(std::memcmp(hand->held_letter + kMailPresent, &present, 2), 0);
            EXPECT_EQ(letter[kMailStatus], kMailStatusEmpty);
        } else {
            EXPECT_EQ(hand->held_item, present);
            EXPECT_EQ(hand->held_condition, 1u);
            EXPECT_EQ(letter[kMailStatus], kMailStatusRead);
            EXPECT_EQ(left, 0);
        }
        EXPECT_EQ(hand->hand_anim_request, kHandClose);
        fakes.pointer = {};
    }
}

} // namespace
