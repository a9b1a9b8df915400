// The save checks: when they run, the codes of the shared rules and of each check, the error
// table and its display, and the checksum helpers.
#include "support/game/game_harness.h"

#include "game/m_clock.h"
#include "game/m_save_check.h"
#include "game/save_bridge.h"
#include "port/save/game_services.h"
#include "port/save/home_town.h"
#include "port/save/save_records.h"
#include "game/mail_letter.h"
#include "game/original_design.h"
#include "game/svc_messages.h"
#include "game/svc_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

namespace {

using namespace orv::game_test;

// Puts the global save block into a state the checks accept, damages chosen fields, runs one check
// or all of them, and compares the codes left in save_errors. That table, the save block and
// zazivuve_flag are globals that the tests share, so SetUp rebuilds them and codes_of empties the
// table before it runs a check. The later tests cover the display of the table, the checksum
// helpers and the services the save layer reaches through the bridge. Those services must be
// installed before use and removed afterwards.
class SaveChecks : public ::testing::Test {
protected:
    void SetUp() override {
        common_block_clear();
        save_error_clear();
        // The fields that a cleared block holds out of range.
        save.u16(0x20688, 0x2800);
        for (int i = 0; i < 7; i++) save.u16(0x20480 + 2 * i, 100);
        for (int n = 0; n < 4; n++) orv::game_test::player_record(n).u16(0x23B8, 2003).u8(0x23BA, 5).u8(0x23BB, 1);
        // Free notice-board slots carry an all-ones date.
        for (int i = 0; i < 15; i++)
            std::memset(reinterpret_cast<uint8_t*>(&common_data.save) + 0x912C + 200 * i + 192, 0xFF, 8);
        // Scene 7 together with level 2 is the state in which save_check_run does its work, so a
        // test that wants it refused changes one of the two.
        common_data.save.header.scene = 7;
        zazivuve_flag = 2;
    }
    // The flag is a global that outlives the fixture, so it has to go back to 0 for the tests that
    // follow.
    void TearDown() override { zazivuve_flag = 0; }
    // Gathers the used slots as (check, code) pairs. Being a set, it hides slot order and repeated
    // entries, so order and count need save_errors or save_error_count.
    std::set<std::pair<int, int>> entries() const {
        std::set<std::pair<int, int>> out;
        for (const SaveError& e : save_errors)
            if (e.check != kSaveErrorFree) out.insert({e.check, e.code});
        return out;
    }
    // Clears the table first, so the result holds only what this one check recorded. The check
    // number and the return value are dropped, so a failure without a code looks like a pass here.
    std::set<int> codes_of(int32_t (*check)()) {
        save_error_clear();
        check();
        std::set<int> out;
        for (const auto& e : entries()) out.insert(e.second);
        return out;
    }
    FakeNeighbours fakes;
    CommonBlockBuilder save;
};

TEST_F(SaveChecks, RunOnlyAtLevelTwoInSceneSevenAndUntilAnErrorIsRecorded) {
    common_data.save.weather = 64;
    // Level 1 in scene 7, then level 2 in scene 6: each refusal has just one condition wrong while
    // the bad weather byte stays in place to be found.
    zazivuve_flag = 1;
    save_check_run();
    EXPECT_EQ(save_error_count(), 0);
    zazivuve_flag = 2;
    common_data.save.header.scene = 6;
    save_check_run();
    EXPECT_EQ(save_error_count(), 0);
    common_data.save.header.scene = 7;
    save_check_run();
    // The town check (2) reports the weather byte and the missing block kinds, the misc check (4)
    // the weather byte again.
    EXPECT_EQ(entries(), (std::set<std::pair<int, int>>{{2, 78}, {2, 434}, {4, 141}}));
    // The new value would give 82 instead of 78, so unchanged entries prove that the second run
    // was skipped.
    common_data.save.weather = 0x04;
    save_check_run(); // the table holds entries: nothing runs
    EXPECT_EQ(entries(), (std::set<std::pair<int, int>>{{2, 78}, {2, 434}, {4, 141}}));
    save_error_clear();
    save_check_run();
    EXPECT_EQ(entries(), (std::set<std::pair<int, int>>{{2, 82}, {2, 434}, {4, 141}}));
}

TEST_F(SaveChecks, HouseByteTwoAFailsTheLowBitsRuleOnly) {
    // House 2: records are 0x26B0 bytes apart from 0x09CE8. Byte 0x2A packs two three-bit values,
    // and in either one 4 passes and 5 fails. 0x25 is binary 100 101, which breaks the low field
    // (880), and 0x2C is 101 100, which breaks the upper one (894).
    const uint32_t house = 0x09CE8 + 2 * 0x26B0;
    save.u8(house + 0x2A, 0x25); // low bits 5, bits 3-5 give 4
    EXPECT_EQ(codes_of(save_validate_all), (std::set<int>{880}));
    save.u8(house + 0x2A, 0x2C); // low bits 4, bits 3-5 give 5
    EXPECT_EQ(codes_of(save_validate_all), (std::set<int>{894}));
    save.u8(house + 0x2A, 0x05);
    // Code 434 accompanies every town check in these tests, because the cleared block has no valid
    // block kinds. Only 220 comes from this byte.
    EXPECT_EQ(codes_of(save_check_town), (std::set<int>{220, 434}));
}

TEST_F(SaveChecks, DateTimeRuleAcceptsOnlyRangesOrTheTwoEmptyForms) {
    struct Case {
        // Byte order is second, minute, hour, day, weekday, month, then the year with its low byte
        // first: 0xB8, 0x0B is 0x0BB8, or 3000.
        uint8_t bytes[8];
        bool ok;
    } cases[] = {
        {{59, 59, 23, 31, 6, 12, 0xB8, 0x0B}, true}, // 3000-12-31 23:59:59
        {{60, 0, 0, 1, 0, 1, 0xD3, 0x07}, false},    // second 60
        {{0, 0, 0, 0, 0, 0, 0, 0}, true},            // all zero
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, true},
        {{60, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, false},
        {{0, 0, 24, 1, 0, 1, 0xD3, 0x07}, false}, // hour 24
        {{0, 0, 0, 1, 7, 1, 0xD3, 0x07}, false},  // weekday 7
        {{0, 0, 0, 1, 0, 1, 0xCF, 0x07}, false},  // year 1999
    };
    for (const Case& c : cases) {
        save.bytes(0x2068C, c.bytes, 8);
        // Only code 379 is looked at, so other codes from the full validation would not change the
        // result.
        EXPECT_EQ(codes_of(save_validate_all).count(379) == 0, c.ok) << int(c.bytes[0]) << "," << int(c.bytes[2]);
    }
}

TEST_F(SaveChecks, ChecksReportTheirOwnCodes) {
    struct Case {
        const char* what;
        uint32_t offset;
        uint8_t value;
        int32_t (*check)();
        // The complete set expected, so an extra code fails the case as much as a missing one.
        std::set<int> codes;
    } cases[] = {
        {"lost item", 0x20ED0 + 4, 0x40, save_validate_all, {201}},
        {"villager head", 0x17438 + 3 * 0x988 + 1, 0x20, save_validate_all, {1200}},
        {"villager clothing", 0x17438 + 0x8E5, 0x30, save_validate_all, {247}},
        {"post office letter kind", 0x20694 + 8 + 20, 3, save_validate_all, {519}},
        {"options", 0x20F10, 4, save_validate_all, {1775}},
        {"shop field", 0x20342, 0x30, save_check_town, {109, 434}},
        {"shop high bits", 0x20340, 0x40, save_check_town, {113, 434}},
        {"museum nibble", 0x213BD + 3, 0x60, save_check_town, {289, 310, 434}},
        {"town design palette", 0x21400 + 544 * 2 + 16, 16, save_check_town, {356, 434}},
        {"player design palette", 0x20 + 0x2440 + 0x1240 + 16, 16, save_check_town, {348, 434}},
        {"snowman in use byte", 0x20EF8 + 4, 2, save_check_misc, {179}},
        {"player flag byte", 0x20 + 0x23AE, 2, save_check_players, {143}},
        {"design order", 0x20 + 0x2340, 1, save_check_players, {239}},
        {"pocket goods sub-class 1", 0x20 + 0x68, 0x04, save_check_player_items, {141}},
    };
    for (const Case& c : cases) {
        common_block_clear();
        // Rebuilds the valid block, so the byte damaged by the previous case cannot add its code
        // to this one.
        SetUp();
        save.u8(c.offset, c.value);
        // An item code is two bytes wide, so the byte write above cannot form it; the whole word
        // 0x2104 replaces it.
        if (std::string(c.what) == "pocket goods sub-class 1") save.u16(c.offset, 0x2104);
        EXPECT_EQ(codes_of(c.check), c.codes) << c.what;
    }
    // Pockets: a furniture item passes, an unknown class records 110 and 141.
    common_block_clear();
    SetUp();
    save.u16(0x20 + 0x68, 0x1234);
    EXPECT_EQ(codes_of(save_check_player_items), (std::set<int>{}));
    save.u16(0x20 + 0x68, 0x5000);
    EXPECT_EQ(codes_of(save_check_player_items), (std::set<int>{110, 141}));
    // The quick check fails without a code.
    save_error_clear();
    orv::game_test::player_record(1).u8(0x14, 2);
    // The return value is the only sign of this failure, since the error table stays empty.
    EXPECT_EQ(save_check_player_quick(), 1);
    EXPECT_EQ(save_error_count(), 0);
}

// The town's designs are the mannequins' records: the check reads the palette number where the
// mannequin set-up keeps it (byte 16 of each record), not the header byte eight after it.
TEST_F(SaveChecks, TownDesignPalettesAreReadWhereTheMannequinDesignsKeepThem) {
    // The reset gives valid palettes, so 434 alone is the baseline. The third design starts at 10,
    // which is the value put back before the second half.
    mannequin_designs_reset(); // palettes 7, 1, 10, 3, 6, 0, 6, 7
    EXPECT_EQ(codes_of(save_check_town), (std::set<int>{434}));
    auto& third = *reinterpret_cast<original_design*>(common_data.save.designs[2]);
    third.palette = 16;
    EXPECT_EQ(codes_of(save_check_town), (std::set<int>{356, 434}));
    third.palette = 10;
    // header_rest[7] holds the same 16 that was refused as a palette. No 356 may appear, which
    // shows that the check does not read this byte.
    third.header_rest[7] = 16;
    EXPECT_EQ(codes_of(save_check_town), (std::set<int>{434}));
}

// The players' check reads the exchange record: its date at 0x23BE (u16 year, month, day) and its
// step counter at 0x23C2 (0-13). A live exchange passes.
TEST_F(SaveChecks, PlayersCheckReadsTheExchangeRecord) {
    struct Case {
        const char* what;
        uint16_t year;
        uint8_t month, day, counter;
        std::set<int> codes;
    } cases[] = {
        {"live exchange", 2003, 5, 17, 5, {}},   {"no exchange yet", 0, 0, 0, 0, {}},
        {"last step", 2004, 1, 31, 13, {}},      {"counter past the prize", 2003, 5, 17, 14, {121}},
        {"month 13", 2003, 13, 1, 2, {91, 112}}, {"year 2000", 2000, 5, 1, 2, {91, 112}},
    };
    for (const Case& c : cases) {
        auto record = orv::game_test::player_record(2);
        // Every field of the exchange is written in each case, so nothing carries over and no new
        // SetUp is needed. Counter 13 is the last accepted value and 14 gives 121; a bad month or
        // year gives 91 and 112 together.
        record.u16(0x23BE, c.year).u8(0x23C0, c.month).u8(0x23C1, c.day).u8(0x23C2, c.counter);
        EXPECT_EQ(codes_of(save_check_players), c.codes) << c.what;
    }
}

TEST_F(SaveChecks, ErrorTableHoldsTenAndShowsThemInTheirColours) {
    // Codes 100 to 111 are offered to ten slots. The last slot keeps 109, so 110 and 111 are
    // dropped and do not overwrite older entries.
    for (int i = 0; i < 12; i++) save_error_add(100 + i);
    EXPECT_EQ(save_error_count(), 10);
    EXPECT_EQ(save_errors[9].code, 109);
    save_error_clear();
    save_errors[0] = {3, 121};
    save_errors[1] = {1, 7};
    RecordingPrinter printer;
    save_error_draw(printer.get());
    // One heading on row 17, then a line per used slot from row 18 in slot order. The colour
    // follows the check number, not the position.
    ASSERT_EQ(printer.lines.size(), 3u);
    EXPECT_EQ(printer.lines[0].substr(0, 6), "37,17,");
    EXPECT_EQ(printer.lines[1], "30,18,00be00ff:x3x 121");
    EXPECT_EQ(printer.lines[2], "30,19,ff0000ff:x1x 7");
    // At level 1 the error table is not drawn, but save_flag_draw below still prints its mark.
    zazivuve_flag = 1;
    RecordingPrinter hidden;
    save_error_draw(hidden.get());
    EXPECT_TRUE(hidden.lines.empty());
    save.u8(0x2138E, 1);
    save_flag_draw(hidden.get());
    EXPECT_EQ(hidden.lines, (std::vector<std::string>{"29,3,32fa64ff:X"}));
}

TEST_F(SaveChecks, ChecksumHelpersAndHeader) {
    const uint8_t three[3] = {1, 2, 3};
    // Three bytes do not divide into 16-bit words, and the expected sum is 0.
    EXPECT_EQ(save_sum16(three, 3), 0);
    uint8_t block[8];
    // These bytes are large enough for the first three words to add up past 16 bits in either byte
    // order, so the fill must also work on a sum that wraps.
    for (int i = 0; i < 8; i++) block[i] = static_cast<uint8_t>(0x90 + 17 * i);
    // The length of 6 leaves out the last two bytes, where the fill is stored next. The sum over
    // all 8 must then equal the requested 0x1234.
    const uint16_t fill = save_checksum_fill(block, 6, 0x1234);
    std::memcpy(block + 6, &fill, 2);
    EXPECT_EQ(save_sum16(block, 8), 0x1234);
    common_data.save.town.town_id = 0x3042;
    game_clock().now = rtc_at(2004, 2, 3, 4, 5, 6);
    CommonHeader header{};
    common_block_header_set(&header);
    EXPECT_EQ(header.town_id, 0x3042);
    EXPECT_EQ(header.game_code, kGameCodeQHWE);
    EXPECT_EQ(header.save_time.year, 2004);
    EXPECT_EQ(header.save_time.sec, 6);
    save_shared_int_set(-5);
    EXPECT_EQ(save_shared_int_get(), -5);

    // The save layer fills the header and its checksums through the game's bridge.
    install_save_bridge();
    auto& g = hmts::save::game();
    std::vector<uint8_t> area(sizeof(SaveArea), 0);
    g.common_block_header_fill(reinterpret_cast<Save_t*>(area.data()));
    const auto* filled = reinterpret_cast<const SaveArea*>(area.data());
    EXPECT_EQ(filled->header.town_id, 0x3042);
    EXPECT_EQ(filled->header.game_code, kGameCodeQHWE);
    // The first 6 bytes have not changed since the direct call, so the bridge must return the same
    // fill.
    EXPECT_EQ(g.common_block_checksum(block, 6, 0x1234), fill);
    // The services are a global pointer; clearing it keeps later tests from calling into this
    // bridge.
    hmts::save::set_game_services(nullptr);
}

TEST(SaveBridgeTest, ZeroedKeptMailBlockHoldsOnlyEmptyLetters) {
    FakeNeighbours fakes;
    install_message_services(message_program_table());
    install_save_bridge();
    // The kept blocks must be allocated before one can be reset or read.
    pc_keep_blocks_alloc();
    // The kept letters start from zero bytes and are emptied letter by letter, as the game does.
    pc_keep_block_reset(1);
    const auto* block = reinterpret_cast<const keep_mail*>(hmts::save::keep_block(1));
    int empty = 0;
    for (const auto& group : block->letters)
        for (const uint8_t* letter : group) {
            // A letter not marked empty is passed over without a failure here; the total of 160
            // below is what catches it.
            if (letter[kMailStatus] != kMailStatusEmpty) continue;
            empty++;
            EXPECT_EQ(letter[kMailAddresseeKind], kMailKindNone);
            EXPECT_EQ(letter[kMailSenderKind], kMailKindNone);
            EXPECT_TRUE(std::all_of(letter + kMailHeader, letter + kMailHeader + kMailTextChars,
                                    [](uint8_t c) { return c == ' '; }));
        }
    EXPECT_EQ(empty, 160);
    // The search covers the 20 letters of group 7. With all of them empty it must return the first
    // index, 0.
    EXPECT_EQ(mail_find_empty(block->letters[7][0], 20), 0);
    hmts::save::set_game_services(nullptr);
}

} // namespace
