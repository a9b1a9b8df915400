/*
 * Drives the channel-based card calls from storage mode and CARDInit through to the bytes left on
 * disk. The slots behind these calls are state shared by the whole process, so the fixture resets
 * them around each test and points the layer configuration at a temporary directory. The order
 * matters: storage mode, configuration directory and game code have to stand before CARDInit,
 * because together they decide which card is made and where. Results are then checked from several
 * sides: the return value, the captured log, the callbacks gathered in g_calls, and a separate
 * reader or a direct read of the image file.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "card_test_util.h"
#include "console/card/card_console_calls.h"
#include "console/card/card_interface.h"
#include "console/card/card_raw_file.h"
#include "console/card/outside_cards.h"
#include "console/config/layer_config.h"
#include "console/fs/file_access.h"
#include "fixtures/card_image.h"
#include "support/test_paths.h"

namespace {

using namespace vantor::card;
using namespace card_test;
namespace fx = orv::fixtures;
namespace stdfs = std::filesystem;

// Has to be a global, because the callback is a plain function and has nowhere to carry a pointer
// to the test. SetUp empties it, so each CardCalls test counts from zero.
std::vector<std::pair<int32_t, int32_t>> g_calls;
void record(int32_t channel, int32_t result) { g_calls.emplace_back(channel, result); }

// Resets the interface both before and after each test, so that neither a failed test nor an
// earlier suite leaves a card in a slot. TearDown also takes back the two globals that SetUp
// changed.
class CardCalls : public ::testing::Test {
protected:
    orv::test::TempDir dir{"cardcalls"};
    FixedCardTime clock;
    LayerLog log;
    // The layer configuration holds the raw pointer from base.c_str(), so this string must not be
    // changed or destroyed while the configuration points at it. TearDown nulls the pointer before
    // the members go away.
    std::string base = vantor::fs::path_to_utf8(dir.path());

    void SetUp() override {
        reset_card_interface();
        g_calls.clear();
        vantor::layer_config().configDirectory = base.c_str();
        // Copies the four letters without a terminator; the last one, E, is what puts USA into the
        // paths below.
        std::memcpy(vantor::current_game_code, "QHWE", 4);
    }
    void TearDown() override {
        reset_card_interface();
        vantor::layer_config().configDirectory = nullptr;
        std::memset(vantor::current_game_code, 0, 4);
    }
    stdfs::path card_a() const { return dir.path() / "MemoryCardA.USA.raw"; }
};

// The fourth letter of the game code picks the region: J gives JAP, P gives EUR, and E and K both
// give USA. A code that is not exactly four characters long gives an empty path, as does an empty
// base directory.
TEST(CardSlotPaths, RegionsAndKinds) {
    struct Case {
        const char* code;
        int32_t kind, slot;
        const char* path;
    } cases[] = {
        {"QHWE", kCardKindRaw, 0, "/b/MemoryCardA.USA.raw"},
        {"QHWJ", kCardKindRaw, 0, "/b/MemoryCardA.JAP.raw"},
        {"QHWP", kCardKindRaw, 1, "/b/MemoryCardB.EUR.raw"},
        {"QHWK", kCardKindRaw, 0, "/b/MemoryCardA.USA.raw"},
        {"QHWE", kCardKindFolder, 0, "/b/USA/Card A"},
        {"QHWP", kCardKindFolder, 1, "/b/EUR/Card B"},
        {"QHW", kCardKindRaw, 0, ""},
        {"QHWEX", kCardKindFolder, 0, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(slot_path("/b", c.code, c.kind, c.slot), stdfs::path(c.path)) << c.code;
    EXPECT_EQ(slot_path("", "QHWE", kCardKindRaw, 0), stdfs::path());
}

// Follows a raw card through its first creation, a repeated CARDInit, a reload, and a restart that
// finds the image already there.
TEST_F(CardCalls, RawModeInitCreatesCardA) {
    card_set_storage_mode(kCardStorageRaw);
    EXPECT_EQ(card_get_storage_mode(), kCardKindRaw);
    // Choosing a storage mode does not fill the slots; that waits for CARDInit.
    EXPECT_EQ(card_get_slot_kind(0), kCardKindNone);
    CARDInit("QHWE", "01");
    ASSERT_FALSE(log.all().empty());
    const LogLine& first = log.all().front();
    EXPECT_EQ(first.level, VANTOR_LOG_INFO);
    EXPECT_EQ(first.text.rfind("CARD API Initialized BUILT <", 0), 0u) << first.text;
    // The build stamp changes with every build, so just its length is compared. The placeholder
    // inside the brackets has the 20 characters of a real date and time.
    EXPECT_EQ(first.text.size(), std::string("CARD API Initialized BUILT <Mmm dd yyyy hh:mm:ss>").size());
    ASSERT_TRUE(stdfs::exists(card_a()));
    // 128 Mbit divided by 8 is 16 MiB, which is 2048 blocks of 8192 bytes.
    EXPECT_EQ(stdfs::file_size(card_a()), 16u * 1024 * 1024);
    // CARDInit makes a card for slot 0 alone. Slot 1 stays empty, which is why channel 1 answers
    // kNoCard below, while a channel that does not exist is a fatal error.
    EXPECT_FALSE(stdfs::exists(dir.path() / "MemoryCardB.USA.raw"));
    EXPECT_EQ(card_check(0), kReady);
    EXPECT_EQ(card_check(1), kNoCard);
    EXPECT_EQ(card_probe(0), 1);
    EXPECT_EQ(card_probe(1), 0);
    int32_t size = 0, sector = 0;
    EXPECT_EQ(card_probe_ex(0, &size, &sector), kReady);
    EXPECT_EQ(size, 128);
    EXPECT_EQ(sector, 8192);
    EXPECT_EQ(card_get_slot_kind(0), kCardKindRaw);
    int32_t free_bytes = 0, free_entries = 0;
    EXPECT_EQ(card_free_blocks(0, &free_bytes, &free_entries), kReady);
    // 2048 blocks less the 5 system blocks (header, two directories, two block maps) leave 2043
    // for files.
    EXPECT_EQ(free_bytes, 2043 * 8192);
    EXPECT_EQ(free_entries, 127);
    int32_t sector_size = 0;
    EXPECT_EQ(card_get_sector_size(0, &sector_size), kReady);
    EXPECT_EQ(sector_size, 8192);
    EXPECT_EQ(card_get_sector_size(1, &sector_size), kNoCard);

    // A second CARDInit changes nothing and says nothing; a reload reads the card again.
    log.clear();
    // The log was emptied just before, so a line written by this second call would show up in the
    // next check.
    CARDInit("QHWE", "01");
    EXPECT_TRUE(log.all().empty());
    EXPECT_TRUE(card_reload(0));
    EXPECT_FALSE(card_reload(1));
    EXPECT_FALSE(card_reload(2));
    EXPECT_EQ(card_mount(0, nullptr, nullptr), kReady);
    // Answers kNoCard although a card is present, and takes nothing away: the mount and check that
    // follow still succeed on the same slot.
    EXPECT_EQ(card_unmount(0), kNoCard);
    EXPECT_EQ(card_get_current_mode(0), kNoCard);
    EXPECT_EQ(card_mount_async(0, nullptr, nullptr, record), kReady);
    EXPECT_EQ(card_check_async(0, record), kReady);
    // One entry for each asynchronous call, in call order. Nothing waits between the calls and
    // this comparison, so the callbacks must have run by the time the calls return.
    EXPECT_EQ(g_calls, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {0, 0}}));

    // An existing card is loaded, not created, the next time.
    reset_card_interface();
    // The mode and the directory are set again after the reset, so that this CARDInit looks for
    // the same file as the first one did.
    card_set_storage_mode(kCardStorageRaw);
    vantor::layer_config().configDirectory = base.c_str();
    log.clear();
    CARDInit("QHWE", "01");
    EXPECT_TRUE(log.has(VANTOR_LOG_INFO, "Loaded TS Card Image: " + vantor::fs::path_to_utf8(card_a())));
}

// Runs one file through its life by the lower-case calls, with a refusal and its log line beside
// most successes, then repeats the basic steps through the upper-case names.
TEST_F(CardCalls, FileCallsRoundTrip) {
    card_set_storage_mode(kCardStorageRaw);
    CARDInit("QHWE", "01");
    CardFileHandle file{};
    ASSERT_EQ(card_create(0, "save", 8192, &file), kReady);
    EXPECT_EQ(file.channel, 0);
    EXPECT_EQ(file.index, 0);
    EXPECT_EQ(card_create(0, "save", 8192, &file), kExist);
    EXPECT_TRUE(log.has(VANTOR_LOG_ERROR, "Failed to create file: save"));

    std::vector<uint8_t> data(8192);
    // The xor makes each byte depend on its offset, repeating every 256 bytes, so data read from
    // offset 0 instead of 50 would not match.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i ^ 0x5A);
    ASSERT_EQ(card_write(&file, data.data(), 8192, 0), kReady);
    std::vector<uint8_t> image = read_all(card_a());
    // Blocks 0 to 4 belong to the system, so the first file of a new card starts at block 5, byte
    // 40960. Reading the image directly shows that the write reached the disk without any further
    // call.
    EXPECT_TRUE(std::equal(data.begin(), data.end(), image.begin() + 5 * 8192));
    // Offset 1 plus 8192 bytes ends at 8193, one byte past the file's single block.
    EXPECT_EQ(card_write(&file, data.data(), 8192, 1), kLimit);
    EXPECT_TRUE(log.has(VANTOR_LOG_ERROR, "Failed to write 8192 bytes to card"));
    EXPECT_EQ(file.position, 0);

    CardFileHandle opened{};
    ASSERT_EQ(card_open(0, "save", &opened), kReady);
    std::vector<uint8_t> back(100);
    ASSERT_EQ(card_read(&opened, back.data(), 100, 50), kReady);
    EXPECT_TRUE(std::equal(back.begin(), back.end(), data.begin() + 50));
    // 8150 plus 100 is 8250, past the end at 8192. A read beyond the end answers kNoFile where the
    // write above answered kLimit, and the failure is passed to the callback too.
    EXPECT_EQ(card_read_async(&opened, back.data(), 100, 8150, record), kNoFile);
    EXPECT_TRUE(log.has(VANTOR_LOG_ERROR, "Failed to read 100 bytes from card"));
    EXPECT_EQ(card_close(&opened), kReady);
    EXPECT_EQ(card_open(0, "nothing", &opened), kNoFile);
    EXPECT_TRUE(log.has(VANTOR_LOG_ERROR, "Failed to open file: nothing"));
    EXPECT_EQ(card_fast_open(0, 9, &opened), kNoFile);
    EXPECT_TRUE(log.has(VANTOR_LOG_ERROR, "Failed to open file at idx: 9"));
    ASSERT_EQ(card_fast_open(0, 0, &opened), kReady);

    CardStatusRecord status{};
    ASSERT_EQ(card_get_status(0, 0, &status), kReady);
    EXPECT_EQ(std::string(status.file_name), "save");
    status.icon_speeds = 5;
    ASSERT_EQ(card_set_status_async(0, 0, &status, record), kReady);
    EXPECT_EQ(card_get_status(0, 3, &status), kNoFile);
    EXPECT_TRUE(log.has(VANTOR_LOG_ERROR, "Failed to get status of file at idx: 3"));
    EXPECT_EQ(card_set_status(0, 3, &status), kNoFile);
    ASSERT_EQ(card_rename(0, "save", "renamed"), kReady);
    ASSERT_EQ(card_delete_async(0, "renamed", record), kReady);
    EXPECT_EQ(card_delete(0, "renamed"), kNoFile);
    EXPECT_TRUE(log.has(VANTOR_LOG_ERROR, "Failed to delete file: renamed"));
    // Index 500 lies outside the 127 directory entries, and is answered like an unused entry.
    EXPECT_EQ(card_fast_delete(0, 500), kNoFile);
    EXPECT_TRUE(log.has(VANTOR_LOG_ERROR, "Failed to delete file at idx: 500"));

    // Everything reached the image file.
    CardRawFile reader;
    // A separate object reads the file itself, so changes held just in the interface's memory
    // would be missed here. The full free counts show that the deletion gave back both the entry
    // and the block.
    reader.init("QHWE", "01");
    ASSERT_TRUE(reader.load_image(card_a()));
    EXPECT_EQ(reader.directory().unused_count(), 127);
    EXPECT_EQ(reader.block_map().free_count(), 2043);
    // The failed read, the status change and the deletion were asynchronous; the synchronous calls
    // in between left no entry.
    EXPECT_EQ(g_calls, (std::vector<std::pair<int32_t, int32_t>>{{0, kNoFile}, {0, 0}, {0, 0}}));

    uint64_t serial = 0;
    EXPECT_EQ(card_get_serial_number(0, &serial), kReady);
    EXPECT_NE(serial, 0u);
    // Starts at 9 so that the expected 0 must have been written by the call.
    uint16_t encoding = 9;
    EXPECT_EQ(card_get_encoding(0, &encoding), kReady);
    EXPECT_EQ(encoding, 0);
    // Comes after the comparison of g_calls because it adds an entry of its own. It also empties
    // the card for the calls below.
    EXPECT_EQ(card_format_async(0, record), kReady);

    // The console's own names reach the same calls.
    EXPECT_EQ(CARDMount(0, nullptr, nullptr), kReady);
    EXPECT_EQ(CARDUnmount(0), kNoCard);
    // Channel 2 does not exist, hence a fatal error and not the kNoCard of an empty slot.
    EXPECT_EQ(CARDCheck(2), kFatalError);
    ASSERT_EQ(CARDCreate(0, "named", 8192, &file), kReady);
    ASSERT_EQ(CARDWrite(&file, data.data(), 16, 0), kReady);
    ASSERT_EQ(CARDOpen(0, "named", &opened), kReady);
    ASSERT_EQ(CARDRead(&opened, back.data(), 16, 0), kReady);
    EXPECT_TRUE(std::equal(back.begin(), back.begin() + 16, data.begin()));
    EXPECT_EQ(CARDClose(&opened), kReady);
}

// Channels other than 0 and 1 are refused with kFatalError by every call in the list, whether the
// channel comes as an argument or inside a file handle. The second half covers the stubbed calls
// and the fast mode flag.
TEST_F(CardCalls, BadChannelsAndStubs) {
    card_set_storage_mode(kCardStorageRaw);
    CARDInit("QHWE", "01");
    // The handle carries channel 7, so the calls that take no channel argument are refused as
    // well.
    CardFileHandle file{7, 0, 0};
    int32_t out = 0;
    const int32_t results[] = {
        card_check(2),
        card_check(-1),
        card_format(7),
        card_open(-1, "a", &file),
        card_probe(5),
        card_mount(2, nullptr, nullptr),
        card_unmount(-3),
        card_free_blocks(2, &out, &out),
        card_close(&file),
        card_create_async(2, "a", 8192, &file, record),
        card_rename_async(9, "a", "b", record),
        card_fast_delete_async(-1, 0, record),
        card_get_current_mode(4),
        CARDGetMemSize(2, nullptr),
        __CARDGetStatusEx(2, 0, nullptr),
        CARDGetXferredBytes(3),
    };
    for (int32_t result : results) EXPECT_EQ(result, kFatalError);
    EXPECT_TRUE(g_calls.empty()); // the asynchronous forms do not call back for a bad channel
    // Unlike the asynchronous calls in the list, this one does report the bad channel to its
    // callback, with the handle's 7 as the channel.
    EXPECT_EQ(card_write_async(&file, &out, 4, 0, record), kFatalError);
    EXPECT_EQ(g_calls, (std::vector<std::pair<int32_t, int32_t>>{{7, kFatalError}}));

    // A stub answers kReady even with a null output pointer, and leaves a debug line as the trace
    // of having been called.
    EXPECT_EQ(CARDGetMemSize(0, nullptr), kReady);
    EXPECT_TRUE(log.has(VANTOR_LOG_DEBUG, "CARDGetMemSize is stubbed."));
    // Slot 1 holds no card and the answer is still kReady. The callback is not run: g_calls keeps
    // its single entry.
    EXPECT_EQ(CARDSetAttributesAsync(1, 0, 0, record), kReady);
    EXPECT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(CARDGetXferredBytes(1), kNoCard); // the image test applies to this one
    EXPECT_EQ(CARDGetXferredBytes(0), kReady);
    card_set_codes(5, "XXXX", "99"); // ignored
    // The setter returns the previous value, so the pair of calls reads 0 and then 1 and leaves
    // the mode at 0.
    EXPECT_EQ(card_set_fast_mode(1), 0);
    EXPECT_EQ(card_set_fast_mode(0), 1);
    EXPECT_EQ(card_get_fast_mode(), 0);
}

// In folder mode a card is a directory per region and slot, and each game file is a file of its
// own inside it.
TEST_F(CardCalls, FolderModePaths) {
    card_set_storage_mode(kCardStorageFolders);
    CARDInit("QHWE", "01");
    EXPECT_TRUE(stdfs::is_directory(dir.path() / "USA" / "Card A"));
    EXPECT_FALSE(stdfs::exists(dir.path() / "USA" / "Card B"));
    EXPECT_EQ(slot_card_path(1), dir.path() / "USA" / "Card B");
    EXPECT_EQ(card_check(0), kReady);
    EXPECT_EQ(card_check(1), kNoCard);
    // The slot has a kind although its folder does not exist; whether a card is present is
    // answered by card_check.
    EXPECT_EQ(card_get_slot_kind(1), kCardKindFolder);
    CardFileHandle file{};
    ASSERT_EQ(card_create(0, "Hollowmeresave_RIZA", 8192, &file), kReady);
    // The host file name joins maker code, game code and card file name with hyphens.
    EXPECT_TRUE(stdfs::exists(dir.path() / "USA" / "Card A" / "01-QHWE-Hollowmeresave_RIZA.tsi"));
    char buffer[256];
    // The kind is taken from the argument and not from the current mode, so a raw path can be
    // asked for in folder mode. The returned length counts the terminator.
    uint64_t length = card_get_slot_path("QHWE", kCardKindRaw, 0, buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer), vantor::fs::path_to_utf8(card_a()));
    EXPECT_EQ(length, std::string(buffer).size() + 1);
}

TEST_F(CardCalls, SlotPathQuery) {
    vantor::layer_config().configDirectory = "/tmp";
    char buffer[4] = {'x', 'x', 'x', 'x'};
    // The path has 24 characters, plus the terminator 25. A buffer of 4 is too small: it receives
    // an empty string and no cut-off path, and the result still gives the size needed.
    EXPECT_EQ(card_get_slot_path("QHWE", kCardKindRaw, 0, buffer, sizeof buffer), 25u);
    EXPECT_EQ(buffer[0], '\0');
    char big[64];
    EXPECT_EQ(card_get_slot_path("QHWE", kCardKindRaw, 0, big, sizeof big), 25u);
    EXPECT_STREQ(big, "/tmp/MemoryCardA.USA.raw");
    // Zero stands for a question without an answer: an unknown kind, a slot past 1, or a code that
    // is too short.
    EXPECT_EQ(card_get_slot_path("QHWE", 3, 0, big, sizeof big), 0u);
    EXPECT_EQ(card_get_slot_path("QHWE", kCardKindRaw, 2, big, sizeof big), 0u);
    EXPECT_EQ(card_get_slot_path("QHW", kCardKindRaw, 0, big, sizeof big), 0u);
    EXPECT_EQ(card_get_slot_path("QHWP", kCardKindFolder, 1, big, sizeof big), 16u);
    EXPECT_STREQ(big, "/tmp/EUR/Card B");
}

// A base path may be set for slot 0, slot 1 or, with 2, both, as long as CARDInit has not run.
TEST_F(CardCalls, BasePathBeforeInit) {
    card_set_storage_mode(kCardStorageRaw);
    // The file name is dropped and just its folder is kept; the slot's own name is then added
    // back, so the result looks like the input. Slot 1 was not addressed and keeps an empty path.
    CARDSetBasePath("saves/MemoryCardA.USA.raw", 0);
    EXPECT_EQ(slot_card_path(0), stdfs::path("saves/MemoryCardA.USA.raw"));
    EXPECT_TRUE(log.has(VANTOR_LOG_WARNING, "Path supplied a filename, discarding. New Path: saves"));
    EXPECT_TRUE(slot_card_path(1).empty());
    log.clear();
    CARDSetBasePath("saves/", 2);
    EXPECT_EQ(slot_card_path(0), stdfs::path("saves/MemoryCardA.USA.raw"));
    EXPECT_EQ(slot_card_path(1), stdfs::path("saves/MemoryCardB.USA.raw"));
    EXPECT_TRUE(log.all().empty());

    // A base path set before CARDInit is where the card is created.
    std::string other = base + "/other";
    stdfs::create_directories(other);
    CARDSetBasePath(other.c_str(), 2);
    CARDInit("QHWE", "01");
    EXPECT_TRUE(stdfs::exists(stdfs::path(other) / "MemoryCardA.USA.raw"));
    EXPECT_EQ(card_check(0), kReady);
    vantor::set_log_sink(nullptr); // fatal lines then go to standard error
    // A death test runs its statement in a child process, so the abort does not end this test and
    // the second check can follow.
    EXPECT_DEATH(CARDSetBasePath("x", 0), "CARDSetBasePath\\(\\) called after CARDInit\\(\\)!");
    EXPECT_DEATH(CARDDetectOutside(0), "CARDDetectOutside\\(\\) called after CARDInit\\(\\)!");
}

// When the path cannot be examined, the slot counts as empty: a warning is logged and the calls
// answer kNoCard, format included.
TEST_F(CardCalls, UninspectablePathsAreNoCard) {
    card_set_storage_mode(kCardStorageRaw);
    // A file-name component longer than the system allows: every query fails.
    std::string too_long = base + "/" + std::string(300, 'n') + "/";
    CARDSetBasePath(too_long.c_str(), 2);
    CARDInit("QHWE", "01");
    std::string card = vantor::fs::path_to_utf8(slot_card_path(0));
    bool warned = false;
    // Compares just the start of the line, since what follows the path is not fixed by this test.
    for (const LogLine& line : log.all())
        warned |= line.level == VANTOR_LOG_WARNING &&
                  line.text.rfind("Failed to inspect TS Card path '" + card + "'", 0) == 0;
    EXPECT_TRUE(warned);
    EXPECT_EQ(card_check(0), kNoCard);
    EXPECT_EQ(card_format(0), kNoCard);
    CardFileHandle file{};
    EXPECT_EQ(card_create(0, "x", 8192, &file), kNoCard);
    EXPECT_EQ(card_probe(0), 0);
}

TEST_F(CardCalls, DetectOutsideCards) {
    std::string user = base + "/Outside";
    // Replaces the lookup of the user folder, so that the test does not depend on what is
    // installed on the machine.
    set_outside_user_folder_provider([user] { return std::optional<std::string>(user); });
    stdfs::create_directories(user + "/TS");
    // One byte is enough, because detection goes by the file's place and name and does not load
    // it.
    card_test::write_all(user + "/TS/MemoryCardB.USA.raw", {0});
    card_set_storage_mode(kCardStorageRaw);
    CARDDetectOutside(1);
    EXPECT_TRUE(log.has(VANTOR_LOG_INFO, "Detected Outside Card at: " + user + "/TS/MemoryCardB.USA.raw"));
    EXPECT_EQ(slot_card_path(1), stdfs::path(user + "/TS/MemoryCardB.USA.raw"));
    CARDDetectOutside(0);
    EXPECT_TRUE(log.has(VANTOR_LOG_ERROR, "Failed to detect Outside Card!"));
    log.clear();
    CARDDetectOutside(2);
    // With 2 both slots are searched and one hit counts as success. Slot 0 found nothing, so its
    // place in the text is empty and two spaces stand before "and".
    EXPECT_TRUE(log.has(VANTOR_LOG_INFO, "Detected Outside Card at:  and " + user + "/TS/MemoryCardB.USA.raw"));
    EXPECT_TRUE(slot_card_path(0).empty());
    // No disc: no region, nothing found.
    std::memset(vantor::current_game_code, 0, 4);
    log.clear();
    CARDDetectOutside(2);
    EXPECT_TRUE(log.has(VANTOR_LOG_ERROR, "Failed to detect Outside Card!"));
    // A failed search also clears the path that the earlier search had given this slot.
    EXPECT_TRUE(slot_card_path(1).empty());
    // TearDown does not mention the provider, so the test removes its own.
    set_outside_user_folder_provider(nullptr);
}

// These calls take the path of an image and need neither CARDInit nor a slot.
TEST_F(CardCalls, ImageOperationsByPath) {
    std::string path = base + "/image.raw";
    fx::Bytes tsi = fx::build_tsi_file("01", "QHWE", "Hollowmeresave_RIZA", 2, 6);
    EXPECT_FALSE(card_image_import_file(nullptr, tsi.data(), tsi.size(), false));
    ASSERT_TRUE(card_image_import_file(path.c_str(), tsi.data(), tsi.size(), false)); // creates the card
    EXPECT_EQ(stdfs::file_size(path), 16u * 1024 * 1024);
    // A file of another game code fits on the same card; the listing for QHWE below must leave it
    // out.
    fx::Bytes other = fx::build_tsi_file("01", "QHWJ", "japan", 1, 1);
    ASSERT_TRUE(card_image_import_file(path.c_str(), other.data(), other.size(), false));

    std::vector<std::string> names;
    // A lambda without captures converts to a plain function pointer, so the vector has to travel
    // through the user argument.
    auto collect = [](const char* name, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(name); };
    ASSERT_TRUE(card_image_list_files(path.c_str(), "QHWE", "01", collect, &names));
    EXPECT_EQ(names, std::vector<std::string>{"Hollowmeresave_RIZA"});
    EXPECT_FALSE(card_image_list_files(path.c_str(), "QHW", "01", collect, &names));
    EXPECT_FALSE(card_image_list_files(path.c_str(), "QHWE", "01", nullptr, &names));

    // A null buffer asks for the size alone: 64 bytes of directory entry plus 2 blocks, 16448
    // bytes.
    EXPECT_EQ(card_image_export_file(path.c_str(), "QHWE", "01", "Hollowmeresave_RIZA", nullptr, 0), tsi.size());
    std::vector<uint8_t> exported(tsi.size());
    ASSERT_EQ(
        card_image_export_file(path.c_str(), "QHWE", "01", "Hollowmeresave_RIZA", exported.data(), exported.size()),
        tsi.size());
    EXPECT_TRUE(std::equal(tsi.begin() + 64, tsi.end(), exported.begin() + 64));
    // Just the first 0x36 bytes of the entry are compared. The first block number follows at 0x36
    // and depends on where the card placed the file.
    EXPECT_EQ(std::memcmp(tsi.data(), exported.data(), 0x36), 0);

    EXPECT_FALSE(card_image_delete_file(path.c_str(), "QHWE", "01", "missing"));
    ASSERT_TRUE(card_image_delete_file(path.c_str(), "QHWE", "01", "Hollowmeresave_RIZA"));
    EXPECT_EQ(card_image_export_file(path.c_str(), "QHWE", "01", "Hollowmeresave_RIZA", nullptr, 0), 0u);
    // Something that is not a card is never replaced.
    std::string junk = base + "/junk.raw";
    card_test::write_all(junk, {1, 2, 3});
    EXPECT_FALSE(card_image_import_file(junk.c_str(), tsi.data(), tsi.size(), false));
    EXPECT_EQ(stdfs::file_size(junk), 3u);
}

} // namespace
