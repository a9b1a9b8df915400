// Villager records: clearing, emptiness and freedom, id search and equality, counts by kind,
// names from the name resource, and a record's trip through the save layer's byte order.
#include "assets/data_file.h"
#include "support/game/game_data_file.h"
#include "actor/npc/npc_actor.h"
#include "support/game/game_harness.h"

#include "game/native_fields.h"

#include "game/common_block.h"
#include "game/module_entry_points.h"
#include "game/m_actor.h"
#include "game/m_npc_record.h"
#include "game/m_npc_schedule.h"
#include "game/svc_messages.h"
#include "port/save/record_bswap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

// An id record of villager n of a town.
std::vector<uint8_t> id_of(int n, const char* town = "ELMWOOD ", uint16_t town_id = 0x3001) {
    std::vector<uint8_t> id(kVillagerIdBytes);
    set_u16(id.data() + kVidId, static_cast<uint16_t>(0xE000 + n));
    set_u16(id.data() + kVidTownId, town_id);
    // The copy takes exactly eight bytes and no terminator, so a town argument must be padded with
    // spaces to at least eight characters; a shorter literal would be read past its end.
    std::memcpy(id.data() + kVidTownName, town, 8);
    id[kVidIdByte] = static_cast<uint8_t>(n);
    // The kind is looked up by villager number without a range check, so n must be a valid index
    // of npc_kind_table.
    id[kVidKind] = npc_kind_table[n];
    return id;
}

class NpcRecords : public ::testing::Test {
protected:
    void SetUp() override {
        use_real_letters();
        common_block_clear();
        // Runs after the common block is cleared, so the town slots start as empty records and a
        // test sees only the villagers it places: three place() calls make npc_count() return 3.
        npc_record_clear_n(common_data.save.villagers[0], kTownVillagers);
    }
    uint8_t* slot(int i) { return common_data.save.villagers[i]; }
    // The name resource: villager n is named "Vnnn".
    void numbered_names() {
        std::vector<uint8_t> names(kVillagerNumbers * 8);
        for (int n = 0; n < kVillagerNumbers; n++) {
            // Room for eight characters plus the terminator that snprintf writes. Only the eight
            // go into the resource, where entry n starts at byte n * 8, so villager 40 sits at
            // byte 320.
            char name[9];
            std::snprintf(name, sizeof name, "V%03d    ", n);
            std::memcpy(names.data() + n * 8, name, 8);
        }
        fakes.data_resources[31] = names;
    }
    // Puts villager n in slot i by overwriting only the id at the front of the record and two home
    // bytes. The rest keeps what it held, so a test that needs a catchphrase or flags writes them
    // itself.
    void place(int i, int n) {
        const auto id = id_of(n);
        std::memcpy(slot(i), id.data(), id.size());
        // A cleared record has 255 in its home bytes. A real block here keeps the slot from
        // counting as free even after its id is cleared.
        slot(i)[kVrHomeBlockX] = 2;
        slot(i)[kVrHomeBlockZ] = 3;
    }
    FakeNeighbours fakes;
};

TEST_F(NpcRecords, ClearedRecordIsEmptyFreeAndKindSix) {
    // No check below expects 0x5A, so a checked field that the clear skipped would fail instead of
    // passing by luck.
    std::vector<uint8_t> r(kVillagerRecordLayoutBytes, 0x5A);
    npc_record_clear(r.data());
    EXPECT_TRUE(npc_record_is_empty(r.data()));
    EXPECT_TRUE(npc_record_is_free(r.data()));
    EXPECT_EQ(u16_at(r.data() + kVidId), 0);
    EXPECT_EQ(u16_at(r.data() + kVidTownId), 0xFFFF);
    EXPECT_EQ(field_text(r.data() + kVidTownName, 8), "        ");
    EXPECT_EQ(r[kVidIdByte], 255);
    EXPECT_EQ(r[kVidKind], 6);
    for (int m = 0; m < kVillagerMemories; m++) {
        const uint8_t* mem = r.data() + kVrMemories + m * kPlayerMemoryBytes;
        EXPECT_EQ(u16_at(mem + 16), 0xFFFF);
        EXPECT_EQ(u16_at(mem + kPmMetDate + 6), 0xFFFF);
        EXPECT_EQ(mem[kPmLetterStatus], 255);
        EXPECT_EQ(u16_at(mem + kPmLetterYear), 0xFFFF);
        EXPECT_EQ(field_text(mem + kPmLetterBody, 192), std::string(192, ' '));
        EXPECT_EQ(mem[kPmFriendship], 0);
    }
    for (uint32_t home : {kVrHomeBlockX, kVrHomeBlockZ, kVrHomeUnitX, kVrHomeUnitZ}) EXPECT_EQ(r[home], 255);
    EXPECT_EQ(r[kVrHomeByte], 0);
    EXPECT_EQ(u16_at(r.data() + kVrClothing), 0);
    EXPECT_EQ(r[kVrActorFlag], 1);
    EXPECT_EQ(field_text(r.data() + kVrCatchphrase, 10), std::string(10, ' '));
    EXPECT_EQ(field_text(r.data() + kVrPlayerName, 16), std::string(16, ' '));
    // The range runs to the end of the record and vector equality compares lengths too, so this
    // also fixes the layout: the reserved bytes must be the last 24.
    EXPECT_EQ(std::vector<uint8_t>(r.begin() + kVrReserved, r.end()), std::vector<uint8_t>(24, 0));
    EXPECT_EQ(r[kVrRelations], 0);
}

