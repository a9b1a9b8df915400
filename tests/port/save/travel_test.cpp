/*
 * Plays the trip between towns against a fake game: Card B files are listed, one becomes the
 * destination, the home town is saved, the visited town goes live, and the way back does the same
 * in reverse. A trip needs its calls in order: CheckStation finds the destination,
 * SaveStation_NextLand saves the town being left and fills the travel record, and toNextLand swaps
 * the live town. Player number 4 stands for a visitor throughout, and the tests hold that a
 * visitor's saves go to the visited town's file and leave the home file unchanged. The fake's
 * time_value becomes the generation of the next save, which shows which file a save reached.
 */
#include "port/save/travel.h"

#include <cstring>

#include "game_fixture.h"
#include "port/save/save_requests.h"
#include "support/log_capture.h"

namespace {

namespace fs = std::filesystem;
namespace fixtures = orv::fixtures;
using namespace orv::test;
using namespace hmts::save;

// Starts each test at home, as the first resident, with the home town loaded and saving permitted.
// Without save_allowed the home save is refused and no trip can begin.
class Travel : public GameSaveTest {
protected:
    void SetUp() override {
        pc_keep_blocks_alloc();
        place_home(1);
        ASSERT_TRUE(pc_load_home_town());
        // A save request was accepted earlier in the session.
        home_state().save_allowed = true;
        game.player_no = 0;
        // The first player's record lies 0x20 bytes into the live town.
        game.player_record = game.live + 0x20;
    }
    uint8_t* player() { return game.live + 0x20; }
    // A town save whose two slots are both damaged.
    void place_damaged(const std::string& name) {
        auto image = fixtures::build_town_save(town(0x3074, "Broken", 1));
        // The slots are not sealed again, so both checksums fail and the embedded backup cannot
        // stand in for the main slot.
        image[fixtures::TownSaveLayout::kMain + 0x100] ^= 1;
        image[fixtures::TownSaveLayout::kBackup + 0x100] ^= 1;
        write_bytes(data("save/card_b/" + name), image);
    }
};

TEST_F(Travel, ListingCountsVisitableAndDamagedTownsAndSkipsTheCurrentOne) {
    place_card_b("QHW-a.tsi", 0x3052, "Ferncl");
    place_card_b("QHW-b.tsi", 0x3063, "Dunmere");
    place_damaged("QHW-c.tsi");
    place_card_b("QHW-d.tsi", 0x3041, "Mossby"); // a copy of the home town
    LogCapture log;
    // The return value counts visitable towns only, here a and b. The damaged c is listed as well,
    // which makes three entries, while the copy of the home town is left out of the list.
    EXPECT_EQ(pc_card_b_count_towns(), 2);
    EXPECT_TRUE(log.contains("[PC] Card B: 2 visitable town(s), 1 damaged"));
    EXPECT_TRUE(log.contains("[PC] Card B: skipping '" + data("save/card_b/QHW-d.tsi") + "' (current town)"));
    EXPECT_EQ(pc_card_b_listed_towns(), 3);

    const char* name = nullptr;
    uint8_t town_name[8];
    int32_t visitable = -1;
    ASSERT_TRUE(pc_card_b_town_entry(0, &name, town_name, &visitable));
    EXPECT_STREQ(name, "QHW-a.tsi");
    EXPECT_EQ(std::memcmp(town_name, "Ferncl", 6), 0);
    EXPECT_EQ(visitable, 1);
    // A damaged town keeps its place in the list with visitable 0, so entries must be checked
    // before one is offered as a destination.
    ASSERT_TRUE(pc_card_b_town_entry(2, &name, town_name, &visitable));
    EXPECT_EQ(visitable, 0);
    // Valid indexes run from 0 to 2; the one just past the end and a negative one are both
    // refused.
    EXPECT_FALSE(pc_card_b_town_entry(3, &name, town_name, &visitable));
    EXPECT_FALSE(pc_card_b_town_entry(-1, &name, town_name, &visitable));

    EXPECT_EQ(pc_card_b_select_destination(2), 0); // damaged
    EXPECT_EQ(pc_card_b_select_destination(1), 1);
    EXPECT_STREQ(pc_card_b_destination_path(), data("save/card_b/QHW-b.tsi").c_str());
    // Unlike the list of three, this count takes in all four files, the current town's copy too.
    EXPECT_EQ(pc_card_b_town_count(), 4);

    // A visitor gets no destinations, even with the same files on the card.
    game.player_no = 4;
    EXPECT_EQ(pc_card_b_count_towns(), 0);
}

TEST_F(Travel, SixtyFiveTownsFillTheListAtSixtyFour) {
    // All 65 files hold the same town with the same land id, so the list does not merge
    // duplicates; each file takes an entry until 64 are in.
    const auto image = fixtures::build_town_save(town(0x3052, "Ferncl", 1));
    for (int i = 0; i < 65; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "QHW-%02d.tsi", i);
        write_bytes(data(std::string("save/card_b/") + name), image);
    }
    LogCapture log;
    EXPECT_EQ(pc_card_b_count_towns(), 64);
    EXPECT_EQ(pc_card_b_listed_towns(), 64);
    EXPECT_TRUE(log.contains("[PC] Card B: town list full (64), ignoring '" + data("save/card_b/QHW-64.tsi") + "'"));
}

