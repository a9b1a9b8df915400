// The diary's sharing question and the placeholder window.
#include "game/keyframe.h"
#include "game/m_keyboard.h"
#include "game/m_diary_question.h"
#include "game/menu_window_table.h"
#include "game/player_records.h"
#include "menu_window_fixture.h"
#include "port/input/game_pointer.h"
#include "static/gamemath/gamemath.h"

namespace orv::game_test {
namespace {

// Drives the diary's sharing question frame by frame, then checks the placeholder window and the
// table of window procedures. The saved byte in the player's record becomes the starting answer, 0
// for "Yes" and 1 for "No", so open() writes it before the constructor runs. The window takes
// input only in state 1, which grow() reaches; the answer then lives in the window's work data,
// and confirming it writes the player's byte and starts the shrink.
class DiaryQuestionTest : public MenuWindowTest {
protected:
    void open(uint8_t saved) {
        player_current()[kPrDiarySharing] = saved;
        menu.open(kSubmenuDiaryQuestion);
        diary_question_construct(&menu.manager);
    }
    diary_question_work* q() {
        return static_cast<diary_question_work*>(menu.overlay.window_data[kSubmenuDiaryQuestion]);
    }
    submenu_window_state* w() { return menu.window(kSubmenuDiaryQuestion); }
    // The bits last for one frame and are then cleared, so each call counts as one press.
    void menu_input(int32_t bits) {
        menu.overlay.repeat_buttons = bits;
        frame();
        menu.overlay.repeat_buttons = 0;
    }
    void grow() {
        // Five frames bring the scale to 1.0 and the sixth moves to state 1. A failed assertion
        // here ends only this helper, and the calling test goes on.
        for (int i = 0; i < 6; ++i) frame();
        ASSERT_EQ(w()->state, 1);
    }
};

TEST_F(DiaryQuestionTest, GrowsForFiveFramesAndAsksOnTheSixth) {
    open(1);
    EXPECT_EQ(sounds(4099), 1);
    EXPECT_EQ(q()->answer, 1);
    const float want[] = {0.2f, 0.4f, 0.6f, 0.8f, 1.0f};
    for (float s : want) {
        frame();
        EXPECT_NEAR(q()->scale, s, 1e-6);
        // The state stays 0 even on the fifth frame, when the scale is already 1.0; the change
        // comes one frame later.
        EXPECT_EQ(w()->state, 0);
    }
    frame();
    EXPECT_EQ(w()->state, 1);
    EXPECT_FLOAT_EQ(q()->scale, 1.0f);
}

TEST_F(DiaryQuestionTest, AnswerMovesOnlyTowardTheOtherChoiceAndBDoesNothing) {
    open(0);
    grow();
    fakes.log.clear();
    menu_input(0x2); // left on "Yes"
    EXPECT_EQ(q()->answer, 0);
    EXPECT_EQ(sounds(1), 0);
    menu_input(0x4000); // B
    EXPECT_EQ(w()->state, 1);
    menu_input(0x1);
    EXPECT_EQ(q()->answer, 1);
    EXPECT_EQ(sounds(1), 1);
    menu_input(0x1); // right on "No"
    // The answer is already 1, so a second press to the right neither moves it nor adds to the
    // sound count.
    EXPECT_EQ(sounds(1), 1);
    menu_input(0x2);
    EXPECT_EQ(q()->answer, 0);
    EXPECT_EQ(player_current()[kPrDiarySharing], 0);
}

TEST_F(DiaryQuestionTest, AWritesTheAnswerAndShrinksToTheClose) {
    open(0);
    grow();
    menu_input(0x1);
    menu_input(0x8000);
    // The answer is stored on the frame of the press, before the shrink begins.
    EXPECT_EQ(player_current()[kPrDiarySharing], 1);
    // State 0 serves both growing and shrinking; next state 4 marks this as the way out.
    EXPECT_EQ(w()->state, 0);
    EXPECT_EQ(w()->next_state, 4);
    for (int i = 0; i < 5; ++i) {
        frame();
        EXPECT_EQ(w()->state, 0) << i;
    }
    EXPECT_EQ(menu.log.count("open_window(18)"), 0);
    // The sixth frame ends the shrink in state 4, and one more frame is needed before the window
    // is handed back.
    frame();
    EXPECT_EQ(w()->state, 4);
    EXPECT_EQ(w()->next_state, 2);
    frame();
    EXPECT_EQ(menu.log.count("open_window(18)"), 1);
}

TEST_F(DiaryQuestionTest, PointerChoosesAndSecondaryClickConfirmsNo) {
    open(0);
    grow();
    fakes.pointer.recent = 1;
    fakes.pointer.inside = 1;
    // Over "No": from x0 - 2 = 160 + 21 - 2, and y from 120 + 20 to 120 + 36.
    fakes.pointer.x = 181.0f;
    fakes.pointer.y = 145.0f;
    fakes.log.clear();
    // No button is pressed, so hovering alone moves the answer. The point is inside "No": 181 is
    // past 160 + 21 - 2 = 179, and 145 lies between 140 and 156.
    frame();
    EXPECT_EQ(q()->answer, 1);
    EXPECT_EQ(sounds(1), 1);
    // Above the boxes nothing changes; a click there does not confirm.
    fakes.pointer.x = 162.0f;
    fakes.pointer.y = 100.0f;
    fakes.pointer.pressed = kPointerPrimary;
    frame();
    EXPECT_EQ(w()->state, 1);
    EXPECT_EQ(q()->answer, 1);
    // Over "Yes" (x0 = 142) with the primary click: chosen and confirmed.
    fakes.pointer.x = 141.0f;
    fakes.pointer.y = 150.0f;
    // The press set above is still on, so moving over "Yes" both chooses and confirms in this one
    // frame. The point may lie a little left of the text: 141 against 142 - 2 = 140.
    frame();
    EXPECT_EQ(q()->answer, 0);
    EXPECT_EQ(w()->next_state, 4);
    EXPECT_EQ(player_current()[kPrDiarySharing], 0);

    open(0);
    // The primary press is still set over "Yes" while the window grows, yet state 1 is reached, so
    // clicks are not taken before then.
    grow();
    fakes.pointer.x = 10.0f;
    fakes.pointer.y = 10.0f;
    fakes.pointer.pressed = kPointerSecondary;
    // The point is over neither choice and the answer was 0, so the stored 1 comes from the
    // secondary click alone.
    frame();
    EXPECT_EQ(player_current()[kPrDiarySharing], 1);
    EXPECT_EQ(w()->next_state, 4);
}

TEST_F(DiaryQuestionTest, DrawsTheQuestionAtItsScale) {
    open(1);
    grow();
    // Called for its side effect: drawing fills menu.texts, which the checks below read.
    drawn();
    ASSERT_EQ(menu.texts.size(), 4u);
    // b = 160 - 112 = 48, c = 120 - 28 = 92 at scale 1.
    EXPECT_EQ(menu.texts[0].text, "Do you want to let");
    // The first line starts 54 units right of b (48 + 54), the second 30 right and 24 below c (92
    // + 24 = 116).
    EXPECT_FLOAT_EQ(menu.texts[0].x, 102.0f);
    EXPECT_FLOAT_EQ(menu.texts[0].y, 92.0f);
    EXPECT_EQ(menu.texts[1].text, "anyone else see this diary?");
    EXPECT_FLOAT_EQ(menu.texts[1].x, 78.0f);
    EXPECT_FLOAT_EQ(menu.texts[1].y, 116.0f);
    EXPECT_EQ(menu.texts[2].text, "Yes");
    EXPECT_FLOAT_EQ(menu.texts[2].x, 142.0f);
    EXPECT_EQ(menu.texts[2].b, 140); // not chosen
    EXPECT_EQ(menu.texts[3].text, "No");
    EXPECT_FLOAT_EQ(menu.texts[3].x, 181.0f);
    EXPECT_FLOAT_EQ(menu.texts[3].y, 140.0f);
    EXPECT_EQ(menu.texts[3].b, 215); // chosen
}

// The selection mark stands at (-19, -29) or (19, -29) in the frame's space, so the window's scale
// moves it with the frame while it grows: scale x its place in screen units.
TEST_F(DiaryQuestionTest, TheMarkShrinksWithTheFrame) {
    register_assets({"assets/dia_att_v.bin:mark"});
    const GfxCommand* mark = menu_asset("assets/dia_att_v.bin:mark");
    const struct {
        uint8_t answer;
        int frames;
        float scale, x, y;
    } cases[] = {{0, 3, 0.6f, -19.0f, -29.0f}, {1, 1, 0.2f, 19.0f, -29.0f}, {1, 6, 1.0f, 19.0f, -29.0f}};
    for (const auto& c : cases) {
        open(c.answer);
        frames(c.frames);
        ASSERT_FLOAT_EQ(q()->scale, c.scale);
        const std::vector<GfxCommand> cmds = drawn();
        bool found = false;
        // Starts at 1 because each match looks back at the command before it, which must load the
        // mark's own matrix.
        for (size_t i = 1; i < cmds.size(); ++i)
            if (cmds[i].w0 == kGfxCallList && reinterpret_cast<const GfxCommand*>(cmds[i].ptr) == mark) {
                ASSERT_EQ(cmds[i - 1].w0, kGfxLoadModelMatrix);
                Matrix4f m{};
                mtx_fixed_to_float(reinterpret_cast<const Q64Mtx*>(cmds[i - 1].ptr), &m);
                // Row 3 holds the translation in sixteenths of a unit, hence the division. With
                // the window at x 0, answer 0 at scale 0.6 puts the mark at 0.6 x -19 = -11.4.
                EXPECT_NEAR(m.m[3][0] / 16.0f, c.scale * (w()->position_x + c.x), 0.01f) << c.frames;
                EXPECT_NEAR(m.m[3][1] / 16.0f, c.scale * (w()->position_y + c.y), 0.01f) << c.frames;
                found = true;
            }
        EXPECT_TRUE(found) << c.frames;
        // The next case needs a new question whose scale starts from the beginning.
        diary_question_destruct(&menu.manager);
    }
}

TEST_F(MenuWindowTest, PlaceholderSlidesInAndWaits) {
    menu.open(kSubmenuPlaceholder);
    placeholder_construct(&menu.manager);
    EXPECT_TRUE(menu.log.has("slide_start(19,5)"));
    ASSERT_NE(menu.overlay.window_data[kSubmenuPlaceholder], nullptr);
    frames(30);
    EXPECT_EQ(menu.window(kSubmenuPlaceholder)->state, 1);
    EXPECT_EQ(menu.log.count("open_window(19)"), 0);
    EXPECT_TRUE(drawn().empty());
    // Thirty frames did not move the window on, so the test sets state 4 by hand to see it handed
    // back.
    menu.window(kSubmenuPlaceholder)->state = 4;
    frame();
    EXPECT_EQ(menu.log.count("open_window(19)"), 1);
    placeholder_destruct(&menu.manager);
    EXPECT_EQ(menu.overlay.window_data[kSubmenuPlaceholder], nullptr);
}

TEST(MenuWindowTable, KindsBuiltHereHaveTheirProcedures) {
    for (int32_t kind : {9, 12, 13, 17, 18, 19, 20, 22, 24, 25, 27, 28}) {
        const submenu_window_entry e = menu_window_procedures(kind);
        EXPECT_NE(e.construct, nullptr) << kind;
        EXPECT_NE(e.destruct, nullptr) << kind;
        EXPECT_NE(e.set, nullptr) << kind;
    }
    // A non-null check would pass even with two rows exchanged; comparing addresses ties kinds 18
    // and 10 to their own constructors.
    EXPECT_EQ(menu_window_procedures(18).construct, &diary_question_construct);
    EXPECT_EQ(menu_window_procedures(10).construct, &keyboard_ct);
}

} // namespace
} // namespace orv::game_test
