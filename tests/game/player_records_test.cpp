// Player records: pockets, wallet and money items, catalogue marks, remembered towns, new
// players and selection, the luck-adjusted values, the day marks and the letter papers.
#include "support/game/game_harness.h"

#include "game/m_clock.h"
#include "game/m_house.h"
#include "game/player_records.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace orv::game_test;

// Four empty player slots and an empty visitor record, with slot 0 as the current player. Both
// luck values start at 0, and the town is Harbour with id 0x3042, which make_player also gives its
// players.
class PlayerRecords : public ::testing::Test {
protected:
    void SetUp() override {
        common_block_clear();
        for (int n = 0; n < 4; n++) player_record_init(::player_record(n));
        player_record_init(player_visitor_record());
        common_data.rt.player_record = ::player_record(0);
        common_data.rt.player_no = 0;
        town_luck_a = 0;
        town_luck_b = 0;
        std::memcpy(common_data.save.town.name, "Harbour ", 8);
        common_data.save.town.town_id = 0x3042;
    }
    uint8_t* current() { return player_current(); }
    // Names are exactly 8 bytes, padded with spaces and without a terminator, so the text must
    // have at least 8 characters.
    static void name(uint8_t* record, const char* text) { std::memcpy(record, text, 8); }
    // Fills the whole 20-byte identity. Two records made with the same name and id therefore count
    // as the same person, which the selection tests rely on.
    static void make_player(uint8_t* record, const char* player, uint16_t id) {
        name(record, player);
        std::memcpy(record + kPrTownName, "Harbour ", 8);
        std::memcpy(record + kPrPlayerId, &id, 2);
        const uint16_t town = 0x3042;
        std::memcpy(record + kPrTownId, &town, 2);
    }
    FakeNeighbours fakes;
    ScriptedRandom random;
};

TEST_F(PlayerRecords, InitLeavesAnEmptyRecordWithItsDefaults) {
    uint8_t* r = ::player_record(1);
    // Filling with 0x77 first proves that the defaults checked below are written by the init and
    // not left over from SetUp.
    std::memset(r, 0x77, kPlayerRecordBytes);
    // SetUp has already initialised five records through the same fakes, so their calls must go
    // before the log is compared.
    fakes.log.clear();
    player_record_init(r);
    EXPECT_TRUE(player_id_is_empty(r));
    EXPECT_EQ(player_find_index(r), -1); // even though record 1 is empty too
    uint16_t w;
    std::memcpy(&w, r + 0x108A, 2);
    EXPECT_EQ(w, 0x2401);
    std::memcpy(&w, r + 0x1088, 2);
    EXPECT_EQ(w, 1);
    std::memcpy(&w, r + kPrSecondClothing, 2);
    EXPECT_EQ(w, 0x24E2);
    std::memcpy(&w, r + kPrRememberedVillager, 2);
    EXPECT_EQ(w, 0xFFFF);
    int32_t v;
    std::memcpy(&v, r + kPrWord10A4, 4);
    EXPECT_EQ(v, -1);
    std::memcpy(&v, r + kPrWord2348, 4);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(player_town_find_free(r + kPrTowns, kRememberedTowns), 0);
    // The errands' villager ids first: two in each of 15 slot errands, four in each of 5 deliveries.
    std::vector<std::string> want(15 * 2 + 5 * 4, "npc_id_clear");
    for (const char* call : {"mail_clear_all(10)", "mail_kept_letter_clear", "npc_id_clear", "npc_memory_ref_clear"})
        want.push_back(call);
    // Compares the whole log: 50 id clears, then four more calls, 54 in all. An extra, missing or
    // reordered call fails.
    EXPECT_EQ(fakes.log.all(), want);
}

