// The mailbox and music list windows: where the tag opens, the mailbox's return from its child
// windows, the music list's owned songs, names and mark tint.
#include "game/common_block.h"
#include "game/m_house.h"
#include "game/m_item_tag.h"
#include "game/m_pocket_window.h"
#include "game/m_mailbox_window.h"
#include "game/m_submenu_ovl.h"
#include "game/m_tag_stall.h"
#include "game/mail_letter.h"
#include "game/padmgr.h"
#include "menu_window_fixture.h"

#include <cstring>
#include <map>

namespace orv::game_test {
namespace {

// These tests check how the mailbox and music list windows open, react to input and draw, mostly
// on the menu runtime's fake. Both open() helpers construct the item tag and then the window, run
// one frame for the slide and a second one after it. Letters and stored songs are program state
// outside the windows, so each setup clears them before filling in its own. The throwing case
// instead runs the program's submenu manager through a rig, and the tint case calls a plain
// function.
class MailboxTest : public MenuWindowTest {
protected:
    void SetUp() override {
        MenuWindowTest::SetUp();
        // The tests count letters and look for the highest filled slot, so a letter left over from
        // elsewhere would change their results.
        for (int32_t n = 0; n < kHouseMailboxLetters; ++n) mailbox_letter(n)[kMailStatus] = kMailStatusEmpty;
    }
    void open() {
        menu.open(kSubmenuMailbox);
        // The hand's draw is replaced by an empty one before the first frame, since no hand window
        // is constructed here.
        menu.overlay.hand_draw = submenu_empty_draw; // no hand window
        item_tag_ct(&menu.manager);
        mailbox_ct(&menu.manager);
        frame(); // the slide
        ASSERT_EQ(w()->state, 1);
        frame(); // the tag opens
    }
    int32_t tag_cell() { return item_tag_cell_index(&item_tag_record(&menu.manager)->tags[0]); }
    submenu_window_state* w() { return menu.window(kSubmenuMailbox); }
};

TEST_F(MailboxTest, OpensOnTheHighestSlotHoldingALetter) {
    struct Case {
        std::vector<int32_t> filled;
        int32_t cell;
    };
    // An empty mailbox and one with a letter only in slot 0 both give cell 0. In {0, 2, 9} the
    // highest slot wins, not the first one filled.
    const Case cases[] = {{{7}, 7}, {{}, 0}, {{0, 2, 9}, 9}, {{0}, 0}};
    for (const Case& c : cases) {
        for (int32_t n = 0; n < kHouseMailboxLetters; ++n) mailbox_letter(n)[kMailStatus] = kMailStatusEmpty;
        for (int32_t n : c.filled) mailbox_letter(n)[kMailStatus] = 1;
        EXPECT_EQ(mailbox_last_letter(), c.cell);
        // Each pass takes the last windows down and clears the current kind and move procedure, so
        // that open() starts from nothing. On the first pass this runs before open() has built
        // anything.
        item_tag_dt(&menu.manager);
        mailbox_dt(&menu.manager);
        menu.manager.current_kind = 0;
        menu.overlay.move_proc = nullptr;
        open();
        EXPECT_EQ(item_tag_record(&menu.manager)->tags[0].grid, kGridMailbox);
        EXPECT_EQ(tag_cell(), c.cell);
        EXPECT_EQ(mailbox_window_record(&menu.manager)->refresh, 1);
    }
}

TEST_F(MailboxTest, AfterAChildTheMailboxSlidesBackInClosesOrGoesOn) {
    struct Case {
        int32_t child;
        int32_t answer;
        int32_t state, next_state;
        int16_t flags;
        int sound;
    };
    // The letter view brings the mailbox back with either answer. The confirm window's answer 1
    // makes it slide out towards state 4 with one sound, while answer 0 puts it straight into
    // state 1.
    const Case cases[] = {
        {kSubmenuLetterView, 0, 0, 1, kSlideIn | kSlideNegative, 0},
        {kSubmenuLetterView, 1, 0, 1, kSlideIn | kSlideNegative, 0},
        {kSubmenuConfirm, 1, 0, 4, kSlideNegative, 1},
        {kSubmenuConfirm, 0, 1, 1, kSlideIn | kSlideNegative, 0},
    };
    mailbox_letter(3)[kMailStatus] = 1;
    for (const Case& c : cases) {
        item_tag_dt(&menu.manager);
        mailbox_dt(&menu.manager);
        menu.manager.current_kind = 0;
        menu.overlay.move_proc = nullptr;
        open();
        // State 2 is set by hand, to stand for a mailbox that waits while its child is open.
        w()->state = 2;
        menu.open(c.child);
        menu.close(c.child, c.answer);
        // The log is emptied after opening, so the sound count covers only the frame in which the
        // mailbox takes over again.
        fakes.log.clear();
        // With slides held open, the state 0 and the flags of a slide just begun can still be seen
        // after the frame. The setting goes back to 1 because the next open() expects its slide to
        // end in one frame.
        menu.slides_end = 0;
        frame();
        menu.slides_end = 1;
        EXPECT_EQ(w()->state, c.state) << c.child << " " << c.answer;
        EXPECT_EQ(w()->next_state, c.next_state) << c.child << " " << c.answer;
        EXPECT_EQ(w()->slide_flags, c.flags) << c.child << " " << c.answer;
        EXPECT_EQ(sounds(0x8005), c.sound);
        // open() leaves refresh at 1, so finding 0 here shows that the mailbox's own move has run
        // and used it up.
        if (c.state == 1) EXPECT_EQ(mailbox_window_record(&menu.manager)->refresh, 0);
    }
}

TEST_F(MailboxTest, MarkedLettersAreHighlightedUnlessBeingMoved) {
    mailbox_letter(1)[kMailStatus] = 1;
    mailbox_letter(4)[kMailStatus] = 1;
    open();
    mailbox_record* r = mailbox_window_record(&menu.manager);
    // Each slot has one bit in marked_slots, so slot 4 is 1 << 4. Of the two icons drawn, icon 0
    // is slot 1 and icon 1 is slot 4.
    r->marked_slots = 1u << 4;
    for (int32_t mode : {0, 1}) {
        r->mark_mode = mode;
        // drawn() empties only the texts itself, so the icons of the previous mode are cleared
        // here.
        menu.letter_icons.clear();
        drawn();
        ASSERT_EQ(menu.letter_icons.size(), 2u);
        EXPECT_EQ(menu.letter_icons[0].highlight, 0);
        EXPECT_EQ(menu.letter_icons[1].highlight, mode == 0 ? 1 : 0);
        EXPECT_EQ(menu.letter_icons[1].letter, mailbox_letter(4));
    }
}

// "Throw All Away" over two marked mailbox letters through the program's overlay, pocket, item
// tags and menus: X on letters 7 and 5, A on 5 offers menu 46, "Throw All Away" asks (menu 45) and
// "Yes" starts the pocket's action timer (24). While it runs both marked letters shrink with it
// (scale timer / 24) without their highlight, and the unmarked letter keeps its size; at its end
// both are gone and the mailbox is back to no move.
TEST_F(SubmenuTest, ThrowingMarkedMailboxLettersAwayShrinksThemTogether) {
    rig->use_program_tag_menus();
    for (int32_t n = 0; n < kHouseMailboxLetters; ++n) {
        uint8_t* letter = mailbox_letter(n);
        std::memset(letter, 0, kMailLetterBytes);
        letter[kMailStatus] = n == 2 || n == 5 || n == 7 ? kMailStatusRead : kMailStatusEmpty;
    }
    submenu_set_request(&manager(), kSubmenuPocket, 1, 0, nullptr, 0);
    // The request is for the pocket, but the mailbox is the window that ends up current. The loop
    // stops after 60 frames at the latest, and the assertion below then reports a window that
    // never arrived.
    for (int i = 0; i < 60 && (manager().current_kind != kSubmenuMailbox || rig->window(kSubmenuMailbox)->state != 1);
         ++i)
        rig->frame();
    ASSERT_EQ(manager().current_kind, kSubmenuMailbox);
    ASSERT_TRUE(rig->tags_rest());
    const item_tag_work* work = item_tag_record(&manager());
    ASSERT_EQ(item_tag_cell_index(&work->tags[0]), 7);
    rig->frame(kPadX);
    // One Up goes from cell 7 to cell 5, two slots back.
    rig->frame(kPadUp);
    ASSERT_TRUE(rig->tags_rest());
    ASSERT_EQ(item_tag_cell_index(&work->tags[0]), 5);
    rig->frame(kPadX);
    const mailbox_record* r = mailbox_window_record(&manager());
    // Marks add up: X on 7 and then on 5 gives 0x80 | 0x20 = 0xA0.
    ASSERT_EQ(r->marked_slots, (1u << 5) | (1u << 7));
    rig->frame(kPadA);
    // The tags have to be at rest before the next press, or the press could fall into a menu that
    // is still opening.
    ASSERT_TRUE(rig->tags_rest());
    ASSERT_EQ(work->tags[work->top].menu, 46);
    rig->frame(kPadDown);
    rig->frame(kPadA); // "Throw All Away"
    ASSERT_TRUE(rig->tags_rest());
    ASSERT_EQ(work->tags[work->top].menu, 45);
    rig->frame(kPadA); // "Yes"
    EXPECT_EQ(r->mark_mode, 1);
    const pocket_window* pocket = pocket_record(&manager());
    // The timer stays above 20 while the menus close, so the loop waits until it has visibly
    // counted down. At 20 the scale is 20 / 24, about 0.83, which can't be confused with full
    // size.
    for (int i = 0; i < 30 && pocket->action_timer > 20; ++i) rig->frame(); // the menus close first
    ASSERT_GT(pocket->action_timer, 0);
    ASSERT_LT(pocket->action_timer, 24);
    const float scale = static_cast<float>(pocket->action_timer) / 24.0f;
    std::map<int32_t, DrawnLetterIcon> icons;
    for (const DrawnLetterIcon& icon : rig->letter_icons)
        for (int32_t n : {2, 5, 7})
            if (icon.letter == mailbox_letter(n) && icon.shadow == 0) icons[n] = icon;
    ASSERT_EQ(icons.size(), 3u);
    EXPECT_FLOAT_EQ(icons[5].scale, scale);
    EXPECT_FLOAT_EQ(icons[7].scale, scale);
    EXPECT_FLOAT_EQ(icons[2].scale, 1.0f);
    EXPECT_EQ(icons[5].highlight, 0);
    EXPECT_EQ(icons[7].highlight, 0);
    for (int i = 0; i < 40 && pocket->action_timer > 0; ++i) rig->frame();
    // One more frame after the timer reaches 0 lets the end of the action take effect before the
    // letters are checked.
    rig->frame();
    EXPECT_EQ(mailbox_letter(5)[kMailStatus], kMailStatusEmpty);
    EXPECT_EQ(mailbox_letter(7)[kMailStatus], kMailStatusEmpty);
    EXPECT_EQ(mailbox_letter(2)[kMailStatus], kMailStatusRead);
    EXPECT_EQ(r->mark_mode, 0);
    EXPECT_EQ(r->marked_slots, 0);
}

class MusicListTest : public MenuWindowTest {
protected:
    // The house of the current player, owned by the player (its name at the record's start), with
    // these songs stored (as "Put Away" stores them).
    void own(std::initializer_list<int32_t> songs) {
        house_set_owner(house_record(house_of_player(common_data.rt.player_no)), common_data.rt.player_no);
        // All 64 songs are cleared first, so the stored set is exactly the list given, and own({})
        // means no songs.
        for (int32_t s = 0; s < 64; s++) tag_music_set(s, false);
        for (int32_t s : songs) tag_music_set(s, true);
    }
    void open() {
        menu.open(kSubmenuMusicList, -1);
        menu.overlay.hand_draw = submenu_empty_draw; // no hand window
        item_tag_ct(&menu.manager);
        music_list_ct(&menu.manager);
        frame();
        ASSERT_EQ(w()->state, 1);
        frame();
    }
    void input(uint32_t bits) {
        menu.overlay.repeat_buttons = static_cast<int32_t>(bits);
        frame();
        menu.overlay.repeat_buttons = 0;
    }
    submenu_window_state* w() { return menu.window(kSubmenuMusicList); }
};

TEST_F(MusicListTest, AnUnownedSongShowsQuestionMarksAndStaysReachable) {
    own({0, 2, 40});
    fakes.item_names[0x2A02] = "Song Two";
    open();
    EXPECT_EQ(music_list_current_song(&menu.manager), 0x2A00);
    // called_assets() can name only lists registered through this helper, so both names are
    // registered before the draw.
    register_assets({"assets/inv_mwin_audio_tex.bin", "assets/mus_win_mark_tex.bin"});
    auto calls = called_assets(drawn());
    // The audio picture is drawn once for each of the three stored songs, 0, 2 and 40.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "assets/inv_mwin_audio_tex.bin"), 3);
    input(kMenuRight);
    EXPECT_EQ(music_list_current_song(&menu.manager), 0x2A01);
    drawn();
    // The texts are matched whole, so the spaces that pad the name are part of the expected
    // string.
    ASSERT_EQ(menu.texts_of("?????           ").size(), 1u);
    input(kMenuRight);
    EXPECT_EQ(music_list_current_song(&menu.manager), 0x2A02);
    drawn();
    ASSERT_EQ(menu.texts_of("Song Two        ").size(), 1u);
    EXPECT_EQ(music_list_owned(40), 1);
    EXPECT_EQ(music_list_owned(41), 0);
}

TEST_F(MusicListTest, MarksAreDrawnTintedOnMarkedSongs) {
    // No song is stored, which shows that marks are drawn on songs the player doesn't own as well.
    own({});
    open();
    music_list_record* r = music_list_window_record(&menu.manager);
    r->marked[0] = 1u << 5;
    // The marks fill 32-bit words: song 50 is bit 18 of word 1, while song 5 is bit 5 of word 0.
    r->marked[1] = 1u << (50 - 32);
    EXPECT_EQ(music_list_marked(&menu.manager, 50), 1);
    EXPECT_EQ(music_list_marked(&menu.manager, 49), 0);
    register_assets({"assets/mus_win_mark_tex.bin"});
    auto calls = called_assets(drawn());
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "assets/mus_win_mark_tex.bin"), 2);
}