// The card is read again on each CheckStation, so files can be swapped between calls. The codes
// seen are 23 for an empty card, 9 when the current town is all there is, 17 for a town that
// cannot be visited, whether through a bad id or damage, and 1 when travel can go ahead.
TEST_F(Travel, StationChecks) {
    LogCapture log;
    int32_t out = -1;
    EXPECT_EQ(CheckStation(&out), 23);
    EXPECT_EQ(out, 1);
    EXPECT_TRUE(log.contains("[PC] CheckStation: no destination town on Card B"));

    place_card_b("QHW-home-copy.tsi", 0x3041, "Mossby");
    EXPECT_EQ(CheckStation(&out), 9);
    EXPECT_TRUE(log.contains("[PC] CheckStation: destination is the current town"));

    fs::remove(data("save/card_b/QHW-home-copy.tsi"));
    place_card_b("QHW-x.tsi", 0x2052, "Badland"); // not a town id
    EXPECT_EQ(CheckStation(&out), 17);
    place_card_b("QHW-x.tsi", 0x3052, "Ferncl");
    EXPECT_EQ(CheckStation(&out), 1);
    place_damaged("QHW-x.tsi");
    EXPECT_EQ(CheckStation(&out), 17);

    // The passport step answers 23 although a damaged file is on the card, where CheckStation
    // answers 17: it asks for a loaded destination.
    EXPECT_EQ(SaveStation_Passport(&out), 23);
    EXPECT_TRUE(log.contains("[PC] SaveStation_Passport: no destination town loaded; travel blocked"));
}

TEST_F(Travel, TheMoveOutChanceDecidesWhetherTheReadyVillagerFollows) {
    place_card_b("QHW-fern.tsi", 0x3052, "Ferncl", 20);
    // A draw r follows when int(r x 100) is below the chance; 100 follows without a draw.
    struct Case {
        int32_t chance;
        float draw;
        bool follows;
    };
    // The draws sit on either side of the limit: 0.09 gives 9, below 10, while 0.10 gives 10,
    // which is not.
    for (const Case c : {Case{10, 0.09f, true}, Case{10, 0.10f, false}, Case{50, 0.49f, true}, Case{50, 0.50f, false},
                         Case{100, 0.999f, true}}) {
        SCOPED_TRACE(testing::Message() << c.chance << "% draw " << c.draw);
        // The call log and the queued draw are replaced on every pass, so neither a call recorded
        // earlier nor a draw left unused at 100 % affects the next case. toNextLand is not called,
        // so each pass leaves from home again.
        game.calls.clear();
        game.randoms = {c.draw};
        host.move_out = c.chance;
        int32_t out = -1;
        ASSERT_EQ(CheckStation(&out), 1);
        ASSERT_EQ(SaveStation_NextLand(&out), 0);
        EXPECT_EQ(game.called("npc_pick_travel_companion"), c.follows);
    }
}