TEST_F(PlayerRecords, PocketsSetFindAndFill) {
    uint8_t* r = current();
    // A present code becomes its item with condition 1 and is not catalogued.
    player_pocket_set(r, 4, 0x2520, 0);
    EXPECT_EQ(player_pocket_item(r, 4), 0x223A);
    EXPECT_EQ(player_pocket_condition(r, 4), 1);
    EXPECT_EQ(player_catalog_has(r, 0x223A), 0);
    player_pocket_set(r, 5, 0x2603, 2);
    player_pocket_set(r, 6, 0x2603, 0);
    EXPECT_EQ(player_pocket_condition(r, 4), 1); // other slots' bits kept
    EXPECT_EQ(player_catalog_has(r, 0x2603), 1);
    // Slots 5 and 6 both hold 0x2603. The plain search ignores the condition and returns the
    // lowest slot, while the next one asks for condition 0 and gets 6.
    EXPECT_EQ(player_pocket_find(r, 0x2603), 5);
    EXPECT_EQ(player_pocket_find_cond(r, 0x2603, 0), 6);
    EXPECT_EQ(player_pocket_count(r, 0x2603), 2);
    EXPECT_EQ(player_pocket_count_kind(r, 6, 2), 1);
    // Slot 5 does hold kind 6 with condition 2, but the last argument names an item to pass over,
    // so nothing is left.
    EXPECT_EQ(player_pocket_find_kind_cond(r, 6, 2, 0x2603), -1);
    EXPECT_EQ(player_pocket_find_class_cond(r, 2, 1, 0), 4);
    // The upper end of the range is exclusive: 0x2603 counts only once the end is 0x2604.
    // Condition 0 then leaves slot 6 alone.
    EXPECT_EQ(player_pocket_count_range(r, 0x2600, 0x2603, 0), 0);
    EXPECT_EQ(player_pocket_count_range(r, 0x2600, 0x2604, 0), 1);
    // A null record acts as one without pockets: -1 from a search, 0 from a count.
    EXPECT_EQ(player_pocket_find(nullptr, 0), -1);
    EXPECT_EQ(player_pocket_count(nullptr, 0), 0);
    // Fill the rest; the sixteenth add is refused and changes nothing.
    for (int i = 0; i < 12; i++) EXPECT_EQ(player_pocket_add(r, 0x2100, 0), 1);
    // Three slots were set above and twelve adds fill the rest, which makes fifteen. The copy
    // covers the whole record, so a refused add may not leave a catalogue mark either.
    uint8_t before[kPlayerRecordBytes];
    std::memcpy(before, r, sizeof before);
    EXPECT_EQ(player_pocket_add(r, 0x2101, 0), 0);
    EXPECT_EQ(std::memcmp(before, r, sizeof before), 0);
}

