/*
 * Tests the raw card image at the level of its bytes: a header block, two directory copies, two
 * block map copies, then the data blocks. Most tests build an image with the fixture builder or
 * format one, act on it through CardRawFile, and read the file back with a second object or byte
 * by byte, so that memory and disk are both checked. Changes to the tables stay in memory until
 * commit, write_file, import_file or unload_image carries them to the file. The damage tests patch
 * chosen bytes, and seal the checksums again when the damage is meant to get past the checksum
 * test. A fixed clock keeps the stored times predictable.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "card_test_util.h"
#include "console/card/card_raw_file.h"
#include "console/fs/file_access.h"
#include "fixtures/card_image.h"
#include "support/as_nobody.h"
#include "support/test_paths.h"

namespace {

using namespace vantor::card;
using namespace card_test;
namespace fx = orv::fixtures;

// 4 Mbit are 524288 bytes, or 64 blocks, of which 59 are left for files after the 5 system blocks.
constexpr size_t kCard4 = 64 * 8192;

// Each test has its own directory, a fixed card time and a captured log. The file at path does not
// exist until a test writes or formats it.
class RawCard : public ::testing::Test {
protected:
    orv::test::TempDir dir{"rawcard"};
    FixedCardTime clock;
    LayerLog log;
    std::filesystem::path path = dir / "card.raw";

    // A card image from the fixture builder, loaded.
    void load(CardRawFile& card, const fx::Bytes& image, const char* game = "QHWE", const char* maker = "01") {
        // The file has to be on disk before load_image. A failed assertion in this helper leaves
        // just the helper: the failure is recorded and the calling test goes on.
        write_all(path, image);
        card.init(game, maker);
        ASSERT_TRUE(card.load_image(path));
    }
    void format4(CardRawFile& card) {
        card.init("QHWE", "01");
        // Fails when there is no file yet, and the result is ignored on purpose: the call still
        // binds the path, and format needs a bound path to write to.
        card.load_image(path);
        ASSERT_EQ(card.format(0, 4, 0), kReady);
    }
    std::vector<uint8_t> pattern(size_t size, uint8_t seed) {
        std::vector<uint8_t> bytes(size);
        // i * 7 alone repeats every 256 bytes and would make all blocks equal. Adding the block
        // number sets them apart: with seed 3, block 0 starts with 3 and block 1 with 4, so
        // swapped blocks are noticed.
        for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7 + i / 8192);
        return bytes;
    }
};

// Fixes the layout of an empty card byte by byte, then shows that a second object reads the same
// card from the file.
TEST_F(RawCard, Format128MbitMatchesTheGoldenBlocks) {
    CardRawFile card;
    card.init("QHWE", "01");
    EXPECT_FALSE(card.load_image(path));
    ASSERT_EQ(card.format(0, 128, 0), kReady);
    EXPECT_EQ(card.check(), kReady); // no reload needed
    int32_t free_bytes = 0, free_entries = 0;
    card.get_free_space(free_bytes, free_entries);
    EXPECT_EQ(free_bytes, 2043 * 8192);
    EXPECT_EQ(free_entries, 127);

    std::vector<uint8_t> image = read_all(path);
    ASSERT_EQ(image.size(), 16u * 1024 * 1024);
    EXPECT_EQ(be16(image, 34), 128);
    EXPECT_EQ(std::vector<uint8_t>(image.begin() + 20, image.begin() + 24),
              (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0x40}));
    EXPECT_EQ(be16(image, 506), 0xFFFF);
    for (size_t copy = 0; copy < 2; ++copy) {
        // Directory copies start at 0x2000 and 0x4000, block map copies at 0x6000 and 0x8000.
        size_t d = 0x2000 + copy * 0x2000;
        EXPECT_TRUE(std::all_of(image.begin() + d, image.begin() + d + 8186, [](uint8_t b) { return b == 0xFF; }));
        // The update counter fills the last two bytes before the checksums. It starts at 0 in both
        // copies.
        EXPECT_EQ(be16(image, d + 8186), 0);
        // The sum covers 4094 words: 4093 of 0xFFFF and the zero counter. Modulo 65536, 4093 times
        // 0xFFFF is minus 4093, which is 0xF003.
        EXPECT_EQ(be16(image, d + 8188), 0xF003);
        // The complemented words add up to 0xFFFF, from the counter alone, and that value is
        // stored as 0.
        EXPECT_EQ(be16(image, d + 8190), 0x0000);
        size_t m = 0x6000 + copy * 0x2000;
        // In the block map the checksums come first and cover the 4094 words from byte 4 on.
        // Counter 0, 2043 free blocks and last allocated block 4 add up to 2047, 0x07FF.
        EXPECT_EQ(be16(image, m + 0), 0x07FF);
        // Each of the 4094 words adds 0xFFFF less its value, so the total is minus 4094 minus
        // 2047, which is 0xE803 modulo 65536.
        EXPECT_EQ(be16(image, m + 2), 0xE803);
        EXPECT_EQ(be16(image, m + 4), 0);
        EXPECT_EQ(be16(image, m + 6), 2043);
        EXPECT_EQ(be16(image, m + 8), 4);
        EXPECT_TRUE(std::all_of(image.begin() + m + 10, image.begin() + m + 8192, [](uint8_t b) { return b == 0; }));
    }
    EXPECT_TRUE(std::all_of(image.begin() + 5 * 8192, image.end(), [](uint8_t b) { return b == 0xFF; }));
    uint16_t sum = 0, inverse = 0;
    // The header's sum runs over 254 words, the 508 bytes in front of the place where it is
    // stored.
    fx::card_checksums(image, 0, 254, sum, inverse);
    EXPECT_EQ(be16(image, 508), sum);
    EXPECT_EQ(be16(image, 510), inverse);
    EXPECT_EQ(card.probe(path).size_mbit, 128);
    EXPECT_EQ(card.probe(path).sector_size, 8192);
    // probe answers for the path it is given, whatever image the object has loaded.
    EXPECT_EQ(card.probe(dir / "missing.raw").result, kNoCard);
    EXPECT_EQ(card.probe(dir / "missing.raw").size_mbit, 0);

    // A fresh object reads the same card back.
    CardRawFile again;
    // No init was called on this object: loading and checking a card needs no game or maker code.
    ASSERT_TRUE(again.load_image(path));
    EXPECT_EQ(again.check(), kReady);
    uint64_t serial_a = 0, serial_b = 0;
    card.get_serial_number(serial_a);
    again.get_serial_number(serial_b);
    // The serial number comes from what is stored on the card, so two objects on one file must
    // agree.
    EXPECT_EQ(serial_a, serial_b);
}

// A format without a bound path is an input/output error, while a size or first argument that is
// not supported is fatal. All are refused before a file is created.
TEST_F(RawCard, UnsupportedFormatsAreRefused) {
    CardRawFile unbound;
    EXPECT_EQ(unbound.format(0, 4, 0), kIoError);
    EXPECT_EQ(unbound.check(), kNoCard);
    CardRawFile card;
    card.load_image(path);
    EXPECT_EQ(card.format(0, 12, 0), kFatalError);
    EXPECT_EQ(card.format(2, 4, 0), kFatalError);
    EXPECT_FALSE(std::filesystem::exists(path));
}

// Each change goes into the copy that is not current, with a counter one higher, so the previous
// state stays on the card until the new one is written.
TEST_F(RawCard, ChangesAlternateBetweenTheCopies) {
    CardRawFile card;
    format4(card);
    FileHandle handle;
    ASSERT_EQ(card.create_file("first", 2 * 8192, handle), kReady);
    // After the format both counters are 0. The first change lands in copy 0 with counter 1.
    EXPECT_EQ(card.current_directory_copy(), 0);
    EXPECT_EQ(card.current_block_map_copy(), 0);
    EXPECT_EQ(card.directory().counter(), 1);
    EXPECT_EQ(card.block_map().counter(), 1);
    ASSERT_EQ(card.commit(), kReady);
    ASSERT_EQ(card.rename_file("first", "second"), kReady);
    EXPECT_EQ(card.current_directory_copy(), 1);
    EXPECT_EQ(card.directory().counter(), 2);
    ASSERT_EQ(card.commit(), kReady);

    std::vector<uint8_t> image = read_all(path);
    EXPECT_EQ(be16(image, 0x2000 + 8186), 1);
    EXPECT_EQ(be16(image, 0x4000 + 8186), 2);
    EXPECT_EQ(be16(image, 0x6000 + 4), 1);
    // The block map has moved on to copy 1 with counter 2 as well, although a rename allocates
    // nothing: the two tables advance together.
    EXPECT_EQ(be16(image, 0x8000 + 4), 2);
    CardRawFile reloaded;
    reloaded.init("QHWE", "01");
    ASSERT_TRUE(reloaded.load_image(path));
    EXPECT_EQ(reloaded.check(), kReady);
    EXPECT_EQ(reloaded.current_directory_copy(), 1);
    EXPECT_EQ(reloaded.open_file("second", handle), kReady);
    EXPECT_EQ(reloaded.open_file("first", handle), kNoFile);
}

// The counter has 16 bits and wraps, so the larger number is not always the newer one. Of 65535
// and 0, the copy with 0 was written later and has to be chosen.
TEST_F(RawCard, CopyWrittenAfterTheCounterWrapWins) {
    fx::RawCardSpec spec;
    spec.files = {{"old"}};
    spec.files[0].chain = {5};
    struct Case {
        uint16_t counter0, counter1;
        const char* current;
        uint16_t next_counter;
    } cases[] = {{65535, 0, "new", 1}, {0, 65535, "old", 1}, {65534, 65535, "new", 0}};
    // In the first case copy 1 holds 0 against 65535 and wins, and the next change gets 1. In the
    // second the roles are swapped. In the third, 65535 follows 65534 and the next counter wraps
    // to 0.
    for (const Case& c : cases) {
        fx::Bytes image = fx::build_raw_card(spec);
        // Copy 1's directory names the file "new"; the counters decide which copy is current.
        fx::put_string(image, 0x4000 + 8, "new");
        fx::put_be16(image, 0x2000 + 8186, c.counter0);
        fx::put_be16(image, 0x4000 + 8186, c.counter1);
        // Has to come after the name and counters are patched, or the copies would fail their
        // checksums and the counters would not be what decides.
        fx::seal_raw_card(image);
        CardRawFile card;
        load(card, image);
        FileHandle handle;
        EXPECT_EQ(card.open_file(c.current, handle), kReady) << c.counter0 << "," << c.counter1;
        // The next change lands in the other copy with a counter one higher, modulo 65536,
        // and stays current after a reload.
        ASSERT_EQ(card.rename_file(c.current, "next"), kReady);
        EXPECT_EQ(card.directory().counter(), c.next_counter);
        ASSERT_EQ(card.commit(), kReady);
        CardRawFile reloaded;
        reloaded.init("QHWE", "01");
        ASSERT_TRUE(reloaded.load_image(path));
        // The reload has to choose between old and new counters once more, in the third case
        // between 65535 and the wrapped 0.
        EXPECT_EQ(reloaded.open_file("next", handle), kReady) << c.counter0 << "," << c.counter1;
    }
}

// Follows one file of three blocks through create, write, read, seek, close and delete, using a
// new object for each look at the disk.
TEST_F(RawCard, CreateWriteReadDeleteRoundTrip) {
    CardRawFile card;
    format4(card);
    FileHandle handle;
    ASSERT_EQ(card.create_file("Hollowmeresave_RIZA", 3 * 8192, handle), kReady);
    EXPECT_EQ(handle.index, 0);
    EXPECT_EQ(handle.position, 0);
    std::vector<uint8_t> data = pattern(3 * 8192, 3);
    ASSERT_EQ(card.write_file(handle, data.data(), static_cast<int32_t>(data.size())), kReady);
    // Writing moves the position by the number of bytes written, here to the end of the file at
    // 24576.
    EXPECT_EQ(handle.position, 3 * 8192);

    // The write carried the table change with it.
    CardRawFile other;
    other.init("QHWE", "01");
    ASSERT_TRUE(other.load_image(path));
    FileHandle found;
    ASSERT_EQ(other.open_file("Hollowmeresave_RIZA", found), kReady);
    CardStatusRecord status;
    ASSERT_EQ(other.get_status_index(found.index, status), kReady);
    EXPECT_EQ(status.length, 3u * 8192);
    EXPECT_EQ(status.time, static_cast<uint32_t>(kFixedCardTime));
    EXPECT_EQ(std::memcmp(status.game_code, "QHWE", 4), 0);
    std::vector<uint8_t> back(data.size());
    ASSERT_EQ(other.read_file(found, back.data(), static_cast<int32_t>(back.size())), kReady);
    EXPECT_EQ(back, data);
    std::vector<uint8_t> image = read_all(path);
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + 8192, image.begin() + 5 * 8192));

    // Read across a block boundary after a seek; past the end fails and keeps the position.
    other.seek_file(found, 8192 - 10, 0);
    std::vector<uint8_t> piece(20);
    ASSERT_EQ(other.read_file(found, piece.data(), 20), kReady);
    EXPECT_TRUE(std::equal(piece.begin(), piece.end(), data.begin() + 8192 - 10));
    EXPECT_EQ(found.position, 8192 + 10);
    // Origin 2 counts backwards from the end: 24576 less 10 gives 24566. The read of 20 bytes
    // below would end at 24586 and is refused as a whole, not shortened.
    other.seek_file(found, 10, 2);
    EXPECT_EQ(found.position, 3 * 8192 - 10);
    EXPECT_EQ(other.read_file(found, piece.data(), 20), kNoFile);
    EXPECT_EQ(found.position, 3 * 8192 - 10);
    // Origin 1 moves from the current position: 24566 plus 5 is 24571.
    other.seek_file(found, 5, 1);
    EXPECT_EQ(found.position, 3 * 8192 - 5);
    EXPECT_EQ(other.close_file(found), kReady);
    // Closing resets the position and leaves the index, so the handle still names its entry.
    EXPECT_EQ(found.position, 0);
    EXPECT_EQ(found.index, 0);

    int32_t free_before = 0, entries_before = 0;
    other.get_free_space(free_before, entries_before);
    ASSERT_EQ(other.delete_file("Hollowmeresave_RIZA"), kReady);
    int32_t free_after = 0, entries_after = 0;
    other.get_free_space(free_after, entries_after);
    // The free counts change at once in memory; the commit below is what takes the deletion to the
    // file.
    EXPECT_EQ(free_after - free_before, 3 * 8192);
    EXPECT_EQ(entries_after - entries_before, 1);
    ASSERT_EQ(other.commit(), kReady);
    CardRawFile third;
    third.init("QHWE", "01");
    ASSERT_TRUE(third.load_image(path));
    EXPECT_EQ(third.open_file("Hollowmeresave_RIZA", found), kNoFile);
    EXPECT_EQ(third.delete_file_index(200), kNoFile);
}

// A card served from memory behaves as the same card in a file, byte for byte, and touches
// no file: the changed image is the memory buffer.
TEST_F(RawCard, MemoryImageMatchesTheFileImage) {
    fx::RawCardSpec spec;
    spec.files = {{"one", "QHWE", "01", {5, 6, 7}, 1}, {"two", "QHWE", "01", {9}, 2}};
    const fx::Bytes image = fx::build_raw_card(spec);
    CardRawFile on_disk;
    load(on_disk, image);
    CardRawFile in_memory;
    in_memory.init("QHWE", "01");
    ASSERT_TRUE(in_memory.load_image_bytes(image));
    const std::vector<uint8_t> data = pattern(2 * 8192, 9);
    // Both cards go through the same calls in the same order. With the fixed clock the stored
    // times match as well, so the images can be compared whole.
    for (CardRawFile* card : {&on_disk, &in_memory}) {
        ASSERT_EQ(card->check(), kReady);
        FileHandle handle;
        ASSERT_EQ(card->create_file("new", 2 * 8192, handle), kReady);
        ASSERT_EQ(card->write_file(handle, data.data(), static_cast<int32_t>(data.size())), kReady);
        ASSERT_EQ(card->rename_file("two", "three"), kReady);
        ASSERT_EQ(card->delete_file("one"), kReady);
        ASSERT_EQ(card->commit(), kReady);
        // A refused write changes neither image.
        handle.position = 0;
        // The file has two blocks and three are offered, so nothing may be written, not even the
        // two that would fit.
        EXPECT_EQ(card->write_file(handle, data.data(), 3 * 8192), kLimit);
    }
    ASSERT_NE(in_memory.memory_image(), nullptr);
    EXPECT_EQ(*in_memory.memory_image(), read_all(path));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1); // card.raw only
    FileHandle found;
    ASSERT_EQ(in_memory.open_file("new", found), kReady);
    std::vector<uint8_t> back(data.size());
    ASSERT_EQ(in_memory.read_file(found, back.data(), static_cast<int32_t>(back.size())), kReady);
    EXPECT_EQ(back, data);
}

// Goes through the limits of create, rename, write and read, then fills a directory to its last
// entry.
TEST_F(RawCard, CreateAndWriteRefusals) {
    CardRawFile card;
    format4(card);
    FileHandle handle;
    // A file's size has to be a multiple of 8192 and more than zero; 8191 fails the first rule and
    // 0 the second.
    EXPECT_EQ(card.create_file("a", 8191, handle), kFatalError);
    EXPECT_EQ(card.create_file("a", 0, handle), kFatalError);
    EXPECT_EQ(card.create_file(std::string(33, 'x'), 8192, handle), kNameTooLong);
    EXPECT_EQ(handle.index, -1);
    ASSERT_EQ(card.create_file("a", 8192, handle), kReady);
    EXPECT_EQ(card.create_file("a", 8192, handle), kExist);
    // The card has 59 data blocks and "a" holds one of them, so a file of 59 blocks no longer
    // fits.
    EXPECT_EQ(card.create_file("big", 59 * 8192, handle), kInsufficientSpace);
    EXPECT_EQ(card.rename_file("a", std::string(33, 'x')), kNameTooLong);
    EXPECT_EQ(card.rename_file("missing", "b"), kNoFile);
    // Opened again because the handle was last passed to a create that failed.
    ASSERT_EQ(card.open_file("a", handle), kReady);

    std::vector<uint8_t> data(8192, 1);
    handle.position = 8192;
    // A position exactly at the end is valid for a write of zero bytes; a single byte more crosses
    // the limit.
    EXPECT_EQ(card.write_file(handle, data.data(), 0), kReady);
    EXPECT_EQ(card.write_file(handle, data.data(), 1), kLimit);
    handle.position = -1;
    EXPECT_EQ(card.write_file(handle, data.data(), 1), kLimit);
    // Negative positions and lengths are answered with kLimit, for reads too, unlike a read past
    // the end, which answers kNoFile.
    EXPECT_EQ(card.read_file(handle, data.data(), 1), kLimit);
    handle.position = 0;
    EXPECT_EQ(card.write_file(handle, data.data(), -1), kLimit);
    EXPECT_EQ(card.read_file(handle, data.data(), -1), kLimit);
    // A default handle names no entry, and index 5 is within the directory but unused. Both answer
    // kNoFile.
    FileHandle null_handle;
    EXPECT_EQ(card.write_file(null_handle, data.data(), 1), kNoFile);
    EXPECT_EQ(card.read_file(null_handle, data.data(), 1), kNoFile);
    FileHandle unused{5, 0};
    EXPECT_EQ(card.write_file(unused, data.data(), 1), kNoFile);
    EXPECT_EQ(card.open_file_index(5, unused), kNoFile);
    // The failed open has overwritten the 5 with -1, so a handle cannot keep a stale index.
    EXPECT_EQ(unused.index, -1);

    // The directory fills at 127 entries.
    CardRawFile full;
    std::filesystem::path full_path = dir / "full.raw";
    full.load_image(full_path);
    // 16 Mbit are 256 blocks, 251 of them for files, so 127 files of one block use up the entries
    // long before the space. On a 4 Mbit card the 59 blocks would run out first.
    ASSERT_EQ(full.format(0, 16, 0), kReady);
    for (int i = 0; i < 127; ++i) ASSERT_EQ(full.create_file("f" + std::to_string(i), 8192, handle), kReady) << i;
    EXPECT_EQ(full.create_file("one-more", 8192, handle), kNoEntry);
}

// The handle is an index into the directory, so the one from the first object also serves the
// reloaded ones, as long as the file keeps its entry.
TEST_F(RawCard, StatusChangesAndPermissions) {
    CardRawFile card;
    format4(card);
    FileHandle handle;
    ASSERT_EQ(card.create_file("s", 8192, handle), kReady);
    ASSERT_EQ(card.commit(), kReady);
    CardStatusRecord status;
    ASSERT_EQ(card.get_status_file(handle, status), kReady);
    status.banner_format = 1;
    status.icon_address = 0;
    status.icon_formats = 1;
    status.icon_speeds = 3;
    status.comment_address = 0x40;
    status.time = 1; // ignored
    ASSERT_EQ(card.set_status_file(handle, status), kReady);
    ASSERT_EQ(card.commit(), kReady);
    CardRawFile reloaded;
    reloaded.init("QHWE", "01");
    ASSERT_TRUE(reloaded.load_image(path));
    CardStatusRecord back;
    ASSERT_EQ(reloaded.get_status_index(handle.index, back), kReady);
    // The test did not assign the two offsets. They are worked out from the formats and addresses
    // set above.
    EXPECT_EQ(back.banner_palette_offset, 3072u);
    EXPECT_EQ(back.data_offset, 5120u);
    EXPECT_EQ(back.icon_speeds, 3);
    EXPECT_EQ(back.time, static_cast<uint32_t>(kFixedCardTime));

    EXPECT_FALSE(reloaded.is_public(handle)); // a new file's permissions are 0
    // Copying is allowed while the permissions are 0, so that flag forbids when set, whereas the
    // public flag grants. A new file can therefore be copied and moved but is not public.
    EXPECT_TRUE(reloaded.is_copy_allowed(handle));
    reloaded.set_copy_allowed(handle, false);
    reloaded.set_public(handle, true);
    EXPECT_FALSE(reloaded.is_copy_allowed(handle));
    // Changing the other two permissions must leave this one alone.
    EXPECT_TRUE(reloaded.is_move_allowed(handle));
    EXPECT_EQ(reloaded.check(), kReady); // the copy's checksums stay right
    ASSERT_EQ(reloaded.commit(), kReady);
    CardRawFile third;
    third.init("QHWE", "01");
    ASSERT_TRUE(third.load_image(path));
    EXPECT_EQ(third.check(), kReady);
    EXPECT_FALSE(third.is_copy_allowed(handle));
    EXPECT_TRUE(third.is_public(handle));
    EXPECT_FALSE(third.is_public(FileHandle{}));
}

// Directory and block map are recovered separately, so the intact copies need not have the same
// number.
TEST_F(RawCard, DamagedCopyIsRepairedFromItsTwin) {
    fx::RawCardSpec spec;
    spec.files = {{"kept", "QHWE", "01", {5, 6}, 9}};
    fx::Bytes image = fx::build_raw_card(spec);
    // Neither copy is sealed again, so the checksum test rejects exactly these two. Directory copy
    // 1 and block map copy 0 remain to take over.
    image[0x2000 + 100] ^= 0x55; // directory copy 0
    image[0x8000 + 40] ^= 0x55;  // block map copy 1
    CardRawFile card;
    load(card, image);
    EXPECT_EQ(card.check(), kReady);
    FileHandle handle;
    ASSERT_EQ(card.open_file("kept", handle), kReady);
    std::vector<uint8_t> data(2 * 8192);
    ASSERT_EQ(card.read_file(handle, data.data(), static_cast<int32_t>(data.size())), kReady);
    // Byte 8195 lies in the file's second block, so the chain from 5 to 6 must have been followed
    // through the surviving block map.
    EXPECT_EQ(data[8192 + 3], fx::card_file_byte(9, 8192 + 3));
    // A change and a commit make the card write its tables; after that both copies of each table
    // must have valid checksums again.
    ASSERT_EQ(card.create_file("new", 8192, handle), kReady);
    ASSERT_EQ(card.commit(), kReady);
    std::vector<uint8_t> written = read_all(path);
    for (size_t copy = 0; copy < 2; ++copy) {
        uint16_t sum = 0, inverse = 0;
        // The directory's sum starts at the block's first byte and is stored at its end; the block
        // map's starts at byte 4 and is stored at its beginning.
        fx::card_checksums(written, 0x2000 + copy * 8192, 4094, sum, inverse);
        EXPECT_EQ(be16(written, 0x2000 + copy * 8192 + 8188), sum) << copy;
        fx::card_checksums(written, 0x6000 + copy * 8192 + 4, 4094, sum, inverse);
        EXPECT_EQ(be16(written, 0x6000 + copy * 8192), sum) << copy;
    }
}

// With the header or both copies of a table damaged there is nothing to repair from. The image
// still loads, and it is check that reports kBroken.
TEST_F(RawCard, DamagedCardsAnswerBrokenAndNeverCrash) {
    struct Case {
        const char* what;
        std::vector<size_t> flips;
    } cases[] = {
        {"header", {200}},
        {"both directories", {0x2000 + 10, 0x4000 + 10}},
        {"both block maps", {0x6000 + 20, 0x8000 + 20}},
        {"everything", {200, 0x2000 + 10, 0x4000 + 10, 0x6000 + 20, 0x8000 + 20}},
    };
    fx::RawCardSpec spec;
    spec.files = {{"a", "QHWE", "01", {5, 6, 7}, 1}};
    for (const Case& c : cases) {
        fx::Bytes image = fx::build_raw_card(spec);
        // A xor with a value other than zero surely changes the byte, and the image is not sealed
        // afterwards.
        for (size_t at : c.flips) image[at] ^= 0x5A;
        CardRawFile card;
        load(card, image);
        EXPECT_EQ(card.check(), kBroken) << c.what;
        // The other operations still work on what is there.
        FileHandle handle;
        std::vector<uint8_t> data(3 * 8192);
        // Whether the file can still be opened depends on which table is damaged, so the results
        // from here on are ignored. What counts is that each call returns.
        if (card.open_file("a", handle) == kReady) {
            card.read_file(handle, data.data(), static_cast<int32_t>(data.size()));
            handle.position = 0;
            card.write_file(handle, data.data(), 100);
        }
        card.create_file("b", 8192, handle);
        card.delete_file("a");
        card.commit();
        card.check();
    }
}

// Covers three kinds of broken chain with valid checksums: one that runs in a circle, one that
// leaves the card, and one that ends early.
TEST_F(RawCard, DamagedChainsFailWithoutLooping) {
    fx::RawCardSpec spec;
    // Block 300 lies outside a card of 64 blocks.
    spec.files = {
        {"loop", "QHWE", "01", {5, 6}, 1}, {"past", "QHWE", "01", {7, 300}, 2}, {"short", "QHWE", "01", {8}, 3}};
    fx::Bytes image = fx::build_raw_card(spec);
    // "loop": block 6 leads back to 5, and the entry claims 4 blocks.
    for (size_t copy = 0; copy < 2; ++copy) {
        // The map holds two bytes per block, so the link of block 6 is at byte 12. Pointing it at
        // 5 closes the circle 5, 6, 5.
        fx::put_be16(image, 0x6000 + copy * 8192 + 6 * 2, 5);
        // Directory entries are 64 bytes long, with the block count at 0x38. Claiming 4 blocks
        // lets requests past the size check, so that the chain itself has to be tested.
        fx::put_be16(image, 0x2000 + copy * 8192 + 0 * 64 + 0x38, 4);
        fx::put_be16(image, 0x2000 + copy * 8192 + 2 * 64 + 0x38, 2); // "short" claims 2 blocks, has 1
    }
    fx::seal_raw_card(image);
    CardRawFile card;
    load(card, image);
    // check tests the checksums and not the chains. That is why reading and writing must guard
    // against bad links themselves.
    EXPECT_EQ(card.check(), kReady);
    std::vector<uint8_t> data(4 * 8192, 0xEE);
    FileHandle handle;

    ASSERT_EQ(card.open_file("loop", handle), kReady);
    EXPECT_EQ(card.read_file(handle, data.data(), 2 * 8192), kReady); // the blocks before the loop closes
    // Within the entry's size, but the chain comes back to block 5: reading or writing on
    // would serve or overwrite the first block again.
    handle.position = 0;
    EXPECT_EQ(card.read_file(handle, data.data(), 4 * 8192), kBroken);
    EXPECT_EQ(handle.position, 0);
    // Offset 16384 is the third block, which the chain reaches by going back to block 5, so even a
    // short read from there is refused.
    handle.position = 2 * 8192;
    EXPECT_EQ(card.read_file(handle, data.data(), 10), kBroken);
    handle.position = 0;
    EXPECT_EQ(card.write_file(handle, data.data(), 4 * 8192), kBroken);
    handle.position = 3 * 8192;
    EXPECT_EQ(card.write_file(handle, data.data(), 8192), kBroken);
    handle.position = 0;
    std::vector<uint8_t> big(60 * 8192); // more blocks than the card's data area
    EXPECT_EQ(card.read_file(handle, big.data(), static_cast<int32_t>(big.size())), kBroken);

    ASSERT_EQ(card.open_file("past", handle), kReady);
    // The first block, 7, is sound, but the link after it leads to 300, off the card.
    EXPECT_EQ(card.read_file(handle, data.data(), 2 * 8192), kBroken);
    handle.position = 8192;
    EXPECT_EQ(card.read_file(handle, data.data(), 10), kBroken);
    handle.position = 0;
    EXPECT_EQ(card.write_file(handle, data.data(), 2 * 8192), kBroken);

    ASSERT_EQ(card.open_file("short", handle), kReady);
    // A chain that simply ends too early reads as kNoFile, while writing to the same range is
    // kBroken.
    EXPECT_EQ(card.read_file(handle, data.data(), 2 * 8192), kNoFile);
    handle.position = 0;
    EXPECT_EQ(card.write_file(handle, data.data(), 2 * 8192), kBroken);

    // The image is unchanged by the refused writes; deleting all three ends.
    EXPECT_EQ(read_all(path), image);
    EXPECT_EQ(card.delete_file("loop"), kReady);
    EXPECT_EQ(card.delete_file("past"), kReady);
    EXPECT_EQ(card.delete_file("short"), kReady);
    int32_t free_bytes = 0, free_entries = 0;
    card.get_free_space(free_bytes, free_entries);
    EXPECT_EQ(free_entries, 127);
    // How many blocks come back from damaged chains is left open, but counting the circle's blocks
    // twice could exceed the 59 the card has.
    EXPECT_LE(free_bytes, 59 * 8192);
}

// Four blocks and 100 bytes do not even hold the five system blocks, so there is no table to work
// with.
TEST_F(RawCard, ShortAndMissingImagesAreNoCard) {
    CardRawFile card;
    card.init("QHWE", "01");
    EXPECT_FALSE(card.load_image(path));
    EXPECT_EQ(card.check(), kNoCard);
    write_all(path, std::vector<uint8_t>(4 * 8192 + 100, 0));
    EXPECT_FALSE(card.load_image(path));
    EXPECT_EQ(card.check(), kNoCard);
    FileHandle handle;
    EXPECT_EQ(card.create_file("x", 8192, handle), kNoCard);
    EXPECT_EQ(card.open_file("x", handle), kNoCard);
    // Both start at 1 to show that the call writes zeros when there is no card, and does not leave
    // them alone.
    int32_t free_bytes = 1, free_entries = 1;
    card.get_free_space(free_bytes, free_entries);
    EXPECT_EQ(free_bytes, 0);
    EXPECT_EQ(free_entries, 0);
    EXPECT_EQ(card.image_path(), path); // the path stays bound for a format
    // Works after two failed loads, since the path is still bound, and replaces the short file.
    EXPECT_EQ(card.format(1, 4, 0), kReady);
    EXPECT_EQ(card.check(), kReady);
}

// An image that lacks exactly its last four blocks is a known short form. It is filled up on
// loading, provided its tables are valid and none of the missing blocks is in use.
TEST_F(RawCard, LegacyImageFourBlocksShortIsRepaired) {
    fx::RawCardSpec spec;
    spec.files = {{"a", "QHWE", "01", {5}, 1}};
    fx::Bytes full = fx::build_raw_card(spec);
    fx::Bytes legacy(full.begin(), full.end() - 4 * 8192);

    CardRawFile card;
    load(card, legacy);
    std::string text = vantor::fs::path_to_utf8(path);
    EXPECT_TRUE(log.has(VANTOR_LOG_INFO, "Repaired legacy raw card image: " + text));
    // The file is read before any commit, so the repair itself has written the four added blocks
    // of 0xFF.
    std::vector<uint8_t> repaired = read_all(path);
    ASSERT_EQ(repaired.size(), kCard4);
    EXPECT_TRUE(std::all_of(repaired.end() - 4 * 8192, repaired.end(), [](uint8_t b) { return b == 0xFF; }));
    EXPECT_TRUE(std::equal(legacy.begin(), legacy.end(), repaired.begin()));
    EXPECT_EQ(card.check(), kReady);

    // One of the missing blocks allocated, or damaged tables: the block or the damage is named,
    // and the image, still short, is refused as it is.
    fx::RawCardSpec taken = spec;
    // The short image ends after block 59, so 60 to 63 are missing. Block 61 belongs to "b", and
    // its content cannot be made up.
    taken.files.push_back({"b", "QHWE", "01", {61}, 2});
    fx::Bytes taken_image = fx::build_raw_card(taken);
    taken_image.resize(taken_image.size() - 4 * 8192);
    fx::Bytes damaged = legacy;
    // The header is not sealed again, so its checksum no longer matches and the tables are not
    // believed.
    damaged[200] ^= 1;
    const std::string short_text = "Raw card image is 491520 bytes, shorter than the 524288 bytes of its 4 Mbit card; "
                                   "not loaded: " +
                                   text;
    for (const auto& [image, warning] :
         {std::pair{taken_image, "Not repairing legacy raw card image because missing block 61 is allocated: "},
          std::pair{damaged, "Not repairing legacy raw card image with invalid metadata: "}}) {
        log.clear();
        write_all(path, image);
        CardRawFile unrepaired;
        unrepaired.init("QHWE", "01");
        EXPECT_FALSE(unrepaired.load_image(path));
        EXPECT_TRUE(log.has(VANTOR_LOG_WARNING, warning + text));
        EXPECT_TRUE(log.has(VANTOR_LOG_ERROR, short_text));
        EXPECT_EQ(unrepaired.check(), kNoCard);
        // Unloading carries pending changes to the file; after a refused load there must be none.
        unrepaired.unload_image();
        EXPECT_EQ(read_all(path), image);
    }
}

// A card cut short anywhere else: the size its header gives is compared with the file's, and
// the image is refused with an error naming both; the card answers "no card", nothing writes
// to it, and the file stays byte for byte as it was.
TEST_F(RawCard, ShortImageIsRefusedAndLeftAsItIs) {
    fx::RawCardSpec spec;
    // "late" lies in blocks 60 to 62, in the part that most of the cuts remove.
    spec.files = {{"a", "QHWE", "01", {5}, 1}, {"late", "QHWE", "01", {60, 61, 62}, 2}};
    const fx::Bytes full = fx::build_raw_card(spec);
    const std::string text = vantor::fs::path_to_utf8(path);
    // The cuts run from a single byte to all 59 data blocks, which leaves just the system blocks.
    // Four blocks are left out because that length may be repaired.
    for (size_t missing : {size_t{1}, size_t{3 * 8192}, size_t{5 * 8192}, kCard4 - 5 * 8192}) {
        SCOPED_TRACE(missing);
        const fx::Bytes cut(full.begin(), full.end() - static_cast<std::ptrdiff_t>(missing));
        write_all(path, cut);
        log.clear();
        {
            // The inner scope ends the object's life before the file is compared, so its
            // destruction is covered too.
            CardRawFile card;
            card.init("QHWE", "01");
            EXPECT_FALSE(card.load_image(path));
            EXPECT_TRUE(log.has(VANTOR_LOG_ERROR, "Raw card image is " + std::to_string(cut.size()) +
                                                      " bytes, shorter than the 524288 bytes of its 4 Mbit card; "
                                                      "not loaded: " +
                                                      text));
            EXPECT_EQ(card.check(), kNoCard);
            FileHandle handle;
            EXPECT_EQ(card.open_file("late", handle), kNoCard);
            std::vector<uint8_t> data(8192, 0x5A);
            // Opening gave no handle, so one is made by hand for the second entry, "late", to show
            // that the write is refused for want of a card and not of a handle.
            handle = {1, 0};
            EXPECT_EQ(card.write_file(handle, data.data(), 8192), kNoCard);
            EXPECT_EQ(card.commit(), kReady); // nothing pending
        }
        EXPECT_EQ(read_all(path), cut);
    }

    // The same for an image held in memory.
    log.clear();
    CardRawFile memory;
    memory.init("QHWE", "01");
    // 61 of 64 blocks are 499712 bytes. There is no path to name, so the message says "(memory)".
    EXPECT_FALSE(memory.load_image_bytes(fx::Bytes(full.begin(), full.end() - 3 * 8192)));
    EXPECT_TRUE(log.has(VANTOR_LOG_ERROR, "Raw card image is 499712 bytes, shorter than the 524288 bytes of its 4 "
                                          "Mbit card; not loaded: (memory)"));
    EXPECT_EQ(memory.check(), kNoCard);

    // The whole image loads.
    write_all(path, full);
    CardRawFile card;
    card.init("QHWE", "01");
    EXPECT_TRUE(card.load_image(path));
    EXPECT_EQ(card.check(), kReady);
}

// Takes a file out of one card and into another as a directory entry of 64 bytes followed by its
// blocks.
TEST_F(RawCard, ExportAndImportTsiImages) {
    fx::RawCardSpec spec;
    // The chain 9, 5, 20 is neither consecutive nor ascending, so the export matches the expected
    // bytes only if it follows the links.
    spec.files = {{"Hollowmeresave_RIZA", "QHWE", "01", {9, 5, 20}, 4}, {"other", "QHWJ", "01", {6}, 5}};
    CardRawFile card;
    load(card, fx::build_raw_card(spec));
    EXPECT_EQ(card.export_file("Hollowmeresave_RIZA", nullptr, 0), 64u + 3 * 8192);
    EXPECT_EQ(card.export_file("missing", nullptr, 0), 0u);
    std::vector<uint8_t> tsi(64 + 3 * 8192);
    ASSERT_EQ(card.export_file("Hollowmeresave_RIZA", tsi.data(), tsi.size()), tsi.size());
    fx::Bytes expected = fx::build_tsi_file("01", "QHWE", "Hollowmeresave_RIZA", 3, 4);
    EXPECT_TRUE(std::equal(expected.begin() + 64, expected.end(), tsi.begin() + 64));
    // 0x36 holds the first block and 0x38 the number of blocks.
    EXPECT_EQ(be16(tsi, 0x36), 9); // the entry as stored on the card
    EXPECT_EQ(be16(tsi, 0x38), 3);

    // Into a fresh card, which takes the image's codes.
    std::filesystem::path other = dir / "other.raw";
    CardRawFile target;
    target.load_image(other);
    ASSERT_EQ(target.format(0, 4, 0), kReady);
    ASSERT_TRUE(target.import_file(tsi.data(), tsi.size(), false));
    EXPECT_EQ(target.get_game_code(), "QHWE");
    // Without the overwrite flag, a file of the same name is refused.
    EXPECT_FALSE(target.import_file(tsi.data(), tsi.size(), false));
    int32_t free_before = 0, entries = 0;
    target.get_free_space(free_before, entries);
    fx::Bytes smaller = fx::build_tsi_file("01", "QHWE", "Hollowmeresave_RIZA", 1, 8);
    ASSERT_TRUE(target.import_file(smaller.data(), smaller.size(), true));
    int32_t free_after = 0;
    target.get_free_space(free_after, entries);
    // Replacing three blocks by one frees two. The entry count stays at 126, so the old entry was
    // given up and not doubled.
    EXPECT_EQ(free_after - free_before, 2 * 8192);
    EXPECT_EQ(entries, 126);
    // Nothing was committed by the test, so what this object finds was written by import_file
    // itself.
    CardRawFile check;
    check.init("QHWE", "01");
    ASSERT_TRUE(check.load_image(other));
    std::vector<uint8_t> round(64 + 8192);
    ASSERT_EQ(check.export_file("Hollowmeresave_RIZA", round.data(), round.size()), round.size());
    EXPECT_TRUE(std::equal(smaller.begin() + 64, smaller.end(), round.begin() + 64));
    EXPECT_EQ(std::memcmp(round.data(), smaller.data(), 0x36), 0); // entry kept but for the block fields

    // Refused images change nothing.
    std::vector<uint8_t> before = read_all(other);
    fx::Bytes mismatch = smaller;
    // The entry now claims two blocks while the data holds one.
    fx::put_be16(mismatch, 0x38, 2);
    // The maker code is one character short, and the next image has an empty name.
    fx::Bytes zero_code = fx::build_tsi_file("0", "QHWE", "x", 1);
    fx::Bytes no_name = fx::build_tsi_file("01", "QHWE", "", 1);
    for (const fx::Bytes* bad : {&mismatch, &zero_code, &no_name})
        EXPECT_FALSE(check.import_file(bad->data(), bad->size(), true));
    // 63 bytes cannot hold the entry, and one byte less than the whole cuts the last block short.
    EXPECT_FALSE(check.import_file(smaller.data(), 63, true));
    EXPECT_FALSE(check.import_file(smaller.data(), smaller.size() - 1, true));
    EXPECT_FALSE(check.import_file(nullptr, smaller.size(), true));
    EXPECT_EQ(read_all(other), before);

    std::vector<std::string> names;
    CardRawFile lister;
    lister.init("QHWE", "01");
    ASSERT_TRUE(lister.load_image(path));
    // first_file and next_file step over entries of other games, so "other" of QHWJ is left out.
    // The index -1 ends the walk.
    for (FileHandle h = lister.first_file(); h.index != -1; h = lister.next_file(h))
        names.push_back(lister.file_name(h));
    EXPECT_EQ(names, std::vector<std::string>{"Hollowmeresave_RIZA"});
}

// When the file cannot be written, the object drops its unsaved changes and takes up the state on
// disk again, so memory and file do not drift apart.
TEST_F(RawCard, FailedWritesLeaveTheImageAndReloadIt) {
    CardRawFile card;
    format4(card);
    FileHandle handle;
    ASSERT_EQ(card.create_file("kept", 8192, handle), kReady);
    ASSERT_EQ(card.commit(), kReady);
    std::vector<uint8_t> before = read_all(path);
    // The file itself stays writable for everyone, so it is the folder that makes the writes fail.
    std::filesystem::permissions(path, std::filesystem::perms::all);
    // Without write access to the folder the atomic writer cannot start (for its owner too).
    std::filesystem::permissions(dir.path(),
                                 std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                     std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
    // Runs without privileges because the superuser is not held back by permissions. The steps
    // report through the return value, a different number for each, and 0 means that all passed.
    int result = orv::test::run_unprivileged([&] {
        CardRawFile child;
        child.init("QHWE", "01");
        if (!child.load_image(path)) return 10;
        FileHandle h;
        if (child.create_file("lost", 8192, h) != kReady) return 11;
        if (child.commit() != kIoError) return 12;
        if (child.open_file("lost", h) != kNoFile) return 13; // reloaded from the file
        if (child.open_file("kept", h) != kReady) return 14;
        // "lost" is created once more so that a pending change exists when the write fails. The
        // reload after that failure must drop it too.
        if (child.create_file("lost", 8192, h) != kReady) return 15;
        std::vector<uint8_t> data(8192, 7);
        FileHandle kept;
        child.open_file("kept", kept);
        if (child.write_file(kept, data.data(), 8192) != kIoError) return 16;
        if (child.open_file("lost", h) != kNoFile) return 17;
        if (child.format(0, 4, 0) != kIoError) return 18;
        // A format that fails must leave the old card in use.
        if (child.open_file("kept", h) != kReady) return 19;
        return 0;
    });
    // Given back before anything else, since the removal below and the clean-up of the directory
    // need write access to it.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(read_all(path), before);

    // A vanished image: the commit fails and the card has no card any more.
    ASSERT_EQ(card.create_file("gone", 8192, handle), kReady);
    std::filesystem::remove(path);
    EXPECT_EQ(card.commit(), kIoError);
    // With the file gone there is nothing to reload, so the object ends without a card and does
    // not go on from memory.
    EXPECT_EQ(card.check(), kNoCard);
}

// Exactly one object may own the image and its pending changes, or two of them could write the
// same file.
TEST_F(RawCard, MovingTakesTheImageOver) {
    CardRawFile card;
    format4(card);
    FileHandle handle;
    // Not committed, so the new entry exists in memory alone and has to travel with both moves.
    ASSERT_EQ(card.create_file("pending", 8192, handle), kReady);
    CardRawFile moved(std::move(card));
    EXPECT_EQ(moved.check(), kReady);
    EXPECT_EQ(moved.image_path(), path);
    // The object moved from stays usable and answers as if no card had been loaded.
    EXPECT_EQ(card.check(), kNoCard); // NOLINT(bugprone-use-after-move)
    CardRawFile assigned;
    assigned = std::move(moved);
    assigned.unload_image(); // commits the pending change
    CardRawFile reloaded;
    reloaded.init("QHWE", "01");
    ASSERT_TRUE(reloaded.load_image(path));
    // Finding the file on disk proves that the pending change survived the move construction and
    // the move assignment.
    EXPECT_EQ(reloaded.open_file("pending", handle), kReady);
}

} // namespace
