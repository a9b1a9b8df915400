// The world switch halfway through the boat trip: the field, weather, island items, room lights
// and the villager module's island state turned to the side the boat is going to, then the field
// item layer restarted. Each call goes through a table so a test can record the order.
#pragma once

#include <cstdint>

struct PlayState;

struct IslandWorldCalls {
    void (*field_set_place_state)(int32_t state);
    void (*field_rebuild_for_town)(void);
    void (*field_rebuild_for_island)(void);
    void (*weather_restore_saved)(void);
    void (*weather_set_island)(void);
    void (*island_place_items)(void);
    void (*room_lights_by_time)(void);
    void (*island_set_block_items)(void);
    // The current player's island activity word and counters cleared.
    void (*island_clear_player_counter)(void);
    // The island villager's furniture day: the pending return cleared (given back to its owner
    // when still pending), the pending return chosen, the day's state rebuilt from the memories.
    void (*npc_island_state_clear)(void);
    void (*npc_island_state_roll)(void);
    void (*npc_island_memory_flags)(void);
    void (*npc_state_byte_a)(int32_t value);
    void (*npc_state_byte_b)(int32_t value);
    void (*field_item_layer_restart)(PlayState* play);
};
const IslandWorldCalls& island_world_default_calls(void);
// Null restores the program's calls.
void island_world_set_calls(const IslandWorldCalls* calls);

// Towards the town (to_island 0) or the island (1).
void island_world_switch(int32_t to_island, PlayState* play);

// The town side's island-row blocks rebuilt into the built field from the block numbers saved
// on the way out, with the season of the date; the island side's blocks rebuilt into it, with
// the island's own season term.
void field_rebuild_for_town(void);
void field_rebuild_for_island(void);
// The active field item layer deleted and a new one armed to spawn.
void field_item_layer_restart(PlayState* play);
