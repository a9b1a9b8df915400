// The four player houses (profile 43, items 0x5800-0x5803): size and colour from the house
// records, the odd houses mirrored, the door the player opens with the A button, the interior by
// the house's size, the lit windows while the house's room light is on and the design shown on
// the house from its owner's saved designs.
#pragma once

#include "actor/structure/structure_actor.h"

inline constexpr int16_t kMyHouseProfile = 43;
inline constexpr uint16_t kMyHouseFirstItem = 0x5800;
inline constexpr uint16_t kMyHouseFirstMarker = 0xF0F3;
inline constexpr int16_t kMyHouseFirstPalette = 25;

extern const ActorProfile my_house_profile;

// One unit of a house's footprint: its x offset from the home position, its row (0-3: home z + 90,
// + 40, 0, - 40) and its heights.
struct MyHouseUnit {
    float x;
    uint8_t row;
    StructureUnitHeights heights;
};
inline constexpr float kMyHouseRows[4] = {90.0f, 40.0f, 0.0f, -40.0f};
// How far a unit of the footprint may lie from the home position across.
inline constexpr float kMyHouseReach = 200.0f;
// The units a house of a size and side sets (game data, null until loaded): set 2 x size for the
// even houses, 2 x size + 1 for the odd ones.
struct MyHouseFootprint {
    const MyHouseUnit* units;
    int32_t count;
};
extern const MyHouseFootprint* my_house_footprints[8];
// The shadow of each size and side, in the same order (game data, null until loaded; a house
// without one draws its models' shadow).
extern const structure_shadow_record* my_house_shadows[8];
// Each size's busy switch: set when a house of the size is made, cleared while its door animation
// has not ended.
extern uint8_t my_house_busy_switch[4];
// The design shown on a house without an owner's design (game data, null until loaded).
extern const uint8_t* house_default_design_texture;
extern const uint16_t* house_default_design_palette;
// Declares the default design, the footprints and the shadows as game data.
void my_house_data_tables(void);

// What the house reads of its record: the size (0-3), the colour (palette 25 + colour), the
// design byte (255 none); the side: +1 for even houses, -1 for odd ones (mirrored).
int32_t my_house_index(const StructureActor* house);
int32_t my_house_size(int32_t house);
int32_t my_house_side(int32_t house);
// The record's extra words: the model's two animated parts, on (1) when the owner's award bit 1
// (part A) or 3 (part B) was set when the house was made, and their angle, turned each frame by
// the wind.
inline constexpr int kMyHousePartA = 0, kMyHousePartB = 1, kMyHousePartsAngle = 2;
// The size 0-3 (3 when bit 2 of the size byte is set); the interior of a size: scenes 20, 21, 22
// and 40.
const SceneExit& my_house_interior(int32_t size);
// The door point, where the player stands to open the door: (x + 40 x side, z + 40).
Vec3f my_house_door_point(const StructureActor* house);
// The design on the house: the owner's saved design (design byte AND 7) when the design byte is
// not 255 and the house has an owner, else the default; its image and palette.
bool my_house_design(int32_t house, const uint8_t** texture, const uint16_t** palette);

void my_house_ct(Actor* actor, PlayState* play);
void my_house_dt(Actor* actor, PlayState* play);
void my_house_first_move(Actor* actor, PlayState* play);
void my_house_move(Actor* actor, PlayState* play);
void my_house_draw(Actor* actor, PlayState* play);
