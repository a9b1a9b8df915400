// The field: the built world model of the scene being played (blocks of 16 by 16 units, each
// unit one item code and one attribute word), its records, and the queries and writes on
// blocks and units. At most one field is built; every query answers a fixed empty value
// without one.
#pragma once

#include <cstdint>

#include "console/mtx/mtx.h"

struct PlayState;

// The town's scene.
inline constexpr int32_t kTownScene = 7;
inline constexpr int kFieldUnitSize = 40;
inline constexpr int kFieldBlockSize = 640;
inline constexpr int kFieldBlockUnits = 16;
inline constexpr uint16_t kFieldEmptyModel = 292;
inline constexpr uint16_t kFieldReadOnlyLayout = 203;
inline constexpr uint32_t kFieldDefaultAttr = 0x03FFFFFEu;
inline constexpr float kFieldNoHeight = 10000.0f;
inline constexpr uint8_t kFieldNoTownKind = 39;

struct FieldSoundPoint {
    uint16_t code;
    float x, y, z;
};

// A block actor record: code 0 is free.
struct FieldActorRecord {
    uint16_t code;
    uint8_t ux, uz;
    uint8_t argument;
    uint8_t spare;
    int16_t value;
};

struct field_block {
    uint16_t type; // bits 0-13 model, 14-15 height level
    const void* display_a;
    const void* display_b;
    const void* display_c;
    uint8_t display_param;
    uint8_t kind;
    uint32_t kind_flags;
    uint32_t data_offset;
    uint32_t data_size;
    uint32_t attrs[256];
    uint8_t flat[256];
    FieldSoundPoint sound[6];
    uint16_t layout;
    uint16_t* items;
    uint16_t* unit_flags; // 16 rows of 16 bits
    FieldActorRecord records[16];
    uint16_t record_flags;
    uint8_t layout_bytes[4];
};

// A block as actors and item layers see it.
struct field_block_view {
    int8_t column, row;
    float x, z;
    uint16_t* items;
};

struct field_room_layers {
    uint16_t* layer[3]; // layers 1-3
};

struct field_slot {
    int32_t column, row, ready;
};

struct field_info {
    uint16_t id;
    uint32_t reserved;
    field_slot slots[4];
    void* buffers[4];
    uint8_t* palettes[11];
    field_block* blocks;
    field_room_layers* layers;
    int32_t remap[4];
    uint16_t buffer_size;
    uint8_t slot_count;
    uint8_t items_changed;
    uint8_t near_changed;
    uint8_t actor_block_assigned;
    uint8_t columns, rows;
    uint8_t palette_store[11][32];
};

// The built field, null while none is.
extern field_info* field_current;

// The town grid: kind numbers and kind flags of the 7 by 10 town cells (cell = column + 7 row).
extern uint8_t field_town_kinds[70];
extern uint32_t field_town_kind_flags[70];

// Presence and size.
bool field_is_ready(void);
uint16_t field_current_id(void);
uint8_t field_block_columns(void);
uint8_t field_block_rows(void);
void field_info_reset(void);
uint8_t** field_info_part2(void);
field_block* field_block_array(void);
bool field_is_shop_id(uint16_t id);
bool field_current_is_shop(void);

// Blocks.
int32_t field_block_index(int32_t column, int32_t row);
field_block* field_block_at(int32_t column, int32_t row); // null when absent
bool field_block_exists(int32_t column, int32_t row);
uint16_t* field_block_items(int32_t column, int32_t row);
// The saved town's item block at a column and row (both from 1).
uint16_t* field_town_items(int32_t column, int32_t row);
uint32_t* field_block_unit_attrs(int32_t column, int32_t row);
uint32_t field_block_kind_flags(int32_t column, int32_t row);
bool field_block_has_all_flags(int32_t column, int32_t row, uint32_t mask);
bool field_block_has_any_flag(int32_t column, int32_t row, uint32_t mask);
float field_block_base_height(int32_t column, int32_t row);
float field_block_height_at_unit(int32_t ux, int32_t uz);
const void* field_block_display_a(int32_t column, int32_t row);
const void* field_block_display_b(int32_t column, int32_t row);
const void* field_block_display_c(uint8_t* param, int32_t column, int32_t row);
FieldSoundPoint* field_block_sound_points(int32_t column, int32_t row);
uint8_t* field_block_layout_bytes(int32_t column, int32_t row);
// Copies a block's 16 spawn records into the caller's buffer; false (nothing copied) when the
// block does not exist.
bool field_block_spawn_records(FieldActorRecord* out, int32_t column, int32_t row);
uint16_t field_block_flags16(int32_t column, int32_t row);
void field_block_set_flags16(int32_t column, int32_t row, uint16_t word);
void field_block_flag_set(int32_t bit, int32_t column, int32_t row);
void field_block_flag_clear(int32_t bit, int32_t column, int32_t row);
bool field_block_neighbour_exists(const Vec3f* position, int32_t direction);
bool field_find_item_in_block(int32_t* ux, int32_t* uz, uint16_t code, int32_t column, int32_t row);
bool field_has_any_code(const uint16_t* codes, int32_t n);
int32_t field_count_codes_in_range(uint16_t lo, uint16_t hi);
int32_t field_block_count_codes_in_range(int32_t column, int32_t row, uint16_t lo, uint16_t hi);