TEST_F(NpcRecords, ClearedIdWithAHomeIsEmptyButNotFree) {
    place(4, 10);
    EXPECT_FALSE(npc_record_is_empty(slot(4)));
    EXPECT_FALSE(npc_record_is_free(slot(4)));
    // Only the id goes; home block 2, 3 stays. Emptiness depends on the id, while being free needs
    // the home cleared as well.
    npc_id_clear(slot(4));
    EXPECT_TRUE(npc_record_is_empty(slot(4)));
    EXPECT_FALSE(npc_record_is_free(slot(4)));
    EXPECT_EQ(npc_first_free(slot(0), kTownVillagers), 0);
    place(0, 1);
    EXPECT_EQ(npc_first_free(slot(0), kTownVillagers), 1);
    // An id of another class holds no villager.
    set_u16(slot(0) + kVidId, 0xD008);
    EXPECT_TRUE(npc_record_is_empty(slot(0)));
}

TEST_F(NpcRecords, SearchesAndCounts) {
    place(2, 7);
    place(9, 7);
    place(5, 100);
    EXPECT_EQ(npc_find_id(slot(0), 0xE007, kTownVillagers), 9); // the later one
    // The count is an exclusive limit: with 9 the search covers slots 0 to 8, misses the copy in
    // slot 9 and finds the one in slot 2.
    EXPECT_EQ(npc_find_id(slot(0), 0xE007, 9), 2);
    EXPECT_EQ(npc_find_id(slot(0), 0xE008, kTownVillagers), -1);
    // 0xE064 is 0xE000 + 100. This lookup returns a pointer to the slot, or null when nothing
    // matches, where npc_find_id returns an index or -1.
    EXPECT_EQ(npc_town_record_by_id(0xE064), slot(5));
    EXPECT_EQ(npc_town_record_by_id(0xE065), nullptr);
    // Counts occupied records, not distinct villagers: villager 7 stands in two slots and counts
    // twice.
    EXPECT_EQ(npc_count(), 3);
    // Villager 7 is of kind 5, villager 100 of kind 4.
    EXPECT_EQ(npc_count_kind(5), 2);
    EXPECT_EQ(npc_count_kind(4), 1);
    // The slots left empty carry kind 6 from the clear, yet none of them is counted.
    EXPECT_EQ(npc_count_kind(6), 0);
    EXPECT_EQ(npc_count_kind(7), 0);
    const auto id = id_of(100);
    EXPECT_EQ(npc_record_index_of(id.data()), 5);
    // The index lookup compares the town as well, so villager 100 under another town name is not
    // found, though the search by 0xE064 alone found slot 5.
    EXPECT_EQ(npc_record_index_of(id_of(100, "OTHER   ").data()), -1);
}

