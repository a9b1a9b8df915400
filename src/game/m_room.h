// Rooms: which house and room the field is, floor and wall numbers and their textures, furniture
// indexes and item codes with their footprints, the lights of the light rooms, and a few
// per-room values.
#pragma once

#include <cstdint>

#include "console/mtx/mtx.h"

struct GfxCommand;
struct PlayState;

inline constexpr int32_t kRoomRecordBytes = 2216;
inline constexpr int32_t kRoomFloorBytes = 8224;
inline constexpr int32_t kRoomWallBytes = 4128;
// A floor buffer holds its 32-byte palette, then four textures of 2048 bytes; a wall buffer its
// palette, then two textures. A floor list reads the textures through segments 8-11 and the palette
// through 12; a wall list the textures through 8-9 and the palette through 10.
inline constexpr int32_t kRoomPaletteBytes = 32, kRoomTextureBytes = 2048;
inline constexpr int32_t kRoomFloorSegments = 5, kRoomWallSegments = 3;

struct RoomLightRecord {
    uint8_t notes[16];
    int32_t debug_number;
    uint32_t bits;
};

int32_t room_house_no(void);
int32_t field_house_room(void);
int32_t field_house_room_of_scene(int32_t scene);
int32_t room_floor_of_scene(void);
int32_t room_wall_of_scene(void);
bool room_floor_is_design(void);
bool room_wall_is_design(void);
uint8_t* room_state_byte(void);
int32_t room_floor_flag(void);
int32_t room_wall_flag(void);
void room_set_floor_flag(int32_t v);
void room_set_wall_flag(int32_t v);
uint16_t room_house_model(uint16_t field_id, uint16_t model);
bool room_house_has_owner(int32_t house);
bool room_pos_past_floor(const Vec3f* position);
bool room_camera_offset(Vec3f* out);
void room_set_floor(uint8_t* destination, int32_t n);
void room_set_wall(uint8_t* destination, int32_t n);
// The commands that set those segments over a floor or a wall buffer, lending its pieces.
void room_floor_segments(const uint8_t* floor, GfxCommand out[kRoomFloorSegments]);
void room_wall_segments(const uint8_t* wall, GfxCommand out[kRoomWallSegments]);

uint16_t ftr_index_to_item(int32_t index, int32_t direction);
int32_t ftr_item_to_index(uint16_t code);
int32_t ftr_size_class(uint16_t code);
struct FurnitureCell {
    int32_t used, x, z;
};
int32_t furniture_item_cells(uint16_t code, int32_t ux, int32_t uz, FurnitureCell* out);
void ftr_occupancy_layer(uint16_t* destination, const uint16_t* items);
int32_t ftr_index_class(int32_t index);
int32_t ftr_linked_index(int32_t index, int32_t n);
const uint8_t* ftr_class_table(void);
// The furniture class and link tables (game data, 1266 entries each).
void ftr_install_tables(const uint8_t* classes, const uint8_t* links);
// Declares the furniture class and link tables as game data.
void ftr_data_tables(void);
uint16_t item_to_catalog_code(uint16_t code);
uint16_t catalog_to_item_code(uint16_t code, int32_t keep);

int32_t room_light_is_on(int32_t n);
int32_t room_light_off(int32_t n);
int32_t room_light_on(int32_t n);
int32_t room_light_index(void);
int32_t room_current_light_off(void);
int32_t room_current_light_on(void);
int32_t room_current_light_default(void);
int32_t room_lights_init(int32_t mode);
void room_cottage_light_by_time(void);
void room_unpack_town_melody(void);
RoomLightRecord* room_light_record(void);

struct gfxprint;
// Debug: the number of the 8-bit console game to place, printed with its name, and placing it
// in front of the player.
void room_debug_print_console_game(gfxprint* printer);
void room_debug_place_console_game(void);
