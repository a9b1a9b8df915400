/*
 * Tests a memory card kept as a folder of .tsi files, one file per save, along with the functions
 * that build and check the file names. The FolderCard fixture supplies a temporary folder, a
 * pinned clock and a log capture. A typical test puts files into that folder, initialises and
 * loads a card, calls it, and then compares the result codes with the bytes on disk and the
 * captured log lines. Some tests reload the folder to tell what reached the disk from what the
 * card held only in memory.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "card_test_util.h"
#include "console/card/card_tsi_folder.h"
#include "console/card/tsi_name.h"
#include "console/fs/file_access.h"
#include "fixtures/card_image.h"
#include "fixtures/save_image.h"
#include "support/test_paths.h"

namespace {

using namespace vantor::card;
using namespace card_test;
namespace fx = orv::fixtures;
namespace stdfs = std::filesystem;

TEST(TsiName, NamesAndCanonicalForms) {
    EXPECT_EQ(tsi_file_name("01", "QHWE", "Hollowmeresave_RIZA"), "01-QHWE-Hollowmeresave_RIZA.tsi");
    EXPECT_EQ(tsi_file_name("01", "QHWE", "a/b"), "01-QHWE-a_b.tsi");
    // Eight reserved characters and one control character each become an underscore, nine in all,
    // so the length is unchanged.
    EXPECT_EQ(tsi_file_name("01", "QHWE", "<>:\"\\|?*\x01"), "01-QHWE-_________.tsi");
    // Bytes of a multi-byte UTF-8 character pass through untouched.
    EXPECT_EQ(tsi_file_name("01", "QHWE", "\xC3\xA9t\xC3\xA9"), "01-QHWE-\xC3\xA9t\xC3\xA9.tsi");
    // Parts of the wrong length are refused with an empty result instead of being padded or cut.
    EXPECT_EQ(tsi_file_name("1", "QHWE", "a"), "");
    EXPECT_EQ(tsi_file_name("01", "QHW", "a"), "");
    EXPECT_EQ(tsi_file_name("01", "QHWE", std::string(33, 'a')), "");
    // The explicit length 3 keeps the embedded zero byte in the string; a plain literal would end
    // at "a" and be accepted.
    EXPECT_EQ(tsi_file_name("01", "QHWE", std::string("a\0b", 3)), "");
    // The longest accepted name: 2 + 1 + 4 + 1 + 32 + 4 = 44 characters.
    EXPECT_EQ(tsi_file_name("01", "QHWE", std::string(32, 'a')).size(), 44u);

    struct Case {
        const char* name;
        bool canonical;
    } cases[] = {
        {"01-QHWE-A.tsi", true}, {"01-QHWE-a_b.tsi", true},  {"1-QHWE-A.tsi", false},  {"01-QHWE-A.TSI", false},
        {"01-QHWE-.tsi", false}, {"01-QHWE-a:b.tsi", false}, {"01_QHWE-A.tsi", false},
    };
    // The rejected cases are a one-character first part, an upper-case extension, an empty save
    // name, a colon that should have been replaced, and an underscore in place of the first dash.
    for (const Case& c : cases) EXPECT_EQ(is_canonical_tsi_name(c.name), c.canonical) << c.name;
    EXPECT_TRUE(is_canonical_tsi_name("01-QHWE-" + std::string(32, 'a') + ".tsi"));
    EXPECT_FALSE(is_canonical_tsi_name("01-QHWE-" + std::string(33, 'a') + ".tsi"));

    // Exactly large enough: "01-QHWE-a_b.tsi" has 15 characters, plus the terminator. Note that
    // this function takes the four-character code first, the reverse of tsi_file_name.
    char buffer[16];
    EXPECT_EQ(card_format_tsi_name("QHWE", "01", "a/b", buffer, sizeof buffer), 16u);
    EXPECT_STREQ(buffer, "01-QHWE-a_b.tsi");
    // One byte too few still returns the needed size of 16, but leaves an empty string, not a
    // truncated name.
    EXPECT_EQ(card_format_tsi_name("QHWE", "01", "a/b", buffer, 15), 16u);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(card_format_tsi_name(nullptr, "01", "a", buffer, sizeof buffer), 0u);
    EXPECT_EQ(card_format_tsi_name("QHW", "01", "a", buffer, sizeof buffer), 0u);
}

class FolderCard : public ::testing::Test {
protected:
    orv::test::TempDir dir{"tsicard"};
    FixedCardTime clock;
    LayerLog log;
    // Initialised from dir, so it must stay declared after it.
    stdfs::path folder = dir / "Card A";

    void SetUp() override { stdfs::create_directories(folder); }
    void put(const std::string& file_name, const fx::Bytes& bytes) { write_all(folder / file_name, bytes); }
    // Initialises, loads and checks in that order. A failing ASSERT here returns only from this
    // helper; the calling test carries on.
    void ready(CardTsiFolder& card) {
        card.init("QHWE", "01");
        ASSERT_TRUE(card.load_image(folder));
        ASSERT_EQ(card.check(), kReady);
    }
    // Builds the path in the UTF-8 form in which the log messages quote it.
    std::string full(const std::string& file_name) { return vantor::fs::path_to_utf8(folder / file_name); }
};

TEST_F(FolderCard, LoadAcceptsOnlyFilesCarryingTheirOwnIdentity) {
    put("01-QHWE-A.tsi", fx::build_tsi_file("01", "QHWE", "A", 1));
    put("01-QHWE-B.tsi", fx::build_tsi_file("01", "QHWE", "A", 1)); // names another save
    // Same bytes as the first file, so where file names ignore case this merely rewrites that file
    // and the expected results hold.
    put("01-QHWE-A.TSI", fx::build_tsi_file("01", "QHWE", "A", 1));
    put("01-QHWE-A.dat", fx::build_tsi_file("01", "QHWE", "A", 1));
    put("1-QHWE-A.tsi", fx::build_tsi_file("01", "QHWE", "A", 1));
    // A directory is not a save even when its name is canonical, and it adds no log line.
    stdfs::create_directories(folder / "01-QHWE-D.tsi");
    CardTsiFolder card;
    ready(card);
    ASSERT_EQ(card.entries().size(), 1u);
    EXPECT_EQ(card.entries()[0].disk_name, "01-QHWE-A.tsi");
    EXPECT_EQ(card.entries()[0].head.block_count, 1);
    int32_t free_bytes = 0, free_entries = 0;
    card.get_free_space(free_bytes, free_entries);
    // 16728064 / 8192 = 2042 free blocks. With the single one-block save counted, an empty card
    // has 2043 blocks and 127 entries.
    EXPECT_EQ(free_bytes, 16728064);
    EXPECT_EQ(free_entries, 126);
    EXPECT_TRUE(log.has(VANTOR_LOG_DEBUG, "Ignoring TSI file whose filename does not match its CARD identity: '" +
                                              full("01-QHWE-B.tsi") + "'"));
    EXPECT_TRUE(
        log.has(VANTOR_LOG_DEBUG, "Ignoring TSI file with a noncanonical filename: '" + full("1-QHWE-A.tsi") + "'"));
    EXPECT_EQ(log.all().size(), 2u); // the other extensions are skipped silently
    EXPECT_TRUE(card.image_path().empty());
    // Starts at 1 so that the zero below proves the call wrote to it.
    uint64_t serial = 1;
    card.get_serial_number(serial);
    EXPECT_EQ(serial, 0u);

    // A town save image is such a file as it stands.
    fx::TownSaveSpec spec;
    put("01-QHWE-Hollowmeresave_RIZA.tsi", fx::build_town_save(spec));
    CardTsiFolder with_town;
    ready(with_town);
    FileHandle handle;
    ASSERT_EQ(with_town.open_file("Hollowmeresave_RIZA", handle), kReady);
    CardStatusRecord status;
    ASSERT_EQ(with_town.get_status_file(handle, status), kReady);
    EXPECT_EQ(status.length, 57u * 8192);
}

TEST_F(FolderCard, DamagedOrTooManyFilesFailTheLoad) {
    fx::Bytes odd = fx::build_tsi_file("01", "QHWE", "A", 1);
    // The file is now one byte short of the 64-byte head plus 8192 bytes that its block count
    // calls for.
    odd.pop_back();
    put("01-QHWE-A.tsi", odd);
    CardTsiFolder card;
    card.init("QHWE", "01");
    EXPECT_FALSE(card.load_image(folder));
    EXPECT_EQ(card.check(), kIoError);
    EXPECT_TRUE(log.has(VANTOR_LOG_WARNING, "Invalid TSI file size: '" + full("01-QHWE-A.tsi") + "'"));
    put("01-QHWE-A.tsi", fx::Bytes(30, 'x')); // shorter than a head: its name check reads nothing
    EXPECT_FALSE(card.load_image(folder));
    EXPECT_TRUE(log.has(VANTOR_LOG_WARNING, "Failed to read TSI file '" + full("01-QHWE-A.tsi") + "'"));
    fx::Bytes zero_blocks = fx::build_tsi_file("01", "QHWE", "A", 1);
    // Cut to the bare head, the size agrees with a block count of zero (64 + 0 * 8192), so the
    // load has to reject the zero itself.
    zero_blocks.resize(64);
    fx::put_be16(zero_blocks, 0x38, 0);
    put("01-QHWE-A.tsi", zero_blocks);
    EXPECT_FALSE(card.load_image(folder));
    EXPECT_EQ(card.check(), kIoError);
    // Clears the damaged file away so that the next failure comes from the number of saves alone.
    stdfs::remove(folder / "01-QHWE-A.tsi");

    // One more than the 127 entries a card can hold. This gives kBroken, unlike the kIoError of a
    // damaged file.
    for (int i = 0; i < 128; ++i) {
        std::string name = "s" + std::to_string(i);
        put("01-QHWE-" + name + ".tsi", fx::build_tsi_file("01", "QHWE", name, 1));
    }
    EXPECT_FALSE(card.load_image(folder));
    EXPECT_EQ(card.check(), kBroken);
    FileHandle handle;
    // After a failed load, operations return the card's failure state.
    EXPECT_EQ(card.create_file("x", 8192, handle), kBroken);

    EXPECT_FALSE(card.load_image(dir / "missing"));
    EXPECT_EQ(card.check(), kNoCard);
    EXPECT_EQ(card.probe(dir / "missing").result, kNoCard);
    // The probe judges the folder it is given, not the card's own state, which is kNoCard at this
    // point.
    EXPECT_EQ(card.probe(folder).size_mbit, 128);
}

TEST_F(FolderCard, CreateWriteReadRenameDelete) {
    CardTsiFolder card;
    ready(card);
    FileHandle handle;
    // The entry keeps the name "a/b" with its slash; only the file name on disk gets the
    // underscore.
    ASSERT_EQ(card.create_file("a/b", 16384, handle), kReady);
    EXPECT_EQ(handle.index, 0);
    std::vector<uint8_t> file = read_all(folder / "01-QHWE-a_b.tsi");
    // 64 bytes of head plus 2 * 8192 bytes of data.
    ASSERT_EQ(file.size(), 16448u);
    CardDirEntry head = load_dir_entry(file.data());
    EXPECT_EQ(head.block_count, 2);
    EXPECT_EQ(head.first_block, 5);
    EXPECT_EQ(head.permissions, 4);
    EXPECT_EQ(head.icon_speed, 1);
    EXPECT_EQ(head.image_offset, 0xFFFFFFFFu);
    EXPECT_EQ(head.comment_offset, 0xFFFFFFFFu);
    EXPECT_EQ(head.mod_time, static_cast<uint32_t>(kFixedCardTime));
    EXPECT_EQ(head.reserved_ff, 0);
    EXPECT_TRUE(std::all_of(file.begin() + 64, file.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(card.create_file("a/b", 8192, handle), kExist);
    EXPECT_EQ(card.create_file("a_b", 8192, handle), kExist); // canonical path taken
    // Sizes must be whole multiples of 8192.
    EXPECT_EQ(card.create_file("x", 8000, handle), kFatalError);
    EXPECT_EQ(card.create_file(std::string(33, 'x'), 8192, handle), kNameTooLong);
    // 2043 blocks would fill an empty card, but the two-block save above leaves only 2041.
    EXPECT_EQ(card.create_file("huge", 2043 * 8192, handle), kInsufficientSpace);

    ASSERT_EQ(card.open_file("a/b", handle), kReady);
    std::vector<uint8_t> data(100);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 3);
    // 100 bytes from 8150 cross the block boundary at 8192: 42 land in the first block and 58 in
    // the second.
    handle.position = 8150;
    ASSERT_EQ(card.write_file(handle, data.data(), 100), kReady);
    EXPECT_EQ(handle.position, 8150); // not advanced
    std::vector<uint8_t> back(100);
    ASSERT_EQ(card.read_file(handle, back.data(), 100), kReady);
    EXPECT_EQ(back, data);
    // File offset is head size plus position plus index. The byte is on disk already, before any
    // close or commit.
    EXPECT_EQ(read_all(folder / "01-QHWE-a_b.tsi")[64 + 8150 + 5], data[5]);
    handle.position = 16384;
    // A zero-length read exactly at the end is allowed; a single byte there is past the limit.
    EXPECT_EQ(card.read_file(handle, back.data(), 0), kReady);
    EXPECT_EQ(card.read_file(handle, back.data(), 1), kLimit);
    handle.position = -1;
    EXPECT_EQ(card.write_file(handle, back.data(), 1), kLimit);
    handle.position = 0;
    EXPECT_EQ(card.read_file(handle, back.data(), -5), kLimit);
    // Origin 2 counts back from the end: 16384 - 4 = 16380.
    card.seek_file(handle, 4, 2);
    EXPECT_EQ(handle.position, 16380);
    ASSERT_EQ(card.close_file(handle), kReady);
    EXPECT_EQ(card.read_file(handle, back.data(), 1), kNoCard);

    ASSERT_EQ(card.rename_file("a/b", "c"), kReady);
    EXPECT_FALSE(stdfs::exists(folder / "01-QHWE-a_b.tsi"));
    std::vector<uint8_t> renamed = read_all(folder / "01-QHWE-c.tsi");
    // The save name sits at byte 8 of the head, so a rename must rewrite the head as well as move
    // the file.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(renamed.data() + 8)), "c");
    EXPECT_EQ(renamed[64 + 8150 + 5], data[5]);
    EXPECT_EQ(card.rename_file("missing", "d"), kNoFile);
    ASSERT_EQ(card.create_file("d", 8192, handle), kReady);
    EXPECT_EQ(card.rename_file("c", "d"), kExist);

    // Reloading finds both; deleting keeps the other indexes and the slot is reused.
    CardTsiFolder again;
    ready(again);
    ASSERT_EQ(again.entries().size(), 2u);
    ASSERT_EQ(again.create_file("e", 8192, handle), kReady);
    // "c" and "d" took indexes 0 and 1 on loading, so the new save gets 2.
    EXPECT_EQ(handle.index, 2);
    ASSERT_EQ(again.entries()[0].disk_name, "01-QHWE-c.tsi"); // the listing is taken in name order
    // Deleting moves the file into the _deleted subfolder instead of erasing it.
    ASSERT_EQ(again.delete_file_index(0), kReady);
    EXPECT_TRUE(stdfs::exists(folder / "_deleted" / "01-QHWE-c.tsi"));
    EXPECT_FALSE(stdfs::exists(folder / "01-QHWE-c.tsi"));
    EXPECT_EQ(again.open_file_index(0, handle), kNoFile);
    CardStatusRecord status;
    ASSERT_EQ(again.get_status_index(1, status), kReady);
    EXPECT_STREQ(status.file_name, "d");
    ASSERT_EQ(again.get_status_index(2, status), kReady);
    EXPECT_STREQ(status.file_name, "e");
    ASSERT_EQ(again.create_file("f", 8192, handle), kReady);
    EXPECT_EQ(handle.index, 0);
    EXPECT_EQ(again.delete_file("nope"), kNoFile);
}

TEST_F(FolderCard, StatusWaitsForCommit) {
    put("01-QHWE-A.tsi", fx::build_tsi_file("01", "QHWE", "A", 1));
    CardTsiFolder card;
    ready(card);
    CardStatusRecord status;
    ASSERT_EQ(card.get_status_index(0, status), kReady);
    EXPECT_EQ(card.get_status_index(1, status), kNoFile);
    status.banner_format = 1;
    status.icon_address = 0;
    status.icon_formats = 1;
    ASSERT_EQ(card.set_status_index(0, status), kReady);
    CardStatusRecord changed;
    card.get_status_index(0, changed);
    // The test never sets data_offset; the card derives it from the address and formats set above.
    // The change is visible through the card at once, while the file read next still holds the old
    // head.
    EXPECT_EQ(changed.data_offset, 5120u);
    EXPECT_EQ(load_dir_entry(read_all(folder / "01-QHWE-A.tsi").data()).image_offset, 0xFFFFFFFFu);
    // Unloading without a commit discards the pending change, and the reload takes the head from
    // disk again.
    card.unload_image();
    ready(card);
    card.get_status_index(0, changed);
    EXPECT_EQ(changed.icon_address, 0xFFFFFFFFu); // the change was dropped
    ASSERT_EQ(card.set_status_index(0, status), kReady);
    ASSERT_EQ(card.commit(), kReady);
    CardDirEntry head = load_dir_entry(read_all(folder / "01-QHWE-A.tsi").data());
    EXPECT_EQ(head.image_offset, 0u);
    EXPECT_EQ(head.banner_flags, 1);
}

TEST_F(FolderCard, OccupiedCanonicalPathDisablesTheCard) {
    put("01-QHWE-A.tsi", fx::build_tsi_file("01", "QHWE", "A", 1));
    // The name says C but the head says B, so the load skips this file while it still occupies the
    // path that a save "C" would need.
    put("01-QHWE-C.tsi", fx::build_tsi_file("01", "QHWE", "B", 1));
    CardTsiFolder card;
    ready(card);
    FileHandle handle;
    // Creating over the mismatched file is just refused and the card stays usable. Opening it
    // below is what disables the card.
    EXPECT_EQ(card.create_file("C", 8192, handle), kExist);
    EXPECT_EQ(card.open_file("nothing", handle), kNoFile);
    EXPECT_EQ(card.open_file("", handle), kFatalError);
    EXPECT_EQ(card.open_file("C", handle), kIoError);
    EXPECT_TRUE(log.has(VANTOR_LOG_ERROR,
                        "TSI path '01-QHWE-C.tsi' is occupied by a file that does not match its CARD identity"));
    EXPECT_EQ(card.check(), kIoError);
    // Even the intact save "A" is refused until the folder is loaded again.
    EXPECT_EQ(card.open_file("A", handle), kIoError);
    // Loading recovers the card because it merely ignores the mismatched file.
    ASSERT_TRUE(card.load_image(folder));
    EXPECT_EQ(card.check(), kReady);
}

TEST_F(FolderCard, FormatKeepsSavesAndNeedsAFolder) {
    put("01-QHWE-A.tsi", fx::build_tsi_file("01", "QHWE", "A", 1));
    CardTsiFolder card;
    card.init("QHWE", "01");
    EXPECT_EQ(card.format(0, 128, 0), kIoError); // no folder bound yet
    stdfs::path fresh = dir / "USA" / "Card B";
    // The load fails since the folder does not exist, yet it binds the path. That is what lets
    // format create the folder, including its parent "USA".
    EXPECT_FALSE(card.load_image(fresh));
    ASSERT_EQ(card.format(1, 128, 1), kReady);
    EXPECT_TRUE(stdfs::is_directory(fresh));
    EXPECT_EQ(card.check(), kReady);
    uint16_t encoding = 0;
    card.get_encoding(encoding);
    EXPECT_EQ(encoding, 1);
    ASSERT_TRUE(card.load_image(folder));
    // Formatting a folder that holds saves leaves both the files and the loaded entries in place.
    ASSERT_EQ(card.format(0, 128, 0), kReady);
    EXPECT_EQ(card.entries().size(), 1u);
    EXPECT_TRUE(stdfs::exists(folder / "01-QHWE-A.tsi"));
}

TEST_F(FolderCard, FailedCommitDropsTheChange) {
    put("01-QHWE-A.tsi", fx::build_tsi_file("01", "QHWE", "A", 1));
    CardTsiFolder card;
    ready(card);
    CardStatusRecord status;
    card.get_status_index(0, status);
    status.icon_speeds = 9;
    card.set_status_index(0, status);
    // Removed behind the card's back while a change is pending, so the commit has no file to
    // update.
    stdfs::remove(folder / "01-QHWE-A.tsi");
    EXPECT_EQ(card.commit(), kIoError);
    EXPECT_EQ(card.check(), kIoError); // nothing to read back: the card gives up
}

} // namespace