TEST(MusicListTint, TriangleWaveOverTwentyFrames) {
    struct Case {
        uint32_t frame;
        uint8_t green, env_rb, env_g;
    };
    // The wave rises for ten frames and falls for ten. Frame 15 is halfway down: green 95 + 90 / 2
    // = 140, the environment's red and blue 60 / 2 = 30, and its green 210 + 22.5, cut to 232.
    // Frame 11 is one step past the top, and frame 20 equals frame 0.
    const Case cases[] = {
        {0, 95, 0, 210},    {10, 185, 60, 255}, {15, 140, 30, 232},
        {11, 176, 54, 250}, {20, 95, 0, 210},   {3, 122, 18, 223},
    };
    for (const Case& c : cases) {
        uint8_t prim[3], env[3];
        music_list_mark_tint(c.frame, prim, env);
        EXPECT_EQ(prim[0], 0) << c.frame;
        EXPECT_EQ(prim[1], c.green) << c.frame;
        EXPECT_EQ(prim[2], 0) << c.frame;
        EXPECT_EQ(env[0], c.env_rb) << c.frame;
        EXPECT_EQ(env[1], c.env_g) << c.frame;
        EXPECT_EQ(env[2], c.env_rb) << c.frame;
    }
}

} // namespace
} // namespace orv::game_test
