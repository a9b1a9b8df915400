// The letter storage window: folders, the kept block 1, and the carried letters.
#include "game/game_arena.h"
#include "game/m_font.h"
#include "game/m_hand_window.h"
#include "game/m_item_tag.h"
#include "game/m_letter_storage.h"
#include "game/padmgr.h"
#include "game/save_bridge.h"
#include "port/save/game_services.h"
#include "game/player_records.h"
#include "menu_window_fixture.h"
#include "support/log_capture.h"

#include <cmath>
#include <cstring>

namespace orv::game_test {
namespace {

class LetterStorageTest : public MenuWindowTest {
protected:
    void SetUp() override {
        MenuWindowTest::SetUp();
        with_arena();
        // The kept block: folder 2 is named "Friends", its letter 0 holds a letter.
        std::vector<uint8_t> block(kLetterStorageBytes, 0);
        for (int f = 0; f < 8; ++f) std::memset(block.data() + 4 + 12 * f, ' ', 12);
        for (int f = 0; f < 8; ++f)
            for (int k = 0; k < 20; ++k) block[100 + 5960 * f + 298 * k + kMailStatus] = 255;
        std::memcpy(block.data() + 4 + 24, "Friends", 7);
        block[100 + 5960 * 2 + kMailStatus] = 0;
        block[100 + 5960 * 0 + 298 * 3 + kMailStatus] = 1;
        block[100 + 5960 * 0 + 298 * 5 + kMailStatus] = 2;
        pc_keep_block_write(block.data(), kLetterStorageBytes, 1);
        original = block;
        // Carried letter 0 is a kept letter.
        carried()[kMailStatus] = 1;
        std::memcpy(carried() + kMailBody, "mine", 4);
    }
    uint8_t* carried() { return player_current() + kPrLetters; }
    std::vector<uint8_t> kept() {
        std::vector<uint8_t> block(kLetterStorageBytes);
        pc_keep_block_read(block.data(), kLetterStorageBytes, 1);
        return block;
    }
    void open() {
        menu.open(kSubmenuLetterStorage);
        letter_storage_construct(&menu.manager);
        frame(); // the slide
        frame(); // the list service opens
    }
    letter_storage_record* s() {
        return static_cast<letter_storage_record*>(menu.overlay.window_data[kSubmenuLetterStorage]);
    }
    submenu_window_state* w() { return menu.window(kSubmenuLetterStorage); }
    // What the list service does when the player files carried letter 0 into folder 1.
    void file_first_letter() {
        std::memcpy(letter_storage_letter(s()->block, 1, 0), carried(), kMailLetterBytes);
        std::memset(carried(), 0, kMailLetterBytes);
        carried()[kMailStatus] = 255;
    }
    void answer(int a) {
        menu.open(kSubmenuConfirm, 0, 0);
        w()->state = 2;
        menu.close(kSubmenuConfirm, a);
        frame();
    }
    std::vector<uint8_t> original;
};

TEST_F(LetterStorageTest, OpensWithTheKeptBlockAndTheListService) {
    open();
    EXPECT_TRUE(menu.log.has("slide_start(17,1)"));
    EXPECT_EQ(menu.log.count("list_open(9)"), 1);
    EXPECT_EQ(std::memcmp(letter_storage_name(s()->block, 2), "Friends     ", 12), 0);
    EXPECT_EQ(letter_storage_letter(s()->block, 2, 0)[kMailStatus], 0);
    for (int f = 0; f < 8; ++f) EXPECT_EQ(s()->folder_order[f], f);
    EXPECT_EQ(std::memcmp(s()->carried[0] + kMailBody, "mine", 4), 0);
    frames(3);
    EXPECT_EQ(menu.log.count("list_frame"), 3);
    EXPECT_EQ(menu.log.count("list_open(9)"), 1);
}

TEST_F(LetterStorageTest, FolderSwingsAndComesToTheFrontAtTwenty) {
    EXPECT_FLOAT_EQ(letter_storage_swing(0.0f), 0.0f);
    EXPECT_NEAR(letter_storage_swing(20.0f), 100.0f, 1e-3);
    EXPECT_NEAR(letter_storage_swing(10.0f), 70.710678f, 1e-3);
    EXPECT_NEAR(letter_storage_swing(40.0f), 0.0f, 1e-3);
    open();
    letter_storage_turn_to(&menu.manager, 5);
    EXPECT_TRUE(menu.log.has("hand_notice(0)"));
    menu.log.clear();
    for (int f = 1; f <= 40; ++f) {
        frame();
        const bool after = s()->folder_timer <= 20;
        EXPECT_EQ(s()->folder_order[0], after ? 5 : 0) << f;
        if (f == 20) EXPECT_EQ(s()->folder_timer, 20);
    }
    const uint8_t want[8] = {5, 0, 1, 2, 3, 4, 6, 7};
    EXPECT_EQ(std::memcmp(s()->folder_order, want, 8), 0);
    EXPECT_EQ(menu.log.count("list_frame"), 0); // not while the folders turn
    EXPECT_EQ(menu.log.count("list_turn_end"), 1);
    EXPECT_TRUE(menu.log.has("hand_notice(1)"));
    frame();
    EXPECT_EQ(menu.log.count("list_frame"), 1);
}

TEST_F(LetterStorageTest, AnswerZeroWritesTheBlockAndKeepsTheFiledLetters) {
    open();
    file_first_letter();
    answer(0);
    EXPECT_TRUE(menu.log.has("open_window(17)"));
    const std::vector<uint8_t> block = kept();
    EXPECT_EQ(std::memcmp(block.data() + 100 + 5960 + kMailBody, "mine", 4), 0);
    letter_storage_destruct(&menu.manager);
    EXPECT_EQ(carried()[kMailStatus], 255);
}

TEST_F(LetterStorageTest, OtherEndingsLeaveTheBlockAndRestoreTheCarriedLetters) {
    // A confirmation answer other than 0 and 1.
    open();
    file_first_letter();
    answer(2);
    EXPECT_TRUE(menu.log.has("open_window(17)"));
    EXPECT_EQ(s()->restore, 1);
    letter_storage_destruct(&menu.manager);
    EXPECT_EQ(kept(), original);
    EXPECT_EQ(carried()[kMailStatus], 1);
    EXPECT_EQ(std::memcmp(carried() + kMailBody, "mine", 4), 0);
    // Answer 1 goes on filing.
    open();
    answer(1);
    EXPECT_EQ(w()->state, 1);
    // The overlay closing the stack without a confirmation.
    file_first_letter();
    letter_storage_destruct(&menu.manager);
    EXPECT_EQ(kept(), original);
    EXPECT_EQ(carried()[kMailStatus], 1);
}

// An answer 0 whose write fails stores nothing: the filed letter comes back to the player, the
// refusal sounds and the failure is reported.
TEST_F(LetterStorageTest, AnswerZeroThatCannotBeWrittenGivesTheLettersBack) {
    open();
    file_first_letter();
    hmts::save::reset_save_layer(); // the kept blocks are gone
    fakes.log.clear();
    orv::test::LogCapture log;
    answer(0);
    EXPECT_TRUE(menu.log.has("open_window(17)"));
    EXPECT_EQ(s()->written, 0);
    EXPECT_EQ(sounds(4106), 1);
    EXPECT_TRUE(log.contains("[PC] kept block 1: save failed!"));
    letter_storage_destruct(&menu.manager);
    EXPECT_EQ(carried()[kMailStatus], 1);
    EXPECT_EQ(std::memcmp(carried() + kMailBody, "mine", 4), 0);
}

TEST_F(LetterStorageTest, SubWindowsReturnToTheirStates) {
    open();
    menu.open(kSubmenuKeyboard, 4, 12);
    w()->state = 2;
    frame();
    EXPECT_EQ(w()->state, 2); // still typing
    menu.close(kSubmenuKeyboard);
    frame();
    EXPECT_EQ(w()->state, 1);
    menu.open(kSubmenuLetterView, 1, -1);
    w()->state = 2;
    menu.close(kSubmenuLetterView);
    frame();
    EXPECT_TRUE(menu.log.has("slide_start(17,3)"));
    EXPECT_EQ(w()->next_state, 1);
}

TEST_F(LetterStorageTest, FrontFolderShowsItsLettersAndName) {
    open();
    menu.slot_places[3] = {10.0f, 20.0f};
    menu.slot_places[5] = {30.0f, 40.0f};
    drawn();
    ASSERT_EQ(menu.letter_icons.size(), 2u);
    EXPECT_FLOAT_EQ(menu.letter_icons[0].x, 10.0f);
    EXPECT_FLOAT_EQ(menu.letter_icons[0].scale, 1.0f);
    EXPECT_EQ(menu.letter_icons[0].highlight, 0);
    EXPECT_FLOAT_EQ(menu.letter_icons[1].y, 40.0f);
    // Hidden, highlighted and selected slots.
    menu.letter_icons.clear();
    menu.letter_view.hidden_mask = 1u << 5;
    menu.letter_view.highlight_mask = 1u << 3;
    menu.letter_view.selection_mask = 1u << 3;
    menu.pocket_counter = 12;
    drawn();
    ASSERT_EQ(menu.letter_icons.size(), 1u);
    EXPECT_FLOAT_EQ(menu.letter_icons[0].scale, 0.5f);
    EXPECT_EQ(menu.letter_icons[0].highlight, 1);
    menu.letter_icons.clear();
    menu.letter_view.moving = 1;
    drawn();
    EXPECT_EQ(menu.letter_icons[0].highlight, 0);
    // Folder 2 in front: its name centred on 184.
    s()->folder_order[0] = 2;
    s()->folder_order[2] = 0;
    drawn();
    ASSERT_EQ(menu.texts.size(), 1u);
    EXPECT_EQ(menu.texts[0].text, "Friends");
    const uint8_t friends[] = {'F', 'r', 'i', 'e', 'n', 'd', 's'};
    EXPECT_FLOAT_EQ(menu.texts[0].x, 184.0f - static_cast<float>(font_text_width(friends, 7, 1)) / 2.0f);
    EXPECT_FLOAT_EQ(menu.texts[0].y, 41.0f);
    EXPECT_EQ(menu.texts[0].r, 60);
    EXPECT_TRUE(menu.log.has("list_draw"));
}

// The open folder's cloth moves with the overlay's scroll counters, four texels to a count; the
// closed folders show no cloth.
TEST_F(LetterStorageTest, TheOpenFoldersClothScrollsWithTheOverlay) {
    register_assets({"assets/ctl_win_nuno1_tex_rgb_ci4.bin"});
    open();
    menu.overlay.scroll[0] = 10.5f;
    menu.overlay.scroll[1] = 3.25f;
    const std::vector<GfxCommand> cmds = drawn();
    int cloths = 0;
    for (size_t i = 0; i < cmds.size(); ++i) {
        if (called_assets({cmds[i]}) != std::vector<std::string>{"assets/ctl_win_nuno1_tex_rgb_ci4.bin"}) continue;
        cloths++;
        ASSERT_GT(i, 0u);
        EXPECT_EQ(cmds[i - 1].w0, kGfxTileSize);
        EXPECT_EQ(cmds[i - 1].w1, (42u << 12) | 13u); // 4 x 10.5 and 4 x 3.25
    }
    EXPECT_EQ(cloths, 1); // folder 0 in front, the only open one
}

TEST_F(LetterStorageTest, RenamingShowsTheKeyboardsNameWithItsCursor) {
    open();
    uint8_t typed[12];
    std::memcpy(typed, "Family      ", 12);
    menu.link_keyboard();
    menu.keyboard.text = typed;
    menu.keyboard.cursor_x = 30;
    menu.open(kSubmenuKeyboard, 4, 12, typed, 120);
    w()->state = 2;
    drawn();
    ASSERT_EQ(menu.texts.size(), 1u);
    EXPECT_EQ(menu.texts[0].text, "Family      ");
    const float left = 184.0f - static_cast<float>(font_text_width(typed, 12, 1)) / 2.0f;
    EXPECT_FLOAT_EQ(menu.texts[0].x, left);
    ASSERT_EQ(menu.cursors.size(), 1u);
    EXPECT_FLOAT_EQ(menu.cursors[0].first, left + 30.0f);
    EXPECT_FLOAT_EQ(menu.cursors[0].second, 41.0f);
}

TEST_F(LetterStorageTest, WithoutABlockThereIsNoWindow) {
    game_arena_cleanup();
    with_arena(1024);
    menu.open(kSubmenuLetterStorage);
    letter_storage_construct(&menu.manager);
    EXPECT_EQ(w()->state, 4);
    EXPECT_TRUE(drawn().empty());
    frame();
    EXPECT_TRUE(menu.log.has("open_window(17)"));
    EXPECT_FALSE(menu.log.has("list_open(9)"));
    std::memcpy(carried() + kMailBody, "changed", 7);
    letter_storage_destruct(&menu.manager);
    EXPECT_EQ(std::memcmp(carried() + kMailBody, "changed", 7), 0);
    EXPECT_EQ(kept(), original);
}

// The storage as the post office opens it (the pockets in mode 14 with the storage beside them)
// over the program's overlay, item tags, hand and confirmation, with the save layer's own blank
// kept blocks.
class LetterStorageRun : public SubmenuTest {
protected:
    void SetUp() override {
        SubmenuTest::SetUp();
        region_.assign(512 * 1024, 0);
        game_arena_init(region_.data(), static_cast<uint32_t>(region_.size()));
        install_save_bridge();
        pc_keep_blocks_alloc();
        for (int32_t i = 0; i < 3; ++i) pc_keep_block_reset(i);
        rig->use_program_tag_menus();
        for (int n = 0; n < 10; ++n) mail_clear(carried(n));
    }
    void TearDown() override {
        SubmenuTest::TearDown();
        game_arena_cleanup();
        hmts::save::set_game_services(nullptr);
    }
    uint8_t* carried(int n) { return player_current() + kPrLetters + kMailLetterBytes * n; }
    std::vector<uint8_t> kept() {
        std::vector<uint8_t> block(kLetterStorageBytes);
        pc_keep_block_read(block.data(), kLetterStorageBytes, 1);
        return block;
    }
    ::testing::AssertionResult storage_runs() {
        submenu_set_request(&manager(), kSubmenuPocket, 14, 0, nullptr, 0);
        for (int i = 0; i < 60 && manager().current_kind != kSubmenuLetterStorage; ++i) rig->frame();
        if (manager().current_kind != kSubmenuLetterStorage) return ::testing::AssertionFailure() << "no storage";
        if (!rig->tags_rest()) return ::testing::AssertionFailure() << "the tags never rest";
        return ::testing::AssertionSuccess();
    }
    // One press, then frames until the tags rest again.
    void press(uint16_t button) {
        rig->frame(button);
        rig->frames(30);
        ASSERT_TRUE(rig->tags_rest());
    }
    // B asks the quit question (layout 3: "Yes", "Rewrite", "Throw it out"); the choice is taken
    // and the menu runs to its end.
    void leave_with(int choice) {
        rig->frame(kPadB);
        for (int i = 0; i < 60 && manager().current_kind != kSubmenuConfirm; ++i) rig->frame();
        ASSERT_EQ(manager().current_kind, kSubmenuConfirm);
        ASSERT_TRUE(rig->settle());
        rig->frame(kPadA);
        rig->frames(10);
        for (int i = 0; i < choice; ++i) {
            rig->frame(kPadDown);
            rig->frames(2);
        }
        rig->frame(kPadA);
        ASSERT_GT(rig->run_until_idle(), 0);
    }

private:
    std::vector<uint8_t> region_;
};

// The letters the player files are the ones in the pockets: a read letter moved from the pockets
// into the front folder leaves the pockets when the storage is kept, and comes back to them (with
// the storage on disc untouched) when the player throws the changes out.
TEST_F(LetterStorageRun, AFiledLetterLeavesThePocketsOnlyWhenTheStorageIsKept) {
    for (const int choice : {0, 2}) {
        SCOPED_TRACE("choice " + std::to_string(choice));
        for (int32_t i = 0; i < 3; ++i) pc_keep_block_reset(i);
        const std::vector<uint8_t> blank = kept();
        mail_clear(carried(0));
        carried(0)[kMailStatus] = kMailStatusRead;
        std::memcpy(carried(0) + kMailBody, "mine", 4);
        ASSERT_TRUE(storage_runs());
        const item_tag_work* work = item_tag_record(&manager());
        ASSERT_EQ(work->tags[0].grid, kGridStorageLetters);
        // Left twice to the first pocket letter, L grabs it, right twice back to folder cell 0,
        // L puts it there.
        press(kPadLeft);
        press(kPadLeft);
        ASSERT_EQ(work->tags[0].grid, kGridLetters);
        ASSERT_EQ(item_tag_cell_index(&work->tags[0]), 0);
        press(kPadL);
        EXPECT_EQ(hand_record(&manager())->held_letter[kMailStatus], kMailStatusRead);
        EXPECT_EQ(carried(0)[kMailStatus], kMailStatusEmpty);
        press(kPadRight);
        press(kPadRight);
        ASSERT_EQ(work->tags[0].grid, kGridStorageLetters);
        press(kPadL);
        EXPECT_EQ(hand_record(&manager())->held_letter[kMailStatus], kMailStatusEmpty);
        leave_with(choice);
        const std::vector<uint8_t> block = kept();
        if (choice == 0) {
            EXPECT_EQ(carried(0)[kMailStatus], kMailStatusEmpty);
            EXPECT_EQ(block[kStorageLetters + kMailStatus], kMailStatusRead);
            EXPECT_EQ(std::memcmp(block.data() + kStorageLetters + kMailBody, "mine", 4), 0);
        } else {
            EXPECT_EQ(carried(0)[kMailStatus], kMailStatusRead);
            EXPECT_EQ(std::memcmp(carried(0) + kMailBody, "mine", 4), 0);
            EXPECT_EQ(block, blank);
        }
    }
}

// A on the tab of the folder already in front does nothing: the hand stays in play, so a letter
// carried over the tabs is still put down and the storage can be left (it used to leave the hand
// frozen open over the tab with the letter in it, and the window could no longer be left).
TEST_F(LetterStorageRun, TheFrontFoldersTabKeepsTheHandInPlay) {
    for (const bool carrying : {false, true}) {
        SCOPED_TRACE(carrying ? "carrying a letter" : "empty hand");
        for (int32_t i = 0; i < 3; ++i) pc_keep_block_reset(i);
        std::vector<uint8_t> block = kept();
        block[kStorageLetters + kMailStatus] = kMailStatusRead;
        pc_keep_block_write(block.data(), kLetterStorageBytes, 1);
        ASSERT_TRUE(storage_runs());
        const item_tag_work* work = item_tag_record(&manager());
        const hand_window* hand = hand_record(&manager());
        if (carrying) {
            press(kPadL);
            ASSERT_EQ(hand->held_letter[kMailStatus], kMailStatusRead);
        }
        // Right over the page to the tabs (storage row 0 gives tab 1), up to tab 0: folder 0,
        // the front one.
        for (int i = 0; i < 4; ++i) press(kPadRight);
        press(kPadUp);
        ASSERT_EQ(work->tags[0].grid, kGridStorageTabs);
        ASSERT_EQ(item_tag_cell_index(&work->tags[0]), 0);
        fakes.log.clear();
        press(kPadA);
        EXPECT_EQ(sounds(1052), 0);
        // Left comes back to the page's column 3, row 0; the hand follows to that cell.
        press(kPadLeft);
        ASSERT_EQ(work->tags[0].grid, kGridStorageLetters);
        ASSERT_EQ(item_tag_cell_index(&work->tags[0]), 3);
        float x = 0.0f, y = 0.0f;
        item_tag_cell_position_in(&manager(), kGridStorageLetters, 3, &x, &y);
        const float dx = carrying ? -5.0f : 0.0f, dy = carrying ? 12.0f : 0.0f;
        EXPECT_NEAR(hand->x, x + dx, 0.1f);
        EXPECT_NEAR(hand->y, y + dy, 0.1f);
        if (carrying) {
            press(kPadL);
            EXPECT_EQ(hand->held_letter[kMailStatus], kMailStatusEmpty);
        }
        leave_with(0);
        block = kept();
        EXPECT_EQ(block[kStorageLetters + kMailStatus], carrying ? kMailStatusEmpty : kMailStatusRead);
        EXPECT_EQ(block[kStorageLetters + 3 * kMailLetterBytes + kMailStatus],
                  carrying ? kMailStatusRead : kMailStatusEmpty);
    }
}

// B puts a carried letter back where it came from: a letter taken from folder 0, carried over
// the tabs to folder 1, goes back to folder 0 (it used to go to the same place of the folder in
// front).
TEST_F(LetterStorageRun, BPutsACarriedLetterBackIntoItsOwnFolder) {
    std::vector<uint8_t> block = kept();
    block[kStorageLetters + kMailStatus] = kMailStatusRead;
    std::memcpy(block.data() + kStorageLetters + kMailBody, "mine", 4);
    pc_keep_block_write(block.data(), kLetterStorageBytes, 1);
    ASSERT_TRUE(storage_runs());
    const item_tag_work* work = item_tag_record(&manager());
    const auto* storage =
        static_cast<const letter_storage_record*>(manager().overlay->window_data[kSubmenuLetterStorage]);
    press(kPadL);
    ASSERT_EQ(hand_record(&manager())->held_letter[kMailStatus], kMailStatusRead);
    // Right to the tabs (tab 1), A turns folder 1 to the front; left comes back onto its page.
    for (int i = 0; i < 4; ++i) press(kPadRight);
    ASSERT_EQ(work->tags[0].grid, kGridStorageTabs);
    ASSERT_EQ(item_tag_cell_index(&work->tags[0]), 1);
    press(kPadA);
    rig->frames(60);
    ASSERT_EQ(storage->folder_order[0], 1);
    press(kPadLeft);
    ASSERT_EQ(work->tags[0].grid, kGridStorageLetters);
    press(kPadB);
    rig->frames(30);
    EXPECT_EQ(hand_record(&manager())->held_letter[kMailStatus], kMailStatusEmpty);
    leave_with(0);
    block = kept();
    EXPECT_EQ(block[kStorageLetters + kMailStatus], kMailStatusRead);
    EXPECT_EQ(std::memcmp(block.data() + kStorageLetters + kMailBody, "mine", 4), 0);
    EXPECT_EQ(block[kStorageLetters + kStorageFolderBytes + kMailStatus], kMailStatusEmpty);
}

} // namespace
} // namespace orv::game_test
