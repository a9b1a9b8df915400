// What a new player's town keeps, played by the whole program over two sessions: the new player's
// first start types a name and the town's name on the train, moves into a house and saves; a second
// session that starts later the same day saves again. The save holds the typed names in every
// record that carries the town, the island owned by the town, the house and the money as the move-in
// left them, and the second session changes only the bytes a start and a save change. A town saved
// before the town's name was kept (the town record's name all zero, the island owned by that
// record) loads with its island all the same. Headless as the other whole-program runs.
#include "fixtures/new_player_script.h"
#include "fixtures/town_world.h"
#include "game/common_block.h"
#include "game/m_house.h"
#include "game/m_island.h"
#include "game/m_npc_record.h"
#include "game/player_records.h"
#include "game/villager_record.h"
#include "support/game/town_save.h"
#include "support/test_paths.h"
#include "synthetic_disc_run.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fx = orv::fixtures;

using orv::test::has;
using orv::test::ProgramRun;
using orv::test::run_program;

constexpr uint32_t kSaveArea = 0x26000;
constexpr uint32_t kTownRecord = 0x9120;
constexpr uint32_t kPlayer0 = 0x20;
constexpr uint32_t kHouse0 = 0x9CE8;
constexpr uint32_t kVillagers = 0x17438;
constexpr uint32_t kVillagerBytes = 0x988;
constexpr uint32_t kIsland = 0x22540;
constexpr uint32_t kIslandEnd = 0x23E40;
constexpr uint32_t kMoneySpots = 0x23E40;

