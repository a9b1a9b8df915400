// The island villager: its choice, the house layouts of the eighteen island villagers, the sixteen
// furniture positions with the players who gave them, and the day's takes and returns.
#pragma once

#include <cstdint>

struct MessageServices;
struct FieldLayoutIndex;

inline constexpr int32_t kNpcIslandLayouts = 18;
inline constexpr int32_t kNpcIslandPositions = 16;

struct NpcIslandLayout {
    uint16_t items[256];
    uint32_t wall;
    uint32_t floor;
    uint16_t villager_id;
};

struct NpcIslandState {
    NpcIslandLayout layouts[kNpcIslandLayouts];
    int32_t layout_count;
    uint16_t taken_mask;
    uint16_t slot_items[4];
    uint16_t today[16];
    uint16_t pending_item;
    uint8_t pending_person[20];
    uint32_t word_a, word_b;
};
NpcIslandState& npc_island_state(void);

void npc_island_choose(uint8_t* record);
// The layouts from the loaded layout resource, by each island villager's layout number.
void npc_island_layouts_build(const FieldLayoutIndex* index);
const NpcIslandLayout* npc_island_layout_of(uint16_t villager_id);
void npc_island_wall_floor(uint16_t villager_id, uint32_t* wall, uint32_t* floor);
int32_t npc_island_position_owner(int32_t k);
int32_t npc_island_owned_count(void);
bool npc_island_has_furniture(uint16_t item);
bool npc_island_lacks_furniture(uint16_t item);
int32_t npc_island_position_of(uint16_t item);
bool npc_island_can_take(uint16_t item);
bool npc_island_give(const uint8_t* person, uint16_t item);
void npc_island_take_today(uint16_t item);
bool npc_island_untake_today(uint16_t item);
// Drops an item from today's list and undoes its take; false when the list does not hold it.
bool npc_island_drop_today(uint16_t item);
void npc_island_commit(void);
void npc_island_rebuild(void);
void npc_island_choose_return(void);
// The pending return is given back to its owner when it is still pending, then cleared.
void npc_island_state_clear(void);
bool npc_island_remove(uint16_t item);
int32_t npc_island_pick_other_owner(const uint8_t* person, uint16_t item, uint16_t* out_item);
uint16_t npc_island_pick_own(const uint8_t* person, uint16_t item);
uint16_t npc_island_pick_of_player(const uint8_t* person);
uint16_t npc_island_pick_untaken(void);
void npc_island_apply_layout(uint16_t* items);
int32_t npc_island_song(void);
// Two runtime words the island trip clears and the request control's island chat reads and sets:
// word a once the chat has told its first pocket topic, word b once it has told of a letter.
uint32_t npc_island_word_a(void);
void npc_island_word_a_set(uint32_t value);
uint32_t npc_island_word_b(void);
void npc_island_word_b_set(uint32_t value);
// The two words as the boat trip's world switch sets them.
void npc_state_byte_a(int32_t value);
void npc_state_byte_b(int32_t value);
void npc_interior_wall_floor(int32_t* wall, int32_t* floor);

void npc_island_services(MessageServices& s);
// The floor and wall numbers of the visited villager's room.
int32_t npc_visit_floor(void);
int32_t npc_visit_wall(void);