TEST_F(NpcRecords, IdEqualityNeedsEqualNonBlankTownNames) {
    const auto a = id_of(3);
    struct {
        std::vector<uint8_t> b;
        bool equal;
    } cases[] = {
        {id_of(3), true},
        {id_of(3, "ELMWOOE "), false},
        {id_of(4), false},
        {id_of(3, "ELMWOOD ", 0x3002), false},
    };
    for (const auto& c : cases) EXPECT_EQ(npc_id_equal(a.data(), c.b.data()) != 0, c.equal);
    const auto blank = id_of(3, "        ");
    // A blank town name makes the comparison fail even for a record against itself, so two ids
    // without a town do not pass as the same villager.
    EXPECT_FALSE(npc_id_equal(blank.data(), blank.data()));
    EXPECT_FALSE(npc_id_equal(a.data(), nullptr));
    // Copies only a villager id.
    auto to = id_of(9);
    auto special = id_of(3);
    set_u16(special.data(), 0xD001);
    // The source id 0xD001 is not a villager id, so the destination keeps 0xE009. The id is the
    // first field of the record, which is why the test can read and write it at the start of the
    // buffer.
    npc_id_copy(to.data(), special.data());
    EXPECT_EQ(u16_at(to.data()), 0xE009);
    npc_id_copy(to.data(), a.data());
    EXPECT_EQ(to, a);
}

TEST_F(NpcRecords, TablesKindsGroupsAndIslandClass) {
    struct {
        uint16_t id;
        int kind;
        int island;
    } cases[] = {{0xE000, 2, 0}, {0xE013, 4, 0}, {0xE0EB, 2, 0}, {0xE0D8, 5, 1}, {0xE0E7, 0, 1},
                 {0xE0E8, 1, 0}, {0xE0E9, 3, 1}, {0xE0EC, 0, 0}, {0xD008, 0, 0}};
    // Kind 0 is both the real kind of 0xE0E7 and the answer for 0xD008, which is no villager id,
    // so a caller cannot tell the two apart by kind alone.
    for (const auto& c : cases) {
        EXPECT_EQ(npc_kind_of_id(c.id), c.kind) << std::hex << c.id;
        EXPECT_EQ(npc_id_is_island_class(c.id), c.island) << std::hex << c.id;
    }
    // Each comparison adds 0 or 1. The totals guard the table as a whole: changing one entry from
    // 1 to 2 would give 26 and 19 and fail both checks.
    int ones = 0, twos = 0;
    for (uint8_t c : npc_class_table) {
        ones += c == 1;
        twos += c == 2;
    }
    EXPECT_EQ(ones, 27);
    EXPECT_EQ(twos, 18);
    // Indexed by kind: 0, 1 and 5 fall in group 1, 2 to 4 in group 0, and 6 and 7 in group 2.
    const int groups[] = {1, 1, 0, 0, 0, 1, 2, 2};
    for (int k = 0; k < 8; k++) EXPECT_EQ(npc_kind_group(k), groups[k]) << k;
}

TEST_F(NpcRecords, NamesComeFromTheNameResource) {
    numbered_names();
    uint8_t out[8];
    for (int n : {0, 1, 3, 4, 6, 7, 233, 235}) {
        npc_name_by_id(out, static_cast<uint16_t>(0xE000 + n));
        char want[9];
        std::snprintf(want, sizeof want, "V%03d    ", n);
        EXPECT_EQ(field_text(out, 8), want) << n;
    }
    npc_name_by_id(out, 0xE0FF);
    EXPECT_EQ(field_text(out, 8), field_text(npc_default_name, 8));
    // This lookup resolves only villager ids, so 0xD008 gets the default name; npc_copy_name_by_id
    // below turns the same id into string 517.
    npc_name_by_id(out, 0xD008);
    EXPECT_EQ(field_text(out, 8), field_text(npc_default_name, 8));
    // Takes the plain villager number, 12, not the id 0xE00C.
    npc_name_from_resource(out, 12);
    EXPECT_EQ(field_text(out, 8), "V012    ");
    // By id record, through the cache.
    npc_name_of(out, id_of(40).data());
    EXPECT_EQ(field_text(out, 8), "V040    ");
    EXPECT_EQ(npc_name_cache.name_id, 0xE028);
    fakes.strings[517] = "Specky";
    npc_copy_name_by_id(out, 0xD008);
    EXPECT_EQ(field_text(out, 8), "Specky  ");
}

// A resource shorter than the villager numbers names those it holds; the others take the default
// name instead of the bytes that follow the resource.
TEST_F(NpcRecords, ANameBeyondTheNameResourceIsTheDefaultName) {
    numbered_names();
    // Forty bytes hold villagers 0 to 4. 0xE004 uses bytes 32 to 39 and 0xE005 would start at byte
    // 40, so the checks below sit on both sides of the boundary.
    fakes.data_resources[31].resize(5 * 8);
    uint8_t out[8];
    npc_name_by_id(out, 0xE004);
    EXPECT_EQ(field_text(out, 8), "V004    ");
    for (const uint16_t id : {0xE005, 0xE007, 0xE0EB}) {
        npc_name_by_id(out, id);
        EXPECT_EQ(field_text(out, 8), field_text(npc_default_name, 8)) << std::hex << id;
    }
}

