// The wallpaper and carpet of a house room: the player house's interior actor (every room of the
// player's houses and the island house, the staircases, and the service through which the pocket
// menu hangs wallpaper, carpets and pattern designs) and the villager house's wall-and-floor actor.
#pragma once

#include <cstdint>

#include "game/m_actor.h"
#include "game/service_tables.h"

struct GfxCommand;
struct PlayState;

inline constexpr int16_t kHomeInteriorProfile = 89;
inline constexpr int16_t kVillagerRoomProfile = 17;
inline constexpr int32_t kRoomSizes = 6;

// Wall numbers 72-79 and floor numbers 87-94 show the owner's pattern designs 0-7.
inline constexpr int32_t kWallDesignFirst = 72;
inline constexpr int32_t kFloorDesignFirst = 87;
inline constexpr uint16_t kWallpaperItem = 0x2700;
inline constexpr uint16_t kCarpetItem = 0x2600;

struct HomeInteriorActor;
using RoomSurfaceDraw = void (*)(HomeInteriorActor* room, PlayState* play, int32_t set);

struct RoomSurfaceSet {
    RoomSurfaceDraw floor_draw;
    RoomSurfaceDraw wall_draw;
    uint8_t* floor; // palette, then four textures
    uint8_t* wall;  // palette, then two textures
};

struct HomeInteriorActor {
    Actor actor;
    uint16_t floor, wall;
    int32_t floor_variant, wall_variant;
    uint16_t floor_set, wall_set;
    RoomSurfaceSet sets[2];
    home_room_service_table service;
    int16_t size_index;
    int32_t wall_pending;
    uint16_t wall_requested;
    int32_t wall_requested_variant;
    int32_t floor_pending;
    uint16_t floor_requested;
    int32_t floor_requested_variant;
    int32_t step_down, step_up, step_down_mirrored, step_up_mirrored;
    int32_t layer;
};

struct VillagerRoomActor {
    Actor actor;
    uint8_t* wall_buffer;
    int32_t wall;
    uint8_t* floor_buffer;
    int32_t floor;
    room_service_table service;
};

// The room models are game data (none by default): per room size the floor and wall lists and the
// design lists of both variants, with the staircase position index; the staircases; the villager
// house's floor and wall.
struct RoomModelRecord {
    const GfxCommand* floor;
    const GfxCommand* wall;
    const GfxCommand* design_floor[2];
    const GfxCommand* design_wall[2];
    uint32_t staircase;
};
struct RoomSurfaceModels {
    RoomModelRecord rooms[kRoomSizes];
    const GfxCommand* step_down;
    const GfxCommand* step_up;
    const GfxCommand* villager_floor;
    const GfxCommand* villager_wall;
};
void room_surface_set_models(const RoomSurfaceModels* models);
const RoomSurfaceModels& room_surface_models(void);

extern const ActorProfile home_interior_profile;
extern const ActorProfile villager_room_profile;
void install_room_surface_actors(void);

// The room size index of a scene (0 when the scene has none).
int32_t room_size_of_scene(int32_t scene);
// A stored number as a room takes it when built: floors above 66 other than designs, and walls
// above 66 other than designs, become 0.
int32_t room_floor_validated(int32_t n);
int32_t room_wall_validated(int32_t n);
// The floor kind the footsteps read for a floor number (83 for the pattern designs).
int32_t room_floor_sound_kind(int32_t floor);
// The villager house's wall (high byte) and floor (low byte).
uint16_t villager_room_surfaces(void);

void home_interior_ct(Actor* actor, PlayState* play);
void home_interior_dt(Actor* actor, PlayState* play);
void home_interior_move(Actor* actor, PlayState* play);
void home_interior_draw(Actor* actor, PlayState* play);
void villager_room_ct(Actor* actor, PlayState* play);
void villager_room_dt(Actor* actor, PlayState* play);
void villager_room_draw(Actor* actor, PlayState* play);

// What the after-menu hook calls: both houses' surfaces loaded again.
void room_surfaces_reload(void);

// Declares the room models as a game data table; the hook installs them.
void room_surface_data_tables(void);