// Town grid.
uint8_t field_town_block_type(int32_t column, int32_t row);
bool field_find_block_of_kind(int32_t* column, int32_t* row, uint32_t mask);
void field_find_blocks_of_kind(int32_t* columns, int32_t* rows, const uint32_t* masks, int32_t n);
int32_t field_town_layout_block_type_no(void);
bool field_find_landmark_front(int16_t* out);

// Coordinates.
bool field_pos_to_block(int32_t* column, int32_t* row, const Vec3f* position);
bool field_pos_to_unit(int32_t* ux, int32_t* uz, const Vec3f* position);
bool field_pos_to_unit_in_block(int32_t* ux, int32_t* uz, const Vec3f* position);
bool field_pos_to_block_and_unit(int32_t* column, int32_t* row, int32_t* ux, int32_t* uz, const Vec3f* position);
bool field_unit_to_block(int32_t* column, int32_t* row, int32_t ux, int32_t uz);
bool field_unit_to_unit_in_block(int32_t* bx, int32_t* bz, int32_t ux, int32_t uz);
bool field_unit_in_field(int32_t ux, int32_t uz, int32_t columns, int32_t rows);
bool field_unit_to_pos(Vec3f* position, int32_t ux, int32_t uz);
int32_t field_coord_to_unit(float f);
bool field_block_origin(float* x, float* z, int32_t column, int32_t row);
void field_unit_corner_pos(Vec3f* position, int32_t column, int32_t row, int32_t ux, int32_t uz);
void field_unit_center_pos(Vec3f* position, int32_t column, int32_t row, int32_t ux, int32_t uz);
bool field_block_local_to_world(Vec3f* out, const Vec3f* local, int32_t column, int32_t row);
void field_world_to_block_local(Vec3f* out, const Vec3f* position);
bool field_snap_to_unit_center(Vec3f* position);

// Units.
uint32_t* field_unit_attr(int32_t ux, int32_t uz);
uint32_t* field_unit_attr_at_pos(const Vec3f* position);
uint8_t field_unit_flat_height(int32_t ux, int32_t uz);
uint16_t* field_item_ptr_at_unit(int32_t ux, int32_t uz);
uint16_t* field_item_ptr_at_pos(const Vec3f* position);
bool field_item_at(uint16_t* code, int32_t column, int32_t row, int32_t ux, int32_t uz);
bool field_set_item_at_unit(uint16_t code, int32_t ux, int32_t uz, int32_t mark);
bool field_set_item_at_pos(uint16_t code, const Vec3f* position, int32_t mark);
bool field_set_item_in_block(uint16_t code, int32_t column, int32_t row, int32_t ux, int32_t uz);
void field_mark_changed(void);
bool field_find_code_around(Vec3f* position, uint16_t code);
bool field_find_layer1_code_around(Vec3f* position, uint16_t code);

// Room layers (one-block fields).
uint16_t* field_room_layer(int32_t column, int32_t row, int32_t n);
uint16_t* field_room_layer1_ptr_at_unit(int32_t ux, int32_t uz);
uint16_t* field_room_layer1_ptr_at_pos(const Vec3f* position);
bool field_set_room_layer(uint16_t value, int32_t ux, int32_t uz, int32_t n);
bool field_set_room_layer_at_pos(uint16_t value, const Vec3f* position);

// Actors and blocks.
bool field_set_actor_block(PlayState* play, const Vec3f* position, int32_t keep);
// The player's block changed since the block spawner last looked (it clears the flag).
bool field_actor_block_assigned(void);
void field_actor_block_clear(void);
bool field_player_block(int32_t* column, int32_t* row);

// Camera extents of rooms.
float field_camera_extent_x(void);
float field_camera_extent_z(void);

// Least forms of the field's calls that its layout data does not give: the reserved blocks an
// event may not use (none) and the field's entry unit (none).
namespace least {
int32_t field_block_is_excluded(int32_t column, int32_t row);
int32_t field_is_entry_unit(int32_t column, int32_t row, int32_t unit_x, int32_t unit_z);
} // namespace least
