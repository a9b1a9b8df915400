// The town tune: packed melodies in the saved block, the villagers' playback, and the tune window's
// editing, erasing, playback and storing through the confirmation window.
#include "actor/npc/npc_actor.h"
#include "game/common_block.h"
#include "game/m_bgm.h"
#include "game/m_melody.h"
#include "game/m_town_tune_window.h"
#include "menu_window_fixture.h"

#include <array>
#include <string>
#include <vector>
#include <cstring>

namespace orv::game_test {
namespace {

using Notes = std::array<uint8_t, kMelodyNotes>;

// The copy keeps the host's byte order, so the sixteen packed notes compare as one 64-bit number
// whose leftmost hex digit is note 0.
uint64_t stored_tune() {
    uint64_t v;
    std::memcpy(&v, common_data.save.town_melody, sizeof v);
    return v;
}
// Writes the packed value straight into the saved block without going through
// score_pack_town_tune, so a test's starting tune does not depend on the packing code.
void store_tune(uint64_t v) { std::memcpy(common_data.save.town_melody, &v, sizeof v); }

TEST(TownTuneMelody, PackingPutsNoteZeroOnTopAndKeepsLowNibbles) {
    struct Case {
        Notes notes;
        uint64_t packed;
        Notes back;
    };
    // Each note takes four bits and sixteen notes fill the 64. The second case has bits above the
    // low nibble: 0x1F packs as F, 0x20 as 0, 0x3C as C and 0x81 as 1, so unpacking gives 15, 0,
    // 12 and 1 and the upper bits are lost.
    const Case cases[] = {
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
         0x0123456789ABCDEFull,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {{0x1F, 0x20, 0x3C, 0xFE, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 0x81},
         0xF0CEEEEEEEEEEEE1ull,
         {15, 0, 12, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 1}},
    };
    for (const Case& c : cases) {
        score_pack_town_tune(c.notes.data());
        EXPECT_EQ(stored_tune(), c.packed);
        Notes out{};
        score_unpack_town_tune(out.data());
        EXPECT_EQ(out, c.back);
    }
}

TEST(TownTuneMelody, ResetStoresTheDefaultMelodyAndTheStartDataCallsIt) {
    // score_default_melody() hands out writable notes shared by the whole program. They are copied
    // here and put back at the end, or later tests would see the synthetic melody.
    const Notes saved = [] {
        Notes n;
        std::memcpy(n.data(), score_default_melody(), kMelodyNotes);
        return n;
    }();
    const Notes synthetic = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10};
    std::memcpy(score_default_melody(), synthetic.data(), kMelodyNotes);
    // Clears the saved tune first, so that the value checked below can only come from the reset.
    store_tune(0);
    // The reset is reached through the program table, which also checks that the entry leads to
    // the code that packs the default melody.
    menu_program_table().town_tune_reset();
    EXPECT_EQ(stored_tune(), 0x9876543210FEDCBAull);
    std::memcpy(score_default_melody(), saved.data(), kMelodyNotes);
}

TEST(TownTuneMelody, OnlyVillagersWithAVoiceSoundTheTune) {
    MelodySoundFake sound;
    sound.answer = 7;
    store_tune(0x0123456789ABCDEFull);
    struct Case {
        uint8_t part;
        int16_t voice;
        bool plays;
    };
    // Both conditions are needed: part 4 with voice 0 stays silent, and so does part 2 with a
    // valid voice 3.
    const Case cases[] = {{4, 3, true}, {4, 0, false}, {2, 3, false}};
    for (const Case& c : cases) {
        auto a = std::make_unique<npc_actor>();
        a->head.actor.part = c.part;
        a->voice[0] = c.voice;
        // The fake adds every start to its lists, so they are emptied for each case to make the
        // count of two below hold.
        sound.started.clear();
        sound.voices.clear();
        // The first call plays the tune from the saved block, the second the notes handed to it.
        // That is why started[0] runs from 0 to 15 while started[1] begins with 1.
        score_play_npc_melody(&a->head.actor);
        const uint8_t notes[kMelodyNotes] = {1};
        const intptr_t answer = score_play_notes_npc(notes, &a->head.actor);
        // A voice gets the melody player's answer; any other actor its notes back.
        EXPECT_EQ(answer, c.plays ? intptr_t{7} : reinterpret_cast<intptr_t>(notes));
        if (c.plays) {
            ASSERT_EQ(sound.started.size(), 2u);
            EXPECT_EQ(sound.voices, (std::vector<uint16_t>{3, 3}));
            EXPECT_EQ(sound.started[0][0], 0);
            EXPECT_EQ(sound.started[0][15], 15);
            EXPECT_EQ(sound.started[1][0], 1);
        } else {
            EXPECT_TRUE(sound.started.empty()) << int(c.part) << " " << c.voice;
        }
    }
    // A null actor must be accepted. The check below relies on the last case above being a silent
    // one, since the list is not cleared again here.
    score_play_npc_melody(nullptr);
    EXPECT_TRUE(sound.started.empty());
}

// Voices 254 and 255 are the special voices, which the sound system keeps off: a villager's
// request for either answers 0 or 1 at once and the melody player is never reached; the voices
// next to them are villagers' voices like any other.
TEST(TownTuneMelody, TheSpecialVoicesAnswerAtOnce) {
    MelodySoundFake sound;
    sound.answer = 7;
    store_tune(0x0123456789ABCDEFull);
    struct Case {
        int16_t voice;
        intptr_t answer;
        bool plays;
    };
    // The fake answers 7, so a 7 shows that the melody player was reached. 253 and 256 sit on
    // either side of the special pair; 256 also shows that the voice is not cut to eight bits,
    // which would turn it into the silent voice 0.
    const Case cases[] = {{254, 0, false}, {255, 1, false}, {253, 7, true}, {256, 7, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.voice);
        auto a = std::make_unique<npc_actor>();
        a->head.actor.part = 4;
        a->voice[0] = c.voice;
        sound.started.clear();
        sound.voices.clear();
        const uint8_t notes[kMelodyNotes] = {2};
        EXPECT_EQ(score_play_notes_npc(notes, &a->head.actor), c.answer);
        score_play_npc_melody(&a->head.actor);
        if (c.plays) {
            EXPECT_EQ(sound.voices,
                      (std::vector<uint16_t>{static_cast<uint16_t>(c.voice), static_cast<uint16_t>(c.voice)}));
        } else {
            EXPECT_TRUE(sound.started.empty());
        }
    }
}

// Drives the tune window on its own, with the confirmation window answered by hand. The saved tune
// and the board's copy start out different, so a test can tell from the stored value whether the
// edit was saved, nothing was written, or the board's copy was put back.
class TownTuneWindowTest : public MenuWindowTest {
protected:
    void SetUp() override {
        MenuWindowTest::SetUp();
        store_tune(0x0123456789ABCDEFull);
        // Packed, these notes read 0x5555555555555555, which no edit in these tests produces.
        board = {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5};
    }
    void TearDown() override {
        fakes.pointer = {};
        MenuWindowTest::TearDown();
    }
    // Opens the window as the tune board does and slides it in.
    void open() {
        // The window gets the board's address as a 64-bit argument, so the notes must outlive it;
        // a fixture member does.
        menu.open(kSubmenuTownTune, 0, 0, this, static_cast<int64_t>(reinterpret_cast<intptr_t>(board.data())));
        town_tune_ct(&menu.manager);
        frame();
        // A failed ASSERT here ends only this helper, and the calling test carries on.
        ASSERT_EQ(w()->state, 1);
    }
    // Opens it and lets the opening playback pass (ten steps).
    void ready() {
        open();
        // The ninth step starts the playback and the tenth still ignores input, so the first press
        // after this is the first one read.
        frames(10);
    }
    // A fresh menu with the window opened again (as the next read of the board).
    void reopen() {
        // Loops call this on their first pass too, when no window has been opened, so the teardown
        // has to cope with that.
        town_tune_dt(&menu.manager);
        menu.manager.current_kind = 0;
        menu.overlay.move_proc = nullptr;
        menu.overlay.draw_proc = nullptr;
        ready();
    }
    // The buttons last exactly one frame. input(0) is a frame without a press, used to let the
    // cursor leave -1.
    void input(uint32_t bits) {
        menu.overlay.repeat_buttons = static_cast<int32_t>(bits);
        frame();
        menu.overlay.repeat_buttons = 0;
    }
    // Only the press and the wheel are cleared afterwards. The position and the inside and recent
    // marks stay, so the pointer still hovers in later frames until TearDown resets it.
    void point(float x, float y, uint32_t pressed, int32_t wheel = 0) {
        fakes.pointer.x = x;
        fakes.pointer.y = y;
        fakes.pointer.inside = 1;
        fakes.pointer.recent = 1;
        fakes.pointer.pressed = pressed;
        fakes.pointer.wheel_steps = wheel;
        frame();
        fakes.pointer.pressed = 0;
        fakes.pointer.wheel_steps = 0;
    }
    // The confirmation window asked for by the tune window, answered.
    void answer(int32_t a) {
        ASSERT_EQ(menu.manager.requested_kind, kSubmenuConfirm);
        ASSERT_EQ(menu.manager.arg_a, 2);
        // Stands in for the menu flow: the requested window is opened and closed with the answer,
        // and the tune window acts on it in the frame that follows.
        menu.open_requested();
        menu.close(kSubmenuConfirm, a);
        frame();
    }
    // Notes 0 to 13 have the preview sounds 0x1042 to 0x104F, that is 0x1042 plus the note; 5
    // gives 0x1047. Notes 14 and 15 have none.
    int previews() const {
        int n = 0;
        for (int s = 0x1042; s <= 0x104F; ++s) n += sounds(s);
        return n;
    }
    town_tune_editor* e() { return town_tune_record(&menu.manager); }
    submenu_window_state* w() { return menu.window(kSubmenuTownTune); }

