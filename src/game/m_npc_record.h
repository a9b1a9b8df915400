// Villager records: the primitive operations on villager ids, player memories and the 2,440-byte
// villager records, the fixed villager tables and villager names.
#pragma once

#include <cstdint>

#include "game/villager_record.h"

struct MessageServices;

// A row of the villager table: default clothing, catchphrase string, default accessory.
struct NpcVillagerRow {
    uint16_t clothing;
    uint16_t catchphrase;
    uint8_t accessory;
    uint8_t zero;
};
static_assert(sizeof(NpcVillagerRow) == 6);
// A row of the villager house table.
struct NpcHouseRow {
    uint8_t a, b, wall, floor;
    uint16_t grid, second_grid;
};
static_assert(sizeof(NpcHouseRow) == 8);
// A row of the special-character table.
struct NpcSpecialRow {
    uint16_t name_id;
    uint16_t value;
    uint32_t name_string;
    uint32_t group;
};
static_assert(sizeof(NpcSpecialRow) == 12);
inline constexpr int32_t kSpecialCharacters = 84;
inline constexpr int32_t kNpcNameResource = 31;

extern const uint8_t npc_kind_table[kVillagerNumbers];
extern const uint8_t npc_class_table[kVillagerNumbers];
extern const uint32_t npc_kind_value_table[kVillagerKinds];
// Game data: the rows beyond the first come with the game's tables.
extern NpcVillagerRow npc_villager_table[kVillagerNumbers];
extern NpcHouseRow npc_house_table[kVillagerNumbers];
extern NpcSpecialRow npc_special_table[kSpecialCharacters];
// Declares the villager, house and special-character tables as game data.
void npc_record_data_tables(void);

// The last-name cache.
struct NpcNameCache {
    uint8_t name[8];
    uint16_t name_id;
    uint8_t kind;
};
extern NpcNameCache npc_name_cache;
void npc_name_cache_set(const uint8_t* name, uint16_t name_id, uint8_t kind);

uint8_t* npc_town_record(int32_t slot);
void npc_record_clear(uint8_t* record);
void npc_island_record_clear(uint8_t* record);
void npc_record_clear_n(uint8_t* records, int32_t n);
void npc_id_copy(uint8_t* to, const uint8_t* from);
int32_t npc_id_equal(const uint8_t* a, const uint8_t* b);
int32_t npc_record_is_free(const uint8_t* record);
void npc_record_copy(uint8_t* to, const uint8_t* from);
void npc_memory_clear(uint8_t* memories, int32_t n);
void npc_island_memory_clear(uint8_t* memories, int32_t n);
int32_t npc_find_id(const uint8_t* records, uint16_t id, int32_t n);
uint8_t* npc_town_record_by_id(uint16_t id);
inline uint8_t* npc_record_by_id(uint16_t id) { return npc_town_record_by_id(id); }
int32_t npc_first_free(const uint8_t* records, int32_t n);
int32_t npc_count(void);
int32_t npc_count_kind(int32_t kind);
int32_t npc_kind_group(int32_t kind);
int32_t npc_id_is_island_class(uint16_t id);
int32_t npc_record_holds_island_villager(const uint8_t* record);
void npc_record_fill(uint8_t* record, uint16_t id);
void npc_record_reset_clothing(uint8_t* record);
// The record's current clothing item.
uint16_t npc_record_clothing(const uint8_t* record);
void npc_record_reset_accessory(uint8_t* record);
void npc_stamp_town(uint8_t* records, int32_t n);
void npc_stamp_player_name(void);
void npc_set_id_byte(uint8_t* records, int32_t n);
void npc_name_by_id(uint8_t* out, uint16_t id);
void npc_copy_name_by_id(uint8_t* out, uint16_t name_id);
// The default name of an unknown villager.
extern uint8_t npc_default_name[8];

// A talking actor's 8-character name, 10-character catchphrase, name-plate group (0-2) and
// environment value: a villager actor's from its record, others by name id.
struct Actor;
void npc_actor_name(uint8_t* out, Actor* actor);
void npc_actor_catchphrase(uint8_t* out, Actor* actor);
// A villager actor's catchphrase back to its villager table's string (nothing without a record).
void npc_actor_set_catchphrase(Actor* actor);
int32_t npc_actor_kind_group(Actor* actor);
int32_t npc_actor_group_value(Actor* actor);
// A villager actor's voice value and the villager record it is bound to (null: none).
int16_t npc_actor_voice(Actor* actor);
uint8_t* npc_actor_record(Actor* actor);
// What the player reads of a villager actor: its record's player memories (null without one), its
// behaviour flags, and a hit counted on it (its counter raised, its hit flag set).
const uint8_t* npc_actor_memories(Actor* actor);
uint32_t npc_actor_flags(Actor* actor);
void npc_actor_count_hit(Actor* actor);

// The 8-character name of the villager whose home (its door unit) lies one column toward +x of
// the position's unit, where its house's talk spot stands (on an island block, the island's
// resident); the buffer is left as it was when no home matches.
struct Vec3f;
void npc_name_of_home_at(uint8_t* name, const Vec3f* position);

// Installs the record operations into the message table.
void npc_record_services(MessageServices& s);
