// The confirm and warning windows: layouts, answers, growth and the pointer.
#include "game/m_confirm_window.h"
#include "game/m_letter_storage.h"
#include "game/m_warning_window.h"
#include "menu_window_fixture.h"
#include "port/input/game_pointer.h"
#include "game/keyframe.h"
#include "static/gamemath/gamemath.h"

namespace orv::game_test {
namespace {

// Answers come back in the window's arg_b as the position of the choice: 0 for "Yes", 1 for
// "Rewrite" and 2 for "Throw it out".
class ConfirmTest : public MenuWindowTest {
protected:
    // The 7 fills the answer word with a value that is no answer, so a window that closes without
    // writing one fails closed_with().
    void open(int32_t layout) {
        menu.open(kSubmenuConfirm, layout, 7);
        confirm_window_construct(&menu.manager);
        frame(); // the slide in
        ASSERT_EQ(w()->state, 1);
    }
    confirm_work* c() { return submenu_work<confirm_work>(&menu.manager, kSubmenuConfirm); }
    submenu_window_state* w() { return menu.window(kSubmenuConfirm); }
    void input(int32_t bits) {
        menu.overlay.repeat_buttons = bits;
        frame();
        menu.overlay.repeat_buttons = 0;
    }
    // The first A brings up the list and chooses nothing. The five frames then grow it by 0.2 each
    // to full size, which it needs before the cursor will move.
    void show_list() {
        input(0x8000);
        ASSERT_EQ(c()->list_shown, 1);
        frames(5);
        ASSERT_FLOAT_EQ(c()->list_scale, 1.0f);
    }
    // Holds right after the choice: the window is sliding again (state 0), is bound for state 4
    // and already carries its answer.
    bool closed_with(int32_t answer) { return w()->state == 0 && w()->next_state == 4 && w()->arg_b == answer; }
};

TEST_F(ConfirmTest, OpensSlidingInFromBelow) {
    // Opened by hand, not through open(), to see the window before the frame that ends its slide.
    menu.open(kSubmenuConfirm, 1, 0);
    confirm_window_construct(&menu.manager);
    EXPECT_TRUE(menu.log.has("slide_start(15,7)"));
    EXPECT_EQ(w()->state, 0);
    EXPECT_EQ(w()->next_state, 1);
    EXPECT_EQ(c()->list_shown, 0);
}

TEST_F(ConfirmTest, DownStopsAtTheLastChoiceOfEachLayoutAndAChoosesIt) {
    struct Case {
        int32_t layout;
        int32_t last;
        int32_t sound;
    };
    // Layout 0 has two choices; the others three, and "Throw it out" closes with 4099.
    for (const Case k : {Case{0, 1, 2}, Case{1, 2, 4099}, Case{2, 2, 4099}, Case{3, 2, 4099}, Case{4, 2, 4099}}) {
        // Both logs start empty for each layout, otherwise sounds and window calls of the one
        // before would be counted again.
        fakes.log.clear();
        menu.log.clear();
        open(k.layout);
        show_list();
        // Four presses are more than any layout has room for. Layout 0 moves once and stops at 1,
        // the others move twice and stop at 2, and the refused presses stay silent.
        for (int i = 0; i < 4; i++) input(0x4);
        EXPECT_EQ(c()->cursor, k.last) << k.layout;
        EXPECT_EQ(sounds(1), k.last) << k.layout; // only moves that happened sound
        // Compared as a difference because sound 2 was already played when the list came up, and
        // layout 0 uses the same sound for its last choice.
        const int before = sounds(k.sound);
        input(0x8000);
        EXPECT_TRUE(closed_with(k.last)) << k.layout;
        EXPECT_EQ(sounds(k.sound), before + 1) << k.layout;
        EXPECT_TRUE(menu.log.has("slide_start(15,6)")) << k.layout;
        frame(); // slid out
        frame();
        EXPECT_TRUE(menu.log.has("open_window(15)")) << k.layout;
    }
}

TEST_F(ConfirmTest, LayoutZeroNeverShowsThrowItOut) {
    open(0);
    show_list();
    drawn();
    EXPECT_EQ(menu.texts_of("Yes").size(), 1u);
    EXPECT_EQ(menu.texts_of("Rewrite").size(), 1u);
    EXPECT_TRUE(menu.texts_of("Throw it out").empty());
    open(3);
    show_list();
    drawn();
    ASSERT_EQ(menu.texts_of("Throw it out").size(), 1u);
    // Choices 16 apart at full scale, from list position plus the text offset (60-81, -(-71)-58).
    const auto t = menu.texts_of("Throw it out").at(0);
    // This gives x = 139 and y = 165, the list's first row at 133 plus two rows of 16.
    EXPECT_FLOAT_EQ(t.x, 160.0f + 60.0f - 81.0f);
    EXPECT_FLOAT_EQ(t.y, 120.0f + 71.0f - 58.0f + 32.0f);
    EXPECT_EQ(t.r, 165); // not the cursor's
    const auto yes = menu.texts_of("Yes").at(0);
    EXPECT_EQ(yes.b, 245);
}

// Choosing does not wait for the list to reach full size, but moving the cursor does. Start
// therefore answers with the untouched cursor, 0. Sound 2 is heard twice, once for the list and
// once for the choice.
TEST_F(ConfirmTest, AWhileTheListGrowsChoosesAtOnce) {
    open(1);
    input(0x8000);
    EXPECT_EQ(sounds(2), 1);
    frame();
    EXPECT_NEAR(c()->list_scale, 0.2f, 1e-6);
    input(0x4); // no cursor move below scale 1
    EXPECT_EQ(c()->cursor, 0);
    input(0x1000); // Start chooses too
    EXPECT_TRUE(closed_with(0));
    EXPECT_EQ(sounds(2), 2);
}

TEST_F(ConfirmTest, BAnswersRewriteWithOrWithoutTheList) {
    open(1);
    input(0x4000);
    EXPECT_TRUE(closed_with(1));
    EXPECT_EQ(sounds(4099), 1);
    open(4);
    show_list();
    // Two moves put the cursor on choice 2, so the answer 1 below can only come from B itself.
    input(0x4);
    input(0x4);
    input(0x4000);
    EXPECT_TRUE(closed_with(1));
}

// The alpha climbs for 15 steps and falls for 15, at 255 / 15 = 17 a step: 7 x 17 = 119 on the way
// up, 10 x 17 = 170 on the way down. The slide-in frame inside open() does not advance the phase.
TEST_F(ConfirmTest, QuestionMarkBlinksOverThirtySteps) {
    open(0);
    // Phase 7: alpha 7 x 255 / 15; phase 20: (30 - 20) x 255 / 15; phase 0 again after 30.
    frames(7);
    EXPECT_EQ(c()->blink_phase, 7);
    EXPECT_EQ(c()->blink_alpha, 119);
    frames(13);
    EXPECT_EQ(c()->blink_alpha, 170);
    frames(10);
    EXPECT_EQ(c()->blink_phase, 0);
    EXPECT_EQ(c()->blink_alpha, 0);
}

TEST_F(ConfirmTest, ListGrowsByTheFrameFactor) {
    shell.set_frame_factor(2.0);
    open(1);
    input(0x8000);
    frame();
    EXPECT_NEAR(c()->list_scale, 0.4f, 1e-6);
    // Growth is 0.4 a frame at this factor, so the third frame would reach 1.2 and has to be held
    // at 1.
    frames(2);
    EXPECT_FLOAT_EQ(c()->list_scale, 1.0f);
    shell.set_frame_factor(1.0);
}

TEST_F(ConfirmTest, PointerSelectsAChoiceAndItsPressChoosesIt) {
    open(1);
    show_list();
    fakes.pointer.recent = 1;
    fakes.pointer.inside = 1;
    // "Rewrite": x from 160 + 60 - 81, y from 120 + 71 - 58 + 16, 16 high.
    fakes.pointer.x = 140.0f;
    // The "Rewrite" row starts at x = 139 and y = 120 + 71 - 58 + 16 = 149, so the point (140,
    // 150) lies just inside its corner.
    fakes.pointer.y = 150.0f;
    frame();
    EXPECT_EQ(c()->cursor, 1);
    EXPECT_EQ(sounds(1), 1);
    fakes.pointer.pressed = kPointerPrimary;
    frame();
    EXPECT_TRUE(closed_with(1));
    open(1);
    // The secondary button acts as B does: it answers "Rewrite" with the list not yet up.
    fakes.pointer.pressed = kPointerSecondary;
    frame();
    EXPECT_TRUE(closed_with(1));
    fakes.pointer = {};
}

class WarningTest : public MenuWindowTest {
protected:
    // Runs no frame, so a test can watch the box grow from the start; grow() takes it to the state
    // that accepts input. The 77 marks the answer word: finding it again after closing means the
    // message wrote no answer.
    void open(int32_t message, int32_t answer_word = 77) {
        menu.open(kSubmenuWarning, message, answer_word);
        warning_window_construct(&menu.manager);
    }
    warning_work* q() { return submenu_work<warning_work>(&menu.manager, kSubmenuWarning); }
    submenu_window_state* w() { return menu.window(kSubmenuWarning); }
    void input(int32_t bits) {
        menu.overlay.repeat_buttons = bits;
        frame();
        menu.overlay.repeat_buttons = 0;
    }
    // Five frames bring the scale to 1, and a sixth moves the window on to state 1.
    void grow() {
        frames(6);
        ASSERT_EQ(w()->state, 1);
    }
};

// The confirm window's list grows faster at factor 2, but this box takes the same five frames at
// both factors, 0.2 a frame. The cursor starts on 1, which is "No".
TEST_F(WarningTest, GrowsInFiveFramesAtEitherRate) {
    for (double factor : {1.0, 2.0}) {
        shell.set_frame_factor(factor);
        open(9);
        EXPECT_EQ(q()->cursor, 1);
        const float want[] = {0.2f, 0.4f, 0.6f, 0.8f, 1.0f};
        for (float s : want) {
            frame();
            EXPECT_NEAR(q()->scale, s, 1e-6) << factor;
            EXPECT_EQ(w()->state, 0) << factor;
        }
        frame();
        EXPECT_EQ(w()->state, 1) << factor;
    }
    shell.set_frame_factor(1.0);
}

// For message 0, Left moves the cursor to "Yes", so A answers 0 with sound 1077, while B from the
// same place still answers 1. Start without a move takes the "No" the cursor began on. Messages 2
// and 21 close with the 77 still in arg_b.
TEST_F(WarningTest, MessagesCloseOnABOrStartAndOnlyMessageZeroAnswers) {
    struct Case {
        int32_t message;
        int32_t moves;
        int32_t key;
        int32_t arg_b;
        int32_t ok_sound;
    };
    // Message 2 ignores directions and leaves arg_b; message 0 answers the cursor (B gives No).
    for (const Case k : {Case{2, 0x2, 0x8000, 77, 0}, Case{0, 0x2, 0x8000, 0, 1}, Case{0, 0x2, 0x4000, 1, 0},
                         Case{0, 0, 0x1000, 1, 0}, Case{21, 0x1, 0x4000, 77, 0}}) {
        fakes.log.clear();
        menu.log.clear();
        open(k.message);
        grow();
        if (k.moves) input(k.moves);
        input(k.key);
        EXPECT_EQ(w()->state, 0) << k.message;
        EXPECT_EQ(w()->next_state, 4) << k.message;
        EXPECT_EQ(w()->arg_b, k.arg_b) << k.message << " " << k.key;
        EXPECT_EQ(sounds(1077), k.ok_sound) << k.message << " " << k.key;
        // Closing mirrors the growth: five frames shrink the box to 0 while the state stays 0, the
        // next one sets state 4, and the one after that calls open_window.
        frames(5);
        EXPECT_EQ(w()->state, 0);
        EXPECT_NEAR(q()->scale, 0.0f, 1e-6);
        frame();
        EXPECT_EQ(w()->state, 4);
        frame();
        EXPECT_TRUE(menu.log.has("open_window(16)"));
    }
}

// "Yes" is on the left as 0 and "No" on the right as 1, with no wrap at either end. The sound
// count rises on a real move and stays put on a refused one.
TEST_F(WarningTest, MessageZeroCursorMovesOnlyTowardTheOtherAnswer) {
    open(0);
    grow();
    input(0x1); // right on "No"
    EXPECT_EQ(sounds(1), 0);
    input(0x2);
    EXPECT_EQ(q()->cursor, 0);
    input(0x2);
    EXPECT_EQ(sounds(1), 1);
    input(0x1);
    EXPECT_EQ(q()->cursor, 1);
    EXPECT_EQ(sounds(1), 2);
}

TEST_F(WarningTest, TableHoldsTheMessagesAndTheEmptyBoxes) {
    // These numbers have entries without text lines, so reading lines from them must be ruled out
    // by line_count.
    for (int32_t n : {5, 6, 7, 8}) EXPECT_EQ(warning_message_of(n).line_count, 0) << n;
    EXPECT_STREQ(warning_message_of(2).lines[1].text, "more than 99,999 Bells!");
    EXPECT_STREQ(warning_message_of(24).lines[1].text, "this QVN on the island!");
    EXPECT_FLOAT_EQ(warning_message_of(21).box_w, 1.15f);
    EXPECT_STREQ(warning_message_of(27).lines[1].text, "this item!");
}

TEST_F(WarningTest, LinesArePlacedFromTheBoxEdgeAndColoured) {
    open(0);
    grow();
    drawn();
    // Box 1.0 x 1.2 at scale 1: left 160 - 120, top 120 - 72; each line moves down first.
    const auto& first = menu.texts_of("You can't hold");
    ASSERT_EQ(first.size(), 1u);
    EXPECT_FLOAT_EQ(first[0].x, 40.0f + 70.0f);
    EXPECT_FLOAT_EQ(first[0].y, 48.0f + 28.0f);
    EXPECT_EQ(first[0].b, 0);
    const auto yes = menu.texts_of("Yes").at(0);
    const auto no = menu.texts_of("No").at(0);
    // The answers sit on the fourth row, three steps of 24 below the first: 76 + 72 = 148.
    EXPECT_FLOAT_EQ(yes.y, 48.0f + 28.0f + 24.0f * 3);
    EXPECT_FLOAT_EQ(no.y, yes.y); // same row
    EXPECT_FLOAT_EQ(no.x, 40.0f + 140.0f);
    // The cursor starts on No.
    EXPECT_EQ(no.g, 175);
    EXPECT_EQ(yes.g, 255);
}

// Message 0's cursor mark keeps its place beside the chosen answer while the box grows: its offset
// from the answer's text scales with the box.
TEST_F(WarningTest, TheCursorMarkStaysBesideItsAnswerWhileTheBoxGrows) {
    // Registered before anything is drawn, because the mark is recognised in the command list by
    // the address of its asset.
    register_assets({"assets/att_win_v.bin:mark"});
    const GfxCommand* mark = menu_asset("assets/att_win_v.bin:mark");
    // The mark's place minus the chosen answer's text place, in screen units from the centre.
    const auto offset = [&](float* dx, float* dy) {
        const std::vector<GfxCommand> cmds = drawn();
        const auto no = menu.texts_of("No").at(0);
        // Starts at 1 because the matrix that places the mark is read from the command just before
        // the call.
        for (size_t i = 1; i < cmds.size(); ++i)
            if (cmds[i].w0 == kGfxCallList && reinterpret_cast<const GfxCommand*>(cmds[i].ptr) == mark) {
                Matrix4f m{};
                // The matrix is stored in fixed point and must be converted before its translation
                // row can be read. Dividing by 16 turns that into screen units from the centre.
                // Text y runs downwards from the top and the matrix y upwards, hence 120 - y for
                // the text.
                mtx_fixed_to_float(reinterpret_cast<const Q64Mtx*>(cmds[i - 1].ptr), &m);
                *dx = m.m[3][0] / 16.0f - (no.x - 160.0f);
                *dy = m.m[3][1] / 16.0f - (120.0f - no.y);
                return true;
            }
        return false;
    };
    open(0);
    // Three frames of 0.2 stop the growth at 0.6, so the offset measured here should be 0.6 of the
    // one at full size.
    frames(3);
    ASSERT_FLOAT_EQ(q()->scale, 0.6f);
    float dx_grow = 0, dy_grow = 0, dx_full = 0, dy_full = 0;
    ASSERT_TRUE(offset(&dx_grow, &dy_grow));
    frames(3);
    ASSERT_FLOAT_EQ(q()->scale, 1.0f);
    ASSERT_TRUE(offset(&dx_full, &dy_full));
    EXPECT_LT(dx_full, 0.0f); // left of the answer
    EXPECT_NEAR(dx_grow, 0.6f * dx_full, 0.01f);
    EXPECT_NEAR(dy_grow, 0.6f * dy_full, 0.01f);
}

TEST_F(WarningTest, PointerOverYesOrNoOfMessageZero) {
    open(0);
    grow();
    fakes.pointer.recent = 1;
    fakes.pointer.inside = 1;
    // "Yes" at (40 + 94, 148); the box reaches 2 to its left.
    fakes.pointer.x = 133.0f;
    // The "Yes" box begins at x = 134 - 2 = 132 and its row at y = 148, so (133, 150) is just
    // inside. Hovering moves the cursor without answering.
    fakes.pointer.y = 150.0f;
    frame();
    EXPECT_EQ(q()->cursor, 0);
    EXPECT_EQ(sounds(1), 1);
    fakes.pointer.y = 170.0f; // below the row: no change, no press
    // A press counts only over an answer: off the row the window stays open, although the cursor
    // is still on "Yes". The button is kept down, so moving back onto the row answers 0.
    fakes.pointer.pressed = kPointerPrimary;
    frame();
    EXPECT_EQ(w()->state, 1);
    fakes.pointer.y = 150.0f;
    frame();
    EXPECT_EQ(w()->next_state, 4);
    EXPECT_EQ(w()->arg_b, 0);
    fakes.pointer = {};
}

// The letter storage's quit question answered by the real confirm window.
class ConfirmOverStorageTest : public MenuWindowTest {};

TEST_F(ConfirmOverStorageTest, RewriteAnswerReturnsTheStorageToItsMainState) {
    with_arena();
    menu.open(kSubmenuLetterStorage);
    letter_storage_construct(&menu.manager);
    frame();
    frame();
    submenu_window_state* storage = menu.window(kSubmenuLetterStorage);
    // Set by hand to the state in which the storage waits for its question, so no letter handling
    // is needed to get there. The confirm window is then opened on top of it.
    storage->state = 2;
    menu.open(kSubmenuConfirm, 3, 0);
    confirm_window_construct(&menu.manager);
    frame();
    menu.overlay.repeat_buttons = 0x4000; // B: "Rewrite"
    frame();
    menu.overlay.repeat_buttons = 0;
    // The answer is in place in the same frame as the press, before the slide out ends, which is
    // what lets the storage read it in the next frame.
    EXPECT_EQ(menu.window(kSubmenuConfirm)->arg_b, 1);
    // The storage runs first as the question's parent and reads the answer while it slides out.
    frame();
    EXPECT_EQ(storage->state, 1);
    frame();
    // With the slide over, the confirm window has gone and the storage is the current window
    // again.
    EXPECT_EQ(menu.manager.current_kind, kSubmenuLetterStorage);
}

} // namespace
} // namespace orv::game_test
