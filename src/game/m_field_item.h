// What lies in units beyond plain writes: the unit flag bitmaps, single-unit and structure
// placement into the field or the town's stored layout (replaced items go to the police
// lost-and-found), block actor records, and the item-code families the field sweeps, counts
// and classifies.
#pragma once

#include <cstdint>

#include "console/mtx/mtx.h"

struct Actor;

// Unit flags (op 0 set, 1 clear, 2 test).
uint16_t* field_unit_flag_bits(int32_t column, int32_t row);
int32_t field_unit_flag_op(uint16_t* bitmap, int32_t ux, int32_t uz, int32_t op);
int32_t field_unit_flag_op_in_block(int32_t column, int32_t row, int32_t ux, int32_t uz, int32_t op);
int32_t field_unit_flag_set_at(int32_t ux, int32_t uz);
int32_t field_unit_flag_clear_at(int32_t ux, int32_t uz);
int32_t field_unit_flag_test_at(int32_t ux, int32_t uz);
int32_t field_unit_flag_set_at_pos(const Vec3f* position);
int32_t field_unit_flag_clear_at_pos(const Vec3f* position);
int32_t field_unit_flag_test_at_pos(const Vec3f* position);
int32_t field_unit_flag_clear_in(uint16_t* bitmap, int32_t ux, int32_t uz);
int32_t field_unit_flag_test_in(uint16_t* bitmap, int32_t ux, int32_t uz);
void field_block_flag_clear_unit(int32_t column, int32_t row, int32_t ux, int32_t uz);
void field_unit_flags_clear_block(int32_t column, int32_t row);

// Placement.
int32_t field_place_item(uint16_t* items, uint16_t code, uint16_t filler, int32_t column, int32_t row, int32_t ux,
                         int32_t uz, int32_t keep);
// The placement procedure of footprint kind 0-11 (1 placed, 0 refused).
int32_t field_place_footprint(int32_t kind, uint16_t* items, uint16_t code, uint16_t filler, int32_t column,
                              int32_t row, int32_t ux, int32_t uz, int32_t keep);
// The footprint kind of a structure code; -1 for none.
int32_t field_footprint_kind(uint16_t code);
// Where a structure's footprint holds its code, from the unit it was placed at; 0 for none.
int32_t field_footprint_code_offset(uint16_t code, int32_t* dx, int32_t* dz);
int32_t field_town_item_put(uint16_t code, int32_t column, int32_t row, int32_t ux, int32_t uz, int32_t mode);
// The items field_town_item_put places into: the field's block outdoors, the town's stored block
// elsewhere; null when there is no such block (or no field).
uint16_t* field_town_put_items(int32_t column, int32_t row);
bool field_structure_covers_unit(int32_t x, int32_t z, uint16_t code, int32_t anchor_x, int32_t anchor_z);
uint16_t field_random_native_other_item(void);
uint16_t field_random_marker_for_block(int32_t column, int32_t row);
void field_number_markers(void);

// Block actor records.
int32_t field_block_add_record(uint16_t code, int32_t column, int32_t row, uint8_t ux, uint8_t uz, uint8_t argument,
                               int16_t value);
int32_t field_block_add_actor_record(uint16_t code, int32_t column, int32_t row, uint8_t ux, uint8_t uz, int16_t value);
int32_t field_block_remove_record(uint16_t code, int32_t column, int32_t row);
void field_block_flag_set_for_actor(const Actor* actor);
struct FieldActorRecord;
int32_t field_find_record_slot(const FieldActorRecord* records, int32_t n, uint16_t code);
void field_init_record_flags(void);

// Item-code families and sweeps.
bool field_code_is_ground_family(uint16_t code);
bool field_code_is_pickup_family(uint16_t code);
bool field_code_is_fixed_family(uint16_t code);
bool field_item_is_clearable(uint16_t code);
bool field_code_is_plaza(uint16_t code);
bool field_code_is_shore(uint16_t code);
void field_block_clear_ground_family(int32_t column, int32_t row);
void field_items_clear_ground_family(uint16_t* items);
void field_block_clear_code_98(int32_t column, int32_t row);
void field_clear_plaza(void);
int32_t field_block_remove_code(uint16_t code, int32_t n, uint16_t* items, uint16_t* bitmap, int32_t mode);
bool field_block_random_group_d_unit(int32_t* ux, int32_t* uz, int32_t column, int32_t row);
int32_t field_block_count_free_group_d(int32_t* shore_count, int32_t column, int32_t row);
int32_t field_town_count_codes_in_range(uint16_t lo, uint16_t hi);
int32_t field_town_block_count_codes_in_range(int32_t column, int32_t row, uint16_t lo, uint16_t hi);
int32_t field_items_count_code(uint16_t code, const uint16_t* items);
bool field_pick_town_block_for_hidden_item(int32_t* column, int32_t* row, uint16_t code);
int32_t field_classify_unit(uint16_t* code, const Vec3f* position, int32_t remember);
