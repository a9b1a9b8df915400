/*
 * Checks the town-save image layer from bytes to records and back: checksum, directory entry,
 * loading, the fallback from the main slot to its embedded backup, and reassembly. The fixture
 * builder makes a valid image, a test changes bytes in it, and the image goes through a temporary
 * file into pc_save_load_image. The loader answers 0 for a loaded image, 1 for a missing file, 2
 * for a refused image and 3 for a path it cannot read. An edit meant to reach a check behind the
 * checksums must be sealed again, or the broken checksum alone would explain the refusal.
 */
#include "port/save/town_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "fakes/fake_game.h"
#include "port/save/be_bytes.h"
#include "port/save/record_bswap.h"
#include "port/save/save_store.h"
#include "save_test_support.h"
#include "support/log_capture.h"
#include "support/test_paths.h"

namespace {

using namespace hmts::save;
using orv::fixtures::Bytes;
using orv::fixtures::TownSaveLayout;
using orv::fixtures::TownSaveSpec;
using orv::test::Loaded;

class TownImage : public ::testing::Test {
protected:
    // Members are built in declaration order, and both the host and the path are derived from this
    // directory, so it has to stay first. It is also destroyed last, after the host.
    orv::test::TempDir dir{"town_image"};
    orv::test::FakeHost host{dir.path().string()};
    std::string path = (dir / "town.tsi").string();

