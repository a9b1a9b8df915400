// The debug menu states: cursor movement and wrapping, the chosen row's start and the end with
// map select; the two-option menu's choices and leaving for the title.
#include "assets/data_file.h"
#include "support/game/game_data_file.h"
#include "support/game/game_harness.h"

#include "game/common_block.h"
#include "game/debug_menus.h"
#include "game/graph.h"
#include "game/padmgr.h"
#include "game/title.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace orv::game_test;

// Both menus run in the same storage. A test calls start() once per menu and then press() once per
// frame, and reads the menu's own fields through storage_ between frames.
class DebugMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_game_core();
        common_block_clear();
        fakes_.walk_submitted = false;
    }
    // The cast needs both menu structs to begin with their GameState, since pads and next_init are
    // reached through state_. Starting again reuses the same bytes, so nothing read from an
    // earlier menu holds afterwards.
    void start(GameStateProc init) {
        state_ = reinterpret_cast<GameState*>(&storage_);
        runner_.start(state_, init);
    }
    // Sets the newly pressed buttons of the first pad for one frame. The result is false once the
    // state has ended.
    bool press(uint16_t buttons) {
        state_->pads[0].on.buttons = buttons;
        return runner_.frame();
    }
    FakeNeighbours fakes_;
    union {
        PlayerSelectState select;
        TwoOptionMenuState menu;
    } storage_{};
    GameState* state_ = nullptr;
    StateRunner runner_;
};

TEST_F(DebugMenuTest, PlayerSelectMovesAndStartsMapSelect) {
    start(player_select_init);
    auto& s = storage_.select;
    EXPECT_EQ(s.status[0], 1); // no valid save: every player is absent
    // Down from row 3 wraps to 0 and up from row 0 wraps to 3; the last move, with no button,
    // leaves the cursor at 2.
    const struct {
        uint16_t button;
        int cursor;
    } moves[] = {{kPadDown, 1}, {kPadDown, 2}, {kPadDown, 3}, {kPadDown, 0}, {kPadUp, 3}, {kPadUp, 2}, {0, 2}};
    for (const auto& m : moves) {
        EXPECT_TRUE(press(m.button));
        EXPECT_EQ(s.cursor, m.cursor);
    }
    // The row starts a new player, which a valid town takes.
    common_data.save.header.game_code = kGameCodeQHWE;
    common_data.save.header.town_id = common_data.save.town.town_id = 0x3001;
    // The frame that takes the choice still counts as running. The state ends one frame later,
    // which is why an empty press follows.
    EXPECT_TRUE(press(kPadA));
    EXPECT_EQ(s.answer, 1);
    EXPECT_FALSE(press(0));
    EXPECT_EQ(state_->next_init, map_select_init);
    EXPECT_EQ(state_->next_size, kMapSelectSize);
}

TEST_F(DebugMenuTest, TwoOptionChoices) {
    // Each list gives one press per frame. With player 0, B reaches step 3 and the next frame ends
    // the menu; with player 4, A stops at step 1 and keeps running. R before A gives step 2
    // instead.
    const struct {
        uint8_t player;
        std::vector<uint16_t> buttons;
        int step;
        bool ends;
    } cases[] = {{0, {kPadB}, 3, false},   {0, {kPadB, 0}, 3, true},         {4, {kPadA, 0, 0}, 1, false},
                 {0, {kPadA, 0}, 3, true}, {0, {kPadR, kPadA, 0}, 2, false}, {4, {kPadDown, kPadUp, kPadA}, 1, false}};
    for (const auto& c : cases) {
        common_data.rt.player_no = c.player;
        start(two_option_menu_init);
        bool running = true;
        // Only the result of the last press is kept, so a case describes the state after its whole
        // list.
        for (uint16_t b : c.buttons) running = press(b);
        EXPECT_EQ(storage_.menu.step, c.step);
        EXPECT_EQ(!running, c.ends);
        if (c.ends) {
            EXPECT_EQ(state_->next_init, trademark_init);
        }
    }
}

TEST_F(DebugMenuTest, TheDataFileGivesTheMenusTheirTextsAndColours) {
    // The fourth entry of player_select_texts, @fifth, comes out in rows[4]. In the choice's line
    // the second number, 4, is the row checked below.
    std::string text = "orvelan-game-data 1\n" + game_data_record("fifth", "NEW GAME  ") +
                       game_data_record("choice", "YES") +
                       "table player_select_texts\n  - - - @fifth\nend\n"
                       "table two_option_texts 0 1\n  @choice 3 4 1 2 3\nend\n"
                       "table two_option_cycle 0 2\n  9 8 7  6 5 4\nend\n";
    GameDataFile game_data(text);
    ASSERT_TRUE(game_data.applied());
    start(player_select_init);
    // The length is given explicitly, so the row needs no terminator and the two trailing spaces
    // are compared too.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(storage_.select.rows[4]), 10), "NEW GAME  ");
    // The cursor row takes the cycle's colour of its frame: frame 0, the first colour.
    start(two_option_menu_init);
    // One frame has to run before the colours are read; the cycle's first triple is 9 8 7.
    press(0);
    const TwoOptionColour c = storage_.menu.colours[storage_.menu.cursor];
    EXPECT_EQ(c.r, 9);
    EXPECT_EQ(c.g, 8);
    EXPECT_EQ(c.b, 7);
    EXPECT_EQ(two_option_texts[0].row, 4);
    // Unloading must put the table pointers back to null, or the menus would go on reading texts
    // of a file that is gone.
    data_file_unload();
    EXPECT_EQ(two_option_texts, nullptr);
    EXPECT_EQ(two_option_cycle, nullptr);
    EXPECT_EQ(player_select_texts.fifth_row, nullptr);
}

} // namespace
