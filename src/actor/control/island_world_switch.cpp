/*
 * Turns the world to the town or the island by running a fixed sequence of calls through a
 * replaceable table. The table in use is shared state: the program's own until another is set, and
 * never null. The two field rebuilds and the item layer restart defined at the end are themselves
 * entries of the program's table.
 */
#include "actor/control/island_world_switch.h"

#include "actor/control/ac_weather.h"
#include "game/module_entry_points.h"
#include "game/m_bgm.h"
#include "game/m_clock.h"
#include "game/m_field_make.h"
#include "game/m_field_near.h"
#include "game/m_island.h"
#include "game/m_npc_island.h"
#include "game/m_room.h"
#include "game/m_shop.h"

namespace {

// Filled by position, so the order must match the struct's fields. Many entries share the type
// void(void), and two swapped ones would still compile. Some names differ from their field:
// activity_reset fills island_clear_player_counter.
const IslandWorldCalls kProgramCalls = {
    &field_set_place_state, &field_rebuild_for_town, &field_rebuild_for_island,   &weather_restore_saved,
    &weather_set_island,    &island_realize_items,   &room_cottage_light_by_time, &island_set_block_items,
    &activity_reset,        &npc_island_state_clear, &npc_island_choose_return,   &npc_island_rebuild,
    &npc_state_byte_a,      &npc_state_byte_b,       &field_item_layer_restart,
};
const IslandWorldCalls* g_calls = &kProgramCalls;

} // namespace

const IslandWorldCalls& island_world_default_calls(void) { return kProgramCalls; }
// Keeps only the pointer, so the caller's table must outlive its use.
void island_world_set_calls(const IslandWorldCalls* calls) { g_calls = calls != nullptr ? calls : &kProgramCalls; }

void island_world_switch(int32_t to_island, PlayState* play) {
    const IslandWorldCalls& w = *g_calls;
    if (!to_island) {
        w.field_set_place_state(0);
        w.field_rebuild_for_town();
        w.weather_restore_saved();
        w.npc_island_state_clear();
    } else {
        w.field_set_place_state(1);
        w.field_rebuild_for_island();
        w.weather_set_island();
        w.island_place_items();
        w.room_lights_by_time();
        w.island_set_block_items();
        w.island_clear_player_counter();
        w.npc_island_state_roll();
        w.npc_island_memory_flags();
    }
    w.npc_state_byte_a(0);
    w.npc_state_byte_b(0);
    // Comes last in both directions, once the field has been rebuilt for the new side.
    w.field_item_layer_restart(play);
}

void field_rebuild_for_town(void) {
    island_blocks_restore();
    field_refresh_season();
}

void field_rebuild_for_island(void) {
    island_blocks_refresh();
    field_refresh_season_island();
}

void field_item_layer_restart(PlayState* play) { clock_swap_field_layer(play); }
