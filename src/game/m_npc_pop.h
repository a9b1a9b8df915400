// The town's villager population: the six villagers of a new town, the daily departure and
// arrival, the villager ready to travel and its move into another town, the houses that come and
// go with them, farewell letters and the bookkeeping (count, arrival bitmap, date of the last
// move, relations).
#pragma once

#include <cstdint>

struct MessageServices;

inline constexpr int32_t kNpcMaxSites = 60;

// A house site in the town item layout: block column 1-5, block row 1-6 and the unit (0-15) of
// the site item, which becomes the house's centre.
struct NpcHouseSite {
    uint8_t column, row, unit_x, unit_z;
};

// 0 an ordinary villager, 1 one that may move in later but never starts a town, 2 an island villager.
int32_t npc_villager_class(int32_t n);

void npc_count_inc(void);
void npc_count_dec(void);
void npc_arrival_mark(uint16_t villager_id);
void npc_arrival_reset(void);
int32_t npc_arrival_is_marked(int32_t n);
void npc_set_move_date(void);
void npc_relations_reset(int32_t slot);

void npc_new_town(void);
// Fifteen entries of {u16 villager id, u16 spare, then home column, row, unit column and unit row
// as native 32-bit values}.
inline constexpr int32_t kNpcListEntryBytes = 20;
void npc_town_from_list(const uint8_t* list);
void npc_choose_leaver(uint8_t* index, uint8_t* records, int32_t excluded);
int32_t npc_choose_leaving(int32_t excluded);
void npc_daily_departure(void);
void npc_daily_arrival(void);
int32_t npc_pick_new_villager(uint16_t* villager_id);
void npc_forget_departed(void);

// Houses. Placing and removal take the block as column 0-4 and row 0-5 and the centre unit.
int32_t npc_collect_house_sites(NpcHouseSite* sites, int32_t limit);
// The same scan over given blocks of the built field ({column, row} byte pairs), up to limit sites.
int32_t npc_collect_house_sites_field(NpcHouseSite* sites, int32_t limit, const uint8_t* blocks, int32_t block_count);
void npc_place_houses(void);
void npc_house_place(uint16_t villager_id, int32_t block_column, int32_t block_row, int32_t unit_x, int32_t unit_z);
void npc_house_remove(const uint8_t* record);
// The record's home as a placing site (block 0-4, 0-5, centre unit row); false when it holds none.
bool npc_home_site(const uint8_t* record, int32_t* block_column, int32_t* block_row, int32_t* unit_x, int32_t* unit_z);

// Farewell letters of the villager that left.
struct NpcFarewell {
    uint8_t villager_id[14];
    uint8_t players;
};
NpcFarewell& npc_farewell(void);
// Writes the farewell letter of a villager to town player k; 1 when delivered.
extern int32_t (*npc_farewell_writer)(const uint8_t* villager_id, int32_t player);
void npc_farewell_prepare(const uint8_t* record);
void npc_farewell_send(void);
void npc_farewell_clear(void);

// The travelling villager.
uint8_t* npc_travel_record(void);
void npc_travel_record_clear(void);
void npc_travel_take_leaver(void);
void npc_travel_move_in(void);
void npc_travel_settle_home(void);
void npc_arrive_from_record(void);

// Installs the population's entry points into the game core's table under the names it calls.
void npc_population_services(MessageServices& s);
