// Field make: builds the field of the current scene from the scene's field record, the block
// type table, the block model records and the item layout resources, binds each block's items
// and unit flags to where they live, applies the season's ground textures and palettes, and
// frees it all at scene end. The tables are game data: their formats are here, their contents
// are installed with field_install_game_data.
#pragma once

#include <cstdint>

#include "game/field_scene_shape.h"
#include "game/m_field_info.h"

struct PlayState;

inline constexpr int kFieldModels = 293;
inline constexpr int kFieldLayoutRecordBytes = 518;
inline constexpr int kFieldGroundTextures = 27;
inline constexpr int kFieldTownScene = 7;

// A row of the block type table.
struct FieldTypeRow {
    uint16_t model;
    uint16_t layout;
    uint8_t kind; // 255 none
    uint8_t spare;
};

struct FieldModelSoundPoint {
    uint16_t code;
    uint8_t ux, uz;
};

struct FieldModelRecord {
    uint16_t model;
    const void* display[3];
    uint8_t param;
    uint32_t data_start, data_end;
    uint32_t attrs[256];
    FieldModelSoundPoint sound[6];
};

// An entry of a scene's actor list; code 0xFFFF ends it. With a kind mask the block is the town
// grid cell holding those kind bits.
struct FieldActorListEntry {
    uint16_t code;
    int32_t column, row;
    uint8_t ux, uz, argument;
    int16_t value;
    uint32_t kind_mask;
};

struct FieldSceneRecord {
    uint16_t id;
    uint8_t columns, rows;
    uint16_t blocks[70];
    const FieldActorListEntry* actors;
    uint32_t reserved;
};

// The field module's game data. Null members are absent data: blocks stay zeroed, textures
// and palettes are not copied.
struct FieldGameData {
    const FieldSceneRecord* scenes; // kFieldScenes records
    const FieldTypeRow* type_rows;
    int32_t type_row_count;
    const FieldModelRecord* models;
    int32_t model_count;
    const uint16_t* demo_layouts; // 70 layout numbers of the demonstration town
    // Ground texture sources by set 0-2 and snow (1) or not.
    const uint8_t* ground_textures[3][2][kFieldGroundTextures];
    // Five seasonal ground palette tables of 32-byte palettes.
    const uint8_t* ground_palettes[5];
    // The palette set's tables: the seasonal colour table and six tables of 32-byte palettes.
    const uint8_t* season_colours;
    const uint8_t* palette_first;
    const uint8_t* palette_second;
    const uint8_t* palette_further[4];
    // Town generation: the edge profiles of the 108 kinds, the base grid and the ten templates.
    const uint8_t (*edge_profiles)[4];
    const uint8_t* base_grid;
    const uint8_t (*templates)[70];
};

void field_install_game_data(const FieldGameData* data);
// Declares the field's records and its game data as the table "field_game_data"; filled, it is
// installed as the field's data. Declares the ground buffers (below) by name as well.
void field_data_tables(void);
const FieldGameData* field_game_data(void);

// The 108 kind flag words (0 above 107).
uint32_t field_kind_flags_of(int32_t kind);

// The destinations of the ground textures (sizes fixed) and their sizes, and of the ground
// palettes. The ground's display lists in the game data file load their textures and palettes
// from here, naming the buffers "field_ground_texture_0" to "_26" and "field_ground_palette_0" to
// "_4" (declared tables that only field make writes).
extern uint8_t* const field_ground_texture_buffers[kFieldGroundTextures];
extern const uint16_t field_ground_texture_sizes[kFieldGroundTextures];
extern uint8_t field_ground_palette_buffers[5][32];

void field_make(PlayState* play);
void field_release(void);
field_info* field_info_new(int32_t scene, uint16_t buffer_size, uint8_t slot_count);
void field_make_blocks(field_info* info, const uint16_t* block_numbers);
void field_make_actor_records(field_block* blocks, int32_t columns, int32_t rows, const FieldActorListEntry* list);
void field_bind_flag_bitmaps(field_block* blocks, uint16_t id, int32_t columns, int32_t rows,
                             const int32_t* island_columns);
void field_bind_town_items(field_block* blocks, int32_t columns, int32_t rows, const int32_t* island_columns);
void field_island_columns(int32_t* columns);
void fieldmake_decode_town_blocks(void);
void field_make_new_town(void* (*allocate)(uint32_t size));
void field_rebuild_island_blocks(int32_t column, int32_t n);
void field_apply_ground_textures(int32_t first, int32_t ground_type);
void field_refresh_season(void);
void field_refresh_season_island(void);
void field_palette_set_init(uint8_t** set);
void field_palette_set_fill(uint8_t** set);
bool field_marked_unit(int32_t* column, int32_t* row, int32_t* ux, int32_t* uz);
bool field_is_marked_unit(int32_t column, int32_t row, int32_t ux, int32_t uz);
void field_set_slot_config(uint8_t slot_count, uint16_t buffer_size);
void field_place_kind_update(void);
// The house room's items of house h, room r (layer 0 to 3), and scene 47's room.
uint8_t* field_house_room_record(int32_t house, int32_t room);
uint8_t* field_cottage_room_record(void);

// An item layout resource loaded and indexed: records by layout number - first.
struct FieldLayoutIndex {
    uint8_t* buffer;
    uint32_t count;
    uint16_t first;
    // The record of a layout number (below first counts as first); null outside.
    const uint8_t* record(uint16_t layout) const;
};
// Loads data resource n (0 or 24) into game-arena memory (or the given allocator's),
// byte-swapping every record's number and codes.
bool field_layout_load(FieldLayoutIndex* index, int32_t resource, uint16_t first, void* (*allocate)(uint32_t));
void field_layout_free(FieldLayoutIndex* index, void* (*allocate)(uint32_t));
uint16_t field_layout_code(const uint8_t* record, int32_t unit);
void field_refresh_npc_layouts(void* (*allocate)(uint32_t size));

// Per-scene values of the runtime part: the layout number of scene 48 and the floor number of the
// scene (the floor_sound_kind the footsteps read, which the house rooms' surface actors overwrite).
// The per-scene flag of the furniture manager and villager controller is furniture_ready_flag.
extern uint16_t field_scene48_layout;
extern int16_t field_floor_of_scene;
// The ground types of the town (save area 0x24184) and of the island.
uint8_t field_town_ground_type(void);
uint8_t field_island_ground_type(void);