TEST_F(NpcRecords, TalkersNamesCatchphrasesAndGroups) {
    numbered_names();
    fakes.strings[517] = "Specky";
    fakes.strings[1751] = "Guide";
    npc_guest_slots_clear();
    npc_event_slots_clear_all();
    // A special character's or villager's actor that no record is bound to.
    static npc_actor a;
    // Resets the shared actor, which also drops any bound record, and leaves it holding the given
    // id. The group and value checks in the loop read that same actor, so name() has to run before
    // them in each case.
    const auto name = [](uint16_t name_id) {
        a = npc_actor{};
        a.head.actor.part = 4;
        a.head.actor.name_id = name_id;
        uint8_t out[8];
        npc_actor_name(out, npc_base(&a));
        return field_text(out, 8);
    };
    struct Case {
        uint16_t name_id;
        const char* name;
        int group, value;
    };
    const Case cases[] = {
        {0xE028, "V040    ", 1, 4}, // villager 40, kind 0
        {0xE008, "V008    ", 0, 2}, // villager 8, kind 3
        {0xD008, "Specky  ", 0, 2}, // the first special character: value 0, group 2
        {0xD06F, "Guide   ", 0, 2}, // named by its string while the cache holds another
    };
    for (const Case& c : cases) {
        EXPECT_EQ(name(c.name_id), c.name) << std::hex << c.name_id;
        EXPECT_EQ(npc_actor_kind_group(npc_base(&a)), c.group) << std::hex << c.name_id;
        EXPECT_EQ(npc_actor_group_value(npc_base(&a)), c.value) << std::hex << c.name_id;
    }
    // An event villager and a guest are named by the villager of their slot.
    ASSERT_EQ(npc_event_slot_set(0xD03F, 0, 0xE00C, 0), 1);
    EXPECT_EQ(name(0xD03F), "V012    ");
    npc_guest_register_in(0xD01F, 0xE007, 0);
    EXPECT_EQ(name(0xD01F), "V007    ");
    // A villager actor bound to its record: the record's name, catchphrase and kind.
    uint8_t* bound = slot(4);
    place(4, 44); // kind 3
    std::memcpy(bound + kVrCatchphrase, "hello     ", 10);
    a = npc_actor{};
    a.head.actor.part = 4;
    a.head.actor.name_id = 0xE02C;
    // The actor holds a pointer to the slot, not a copy, so the later change of the slot's kind is
    // seen without binding again.
    a.town_record = bound;
    Actor* villager = npc_base(&a);
    uint8_t phrase[10];
    npc_actor_catchphrase(phrase, villager);
    EXPECT_EQ(field_text(phrase, 10), "hello     ");
    EXPECT_EQ(npc_actor_kind_group(villager), 0);
    EXPECT_EQ(npc_actor_group_value(villager), 2);
    // The actor's id is still 0xE02C, yet its group goes from 0 to 2: with a record bound, the
    // record's own kind byte decides, not the table entry for the id.
    bound[kVidKind] = 6; // a cleared kind counts as kind 2
    EXPECT_EQ(npc_actor_kind_group(villager), 2);
    EXPECT_EQ(npc_actor_group_value(villager), 2);
    // No record bound: a blank catchphrase.
    a.town_record = nullptr;
    npc_actor_catchphrase(phrase, villager);
    EXPECT_EQ(field_text(phrase, 10), "          ");
}

