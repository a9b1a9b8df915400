// The field's per-frame step: the near-block slots that follow the player, the views of the
// item layers, the kind flags of the block under the player, the shore items and the two small
// state values (player-action edge and island visit).
#pragma once

#include <cstdint>

#include "game/m_field_info.h"

struct PlayState;

struct FieldSlotRequest {
    int32_t state; // 1 pending, 0 idle
    int32_t slot;  // -1 unassigned
    uint32_t data_offset, data_size;
};

// The view record of an item layer.
struct FieldViewRecord {
    int32_t count;
    field_block_view views[4];
};

void field_move(const Vec3f* player_pos);
void field_update_near_blocks(const Vec3f* player_pos);
void field_complete_slot_request(void);
void field_reset_slot_requests(void);
void field_reset_slot_request(int32_t n);
bool field_slot_ready(int32_t n);
bool field_free_request_slot(int32_t* n);
field_slot* field_slots(void);
bool field_block_in_slots(int32_t column, int32_t row);
void field_bind_views(FieldViewRecord* layer, const Vec3f* player_pos, const char* caller);
int32_t field_view_remap(int32_t i);
void field_views_init(FieldViewRecord* layer);
bool field_items_changed(void);
bool field_near_blocks_changed(void);
void field_set_near_blocks_changed(void);
uint32_t field_current_block_flags(void);
bool field_is_special_area(void);
bool field_town_special_flag(void);
void field_update_place_state(PlayState* play);
int32_t field_place_state(void);
bool field_place_state_is(int32_t v);
void field_set_place_state(int32_t v);
void field_place_state_step(void);
int32_t field_place_flag(void);
bool field_visiting_from_island(void);
void field_shore_reset(void);
int32_t field_shore_counter(void);
// The changed-slot bits of this frame (bit n: slot or view n became ready).
uint8_t field_changed_slot_bits(void);
// The block-position thresholds, set when the field is built.
void field_near_thresholds_init(void);
struct gfxprint;
// Debug overlays: the unit under the player and the block model under the player.
void field_debug_print_unit(gfxprint* printer);
void field_debug_print_block_type(gfxprint* printer);
int32_t field_island_state(void);