TEST_F(PlayerRecords, WalletAndMoneyItems) {
    uint8_t* r = current();
    // 99,999 is the most the wallet holds. An add that would pass it returns 0 and takes nothing,
    // rather than filling up to the limit.
    int32_t wallet = 99'998;
    std::memcpy(r + kPrWallet, &wallet, 4);
    EXPECT_EQ(player_wallet_add(1), 1);
    std::memcpy(&wallet, r + kPrWallet, 4);
    EXPECT_EQ(wallet, 99'999);
    EXPECT_EQ(player_wallet_add(1), 0);
    std::memcpy(&wallet, r + kPrWallet, 4);
    EXPECT_EQ(wallet, 99'999);

    // The low byte selects the value. 0 to 2 are fixed sums; from 3 the rows fit (low - 2) x 100,
    // so 11 gives 900; from 12 they fit (low - 11) x 1,000, so 110 gives 99,000. 111 is past the
    // end and gives 0.
    const struct {
        uint8_t low;
        int32_t value;
    } rows[] = {{0, 1'000}, {1, 10'000}, {2, 30'000}, {3, 100}, {11, 900}, {12, 1'000}, {110, 99'000}, {111, 0}};
    for (const auto& row : rows) {
        const uint16_t item = static_cast<uint16_t>(0x2B00 | row.low);
        // Icon kind 9 is what makes an item count as money; 0x2C02 below is never given it.
        fakes.icon_kinds[item] = 9;
        EXPECT_EQ(player_money_item_value(item), row.value) << +row.low;
    }
    EXPECT_EQ(player_money_item_value(0x2C02), 0); // not a money icon
}

TEST_F(PlayerRecords, CatalogueLimits) {
    uint8_t* r = current();
    // Furniture takes one bit for every four codes: 0x1D08 gives (0x1D08 - 0x1000) / 4 = 834.
    // Codes from 0x3000 carry on at bit 1024, so 0x33C4 gives 1024 + 241 = 1265, and the next
    // step, 0x33C8, is already refused. In the other catalogues 0x2712 and 0x2A05 use their low
    // byte as the bit, but 0x2041 marks bit 1, not 65.
    const struct {
        uint16_t item;
        uint32_t offset;
        uint32_t bit; // 0xFFFF: nothing marked
    } rows[] = {
        {0x1000, kPrFurnitureCatalog, 0},
        {0x33C4, kPrFurnitureCatalog, 1265},
        {0x33C8, 0, 0xFFFF},
        {0x1BC8, 0, 0xFFFF},
        {0x1D07, 0, 0xFFFF},
        {0x1D08, kPrFurnitureCatalog, 0x1D08 / 4 - 1024},
        {0x2041, kPrCatalog0, 1},
        {0x2712, kPrCatalog7, 0x12},
        {0x2A05, kPrCatalog10, 5},
        {0x2305, 0, 0xFFFF},
        {0x4000, 0, 0xFFFF},
    };
    for (const auto& row : rows) {
        uint8_t before[kPlayerRecordBytes];
        std::memcpy(before, r, sizeof before);
        player_catalog_mark(row.item);
        // All rows share one record, and exactly one changed byte proves that nothing else was
        // marked. The items must stay distinct, since marking one a second time would change no
        // byte.
        int changed = 0;
        for (uint32_t i = 0; i < kPlayerRecordBytes; i++)
            if (before[i] != r[i]) changed++;
        if (row.bit == 0xFFFF) {
            EXPECT_EQ(changed, 0) << std::hex << row.item;
        } else {
            EXPECT_EQ(changed, 1) << std::hex << row.item;
            // Bits count from the lowest of each byte: 1265 is byte 158, bit 1.
            EXPECT_EQ((r[row.offset + row.bit / 8] >> (row.bit % 8)) & 1, 1) << std::hex << row.item;
        }
    }
}

TEST_F(PlayerRecords, RememberedTownsDropTheOldest) {
    // Each entry is 10 bytes, an 8-byte name and a 2-byte id, and remembering takes both from the
    // current town.
    uint8_t* list = current() + kPrTowns;
    for (int i = 0; i < 8; i++) {
        char town[9];
        std::snprintf(town, sizeof town, "Town%d   ", i);
        std::memcpy(common_data.save.town.name, town, 8);
        common_data.save.town.town_id = static_cast<uint16_t>(0x3000 + i);
        player_town_remember(list, kRememberedTowns);
    }
    EXPECT_EQ(player_town_find_free(list, kRememberedTowns), -1);
    // A town already in the list is not added again and nothing shifts, so Town7 stays last.
    player_town_remember(list, kRememberedTowns); // already listed
    EXPECT_EQ(std::memcmp(list + 7 * 10, "Town7   ", 8), 0);
    std::memcpy(common_data.save.town.name, "Ninth   ", 8);
    common_data.save.town.town_id = 0x3009;
    // The list is full, so the first entry, Town0, drops out, the others move up one, and the new
    // town takes index 7.
    player_town_remember(list, kRememberedTowns);
    EXPECT_EQ(std::memcmp(list, "Town1   ", 8), 0);
    EXPECT_EQ(std::memcmp(list + 6 * 10, "Town7   ", 8), 0);
    EXPECT_EQ(std::memcmp(list + 7 * 10, "Ninth   ", 8), 0);
    EXPECT_EQ(player_town_find_current(list, kRememberedTowns), 7);
    // Moving Town3 to the end takes it out and writes it into the freed last entry.
    uint8_t town3[10];
    // Index 2 now holds Town3, since everything moved up by one. The copy is needed because the
    // move overwrites the entry it was read from.
    std::memcpy(town3, list + 2 * 10, 10);
    player_town_move_to_end(list, kRememberedTowns, town3);
    EXPECT_EQ(std::memcmp(list + 2 * 10, "Town4   ", 8), 0);
    EXPECT_EQ(std::memcmp(list + 7 * 10, "Town3   ", 8), 0);
    EXPECT_EQ(player_town_find(nullptr, 8, town3), -1);
}

TEST_F(PlayerRecords, NewPlayersTakeAFreeIdAndFace) {
    make_player(::player_record(0), "Ann     ", 0xF005);
    ::player_record(0)[kPrFace] = 2;
    make_player(::player_record(1), "Bo      ", 0xF006);
    ::player_record(1)[kPrFace] = 3;
    // Face: 2 used records, r = 0.4 x 6 = 2 -> taken by Ann -> 3 -> taken by Bo -> 4.
    // Number: 5/253 -> taken, 6 taken, 7 free.
    random.queue({0.4f, 5.5f / 253.0f, 0.0f});
    uint8_t* r = ::player_record(2);
    player_new(r);
    EXPECT_EQ(r[kPrFace], 4);
    uint16_t id;
    std::memcpy(&id, r + kPrPlayerId, 2);
    EXPECT_EQ(id, 0xF007);
    // The town name and id come from the save's town; the record itself was empty before.
    std::memcpy(&id, r + kPrTownId, 2);
    EXPECT_EQ(id, 0x3042);
    EXPECT_EQ(std::memcmp(r + kPrTownName, "Harbour ", 8), 0);
    EXPECT_EQ(r[kPrSetUp], 1);
    uint16_t clothing;
    std::memcpy(&clothing, r + 0x108A, 2);
    EXPECT_EQ(clothing, 0x2400);
    int32_t counter;
    std::memcpy(&counter, r + kPrCounter, 4);
    EXPECT_EQ(counter, 100);
    for (int i = 0; i < 8; i++) EXPECT_EQ(r[kPrDesignOrder + i], i);
}

TEST_F(PlayerRecords, SelectBringsTheVisitorIntoItsSlot) {
    house_reset_map();
    make_player(::player_record(2), "Cy      ", 0xF010);
    int32_t counter = 55;
    std::memcpy(::player_record(2) + kPrCounter, &counter, 4);
    uint8_t* visitor = player_visitor_record();
    make_player(visitor, "Cy      ", 0xF010);
    // The slot holds 55 and the visitor 77, so the counter read afterwards tells which record it
    // came from.
    counter = 77;
    std::memcpy(visitor + kPrCounter, &counter, 4);
    visitor[kPrMuseum] = 1;
    EXPECT_EQ(player_select(1), 0); // another identity
    // 9 is not a player slot, so the visitor's identity is looked up among the four records and
    // found in slot 2.
    ASSERT_EQ(player_select(9), 1);
    EXPECT_EQ(common_data.rt.player_no, 2);
    EXPECT_EQ(player_current(), ::player_record(2));
    std::memcpy(&counter, ::player_record(2) + kPrCounter, 4);
    EXPECT_EQ(counter, 77);
    EXPECT_EQ(player_museum_runtime_flag & 1, 1);
    // A house of status 4 keeps the slot's counter.
    common_data.save.houses[2][0x2A] = 4 << 3;
    counter = 88;
    std::memcpy(visitor + kPrCounter, &counter, 4);
    ASSERT_EQ(player_select(2), 1);
    std::memcpy(&counter, ::player_record(2) + kPrCounter, 4);
    EXPECT_EQ(counter, 77);
    // No match: the visitor record itself plays as player 4.
    name(visitor, "Dee     ");
    ASSERT_EQ(player_select(4), 1);
    EXPECT_EQ(common_data.rt.player_no, 4);
    EXPECT_EQ(player_current(), visitor);
    uint8_t out[8];
    EXPECT_EQ(player_name_of(out, 4), 1);
    EXPECT_EQ(std::memcmp(out, "Dee     ", 8), 0);
    // Slot 0 was never given a player, so there is no name to hand out.
    EXPECT_EQ(player_name_of(out, 0), 0);
}

// The player comes back with a counter of 300 to a slot that holds 500. The house's size was kept
// as the player left on 3 March: a grown house still as it was gives the traveller's counter; a
// house whose order the day's update carried out meanwhile, or a finished one, keeps the slot's.
TEST_F(PlayerRecords, SelectKeepsTheSlotsCounterOnlyForAHouseThatChangedSinceTheSnapshot) {
    struct Case {
        const char* name;
        // The low bits give the present size and the bits from 3 up the size ordered: 1 | 2 << 3
        // is size 1 with size 2 on order, and 2 | 2 << 3 has reached it. A 4 in the upper bits
        // marks a finished house.
        uint8_t size;    // the size byte as the player leaves
        bool day_passes; // the day's update runs on 4 March before the return
        int32_t counter; // the slot's counter afterwards
    };
    for (const Case& c :
         {Case{"grown, unchanged", 2 | 2 << 3, true, 300}, Case{"order carried out", 1 | 2 << 3, true, 500},
          Case{"order not yet due", 1 | 2 << 3, false, 300}, Case{"finished", 3 | 4 << 3, false, 500}}) {
        SCOPED_TRACE(c.name);
        SetUp();
        house_reset_map();
        make_player(::player_record(1), "Ilka    ", 0xF011);
        uint8_t* house = house_record(house_of_player(1));
        house_set_owner(house, 1);
        house[kHouseSize] = c.size;
        // The order is dated 3 March 2026, the day the player leaves, so the update on 4 March
        // finds it due.
        const uint16_t year = 2026;
        house[kHouseOrderDate] = 3;
        house[kHouseOrderDate + 1] = 3;
        std::memcpy(house + kHouseOrderDate + 2, &year, 2);
        int32_t counter = 500;
        std::memcpy(::player_record(1) + kPrCounter, &counter, 4);
        // The copy gives both records the same identity, which select needs for its match. The 300
        // must be written after it, or the copy would replace it with 500.
        player_record_copy(player_visitor_record(), ::player_record(1));
        counter = 300;
        std::memcpy(player_visitor_record() + kPrCounter, &counter, 4);

        game_clock().now = {0, 0, 9, 3, 2, 3, 2026};
        // The snapshot has to come before the daily update, because select later compares the
        // house with the size kept here.
        ASSERT_EQ(house_snapshot_size(1), 1);
        if (c.day_passes) {
            game_clock().now = {0, 0, 9, 4, 3, 3, 2026};
            houses_daily_update();
        }
        ASSERT_EQ(player_select(4), 1);
        ASSERT_EQ(common_data.rt.player_no, 1);
        std::memcpy(&counter, ::player_record(1) + kPrCounter, 4);
        EXPECT_EQ(counter, c.counter);
    }
}

TEST_F(PlayerRecords, LuckAdjustedValues) {
    // Fortune 3 turns a luck of 10 into -20 and -40, that is 30 and 50 less. The results are also
    // limited: -40 stops at -30 and -80 instead of -70 and -90, and with fortune 0 a luck of 70
    // comes down to 50.
    const struct {
        uint8_t fortune;
        int16_t luck_a, luck_b, bonus_a, bonus_b;
    } rows[] = {
        {5, 40, 0, 50, 0}, {3, -40, -40, -30, -80}, {3, 10, 10, -20, -40}, {4, 10, 10, 10, 110}, {0, 70, -100, 50, -80},
    };
    for (const auto& row : rows) {
        current()[kPrFortune] = row.fortune;
        town_luck_a = row.luck_a;
        town_luck_b = row.luck_b;
        EXPECT_EQ(player_bonus_a(), row.bonus_a) << +row.fortune << " " << row.luck_a;
        EXPECT_EQ(player_bonus_b(), row.bonus_b) << +row.fortune << " " << row.luck_b;
    }
    // Without a current record there is no fortune to apply, so the town's luck comes back
    // unchanged, even at 300.
    common_data.rt.player_record = nullptr;
    town_luck_b = 300;
    EXPECT_EQ(player_bonus_b(), 300);
}

TEST_F(PlayerRecords, DayCounterAndDayMarks) {
    uint8_t* r = current();
    for (int i = 0; i < 9; i++) player_day_counter_step(r);
    EXPECT_EQ(player_day_counter(r), 9);
    EXPECT_EQ(player_day_counter_full(r), 0);
    player_day_counter_step(r);
    // The tenth step sets the top bit and puts the count back to 0. The step after that drops the
    // bit and counts from 1.
    EXPECT_EQ(r[kPrDayCounter], 0x80);
    player_day_counter_step(r);
    EXPECT_EQ(r[kPrDayCounter], 1);

    game_clock().now = RtcDateTime{0, 0, 10, 4, 0, 7, 2001};
    player_day_mark_set(5);
    player_day_mark_set(400); // taken as 366
    EXPECT_EQ(player_day_mark_get(5), 1);
    EXPECT_EQ(player_day_mark_get(6), 0);
    EXPECT_EQ(player_day_mark_get(366), 2);
    EXPECT_EQ(player_day_mark_get(1000), 2);
    // 366 = 45 x 8 + 6, so the last day sits in byte 45, bit 6, which is 0x40.
    EXPECT_EQ(r[kPrDayMarks + 45] & 0x40, 0x40);
    player_day_marks_new_day(); // same day: kept
    EXPECT_EQ(player_day_mark_get(5), 1);
    game_clock().now.day = 5;
    // A changed date clears all the marks, bit 366 included.
    player_day_marks_new_day();
    EXPECT_EQ(player_day_mark_get(5), 0);
    EXPECT_EQ(player_day_mark_get(366), 0);
}

TEST_F(PlayerRecords, LetterPapers) {
    current()[kPrBirthMonth] = 3;
    current()[kPrBirthDay] = 3;
    // The birthday comes first: 3 March gives 0 where 4 March gives 31. 1 January, 8 August and 24
    // December have papers of their own, while 2 January and 25 December give 12 and 16.
    const struct {
        int month, day, paper;
    } rows[] = {{3, 3, 0}, {1, 1, 62}, {8, 8, 47}, {12, 24, 22}, {1, 2, 12}, {3, 4, 31}, {12, 25, 16}, {6, 1, 13}};
    for (const auto& row : rows)
        EXPECT_EQ(player_letter_paper(row.month, row.day), row.paper) << row.month << "/" << row.day;
}

TEST_F(PlayerRecords, AwardsFollowTheCollectionLists) {
    EXPECT_EQ(player_award_a_open(), 0);
    fakes.list_a_complete = 1;
    EXPECT_EQ(player_award_a_open(), 1);
    player_award_mark_a();
    EXPECT_EQ(player_award_flag_a(0), 1);
    EXPECT_EQ(player_award_flag_b(0), 0);
    EXPECT_EQ(player_award_a_open(), 1); // only bit 1 of the field is set
    // Bit 0 is the one that closes the award; the mark made above leaves it open.
    current()[kPrAwards] |= 0x01;
    EXPECT_EQ(player_award_a_open(), 0);
    EXPECT_EQ(player_award_flag_a(4), 0);
}

TEST_F(PlayerRecords, RandomisingKeepsTheHouseOwnersNames) {
    uint8_t* house = common_data.save.houses[2];
    std::memcpy(house, "Owner   ", 8);
    random.queue({0.6f, 0.0f, 0.3f});
    player_randomise_current();
    EXPECT_EQ(current()[kPrSex], 1);
    // Byte 0x2F shows that the call did write to this house, so the name surviving is not just a
    // house left alone.
    EXPECT_EQ(house[0x2F], 255);
    EXPECT_EQ(std::memcmp(house, "Owner   ", 8), 0);
}

TEST_F(PlayerRecords, DebugLineOfTownIds) {
    uint8_t* towns = current() + kPrTowns;
    const uint16_t valid = 0x30AB, invalid = 0x1234;
    // An id sits 8 bytes into its 10-byte entry, so these offsets fill the first and second towns.
    // Ids that do not pass as a town's print as four stars.
    std::memcpy(towns + 8, &valid, 2);
    std::memcpy(towns + 18, &invalid, 2);
    char line[64];
    player_debug_ids_line(line, sizeof line);
    // This town (0x3042), then eight remembered towns: the first valid, the rest not.
    EXPECT_STREQ(line, "3042 30ab **** **** **** **** **** **** **** ");
}

} // namespace