// A name as its 8-character field, padded with spaces.
std::string field(const char* name) { return (std::string(name) + "        ").substr(0, 8); }
std::string text(const std::vector<uint8_t>& area, uint32_t at) {
    return std::string(reinterpret_cast<const char*>(area.data() + at), 8);
}
uint16_t u16(const std::vector<uint8_t>& area, uint32_t at) {
    uint16_t v;
    std::memcpy(&v, area.data() + at, 2);
    return v;
}
uint16_t u16_at(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
int32_t i32(const std::vector<uint8_t>& area, uint32_t at) {
    int32_t v;
    std::memcpy(&v, area.data() + at, 4);
    return v;
}

// The save area of the town save in the data folder as the program's save layer loads it (empty
// when it is refused).
std::vector<uint8_t> saved_area(const std::filesystem::path& data, const std::filesystem::path& save) {
    if (!orv::game_test::load_town_save(data.string(), save.string())) return {};
    const auto* block = reinterpret_cast<const uint8_t*>(&common_data.save);
    return {block, block + kSaveArea};
}

std::filesystem::path town_save_file(const orv::test::TempDir& home) {
    return home / "data" / "save" / "card_a" / "Hollowmeresave_RIZA.tsi";
}

// From the start-up host into the town in front of house 0, to its figure and through the save
// room's save, and quit.
std::string saved_player_saves_again() {
    return fx::saved_player_pad_script() + "walk to 1960 1540 within 900\n" + fx::house_figure_save_steps() + "quit\n";
}

void expect_ran(const ProgramRun& r) {
    ASSERT_TRUE(r.ended) << "the script did not end the run\n" << r.out;
    EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << r.status << "\n" << r.out;
    EXPECT_FALSE(has(r.out, "timed out")) << r.out;
    EXPECT_FALSE(has(r.out, "[ERROR")) << r.out;
    EXPECT_TRUE(has(r.out, "[PC] pad script: after the save (scene 34")) << r.out;
}

// A byte range of the save area that a second session may change, and what changes it.
struct Change {
    uint32_t at, size;
    const char* what;
};
const Change kSecondSessionChanges[] = {
    {0x0000A, 8, "the time of the save in the save's header"},
    {0x00012, 2, "the save's checksum"},
    {0x0001A, 2, "the save layer's random word"},
    {kHouse0 + kHousePestDate, 8, "house 0's pest date, stamped with the time of the save"},
    {0x21386, 8, "the day the notice board was brought up to date, by its update as play starts in the town"},
    {0x24198, 8, "the save's time stamp"},
    {0x241A0, 8, "the notice board's last update, as play starts in the town"},
};

// What a second session changed that no start or save changes: "offset (old -> new)" each.
std::vector<std::string> unexpected_changes(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after) {
    std::vector<bool> may(kSaveArea, false);
    for (const Change& c : kSecondSessionChanges)
        for (uint32_t i = 0; i < c.size; i++) may[c.at + i] = true;
    // A villager's at-home flag changes as the villager goes in or out of its house.
    for (uint32_t v = 0; v < 15; v++) may[kVillagers + v * kVillagerBytes + kVrActorFlag] = true;
    std::vector<std::string> out;
    char line[64];
    for (uint32_t i = 0; i < kSaveArea; i++) {
        if (may[i] || before[i] == after[i]) continue;
        std::snprintf(line, sizeof line, "0x%05X (%02X -> %02X)", i, before[i], after[i]);
        out.emplace_back(line);
    }
    return out;
}

// The new player's first start types the names on the train; the save then holds the town's name
// in the town record, in the player's record, in the island's owner record and its villager, in
// every villager's record (the founder stamps the town into them when it goes) and in the
// memories of the villager the player met; house 0 is the player's, the money bag went to the
// shop's owner and the house's loan is 17,400. A second session later the same day starts from
// that save and saves again: only the bytes listed above change, the island not at all, and the
// player's record of the day's money item holds through the start's save and the save at the
// house, both written without the item.
TEST(NewTownSave, TheTypedNamesTheIslandTheHouseAndTheMoneyAreKeptOverTwoSessions) {
    orv::test::TempDir home{"new_town_save"};
    const orv::test::SyntheticDiscRun run = orv::test::write_synthetic_disc_run(home.path());
    std::ofstream(home / "game_data.txt") << fx::game_data_text(fx::town_world());
    std::ofstream(home / "pad.txt") << fx::new_player_pad_script() << "quit\n";
    const ProgramRun first = run_program(home, run);
    expect_ran(first);
    if (HasFailure()) return;
    const std::vector<uint8_t> a = saved_area(home / "data", town_save_file(home));
    ASSERT_EQ(a.size(), kSaveArea) << "the first session's save does not load";

    const std::string town = field(fx::kNewPlayerTown), name = field(fx::kNewPlayerName);
    const uint16_t town_id = u16(a, kTownRecord + 10);
    EXPECT_EQ(text(a, kTownRecord), town) << "the town record";
    EXPECT_EQ(a[kTownRecord + 8], 1) << "the town present flag";
    EXPECT_EQ(town_id & 0xFF00, 0x3000) << std::hex << town_id;
    // The player: the typed name, the town's name and id.
    EXPECT_EQ(text(a, kPlayer0 + kPrName), name);
    EXPECT_EQ(text(a, kPlayer0 + kPrTownName), town);
    EXPECT_EQ(u16(a, kPlayer0 + kPrTownId), town_id);
    // The island's owner record is the town record, 12 bytes; its villager is of the town.
    EXPECT_EQ(std::memcmp(a.data() + kIsland + kIslTown, a.data() + kTownRecord, 12), 0) << "the island's owner";
    EXPECT_EQ(u16(a, kIsland + kIslVillager + kVidId) >> 12, 0xE) << "the island holds a villager";
    EXPECT_EQ(text(a, kIsland + kIslVillager + kVidTownName), town) << "the island villager's town";
    EXPECT_EQ(u16(a, kIsland + kIslVillager + kVidTownId), town_id);
    // Every villager record that holds a villager, and every memory of the player.
    int villagers = 0, memories = 0;
    for (uint32_t v = 0; v < 15; v++) {
        const uint32_t r = kVillagers + v * kVillagerBytes;
        if (u16(a, r + kVidId) >> 12 != 0xE) continue;
        villagers++;
        EXPECT_EQ(text(a, r + kVidTownName), town) << "villager record " << v;
        EXPECT_EQ(u16(a, r + kVidTownId), town_id) << "villager record " << v;
        for (uint32_t m = 0; m < kVillagerMemories; m++) {
            const uint32_t at = r + kVrMemories + m * kPlayerMemoryBytes;
            if (text(a, at + kPmPerson) != name) continue;
            memories++;
            EXPECT_EQ(text(a, at + kPmPerson + 8), town) << "villager " << v << " memory " << m;
            EXPECT_EQ(text(a, at + kPmTownName), town) << "villager " << v << " memory " << m;
            EXPECT_EQ(u16(a, at + kPmTownId), town_id) << "villager " << v << " memory " << m;
        }
    }
    EXPECT_GT(villagers, 0);
    EXPECT_GE(memories, 1) << "the villager the player met remembers the player";
    // House 0 is the player's: its owner is the player's identity (name, town name and ids).
    EXPECT_EQ(std::memcmp(a.data() + kHouse0 + kHouseOwner, a.data() + kPlayer0, 20), 0) << "house 0's owner";
    // The money: the bag handed over, nothing in the wallet, the loan of the house.
    for (uint32_t slot = 0; slot < 15; slot++) EXPECT_EQ(u16(a, kPlayer0 + kPrPockets + 2 * slot), 0) << slot;
    EXPECT_EQ(i32(a, kPlayer0 + kPrWallet), 0);
    EXPECT_EQ(i32(a, kPlayer0 + kPrLoan), 17'400);
    // The day's money item has its spot for the player (column 1-5, row 1-6).
    EXPECT_TRUE(a[kMoneySpots] >= 1 && a[kMoneySpots] <= 5 && a[kMoneySpots + 1] >= 1 && a[kMoneySpots + 1] <= 6)
        << "the player's money-item spot";

    // The second session, five minutes later.
    std::ofstream(home / "pad.txt", std::ios::trunc) << saved_player_saves_again();
    const ProgramRun again = run_program(home, run, "--time 10:05");
    expect_ran(again);
    EXPECT_TRUE(has(again.out, "Override: hour=10 minute=5")) << again.out;
    EXPECT_FALSE(has(again.out, "player no --")) << again.out;
    if (HasFailure()) return;
    const std::vector<uint8_t> b = saved_area(home / "data", town_save_file(home));
    ASSERT_EQ(b.size(), kSaveArea) << "the second session's save does not load";
    EXPECT_EQ(b[0x0B], 5) << "the second save's minute";
    EXPECT_TRUE(std::equal(a.begin() + kIsland, a.begin() + kIslandEnd, b.begin() + kIsland)) << "the island";
    const std::vector<std::string> changed = unexpected_changes(a, b);
    std::string list;
    for (size_t i = 0; i < changed.size() && i < 40; i++) list += changed[i] + "\n";
    EXPECT_TRUE(changed.empty()) << changed.size() << " bytes changed that no start or save changes:\n" << list;
    // The town as written holds no money item at the spot.
    const uint32_t block = (b[kMoneySpots + 1] - 1u) * 5 + b[kMoneySpots] - 1u;
    const uint32_t unit = b[kMoneySpots + 3] * 16u + b[kMoneySpots + 2];
    if (block < 30 && unit < 256)
        EXPECT_NE(u16(b, offsetof(SaveArea, town_items) + (block * 256 + unit) * 2), 92) << "the saved town";
}

// A town saved before the town's name was kept: its town record's name, the player's town name and
// the villagers' town names all zero, and the island set up with that record as its owner. It
// starts and saves again with its island as it was: the owner still is the town.
void town_saved_without_its_name() {
    std::memset(common_data.save.town.name, 0, 8);
    std::memset(common_data.save.players[0] + kPrTownName, 0, 8);
    std::memset(common_data.save.houses[0] + kHouseOwner + kPrTownName, 0, 8);
    for (uint8_t* r : common_data.save.villagers)
        if ((u16_at(r + kVidId) >> 12) == 0xE) std::memset(r + kVidTownName, 0, 8);
    uint8_t* island = common_data.save.island;
    std::memset(island + kIslName, ' ', 8);
    std::memcpy(island + kIslTown, &common_data.save.town, sizeof(TownRecord));
    npc_record_fill(island + kIslVillager, 0xE0E2);
    for (int32_t block = 0; block < 2; block++)
        for (int32_t u = 0; u < 256; u += 17) island_block_items(block)[u] = static_cast<uint16_t>(0x1100 + block);
}

TEST(NewTownSave, ATownSavedWithoutItsNameKeepsItsIsland) {
    orv::test::TempDir home{"nameless_town"};
    const orv::test::SyntheticDiscRun run = orv::test::write_synthetic_disc_run(home.path());
    std::ofstream(home / "game_data.txt") << fx::game_data_text(fx::town_world());
    ASSERT_TRUE(orv::game_test::write_town_save((home / "data").string(), &town_saved_without_its_name));
    const std::vector<uint8_t> before = saved_area(home / "data", town_save_file(home));
    ASSERT_EQ(before.size(), kSaveArea);
    ASSERT_EQ(text(before, kTownRecord), std::string(8, '\0'));
    ASSERT_EQ(std::memcmp(before.data() + kIsland + kIslTown, before.data() + kTownRecord, 12), 0);
    ASSERT_EQ(u16(before, kIsland + kIslBlocks), 0x1100);

    std::ofstream(home / "pad.txt") << saved_player_saves_again();
    const ProgramRun r = run_program(home, run);
    expect_ran(r);
    if (HasFailure()) return;
    const std::vector<uint8_t> after = saved_area(home / "data", town_save_file(home));
    ASSERT_EQ(after.size(), kSaveArea);
    EXPECT_TRUE(std::equal(before.begin() + kIsland, before.begin() + kIslandEnd, after.begin() + kIsland))
        << "the island";
    EXPECT_EQ(text(after, kTownRecord), std::string(8, '\0')) << "the town record";
}

} // namespace