    MelodySoundFake sound;
    Notes board{};
};

TEST_F(TownTuneWindowTest, OpensOnTheStoredTuneAndPlaysItAtTheNinthStep) {
    open();
    EXPECT_EQ(e()->cursor, -1);
    EXPECT_EQ(Notes(std::to_array(e()->notes)), (Notes{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
    frames(8);
    EXPECT_TRUE(sound.started.empty());
    frame();
    ASSERT_EQ(sound.started.size(), 1u);
    EXPECT_EQ(sound.voices[0], 0);
    EXPECT_EQ(sound.started[0][3], 3);
    // The tenth step still reads no input; the next frame does.
    input(kMenuRight);
    EXPECT_EQ(e()->cursor, -1);
    // One press takes the cursor from -1 to 1: it first settles on note 0 and then steps right.
    input(kMenuRight);
    EXPECT_EQ(e()->cursor, 1);
    EXPECT_EQ(sound.started.size(), 1u);
}

// The master volume calls of one step of the music list.
std::vector<std::string> music_volume_step(FakeNeighbours& fakes) {
    // Empties the log so that only calls made by this one step are returned.
    fakes.log.clear();
    bgm_list_step();
    std::vector<std::string> out;
    for (const std::string& c : fakes.log.all())
        if (c.rfind("Vx_SetMasterVolume", 0) == 0) out.push_back(c);
    return out;
}

TEST_F(TownTuneWindowTest, TheTownMusicFallsSilentWhileTheWindowIsOpen) {
    bgm_boot();
    bgm_start_kind11(10, 360);
    bgm_list_step();
    open();
    EXPECT_EQ(music_volume_step(fakes), std::vector<std::string>{"Vx_SetMasterVolume(0.000000,2)"});
    // The volume is sent only when it changes, so a second step with the window still open sends
    // nothing.
    EXPECT_TRUE(music_volume_step(fakes).empty());
    town_tune_dt(&menu.manager);
    EXPECT_EQ(music_volume_step(fakes), std::vector<std::string>{"Vx_SetMasterVolume(1.000000,2)"});
}

TEST_F(TownTuneWindowTest, UpAndDownFollowTheNoteOrderWithoutWrapping) {
    struct Case {
        uint8_t note;
        uint32_t button;
        uint8_t after;
        int sound;
    };
    // From bottom to top the order is 14, 15, 0, 1 and on to 13. Down from 0 therefore gives 15
    // and up from 15 gives 0, while 14 and 13 are the ends. A preview sounds only when the note
    // changes and lands on 0 to 13.
    const Case cases[] = {
        {0, kMenuDown, 15, 0},     {15, kMenuDown, 14, 0},    {14, kMenuDown, 14, 0},
        {13, kMenuUp, 13, 0},      {15, kMenuUp, 0, 0x1042},  {14, kMenuUp, 15, 0},
        {12, kMenuUp, 13, 0x104F}, {5, kMenuDown, 4, 0x1046}, {13, kMenuDown, 12, 0x104E},
    };
    ready();
    input(0); // the cursor leaves -1 for note 0
    for (const Case& c : cases) {
        fakes.log.clear();
        // Sets the note directly in the editor, so no case depends on the result of the one
        // before.
        e()->notes[0] = c.note;
        input(c.button);
        EXPECT_EQ(e()->notes[0], c.after) << int(c.note);
        EXPECT_EQ(previews(), c.sound != 0 ? 1 : 0) << int(c.note);
        if (c.sound != 0) EXPECT_EQ(sounds(c.sound), 1) << int(c.note);
        EXPECT_EQ(e()->cursor, 0);
    }
}

TEST_F(TownTuneWindowTest, CursorStepsToOkAndBackWithSounds) {
    ready();
    e()->cursor = 15;
    fakes.log.clear();
    input(kMenuA);
    EXPECT_EQ(e()->cursor, kTuneOk);
    EXPECT_EQ(sounds(1), 1);
    // The counter restarts on arrival at OK and grows by one in the next frame, even though the
    // press to the right moves nothing.
    EXPECT_EQ(e()->blink, 0);
    input(kMenuRight);
    EXPECT_EQ(e()->cursor, kTuneOk);
    EXPECT_EQ(e()->blink, 1);
    fakes.log.clear();
    input(kMenuLeft);
    EXPECT_EQ(e()->cursor, 15);
    // Silent because note 15 of this tune has the value 15, which has no preview.
    EXPECT_EQ(previews(), 0);
    input(kMenuB);
    EXPECT_EQ(e()->cursor, 14);
    // A on OK asks the confirmation window.
    e()->cursor = kTuneOk;
    input(kMenuA);
    EXPECT_EQ(w()->state, 2);
    EXPECT_EQ(menu.manager.requested_kind, kSubmenuConfirm);
}

TEST_F(TownTuneWindowTest, ConfirmAnswersStoreGoOnOrRestoreTheBoardsCopy) {
    struct Case {
        int32_t answer;
        uint64_t stored;
        int32_t state;
    };
    // Note 0 is the top nibble, so raising it from 0 to 1 adds 0x1000000000000000 to the stored
    // value. Answer 1 writes nothing and returns to editing in state 1; answer 2 stores the
    // board's fives, not the tune that was saved before.
    const Case cases[] = {
        {0, 0x0123456789ABCDEFull + 0x1000000000000000ull, 0},
        {1, 0x0123456789ABCDEFull, 1},
        {2, 0x5555555555555555ull, 0},
    };
    for (const Case& c : cases) {
        // Must come before reopen(): the window reads its notes from the saved block as it opens,
        // and the previous case may have changed them.
        store_tune(0x0123456789ABCDEFull);
        reopen();
        input(0);
        input(kMenuUp); // note 0 becomes 1
        input(kMenuRight);
        input(kMenuStart);
        ASSERT_EQ(w()->state, 2);
        answer(c.answer);
        EXPECT_EQ(stored_tune(), c.stored) << c.answer;
        EXPECT_EQ(w()->state, c.state) << c.answer;
        // The cursor stood on note 1 when START was pressed, so this shows that going on moves it
        // back to the first note.
        if (c.answer == 1) EXPECT_EQ(e()->cursor, 0);
        if (c.answer != 1) EXPECT_EQ(w()->next_state, 4);
    }
}

TEST_F(TownTuneWindowTest, EraseAllWritesRestsThatAreStoredOnlyAfterConfirming) {
    ready();
    fakes.log.clear();
    input(0x0080);
    EXPECT_EQ(w()->state, 3);
    EXPECT_EQ(sounds(51), 1);
    // The question takes four frames to reach popup state 2, and only then do the tests send it a
    // choice.
    frames(3);
    EXPECT_EQ(e()->erase_popup, 0);
    frame();
    EXPECT_EQ(e()->erase_popup, 2);
    input(kMenuDown);
    EXPECT_EQ(e()->erase_choice, 1);
    input(kMenuUp);
    EXPECT_EQ(e()->erase_choice, 0);
    // Choice 0 erases. The rests go into the editor's notes only, and the saved block keeps the
    // old tune until the confirmation is answered with 0.
    input(kMenuA);
    EXPECT_EQ(sounds(276), 1);
    Notes rests;
    rests.fill(kNoteRest);
    EXPECT_EQ(Notes(std::to_array(e()->notes)), rests);
    EXPECT_EQ(stored_tune(), 0x0123456789ABCDEFull);
    // The question needs five frames to go away before state 1 returns and START is read as a
    // request to store.
    frames(4);
    EXPECT_EQ(w()->state, 3);
    frame();
    EXPECT_EQ(w()->state, 1);
    input(kMenuStart);
    answer(0);
    // A rest is 14, so sixteen of them pack to a row of E digits.
    EXPECT_EQ(stored_tune(), 0xEEEEEEEEEEEEEEEEull);
}

TEST_F(TownTuneWindowTest, EraseAnsweredNoOrBKeepsTheNotes) {
    for (uint32_t how : {uint32_t{kMenuA}, uint32_t{kMenuB}}) {
        reopen();
        input(0x0080);
        frames(4);
        // A refuses only from the second answer, so the choice is moved first; B refuses from
        // wherever the choice stands.
        if (how == kMenuA) input(kMenuDown);
        fakes.log.clear();
        input(how);
        EXPECT_EQ(sounds(4099), 1);
        EXPECT_EQ(e()->notes[0], 0);
        EXPECT_EQ(e()->erase_popup, 1);
    }
}

TEST_F(TownTuneWindowTest, RLeavesWithoutStoringAndHandsTheBoardOver) {
    ready();
    // Raises note 0 in the editor, so the unchanged saved tune at the end shows that leaving drops
    // the edit.
    input(kMenuUp);
    input(kMenuUp);
    fakes.log.clear();
    input(0x0010);
    EXPECT_EQ(menu.manager.handover_action, 12);
    EXPECT_EQ(sounds(2), 1);
    EXPECT_EQ(w()->state, 0);
    EXPECT_EQ(w()->next_state, 4);
    EXPECT_EQ(stored_tune(), 0x0123456789ABCDEFull);
}

TEST_F(TownTuneWindowTest, PlaybackBlocksInputAndXPlaysTheEditedNotes) {
    ready();
    input(0);
    // Any value other than the -1 set below stands for a melody in progress. The press made
    // meanwhile is dropped, not kept for later.
    sound.playing = 4;
    input(kMenuRight);
    EXPECT_EQ(e()->cursor, 0);
    sound.playing = -1;
    input(0x0040);
    // The first start is the opening playback, so the one asked for with X is the second.
    ASSERT_EQ(sound.started.size(), 2u);
    EXPECT_EQ(sound.started[1][15], 15);
}

TEST_F(TownTuneWindowTest, PointerOverANoteMovesTheCursorAndRaisesOrLowersIt) {
    ready();
    input(0);
    // Note 9 rests at (-50, 14): its area is x 99.5-120.5 and y 106-156 in the pointer's frame.
    e()->notes[9] = 4;
    fakes.log.clear();
    point(110.0f, 130.0f, kPointerPrimary);
    EXPECT_EQ(e()->cursor, 9);
    EXPECT_EQ(e()->notes[9], 5);
    EXPECT_EQ(sounds(0x1047), 1);
    // The cursor jumps from note 0 to note 9 and the note changes in the same frame, yet only the
    // raised note is heard.
    EXPECT_EQ(previews(), 1);
    point(110.0f, 130.0f, kPointerSecondary);
    EXPECT_EQ(e()->notes[9], 4);
    // The wheel's sign runs against the note's: -1 step raises it and +1 lowers it.
    point(110.0f, 130.0f, 0, -1);
    EXPECT_EQ(e()->notes[9], 5);
    point(110.0f, 130.0f, 0, 1);
    EXPECT_EQ(e()->notes[9], 4);
    // Note 0 rests at (-91, 64): hovering it only moves the cursor (with its preview).
    fakes.log.clear();
    // By the same reckoning as for note 9, the area is centred on x 160 - 91 = 69 and starts at y
    // 120 - 64 = 56, so this point lies inside.
    point(70.0f, 60.0f, 0);
    EXPECT_EQ(e()->cursor, 0);
    EXPECT_EQ(sounds(0x1042), 1);
    // Away from every area the secondary button asks to store.
    point(20.0f, 20.0f, kPointerSecondary);
    EXPECT_EQ(w()->state, 2);
}

} // namespace
} // namespace orv::game_test

namespace orv::game_test {
namespace {

// Through the program's submenu manager and overlay: the board opens the window, the player raises
// note 0, presses START and answers "Yes": the town tune is stored packed.
TEST_F(SubmenuTest, TheTuneBoardsWindowStoresTheEditedTuneAfterYes) {
    bgm_boot();
    bgm_start_kind11(10, 360);
    bgm_list_step();
    uint64_t tune = 0x0123456789ABCDEFull;
    std::memcpy(common_data.save.town_melody, &tune, sizeof tune);
    uint8_t board[kMelodyNotes] = {};
    ASSERT_TRUE(rig->open(kSubmenuTownTune, 0, 0, nullptr, static_cast<int64_t>(reinterpret_cast<intptr_t>(board))));
    ASSERT_TRUE(rig->settle());
    rig->frames(12);    // the opening playback's delay
    rig->frame(0x0800); // up: note 0 becomes 1
    rig->frame(0x1000); // START
    // Waits for the confirmation window for at most 60 frames, so a window that fails to appear
    // fails the next check and does not hang the test.
    for (int i = 0; i < 60 && manager().current_kind != kSubmenuConfirm; ++i) rig->frame();
    ASSERT_EQ(manager().current_kind, kSubmenuConfirm);
    ASSERT_EQ(rig->window(kSubmenuConfirm)->arg_a, 2);
    // Gives the confirmation window time to settle before the first A press, which brings up the
    // answers; a second A then picks one.
    rig->frames(20);
    rig->frame(0x8000); // the answers show
    rig->frames(10);
    rig->frame(0x8000); // "Yes", the first answer
    ASSERT_GE(rig->run_until_idle(), 0);
    std::memcpy(&tune, common_data.save.town_melody, sizeof tune);
    // Only the top digit differs from the starting tune, which shows that the other fifteen notes
    // came through the whole path unchanged.
    EXPECT_EQ(tune, 0x1123456789ABCDEFull);
    // The music, silent while the window was open, comes back.
    EXPECT_EQ(music_volume_step(fakes), std::vector<std::string>{"Vx_SetMasterVolume(1.000000,2)"});
}

} // namespace
} // namespace orv::game_test
