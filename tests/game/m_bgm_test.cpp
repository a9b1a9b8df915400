// The music request list and the music selection, through the recording audio fake.
#include "game/m_bgm.h"
#include "game/m_shop.h"

#include "bg_item/bg_police_item.h"

#include "game/module_entry_points.h"
#include "game/m_actor.h"
#include "game/m_clock.h"
#include "game/m_field_info.h"
#include "game/m_time.h"
#include "support/game/game_harness.h"

#include <gtest/gtest.h>

namespace {

using orv::game_test::FakeNeighbours;
using orv::game_test::FixedClock;

// The music calls of the log, in order.
std::vector<std::string> music_calls(const FakeNeighbours& fakes) {
    // A search with rfind from position 0 can match only at the very start, so this keeps calls by
    // the beginning of their name. Any MusicRequest kind passes, while other sounds and effects
    // are left out.
    std::vector<std::string> out;
    for (const std::string& c : fakes.log.all())
        if (c.rfind("Vx_MusicRequest", 0) == 0 || c.rfind("Vx_SetMasterVolume", 0) == 0) out.push_back(c);
    return out;
}

// std::to_string writes a float with six decimals, so volume(1.0f, 0) is
// "Vx_SetMasterVolume(1.000000,0)".
std::string volume(float level, int fade) {
    return "Vx_SetMasterVolume(" + std::to_string(level) + "," + std::to_string(fade) + ")";
}

// The request list and the common block are global, so both are reset for every test. Requests
// take effect in a list step, not at the call that makes them.
class BgmListTest : public ::testing::Test {
protected:
    void SetUp() override {
        common_block_clear();
        bgm_boot();
    }
    void step(int n = 1) {
        for (int i = 0; i < n; i++) bgm_list_step();
    }
    FakeNeighbours fakes;
};

// Category 3 comes before 11 in the list and so takes over. The town entry is not removed, which
// is why two entries are counted and the town music could come back later.
TEST_F(BgmListTest, EarlierCategoryCutsTheTownMusicAndStartsInTheSameStep) {
    bgm_start_kind11(10, 360);
    step();
    EXPECT_EQ(bgm_current_song(), 10);
    fakes.log.clear();
    bgm_start_kind3(20, 150);
    step();
    const std::vector<std::string> want = {"Vx_MusicRequestKind3(150)", "Vx_MusicRequestKind1(20)", volume(1.0f, 0)};
    EXPECT_EQ(music_calls(fakes), want);
    EXPECT_EQ(bgm_current_song(), 20);
    ASSERT_EQ(bgm_count(), 2);
    EXPECT_EQ(bgm_entry_at(0)->category, 3);
}

TEST_F(BgmListTest, TimedSilenceFadesOutAndLetsTheOldMusicBack) {
    bgm_start_kind11(10, 360);
    step();
    fakes.log.clear();
    bgm_start_kind2_timed(200, 120, 255);
    step();
    EXPECT_EQ(music_calls(fakes), std::vector<std::string>{"Vx_MusicRequestKind3(200)"});
    // The silent entry is at the front, so -1 is reported although song 10 is still listed.
    EXPECT_EQ(bgm_current_song(), -1);
    fakes.log.clear();
    // After the step that started the silence, 119 more stay quiet. The 120th ends it, removes the
    // timed entry and requests song 10 again.
    step(119);
    EXPECT_TRUE(music_calls(fakes).empty());
    step();
    const std::vector<std::string> back = {"Vx_MusicRequestKind1(10)", volume(1.0f, 0)};
    EXPECT_EQ(music_calls(fakes), back);
    EXPECT_EQ(bgm_current_song(), 10);
    EXPECT_EQ(bgm_count(), 1);
}

TEST_F(BgmListTest, HoldsFourteenEntriesInCategoryAndPriorityOrder) {
    // The priority byte falls from 100 as i grows, so each new entry is placed in front of the
    // ones before. The last song added ends up first and song 30 last.
    for (int i = 0; i < kBgmEntries; i++)
        EXPECT_GE(bgm_start_kind9(30 + i, 360, static_cast<uint8_t>(100 - i)), 0) << i;
    // Priority 0 would put this entry at the front, but a full list refuses it and drops none of
    // the others.
    EXPECT_EQ(bgm_start_kind9(99, 360, 0), -1);
    EXPECT_EQ(bgm_count(), kBgmEntries);
    const bgm_entry e = bgm_template(50, 360);
    EXPECT_EQ(bgm_add(&e, 0, -1, 0, 0), -1);
    // Lower priority bytes come first within a category.
    EXPECT_EQ(bgm_entry_at(0)->song, 30 + kBgmEntries - 1);
    EXPECT_EQ(bgm_entry_at(kBgmEntries - 1)->song, 30);
}

TEST_F(BgmListTest, EqualEntriesKeepTheirOrder) {
    bgm_start_kind6(1, 360);
    bgm_start_kind3(2, 360);
    bgm_start_kind6(3, 360);
    bgm_start_kind3(4, 360);
    // Category 3 goes before 6, and within a category the entry added first stays first.
    const int order[4] = {2, 4, 1, 3};
    for (int i = 0; i < 4; i++) EXPECT_EQ(bgm_entry_at(i)->song, order[i]);
}

TEST_F(BgmListTest, TalkDuckDipsOrdinarySongsOnly) {
    struct Case {
        int song;
        float dipped;
    };
    // Song 10 dips to 0.7. Songs 100 and 40 keep level 1.0, yet the volume is still requested with
    // the talk's fade of 30.
    for (const Case c : {Case{10, 0.7f}, Case{100, 1.0f}, Case{40, 1.0f}}) {
        bgm_boot();
        bgm_start_kind11(c.song, 360);
        step();
        fakes.log.clear();
        bgm_talk_start();
        step();
        EXPECT_EQ(music_calls(fakes), std::vector<std::string>{volume(c.dipped, 30)}) << c.song;
        fakes.log.clear();
        // The level is requested when it changes state, not at each step, so the steps in between
        // log nothing.
        step(5);
        EXPECT_TRUE(music_calls(fakes).empty());
        bgm_talk_end();
        step();
        EXPECT_EQ(music_calls(fakes), std::vector<std::string>{volume(1.0f, 30)}) << c.song;
    }
}

TEST_F(BgmListTest, DucksTakeTheLowestLevelWithTheirOwnFades) {
    bgm_start_kind11(10, 360);
    step();
    fakes.log.clear();
    bgm_duck_a_on();
    step();
    bgm_duck_b_on();
    step();
    bgm_duck_b_off();
    step();
    bgm_duck_a_off();
    step();
    // While duck A is on the level stays at 0.6, whether B is on or off, so B does not ask for
    // less than A. What changes is the fade: each switch brings its own, and the level returns to
    // 1.0 once both are off.
    const std::vector<std::string> want = {volume(0.6f, 300), volume(0.6f, 100), volume(0.6f, 17), volume(1.0f, 35)};
    EXPECT_EQ(music_calls(fakes), want);
    fakes.log.clear();
    // Song 40 ignores ducks A and B.
    bgm_start_kind3(40, 360);
    step();
    bgm_duck_a_on();
    step();
    // Starting song 40 has logged calls of its own, so just the last one is compared.
    EXPECT_EQ(music_calls(fakes).back(), volume(1.0f, 300));
}

TEST_F(BgmListTest, MenuDuckSetsAttenuationAndSilence) {
    bgm_start_kind11(10, 360);
    step();
    fakes.log.clear();
    bgm_set_duck_e(2);
    step();
    EXPECT_EQ(music_calls(fakes), std::vector<std::string>{volume(0.0f, 2)});
    bgm_set_duck_e(5);
    step();
    EXPECT_EQ(music_calls(fakes).back(), volume(1.0f, 2));
}

TEST_F(BgmListTest, SceneChangeSwitchesTheMenuDuckOff) {
    bgm_start_kind11(10, 360);
    step();
    bgm_set_duck_e(2);
    step();
    fakes.log.clear();
    bgm_scene_change();
    step();
    EXPECT_EQ(music_calls(fakes), std::vector<std::string>{volume(1.0f, 2)});
}

TEST_F(BgmListTest, StoppingAnEmptyCategoryChangesNothing) {
    bgm_start_kind11(10, 360);
    step();
    fakes.log.clear();
    EXPECT_EQ(bgm_stop_kind3(50, 360), -1);
    EXPECT_EQ(bgm_stop_kind2(), -1);
    // Category 11 does hold an entry, but its song is 10 and not 12, so this finds no match
    // either.
    EXPECT_EQ(bgm_stop(11, 12, 360, 0), -1);
    EXPECT_EQ(bgm_count(), 1);
    step(3);
    EXPECT_TRUE(music_calls(fakes).empty());
    EXPECT_EQ(bgm_current_song(), 10);
}

TEST_F(BgmListTest, FindSkipsRemovedAndTimedEntries) {
    bgm_start_kind2_timed(360, 50, 1);
    bgm_start_kind2(360);
    // The timed entry was added first and has index 0, the plain one index 1. The third argument
    // skips timed entries and the fourth lets removed ones be found.
    EXPECT_EQ(bgm_find(2, kBgmNoSong, 0, 0), 0);
    EXPECT_EQ(bgm_find(2, kBgmNoSong, 1, 0), 1);
    EXPECT_EQ(bgm_stop_kind2(), 1);
    EXPECT_EQ(bgm_find(2, kBgmNoSong, 1, 0), -1);
    // No step has run since the stop, so the removed entry still holds its place in the list,
    // marked as removed.
    EXPECT_EQ(bgm_find(2, kBgmNoSong, 1, 1), 1);
    // Any category needs a song.
    EXPECT_EQ(bgm_find(12, kBgmNoSong, 0, 1), -1);
}

// Selection: a small field and the game clock set by hand.
class BgmSelectTest : public ::testing::Test {
protected:
    void SetUp() override {
        common_block_clear();
        bgm_boot();
        for (field_block& b : blocks) b = {};
        field.blocks = blocks;
        field.columns = 7;
        field.rows = 10;
        // These flags are global, and the landmark test sets one of them.
        std::fill(std::begin(field_town_kind_flags), std::end(field_town_kind_flags), 0u);
    }
    // field_current points at a member of this fixture, so it must not outlive the test.
    void TearDown() override { field_current = nullptr; }
    // Field and clock are set first because the selection that starts here depends on both.
    void enter(uint16_t id, const RtcDateTime& now) {
        field.id = id;
        field_current = &field;
        game_clock().now = now;
        bgm_state_start();
        bgm_main();
    }
    void leave() { bgm_state_end(); }
    // Frames one second apart from the current time.
    void seconds(int n) {
        for (int i = 0; i < n; i++) {
            rtc_add_seconds(&game_clock().now, 1);
            bgm_main();
        }
    }
    FakeNeighbours fakes;
    FixedClock clock;
    field_info field{};
    field_block blocks[70]{};
};

using orv::game_test::rtc_at;

TEST_F(BgmSelectTest, HourlySongChangesOutdoorsButNotInAShop) {
    // The hourly song is the hour plus one: 15 from 14:00 and 16 from 15:00.
    enter(0x0000, rtc_at(2026, 5, 4, 14, 59, 30));
    EXPECT_EQ(bgm_current_song(), 15);
    seconds(29); // 14:59:59, under the chime's silence
    // Index 1 shows that another entry, the chime's silence, is in front of the hourly song.
    EXPECT_EQ(bgm_find(11, 15, 0, 0), 1);
    fakes.log.clear();
    seconds(1);
    // The hour's song is replaced at once; it is heard when the chime's window is over.
    EXPECT_EQ(bgm_find(11, 15, 0, 0), -1);
    EXPECT_GE(bgm_find(11, 16, 0, 0), 0);
    // 16 seconds after the hour the chime's window is over and the new song can be heard.
    seconds(16);
    EXPECT_EQ(bgm_current_song(), 16);
    EXPECT_EQ(fakes.log.count("Vx_MusicRequestKind1(16)"), 1);
    EXPECT_EQ(fakes.log.count("Vx_MusicRequestKind1(15)"), 0);

    leave();
    enter(0x3002, rtc_at(2026, 5, 4, 15, 59, 58));
    EXPECT_EQ(bgm_current_song(), 25);
    fakes.log.clear();
    // These seconds pass 16:00, where an outdoor field would change its song and ring the chime.
    seconds(30);
    EXPECT_TRUE(music_calls(fakes).empty());
    EXPECT_EQ(bgm_current_song(), 25);
}

// The post office (field 0x3003) plays song 62 while the night flag its letter display set at
// construction is up (before 7:00 or from 19:00), else song 41.
TEST_F(BgmSelectTest, PostOfficeSongFollowsTheLetterDisplaysNightFlag) {
    const struct {
        int hour, minute, second;
        int32_t song;
    } cases[] = {{19, 0, 0, 62}, {12, 0, 0, 41}, {6, 59, 59, 62}, {7, 0, 0, 41}, {18, 59, 59, 41}};
    for (const auto& c : cases) {
        // The display takes the night flag from the time of day at construction, so the seconds
        // must be set before it is constructed, and the field is entered after that.
        game_clock().day_seconds = c.hour * 3600 + c.minute * 60 + c.second;
        letter_display display{};
        letter_display_ct(&display.actor, nullptr);
        enter(0x3003, rtc_at(2026, 5, 4, c.hour, c.minute, c.second));
        EXPECT_EQ(bgm_current_song(), c.song) << c.hour << ":" << c.minute;
        leave();
    }
    // The flag is global and would otherwise carry the last case into later tests.
    police_night_flag = 0;
}

TEST_F(BgmSelectTest, OpeningHoursShopChangesSongAtItsClosingWindow) {
    struct Case {
        int level, hour, minute;
        int song;
    };
    // Level 0 closes at 22, level 1 at 23: the later song from five minutes before.
    for (const Case c : {Case{0, 21, 55, 79}, Case{0, 21, 54, 44}, Case{1, 22, 55, 79}, Case{1, 22, 0, 44}}) {
        bgm_boot();
        // The level is one byte in the saved shop data, at offset 0x126.
        common_data.save.shop[0x20466 - 0x20340] = static_cast<uint8_t>(c.level);
        enter(0x3001, rtc_at(2026, 5, 4, c.hour, c.minute, 0));
        EXPECT_EQ(bgm_current_song(), c.song) << c.level << " " << c.hour << ":" << c.minute;
        leave();
        bgm_main();
    }
    // The level the shop takes from its sales: 25,000 makes it level 1, open until 23, so 22:54
    // is still before its closing window.
    bgm_boot();
    common_data.save.shop[0x20466 - 0x20340] = 0;
    shop_add_sales(25'000);
    ASSERT_TRUE(shop_apply_level());
    enter(0x3001, rtc_at(2026, 5, 4, 22, 54, 0));
    EXPECT_EQ(bgm_current_song(), 44);
    leave();
    bgm_main();
    // Takes the sales back and applies the level again, so the raised level does not reach the
    // next part.
    shop_record()->sales = 0;
    shop_apply_level();
    // Inside the shop across the window: the music fades, then the later song comes.
    bgm_boot();
    common_data.save.shop[0x20466 - 0x20340] = 0;
    enter(0x3001, rtc_at(2026, 5, 4, 21, 54, 50));
    EXPECT_EQ(bgm_current_song(), 44);
    // 21:54:56 is just before the window at 21:55, and the fade entry of category 5 is already in
    // front. Five seconds later, at 21:55:01, it is gone and song 79 plays.
    seconds(6);
    EXPECT_EQ(bgm_find(5, kBgmNoSong, 0, 0), 0);
    seconds(5);
    EXPECT_EQ(bgm_current_song(), 79);
    EXPECT_EQ(bgm_find(5, kBgmNoSong, 0, 0), -1);
}

TEST_F(BgmSelectTest, ChimeRingsOnceInItsWindow) {
    enter(0x0000, rtc_at(2026, 5, 4, 9, 59, 40));
    fakes.log.clear();
    int window_frames = 0;
    // Runs from 9:59:41 to 10:00:20, so the window begins and ends within the loop.
    for (int i = 0; i < 40; i++) {
        seconds(1);
        if (bgm_find(7, kBgmNoSong, 0, 0) >= 0) window_frames++;
    }
    EXPECT_EQ(fakes.log.count("sound_position_from_listener"), 1);
    // 59:52 up to 00:16: 24 seconds.
    EXPECT_EQ(window_frames, 24);
    EXPECT_TRUE(fakes.log.has("Vx_MusicRequestKind3(2160)"));
}

TEST_F(BgmSelectTest, NewYearDaySong) {
    // Clear of the chime's window around each hour.
    for (const auto& c : {std::pair{rtc_at(2027, 1, 1, 1, 0, 30), 36}, std::pair{rtc_at(2027, 1, 1, 17, 59, 0), 36},
                          std::pair{rtc_at(2027, 1, 1, 18, 0, 30), 61}, std::pair{rtc_at(2027, 1, 2, 1, 0, 30), 2}}) {
        bgm_boot();
        enter(0x0000, c.first);
        bgm_main();
        EXPECT_EQ(bgm_current_song(), c.second) << int(c.first.day) << " " << int(c.first.hour);
        leave();
    }
}

TEST_F(BgmSelectTest, LandmarkSongFollowsThePlayersDistance) {
    orv::game_test::PlayShell shell;
    // The flags are stored row by row with seven columns, so column 2 in row 3 is index 23.
    field_town_kind_flags[2 + 7 * 3] = 4; // landmark block (2, 3)
    fakes.event_flags[20] = 1;
    fakes.event_change = 1;
    // A block is 640 units wide, so 3 * 640 + 100 lies in column 3, right next to the landmark.
    // There the song plays at half volume, and inside the block at full.
    shell.place_player(3 * 640 + 100, 0, 3 * 640 + 100); // beside it
    enter(0x0000, rtc_at(2026, 8, 1, 10, 30, 0));
    EXPECT_EQ(bgm_current_song(), 56);
    EXPECT_EQ(music_calls(fakes).back(), volume(0.5f, 90));
    fakes.log.clear();
    shell.place_player(2 * 640 + 100, 0, 3 * 640 + 100); // in it
    seconds(1);
    EXPECT_EQ(music_calls(fakes), std::vector<std::string>{volume(1.0f, 90)});
    shell.place_player(3 * 640 + 100, 0, 4 * 640 + 100); // diagonal: not near
    fakes.log.clear();
    seconds(1);
    EXPECT_EQ(music_calls(fakes).front(), "Vx_MusicRequestKind3(360)");
    // The first second fades the landmark song out. In the next one the hourly song for 10
    // o'clock, 11, takes over.
    seconds(1);
    EXPECT_EQ(bgm_current_song(), 11);
}
} // namespace

namespace {

// A new season term swaps the field's item layer: the old layer actor is asked to go, the
// term's layer profile is kept, and the swap waits until the old layer has left its list.
TEST(FieldLayerSwap, NewTermReplacesTheLayerActor) {
    common_block_clear();
    orv::game_test::FakeNeighbours fakes;
    orv::game_test::PlayShell shell;
    PlayState* play = shell.play();
    clock_swap_field_layer(play); // no layer actor: nothing happens
    EXPECT_EQ(field_item_layer_swap, nullptr);
    Actor layer{};
    layer.profile_id = 79; // the cherry layer
    // The function does nothing, but it has to be there: the swap asks the actor to go by clearing
    // this pointer, and that is what the test checks.
    layer.move = [](Actor*, PlayState*) {};
    m_actor_link(&play->actors, &layer, 1);
    clock_set_term(15); // a December term with its own layer
    clock_swap_field_layer(play);
    EXPECT_EQ(layer.move, nullptr);
    ASSERT_NE(field_item_layer_swap, nullptr);
    EXPECT_EQ(common_data.rt.extra_actor_profile, season_term_table[15].field_layer_profile);
    // The swap stays pending as long as the old actor is linked, however often it is called. Once
    // the actor is unlinked, the next call finishes it and clears the pointer.
    field_item_layer_swap(); // the old layer is still listed
    EXPECT_NE(field_item_layer_swap, nullptr);
    m_actor_unlink(&play->actors, &layer);
    field_item_layer_swap();
    EXPECT_EQ(field_item_layer_swap, nullptr);
    // Leaves no pending swap behind, as the pointer is global.
    clock_swap_cancel();
}

} // namespace