TEST_F(Travel, OutAndBack) {
    place_card_b("QHW-fern.tsi", 0x3052, "Ferncl", 20);
    const std::string fern = data("save/card_b/QHW-fern.tsi");
    // Recognisable values for the two player fields and the random word, so they can be traced
    // into the travel record and be missed in the saved home town.
    player()[kPlayerTravelByte] = 0x77;
    FakeGame::set_u32(player(), kPlayerResetWord, 0xABCD);
    game.mirror = 0x1357;
    host.verbose_on = true;
    game.randoms = {0.05f}; // below the 10 % move-out chance
    host.move_out = 10;

    int32_t out = -1;
    ASSERT_EQ(CheckStation(&out), 1);
    ASSERT_EQ(SaveStation_NextLand(&out), 0);
    // The out value tells the direction: 1 when leaving home and 0 when going back, matched by
    // start_cond 3 and 4.
    EXPECT_EQ(out, 1);
    EXPECT_EQ(home_state().start_cond, 3);
    EXPECT_TRUE(keep_save_valid());
    EXPECT_TRUE(game.called("npc_pick_travel_companion"));
    EXPECT_TRUE(game.called("house_snapshot_size " + std::to_string(game.player_no)))
        << "the house as the player left it";
    EXPECT_EQ(std::memcmp(game.station_town, "Mossby", 6), 0);
    // The travel record carries the player, the companion and the random word.
    const uint8_t* record = travel_record();
    EXPECT_EQ(record[kTravelPlayer + kPlayerTravelByte], 0x77);
    EXPECT_EQ(record[kTravelVillager], game.companion_marker);
    EXPECT_EQ(FakeGame::u16(record, kTravelRandomWord), 0x1357);
    // The span includes the checksum word itself, so a correctly sealed record sums to 0.
    EXPECT_EQ(game.common_block_checksum(record, kTravelChecksumSpan, 0), 0);
    // Here 0 means that a record is present; an absent one gives -1.
    EXPECT_EQ(pc_travel_record_present(), 0);
    // The home town was saved without the travelling player's two fields.
    {
        // The scope releases the loaded image before the trip goes on. The file holds zeros where
        // the travel record kept 0x77 and 0xABCD, so the player's two fields now travel only with
        // the record.
        Loaded home;
        ASSERT_EQ(pc_save_load_image(home_path().c_str(), &home.value), 0);
        EXPECT_EQ(reinterpret_cast<uint8_t*>(home.value.save)[0x20 + kPlayerTravelByte], 0);
        EXPECT_EQ(FakeGame::u32(reinterpret_cast<uint8_t*>(home.value.save), 0x20 + kPlayerResetWord), 0u);
    }

    LogCapture log;
    // Leaving home recorded house_snapshot_size. Clearing the log lets the later check that a
    // visitor leaves no house cover just what follows.
    game.calls.clear();
    toNextLand();
    EXPECT_TRUE(log.contains("[PC] Travel transition: from=0x3041 to=0x3052 start_cond=3"));
    EXPECT_EQ(live_land_id(), 0x3052);
    EXPECT_EQ(live_generation(), 20u);
    EXPECT_EQ(game.player_no, 4);
    // The live town now holds another town's residents, so the visitor's record is the one inside
    // the travel record and not a slot in the live town.
    EXPECT_EQ(game.player_record, travel_record() + kTravelPlayer);
    EXPECT_FALSE(keep_save_valid());
    for (const char* call : {"clear_town_runtime", "clock_clamp_rtc_year flag=1", "rtc_now", "clock_reset_flag",
                             "event_flags_reset", "event_manager_clear", "npc_visit_state_reset",
                             "npc_visit_list_reset", "quest_reset_current", "town_part_buffer_clear"})
        EXPECT_TRUE(game.called(call)) << call;
    EXPECT_EQ(FakeGame::u16(keep_block(kKeepMail), 2), 0x3052); // the visited town's letters

    // The visitor's background save goes to the card-B file, never home.
    const auto home_before = read_bytes(home_path());
    // Saves from here on carry generation 555, which cannot be confused with the 20 the file
    // started with.
    game.time_value = 555;
    EXPECT_EQ(mCD_SaveHome_bg(1, &out), 0);
    EXPECT_EQ(out, 1);
    EXPECT_EQ(generation_of(fern), 555u);
    EXPECT_EQ(read_bytes(home_path()), home_before);

    // Coming home.
    EXPECT_EQ(CheckStation(&out), 1);
    EXPECT_EQ(out, 0);
    game.time_value = 556;
    ASSERT_EQ(SaveStation_NextLand(&out), 0);
    EXPECT_EQ(out, 0);
    EXPECT_EQ(home_state().start_cond, 4);
    EXPECT_TRUE(game.called("npc_work_record_prepare_return"));
    EXPECT_FALSE(game.called("house_snapshot_size")) << "a visitor leaves no house behind";
    // Going home saved the visited town once more, and that pushed the 555 save into the first
    // backup.
    EXPECT_EQ(generation_of(fern + ".bak1"), 555u);
    EXPECT_EQ(read_bytes(home_path()), home_before);
    toNextLand();
    EXPECT_EQ(live_land_id(), 0x3041);
    EXPECT_EQ(FakeGame::u16(keep_block(kKeepMail), 2), 0x3041);

    // The game then restores the travelling player with a request of kind 4.
    game.calls.clear();
    int32_t result = -1;
    EXPECT_EQ(pc_card_save_step(1, 0, 4, &result), 0);
    EXPECT_EQ(result, 0);
    // The whole player record comes back from the travel record, since the home file was written
    // without the travelling player's two fields.
    EXPECT_EQ(std::memcmp(game.own_record, travel_record() + kTravelPlayer, kPlayerRecordSize), 0);
    for (const char* call : {"player_take_slot 1", "fieldmake_decode_town_blocks", "npc_work_record_settle",
                             "start_data_setup 1 3", "house_select_current"})
        EXPECT_TRUE(game.called(call)) << call;
}