    // Returns the loader's result code. The file is truncated and rewritten on each call, so a
    // loop can pass many images through the one path.
    int32_t load(const Bytes& image, Loaded& out) {
        orv::test::write_bytes(path, image);
        return pc_save_load_image(path.c_str(), &out.value);
    }
};

// The big-endian words add up to 0x1234 + 0x0001 = 0x1235, and the result is the 16-bit negation,
// 0xEDCB, so a stored word with that value brings the total to 0. The fifth byte has no partner
// and is left out, which is why lengths 4 and 5 agree. The third argument is taken off the sum
// before the negation: 0x1235 - 0x1235 leaves 0.
TEST_F(TownImage, ChecksumSumsBigEndianWordsAndIgnoresAnOddByte) {
    const uint8_t data[5] = {0x12, 0x34, 0x00, 0x01, 0xFF};
    EXPECT_EQ(pc_save_checksum(data, 4, 0), static_cast<uint16_t>(0 - 0x1235));
    EXPECT_EQ(pc_save_checksum(data, 5, 0), static_cast<uint16_t>(0 - 0x1235));
    EXPECT_EQ(pc_save_checksum(data, 4, 0x1235), 0);
}

TEST_F(TownImage, HeaderFieldsForTheTownSave) {
    CardDirEntry e;
    // The 0xAA fill keeps a field that the builder forgets to set from passing because it happened
    // to be zero.
    std::memset(&e, 0xAA, sizeof e);
    // 946684800 is the Unix time of 2000-01-01 00:00 UTC. The entry's time counts seconds from
    // that moment, so 1000 is expected below.
    host.now = 946684800 + 1000;
    pc_save_build_header(&e, kTownFileName, kBodySize, 0xFFFFFFFFu, 0, 0, 0);
    EXPECT_EQ(std::memcmp(e.game_code, "QHWE", 4), 0);
    EXPECT_EQ(std::memcmp(e.maker_code, "01", 2), 0);
    EXPECT_EQ(e.reserved_ff, 0xFF);
    EXPECT_STREQ(e.file_name, "Hollowmeresave_RIZA");
    EXPECT_EQ(pc_be32_load(e.mod_time), 1000u);
    EXPECT_EQ(pc_be32_load(e.image_offset), 0xFFFFFFFFu);
    EXPECT_EQ(e.permissions, 4);
    EXPECT_EQ(pc_be16_load(e.first_block), 5);
    EXPECT_EQ(pc_be16_load(e.block_count), 57);
    EXPECT_EQ(pc_be16_load(e.reserved_ffff), 0xFFFF);
    EXPECT_EQ(pc_be32_load(e.comment_offset), 0u);
    EXPECT_TRUE(pc_card_entry_is_game_file(&e, kTownFileName));
    // The name has to match over its whole length: one letter less or one more is another file.
    EXPECT_FALSE(pc_card_entry_is_game_file(&e, "Hollowmeresave_RIZ"));
    EXPECT_FALSE(pc_card_entry_is_game_file(&e, "Hollowmeresave_RIZA_"));
}

TEST_F(TownImage, ImageEndCountsBannerIconsAndSharedPalette) {
    struct Case {
        uint32_t image_offset;
        uint8_t banner;
        uint16_t icons;
        uint32_t comment;
        bool ok;
        uint32_t end;
    };
    // The icon word holds 2-bit fields, lowest first: 0x0009 is 1 then 2, giving 1024 + 2048, plus
    // 512 for the palette that value 1 brings; 0x000A is two fields of 2 and needs no palette. An
    // image offset of 0xFFFFFFFF means no images, so the end is 0 whatever the flags say. A
    // comment offset of 0xFFFFFFFF is refused in either case. In the last row 0xFFFFF000 + 6144
    // passes 32 bits and must fail instead of wrapping to a small end.
    const Case cases[] = {
        {0xFFFFFFFFu, 1, 0x5555, 0, true, 0},
        {0xFFFFFFFFu, 0, 0, 0xFFFFFFFFu, false, 0},
        {0, 0, 0, 0xFFFFFFFFu, false, 0},
        {0x40, 1, 0x0001, 0, true, 0x40 + 3584 + 1024 + 512},
        {0x40, 2, 0x000A, 0, true, 0x40 + 6144 + 2 * 2048},
        {0x40, 3, 0x0007, 0, true, 0x40 + 1024 + 512}, // banner 3 and icon value 3 add nothing
        {0x40, 0, 0x0009, 0, true, 0x40 + 1024 + 2048 + 512},
        {0xFFFFF000u, 2, 0, 0, false, 0},
    };
    for (const Case& c : cases) {
        CardDirEntry e{};
        pc_be32_store(e.image_offset, c.image_offset);
        e.banner_flags = c.banner;
        pc_be16_store(e.icon_format, c.icons);
        pc_be32_store(e.comment_offset, c.comment);
        // The preset value is neither 0 nor an expected end, so a success that does not write the
        // result shows up. After a refusal the value is not examined.
        uint32_t end = 0xDEAD;
        EXPECT_EQ(pc_card_entry_image_end(&e, &end), c.ok) << std::hex << c.image_offset << " " << c.icons;
        if (c.ok) {
            EXPECT_EQ(end, c.end);
        }
    }
}

TEST_F(TownImage, LoadsOurWriterImageIntoNativeRecords) {
    TownSaveSpec spec;
    spec.generation = 77;
    Loaded l;
    ASSERT_EQ(load(orv::fixtures::build_town_save(spec), l), 0);
    EXPECT_EQ(l.value.save->version, 6u);
    EXPECT_EQ(l.value.save->land_id, 0x3041);
    EXPECT_EQ(l.value.save->time_stamp, 77u);
    EXPECT_EQ(std::memcmp(l.value.save->land_record, "Mossby", 6), 0);
    EXPECT_EQ(l.value.keep_mail->land_id, 0x3041);
    // The records are views into the one loaded body, not copies, so these pointers are good only
    // until the image is released.
    EXPECT_EQ(l.value.save, reinterpret_cast<Save_t*>(l.value.body + kMainSlotOffset));
    EXPECT_EQ(reinterpret_cast<uint8_t*>(l.value.keep_original), l.value.body + kKeepOriginalOffset);
}

// Loading an image and writing it back gives the same body, byte for byte, in both stored
// block orders and with the earlier comment (the writer always uses the current form). The
// slot is stored whole and its checksum word makes the whole slot sum to 0: with zeros after
// the record that is the word sealed over the record alone, as the earlier writer stored it.
TEST_F(TownImage, LoadThenAssembleReproducesTheBody) {
    for (bool slot_tail : {false, true})
        for (uint32_t seed : {1u, 2u, 3u}) {
            TownSaveSpec spec;
            spec.seed = seed;
            spec.slot_tail = slot_tail;
            const Bytes image = orv::fixtures::build_town_save(spec);
            Loaded l;
            ASSERT_EQ(load(image, l), 0);
            CardDirEntry entry;
            uint8_t* body = pc_save_assemble_image(&entry, l.value.save, l.value.keep_mail, l.value.keep_original,
                                                   l.value.keep_diary);
            ASSERT_NE(body, nullptr);
            // The body starts after the 64-byte directory entry, in the file as in the fixture
            // image.
            EXPECT_EQ(std::memcmp(body, image.data() + 64, kBodySize), 0) << "seed " << seed << " tail " << slot_tail;
            // Compares the codes at the front and the file name, which starts at byte 8; the
            // remainder of the 64-byte entry is left out.
            EXPECT_EQ(std::memcmp(&entry, image.data(), 0x28), 0);
            // The assembled body belongs to the caller, who frees it with std::free; releasing the
            // loaded image does not cover it.
            std::free(body);
        }
    TownSaveSpec earlier;
    earlier.earlier_order = true;
    Loaded l;
    ASSERT_EQ(load(orv::fixtures::build_town_save(earlier), l), 0);
    // Same seed and contents, differing only in block order, so the expected image shows where the
    // earlier blocks must end up.
    TownSaveSpec current = earlier;
    current.earlier_order = false;
    const Bytes expected = orv::fixtures::build_town_save(current);
    CardDirEntry entry;
    uint8_t* body =
        pc_save_assemble_image(&entry, l.value.save, l.value.keep_mail, l.value.keep_original, l.value.keep_diary);
    // The same random blocks land at the current offsets.
    EXPECT_EQ(std::memcmp(body + kKeepMailOffset + 4, expected.data() + 64 + kKeepMailOffset + 4, 1000), 0);
    EXPECT_EQ(pc_be16_load(body + kKeepMailOffset + 2), 0x3041);
    std::free(body);
}

// One way to damage a valid image. The layout is passed to the edit because the letter, design and
// diary blocks do not have the same offsets in both block orders.
struct Mutation {
    const char* name;
    std::function<void(Bytes&, const TownSaveLayout&)> apply;
    int32_t result;
    const char* message; // reported line, or null
};

TEST_F(TownImage, MutatedImagesAreJudgedByTheirDamage) {
    const size_t main = TownSaveLayout::kMain;
    const size_t backup = TownSaveLayout::kBackup;
    // Most slot edits hit both slots, since damage to one is made good from the other. A block of
    // zeros sums to 0 and so passes its checksum; that is why zeroed keep_mail and keep_original
    // need a refusal of their own, while a zeroed keep_diary is accepted. In "another file name"
    // the X lands on the terminator after the 19 letters and makes the name longer. Bytes beyond
    // the body are tolerated, but a single missing byte is not.
    const Mutation cases[] = {
        {"flipped byte in the main slot", [&](Bytes& b, auto&) { b[main + 0x5000] ^= 0x10; }, 0,
         "[PC] TSI: main invalid, using embedded backup"},
        {"flipped byte in both slots",
         [&](Bytes& b, auto&) {
             b[main + 0x5000] ^= 0x10;
             b[backup + 0x5000] ^= 0x10;
         },
         2, "[PC] TSI: neither main nor embedded backup passes TS validation"},
        {"bytes after the record in the main slot",
         [&](Bytes& b, auto&) { b[main + TownSaveLayout::kSaveSize + 10] = 1; }, 0,
         "[PC] TSI: main invalid, using embedded backup"},
        {"bytes after the record in both slots",
         [&](Bytes& b, auto&) {
             // The byte lies past the record but inside the slot, and the checksum covers the
             // whole slot, so it breaks the sum without touching the record.
             b[main + TownSaveLayout::kSaveSize + 10] = 1;
             b[backup + TownSaveLayout::kSaveSize + 10] = 1;
         },
         2, nullptr},
        {"mismatched land ids",
         [&](Bytes& b, auto&) {
             // Only the id at +0x08 changes; the copy at +0x912A keeps 0x3041. With the slot
             // sealed again, the disagreement is what gets the image refused.
             for (size_t s : {main, backup}) {
                 orv::fixtures::put_be16(b, s + 0x08, 0x3042);
                 orv::fixtures::seal_slot(b, s);
             }
         },
         2, nullptr},
        {"land id without the 0x30 high byte",
         [&](Bytes& b, auto&) {
             // Both copies change together here, so they agree and the high byte is the only thing
             // wrong with them.
             for (size_t s : {main, backup}) {
                 orv::fixtures::put_be16(b, s + 0x08, 0x2041);
                 orv::fixtures::put_be16(b, s + 0x912A, 0x2041);
                 orv::fixtures::seal_slot(b, s);
             }
         },
         2, nullptr},
        {"version 7",
         [&](Bytes& b, auto&) {
             for (size_t s : {main, backup}) {
                 orv::fixtures::put_be32(b, s, 7);
                 orv::fixtures::seal_slot(b, s);
             }
         },
         2, nullptr},
        {"wrong game code in the record",
         [&](Bytes& b, auto&) {
             // This is the last letter of the code that follows the 4-byte version; sealing again
             // leaves the code check to refuse it.
             for (size_t s : {main, backup}) {
                 b[s + 7] = 'J';
                 orv::fixtures::seal_slot(b, s);
             }
         },
         2, nullptr},
        {"file one byte short", [&](Bytes& b, auto&) { b.pop_back(); }, 2, nullptr},
        {"file with bytes after the body", [&](Bytes& b, auto&) { b.resize(b.size() + 100, 0xEE); }, 0, nullptr},
        {"entry only", [&](Bytes& b, auto&) { b.resize(64); }, 2, nullptr},
        {"block count 56", [&](Bytes& b, auto&) { orv::fixtures::put_be16(b, 0x38, 56); }, 2, nullptr},
        {"another file name", [&](Bytes& b, auto&) { b[8 + 19] = 'X'; }, 2, nullptr},
        {"another game", [&](Bytes& b, auto&) { b[2] = 'X'; }, 2, nullptr},
        {"broken keep_diary checksum", [&](Bytes& b, const TownSaveLayout& l) { b[l.diary + 100] ^= 1; }, 2,
         "[PC] TSI: auxiliary checksums invalid; refusing destructive recovery"},
        {"broken keep_mail checksum", [&](Bytes& b, const TownSaveLayout& l) { b[l.mail + 500] ^= 1; }, 2,
         "[PC] TSI: auxiliary checksums invalid; refusing destructive recovery"},
        {"all-zero keep_original",
         [&](Bytes& b, const TownSaveLayout& l) { std::memset(&b[l.original], 0, TownSaveLayout::kOriginalSize); }, 2,
         "[PC] TSI: all-zero letter or design block treated as damaged"},
        {"all-zero keep_mail",
         [&](Bytes& b, const TownSaveLayout& l) { std::memset(&b[l.mail], 0, TownSaveLayout::kMailSize); }, 2,
         "[PC] TSI: all-zero letter or design block treated as damaged"},
        {"all-zero keep_diary loads",
         [&](Bytes& b, const TownSaveLayout& l) { std::memset(&b[l.diary], 0, TownSaveLayout::kDiarySize); }, 0,
         nullptr},
    };
    for (const Mutation& m : cases) {
        SCOPED_TRACE(m.name);
        orv::test::LogCapture log;
        TownSaveSpec spec;
        Bytes image = orv::fixtures::build_town_save(spec);
        m.apply(image, orv::fixtures::town_save_layout(spec));
        Loaded l;
        EXPECT_EQ(load(image, l), m.result);
        if (m.message != nullptr) {
            EXPECT_TRUE(log.contains(m.message));
        }
        if (m.result == 0) {
            EXPECT_EQ(l.value.save->land_id, 0x3041);
        } else {
            // A refused image hands over no body, so a caller has no half-loaded records to use.
            EXPECT_EQ(l.value.body, nullptr);
        }
    }
}

TEST_F(TownImage, BlockOrderAndLayoutChoices) {
    // The earlier block order loads even when the word at 0x1462 happens to equal the land id.
    TownSaveSpec earlier;
    earlier.earlier_order = true;
    Bytes image = orv::fixtures::build_town_save(earlier);
    const auto layout = orv::fixtures::town_save_layout(earlier);
    // Offset 2 is where a keep_mail block carries its land id, so this word makes keep_original
    // look like keep_mail. The block is sealed again because the edit would otherwise fail its
    // checksum.
    orv::fixtures::put_be16(image, layout.original + 2, 0x3041);
    orv::fixtures::seal_record(image, layout.original, TownSaveLayout::kOriginalSize, 0);
    Loaded a;
    ASSERT_EQ(load(image, a), 0);
    // The blocks stay where the file stored them and the pointers follow; moving them to the
    // current order is left to assembly.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(a.value.keep_mail), a.value.body + kLegacyKeepMailOffset);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(a.value.keep_original), a.value.body + kAuxStart);

    // The earlier writer's comment selects the earlier layout of Save_t: the byte at +0x10F0
    // of each player is not a bit-field group there.
    for (bool legacy : {false, true}) {
        TownSaveSpec spec;
        spec.legacy_comment = legacy;
        Bytes img = orv::fixtures::build_town_save(spec);
        // The first player's record starts 0x20 bytes into the slot.
        const size_t at = TownSaveLayout::kMain + 0x20 + 0x10F0;
        const uint8_t stored = img[at];
        Loaded l;
        ASSERT_EQ(load(img, l), 0);
        const uint8_t native = reinterpret_cast<uint8_t*>(l.value.save)[0x20 + 0x10F0];
        if (legacy) {
            EXPECT_EQ(native, stored);
        } else {
            // Big-endian bit-fields fill a byte from the top bit and native ones from the bottom,
            // so a 1-bit and a 7-bit field trade places: 0x83 is stored as 1 and 3 and becomes
            // 0x01 | 0x06 = 0x07.
            EXPECT_EQ(native, static_cast<uint8_t>((stored >> 7) | ((stored & 0x7F) << 1)));
        }
    }
}

TEST_F(TownImage, VersionFiveRecordsGetTheHeaderDateCopied) {
    for (uint32_t version : {5u, 6u}) {
        TownSaveSpec spec;
        spec.version = version;
        Loaded l;
        ASSERT_EQ(load(orv::fixtures::build_town_save(spec), l), 0);
        // Version 6 stores its own date_v6, which has to survive loading, so equality is wanted
        // for version 5 alone.
        const bool copied = std::memcmp(&l.value.save->date_v6, &l.value.save->save_date, 8) == 0;
        EXPECT_EQ(copied, version == 5) << version;
    }
}

TEST_F(TownImage, MissingAndUnreadableFiles) {
    Loaded l;
    EXPECT_EQ(pc_save_load_image((dir / "nothing.tsi").string().c_str(), &l.value), 1);
    std::filesystem::create_directory(dir / "folder.tsi");
    // A path that exists but cannot be read as a file has its own code, so it is not mistaken for
    // a missing or damaged save.
    EXPECT_EQ(pc_save_load_image((dir / "folder.tsi").string().c_str(), &l.value), 3);
}

TEST_F(TownImage, TownFileTest) {
    orv::test::write_bytes(path, orv::fixtures::build_town_save({}));
    EXPECT_TRUE(pc_save_is_town_file(path.c_str()));
    TownSaveSpec other;
    // The image is complete and valid apart from its name, so the name alone decides.
    other.file_name = "Cartridge_save";
    orv::test::write_bytes(dir / "other.tsi", orv::fixtures::build_town_save(other));
    EXPECT_FALSE(pc_save_is_town_file((dir / "other.tsi").string().c_str()));
    // One byte less than a directory entry.
    orv::test::write_bytes(dir / "short.tsi", Bytes(63, 'Q'));
    EXPECT_FALSE(pc_save_is_town_file((dir / "short.tsi").string().c_str()));
}

} // namespace
