// The town's villager population: a new town, the villager ready to travel, who leaves, the
// daily departure and arrival, houses, and the travelling villager through the save hooks.
#include "support/game/game_harness.h"

#include "game/module_entry_points.h"
#include "game/m_clock.h"
#include "game/m_event.h"
#include "game/m_npc_pop.h"
#include "game/m_npc_schedule.h"
#include "game/m_scene.h"
#include "game/play.h"
#include "game/svc_messages.h"
#include "game/player_records.h"
#include "game/save_bridge.h"
#include "game/villager_record.h"
#include "port/save/game_services.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace orv::game_test {
namespace {

uint16_t id_of(int slot) {
    uint16_t v;
    std::memcpy(&v, villager_rec(slot), 2);
    return v;
}
// The house item of a villager: its id + 0x7000 in 16 bits.
uint16_t house_of(int n) { return static_cast<uint16_t>(0xE000 + n + 0x7000); }
uint16_t u16_at(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
uint8_t& count_byte() { return common_data.save.header.event_code[0]; }
uint8_t& travel_ready() { return common_data.save.header.event_code[1]; }
uint8_t* save_at(uint32_t offset) { return reinterpret_cast<uint8_t*>(&common_data.save) + offset; }
bool arrival_bit(int n) { return (save_at(kArrivalBitmapAt)[n / 8] >> (n % 8)) & 1; }
void set_move_date(int year, int month, int day) {
    const PackedDate d{static_cast<uint16_t>(year), static_cast<uint8_t>(month), static_cast<uint8_t>(day)};
    std::memcpy(save_at(kLastMoveDateAt), &d, 4);
}
PackedDate move_date() {
    PackedDate d;
    std::memcpy(&d, save_at(kLastMoveDateAt), 4);
    return d;
}
uint16_t& town_item(int column, int row, int ux, int uz) {
    return common_data.save.town_items[(row - 1) * 5 + (column - 1)][uz * 16 + ux];
}
void set_moving(int slot, int state, int count) {
    const uint16_t v = static_cast<uint16_t>(state << 13 | count);
    std::memcpy(villager_rec(slot) + kVrMovingCounter, &v, 2);
}
int non_empty() {
    int n = 0;
    for (int i = 0; i < 15; i++) n += npc_record_is_empty(villager_rec(i)) ? 0 : 1;
    return n;
}

// Town player 0 (the current one) and villager numbers whose kind is their number mod 6.
class Population : public ::testing::Test {
protected:
    Population() { set_game_now(rtc_at(2026, 5, 20, 10)); }
    FakeNeighbours fakes_;
    VillagerTown town_{fakes_};
    ScriptedRandom random_;
};

// Numbers of class 1 (they may move in later but never start a town) and 2 (island villagers).
const std::set<int> kClassOne = {5,   8,   13,  14,  15,  16,  17,  66,  88,  96,  111, 112, 113, 114,
                                 115, 116, 130, 134, 135, 136, 137, 138, 164, 167, 168, 172, 214};
bool class_zero(int n) { return !kClassOne.count(n) && !(n >= 216 && n <= 231) && n != 233 && n != 234; }

TEST_F(Population, NewTownTakesTheFirstOrdinaryVillagerOfEachKindAndBuildsNoHouse) {
    random_.queue_repeat(0.0f, 472); // every swap exchanges entry 0 with itself: numbers stay in order
    npc_new_town_setup(0);
    // 0-4 give kinds 0-4; 5 is of class 1, 6-10 repeat kinds; 11 is the first ordinary kind 5.
    const uint16_t expected[6] = {0xE000, 0xE001, 0xE002, 0xE003, 0xE004, 0xE00B};
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(id_of(i), expected[i]) << i;
        EXPECT_EQ(villager_rec(i)[kVidIdByte], expected[i] & 0xFF);
        EXPECT_EQ(villager_rec(i)[kVrHomeBlockX], kHomeNone);
        EXPECT_EQ(villager_rec(i)[kVrRelations + 3], kRelationNeutral);
        EXPECT_TRUE(arrival_bit(expected[i] - 0xE000));
    }
    for (int i = 6; i < 15; i++) EXPECT_TRUE(npc_record_is_empty(villager_rec(i))) << i;
    EXPECT_EQ(count_byte(), 6);
    EXPECT_EQ(travel_ready(), 255);
    EXPECT_EQ(move_date().year, 0xFFFF);
}

TEST_F(Population, NewTownFromAnyShuffleHasSixOrdinaryVillagersOfSixKinds) {
    for (uint32_t seed : {3u, 17u, 99u}) {
        ScriptedRandom random(seed);
        npc_new_town();
        std::set<int> kinds;
        for (int i = 0; i < 6; i++) {
            const int n = id_of(i) - 0xE000;
            EXPECT_TRUE(class_zero(n)) << n;
            kinds.insert(n % 6);
        }
        EXPECT_EQ(kinds.size(), 6u) << seed;
        EXPECT_EQ(non_empty(), 6);
    }
}

// The villager ready to travel: who remembers every town player, else the first of them, else any.
TEST_F(Population, ReadyToTravelChoice) {
    make_town_player(1, "BOB     ");
    struct Case {
        const char* name;
        int villagers;
        std::vector<std::pair<int, int>> memories; // {slot, player}
        float r;
        int expected;
    };
    const Case cases[] = {
        {"remembers every player", 6, {{2, 0}, {2, 1}, {4, 0}}, 0.9f, 2},
        {"remembers the first player", 6, {{3, 0}, {5, 0}, {1, 1}}, 0.6f, 5},
        {"any villager: n = floor(0.5 x 5)", 6, {}, 0.5f, 2},
        {"five villagers: nobody", 5, {{2, 0}, {2, 1}}, 0.0f, 255},
    };
    for (const Case& c : cases) {
        VillagerTown town(fakes_);
        make_town_player(1, "BOB     ");
        for (int i = 0; i < c.villagers; i++) town.put(i, 20 + i);
        for (auto [slot, player] : c.memories) town.remember(slot, player);
        random_.queue({c.r});
        npc_choose_slot(&travel_ready(), villager_rec(0), 15);
        EXPECT_EQ(travel_ready(), c.expected) << c.name;
    }
    travel_ready() = 3;
    npc_choose_slot(&travel_ready(), villager_rec(0), 15);
    EXPECT_EQ(travel_ready(), 3) << "a chosen villager stays chosen";
}

TEST_F(Population, WhoLeavesWhenRoomIsNeeded) {
    struct Case {
        const char* name;
        int state[4], count[4], memories[4], letters[4];
        std::map<int, int> kinds; // by villager number
        int ready, excluded;
        float r;
        int expected;
    };
    const Case cases[] = {
        {"no moving state beats one", {1, 1, 0, 1}, {0, 0, 0, 0}, {0, 0, 3, 0}, {}, {}, 255, -1, 0, 2},
        {"lower moving count wins", {1, 1, 1, 1}, {5, 3, 9, 4}, {}, {}, {}, 255, -1, 0, 1},
        {"fewer memories win", {}, {}, {2, 1, 3, 2}, {}, {}, 255, -1, 0, 1},
        {"fewer received letters win", {}, {}, {1, 1, 1, 1}, {1, 1, 0, 1}, {}, 255, -1, 0, 2},
        {"a more common kind wins, equal or rarer ties: pick 1 of {1,2,3}",
         {},
         {},
         {},
         {},
         {{30, 0}, {31, 1}, {32, 1}, {33, 2}},
         255,
         -1,
         0.5f,
         2},
        {"the travel-ready villager never leaves", {1, 1, 1, 1}, {5, 3, 9, 4}, {}, {}, {}, 1, -1, 0, 3},
        {"the excluded slot never leaves", {1, 1, 1, 1}, {5, 3, 9, 4}, {}, {}, {}, 255, 1, 0, 3},
    };
    for (const Case& c : cases) {
        VillagerTown town(fakes_);
        town.kinds = c.kinds;
        for (int i = 0; i < 4; i++) {
            town.put(i, 30 + i);
            set_moving(i, c.state[i], c.count[i]);
            for (int m = 0; m < c.memories[i]; m++) {
                uint8_t* memory = villager_rec(i) + kVrMemories + kPlayerMemoryBytes * m;
                std::memcpy(memory, "SOMEONE TOWN    ", 16);
                memory[0x10] = static_cast<uint8_t>(m);
                memory[kPmFlags] = m < c.letters[i] ? kPmLetterReceived : 0;
            }
        }
        travel_ready() = static_cast<uint8_t>(c.ready);
        ScriptedRandom random;
        random.queue({c.r});
        EXPECT_EQ(npc_choose_leaving(c.excluded), c.expected) << c.name;
    }
    VillagerTown empty(fakes_);
    EXPECT_EQ(npc_choose_leaving(-1), -1);
}

class FullTown : public Population {
protected:
    FullTown() {
        for (int i = 0; i < 15; i++) town_.put(i, 40 + i);
        for (int i = 0; i < 15; i++) set_moving(i, 1, i == 3 ? 1 : 5);
        // Slot 3 has a house at block (2, 3), centre unit (5, 7), door row 8.
        villager_rec(3)[kVrHomeBlockX] = 2;
        villager_rec(3)[kVrHomeBlockZ] = 3;
        villager_rec(3)[kVrHomeUnitX] = 5;
        villager_rec(3)[kVrHomeUnitZ] = 8;
        npc_house_place(0xE000 + 43, 1, 2, 5, 7);
    }
};

// The villager count the move-out lowers is the one the event manager reads for a full town: a
// Saturday of a full town is a day of kind 113, the same Saturday after a departure is not.
TEST_F(FullTown, ADepartureEndsTheFullTownsSaturdayKind) {
    EventNeighbourFakes event_fakes;
    install_message_services(message_program_table());
    event_set_demo_play_no(0);
    EventManagerRecord record{};
    set_game_now(rtc_at(2026, 5, 16, 12, 0, 0, 6)); // Saturday
    event_init(&record, 1);
    EXPECT_EQ(event_save_area().day_kind, 113);
    set_move_date(2026, 5, 5);
    npc_move_out_check();
    ASSERT_EQ(count_byte(), 14);
    event_init(&record, 1);
    EXPECT_NE(event_save_area().day_kind, 113);
}

TEST_F(FullTown, DepartureWaitsTenDaysAfterTheLastMove) {
    set_move_date(2026, 5, 11);
    npc_move_out_check();
    EXPECT_EQ(id_of(3), 0xE000 + 43) << "nine days";
    EXPECT_EQ(count_byte(), 15);

    set_move_date(2026, 5, 10);
    npc_move_out_check();
    EXPECT_TRUE(npc_record_is_empty(villager_rec(3)));
    EXPECT_TRUE(npc_record_is_free(villager_rec(3)));
    EXPECT_EQ(count_byte(), 14);
    EXPECT_EQ(move_date().year, 2026);
    EXPECT_EQ(move_date().month, 5);
    EXPECT_EQ(move_date().day, 20);
    EXPECT_TRUE(fakes_.log.has("farewell(e02b,0)"));
    const uint16_t site = town_item(2, 3, 5, 7);
    EXPECT_TRUE(site >= 0x5810 && site <= 0x5824) << std::hex << site;
    EXPECT_EQ(town_item(2, 3, 4, 8), 0);
    EXPECT_EQ(town_item(2, 3, 6, 6), 0);

    npc_move_out_check();
    EXPECT_EQ(non_empty(), 14) << "fourteen villagers: nobody else leaves";
}

TEST_F(FullTown, DepartureNeverTakesTheTravelReadyVillager) {
    set_move_date(2026, 5, 1);
    travel_ready() = 3;
    npc_move_out_check();
    EXPECT_EQ(id_of(3), 0xE000 + 43);
    EXPECT_EQ(non_empty(), 14);
    EXPECT_EQ(count_byte(), 14);
}

// Scene 27's guest is a villager who remembers this town; in that scene the guest never moves
// out, though it would be the first to go.
TEST_F(FullTown, DepartureInSceneTwentySevenNeverTakesItsGuest) {
    make_town_player(0, "ALICE   ");
    town_.remember(3, 0);
    common_data.save.header.scene = 27;
    auto play = std::make_unique<PlayState>();
    play->scene = 27;
    scene_run_data(play.get(), nullptr);
    ASSERT_EQ(npc_runtime().leave_excluded_slot, 3); // the one villager who remembers the town
    set_move_date(2026, 5, 1);
    npc_move_out_check();
    EXPECT_EQ(id_of(3), 0xE000 + 43);
    EXPECT_EQ(non_empty(), 14);
}

TEST_F(FullTown, UndeliveredFarewellsAreRetried) {
    make_town_player(2, "CAROL   ");
    set_move_date(2026, 5, 1);
    town_.farewell_answers = {0, 1}; // player 0's letter fails, player 2's arrives
    npc_move_out_check();
    EXPECT_EQ(fakes_.log.starting("farewell"), (std::vector<std::string>{"farewell(e02b,0)", "farewell(e02b,2)"}));
    EXPECT_EQ(npc_farewell().players, 0x01);
    npc_departed_letters_send();
    EXPECT_EQ(npc_farewell().players, 0);
    EXPECT_TRUE(npc_record_is_empty(npc_farewell().villager_id));
    EXPECT_EQ(fakes_.log.count("farewell(e02b,0)"), 2);
    EXPECT_EQ(fakes_.log.count("farewell(e02b,2)"), 1);
}

// A town of villagers 0, 1, 2, 3, 4 and 11 (one of each kind), all remembering player 0, the last
// check a day ago.
class Arrival : public Population {
protected:
    Arrival() {
        const int numbers[6] = {0, 1, 2, 3, 4, 11};
        for (int i = 0; i < 6; i++) {
            town_.put(i, numbers[i], 1 + i % 5, 1 + i / 5, 5, 8);
            town_.remember(i, 0);
            npc_arrival_mark(static_cast<uint16_t>(0xE000 + numbers[i]));
        }
        set_check(rtc_at(2026, 5, 19, 10));
    }
    static void set_check(const RtcDateTime& t) { std::memcpy(save_at(0x212DC), &t, 8); }
    static RtcDateTime check() {
        RtcDateTime t;
        std::memcpy(&t, save_at(0x212DC), 8);
        return t;
    }
};

TEST_F(Arrival, AVillagerOfTheRarestKindOfThePreferredGroupMovesIn) {
    // Rank 0 gives 40 percent: floor(0.39 x 100) = 39 passes. All six kinds tie at one villager;
    // group 1 (kinds 0, 1, 5) has as many as group 0, so kinds 0, 1, 5 stay: floor(0.99 x 3) = kind 5.
    // Kind 5 candidates outside town and bitmap: 5, 17, 23, ...: floor(0 x n) takes 5.
    random_.queue({0.39f, 0.99f, 0.0f});
    npc_move_in_step();
    EXPECT_EQ(id_of(6), 0xE005);
    EXPECT_EQ(villager_rec(6)[kVrNewlyArrived], 1);
    EXPECT_EQ(villager_rec(6)[kVidIdByte], 5);
    EXPECT_EQ(villager_rec(6)[kVrHomeBlockX], kHomeNone) << "the house follows in the placement step";
    EXPECT_TRUE(arrival_bit(5));
    EXPECT_EQ(count_byte(), 7);
    EXPECT_EQ(move_date().day, 20);
    EXPECT_EQ(check().day, 20);
}

TEST_F(Arrival, TheKindWithFewestVillagersIsTaken) {
    town_.put(6, 6); // a second villager of kind 0
    town_.remember(6, 0);
    npc_arrival_mark(0xE006);
    // Kinds 1-5 tie at one; group 1 has 4 villagers against 3: kinds 1 and 5 stay; floor(0 x 2) = 1.
    random_.queue({0.0f, 0.0f, 0.0f});
    npc_move_in_step();
    EXPECT_EQ(id_of(7), 0xE007); // 7 is the first kind-1 number outside town and bitmap
}

TEST_F(Arrival, NothingMovesInUnlessEveryConditionHolds) {
    struct Case {
        const char* name;
        float chance;
        RtcDateTime check;
        int player_no;
        bool forget;
    };
    const Case cases[] = {
        {"chance: floor(0.40 x 100) is not below 40", 0.40f, rtc_at(2026, 5, 19, 10), 0, false},
        {"1,439 minutes", 0.0f, rtc_at(2026, 5, 19, 10, 1), 0, false},
        {"a visitor", 0.0f, rtc_at(2026, 5, 19, 10), 4, false},
        {"a villager who does not know the player", 0.0f, rtc_at(2026, 5, 19, 10), 0, true},
    };
    for (const Case& c : cases) {
        set_check(c.check);
        common_data.rt.player_no = static_cast<uint8_t>(c.player_no);
        if (c.forget) std::memset(villager_rec(2) + kVrMemories, ' ', 16);
        random_.queue({c.chance, 0.0f, 0.0f});
        npc_move_in_step();
        EXPECT_TRUE(npc_record_is_empty(villager_rec(6))) << c.name;
        EXPECT_EQ(count_byte(), 6) << c.name;
    }
}

TEST_F(Arrival, AnEventsNewVillagerComesFromTheFirstKindOfAShuffledOrder) {
    random_.queue_repeat(0.0f, 12); // six swaps of kind 0 with itself: kinds 0, 1, ..., 5
    random_.queue({0.0f});          // kind 0 outside town and bitmap: 6, 12, 18, ...
    uint16_t id = 0;
    EXPECT_EQ(npc_pick_new_villager(&id), 1);
    EXPECT_EQ(id, 0xE006);
    EXPECT_TRUE(arrival_bit(6));
    EXPECT_TRUE(npc_record_is_empty(villager_rec(6))) << "nobody moves in";
}

TEST_F(Arrival, AFirstCheckOnlyStoresTheTime) {
    std::memset(save_at(0x212DC), 0xFF, 8);
    random_.queue({0.0f, 0.0f, 0.0f});
    npc_move_in_step();
    EXPECT_EQ(check().year, 2026);
    EXPECT_EQ(check().hour, 10);
    EXPECT_TRUE(npc_record_is_empty(villager_rec(6)));
}

TEST_F(Arrival, AUsedUpBitmapRestartsFromTheVillagersInTown) {
    std::memset(save_at(kArrivalBitmapAt), 0xFF, 32);
    random_.queue({0.0f, 0.99f, 0.0f});
    npc_move_in_step();
    EXPECT_EQ(id_of(6), 0xE005);
    for (int n : {0, 1, 2, 3, 4, 5, 11}) EXPECT_TRUE(arrival_bit(n)) << n;
    for (int n : {6, 7, 12, 100, 235}) EXPECT_FALSE(arrival_bit(n)) << n;
}

TEST_F(Population, HouseSitesAreScannedRowByRowAndOnlySixtyKept) {
    for (int u = 0; u < 40; u++) town_item(2, 1, 1 + u % 10, 1 + u / 10) = 0x5810;
    for (int u = 0; u < 25; u++) town_item(3, 1, 1 + u % 5, 1 + u / 5) = 0x5811;
    town_item(1, 2, 3, 3) = 0x5812;
    NpcHouseSite sites[64];
    ASSERT_EQ(npc_collect_house_sites(sites, kNpcMaxSites), 60);
    EXPECT_EQ(sites[0].column, 2);
    EXPECT_EQ(sites[0].unit_x, 1);
    EXPECT_EQ(sites[1].unit_x, 2);
    EXPECT_EQ(sites[40].column, 3);
    EXPECT_EQ(sites[59].column, 3);
    EXPECT_EQ(sites[59].unit_x, 5); // block 3's 20th site: unit (5, 4)
    EXPECT_EQ(sites[59].unit_z, 4);
}

TEST_F(Population, HousesGoToShuffledSitesAndSkipNumbersBeyondTheSites) {
    town_item(1, 1, 2, 3) = 0x5810;
    town_item(4, 2, 7, 7) = 0x5811;
    town_item(5, 6, 12, 9) = 0x5812;
    for (int i = 0; i < 3; i++) town_.put(i, 50 + i);
    // The first swap exchanges numbers 59 and 0 (floor(0.99 x 60) and floor(0 x 60)); the other 29
    // change nothing. Order: 59 (skipped), 1, 2, ..., 0.
    random_.queue({0.99f, 0.0f});
    random_.queue_repeat(0.0f, 58);
    npc_homes_refresh();
    const int homes[3][4] = {{4, 2, 7, 8}, {5, 6, 12, 10}, {1, 1, 2, 4}};
    for (int i = 0; i < 3; i++)
        for (int k = 0; k < 4; k++) EXPECT_EQ(villager_rec(i)[kVrHomeBlockX + k], homes[i][k]) << i << "," << k;
    EXPECT_EQ(town_item(4, 2, 7, 7), house_of(50));
    EXPECT_EQ(town_item(1, 1, 2, 3), house_of(52));
}

TEST_F(Population, AHouseCoversThreeByThreeUnitsAndItsOldItemsGoToTheLostAndFound) {
    const int block = 2 * 5 + 1; // block column 1, row 2 of the layout: town block (2, 3)
    std::memset(common_data.save.unit_flags[block], 0xFF, 32);
    common_data.save.town_items[block][8 * 16 + 4] = 0x1234; // furniture under the mailbox unit
    common_data.save.town_items[block][6 * 16 + 6] = 0x5000; // not kept
    npc_house_place(0xE021, 1, 2, 5, 7);
    for (int dz = -1; dz <= 1; dz++)
        for (int dx = -1; dx <= 1; dx++) {
            const uint16_t item = common_data.save.town_items[block][(7 + dz) * 16 + 5 + dx];
            const uint16_t expected = dx == 0 && dz == 0 ? house_of(0x21) : (dx == -1 && dz == 1 ? 0xA012 : 0xFFFF);
            EXPECT_EQ(item, expected) << dx << "," << dz;
            EXPECT_FALSE((common_data.save.unit_flags[block][7 + dz] >> (5 + dx)) & 1);
        }
    EXPECT_EQ(common_data.save.lost_and_found[0], 0x1234);
    EXPECT_EQ(common_data.save.lost_and_found[1], 0);
    EXPECT_EQ(common_data.save.unit_flags[block][5], 0xFFFF) << "units outside the house keep their flags";

    npc_house_place(0xE022, 1, 2, 15, 7); // a centre on the block edge is never written
    EXPECT_EQ(common_data.save.town_items[block][7 * 16 + 15], 0);

    uint8_t* r = town_.put(0, 0x21, 2, 3, 5, 16); // a door row outside 2-15 removes nothing
    npc_house_remove(r);
    EXPECT_EQ(common_data.save.town_items[block][7 * 16 + 5], house_of(0x21));
    r[kVrHomeUnitZ] = 8;
    npc_house_remove(r);
    const uint16_t site = common_data.save.town_items[block][7 * 16 + 5];
    EXPECT_TRUE(site >= 0x5810 && site <= 0x5824);
    EXPECT_EQ(common_data.save.town_items[block][8 * 16 + 4], 0);
}

// The travelling villager through the save layer's hooks.
class Travel : public Population {
protected:
    Travel() { install_save_bridge(); }
    ~Travel() override { hmts::save::set_game_services(nullptr); }
    hmts::save::GameServices& save() { return hmts::save::game(); }
    uint8_t* travel() { return town_.travel; }
    // The travelling record of villager n from another town.
    void traveller(int n, bool moved_away) {
        npc_record_clear(travel());
        npc_record_fill(travel(), static_cast<uint16_t>(0xE000 + n));
        npc_set_id_byte(travel(), 1);
        std::memcpy(travel() + kVidTownName, "FARAWAY ", 8);
        travel()[kVrMovedAway] = moved_away ? 1 : 0;
    }
};

TEST_F(Travel, TheTravelReadyVillagerIsTakenOnlyByATownPlayer) {
    for (int i = 0; i < 6; i++) town_.put(i, 60 + i);
    travel_ready() = 4;
    villager_rec(4)[kVrMovedAway] = 1;
    save().npc_pick_travel_companion(save().npc_work_record());
    EXPECT_EQ(u16_at(travel()), 0xE000 + 64);
    EXPECT_EQ(travel()[kVrMovedAway], 0);

    save().npc_work_record_clear();
    common_data.rt.player_no = 4;
    save().npc_pick_travel_companion(save().npc_work_record());
    EXPECT_TRUE(npc_record_is_empty(travel())) << "a visitor takes nobody";
}

TEST_F(Travel, MovingIntoTheVisitedTown) {
    common_data.rt.player_no = 4; // the player visits this town
    for (int i = 0; i < 6; i++) town_.put(i, 70 + i);
    struct Case {
        const char* name;
        int n;
        bool moved_away;
        bool last_leaver;
        uint16_t tent_villager; // the villager the tent event's record names (its first u16)
        bool moves_in;
    };
    const Case cases[] = {
        {"already moved away", 80, true, false, 0, false},
        {"the town's last travelling leaver", 80, false, true, 0, false},
        {"the villager the tent event brings", 80, false, false, 0xE000 + 80, false},
        {"the tent event brings another villager", 80, false, false, 0xE000 + 81, true},
    };
    uint8_t tent_record[44] = {};
    for (const Case& c : cases) {
        traveller(c.n, c.moved_away);
        npc_id_clear(save_at(kDepartedVillagerAt));
        if (c.last_leaver) std::memcpy(save_at(kDepartedVillagerAt), travel(), 14);
        std::memcpy(tent_record, &c.tent_villager, 2);
        fakes_.event_slots.erase({24, 0});
        if (c.tent_villager != 0) fakes_.event_slots[{24, 0}] = tent_record;
        save().npc_work_record_prepare_return(save().npc_work_record(), 0);
        EXPECT_EQ(u16_at(villager_rec(6)) == 0xE000 + c.n, c.moves_in) << c.name;
    }
    EXPECT_EQ(count_byte(), 7);
    EXPECT_EQ(villager_rec(6)[kVrHomeBlockX], kHomeNone);
    EXPECT_EQ(std::memcmp(villager_rec(6) + kVrOriginTownName, "ELMWOOD ", 8), 0);
    EXPECT_EQ(travel()[kVrMovedAway], 1);
    EXPECT_TRUE(arrival_bit(80));
    EXPECT_EQ(u16_at(common_data.save.players[0] + kPrRememberedVillager), 0xE000 + 80);

    save().npc_work_record_prepare_return(save().npc_work_record(), 0);
    EXPECT_EQ(non_empty(), 7) << "the same villager does not move in twice";
}

// The villager that moved into the visited town is remembered in the player's record there; back
// home, the day start's letter comes from it with the name of the town it moved to, and the player
// forgets it.
TEST_F(Travel, BackHomeTheVillagerThatMovedWritesFromItsNewTown) {
    common_data.rt.player_no = 4;
    for (int i = 0; i < 6; i++) town_.put(i, 70 + i);
    traveller(80, false);
    uint8_t* player = common_data.save.players[0];
    const uint8_t visited[8] = {'V', 'I', 'S', 'I', 'T', 'E', 'D', ' '};
    std::memcpy(common_data.save.town.name, visited, 8);
    common_data.save.town.town_id = 0x3009;
    save().npc_work_record_prepare_return(save().npc_work_record(), 0);
    ASSERT_EQ(u16_at(villager_rec(6)), 0xE000 + 80);
    // Home again: this town is the player's own.
    std::memcpy(common_data.save.town.name, player + kPrTownName, 8);
    std::memcpy(&common_data.save.town.town_id, player + kPrTownId, 2);
    ASSERT_NE(std::memcmp(visited, common_data.save.town.name, 8), 0);
    common_data.rt.player_no = 0;
    common_data.rt.player_record = player;
    player_send_moved_villager_letter(player);
    EXPECT_TRUE(
        fakes_.log.has("text_set_letter_word(2," + std::string(reinterpret_cast<const char*>(visited), 8) + ")"));
    EXPECT_TRUE(fakes_.log.has("mail_set_sender_npc"));
    EXPECT_EQ(u16_at(player + kPrRememberedVillager), 0xFFFF);
}

TEST_F(Travel, IntoAFullTownSomebodyLeavesAndTheCountStays) {
    common_data.rt.player_no = 4;
    for (int i = 0; i < 15; i++) {
        town_.put(i, 90 + i);
        set_moving(i, 1, i == 9 ? 0 : 3);
    }
    traveller(120, false);
    save().npc_work_record_prepare_return(save().npc_work_record(), 0);
    EXPECT_EQ(u16_at(villager_rec(9)), 0xE000 + 120);
    EXPECT_EQ(count_byte(), 15);
    EXPECT_TRUE(fakes_.log.has("farewell(e063,0)"));
}

TEST_F(Travel, BackHomeTheVillagerIsRemovedOnlyOnceItMovedAway) {
    for (int i = 0; i < 7; i++) town_.put(i, 60 + i);
    travel_ready() = 4;
    save().npc_pick_travel_companion(save().npc_work_record());
    save().npc_work_record_settle(save().npc_work_record());
    EXPECT_EQ(u16_at(villager_rec(4)), 0xE000 + 64) << "it stayed with the player's home";
    EXPECT_TRUE(npc_record_is_empty(travel()));

    save().npc_pick_travel_companion(save().npc_work_record());
    travel()[kVrMovedAway] = 1;
    save().npc_work_record_settle(save().npc_work_record());
    EXPECT_TRUE(npc_record_is_empty(villager_rec(4)));
    EXPECT_EQ(count_byte(), 6);
    EXPECT_EQ(travel_ready(), 255);
    EXPECT_TRUE(npc_record_is_empty(travel()));
}

TEST_F(Travel, ArrivingFromTheTravellingRecord) {
    for (int i = 0; i < 5; i++) town_.put(i, 60 + i);
    // A villager that moved away is noted as gone and becomes the last travelling leaver.
    traveller(100, true);
    npc_work_record_settle(npc_work_record());
    EXPECT_EQ(u16_at(save_at(0x24160)), 0xE000 + 100);
    EXPECT_EQ(u16_at(save_at(kDepartedVillagerAt)), 0xE000 + 100);
    // It is the calendar's pending event of today: its villager, running for 7 days, not yet due
    // as a guest; due to a town player who has not met it once it is older than 7 days.
    EXPECT_EQ(event_pending_villager(), 0xE000 + 100);
    EXPECT_EQ(event_pending_running(), 1);
    common_data.rt.player_no = 0;
    EXPECT_EQ(event_pending_guest_due(), 0);
    const GameClock before = game_clock();
    set_game_now(rtc_at(2026, 5, 27, 10));
    EXPECT_EQ(event_pending_running(), 0);
    set_game_now(rtc_at(2026, 5, 28, 10));
    EXPECT_EQ(event_pending_guest_due(), 1);
    game_clock() = before;
    EXPECT_TRUE(npc_record_is_empty(travel()));

    // A traveller already in town takes its own slot again: five villagers stay five.
    std::memcpy(travel(), villager_rec(2), 0x988);
    travel()[kVrMovedAway] = 0;
    npc_work_record_settle(npc_work_record());
    EXPECT_EQ(u16_at(villager_rec(2)), 0xE000 + 62);
    EXPECT_EQ(non_empty(), 5);
    EXPECT_EQ(count_byte(), 5);

    // A new villager takes the first free record; its home is placed when it is a house site.
    town_item(3, 4, 6, 6) = 0x5815;
    traveller(101, false);
    travel()[kVrHomeBlockX] = 3;
    travel()[kVrHomeBlockZ] = 4;
    travel()[kVrHomeUnitX] = 6;
    travel()[kVrHomeUnitZ] = 7;
    npc_work_record_settle(npc_work_record());
    EXPECT_EQ(u16_at(villager_rec(5)), 0xE000 + 101);
    EXPECT_EQ(count_byte(), 6);
    EXPECT_EQ(town_item(3, 4, 6, 6), house_of(101));
    EXPECT_EQ(villager_rec(5)[kVrHomeBlockX], 3);

    // A stored home that is no house site becomes none.
    traveller(102, false);
    travel()[kVrHomeBlockX] = 1;
    travel()[kVrHomeBlockZ] = 1;
    travel()[kVrHomeUnitX] = 6;
    travel()[kVrHomeUnitZ] = 7;
    npc_work_record_settle(npc_work_record());
    EXPECT_EQ(u16_at(villager_rec(6)), 0xE000 + 102);
    EXPECT_EQ(villager_rec(6)[kVrHomeBlockX], kHomeNone);
    EXPECT_EQ(count_byte(), 7);
    EXPECT_EQ(count_byte(), non_empty());
}

TEST_F(Population, TwentyDaysKeepTheCountAndEveryVillagerHousedAtDayStart) {
    for (int column = 1; column <= 5; column++)
        for (int row = 1; row <= 6; row++) town_item(column, row, 7, 7) = 0x5810;
    ScriptedRandom random(7);
    npc_new_town();
    for (int day = 0; day < 20; day++) {
        set_game_now(rtc_at(2026, 6, 1 + day, 9));
        for (int i = 0; i < 15; i++)
            if (!npc_record_is_empty(villager_rec(i)) &&
                npc_find_player_memory(common_data.save.players[0], villager_rec(i) + kVrMemories, 7) < 0)
                town_.remember(i, 0);
        npc_day_start();
        EXPECT_EQ(count_byte(), non_empty()) << "day " << day;
        for (int i = 0; i < 15; i++)
            if (!npc_record_is_empty(villager_rec(i)))
                EXPECT_NE(villager_rec(i)[kVrHomeBlockX], kHomeNone) << day << "," << i;
    }
    EXPECT_GT(non_empty(), 6) << "villagers moved in over twenty days";
}

} // namespace
} // namespace orv::game_test