// While visiting, the live town is the other town: a save request must never write it over
// the home town's file. It goes to the visited town's card-B file, as the background save does.
TEST_F(Travel, VisitorsSaveRequestNeverOverwritesTheHomeTown) {
    place_card_b("QHW-fern.tsi", 0x3052, "Ferncl", 20);
    const std::string fern = data("save/card_b/QHW-fern.tsi");
    int32_t out = -1;
    ASSERT_EQ(CheckStation(&out), 1);
    ASSERT_EQ(SaveStation_NextLand(&out), 0);
    toNextLand();
    ASSERT_EQ(game.player_no, 4);
    ASSERT_EQ(live_land_id(), 0x3052);
    // The home file is compared byte for byte, so even a rewrite with the same generation would be
    // noticed if it changed anything.
    const auto home_before = read_bytes(home_path());

    home_state().save_step = 0;
    game.time_value = 777;
    int32_t result = -1;
    EXPECT_EQ(pc_card_save_step(0, 0, 1, &result), 0);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(read_bytes(home_path()) == home_before);
    EXPECT_EQ(generation_of(fern), 777u);

    // Without a card-B path there is nowhere to save it: the request fails, home stays.
    LogCapture log;
    // The reset drops the card-B path. Permission and the visitor's number are set again
    // afterwards, so the refusal comes from the visited-town rule and not from a save that was not
    // allowed.
    pc_save_reset_state();
    home_state().save_allowed = true;
    game.player_no = 4;
    EXPECT_FALSE(pc_save_home_town());
    EXPECT_TRUE(read_bytes(home_path()) == home_before);
    EXPECT_TRUE(log.contains("[PC] TSI save: the live town is a visited town; the home town is not overwritten"));
}

TEST_F(Travel, LeavingHomeWhenTheHomeSaveFailsPutsThePlayerBack) {
    place_card_b("QHW-fern.tsi", 0x3052, "Ferncl");
    player()[kPlayerTravelByte] = 0x66;
    FakeGame::set_u32(player(), kPlayerResetWord, 0x1234);
    home_state().save_allowed = false; // the save is refused
    LogCapture log;
    int32_t out = -1;
    ASSERT_EQ(CheckStation(&out), 1);
    // On failure the two player fields, cleared for the home save, are put back and the kept save
    // is marked invalid. toNextLand then has nothing to switch to, and the home town stays live.
    EXPECT_EQ(SaveStation_NextLand(&out), 2);
    EXPECT_TRUE(log.contains("[PC] SaveStation_NextLand: failed to save home town"));
    EXPECT_EQ(player()[kPlayerTravelByte], 0x66);
    EXPECT_EQ(FakeGame::u32(player(), kPlayerResetWord), 0x1234u);
    EXPECT_FALSE(keep_save_valid());
    toNextLand();
    EXPECT_EQ(live_land_id(), 0x3041);
}

