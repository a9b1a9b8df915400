// The museum as it stands in the town, and the translucent wall of two museum rooms that fades
// as the fixed camera looks from one side or the other.
#pragma once

#include <cstdint>

#include "actor/structure/structure_actor.h"

struct structure_shadow_record;

inline constexpr int16_t kMuseumBuildingProfile = 182;
inline constexpr uint16_t kMuseumBuildingItem = 0x584A;
inline constexpr uint16_t kMuseumBuildingMarker = 0xF120;
inline constexpr int16_t kMuseumRoomWallProfile = 211;

// The building is a structure: its light level is the f32 of the structure record.
using MuseumBuilding = StructureActor;

// Game data: the summer and winter sets of five lists (0-3 opaque, 4 the windows), the shadow;
// the two room walls' lists. Null where not filled.
struct MuseumBuildingModels {
    const GfxCommand* lists[2][5];
    const structure_shadow_record* shadow;
    const GfxCommand* room_walls[2];
};
extern MuseumBuildingModels museum_building_models;

extern const SceneExit museum_exit_door;
// The 7 by 5 units of the footprint, row by row, in units from the building's unit.
extern const int16_t museum_building_unit_offsets[35][2];

// 18:00 to 5:59:59.
bool museum_building_is_night(void);
// 0 no player, 1 not facing the door or too far, 2 at the door.
int32_t museum_building_door_check(const MuseumBuilding* building, PlayState* play);

void museum_building_ct(Actor* actor, PlayState* play);
void museum_building_first_move(Actor* actor, PlayState* play);
void museum_building_move(Actor* actor, PlayState* play);
void museum_building_draw(Actor* actor, PlayState* play);
extern const ActorProfile museum_building_profile;

struct MuseumRoomWall {
    Actor actor;
    float alpha;
    int32_t room;
};
struct MuseumRoomWallRow {
    int32_t scene;
    int32_t side;
};
extern const MuseumRoomWallRow museum_room_walls[2];

// 0 in scene 38, 1 in scene 39, else -1.
int32_t museum_room_wall_room(void);
void museum_room_wall_ct(Actor* actor, PlayState* play);
void museum_room_wall_move(Actor* actor, PlayState* play);
void museum_room_wall_draw(Actor* actor, PlayState* play);
extern const ActorProfile museum_room_wall_profile;

// Declares the building's and the room walls' models as a game data table.
void museum_building_data_tables(void);
