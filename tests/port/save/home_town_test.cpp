/*
 * Runs loading and saving of the home town against real files in a temporary data folder and a
 * fake game. Apart from the first-start test, a test places town files, calls pc_load_home_town()
 * and then checks the live save, the kept blocks, home_state(), the log or the files left on disk.
 * The generation number given to each placed file shows afterwards which copy was loaded. State in
 * the save layer outlasts a load, so a test that goes on to an unrelated scenario calls
 * reset_save_layer() first.
 */
#include "port/save/home_town.h"

#include <cstring>

#include "game_fixture.h"
#include "port/save/save_requests.h"
#include "support/log_capture.h"

namespace {

namespace fs = std::filesystem;
using namespace orv::test;
using namespace hmts::save;

namespace fixtures = orv::fixtures;
using HomeTown = GameSaveTest;

// With no town file anywhere the load returns false but is not damage: home_state is 1,
// game.damage stays 0 and the card folder is created. The state drops to 0 only once the first
// save has been written.
TEST_F(HomeTown, FirstStartIsANewTownAndTheFirstAcceptedSaveCreatesIt) {
    pc_keep_blocks_alloc(); // at the game's boot
    EXPECT_FALSE(pc_load_home_town());
    EXPECT_EQ(home_state().home_state, 1);
    EXPECT_EQ(game.damage, 0);
    EXPECT_TRUE(game.called("common_block_header_reset"));
    EXPECT_TRUE(game.called("clear_title_marker"));
    EXPECT_TRUE(fs::is_directory(data("save/card_b")));

    // Without an accepted request nothing is written.
    game.make_town(0x3041, "Mossby");
    EXPECT_FALSE(pc_save_home_town());
    // The save step accepts the request by setting result to 0. Only after that does
    // mCD_SaveHome_bg write the file, while the direct save above was turned down. The order of
    // these calls is the point of the test.
    int32_t result = -1;
    EXPECT_EQ(pc_card_save_step(0, 0, 0, &result), 0);
    EXPECT_EQ(result, 0);
    int32_t out = -1;
    EXPECT_EQ(mCD_SaveHome_bg(0, &out), 0);
    EXPECT_EQ(out, 0);
    EXPECT_TRUE(pc_save_is_town_file(home_path().c_str()));
    // There was no earlier file to rotate, so the first save must not leave a backup.
    EXPECT_FALSE(fs::exists(home_path() + ".bak1"));
    EXPECT_EQ(home_state().home_state, 0);
    EXPECT_TRUE(home_state().home_loaded);
    EXPECT_EQ(game.live[kSaveSavedFlag], 1);
}

TEST_F(HomeTown, LoadsIntoTheLiveSaveAndTheKeptBlocks) {
    place_home(42);
    ASSERT_TRUE(pc_load_home_town());
    EXPECT_EQ(live_land_id(), 0x3041);
    EXPECT_EQ(live_generation(), 42u);
    // The load also has to bring the game's mirror into line with the random word of the save just
    // loaded.
    EXPECT_EQ(game.mirror, FakeGame::u16(game.live, kSaveRandomWord));
    EXPECT_EQ(FakeGame::u16(keep_block(kKeepMail), 2), 0x3041);

    // The buffer is 100 bytes longer than the block and filled with 0xEE. The read asks for the
    // full buffer size, and the first byte past the block must still be 0xEE, which shows that the
    // copy is cut to the block's own size.
    std::vector<uint8_t> buffer(kKeepOriginalSize + 100, 0xEE);
    EXPECT_TRUE(pc_keep_block_read(buffer.data(), static_cast<uint32_t>(buffer.size()), 3)); // 3 means 0
    EXPECT_EQ(std::memcmp(buffer.data(), keep_block(kKeepOriginal), kKeepOriginalSize), 0);
    EXPECT_EQ(buffer[kKeepOriginalSize], 0xEE);
    const uint8_t letter[4] = {1, 2, 3, 4};
    EXPECT_TRUE(pc_keep_block_write(letter, 4, kKeepDiary));
    EXPECT_EQ(std::memcmp(keep_block(kKeepDiary), letter, 4), 0);

    pc_keep_blocks_reset_all();
    EXPECT_EQ(keep_block(kKeepOriginal)[128], 0xD5);   // blank design
    EXPECT_EQ(keep_block(kKeepMail)[4], ' ');          // blank names
    // Letters start at offset 100 of the mail block, so this is the byte at +0x2E of the first
    // letter.
    EXPECT_EQ(keep_block(kKeepMail)[100 + 0x2E], 255); // emptied letter
}

// The earlier save lies directly in the save folder, not in card_a. Generations 5 and 4 must
// arrive at the new path as main file and .bak1 respectively, so the backup order survives the
// import.
TEST_F(HomeTown, EarlierSaveIsImportedWithItsCompanionsAndTheSourceStays) {
    place(data("save/Hollowmeresave_RIZA.tsi"), town(0x3041, "Mossby", 5));
    place(data("save/Hollowmeresave_RIZA.tsi.bak1"), town(0x3041, "Mossby", 4));
    // The capture has to exist before the load, because the import message is logged during it.
    LogCapture log;
    ASSERT_TRUE(pc_load_home_town());
    EXPECT_EQ(live_generation(), 5u);
    EXPECT_EQ(generation_of(home_path()), 5u);
    EXPECT_EQ(generation_of(home_path() + ".bak1"), 4u);
    EXPECT_TRUE(fs::exists(data("save/Hollowmeresave_RIZA.tsi")));
    EXPECT_TRUE(log.contains("[PC] Imported legacy save"));
}

// Three places are tried in turn, each with its own generation: the executable's folder (8), a
// prefixed file name in card_a (9) and another .tsi name in card_a (10).
TEST_F(HomeTown, FallbacksAfterTheMainPath) {
    place(dir.path().string() + "/exe/save/card_a/Hollowmeresave_RIZA.tsi", town(0x3041, "Mossby", 8));
    ASSERT_TRUE(pc_load_home_town());
    EXPECT_EQ(live_generation(), 8u);

    // Without the reset the layer would still hold the town from the previous step, and a loaded
    // town whose file is gone counts as disappeared, as the next test shows.
    reset_save_layer();
    fs::remove_all(data("save"));
    place(data("save/card_a/8Z-ERAR-Hollowmeresave_RIZA.tsi"), town(0x3041, "Mossby", 9));
    // Removes the generation 8 copy, so that it cannot satisfy this load in place of the prefixed
    // file.
    fs::remove_all(dir / "exe");
    ASSERT_TRUE(pc_load_home_town());
    EXPECT_EQ(live_generation(), 9u);

    reset_save_layer();
    fs::remove_all(data("save"));
    place(data("save/card_a/QHW-other.tsi"), town(0x3041, "Mossby", 10));
    ASSERT_TRUE(pc_load_home_town());
    EXPECT_EQ(live_generation(), 10u);
}

// The two failures are told apart: state 3 when a town loaded earlier is gone, state 2 when the
// file is there but unreadable. Neither may be taken for a first start, which would let a new town
// replace the old one.
TEST_F(HomeTown, AHomeTownThatDisappearsOrIsDamagedBlocksSaving) {
    place_home(1);
    ASSERT_TRUE(pc_load_home_town());
    fs::remove(home_path());
    EXPECT_FALSE(pc_load_home_town());
    EXPECT_EQ(home_state().home_state, 3);
    EXPECT_EQ(game.damage, 2);

    reset_save_layer();
    write_bytes(home_path(), fixtures::Bytes(fixtures::TownSaveLayout::kImageSize, 0));
    EXPECT_FALSE(pc_load_home_town());
    EXPECT_EQ(home_state().home_state, 2);
    int32_t result = -1;
    EXPECT_EQ(pc_card_save_step(0, 0, 1, &result), 0);
    EXPECT_EQ(result, kRequestRefused);
    // Forces the permission flag on to show that the damaged state alone still stops the save. The
    // file must keep its bytes exactly.
    home_state().save_allowed = true;
    EXPECT_FALSE(pc_save_home_town());
    EXPECT_EQ(read_bytes(home_path()), fixtures::Bytes(fixtures::TownSaveLayout::kImageSize, 0));
}

// A crash can leave a block of zeros where letters or designs were: a backup with the real
// letters is preferred; only when no undamaged copy exists is the block taken as blank.
TEST_F(HomeTown, AllZeroLettersOrDesignsFallBackToAnIntactBackup) {
    auto spec = town(0x3041, "Mossby", 3);
    auto zeroed = fixtures::build_town_save(spec);
    const auto layout = fixtures::town_save_layout(spec);
    // Only the design block is cleared; the rest of the generation 3 image stays as built. The
    // load must then pass over this newer file for the generation 2 backup.
    std::memset(&zeroed[layout.original], 0, fixtures::TownSaveLayout::kOriginalSize);
    write_bytes(home_path(), zeroed);
    place(home_path() + ".bak1", town(0x3041, "Mossby", 2));
    LogCapture log;
    ASSERT_TRUE(pc_load_home_town());
    EXPECT_EQ(live_generation(), 2u);
    EXPECT_TRUE(log.contains("[PC] TSI: recovered from '" + home_path() + ".bak1'"));

    // Same damaged file, now with no backup to turn to, so generation 3 loads and its designs
    // become blanks.
    reset_save_layer();
    fs::remove(home_path() + ".bak1");
    LogCapture log2;
    ASSERT_TRUE(pc_load_home_town());
    EXPECT_EQ(live_generation(), 3u);
    EXPECT_TRUE(log2.contains("[PC] TSI: initialized all-zero Tamsel design storage to TS blanks in memory"));
    const uint8_t* original = keep_block(kKeepOriginal);
    EXPECT_EQ(original[128], 0xD5);
    EXPECT_EQ(FakeGame::u16(original, 2), 0x3041);
    // The block filled with blanks must be complete in itself: it carries the town's land id at
    // offset 2 and gives 0 under the game's checksum function.
    EXPECT_EQ(game.common_block_checksum(original, kKeepOriginalSize, 0), 0);
}

// The live save area takes the whole slot, bytes after the 148,128-byte record included, from
// whichever copy loads: the file itself, a rotated backup, or the embedded backup slot. The
// live bytes that were there before (another town's) do not stay.
TEST_F(HomeTown, EveryCopyGivesTheLiveSaveTheWholeSlot) {
    struct Case {
        const char* name;
        const char* suffix;
        bool main_slot_damaged;
    };
    const Case cases[] = {
        {"the file", "", false}, {"a rotated backup", ".bak1", false}, {"the embedded backup slot", "", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh layer and an empty save folder, so a file from the case
        // before cannot be the one that loads. In the .bak1 case no main file exists at all.
        reset_save_layer();
        fs::remove_all(data("save"));
        auto spec = town(0x3041, "Mossby", 5);
        spec.slot_tail = true;
        auto image = fixtures::build_town_save(spec);
        // Flipping one bit inside the main slot is enough to make it fail, which leaves the
        // embedded backup slot as the source.
        if (c.main_slot_damaged) image[fixtures::TownSaveLayout::kMain + 0x100] ^= 1;
        write_bytes(home_path() + c.suffix, image);
        // Stands for another town's leftovers: a loader that copied only the record would leave
        // 0xEE after it.
        std::memset(game.live, 0xEE, kSlotSize);

        ASSERT_TRUE(pc_load_home_town());
        // The expected tail is read from the backup slot in all three cases. That works only while
        // the fixture writes the same tail into both slots.
        const size_t tail = fixtures::TownSaveLayout::kBackup + kSaveSize;
        EXPECT_EQ(std::memcmp(game.live + kSaveSize, &image[tail], kSlotSize - kSaveSize), 0);
        EXPECT_EQ(live_generation(), 5u);
    }
}

} // namespace
