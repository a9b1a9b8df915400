/*
 * Drives the save request layer end to end against a fake game and real files: a town file is
 * placed and loaded, a request is stepped, then the returned code, the shared home_state(), the
 * calls the game received and the files on disk are checked. In these tests pc_card_save_step
 * answers 0 when a request has ended, with its outcome in the out value, and 2 while a write must
 * be tried again. The load has to come before the request, because the state it leaves decides
 * which kinds are accepted. That state outlives a request, so tests that make several requests
 * reset it between them.
 */
#include "port/save/save_requests.h"

#include <algorithm>
#include <cstring>

#include "game_fixture.h"
#include "port/save/travel.h"
#include "support/log_capture.h"

namespace {

namespace fs = std::filesystem;
using namespace orv::test;
using namespace hmts::save;
namespace fixtures = orv::fixtures;

class SaveRequests : public GameSaveTest {
protected:
    void SetUp() override { pc_keep_blocks_alloc(); }
    // A failed ASSERT here returns from this helper only; the calling test carries on.
    void load_home() {
        place_home(1);
        ASSERT_TRUE(pc_load_home_town());
    }
    // Worked out from game.live at each call. Fields written through it are in the live town, so a
    // save picks them up.
    uint8_t* player() { return game.live + 0x20; }
};

// A refused request ends with its outcome instead of answering "busy" for ever, and the
// next request is judged afresh.
TEST_F(SaveRequests, RefusedRequestsEndWithAResult) {
    // With no town loaded, kind 1 is refused while kind 0, asked next without a reset, is
    // accepted. The refusal has put save_step back to 0, so the second request starts from the
    // beginning.
    pc_load_home_town(); // no town yet
    int32_t result = -1;
    EXPECT_EQ(pc_card_save_step(0, 0, 1, &result), 0);
    EXPECT_EQ(result, kRequestRefused);
    EXPECT_EQ(home_state().save_step, 0);
    EXPECT_FALSE(home_state().save_allowed);
    EXPECT_EQ(pc_card_save_step(0, 0, 0, &result), 0);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(game.called("start_data_setup 0 0"));

    // Each pair has one value out of range beside a 0, and 0 with 0 was accepted above, so the
    // refusal can only come from the bad value. Both ends are tried, 5 and -1.
    for (auto [mode, kind] : {std::pair{5, 0}, std::pair{0, 5}, std::pair{-1, 0}, std::pair{0, -1}}) {
        pc_save_reset_state();
        EXPECT_EQ(pc_card_save_step(mode, 0, kind, &result), 0);
        EXPECT_EQ(result, kRequestRefused);
    }
    pc_save_reset_state();
    // Mode and kind are in range here; the refusal comes from the start data setup failing.
    game.setup_ok = false;
    EXPECT_EQ(pc_card_save_step(0, 0, 2, &result), 0);
    EXPECT_EQ(result, kRequestRefused);
    EXPECT_FALSE(home_state().save_allowed);
}

// A request refused because the home town could not be used is told with the file that ended the
// load, which stays as it was; a refusal for any other reason tells nothing.
TEST_F(SaveRequests, ARefusalForAnUnusableHomeTownNamesTheKeptFile) {
    const std::string other = data("save/card_a/8Z-ERAR-Hollowmeresave_RIZA.tsi");
    const fixtures::Bytes damaged(fixtures::TownSaveLayout::kImageSize, 0x5A);
    struct Case {
        const char* name;
        std::string damaged_file; // written damaged before the load (empty: none)
        bool home_first;          // a good home town loaded first, then removed
        int32_t kind;             // of the refused request
        int32_t home_state;
        std::string told; // empty: nothing told
    };
    // With no file at all the state is 1, which accepts kind 0 and refuses kind 1. The last row is
    // therefore a refusal with no file to name, while the kind 0 rows are refused because of
    // states 2 and 3.
    const Case cases[] = {
        {"damaged home town", home_path(), false, 0, 2, home_path()},
        {"no home town, the other name damaged", other, false, 0, 2, other},
        {"home town gone during the run", "", true, 0, 3, home_path()},
        {"new town, a kind it may not ask", "", false, 1, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // State, files and told messages would otherwise carry over from the row before; the keep
        // blocks are allocated again after the reset, as in SetUp.
        reset_save_layer();
        fs::remove_all(data("save"));
        pc_keep_blocks_alloc();
        host.told.clear();
        if (c.home_first) {
            place_home(1);
            ASSERT_TRUE(pc_load_home_town());
            // Removing a town that was loaded in this run gives state 3 at the next load, not the
            // 1 of a town that never existed.
            fs::remove(home_path());
        }
        if (!c.damaged_file.empty()) write_bytes(c.damaged_file, damaged);
        pc_load_home_town();
        ASSERT_EQ(home_state().home_state, c.home_state);
        int32_t result = -1;
        EXPECT_EQ(pc_card_save_step(0, 0, c.kind, &result), 0);
        EXPECT_EQ(result, kRequestRefused);
        LogCapture log;
        pc_report_refused_save();
        if (c.told.empty()) {
            EXPECT_TRUE(host.told.empty());
            EXPECT_FALSE(log.contains("[PC] TSI save: refused"));
            continue;
        }
        EXPECT_EQ(host.told, std::vector<std::string>{c.told});
        EXPECT_TRUE(log.contains("[PC] TSI save: refused: the home town '" + c.told +
                                 "' could not be loaded and is kept as it is"));
        if (!c.damaged_file.empty()) EXPECT_EQ(read_bytes(c.damaged_file), damaged);
    }
}

TEST_F(SaveRequests, KindOneSavesWithANewRandomWordAndTimeStamp) {
    load_home();
    FakeGame::set_u32(player(), kPlayerResetWord, 5);
    const uint8_t counter = player()[kPlayerCounter16];
    // Taken in order: the first value makes the reset word, the second the save's random word.
    // 0.25 * 65535 is cut to 16383 and becomes 16384; 0.5 * 65520 is 32760 and becomes 32761. The
    // added 1 keeps a draw of 0 from giving the word 0, which counts as clear.
    game.randoms = {0.25f, 0.5f};
    game.time_value = 4242;
    int32_t result = -1;
    EXPECT_EQ(pc_card_save_step(0, 0, 1, &result), 0);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(game.called("start_data_setup 0 2"));
    EXPECT_EQ(player()[kPlayerCounter16], static_cast<uint8_t>(counter + 1));
    EXPECT_TRUE(game.reset_marker);
    EXPECT_EQ(FakeGame::u32(player(), kPlayerResetWord), static_cast<uint32_t>(0.25f * 65535) + 1);
    EXPECT_EQ(FakeGame::u16(game.live, kSaveRandomWord), static_cast<uint16_t>(0.5f * 65520) + 1);
    EXPECT_EQ(game.mirror, FakeGame::u16(game.live, kSaveRandomWord));
    EXPECT_EQ(generation_of(home_path()), 4242u);
    EXPECT_EQ(home_state().save_step, 3);
    EXPECT_EQ(home_state().start_cond, 1);
    // Step 3 marks the request as finished. A second write would have rotated the backups again,
    // so the missing .bak2 shows that nothing was written.
    EXPECT_EQ(pc_card_save_step(0, 0, 1, &result), 0); // done: answered at once
    EXPECT_FALSE(fs::exists(home_path() + ".bak2"));
}

TEST_F(SaveRequests, NoCountedResetWhenDisabledOrTheWordIsClearedByTheFlag) {
    struct Case {
        uint32_t word, flags;
        int32_t debug;
        bool gorbel_off;
        bool counted;
    };
    // The first row is the only one counted; each later row changes one condition from it, and
    // that alone stops the count.
    const Case cases[] = {{5, 0, 0, false, true},
                          {0, 0, 0, false, false},
                          {5, 0x400, 0, false, false},
                          {5, 0, 2, false, false},
                          {5, 0, 0, true, false}};
    for (const Case& c : cases) {
        reset_save_layer();
        pc_keep_blocks_alloc();
        load_home();
        FakeGame::set_u32(player(), kPlayerResetWord, c.word);
        FakeGame::set_u32(player(), kPlayerFlags2348, c.flags);
        game.debug_level = c.debug;
        host.gorbel_off = c.gorbel_off;
        const uint8_t counter = player()[kPlayerCounter16];
        int32_t result;
        EXPECT_EQ(pc_card_save_step(0, 0, 1, &result), 0);
        EXPECT_EQ(player()[kPlayerCounter16] != counter, c.counted) << c.word << " " << c.flags << " " << c.debug;
        EXPECT_EQ(game.reset_marker, c.counted);
    }
}

TEST_F(SaveRequests, AFailedSaveIsRetriedOnTheNextCall) {
    load_home();
    // A directory can't be opened as the write file, and with .write.bad to .write.bad9 also taken
    // it can't be moved aside, so the save fails.
    fs::create_directory(home_path() + ".write");
    fs::create_directory(home_path() + ".write.bad");
    for (int n = 2; n <= 9; ++n) fs::create_directory(home_path() + ".write.bad" + std::to_string(n));
    int32_t result = -1;
    EXPECT_EQ(pc_card_save_step(0, 0, 1, &result), 2);
    EXPECT_EQ(home_state().save_step, 2);
    EXPECT_EQ(pc_card_save_step(0, 0, 1, &result), 2);
    // Freeing this one name is enough, though the .write.bad names stay taken. The waiting request
    // at step 2 then completes without a reset.
    fs::remove(home_path() + ".write");
    EXPECT_EQ(pc_card_save_step(0, 0, 1, &result), 0);
    EXPECT_EQ(home_state().save_step, 3);
    EXPECT_TRUE(fs::exists(home_path() + ".bak1"));
}

TEST_F(SaveRequests, KindsThatWriteNothing) {
    load_home();
    const auto before = read_bytes(home_path());
    int32_t result = -1;
    // The mode is passed on as it is, but the kind is mapped: kind 2 gives setup argument 1, where
    // kind 1 gives 2.
    EXPECT_EQ(pc_card_save_step(2, 0, 2, &result), 0);
    EXPECT_TRUE(game.called("start_data_setup 2 1"));
    pc_save_reset_state();
    travel_record()[kTravelVillager] = 0x42;
    EXPECT_EQ(pc_card_save_step(0, 0, 3, &result), 0);
    EXPECT_EQ(game.spare[0], 0x42);
    EXPECT_EQ(game.player_no, 4);
    // The player record points into the travel record itself, so later changes to either are seen
    // in both.
    EXPECT_EQ(game.player_record, travel_record() + kTravelPlayer);
    EXPECT_EQ(read_bytes(home_path()), before);
}

TEST_F(SaveRequests, BackgroundSaveOfTheHomeTown) {
    load_home();
    // Set by hand because no request has run to allow saving; the end of the test shows the save
    // failing without it.
    home_state().save_allowed = true;
    const uint16_t pockets[3] = {0x2D27, 0x2D28, 0x2D2C};
    for (int i = 0; i < 3; ++i) FakeGame::set_u16(player(), kPlayerPockets + i * 2, pockets[i]);
    FakeGame::set_u32(player(), kPlayerResetWord, 99);
    int32_t out = -1;
    EXPECT_EQ(mCD_SaveHome_bg(0, &out), 0);
    EXPECT_EQ(out, 0);
    EXPECT_TRUE(game.called("house_visit_stamp 0"));
    EXPECT_TRUE(game.called("town_daily_update"));
    // The town is written without the day's money item and picked rock, taken after the update.
    const auto at = [&](const char* call) { return std::find(game.calls.begin(), game.calls.end(), call); };
    EXPECT_LT(at("town_daily_update"), at("rocks_and_money_revert_for_save"));
    // If the revert were never called, find would give end() and the order check above would still
    // pass.
    EXPECT_NE(at("rocks_and_money_revert_for_save"), game.calls.end());
    EXPECT_EQ(FakeGame::u16(player(), kPlayerPockets), 0x2D27);
    EXPECT_EQ(FakeGame::u16(player(), kPlayerPockets + 2), 0);
    EXPECT_EQ(FakeGame::u16(player(), kPlayerPockets + 4), 0);
    EXPECT_EQ(FakeGame::u32(player(), kPlayerResetWord), 0u);
    EXPECT_TRUE(fs::exists(home_path() + ".bak1"));

    // Another kind gives a cleared reset word a new random value.
    game.randoms = {0.0f};
    EXPECT_EQ(mCD_SaveHome_bg(1, &out), 0);
    EXPECT_EQ(FakeGame::u32(player(), kPlayerResetWord), 1u);

    LogCapture log;
    game.player_no = 4;
    EXPECT_EQ(mCD_SaveHome_bg(1, &out), 2);
    EXPECT_TRUE(log.contains("[PC] mCD_SaveHome_bg: no Card B path"));
    game.player_no = 0;
    home_state().save_allowed = false;
    EXPECT_EQ(mCD_SaveHome_bg(1, &out), 2);
    EXPECT_TRUE(log.contains("[PC] mCD_SaveHome_bg: save failed!"));
}

TEST_F(SaveRequests, ReloadStepForTheTitleFlow) {
    load_home();
    // Set in memory only, after the load, so finding it again shows that the reload carries the
    // live word over the file's.
    FakeGame::set_u32(game.live, kSaveWord14, 0xFEED);
    game.clock_flag_value = 7;
    int32_t step = 0;
    pc_reload_home_town_step(&step);
    EXPECT_EQ(step, 27);
    EXPECT_EQ(FakeGame::u32(game.live, kSaveWord14), 0xFEEDu);
    EXPECT_TRUE(game.called("clock_clamp_rtc_year flag=1"));
    // The clamp saw the flag as 1, so it is raised for that call and then put back to 7.
    EXPECT_EQ(game.clock_flag_value, 7);
    EXPECT_TRUE(game.called("event_flags_reset"));

    write_bytes(home_path(), orv::fixtures::Bytes(orv::fixtures::TownSaveLayout::kImageSize, 0));
    // Any valid companion would be recovered in place of the blank town. The empty suffix is the
    // town file itself and must stay, or the result would be 19 for no file and not 28.
    for (const auto& s : companion_suffixes())
        if (!s.empty()) fs::remove(home_path() + s);
    pc_reload_home_town_step(&step);
    EXPECT_EQ(step, 28);
    EXPECT_EQ(game.reload_word, -1);

    reset_save_layer();
    fs::remove(home_path());
    // Cleared so that the -1 below has to come from this call.
    game.reload_word = 0;
    pc_reload_home_town_step(&step);
    EXPECT_EQ(step, 19);
    EXPECT_EQ(game.reload_word, -1);
}

TEST_F(SaveRequests, CardQueriesWithoutACard) {
    int32_t player_no = -1;
    // Filled with 9 so that both entries are seen to be written.
    int32_t status[2] = {9, 9};
    game.player_no = 2;
    EXPECT_FALSE(pc_card_travel_status(&player_no, status));
    EXPECT_EQ(player_no, 2);
    EXPECT_EQ(status[0], 0);
    EXPECT_EQ(status[1], -3);
    EXPECT_TRUE(pc_card_visit_allowed(4));
    game.player_no = 4;
    EXPECT_TRUE(pc_card_travel_status(&player_no, status));
    EXPECT_EQ(status[1], 0);
    EXPECT_FALSE(pc_card_visit_allowed(4));
    EXPECT_TRUE(pc_card_visit_allowed(3));
    int32_t out = 5;
    EXPECT_EQ(pc_card_stub_clear_out(&out), 0);
    EXPECT_EQ(out, 0);
    EXPECT_EQ(pc_card_stub_one(), 1);
    uint8_t record[kPlayerRecordSize] = {};
    FakeGame::set_u32(record, kPlayerResetWord, 3);
    EXPECT_FALSE(pc_player_reset_word_clear(record));
    // The word is still 3: the 0x400 flag alone makes it count as clear, which is why a flagged
    // player gets no counted reset.
    FakeGame::set_u32(record, kPlayerFlags2348, 0x400);
    EXPECT_TRUE(pc_player_reset_word_clear(record));
}

} // namespace
