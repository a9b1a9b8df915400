// Event villagers: the placement records of the town events that gather villagers, the choice of
// the participating villagers and the name substitution for the actors that play the roles.
#pragma once

#include <cstdint>

struct MessageServices;

inline constexpr int32_t kEventNpcTypes = 17;
inline constexpr int32_t kEventNpcLayouts = 8;
inline constexpr uint32_t kEventNpcByTownBlock = 0x8000;

// The program data of one event: role mask, role clothing and per layout its entry ids and unit
// positions (x, z pairs), positions entries each.
struct EventNpcLayoutData {
    uint16_t participant_mask;
    uint16_t role_clothing;
    const uint16_t* ids[kEventNpcLayouts];
    const uint8_t* positions[kEventNpcLayouts];
};
// Loaded with the game's data by table index; null: the event has no layouts yet.
extern const EventNpcLayoutData* event_npc_layout_data[kEventNpcTypes];
// Declares the events' layouts as game data.
void event_npc_data_tables(void);

int32_t event_npc_active_event(void);
int32_t event_npc_table_index(int32_t type);
int32_t event_npc_table_find(int32_t type);
uint32_t event_npc_layout_rule(int32_t index);
// The landmark kind of the block the event's villagers stand in: the pool block (0x8000) for the
// events laid out by its type, else the landmark block of kind 4.
uint32_t event_npc_landmark_kind(int32_t index);
int32_t event_npc_position_count(int32_t index);
int32_t event_npc_participant_count(int32_t index);
int32_t event_npc_entry(int32_t type, int32_t i, uint16_t* id, int32_t* unit_x, int32_t* unit_z);
int32_t event_npc_entry_position(int32_t index, int32_t i, int32_t* x, int32_t* z);
int32_t event_npc_participants(uint8_t** list, int32_t* count);
int32_t event_npc_random_participant(uint16_t* name_id);
int32_t event_npc_is_participant(uint16_t name_id);
void event_npc_choose(uint8_t* list, int32_t type);
void event_npc_refresh(uint8_t* list, int32_t type);
int32_t event_npc_run(uint16_t* name_id, int32_t type, int32_t villager_index, int32_t entry_index);
int32_t event_npc_near_entry(int32_t unit_x, int32_t unit_z);

void npc_event_services(MessageServices& s);
