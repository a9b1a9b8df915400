/*
 * Checks the tables that describe a memory card, working on them in memory without reading or
 * writing a card. The tables hold their big-endian bytes as stored, so many tests set or read raw
 * offsets next to the accessors. Changing a table leaves its stored checksums stale until they are
 * updated. The block map links a file's blocks into chains that start from a directory entry, and
 * the tests damage those links on purpose to see that searching and freeing stay inside the card
 * and come to an end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

#include "console/card/card_format.h"

namespace {

using namespace vantor::card;

TEST(CardFormat, FreshTablesCarryTheirGoldenChecksums) {
    CardDirectory dir;
    EXPECT_EQ(dir.counter(), 0);
    // A fresh directory is 0xFF throughout except for its zero counter. Of the 4094 words summed,
    // 4093 are 0xFFFF, and 4093 x 0xFFFF is 0xF003 in 16 bits; the inverse sum is 0xFFFF from the
    // counter alone.
    EXPECT_EQ(load_be16(&dir.bytes[8188]), 0xF003);
    EXPECT_EQ(load_be16(&dir.bytes[8190]), 0x0000); // 0xFFFF is stored as 0
    EXPECT_TRUE(dir.checksums_valid());
    EXPECT_EQ(dir.unused_count(), 127);

    CardBlockMap map;
    map.init(2048);
    EXPECT_EQ(map.free_count(), 2043);
    EXPECT_EQ(map.last_allocated(), 4);
    // The non-zero words are the free count 2043 (0x7FB) and the last allocated block 4, which add
    // up to 0x7FF. The free count is 2048 less the 5 blocks at the start that files never get.
    EXPECT_EQ(load_be16(&map.bytes[0]), 0x07FF);
    EXPECT_EQ(load_be16(&map.bytes[2]), 0xE803);
    EXPECT_TRUE(map.checksums_valid());

    // A changed word breaks the pair; storing them again repairs it.
    dir.bytes[100] = 0;
    EXPECT_FALSE(dir.checksums_valid());
    dir.update_checksums();
    EXPECT_TRUE(dir.checksums_valid());
    // Setting a link does not refresh the checksums; whoever changes the map has to store them
    // again afterwards.
    map.set_next(9, 0x1234);
    EXPECT_FALSE(map.checksums_valid());
}

int64_t source_value() { return 1234; }

TEST(CardFormat, CardTimeIsLocalSecondsSince2000) {
    // Local time lies within 14 hours of universal time.
    int64_t utc_since_2000 = static_cast<int64_t>(std::time(nullptr)) - 946'684'800;
    int64_t card_time = current_card_time();
    EXPECT_LE(std::abs(card_time - utc_since_2000), 14 * 3600 + 60);
    set_card_time_source(source_value);
    EXPECT_EQ(current_card_time(), 1234);
    // The time source is global. Null brings the real clock back, which the tests that follow
    // would otherwise not see.
    set_card_time_source(nullptr);
    EXPECT_NE(current_card_time(), 1234);
}

TEST(CardFormat, ChecksumPairOverBigEndianWords) {
    const uint8_t words[] = {0x12, 0x34, 0xAB, 0xCD};
    Checksums c = compute_checksums(words, 2);
    // The length is given in 16-bit words, not bytes. The sums wrap at 16 bits: 0x1234 + 0xABCD =
    // 0xBE01, and 0xEDCB + 0x5432 = 0x141FD is kept as 0x41FD.
    EXPECT_EQ(c.sum, static_cast<uint16_t>(0x1234 + 0xABCD));
    EXPECT_EQ(c.inverse, static_cast<uint16_t>((0xFFFF - 0x1234) + (0xFFFF - 0xABCD)));
    const uint8_t ones[] = {0xFF, 0xFF, 0x00, 0x00};
    EXPECT_EQ(compute_checksums(ones, 2), (Checksums{0, 0})); // both sums 0xFFFF
}

TEST(CardFormat, FormattedHeader) {
    CardHeader header = CardHeader::formatted(0, 128, 1, 0x0000'0001'2345'6789ull);
    EXPECT_EQ(header.size_mbit(), 128);
    EXPECT_EQ(header.encoding(), 1);
    // The 64-bit format time is split with its high half at byte 12 and its low half at byte 16.
    EXPECT_EQ(load_be32(&header.bytes[12]), 1u);
    EXPECT_EQ(load_be32(&header.bytes[16]), 0x23456789u);
    EXPECT_EQ(load_be32(&header.bytes[20]), 0xFFFFFF40u);
    EXPECT_EQ(load_be16(&header.bytes[506]), 0xFFFF);
    EXPECT_EQ(header.bytes[38], 0xFF);
    EXPECT_EQ(header.bytes[512], 0xFF);
    EXPECT_TRUE(header.checksums_valid());

    // The serial bytes mix the format time with the slot's flash id.
    uint64_t r = 0x0000'0001'2345'6789ull;
    const char* flash = "TALBEK_SLOTB";
    CardHeader slot_b = CardHeader::formatted(1, 128, 0, r);
    for (int i = 0; i < 12; ++i) {
        // The generator steps twice for each byte. The first step gives the value that is added to
        // the id character and cut to 8 bits; the second is masked to 15 bits and seeds the next
        // round. Leaving out either step would change the bytes that follow.
        r = (r * 1103515245 + 12345) >> 16;
        EXPECT_EQ(slot_b.bytes[i], static_cast<uint8_t>(r + flash[i])) << i;
        r = ((r * 1103515245 + 12345) >> 16) & 0x7FFF;
    }
    EXPECT_NE(std::memcmp(header.bytes.data(), slot_b.bytes.data(), 12), 0);
}

TEST(CardFormat, SerialNumberIsTheXorOfTheFirstFourWords) {
    CardHeader header;
    std::memset(header.bytes.data(), 0, 32);
    EXPECT_EQ(header.serial_number(), 0u);
    header.bytes[7] = 0x01;  // word 0
    header.bytes[15] = 0x03; // word 1
    header.bytes[24] = 0x80; // word 3
    // Words are 8 big-endian bytes, so byte 7 is the low byte of word 0 and byte 24 the high byte
    // of word 3. 1 ^ 3 = 2 gives the low end and 0x80 the top.
    EXPECT_EQ(header.serial_number(), 0x8000'0000'0000'0002ull);
}

TEST(CardFormat, CurrentCopyIsDecidedAcrossTheCounterWrap) {
    struct Case {
        uint16_t counter0, counter1;
        uint8_t current;
    } cases[] = {
        {0, 0, 1},         {3, 2, 0}, {2, 3, 1}, {7, 7, 1}, {65535, 0, 1}, // copy 1 was written after the wrap
        {0, 65535, 0},                                                     // copy 0 was written after the wrap
        {65534, 65535, 1},
    };
    // The copies are told apart by wrapped distance, not by size: 0 counts as one step after
    // 65535. Equal counters choose copy 1.
    for (const Case& c : cases)
        EXPECT_EQ(newer_copy(c.counter0, c.counter1), c.current) << c.counter0 << "," << c.counter1;
}

TEST(CardFormat, AllocationTakesBlocksUpwardAndWraps) {
    CardBlockMap map;
    map.init(2048);
    auto first = map.allocate(2, 2048);
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, 5);
    EXPECT_EQ(map.next_block(5), 6);
    EXPECT_EQ(map.next_block(6), kChainEnd);
    EXPECT_EQ(map.free_count(), 2041);
    EXPECT_EQ(map.last_allocated(), 6);
    EXPECT_EQ(*map.allocate(1, 2048), 7);

    // Everything after the last allocated block taken: the search wraps to the freed start.
    CardBlockMap small;
    small.init(64);
    // 64 blocks less the 5 reserved ones leave 59, so this single chain runs from block 5 to 63
    // and fills the card.
    ASSERT_TRUE(small.allocate(59, 64));
    EXPECT_EQ(small.free_count(), 0);
    EXPECT_FALSE(small.allocate(1, 64));
    small.free_chain(5, 64);
    EXPECT_EQ(small.free_count(), 59); // the whole chain came back
    for (uint32_t b = 5; b < 64; ++b) EXPECT_EQ(small.next_block(b), 0) << b;
    small.set_next(5, kChainEnd);
    small.set_next(6, kChainEnd);
    small.set_last_allocated(40);
    for (uint32_t b = 41; b < 64; ++b) small.set_next(b, kChainEnd);
    // The map is built by hand here, so the count has to be set too. Blocks 41 to 63 are taken,
    // the search goes back to 5, passes the taken 5 and 6, and ends at 7.
    small.set_free_count(10);
    EXPECT_EQ(*small.allocate(1, 64), 7);
}

TEST(CardFormat, FreeBlockSearchStaysInsideTheCard) {
    // A 4 Mbit card (64 blocks) whose free count claims a block although 5..63 are taken:
    // the zero entries beyond the card must not be handed out.
    CardBlockMap map;
    map.init(64);
    for (uint32_t b = 5; b < 64; ++b) map.set_next(b, kChainEnd);
    map.set_free_count(3);
    EXPECT_FALSE(map.find_free(4, 64));
    EXPECT_FALSE(map.allocate(1, 64));
    // A garbage last-allocated block still searches only the card.
    map.set_next(20, 0);
    // Block 20 is the one free block inside the card, so it must be found although the starting
    // point lies far beyond block 63.
    map.set_last_allocated(0xFFF0);
    EXPECT_EQ(*map.find_free(map.last_allocated(), 64), 20);
}

TEST(CardFormat, FreeingDamagedChainsEnds) {
    CardBlockMap map;
    map.init(64);
    // 5 -> 6 -> 5: a loop.
    map.set_next(5, 6);
    map.set_next(6, 5);
    map.set_free_count(57);
    // Freed blocks read as 0, so when the loop leads back to block 5 the walk sees a free block
    // and stops. Each block is counted once: 57 + 2 = 59.
    map.free_chain(5, 64);
    EXPECT_EQ(map.next_block(5), 0);
    EXPECT_EQ(map.next_block(6), 0);
    EXPECT_EQ(map.free_count(), 59);
    // A chain that leaves the card stops at the last block inside it.
    map.set_next(10, 200);
    map.set_next(200, kChainEnd);
    map.set_free_count(58);
    map.free_chain(10, 64);
    EXPECT_EQ(map.next_block(10), 0);
    // Block 200 is outside the 64-block card, so its link stays as it was and the count rises by
    // one, for block 10.
    EXPECT_EQ(map.next_block(200), kChainEnd);
    EXPECT_EQ(map.free_count(), 59);
    // A start on a free block returns nothing.
    map.free_chain(30, 64);
    EXPECT_EQ(map.free_count(), 59);
    // Blocks outside the chain range read as the end mark.
    EXPECT_EQ(map.next_block(4), kChainEnd);
    EXPECT_EQ(map.next_block(4087), kChainEnd);
}

TEST(CardFormat, DirectoryNamesAndCodes) {
    CardDirectory dir;
    const std::string name32(32, 'n');
    auto a = dir.add_entry(name32, "QHWE", "01");
    auto b = dir.add_entry("short", "QHWJ", "01");
    auto c = dir.add_entry("short", "", "");
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(std::memcmp(dir.raw_name(*a), name32.data(), 32), 0);
    EXPECT_EQ(dir.entry(*a).first_block, 0);
    EXPECT_EQ(std::memcmp(dir.entry(*a).game_code, "QHWE", 4), 0);

    EXPECT_EQ(dir.find(name32, "QHWE", "01"), a);
    // A 32-character name fills its field with no terminator. The longer name must not be cut down
    // to a match, and the 31-character prefix must not match either.
    EXPECT_FALSE(dir.find(name32 + "x", "QHWE", "01"));
    EXPECT_FALSE(dir.find(name32.substr(0, 31), "QHWE", "01"));
    EXPECT_EQ(dir.find("short", "QHWJ", "01"), b);
    EXPECT_EQ(dir.find("short", "", ""), b); // no codes set: the first by name
    EXPECT_FALSE(dir.find("shor", "", ""));
    // Codes made of zero bytes are a real value to compare and match the entry stored without
    // codes, whereas empty strings above mean that the codes are ignored.
    EXPECT_EQ(dir.find("short", std::string(4, '\0'), std::string(2, '\0')), c);
    EXPECT_EQ(dir.next_matching(0, "QHWE", "01"), a);
    // The start index is part of the search, so a caller stepping through matches has to pass the
    // last hit plus 1.
    EXPECT_FALSE(dir.next_matching(*a + 1, "QHWE", "01"));
    EXPECT_EQ(dir.unused_count(), 124);
    dir.clear_entry(*b);
    EXPECT_FALSE(dir.is_used(*b));
    EXPECT_EQ(dir.add_entry("again", "", ""), b);
    // The cleared entry was taken again, so 124 places are left and these additions use up the
    // directory's 127.
    for (int i = 0; i < 124; ++i) dir.add_entry("x", "", "");
    EXPECT_FALSE(dir.add_entry("full", "", ""));
}

// Builds an entry whose image fields vary while the rest stays fixed: 3 blocks make the length 3 x
// 8192 = 24576, and 77 is the time expected back.
CardDirEntry entry_with(uint32_t image_offset, uint8_t banner, uint16_t icons, uint32_t comment) {
    CardDirEntry e = make_dir_entry();
    std::memcpy(e.file_name, "save", 4);
    e.image_offset = image_offset;
    e.banner_flags = banner;
    e.icon_format = icons;
    e.comment_offset = comment;
    e.block_count = 3;
    e.mod_time = 77;
    return e;
}

TEST(CardFormat, StatusOffsets) {
    struct Case {
        CardDirEntry entry;
        uint32_t banner, banner_palette, icon0, icon1, icon7, icon_palette, data;
    } cases[] = {
        {entry_with(0xFFFFFFFF, 1, 0x5555, 0), 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
         64},
        {entry_with(0xFFFFFFFF, 0, 0, 100), 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
         164},
        {entry_with(0, 1, 0x0001, 0), 0, 3072, 3584, 4608, 4608, 4608, 5120},
        {entry_with(0, 2, 0x000A, 0), 0, 6144, 6144, 8192, 10240, 0xFFFFFFFF, 10240},
        {entry_with(64, 3, 0x0003, 0), 64, 64, 64, 64, 64, 0xFFFFFFFF, 64},
    };
    // Offsets are a running sum over banner, banner palette, icons, icon palette and data;
    // 0xFFFFFFFF marks a missing part. In the third case: 0, + 3072 = 3072, + 512 = 3584, + 1024 =
    // 4608, + 512 = 5120. An icon slot without an image takes no room, so icons 1 and 7 both read
    // 4608. With no image offset at all, the data starts 64 bytes after the comment: 100 + 64 =
    // 164.
    for (const Case& c : cases) {
        CardStatusRecord s;
        fill_status(c.entry, s);
        EXPECT_EQ(s.banner_offset, c.banner);
        EXPECT_EQ(s.banner_palette_offset, c.banner_palette);
        EXPECT_EQ(s.icon_offsets[0], c.icon0);
        EXPECT_EQ(s.icon_offsets[1], c.icon1);
        EXPECT_EQ(s.icon_offsets[7], c.icon7);
        EXPECT_EQ(s.icon_palette_offset, c.icon_palette);
        EXPECT_EQ(s.data_offset, c.data);
        EXPECT_EQ(s.length, 3u * 8192);
        EXPECT_EQ(s.time, 77u);
    }
}

TEST(CardFormat, EntryByteOrder) {
    uint8_t stored[64] = {};
    stored[0x28] = 0x01;
    stored[0x2B] = 0x02;
    stored[0x36] = 0x00;
    stored[0x37] = 0x05;
    stored[0x3C] = 0xAA;
    CardDirEntry e = load_dir_entry(stored);
    EXPECT_EQ(e.mod_time, 0x01000002u);
    EXPECT_EQ(e.first_block, 5);
    EXPECT_EQ(e.comment_offset, 0xAA000000u);
    uint8_t back[64];
    store_dir_entry(e, back);
    // Storing has to undo loading for the full 64 bytes, including the fields not looked at above,
    // or rewriting an entry would alter it.
    EXPECT_EQ(std::memcmp(stored, back, 64), 0);
}

} // namespace