TEST_F(NpcRecords, FillStampsAndResets) {
    common_data.save.town.town_id = 0x3007;
    std::memcpy(common_data.save.town.name, "ELMWOOD ", 8);
    fakes.strings[119] = "blurp!";
    // The town and string 119 must be set first, because the fill stamps the current town id and
    // copies the catchphrase text. Villager 0 uses row 0 of the villager table, which names string
    // 119.
    npc_record_fill(slot(0), 0xE000);
    EXPECT_EQ(slot(0)[kVidKind], 2);
    EXPECT_EQ(slot(0)[kVidIdByte], 0);
    EXPECT_EQ(u16_at(slot(0) + kVrClothing), 9254);
    EXPECT_EQ(field_text(slot(0) + kVrCatchphrase, 10), "blurp!    ");
    EXPECT_EQ(u16_at(slot(0) + kVidTownId), 0x3007);
    set_u16(slot(0) + kVrClothing, 0x2401);
    npc_record_reset_clothing(slot(0));
    EXPECT_EQ(u16_at(slot(0) + kVrClothing), 9254);
    EXPECT_EQ(slot(0)[kVrClothingStyle], 255);

    uint8_t* alice = common_data.save.players[0];
    std::memcpy(alice, "ALICE   ", 8);
    common_data.rt.player_record = alice;
    std::memcpy(slot(1) + kVrPlayerName, "BOB     ", 8);
    // The name comes from the record that rt.player_record points to, so that pointer is set
    // first. Slot 1 holds no villager and already has a name, which shows that the stamp does not
    // write to every slot.
    npc_stamp_player_name();
    EXPECT_EQ(field_text(slot(0) + kVrPlayerName, 8), "ALICE   ");
    EXPECT_EQ(field_text(slot(1) + kVrPlayerName, 8), "BOB     ");
}

TEST_F(NpcRecords, SaveRoundTripKeepsReservedBitsAndBytes) {
    place(3, 50);
    uint8_t* r = slot(3);
    uint8_t* mem = r + kVrMemories + 2 * kPlayerMemoryBytes;
    // In bits this is 11100101, first field lowest. The stored form lays the fields out from the
    // top, giving 10100111, the 0xA7 checked below.
    mem[kPmFlags] = 0xE5; // letter received, reply due, reserved field 7
    // The bytes all differ from their neighbours, so swapping them in pairs would put 0xC1 first
    // and be noticed.
    for (uint32_t i = 0; i < kVrReservedBytes; i++) r[kVrReserved + i] = static_cast<uint8_t>(0xC0 + i);
    set_u16(r + kVrMovingCounter, 0xA123);
    set_u16(mem + kPmLetterPresent, 0x2401);
    const std::vector<uint8_t> before(r, r + kVillagerRecordLayoutBytes);

    auto save = std::make_unique<Save_t>();
    // The conversion works in place, so it runs on a heap copy and leaves the live save in host
    // order.
    std::memcpy(save.get(), &common_data.save, sizeof(Save_t));
    pc_bswap_save(save.get(), 0, 0); // to stored form
    const uint8_t* stored = reinterpret_cast<const uint8_t*>(save.get()) + kVillagerRecordsAt + 3 * 2440;
    const uint8_t* stored_mem = stored + kVrMemories + 2 * kPlayerMemoryBytes;
    EXPECT_EQ(stored_mem[kPmFlags], 0xA7); // first field in the top bit
    // Villager 50 has id 0xE032; stored low byte first, it would begin with 0x32.
    EXPECT_EQ(stored[kVidId], 0xE0);       // big-endian
    EXPECT_EQ(stored[kVrReserved], 0xC0);  // bytes as they are
    pc_bswap_save(save.get(), 1, 0);       // back
    const uint8_t* back = reinterpret_cast<const uint8_t*>(save.get()) + kVillagerRecordsAt + 3 * 2440;
    EXPECT_EQ(std::vector<uint8_t>(back, back + kVillagerRecordLayoutBytes), before);
}

TEST_F(NpcRecords, TheDataFileGivesTheVillagerTableAndTheKnownFirstRowsReturnAfter) {
    {
        // Rows 0 and 5 of the villager table: clothing, catchphrase string, accessory, zero.
        GameDataFile game_data("orvelan-game-data 1\n"
                               "table npc_villager_table 0 1\n  0x2401 7 1 0\nend\n"
                               "table npc_villager_table 5 1\n  0x2411 9 3 0\nend\n");
        ASSERT_TRUE(game_data.applied());
        std::vector<uint8_t> record(kVillagerRecordLayoutBytes);
        npc_record_fill(record.data(), static_cast<uint16_t>(0xE000 + 5));
        EXPECT_EQ(npc_record_clothing(record.data()), 0x2411);
        EXPECT_EQ(record[kVrAccessory], 3);
        EXPECT_EQ(npc_villager_table[0].clothing, 0x2401);
    }
    // Taken back: row 5 is empty again and row 0 holds the known row.
    EXPECT_EQ(npc_villager_table[5].clothing, 0);
    // The override lasts only as long as game_data, whose destructor ran at the closing brace
    // above. Row 0 therefore goes from 0x2401 back to 9254.
    EXPECT_EQ(npc_villager_table[0].clothing, 9254);
    EXPECT_EQ(npc_villager_table[0].catchphrase, 119);
}

} // namespace
