/*
 * Drives the message window, its choice window, the text loader, the font drawing and the item
 * names through scripted messages and faked neighbours. Most tests put texts into
 * ScriptedMessages, install them, then either run control codes directly or step frames with
 * pressed and held buttons. Results are read back from the window state, the log of the fakes, or
 * the drawing commands added to a list. The window, the player record pointer, the luck value and
 * the name tables are shared by the whole program, so tests set what they depend on first.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "assets/data_file.h"
#include "support/game/game_data_file.h"
#include "game/common_block.h"
#include "game/module_entry_points.h"
#include "game/m_font.h"
#include "game/m_message.h"
#include "game/m_sound.h"
#include "game/m_string.h"
#include "game/player_records.h"
#include "game/svc_audio.h"
#include "support/game/game_harness.h"

namespace orv::game_test {
namespace {

class CodesTest : public ::testing::Test {
protected:
    // The members are built before this body runs, so the fakes, the shell and the scripted
    // messages exist by the time mMsg_play_init sets up the window.
    CodesTest() {
        message_neighbour_hooks = message_neighbour_program_hooks();
        mMsg_play_init();
    }
    ~CodesTest() override {
        message_neighbour_hooks = message_neighbour_program_hooks();
        // common_data outlives the test, so a player record set by one test is taken away before
        // the next starts.
        common_data.rt.player_record = nullptr;
    }
    message_window* w() { return msgs.window(); }
    // Loads message 1 and runs its control codes from `pos` up to `until` as the typing would.
    void run_codes(const std::string& text, int32_t until) {
        msgs.messages[1] = text;
        msgs.install();
        ASSERT_EQ(mMsg_change_message_now(w(), 1), 1);
        // mMsg_run_control_code moves pos past the code it ran, which is why the loop has no step
        // of its own. until must be the summed length of the leading codes; a larger value would
        // run on into plain text or the end code.
        for (int32_t pos = 0; pos < until;) ASSERT_EQ(mMsg_run_control_code(w(), &pos), 0) << pos;
    }
    std::string loaded() {
        // The text has a length and no terminator, so both are passed; the length includes the end
        // code.
        return std::string(reinterpret_cast<char*>(w()->text->text), static_cast<size_t>(w()->text->length));
    }
    void open_and_type(int n) {
        const uint8_t colour[4] = {255, 255, 255, 255};
        mMsg_request_open(w(), nullptr, 0, colour, n, 5);
        // Opening takes several frames. The bound of 100 keeps a window that gets stuck from
        // hanging the run, and the caller's own assertions then fail.
        for (int i = 0; i < 100 && w()->state != kMsgTyping; i++) msgs.frame(shell.play());
    }

    // msgs is built from fakes, and members are built in the order they are declared, so fakes
    // must stay above it.
    FakeNeighbours fakes;
    PlayShell shell;
    ScriptedMessages msgs{fakes};
};

TEST_F(CodesTest, PlayerNameSpanCountsTheFollowingMarks) {
    common_data.rt.player_record = player_record(0).bytes(0, "Ann     ", 8).at(0);
    const std::string marks = "\x90\x90";
    msgs.messages[1] = msg_code(26) + msg_code(6) + marks + kMsgEnd;
    msgs.install();
    ASSERT_EQ(mMsg_change_message_now(w(), 1), 1);
    int32_t pos = 0;
    mMsg_run_control_code(w(), &pos);
    // The name code is replaced by a colour span, code 80, and the name without its padding. The
    // span's last byte counts characters: 3 letters of "Ann" and the 2 marks give 5, while the
    // code 6 between them is not counted.
    EXPECT_EQ(loaded(), msg_code(80, {75, 95, 155, 5}) + "Ann" + msg_code(6) + marks + kMsgEnd);
}

TEST_F(CodesTest, BranchesOnTheChosenAnswerAndByChance) {
    struct Case {
        const char* name;
        std::string text;
        int chosen;
        float random;
        int next;
    };
    // Message numbers are two bytes, high byte first, so {0, 20} is 20 and {0xFF, 0xFF} is 65535.
    // A random pick multiplies the draw by the number of entries and drops the fraction: 0.5 * 3 =
    // 1.5 picks entry 1, which is 31, and 0.99 * 4 = 3.96 picks entry 3, which is 33. In the range
    // from 10 to 19 a draw of 0.35 gives 13.
    const Case cases[] = {
        {"15 on answer 0", msg_code(15, {0, 20}), 0, 0.0f, 20},
        {"18 not on answer 2", msg_code(18, {0, 20}), 2, 0.0f, kMsgNoNext},
        {"119 on answer 4", msg_code(119, {0, 21}), 4, 0.0f, 21},
        {"120 on answer 5", msg_code(120, {0, 22}), 5, 0.0f, 22},
        {"120 not on answer 4", msg_code(120, {0, 22}), 4, 0.0f, kMsgNoNext},
        {"14 of 65535 holds", msg_code(14, {0xFF, 0xFF}), -1, 0.0f, kMsgNoNext},
        {"20 picks the second of three", msg_code(20, {0, 30, 0, 31, 0, 32}), -1, 0.5f, 31},
        {"21 picks the last of four", msg_code(21, {0, 30, 0, 31, 0, 32, 0, 33}), -1, 0.99f, 33},
        {"99 in its range", msg_code(99, {0, 10, 0, 19}), -1, 0.35f, 13},
    };
    for (const Case& c : cases) {
        // A fresh window for each case keeps the next message of one case from standing in for the
        // result of another.
        mMsg_play_init();
        ScriptedRandom random;
        random.queue({c.random});
        w()->choice.chosen_answer = c.chosen;
        // The length passed leaves out the end code, so just the branch code is run.
        run_codes(c.text + kMsgEnd, static_cast<int32_t>(c.text.size()));
        EXPECT_EQ(w()->next_message, c.next) << c.name;
        // For code 14 the number 65535 is not a message: it leaves next_message unset and holds
        // the window at the continue point instead.
        EXPECT_EQ(w()->hold_at_continue, std::string(c.name) == "14 of 65535 holds" ? 1u : 0u) << c.name;
    }
}

TEST_F(CodesTest, SoundCodes) {
    // Three codes of 3 bytes make the 9, yet two sounds are expected: an argument without a sound
    // must still be stepped over, without an error.
    run_codes(msg_code(89, {0}) + msg_code(89, {3}) + msg_code(89, {5}) + kMsgEnd, 9);
    EXPECT_EQ(fakes.log.starting("Vx_SystemSeStart"),
              (std::vector<std::string>{"Vx_SystemSeStart(4176)", "Vx_SystemSeStart(1063)"}));
}

TEST_F(CodesTest, SpeechToneCodesReachTheSoundWrappers) {
    struct Case {
        int code;
        int tone;
    };
    // Codes 75 to 79 in this list follow code - 75; 97 lies apart from them and gives tone 5.
    for (const Case c : {Case{75, 0}, Case{77, 2}, Case{79, 4}, Case{97, 5}}) {
        mMsg_play_init();
        // This must come after mMsg_play_init and before the code: -1 is none of the expected
        // tones, so tone 0 for code 75 shows that the code set it.
        sound_set_speech_tone(-1);
        const std::string code = msg_code(c.code);
        run_codes(code + kMsgEnd, static_cast<int32_t>(code.size()));
        EXPECT_EQ(sound_speech_tone(), c.tone) << c.code;
    }
    // A window reset speaks in tone 0 again.
    mMsg_reset(w());
    EXPECT_EQ(sound_speech_tone(), 0);
}

TEST_F(CodesTest, FreeTextBreaksAt187PixelsAndFiveLines) {
    // 'W' is 10 pixels wide: the 19th reaches 190.
    const std::string source(132, 'W');
    mMsg_set_free_text(w(), 0, reinterpret_cast<const uint8_t*>(source.data()), 132);
    std::string expected;
    // The break comes after the character that reaches the limit: 18 letters are 180 pixels, still
    // under 187, and the 19th is kept on the line. Five lines with their break bytes take 5 * 20 =
    // 100 bytes, the other 37 letters are dropped, and 32 spaces fill the field.
    for (int line = 0; line < 5; line++) expected += std::string(19, 'W') + "\xCD";
    expected += std::string(132 - expected.size(), ' ');
    EXPECT_EQ(std::string(reinterpret_cast<char*>(w()->free_text), 132), expected);
    const std::string before(reinterpret_cast<char*>(w()->free_text), 132);
    // Writing to index 1 must leave the text of index 0 as it was.
    mMsg_set_free_text(w(), 1, reinterpret_cast<const uint8_t*>("x"), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(w()->free_text), 132), before);
}

TEST_F(CodesTest, SkipShowsThePageAndStopCodesTakeAFrame) {
    msgs.messages[1] = msg_code(6) + "abcdefghijkl" + msg_code(1);
    msgs.install();
    open_and_type(1);
    for (int i = 0; i < 25; i++) msgs.frame(shell.play()); // two characters typed
    // The press has to land in the middle of the page. Code 6 takes 2 bytes and the 12 letters
    // follow, so the continue code starts at 14 and a position below 10 leaves letters to skip.
    ASSERT_LT(w()->text_position, 10);
    msgs.frame(shell.play(), 0x8000);
    EXPECT_EQ(w()->instant, 1u);
    EXPECT_EQ(w()->state, kMsgTyping); // the continue code's first pass stops the frame
    EXPECT_TRUE(mMsg_at_code(w(), 1));
    msgs.frame(shell.play());
    EXPECT_EQ(w()->state, kMsgWaiting);
    EXPECT_EQ(mMsg_is_waiting_at_continue(w()), 1);
}

TEST_F(CodesTest, BPressedTypesFast) {
    msgs.messages[1] = "abcdefgh" + kMsgEnd;
    msgs.install();
    open_and_type(1);
    int frames = 0;
    const int start = w()->text_position;
    // The button is held in each frame of the loop. Half of the countdown of 20 makes 10 frames,
    // and 8 letters at one per frame make 8 more, hence the limit of 18 below.
    while (w()->text_position < start + 8 && frames < 100) {
        msgs.frame(shell.play(), 0x4000);
        frames++;
    }
    EXPECT_LE(frames, 8 + 10); // the opening countdown of 20 runs down at twice the rate
}

TEST_F(CodesTest, NoNamePlateKeepsTheCursor) {
    msgs.messages[1] = "Hi" + kMsgEnd;
    msgs.install();
    open_and_type(1);
    for (int i = 0; i < 100 && w()->state != kMsgWaiting; i++) msgs.frame(shell.play());
    ASSERT_EQ(w()->cursor_shown, 1u);
    for (uint32_t name_shown : {0u, 1u}) {
        w()->name_shown = name_shown;
        TwoEndArena* list = font_list(shell.play()->state.graph, 1);
        // Drawing appends at the head, so the commands between this saved value and the later head
        // are those of this one call.
        uint8_t* head = list->head;
        mMsg_draw(shell.play());
        bool cursor = false, plate = false;
        std::vector<GfxCommand> commands;
        for (auto* c = reinterpret_cast<GfxCommand*>(head); c < reinterpret_cast<GfxCommand*>(list->head); ++c) {
            commands.push_back(*c);
            // The head range holds just the top-level commands, so lists called from it are walked
            // as well; a glyph or plate drawn inside one would be missed otherwise.
            if (c->w0 == kGfxCallList) {
                const auto called = walk_gfx(reinterpret_cast<const GfxCommand*>(c->ptr));
                commands.insert(commands.end(), called.begin(), called.end());
            }
        }
        for (const GfxCommand& c : commands) {
            // The cursor is known by the address of its glyph image, the plate by one exact
            // command word, so a change in how the plate image is set up needs a new word here.
            cursor |= c.ptr == reinterpret_cast<uintptr_t>(font_special_glyphs[3]);
            plate |= c.w0 == 0xFD841C3Fu;
        }
        EXPECT_TRUE(cursor) << name_shown;
        // The cursor must show in both rounds, and the plate just in the second.
        EXPECT_EQ(plate, name_shown == 1) << name_shown;
    }
}

TEST_F(CodesTest, FiveAnswersRepeatAndCancel) {
    choice_window* c = &w()->choice;
    const uint8_t t[] = "ABCDE";
    // Answers are passed as pairs of pointer and length, so the five can point into one string; a
    // null pointer with length 0 marks an unused place.
    choice_set_answers(c, t, 1, t + 1, 1, t + 2, 1, t + 3, 1, t + 4, 1, nullptr, 0);
    choice_layout(c);
    EXPECT_NEAR(c->scale_y, 1.1571428f, 1e-5);
    // The tolerance is wider than for the scale because floats near 183 are about 1.5e-5 apart, so
    // 1e-5 would demand an exact match.
    EXPECT_NEAR(c->text_y, 78.914284f, 1e-4);
    EXPECT_NEAR(c->target_y, 183.08572f, 1e-4);
    choice_request_state(c, 1);
    for (int i = 0; i < 20 && c->state != 2; i++) msgs.frame(shell.play());
    ASSERT_EQ(c->state, 2);
    fakes.log.clear();
    c->cursor = 0;
    std::vector<int> moves;
    // The second argument of frame is the newly pressed buttons, the third the held ones. The
    // press moves the cursor at once, and the loop after it just holds.
    msgs.frame(shell.play(), 0x0400, 0x0400);
    moves.push_back(c->cursor);
    for (int frame = 1, last = c->cursor; frame <= 18 + 9 * 3; frame++) {
        msgs.frame(shell.play(), 0, 0x0400);
        if (c->cursor != last) moves.push_back(c->cursor), moves.push_back(frame);
        last = c->cursor;
    }
    // After the first 1 the entries come in pairs of cursor and frame: the first repeat comes 18
    // frames into the hold, then one follows every 9 frames (27, 36). At frame 45 the cursor is
    // already on 4, the last of five, and stays there, so four move sounds are logged and not
    // five.
    EXPECT_EQ(moves, (std::vector<int>{1, 2, 18, 3, 27, 4, 36}));
    EXPECT_EQ(fakes.log.count("Vx_SystemSeStart(1)"), 4); // none at the clamp
    for (int quiet : {0, 1}) {
        // With the cursor on 0, an answer of 4 can come just from the cancel button choosing the
        // last answer.
        c->cursor = 0;
        // The flag is cleared first, so its value below comes from this cancel.
        w()->flags &= ~kMsgFlagCancelQuiet;
        c->last_is_cancel = 1;
        c->cancel_ends_quietly = static_cast<uint8_t>(quiet);
        fakes.log.clear();
        msgs.frame(shell.play(), 0x4000);
        EXPECT_EQ(choice_selected_answer(c), 4);
        EXPECT_TRUE(fakes.log.has(quiet ? "Vx_SystemSeStart(32789)" : "Vx_SystemSeStart(32773)"));
        EXPECT_EQ((w()->flags & kMsgFlagCancelQuiet) != 0, quiet == 1);
        // The window has to close fully, state 0, before it gets its answers and is opened again
        // for the next round.
        for (int i = 0; i < 20 && c->state != 0; i++) msgs.frame(shell.play());
        choice_set_answers(c, t, 1, t + 1, 1, t + 2, 1, t + 3, 1, t + 4, 1, nullptr, 0);
        choice_request_state(c, 1);
        for (int i = 0; i < 20 && c->state != 2; i++) msgs.frame(shell.play());
    }
}

TEST_F(CodesTest, PointerHitsScaleWithTheOpening) {
    choice_window* c = &w()->choice;
    const uint8_t t[] = "WWWW";
    choice_set_answers(c, t, 4, t, 4, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0);
    // At (160, 120) the window adds no offset of its own, so the pointer can be compared with the
    // text position directly.
    c->x = 160.0f;
    c->y = 120.0f;
    c->text_x = 100.0f;
    c->text_y = 100.0f;
    c->open_fraction = 1.0f;
    EXPECT_EQ(choice_hit_test(c, 100.0f, 100.0f), 0);
    // Rows are 16 high, so the second starts at 116. The right edge is exclusive: the text covers
    // x from 100 to 139.
    EXPECT_EQ(choice_hit_test(c, 139.0f, 116.0f), 1);
    EXPECT_EQ(choice_hit_test(c, 140.0f, 116.0f), -1); // four 'W's are 40 wide
    EXPECT_EQ(choice_hit_test(c, 99.0f, 100.0f), -1);
    // The hit area shrinks with the opening: at one half the text starts at 50 and the second row
    // at 116 / 2 = 58, so the old position no longer hits.
    c->open_fraction = 0.5f;
    EXPECT_EQ(choice_hit_test(c, 50.0f, 58.0f), 1);
    EXPECT_EQ(choice_hit_test(c, 100.0f, 100.0f), -1);
}

// The rectangle words and primitive colours of one drawn line.
std::vector<GfxCommand> drawn(PlayShell& shell, const std::vector<uint8_t>& text, uint8_t* colour_out = nullptr) {
    FontLine line{};
    line.text = text.data();
    line.length = static_cast<int32_t>(text.size());
    line.style = kFontProportional | kFontNoRenderSetUp | kFontNoCombineSetUp;
    line.scale_x = line.scale_y = line.line_size = 1.0f;
    // The other two colour bytes stay 0, so the line's own colour appears in the commands as 50 <<
    // 24 | 255.
    line.colour[0] = 50;
    line.colour[3] = 255;
    line.voice_position = -1;
    TwoEndArena* list = font_list(shell.play()->state.graph, 1);
    // The list may already hold commands, so the copy starts at the head as it was before drawing.
    uint8_t* head = list->head;
    font_draw_line(&line, shell.play(), list);
    std::vector<GfxCommand> out;
    for (auto* c = reinterpret_cast<GfxCommand*>(head); c < reinterpret_cast<GfxCommand*>(list->head); ++c)
        if (opcode(*c) == 0xE4 || opcode(*c) == 0xFA) out.push_back(*c);
    (void)colour_out;
    return out;
}

TEST_F(CodesTest, ColourSpanAndOneCharacterScale) {
    // The last byte after code 80 is a character count: 3 covers A, B and C, and D returns to the
    // line's own colour. The line sets its own colour before it meets the code, which is why two
    // colour commands come before the first glyph.
    const auto span = drawn(shell, {0x7F, 80, 1, 2, 3, 3, 'A', 'B', 'C', 'D'});
    std::vector<std::string> order;
    for (const GfxCommand& c : span) order.push_back(opcode(c) == 0xFA ? "colour " + std::to_string(c.w1) : "glyph");
    EXPECT_EQ(order, (std::vector<std::string>{"colour " + std::to_string(50u << 24 | 255),
                                               "colour " + std::to_string(0x010203FFu), "glyph", "glyph", "glyph",
                                               "colour " + std::to_string(50u << 24 | 255), "glyph"}));
    // The size byte counts in steps where 32 is normal, so 64 doubles the first 'A'; the second is
    // back to normal size, so the code covers one character.
    const auto scaled = drawn(shell, {0x7F, 84, 64, 'A', 'A'});
    std::vector<uint32_t> widths;
    // A rectangle keeps its right edge in the first word and its left edge in the second, both 12
    // bits wide from bit 12, and their difference is the width.
    for (const GfxCommand& c : scaled)
        if (opcode(c) == 0xE4) widths.push_back(((c.w0 >> 12) & 0xFFF) - ((c.w1 >> 12) & 0xFFF));
    // 'A' is 9 wide; quarter units of the 640 x 480 target, twice the game screen's.
    EXPECT_EQ(widths, (std::vector<uint32_t>{18 * 8, 9 * 8}));
}

TEST_F(CodesTest, MoneyPickupByLuck) {
    common_data.rt.player_record = player_record(0).u8(0x10A2, 0).at(0);
    // The luck value belongs to the whole program, so it is put back at the end. The loop uses
    // EXPECT and not ASSERT, so a failed case still reaches that line.
    const int16_t saved = town_luck_b;
    town_luck_b = 40; // d = 1
    struct Case {
        float random;
        uint8_t fortune;
        uint16_t item;
    };
    // With fortune 0 a lower draw gives the higher item: 0.01, 0.1 and 0.5 lead to 0x2102, 0x2101
    // and 0x2100. Fortune 4 gives 0x2102 even at 0.9.
    for (const Case& c :
         {Case{0.01f, 0, 0x2102}, Case{0.1f, 0, 0x2101}, Case{0.5f, 0, 0x2100}, Case{0.9f, 4, 0x2102}}) {
        ScriptedRandom random;
        random.queue({c.random});
        common_data.rt.player_record[0x10A2] = c.fortune;
        EXPECT_EQ(item_pickup_result(92), c.item) << c.random;
    }
    town_luck_b = saved;
}

TEST_F(CodesTest, ClickModeAndSpeechSize) {
    // The list is static so that the callback can reach it without a capture. It therefore
    // outlives a run and is cleared first.
    static std::vector<std::string> voices;
    voices.clear();
    // Starting from the installed services and replacing one entry keeps the others in place; the
    // system sounds must still reach the log of the fakes.
    AudioServices audio = audio_services();
    audio.Vx_MessageVoice = [](int32_t i, int32_t e, int32_t l, int32_t t, int32_t size, int32_t m) {
        voices.push_back(std::to_string(i) + "," + std::to_string(e) + "," + std::to_string(l) + "," +
                         std::to_string(t) + "," + std::to_string(size) + "," + std::to_string(m));
    };
    install_audio_services(audio);
    msgs.messages[1] = "ab" + kMsgEnd;
    msgs.install();
    ASSERT_EQ(mMsg_change_message_now(w(), 1), 1);
    w()->flags |= kMsgFlagClick;
    w()->text_position = 50;
    for (int option : {0, 2}) {
        common_data.save.options[1] = static_cast<uint8_t>(option); // the voice option
        fakes.log.clear();
        EXPECT_EQ(mMsg_voice_char(w(), 0), 0);
        // Click mode plays its sound for voice option 0 and stays silent for option 2.
        EXPECT_EQ(fakes.log.has("Vx_SystemSeStart(84)"), option == 0) << option;
    }
    EXPECT_EQ(voices.back(), "132,255,255,0,32,0");
    w()->voice[0] = 100;
    w()->voice[1] = w()->voice[2] = 255;
    const uint8_t grey[4] = {50, 60, 50, 255};
    mMsg_voice_at_draw(w(), 1.0f, 1.0f, 1.0f, grey);
    EXPECT_EQ(voices.back(), "100,255,255,0,32,0");
    // The fifth number is the speech size, 32 times the drawn scale: scale 1 gives 32 and scale 2
    // gives 64.
    mMsg_voice_at_draw(w(), 2.0f, 2.0f, 1.0f, grey);
    EXPECT_EQ(voices.back(), "100,255,255,0,64,0");
}

TEST_F(CodesTest, EntriesAtOddStartsAcrossTableBlocks) {
    // The text lengths cycle through 1 to 7 letters plus the end code, which puts entry starts at
    // uneven offsets. Each entry has its own letter, from 'a' to 't', so text read from a
    // neighbour is noticed.
    for (int n = 0; n < 20; n++) msgs.messages[n] = std::string(static_cast<size_t>(n % 7 + 1), 'a' + n) + kMsgEnd;
    // An empty entry must fail to load with 0, and the entries after it must still be found at
    // their right starts.
    msgs.messages[12] = "";
    msgs.install();
    message_text* t = mMsg_get_text();
    for (int n = 0; n < 20; n++) {
        const int loaded = mMsg_load_text(t, n, 0);
        if (n == 12) {
            EXPECT_EQ(loaded, 0);
            continue;
        }
        ASSERT_EQ(loaded, 1) << n;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(t->text), static_cast<size_t>(t->length)), msgs.messages[n]) << n;
    }
}

} // namespace
} // namespace orv::game_test

namespace orv::game_test {
namespace {

TEST(MessageAssetsTest, StorageSizes) {
    // Static for the same reason as any state used by a callback without captures; the clear
    // covers a repeated run.
    static std::map<std::string, uint32_t> sizes;
    sizes.clear();
    message_asset_destinations([](const char* name, void*, uint32_t size) { sizes[name] = size; });
    const std::map<std::string, uint32_t> expected = {
        {"con_kaiwa2_w1_tex", 2048},   {"con_kaiwa2_w2_tex", 4096}, {"con_kaiwa2_w3_tex", 4096},
        {"con_kaiwa2_v", 384},         {"con_namefuti_TXT", 1024},  {"con_kaiwaname_v", 64},
        {"con_waku_swaku3_tex", 4096}, {"con_sentaku2_v", 64},      {"FONT_qvn_tex_font1", 24576},
        {"FONT_qvn_tex_next", 128},    {"ftrName_table", 16384},    {"ftrName2_table", 3872},
        {"itemName_paper", 256 * 16},  {"itemName_fish", 40 * 16},  {"itemName_kabu", 4 * 16},
    };
    // Indexing the map adds a missing name with size 0, so an absent asset fails here and also
    // raises the count checked next.
    for (const auto& [name, size] : expected) EXPECT_EQ(sizes[name], size) << name;
    // The count covers the assets that are not listed above: 15 sizes are checked out of 32 names.
    EXPECT_EQ(sizes.size(), 8u + 6u + 2u + 16u);
}

} // namespace
} // namespace orv::game_test

namespace orv::game_test {
namespace {

TEST(ItemNameTest, NamesArticlesAndUnknowns) {
    FakeNeighbours fakes;
    ScriptedMessages msgs{fakes};
    ItemNameTables& t = item_name_tables;
    // Name fields are 16 bytes, filled up with spaces and without a terminator, so the text must
    // not be longer than 16.
    const auto name = [](uint8_t* field, const char* text) {
        std::memset(field, ' ', 16);
        std::memcpy(field, text, std::strlen(text));
    };
    name(t.furniture_a[2], "chair");
    name(t.furniture_b[128], "lamp");
    name(t.category_storage[item_category_base(3) + 3], "carp");
    name(t.category_storage[item_category_base(5) + 30], "fixed");
    t.furniture_articles[2] = 2;
    // The articles of both furniture ranges share one array. The second range starts at 1024, so
    // its entry 128 is at 1152.
    t.furniture_articles[1152] = 3;
    t.category_articles[item_category_base(3) + 3] = 4;
    t.fixed_article = 5;
    struct Case {
        uint16_t item;
        const char* name;
        int article;
    };
    // Furniture takes four item codes per entry: (0x1008 - 0x1000) / 4 = 2 and (0x3200 - 0x3000) /
    // 4 = 128. 0x33C8 would be entry 242 of the second table, whose 3872 bytes hold 242 names, 0
    // to 241, so it is the first unknown one.
    const Case cases[] = {
        {0x1008, "chair           ", 2}, {0x3200, "lamp            ", 3}, {0x2303, "carp            ", 4},
        {0x0905, "fixed           ", 5}, {0x2328, "unknown         ", 0}, {0x33C8, "unknown         ", 0},
        {0x0000, "                ", 0}, {0x4000, "????????????????", 0},
    };
    for (const Case& c : cases) {
        uint8_t field[16];
        // The fill tells two cases apart: item 0 writes 16 spaces, while 0x4000 leaves the field
        // untouched and the question marks stay.
        std::memset(field, '?', 16);
        item_name_get(field, c.item);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(field), 16), c.name) << c.item;
        EXPECT_EQ(item_name_article(c.item), c.article) << c.item;
    }
    // 0x2327 is entry 39 and the last with a name; 0x2328 is entry 40, one past the end.
    EXPECT_EQ(item_has_no_name(0x2328), 1);
    EXPECT_EQ(item_has_no_name(0x2327), 0);
    EXPECT_EQ(item_code_from_small_index(41), 0x2329);
    EXPECT_EQ(item_code_from_small_index(42), 0);
    EXPECT_EQ(item_icon_kind(7916), 50);
    EXPECT_EQ(item_icon_kind(0x1000), 10);
    EXPECT_EQ(item_icon_kind(0x5000), 0);
    EXPECT_EQ(item_stage_class(2140), 1);
    EXPECT_EQ(item_stage_class(130), 2);
    EXPECT_EQ(item_stage_class(2153), 3);
    EXPECT_EQ(item_class_record(12)[5], 7);
    EXPECT_EQ(item_class_record(16)[4], 0x17);
    EXPECT_EQ(item_class_record(0)[4], 0x64);
    // With 0 as second argument 2052 and 2051 lose 2048, giving 4 and 3. 2053 and 2141 come back
    // unchanged, as does 2052 when the argument is 1.
    EXPECT_EQ(item_stage_variant(2052, 0), 4);
    EXPECT_EQ(item_stage_variant(2051, 0), 3);
    EXPECT_EQ(item_stage_variant(2052, 1), 2052);
    EXPECT_EQ(item_stage_variant(2053, 0), 2053);
    EXPECT_EQ(item_stage_variant(2141, 0), 2141);
    // Two steps back of one each from 2052, the first stage of level 3 stops the walk at level 2.
    std::memset(t.stage_steps, 0, sizeof t.stage_steps);
    std::memset(t.stage_levels, 0, sizeof t.stage_levels);
    // The tables are indexed by item code - 2048, so entry 4 belongs to 2052 and entry 3 to 2051.
    t.stage_steps[4] = t.stage_steps[3] = t.stage_steps[2] = -1;
    t.stage_levels[3] = 2;
    t.stage_levels[2] = 3;
    EXPECT_EQ(item_stage_back(2052, 5, 2), 2051);
    // With level 3 allowed the walk goes on through 2051 and 2050 to 2049, whose step is 0. A
    // count of 0, below, still takes the first step and gives 2051.
    EXPECT_EQ(item_stage_back(2052, 5, 3), 2049);
    EXPECT_EQ(item_stage_back(2052, 0, 3), 2051);
    EXPECT_EQ(item_stage_back(2120, 5, 3), 2120);
}

TEST(MessageDebugTest, PrintsTheMessageNumber) {
    FakeNeighbours fakes;
    ScriptedMessages msgs{fakes};
    mMsg_play_init();
    mMsg_get_text()->message_no = 42;
    RecordingPrinter printer;
    mMsg_debug_display(printer.get());
    ASSERT_EQ(printer.lines.size(), 1u);
    EXPECT_EQ(printer.lines[0], "3,6,f5fffaff:   42");
}

} // namespace
} // namespace orv::game_test

namespace orv::game_test {
namespace {

TEST(SpliceTest, ShrinkPadsAndGrowthStopsAtTheLimit) {
    struct Case {
        int32_t to, from, end, pad, result;
        const char* text; // the first 10 bytes after the splice
    };
    // The splice moves the bytes from `from` up to `end` to the position `to` and returns the new
    // end: 10 + 2 - 4 = 8, or 10 + 4 - 2 = 12. Padding blanks the bytes freed by shrinking;
    // without it the old "89" stays. Growth overlaps itself, so it has to copy from the back; from
    // the front the text would become "0123232323". An end of exactly kMsgTextLimit is allowed,
    // and one byte more returns -1 with the buffer unchanged.
    const Case cases[] = {
        {2, 4, 10, 1, 8, "01456789  "},
        {2, 4, 10, 0, 8, "0145678989"},
        {4, 2, 10, 0, 12, "0123234567"},
        {4, 2, kMsgTextLimit - 1, 0, -1, "0123456789"},
        {4, 2, kMsgTextLimit - 2, 0, kMsgTextLimit, "0123234567"},
    };
    for (const Case& c : cases) {
        uint8_t buffer[kMsgTextBuffer];
        for (int i = 0; i < kMsgTextBuffer; i++) buffer[i] = static_cast<uint8_t>('0' + i % 10);
        EXPECT_EQ(mMsg_text_splice(buffer, c.to, c.from, c.end, c.pad), c.result) << c.to << " " << c.end;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 10), c.text) << c.to << " " << c.end;
    }
}

} // namespace
} // namespace orv::game_test

namespace orv::game_test {
namespace {

TEST_F(CodesTest, PointerClicksAdvanceUnlessADemoPlays) {
    for (int32_t demo : {0, 1}) {
        msgs.messages[1] = "Hi" + kMsgEnd;
        msgs.install();
        // The first round leaves the window closing, so the second needs a fresh start.
        mMsg_play_init();
        open_and_type(1);
        for (int i = 0; i < 100 && w()->state != kMsgWaiting; i++) msgs.frame(shell.play());
        ASSERT_EQ(w()->state, kMsgWaiting);
        fakes.demo_play_no = demo;
        fakes.pointer.pressed = 0x1;
        msgs.frame(shell.play());
        // The fake pointer keeps its state between frames, so the click is taken back or it would
        // count again in the next round.
        fakes.pointer.pressed = 0;
        fakes.demo_play_no = 0;
        EXPECT_EQ(w()->state, demo ? kMsgWaiting : kMsgClosing) << demo;
    }
}

TEST_F(CodesTest, LockedAdvanceAndAdvanceRequest) {
    msgs.messages[1] = "Hi" + msg_code(4) + "there" + kMsgEnd;
    msgs.install();
    open_and_type(1);
    for (int i = 0; i < 100 && w()->state != kMsgWaiting; i++) msgs.frame(shell.play());
    ASSERT_EQ(w()->state, kMsgWaiting);
    EXPECT_EQ(msgs.page(), "Hi");
    mMsg_lock_advance(w());
    msgs.frame(shell.play(), 0x8000);
    EXPECT_EQ(w()->state, kMsgWaiting);
    mMsg_unlock_advance(w());
    // The log is emptied so that the check for the page sound sees just the requested advance.
    fakes.log.clear();
    mMsg_request_advance(w());
    msgs.frame(shell.play());
    EXPECT_EQ(w()->state, kMsgTyping);                   // the pause code resumes the same page
    EXPECT_FALSE(fakes.log.has("Vx_SystemSeStart(11)")); // no page sound for a request
    for (int i = 0; i < 100 && w()->state != kMsgWaiting; i++) msgs.frame(shell.play());
    // Code 4 pauses without starting a new page, so the second part is added to the first.
    EXPECT_EQ(msgs.page(), "Hithere");
}

} // namespace
} // namespace orv::game_test

namespace orv::game_test {
namespace {

TEST_F(CodesTest, PointerHoverMovesAndClickTakes) {
    choice_window* c = &w()->choice;
    const uint8_t t[] = "WWWW";
    choice_set_answers(c, t, 4, t, 4, t, 4, nullptr, 0, nullptr, 0, nullptr, 0);
    c->cursor = 0;
    choice_request_state(c, 1);
    for (int i = 0; i < 20 && c->state != 2; i++) msgs.frame(shell.play());
    ASSERT_EQ(c->state, 2);
    // The screen point over answer 2 of the open window.
    const float px = c->text_x + 5.0f + (c->x - 160.0f), py = c->text_y + 32.0f + 4.0f - (120.0f - c->y);
    fakes.pointer.x = px;
    fakes.pointer.y = py;
    fakes.pointer.inside = 1;
    fakes.pointer.recent = 1;
    fakes.log.clear();
    msgs.frame(shell.play());
    EXPECT_EQ(c->cursor, 2);
    // The cursor jumps from 0 to 2 in one move, so there is one sound and not one per row passed.
    EXPECT_EQ(fakes.log.count("Vx_SystemSeStart(1)"), 1);
    fakes.pointer.pressed = 0x1;
    msgs.frame(shell.play());
    fakes.pointer = {};
    EXPECT_EQ(choice_selected_answer(c), 2);
}

} // namespace
TEST(ItemNameTest, TheDataFileGivesTheArticles) {
    FakeNeighbours fakes;
    ScriptedMessages msgs{fakes};
    ItemNameTables& t = item_name_tables;
    // The other item name test leaves these same articles, 2 and 5, in the shared tables. Without
    // clearing them this test would pass even if the file did nothing.
    std::memset(t.furniture_articles, 0, sizeof t.furniture_articles);
    t.fixed_article = 0;
    // Furniture 2 (item 0x1008) takes article 2, the fixed items article 5.
    const std::string text = "orvelan-game-data 1\n"
                             "table item_name_tables_furniture_articles 2 1\n  2\nend\n"
                             "table item_name_tables_fixed_article\n  5\nend\n";
    {
        // The block ends the life of game_data, and with it the values it applied; the zeros
        // checked after the block are the ones set above.
        GameDataFile game_data(text);
        ASSERT_TRUE(game_data.applied());
        EXPECT_EQ(item_name_article(0x1008), 2);
        EXPECT_EQ(item_name_article(0x0905), 5);
    }
    EXPECT_EQ(item_name_article(0x1008), 0);
    EXPECT_EQ(item_name_article(0x0905), 0);
}

} // namespace orv::game_test
