// Where a villager may stand and the villager spot queries of the field.
#pragma once

#include <cstdint>

struct MessageServices;
struct NpcHomePosition;

// The game core's npc_can_stand_on_unit and npc_find_free_spot.
int32_t npc_stand_on_unit(int32_t block_x, int32_t block_z, int32_t unit_x, int32_t unit_z);
int32_t npc_free_spot(int32_t* unit_x, int32_t* unit_z, int32_t block_x, int32_t block_z, int32_t margin);
bool npc_random_standable_unit(int32_t* unit_x, int32_t* unit_z, int32_t block_x, int32_t block_z, int32_t margin);
bool npc_random_standable_unit_1(int32_t* unit_x, int32_t* unit_z, int32_t block_x, int32_t block_z);
// From the unit given in (unit_x, unit_z): the first standable level unit of the nine around it.
bool npc_nearest_standable_unit(int32_t* unit_x, int32_t* unit_z, int32_t block_x, int32_t block_z);
bool npc_random_house_site_unit(int32_t* unit_x, int32_t* unit_z, int32_t block_x, int32_t block_z);
bool npc_unit_is_house_site(int32_t block_column, int32_t block_row, int32_t unit_x, int32_t unit_z);
bool npc_unit_is_home_of_slot(int32_t slot, int32_t block_x, int32_t block_z, int32_t unit_x, int32_t unit_z);
bool npc_talk_flag_test(const NpcHomePosition* home, int32_t bit);
void npc_talk_flag_set(NpcHomePosition* home, int32_t bit);
void npc_random_villager_name(uint8_t* name);

void npc_spot_services(MessageServices& s);
