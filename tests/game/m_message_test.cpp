/*
 * Exercises the message window and what hangs on it: the answer window, the font drawing, the
 * string lookups and the speech codes. Most tests fill the scripted texts in `msgs`, install them,
 * reset the window with mMsg_play_init or rely on the fixture's reset, then step frames with
 * chosen buttons and compare the window's fields with exact numbers. Tests of control codes skip
 * the frames: they load a text at once with mMsg_change_message_now and run one code at a given
 * byte position. The window, the hooks and the settings are shared state outside the tests, so
 * order matters: texts are installed before a message is opened or loaded, and changed globals are
 * put back.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "game/module_entry_points.h"
#include "game/m_actor.h"
#include "game/m_demo.h"
#include "game/m_font.h"
#include "game/m_message.h"
#include "game/m_sound.h"
#include "game/m_string.h"
#include "game/two_end_arena.h"
#include "port/config/observers.h"
#include "actor/npc/npc_actor.h"
#include "support/game/game_harness.h"
#include "support/log_capture.h"

namespace orv::game_test {
namespace {

// The members are built in the order they are declared, which `msgs` needs because it takes a
// reference to `fakes`. Keep `fakes` ahead of it.
class MessageTest : public ::testing::Test {
protected:
    // The body runs after the members are built, so the program's own hooks are in place when a
    // test starts, whatever was set before. The destructor puts them back because a test may
    // replace one of them.
    MessageTest() {
        message_neighbour_hooks = message_neighbour_program_hooks();
        mMsg_play_init();
    }
    ~MessageTest() override { message_neighbour_hooks = message_neighbour_program_hooks(); }

    message_window* w() { return msgs.window(); }
    // The request must be accepted, or the ASSERT fails. Being in a void helper, a failed ASSERT
    // leaves only this function, and the calling test runs on.
    void open(int n, int priority = 5) {
        const uint8_t colour[4] = {1, 2, 3, 4};
        ASSERT_EQ(mMsg_request_open(w(), nullptr, 0, colour, n, priority), 1);
    }
    // Frames until the window's state is `state` (-1 after the limit).
    int frames_until(int state, uint16_t held = 0, int limit = 500) {
        // A frame is stepped before the state is looked at, so the result is at least 1 even when
        // the window was in the wanted state already. The buttons go in as held, with none newly
        // pressed.
        for (int n = 1; n <= limit; n++) {
            msgs.frame(shell.play(), 0, held);
            if (w()->state == state) return n;
        }
        return -1;
    }
    // Frames between the typing of successive characters of the page.
    std::vector<int> typing_gaps(uint16_t held = 0, int limit = 400) {
        // Each gap is the number of frames up to a change of the text position; the first one
        // counts from the call. Frames after the last change are dropped, but a change in the very
        // frame that ends typing is still recorded, since the state is tested only at the top of
        // the loop.
        std::vector<int> gaps;
        int last = w()->text_position, since = 0;
        for (int n = 0; n < limit && w()->state == kMsgTyping; n++) {
            msgs.frame(shell.play(), 0, held);
            since++;
            if (w()->text_position != last) {
                gaps.push_back(since);
                since = 0;
                last = w()->text_position;
            }
        }
        return gaps;
    }

    FakeNeighbours fakes;
    PlayShell shell;
    ScriptedMessages msgs{fakes};
};

// Ends a message in place of kMsgEnd: the window waits there and a press leads on to the next
// message, if one is set.
const std::string kContinue = msg_code(1);

TEST_F(MessageTest, OpeningTakesNineteenFramesAndTenAtDoubleRate) {
    for (double factor : {1.0, 2.0}) {
        msgs.messages[3] = "Hello" + kMsgEnd;
        msgs.install();
        // The second pass needs the window closed again, as the first one leaves it typing.
        mMsg_play_init();
        shell.set_frame_factor(factor);
        open(3);
        // The request takes effect in this frame, so the counts below start after it. At double
        // rate the 19 frames become 9.5, and a whole frame more is needed to get there: 10.
        msgs.frame(shell.play());
        ASSERT_EQ(w()->state, kMsgOpening);
        EXPECT_EQ(frames_until(kMsgTyping), factor == 1.0 ? 19 : 10) << factor;
        // The countdown before the first character is the same 20 at both rates; only the time it
        // takes can depend on the frame factor.
        EXPECT_EQ(w()->typing_countdown, 20.0f);
    }
}

TEST_F(MessageTest, RequestPriorities) {
    EXPECT_EQ(mMsg_request_state(w(), kMsgClosing, 5), 1);
    // An equal priority is not enough: 5 against a pending 5 is refused and the earlier request
    // stays, while the 9 below replaces it.
    EXPECT_EQ(mMsg_request_state(w(), kMsgHiding, 5), 0);
    EXPECT_EQ(w()->requested_state, kMsgClosing);
    EXPECT_EQ(mMsg_request_state(w(), kMsgClosed, 9), 1);
    msgs.frame(shell.play()); // entering closed resets: priority 0
    EXPECT_EQ(w()->request_priority, 0);
    EXPECT_EQ(mMsg_request_state(w(), kMsgClosing, 1), 1);
    msgs.frame(shell.play()); // closing entered: priority 4
    EXPECT_EQ(w()->state, kMsgClosing);
    // Entering closing leaves priority 4 behind, so 1 and 4 are both refused and 5 is the lowest
    // that gets through.
    EXPECT_EQ(mMsg_request_state(w(), kMsgHiding, 1), 0);
    EXPECT_EQ(mMsg_request_state(w(), kMsgHiding, 4), 0);
    EXPECT_EQ(mMsg_request_state(w(), kMsgHiding, 5), 1);
}

// A message the texts do not hold (an empty entry, a number past the archive's last) is told in
// one warning line and ends what asked for it: an opening is dropped and the window stays closed,
// free for the next request of any priority; a continue into it closes the window; a change to it
// keeps the page shown.
TEST_F(MessageTest, AMessageTheTextsLackIsToldOnceAndEndsTheTalk) {
    struct Case {
        const char* name;
        int first;       // the message opened
        int next;        // the next message at its continue (-1 none)
        bool change;     // the talker changes the message at once to `next` instead
        int state_after; // the window's state once the press and the frames are done
    };
    const Case cases[] = {
        {"opening an empty entry", 1, -1, false, kMsgClosed},
        {"opening past the archive", 9, -1, false, kMsgClosed},
        {"continuing into an empty entry", 4, 1, false, kMsgClosed},
        {"changing to a number past the archive", 4, 9, true, kMsgWaiting},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        msgs.messages = {{2, "x" + kMsgEnd}, {4, "Hi" + kContinue}}; // 0, 1 and 3 empty, 5 and on past it
        msgs.install();
        mMsg_play_init();
        orv::test::LogCapture log;
        // The warning names the number that could not be loaded: the opened one for the first two
        // cases (1 and 9), the following one for the two that start from message 4 (1 and 9
        // again).
        const std::string lacking =
            "The game's texts hold no message " + std::to_string(c.first == 4 ? c.next : c.first);
        // The helper asserts that the request is accepted, so even a number the texts lack is
        // taken at this point; that it is dropped shows only in the state afterwards.
        open(c.first);
        if (c.first == 4) {
            ASSERT_GT(frames_until(kMsgWaiting), 0);
            if (c.change) {
                EXPECT_EQ(mMsg_change_message_now(w(), c.next), 0);
                // "Hi" is two characters, so position 2 is the continue code at which the page
                // waits. A change that had loaded anything would have moved it.
                EXPECT_EQ(w()->text_position, 2) << "the page is kept";
            } else {
                mMsg_set_next_message(w(), c.next);
            }
            msgs.frame(shell.play(), 0x8000);
        }
        // Forty frames give a closing window time to reach closed, and show that the case that
        // keeps its page is still waiting long after the press. They also give a repeated warning
        // the chance to appear, which the count of 1 rules out.
        for (int i = 0; i < 40; i++) msgs.frame(shell.play());
        EXPECT_EQ(w()->state, c.state_after);
        EXPECT_EQ(log.count(lacking), 1) << testing::PrintToString(log.texts());
        // The case that keeps its page ends here, since the checks below hold only for a closed
        // window.
        if (c.state_after != kMsgClosed) continue;
        EXPECT_EQ(w()->requested_state, -1);
        EXPECT_EQ(mMsg_is_closed(w()), 1);
        // Nothing is left pending: a request of the lowest priority is taken, and a held message opens.
        EXPECT_EQ(mMsg_request_state(w(), kMsgClosed, 1), 1);
        // This frame uses up the request just made. Entering closed sets the priority to 0 again,
        // so the opening that follows starts from a clear window.
        msgs.frame(shell.play());
        open(2);
        EXPECT_GT(msgs.talk(shell.play()), 0);
        EXPECT_EQ(last_message_no, 2);
    }
}

TEST_F(MessageTest, ContinueEndAndHoldRules) {
    struct Case {
        const char* name;
        std::string text;
        void (*set_up)(message_window*);
        int state_after_press;
        bool kept;
    };
    // The set-up functions are plain function pointers, so a lambda in this table cannot capture
    // anything. They are called once the window already waits, just before the press.
    const Case cases[] = {
        {"end closes", "Hi" + kMsgEnd, [](message_window*) {}, kMsgClosing, false},
        {"held continue closes", "Hi" + kContinue, mMsg_hold_at_continue, kMsgClosing, false},
        {"continue without next waits", "Hi" + kContinue, [](message_window*) {}, kMsgWaiting, false},
        {"kept open at end", "Hi" + kMsgEnd, mMsg_keep_open_at_end, kMsgWaiting, true},
    };
    for (const Case& c : cases) {
        msgs.messages[4] = c.text;
        msgs.install();
        mMsg_play_init();
        open(4);
        ASSERT_GT(frames_until(kMsgWaiting), 0) << c.name;
        c.set_up(w());
        // This case is picked out by its name, so the string here and the one in the table must
        // change together.
        if (std::string(c.name) == "continue without next waits") mMsg_set_next_message(w(), kMsgNoNext);
        msgs.frame(shell.play(), 0x8000);
        EXPECT_EQ(w()->state, c.state_after_press) << c.name;
        EXPECT_EQ(mMsg_is_end_reached_kept_open(w()), c.kept ? 1 : 0) << c.name;
        if (c.kept) {
            // A second press must change nothing: a window kept open at its end stays until
            // something other than the button closes it.
            msgs.frame(shell.play(), 0x8000);
            EXPECT_EQ(w()->state, kMsgWaiting);
            EXPECT_EQ(mMsg_is_end_reached_kept_open(w()), 1);
        }
    }
}

// The -1 that a continue leaves as the next message means none: the window waits at the next
// continue instead of loading message -1.
TEST_F(MessageTest, SecondContinueWithoutNextWaits) {
    msgs.messages[10] = "A" + kContinue;
    msgs.messages[11] = "B" + kContinue;
    msgs.install();
    open(10);
    ASSERT_GT(frames_until(kMsgWaiting), 0);
    mMsg_set_next_message(w(), 11);
    // One press frame both loads message 11 and uses up the next message, which is why -1 can be
    // read right after it.
    msgs.frame(shell.play(), 0x8000);
    EXPECT_EQ(mMsg_current_message_no(w()), 11);
    EXPECT_EQ(w()->next_message, -1);
    ASSERT_GT(frames_until(kMsgWaiting), 0);
    msgs.frame(shell.play(), 0x8000);
    EXPECT_EQ(w()->state, kMsgWaiting);
    EXPECT_EQ(mMsg_current_message_no(w()), 11);
    // A direct change to -1 is refused as well, so the marker for "none" is not taken as a message
    // number by either route.
    EXPECT_EQ(mMsg_change_message_now(w(), -1), 0);
}

TEST_F(MessageTest, TypingRates) {
    msgs.messages[1] = "abcdefgh" + kMsgEnd;
    msgs.install();
    struct Case {
        const char* name;
        double factor;
        uint16_t held;
        int32_t fast_setting;
        bool locked;
        int gap;
    };
    // The gap is in frames per character. Normal typing takes 2; L, the D-pad or the setting bring
    // it to 1; half rate doubles it to 4. The last case holds L and has the setting on, yet stays
    // at 2, because the no-skip flag outranks both.
    const Case cases[] = {
        {"normal", 1.0, 0, 0, false, 2},          {"L held", 1.0, 0x0020, 0, false, 1},
        {"D-pad held", 1.0, 0x0400, 0, false, 1}, {"setting", 1.0, 0, 1, false, 1},
        {"half rate", 0.5, 0, 0, false, 4},       {"locked", 1.0, 0x0020, 1, true, 2},
    };
    for (const Case& c : cases) {
        mMsg_play_init();
        shell.set_frame_factor(c.factor);
        pc_settings.fast_text = c.fast_setting;
        open(1);
        ASSERT_GT(frames_until(kMsgTyping), 0);
        if (c.locked) w()->flags |= kMsgFlagNoSkip;
        const std::vector<int> gaps = typing_gaps(c.held);
        // The third and fourth gaps are compared because the first ones lie near the start of
        // typing, where the countdown set at its beginning still plays a part.
        ASSERT_GE(gaps.size(), 4u) << c.name;
        EXPECT_EQ(gaps[2], c.gap) << c.name;
        EXPECT_EQ(gaps[3], c.gap) << c.name;
    }
    // The setting is global and the last case leaves it at 1, which would speed up typing in the
    // tests that run after this one.
    pc_settings.fast_text = 0;
}

TEST_F(MessageTest, PauseCodeWaitsTwiceItsArgument) {
    int gap[2] = {};
    for (int a : {0, 10}) {
        msgs.messages[1] = "a" + msg_code(3, {a}) + "b" + kMsgEnd;
        msgs.install();
        mMsg_play_init();
        open(1);
        ASSERT_GT(frames_until(kMsgTyping), 0);
        const std::vector<int> gaps = typing_gaps();
        ASSERT_GE(gaps.size(), 2u);
        // All gaps are added up, so it does not matter in which of them the pause falls. The two
        // texts differ only in the argument, 0 or 10, and the totals must differ by 2 x 10 = 20
        // frames.
        for (int g : gaps) gap[a ? 1 : 0] += g;
    }
    EXPECT_EQ(gap[1] - gap[0], 20);
}

TEST_F(MessageTest, TimedCloseAfterItsFrames) {
    msgs.messages[1] = "Hi" + msg_code(88, {3});
    msgs.install();
    open(1);
    ASSERT_GT(frames_until(kMsgWaiting), 0);
    // The count already stands at 9 when waiting is first seen, and the window begins to close 8
    // frames later with no button pressed. The cursor is off, as no press is asked for.
    EXPECT_EQ(w()->timed_close, 9.0f);
    EXPECT_EQ(w()->cursor_shown, 0u);
    EXPECT_EQ(frames_until(kMsgClosing), 8);
}

TEST_F(MessageTest, HideWhileTypingComesBackTyping) {
    msgs.messages[1] = "abcdefghijklmnop" + kMsgEnd;
    msgs.install();
    open(1);
    ASSERT_GT(frames_until(kMsgTyping), 0);
    // State 2 is the one in which an answer is being selected; hiding is refused then. Back at 0,
    // the same window can be hidden.
    w()->choice.state = 2;
    EXPECT_EQ(mMsg_hide_keep_state(w()), 0);
    w()->choice.state = 0;
    // The state handed over here is the one the window is in again after the resume. Hiding and
    // coming back take 20 frames each.
    EXPECT_EQ(mMsg_hide(w(), kMsgTyping), 1);
    EXPECT_EQ(frames_until(kMsgSuspended), 20);
    EXPECT_EQ(w()->shown, 0u);
    EXPECT_EQ(mMsg_resume(w(), 0), 1);
    EXPECT_EQ(frames_until(kMsgTyping), 20);
}

TEST_F(MessageTest, OversizedEntryIsRefused) {
    msgs.messages[1] = std::string(1600, 'a');
    // The limit itself still fits: 1,534 letters and the two bytes of the end code make 1,536. The
    // 1,600 bytes of message 1 are refused and leave the text marked as not loaded.
    msgs.messages[2] = std::string(1534, 'b') + kMsgEnd;
    msgs.install();
    message_text* t = mMsg_get_text();
    EXPECT_EQ(mMsg_load_text(t, 1, 0), 0);
    EXPECT_EQ(t->loaded, 0u);
    EXPECT_EQ(mMsg_load_text(t, 2, 0), 1);
    EXPECT_EQ(t->length, 1536);
}

// An insertion that would grow the text past 1,536 bytes is cut to fit.
TEST_F(MessageTest, InsertionNearTheEndIsCut) {
    msgs.messages[1] = std::string(1530, 'a') + msg_code(36) + kMsgEnd;
    msgs.install();
    // Loads the text at once, with no opening and no frames, so that a single control code can be
    // run on it by hand. Several tests below do the same.
    ASSERT_EQ(mMsg_change_message_now(w(), 1), 1);
    const uint8_t word[] = "WORDWORDWORDWORD";
    // Slot 0 belongs to code 36. The 16 letters would make 1,530 + 16 + 2 = 1,548 bytes, so only 4
    // of them can stay: 1,530 + 4 + 2 = 1,536, with the end code kept behind the word.
    mMsg_set_insert_word(w(), 0, word, 16);
    uint8_t guard[kMsgTextBuffer - kMsgTextLimit];
    // The buffer is larger than the limit. The bytes between the two are copied beforehand and
    // compared afterwards to show that the insertion wrote nothing there.
    std::memcpy(guard, w()->text->text + kMsgTextLimit, sizeof guard);
    int32_t pos = 1530;
    EXPECT_EQ(mMsg_run_control_code(w(), &pos), 0);
    EXPECT_EQ(w()->text->length, kMsgTextLimit);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(w()->text->text) + 1530, 6), "WORD" + kMsgEnd);
    EXPECT_EQ(std::memcmp(guard, w()->text->text + kMsgTextLimit, sizeof guard), 0);
}

// A coloured word cut to fit the text takes its colour span's count down to what is left of it.
TEST_F(MessageTest, CutWordShortensItsColourSpan) {
    msgs.messages[1] = std::string(1522, 'a') + msg_code(37) + kMsgEnd;
    msgs.install();
    ASSERT_EQ(mMsg_change_message_now(w(), 1), 1);
    const uint8_t word[] = "apple pie";
    // Slot 1 belongs to code 37; colour 3 puts a six-byte colour code ahead of the word, and
    // article 0 adds none. 1,522 + 6 + 9 + 2 = 1,539 is three bytes too many, so "apple pie" loses
    // "pie" and the count in the colour code's last byte is 6 instead of 9.
    mMsg_set_insert_word_ex(w(), 1, word, 9, 3, 0);
    int32_t pos = 1522;
    EXPECT_EQ(mMsg_run_control_code(w(), &pos), 0);
    EXPECT_EQ(w()->text->length, kMsgTextLimit);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(w()->text->text) + 1522, 14),
              msg_code(80, {75, 95, 155, 6}) + "apple " + kMsgEnd);
}

// The free text (code 64) is inserted whole, up to its 132 bytes.
TEST_F(MessageTest, FreeTextIsInsertedWhole) {
    msgs.messages[1] = "(" + msg_code(64) + ")" + kMsgEnd;
    msgs.install();
    ASSERT_EQ(mMsg_change_message_now(w(), 1), 1);
    const std::string free(100, 'x');
    // The unused rest of the field is filled with spaces, and that padding must not reach the
    // text: the result is 1 + 100 + 1 characters and the end code.
    std::memset(w()->free_text, ' ', sizeof w()->free_text);
    std::memcpy(w()->free_text, free.data(), free.size());
    int32_t pos = 1;
    EXPECT_EQ(mMsg_run_control_code(w(), &pos), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(w()->text->text), static_cast<size_t>(w()->text->length)),
              "(" + free + ")" + kMsgEnd);
}

TEST_F(MessageTest, InsertWordWithColourAndArticle) {
    msgs.strings[1849] = "an";
    msgs.messages[1] = "I" + msg_code(37) + kMsgEnd;
    msgs.install();
    ASSERT_EQ(mMsg_change_message_now(w(), 1), 1);
    const uint8_t word[] = "apple";
    // Article 2 is looked up as string 1849, here "an". The capital flag turns it into "An", and
    // the colour span covers the article too: "An apple" is 8 characters, hence the 8 in the
    // expected code.
    mMsg_set_insert_word_ex(w(), 1, word, 5, 3, 2);
    w()->flags |= kMsgFlagCapital;
    int32_t pos = 1;
    mMsg_run_control_code(w(), &pos);
    const std::string expected = "I" + msg_code(80, {75, 95, 155, 8}) + "An apple" + kMsgEnd;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(w()->text->text), static_cast<size_t>(w()->text->length)), expected);
}

TEST_F(MessageTest, InsertedNamesOfTheTalkerAndTheIsland) {
    common_block_clear();
    // The name fills its eight bytes with trailing spaces, which the expected text shows are left
    // out on insertion.
    std::memcpy(common_data.save.island, "PALM    ", 8);
    msgs.strings[517] = "Specky";
    msgs.messages[1] = "Hi " + msg_code(27) + ", from " + msg_code(113) + kMsgEnd;
    msgs.install();
    ASSERT_EQ(mMsg_change_message_now(w(), 1), 1);
    npc_actor talker{};
    talker.head.actor.part = 4;
    talker.head.actor.name_id = 0xD008; // the first special character, named by string 517
    w()->talker = npc_base(&talker);
    // The first code stands at 3, behind "Hi ". Its two bytes become the six of "Specky", and ",
    // from " adds seven, so the second code is at 3 + 6 + 7 = 16. Running them in the other order
    // would need other positions.
    for (int32_t pos : {3, 16}) mMsg_run_control_code(w(), &pos); // the second after "Specky" went in
    EXPECT_EQ(std::string(reinterpret_cast<char*>(w()->text->text), static_cast<size_t>(w()->text->length)),
              "Hi Specky, from PALM" + kMsgEnd);
    // The talker is a local of this test while the window outlives it, so the pointer is cleared
    // before it would dangle.
    w()->talker = nullptr;
}

TEST_F(MessageTest, BranchAndBoardCodesReachTheBoardAndTheMusic) {
    // Static, so that the lambda below can reach it without a capture. It keeps its content
    // between runs of the test, hence the clear.
    static std::vector<std::string> calls;
    calls.clear();
    demo_board_clear();
    message_neighbour_hooks.bgm_start_kind3 = [](int32_t song, int32_t v) {
        calls.push_back("bgm3 " + std::to_string(song) + "," + std::to_string(v));
    };
    msgs.messages[1] = msg_code(9, {2, 0x01, 0x02}) + msg_code(86, {2, 2}) + msg_code(14, {0x01, 0x00}) + "x" + kMsgEnd;
    msgs.install();
    ASSERT_EQ(mMsg_change_message_now(w(), 1), 1);
    // Each code moves the position past itself: 2 bytes and its arguments, so 5 + 4 + 4 = 13,
    // where the "x" stands. A code that failed to advance would keep this loop running.
    for (int32_t pos = 0; pos < 13;) ASSERT_EQ(mMsg_run_control_code(w(), &pos), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"bgm3 48,12828"}));
    // Two-byte arguments have the high byte first: 0x01, 0x02 is 258 on the board, and 0x01, 0x00
    // is 256 as the next message.
    EXPECT_EQ(demo_board_get(4, 2), 258);
    EXPECT_EQ(w()->next_message, 256);
}

TEST_F(MessageTest, NoAnswersKeepTheCursorAtZero) {
    choice_window* c = &w()->choice;
    choice_set_answers(c, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0);
    EXPECT_EQ(c->answer_count, 0);
    choice_request_state(c, 1);
    for (int i = 0; i < 20 && c->state != 2; i++) msgs.frame(shell.play());
    ASSERT_EQ(c->state, 2);
    // With no answers the D-pad has nowhere to go and the cursor must stay at 0. The press after
    // it then takes no answer, which reads as -1 with an empty choice.
    msgs.frame(shell.play(), 0x0400);
    EXPECT_EQ(c->cursor, 0);
    msgs.frame(shell.play(), 0x8000);
    EXPECT_EQ(choice_selected_answer(c), -1);
    EXPECT_EQ(c->chosen_length, 0);
}

TEST_F(MessageTest, ChoiceLayoutOfTwoAnswers) {
    choice_window* c = &w()->choice;
    // Widths 24 and 40: "HH" = 8 + 8 ... built from proportional widths of the font.
    const uint8_t a[] = {'0', '0', '0'};           // 3 x 8 = 24
    const uint8_t b[] = {'0', '0', '0', '0', '0'}; // 40
    // Answers go in as pairs of pointer and length, six in all; slots not used are null with
    // length 0. The layout is computed by a direct call, so no frame is needed.
    choice_set_answers(c, a, 3, b, 5, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0);
    choice_layout(c);
    EXPECT_NEAR(c->scale_x, 0.5138889f, 1e-5);
    EXPECT_NEAR(c->text_x, 144.0f, 1e-4);
    EXPECT_NEAR(c->target_x, 236.16667f, 1e-4);
    EXPECT_NEAR(c->scale_y, 0.6857143f, 1e-6);
    EXPECT_NEAR(c->text_y, 105.0f, 1e-4);
    EXPECT_NEAR(c->target_y, 169.0f, 1e-4);
}

TEST_F(MessageTest, TalkWithTwoAnswers) {
    msgs.answers[1] = "Yes";
    msgs.answers[2] = "No";
    // Code 22 takes two answer numbers of two bytes each, here 1 and 2. Codes 15 and 16 give the
    // message that follows the first and the second answer, and the choice of index 1 leads to
    // 102.
    msgs.messages[100] = "Do you?" + msg_code(22, {0, 1, 0, 2}) + msg_code(13) + msg_code(15, {0, 101}) +
                         msg_code(16, {0, 102}) + kContinue;
    msgs.messages[101] = "Good." + kMsgEnd;
    msgs.messages[102] = "Oh." + kMsgEnd;
    msgs.install();
    msgs.choices = {1};
    open(100);
    EXPECT_GT(msgs.talk(shell.play()), 0);
    EXPECT_EQ(last_message_no, 102);
    EXPECT_EQ(choice_selected_answer(&w()->choice), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(w()->choice.chosen_text), 2), "No");
}

// The answer window keeps no answer of an earlier question: after the fourth answer of a question
// of four was taken, a question of two answered at once with A takes one of its own two.
TEST_F(MessageTest, AnEarlierQuestionsCursorPicksNoAnswerTheNextQuestionLacks) {
    msgs.answers[1] = "North";
    msgs.answers[2] = "South";
    msgs.answers[3] = "East";
    msgs.answers[4] = "West";
    msgs.answers[5] = "Yes";
    msgs.answers[6] = "No";
    // Code 18 is the branch of the fourth answer, and {1, 45} is 1 x 256 + 45 = 301. In the same
    // way the branches of the second question are 302 and 303.
    msgs.messages[300] =
        "Where?" + msg_code(24, {0, 1, 0, 2, 0, 3, 0, 4}) + msg_code(13) + msg_code(18, {1, 45}) + kContinue;
    msgs.messages[301] =
        "Sure?" + msg_code(22, {0, 5, 0, 6}) + msg_code(13) + msg_code(15, {1, 46}) + msg_code(16, {1, 47}) + kContinue;
    msgs.messages[302] = "Yes." + kMsgEnd;
    msgs.messages[303] = "No." + kMsgEnd;
    msgs.install();
    choice_window* c = &w()->choice;
    const auto until_selecting = [&] {
        // A is pressed only while the message window waits, to get past a page; at other times no
        // button is down, so the loop cannot take an answer itself. It stops as soon as the answer
        // window is selecting, or after 400 frames.
        for (int n = 0; n < 400 && c->state != 2; n++) msgs.frame(shell.play(), w()->state == kMsgWaiting ? 0x8000 : 0);
        return c->state == 2;
    };
    open(300);
    ASSERT_TRUE(until_selecting());
    for (int i = 0; i < 3; i++) {
        msgs.frame(shell.play(), 0x0400);
        // The empty frame releases the D-pad, so that each of the three presses counts as a new
        // one and the cursor goes from 0 to 3.
        msgs.frame(shell.play());
    }
    ASSERT_EQ(c->cursor, 3);
    msgs.frame(shell.play(), 0x8000);
    ASSERT_EQ(choice_selected_answer(c), 3);
    // The closing window, the branch to 301 and its typing up to the second question.
    ASSERT_TRUE(until_selecting());
    // Two answers instead of four prove that the loop reached the second question and did not stop
    // on the first one.
    ASSERT_EQ(c->answer_count, 2);
    msgs.frame(shell.play(), 0x8000);
    const int32_t chosen = choice_selected_answer(c);
    ASSERT_GE(chosen, 0);
    ASSERT_LT(chosen, 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(c->chosen_text), static_cast<size_t>(c->chosen_length)),
              chosen == 0 ? "Yes" : "No");
    // The branch of the answer taken leads on: the talk ends on 302 or 303.
    EXPECT_GT(msgs.talk(shell.play()), 0);
    // The first answer branches to 302 and the second to 303, so the last message must match the
    // answer reported above.
    EXPECT_EQ(last_message_no, 302 + chosen);
}

// The harness's strict script: the answer leading to a message the script lacks fails the test
// with that number; a talk that stays within the script passes.
TEST_F(MessageTest, StrictScriptFailsOnAnUnscriptedMessage) {
    msgs.answers[1] = "Yes";
    msgs.answers[2] = "No";
    msgs.messages[100] = "Do you?" + msg_code(22, {0, 1, 0, 2}) + msg_code(13) + msg_code(15, {0, 101}) +
                         msg_code(16, {0, 103}) + kContinue;
    msgs.messages[101] = "Good." + kMsgEnd;
    msgs.install();
    msgs.strict();
    msgs.choices = {0};
    open(100);
    EXPECT_GT(msgs.talk(shell.play()), 0);
    EXPECT_TRUE(msgs.unscripted.empty());
    msgs.choices = {1};
    open(100);
    // The macro passes only if the statement raises exactly one non-fatal failure containing this
    // text; the failure is caught and does not count against this test. Answer index 1 branches to
    // 103, which the script lacks.
    EXPECT_NONFATAL_FAILURE(msgs.talk(shell.play()), "message 103 loaded but not in the script");
    EXPECT_EQ(msgs.unscripted, std::vector<int>{103});
    msgs.strict(false);
    // Leaving strict mode must also take the load watch away, since it is global and would
    // otherwise go on watching in later tests.
    EXPECT_EQ(message_load_watch, nullptr);
}

TEST_F(MessageTest, SuspendedWindowDrawsNothing) {
    msgs.messages[1] = "Hi" + kMsgEnd;
    msgs.install();
    open(1);
    ASSERT_GT(frames_until(kMsgWaiting), 0);
    TwoEndArena* list = font_list(shell.play()->state.graph, 1);
    uint8_t* head = list->head;
    mMsg_draw(shell.play());
    // The window is first drawn while shown, to prove that its glyphs do go into this list.
    // Without that, an unmoved head in the second half would say nothing.
    EXPECT_NE(list->head, head);
    w()->state = kMsgSuspended;
    w()->shown = 0;
    head = list->head;
    mMsg_draw(shell.play());
    EXPECT_EQ(list->head, head);
}

// The glyph rectangles of the drawn lines: (left, top) in quarter units of the interpreter's
// 640 x 480 target.
std::vector<std::pair<uint32_t, uint32_t>> rectangles(uint8_t* from, uint8_t* to) {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    // The range is read as whole commands from `from` on. In a rectangle command the second word
    // holds the left edge in bits 12 to 23 and the top in bits 0 to 11.
    for (auto* c = reinterpret_cast<GfxCommand*>(from); c < reinterpret_cast<GfxCommand*>(to); ++c)
        if (opcode(*c) == 0xE4) out.push_back({c->w1 >> 12 & 0xFFF, c->w1 & 0xFFF});
    return out;
}

TEST_F(MessageTest, HalfScaleLinesAndFourOfFive) {
    const std::string nl = msg_newline();
    msgs.messages[1] = "A" + nl + "B" + nl + "C" + nl + "D" + nl + "E" + kMsgEnd;
    msgs.install();
    open(1);
    ASSERT_GT(frames_until(kMsgTyping), 0);
    // Shows the whole page without typing it out, so the wait below is short.
    w()->instant = 1;
    ASSERT_GT(frames_until(kMsgWaiting), 0);
    w()->scale_y = 0.5f;
    TwoEndArena* list = font_list(shell.play()->state.graph, 1);
    uint8_t* head = list->head;
    mMsg_draw(shell.play());
    const auto rects = rectangles(head, list->head);
    // Five lines are in the text but only four are drawn, one glyph each.
    ASSERT_EQ(rects.size(), 4u);
    // In quarter units of the interpreter's 640 x 480 target: the game screen's units doubled.
    EXPECT_EQ(rects[0].first, 112u * 8);
    // One screen unit is 2 target pixels of 4 quarters, so 8. The 16 is half the height of four
    // lines at 8 units each, which puts the block's middle at 185.4. The 64 between two tops is
    // again 8 units, half of a full 16-unit line.
    EXPECT_EQ(rects[0].second, static_cast<uint32_t>((185.4f - 16.0f) * 8.0f));
    EXPECT_EQ(rects[1].second - rects[0].second, 64u);
}

TEST(FontTest, WidthsNumbersAndCapitals) {
    const uint8_t hi[] = {'H', 'i'};
    // With 1 as the last argument the letters keep their own widths, 13 together; with 0 each
    // takes a fixed 12, so 24.
    EXPECT_EQ(font_text_width(hi, 2, 1), 13);
    EXPECT_EQ(font_text_width(hi, 2, 0), 24);
    struct Case {
        int n, value, digits, left, zero, commas, result;
        const char* text;
    };
    const Case cases[] = {
        {5, 0, 5, 0, 0, 0, 5, "    0"}, {5, 0, 5, 0, 1, 0, 5, "00000"},           {6, 1000, 6, 0, 0, 1, 6, " 1,000"},
        {4, 42, 4, 1, 0, 0, 2, "42  "}, {9, 1234567, 9, 0, 0, 1, 9, "1,234,567"},
    };
    for (const Case& c : cases) {
        uint8_t buf[16];
        // Filled with a mark, so that a position the function fails to write shows up in the
        // comparison.
        std::memset(buf, '?', sizeof buf);
        // The result is the number of characters used: the whole field when the number is set to
        // the right, but 2 for the left-aligned 42, whose other two places are still filled with
        // spaces.
        EXPECT_EQ(font_number_to_text(buf, c.n, c.value, c.digits, c.left, c.zero, c.commas), c.result) << c.text;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), static_cast<size_t>(c.n)), c.text);
    }
    EXPECT_EQ(font_to_capital('q'), 'Q');
    EXPECT_EQ(font_to_capital(0x93), 0x96);
    EXPECT_EQ(font_to_capital('!'), '!');
    const uint8_t code84[] = {0x7F, 84, 64};
    EXPECT_EQ(font_code_length(code84, 0), 3);
    const uint8_t unknown[] = {0x7F, 200, 1};
    // An unknown code counts as two bytes, the lead byte and the code, with no arguments; code 84
    // has one argument and so counts three.
    EXPECT_EQ(font_code_length(unknown, 0), 2);
}

TEST(FontTest, AnchorCodeOutOfRangeKeepsTheAnchor) {
    FakeNeighbours fakes;
    PlayShell shell;
    for (int arg : {2, 3}) {
        // Code 83 with its one argument, then a glyph. Argument 2 sets the anchor to 16, while 3
        // is outside the range and leaves the 0 the line started with.
        const uint8_t text[] = {0x7F, 83, static_cast<uint8_t>(arg), 'A'};
        FontLine line{};
        line.text = text;
        line.length = 4;
        line.scale_x = line.scale_y = line.line_size = 1.0f;
        line.voice_position = -1;
        font_draw_line(&line, shell.play(), font_list(shell.play()->state.graph, 1));
        EXPECT_EQ(line.anchor, arg == 2 ? 16.0f : 0.0f) << arg;
    }
}

// Quad glyphs put their vertices inside the list: a line longer than the list has room for
// writes nothing past its end, and the head still shows how far the list overran.
TEST(FontTest, QuadGlyphsStopAtTheEndOfAFullList) {
    FakeNeighbours fakes;
    PlayShell shell;
    std::vector<uint8_t> text(64, 'W');
    for (uint32_t room : {0u, 48u, 100u, 400u}) {
        // The arena is told only of `room` bytes; the 64 behind them hold a mark that any write
        // past the end would change. The sizes run from no room at all to less than 64 quads need.
        std::vector<uint8_t> memory(room + 64, 0xAB);
        TwoEndArena list{};
        two_end_arena_init(&list, memory.data(), room);
        FontLine line{};
        line.text = text.data();
        line.length = static_cast<int32_t>(text.size());
        line.style = kFontQuads | kFontNoRenderSetUp;
        line.scale_x = line.scale_y = line.line_size = 1.0f;
        line.voice_position = -1;
        font_draw_line(&line, shell.play(), &list);
        for (uint32_t i = room; i < memory.size(); i++) ASSERT_EQ(memory[i], 0xAB) << room << " byte " << i;
        EXPECT_GT(list.head, memory.data() + room) << room;
    }
}

TEST_F(MessageTest, StringsAndEntryLookup) {
    msgs.strings[0] = "zero";
    msgs.strings[1] = "am";
    msgs.strings[2] = "pm";
    msgs.strings[3] = "";
    msgs.strings[5] = "ninechars";
    msgs.strings[1614] = "1st";
    msgs.install();
    uint8_t buf[16];
    std::memset(buf, '?', sizeof buf);
    // Cut to the length asked for, with no terminator added: the fifth byte keeps its mark. A
    // shorter string is filled up with spaces, as "zero" in six places shows.
    string_get(buf, 4, 5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 5), "nine?");
    string_get(buf, 6, 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 6), "zero  ");
    string_get(buf, 3, 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 3), "   ");
    std::memset(buf, '?', sizeof buf);
    // No string has this number, so the buffer is left as it was instead of being filled with
    // spaces.
    string_get(buf, 3, 2047);
    EXPECT_EQ(buf[0], '?');
    EXPECT_EQ(string_day_ordinal(buf, 0), 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 3), "1st");
    // Hours run from 0 and are told on a 12-hour clock: 0 becomes "12 am" and 13 becomes "1 pm".
    // The endings come from strings 1 and 2, and the result is the length written.
    EXPECT_EQ(string_hour_text(buf, 0), 5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 5), "12 am");
    EXPECT_EQ(string_hour_text(buf, 13), 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 4), "1 pm");
}

TEST(StringTest, PickupResults) {
    FakeNeighbours fakes;
    ScriptedMessages msgs{fakes};
    // Of these three numbers only 66 is turned into another value; 67 and 41 come back unchanged.
    EXPECT_EQ(item_pickup_result(66), 0x2512);
    EXPECT_EQ(item_pickup_result(67), 67);
    EXPECT_EQ(item_pickup_result(41), 41);
}

TEST_F(MessageTest, SpeechStartsExtendsAndNeverTwice) {
    static std::vector<std::string> voices;
    voices.clear();
    msgs.messages[1] = "a b" + kMsgEnd;
    msgs.install();
    ASSERT_EQ(mMsg_change_message_now(w(), 1), 1);
    w()->text_position = 100;
    EXPECT_EQ(mMsg_voice_char(w(), 1), 0); // a space starts nothing
    EXPECT_EQ(w()->voice_running, 0);
    // Set back to -1 so that index 0 counts as not yet voiced; a character is voiced only once.
    w()->last_voiced = -1;
    EXPECT_EQ(mMsg_voice_char(w(), 0), 1);
    EXPECT_EQ(w()->voice[0], 93);
    EXPECT_EQ(w()->last_voiced, 0);
    mMsg_voice_char(w(), 1); // the space extends
    EXPECT_EQ(w()->voice[1], 129);
    EXPECT_EQ(w()->voice[2], 94);
    EXPECT_TRUE(w()->flags & kMsgFlagExtended);
    // Cleared by hand so that a second extension would be seen: the slot has to stay 0.
    w()->voice[1] = 0;
    mMsg_voice_char(w(), 1); // never twice
    EXPECT_EQ(w()->voice[1], 0);
    EXPECT_EQ(mMsg_char_voice('?'), 130);
    EXPECT_EQ(mMsg_char_voice_grouped('?'), 134);
    EXPECT_EQ(mMsg_char_voice(0xCD), 132);
    EXPECT_EQ(mMsg_char_voice_raw(0x7F), -1);
    common_data.save.options[1] = 1; // the voice option
    w()->name_shown = 0;
    EXPECT_EQ(mMsg_voice_mode(w()), 1);
    common_data.save.options[1] = 2;
    EXPECT_EQ(mMsg_voice_mode(w()), 2);
    // Applied, the mode reaches the sound wrappers.
    sound_set_voice_mode(0);
    // The sound side was just set to 0, so the 2 read below can only have come from this call.
    mMsg_apply_voice_mode(w());
    EXPECT_EQ(sound_voice_mode(), 2);
}

} // namespace
} // namespace orv::game_test