TEST_F(Travel, SelectedTownPresenceAndDestinationName) {
    place_card_b("QHW-a.tsi", 0x3052, "Ferncl");
    place_card_b("QHW-b.tsi", 0x3063, "Dunmere");
    EXPECT_FALSE(pc_card_b_has_selected_town());
    // Counting builds the list that select_destination indexes, so it has to come first.
    pc_card_b_count_towns();
    ASSERT_EQ(pc_card_b_select_destination(1), 1);
    // The second town is the destination: it is present although it is not the first.
    EXPECT_TRUE(pc_card_b_has_selected_town());
    char name[PC_SAVE_PATH_MAX];
    ASSERT_TRUE(pc_card_b_destination_name(name, sizeof name));
    // The name is the destination path without its extension.
    EXPECT_EQ(std::string(name), data("save/card_b/QHW-b"));
    char tiny[8];
    // A buffer that is too small makes the call fail instead of giving a shortened name.
    EXPECT_FALSE(pc_card_b_destination_name(tiny, sizeof tiny));
    // Presence is looked up on disk, so a destination stays selected yet stops being present once
    // its file is gone.
    fs::remove(data("save/card_b/QHW-b.tsi"));
    EXPECT_FALSE(pc_card_b_has_selected_town());
    pc_save_reset_state();
    EXPECT_FALSE(pc_card_b_destination_name(name, sizeof name));
}

TEST_F(Travel, TravelRecordPresenceDoesNotHingeOnItsChecksumWord) {
    EXPECT_EQ(pc_travel_record_present(), -1);
    // Content whose checksum word happens to be 0.
    travel_record()[kTravelPlayer] = 1;
    EXPECT_EQ(FakeGame::u16(travel_record(), 0), 0);
    EXPECT_EQ(pc_travel_record_present(), 0);
    EXPECT_EQ(pc_travel_record_clear(), 0);
    EXPECT_EQ(pc_travel_record_present(), -1);
}

// The visited town arrives with its whole save area, bytes after the 148,128-byte record
// included, and the visitor's save stores them back into its file.
TEST_F(Travel, TheVisitedTownArrivesAndIsSavedWithItsWholeSaveArea) {
    auto spec = town(0x3052, "Ferncl", 20);
    spec.slot_tail = true;
    const auto image = fixtures::build_town_save(spec);
    const std::string fern = data("save/card_b/QHW-fern.tsi");
    write_bytes(fern, image);
    // The tail is what lies between the end of the record and the end of the slot; the fixture
    // fills it because slot_tail is set.
    const size_t tail = fixtures::TownSaveLayout::kMain + kSaveSize;
    const uint32_t tail_size = kSlotSize - kSaveSize;

    int32_t out = -1;
    ASSERT_EQ(CheckStation(&out), 1);
    ASSERT_EQ(SaveStation_NextLand(&out), 0);
    toNextLand();
    ASSERT_EQ(live_land_id(), 0x3052);
    EXPECT_EQ(std::memcmp(game.live + kSaveSize, &image[tail], tail_size), 0);

    // Changes the last byte of the live save area, so a save that kept the file's old tail would
    // no longer match.
    game.live[kSlotSize - 1] ^= 0xFF;
    EXPECT_EQ(mCD_SaveHome_bg(1, &out), 0);
    const auto saved = read_bytes(fern);
    // Has to stop the test on a wrong size, because the comparisons below index up to the end of
    // the backup slot.
    ASSERT_EQ(saved.size(), fixtures::TownSaveLayout::kImageSize);
    for (size_t slot : {fixtures::TownSaveLayout::kMain, fixtures::TownSaveLayout::kBackup})
        EXPECT_EQ(std::memcmp(&saved[slot + kSaveSize], game.live + kSaveSize, tail_size), 0) << slot;
}

} // namespace
