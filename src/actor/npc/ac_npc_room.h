// The indoor villager controller (profile table slot 34): it installs npc_service_table for the
// rooms, with villagers in the game arena, and keeps the room's walk grid of 7 rows by 6 columns,
// the last path found, the four corner anchors, the random placement and the door units.
#pragma once

#include <cstdint>

#include "actor/npc/ac_npc_ctrl.h"
#include "game/m_actor.h"

struct npc_actor;

inline constexpr int16_t kNpcRoomProfileSlot = 34;
inline constexpr int32_t kRoomColumns = 6;
inline constexpr int32_t kRoomRows = 7;
inline constexpr int32_t kRoomPathEntries = 20; // the head and 19 further entries
inline constexpr int32_t kRoomSearchSteps = 37;
inline constexpr int32_t kRoomSearchStack = 42;
inline constexpr uint16_t kRoomDoorOpen = 0xFFFF;
inline constexpr uint16_t kRoomDoorShut = 0x4080;

// Path directions and the open-neighbour bits of a cell mask.
enum : int32_t {
    kRoomRight = 1, // column + 1
    kRoomLeft = 2,  // column - 1
    kRoomDown = 4,  // row + 1
    kRoomUp = 8,    // row - 1
};

struct npc_room_step {
    int32_t column, row, direction;
};

// Anchors: top-left, bottom-left, top-right, bottom-right.
struct npc_room_anchor {
    int32_t column[4];
    int32_t row[4];
};

struct npc_room_controller {
    Actor actor;
    npc_clothing_bank clothing[kNpcClothingEntries];
    int32_t grid[kRoomRows][kRoomColumns];
    npc_room_step path[kRoomPathEntries];
    int32_t path_length;
    npc_room_anchor anchors;
};

extern npc_room_controller* npc_room_instance;
extern const ActorProfile npc_room_profile;

void npc_room_ct(Actor* actor, PlayState* play);
void npc_room_dt(Actor* actor, PlayState* play);
void npc_room_move(Actor* actor, PlayState* play);

// The grid from the room's units (0xFFFF free), the door cells and the anchors.
void npc_room_grid_build(npc_room_controller* room);
// The path search: 0 failed, 1 already there, 2 path found (the villager walks its own copy).
int32_t npc_room_path_search(npc_actor* npc, PlayState* play, int32_t column, int32_t row, int32_t mode);
// Places the villager on a random free cell of rows 0-5 and gives it a random facing.
void npc_room_place_random(Actor* actor);
// Both door units to the item (0xFFFF open, 0x4080 shut).
void npc_room_door_units_set(uint16_t item);
// The cell of a position (unit minus one on both axes) and a cell's centre.
void npc_room_cell_of(const Vec3f* position, int32_t* column, int32_t* row);
float npc_room_cell_x(int32_t column);
float npc_room_cell_z(int32_t row);
// The direction of a facing's quadrant.
int32_t npc_room_direction_of(int16_t facing);
