/*
 * Sets up the villager part of the global save in a known empty state and swaps in small
 * replacements for the services villager code calls. The constructor puts the town in g_town,
 * because the replacements are plain functions and captureless lambdas that reach their town only
 * through that pointer. A test then fills villager slots with put and gives those villagers
 * players to remember with remember. Farewell calls are logged in the active FakeNeighbours and
 * answered from a queue held by the town.
 */
#include "support/game/game_harness.h"

#include "game/m_npc_memory.h"
#include "game/m_npc_record.h"
#include "game/module_entry_points.h"
#include "game/m_npc_pop.h"
#include "game/m_npc_schedule.h"
#include "game/m_npc_island.h"
#include "game/player_records.h"
#include "game/villager_record.h"

#include <cstdio>
#include <cstring>

namespace orv::game_test {

namespace {
VillagerTown* g_town = nullptr;

// Copies the bytes instead of casting the pointer, so the address needs no two-byte alignment; the
// value is in the host's byte order.
uint16_t u16_of(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// Logs first, so an active FakeNeighbours must exist. Queued answers are used up front first, and
// an empty queue answers 1.
int32_t farewell(const uint8_t* id, int32_t player) {
    char call[48];
    std::snprintf(call, sizeof call, "farewell(%04x,%d)", u16_of(id), player);
    FakeNeighbours::active()->log.add(call);
    if (g_town->farewell_answers.empty()) return 1;
    const int32_t answer = g_town->farewell_answers.front();
    g_town->farewell_answers.pop_front();
    return answer;
}
} // namespace

VillagerTown* VillagerTown::active() { return g_town; }

// An entry in kinds wins; otherwise the number decides, so villager 8 gets kind 2.
int VillagerTown::kind_of(int n) const {
    const auto it = kinds.find(n);
    return it != kinds.end() ? it->second : n % 6;
}

// The earlier town is remembered, so towns may nest as long as they end in reverse order.
VillagerTown::VillagerTown(FakeNeighbours& fakes) : fakes_(fakes), previous_(g_town) {
    g_town = this;
    fresh_town();
    common_data.rt.player_record = common_data.save.players[0];
    for (int i = 0; i < kTownVillagers; i++) npc_record_clear(common_data.save.villagers[i]);
    npc_record_clear(travel);
    // Starts the count that put raises by one per call.
    common_data.save.header.event_code[0] = 0;
    common_data.save.header.event_code[1] = 255;
    std::memset(reinterpret_cast<uint8_t*>(&common_data.save) + kLastMoveDateAt, 0xFF, 4);
    std::memset(reinterpret_cast<uint8_t*>(&common_data.save) + 0x212DC, 0xFF, 8);
    npc_runtime_clear();
    npc_island_state() = NpcIslandState{};
    npc_farewell_clear();
    npc_house_rows = nullptr;
    MessageServices& s = message_services();
    npc_life_services(s);
    s.npc_id_clear = [](uint8_t* id) {
        std::memset(id, 0, kVillagerIdBytes);
        std::memcpy(id + kVidTownId, &kVidTownIdNone, 2);
        std::memset(id + kVidTownName, ' ', 8);
        id[kVidIdByte] = kVidIdByteNone;
        id[kVidKind] = kVidKindNone;
    };
    // The id is the record's first two bytes. A zero id with id byte 255 is empty, and so is an id
    // whose top four bits are not the villager class.
    s.npc_record_is_empty = [](const uint8_t* r) -> int32_t {
        const uint16_t id = u16_of(r);
        return (id == 0 && r[kVidIdByte] == 255) || (id >> 12) != kVillagerIdClass;
    };
    s.npc_kind_of_id = [](uint16_t id) -> int32_t {
        return (id >> 12) == kVillagerIdClass && id - kVillagerIdBase < kVillagerNumbers
                   ? g_town->kind_of(id - kVillagerIdBase)
                   : 0;
    };
    // Empty entries are skipped before the comparison, so an empty person cannot match an unused
    // memory.
    s.npc_find_player_memory = [](const uint8_t* person, const uint8_t* memories, int32_t count) -> int32_t {
        for (int32_t i = 0; i < count; i++)
            if (!player_id_is_empty(memories + kPlayerMemoryBytes * i) &&
                player_id_equal(memories + kPlayerMemoryBytes * i, person))
                return i;
        return -1;
    };
    s.npc_work_record = []() -> uint8_t* { return g_town->travel; };
    s.npc_work_record_clear = []() { npc_record_clear(g_town->travel); };
    npc_farewell_writer = farewell;
}

VillagerTown::~VillagerTown() {
    g_town = previous_;
    // An inner town leaves the replacement writer in place for the outer one; the program's writer
    // returns when the last town ends.
    if (g_town == nullptr) npc_farewell_writer = npc_farewell_letter;
}

// The id byte, kind and home are written after the fill so that they override what it stored. The
// count goes up per call, not per slot, so fill a slot once.
uint8_t* VillagerTown::put(int slot, int n, int column, int row, int unit_x, int door_row) {
    uint8_t* r = common_data.save.villagers[slot];
    npc_record_clear(r);
    npc_record_fill(r, static_cast<uint16_t>(kVillagerIdBase + n));
    npc_set_id_byte(r, 1);
    r[kVidKind] = static_cast<uint8_t>(kind_of(n)); // whatever table the record fill reads
    r[kVrHomeBlockX] = static_cast<uint8_t>(column);
    r[kVrHomeBlockZ] = static_cast<uint8_t>(row);
    r[kVrHomeUnitX] = static_cast<uint8_t>(unit_x);
    r[kVrHomeUnitZ] = static_cast<uint8_t>(door_row);
    common_data.save.header.event_code[0]++;
    return r;
}

// Copies the 20 identifying bytes into the first empty memory and leaves the rest of that entry
// alone. With no empty memory nothing changes, and a repeated call for the same player takes a
// second entry.
void VillagerTown::remember(int slot, int p) {
    uint8_t* r = common_data.save.villagers[slot];
    for (int m = 0; m < kVillagerMemories; m++) {
        uint8_t* memory = r + kVrMemories + kPlayerMemoryBytes * m;
        if (!player_id_is_empty(memory)) continue;
        std::memcpy(memory, common_data.save.players[p], 20);
        return;
    }
}

} // namespace orv::game_test
