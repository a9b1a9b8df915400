// The villager houses (profile 40, items 0x5000-0x50ED, one per villager id 0xE000 + the item's
// low bits): the look from the villager's house row, the door the player opens with the A button
// unless the house is locked (then a talk says why), the door the villager opens going in or out,
// the lit windows while the villager is at home at night and the unit in front of the door kept
// free.
#pragma once

#include "actor/structure/structure_actor.h"

inline constexpr int16_t kHouseProfile = 40;
inline constexpr uint16_t kHouseFirstItem = 0x5000;
inline constexpr uint16_t kHouseFirstMarker = 0xF005;

extern const ActorProfile house_profile;

// The five house models (house1 to house5), each with its skeletons, door animations, window
// lights and shadow; a house whose model has none draws with its profile's models.
extern const StructureModels* house_models[5];
void villager_house_data_tables(void);

// The house record's fields after the structure record.
struct HouseActor {
    StructureActor s;
    uint8_t* record; // the villager's record, or a spare one when the villager is gone
    int32_t model, palette, kind, index;
    float talk_value; // 1.0 locked, 2.0 the villager sleeps
};
static_assert(sizeof(HouseActor) <= kBuildingInstanceBytes);

uint16_t house_villager_id(const StructureActor* house);
// The locked test: 0 open, else locked with the talk value (1 or 2) stored.
bool house_is_locked(HouseActor* house, PlayState* play);
// The first message of the locked talk: 4963 + the villager's kind while it sleeps, else 11006.
int32_t house_locked_message(const HouseActor* house);
bool house_lights_on(const HouseActor* house);
// A villager going in (1) or coming out (2) asks for the door; accepted (1) only while the door
// is idle.
int32_t house_door_request(Actor* structure, int32_t request);

void house_ct(Actor* actor, PlayState* play);
void house_dt(Actor* actor, PlayState* play);
void house_first_move(Actor* actor, PlayState* play);
void house_move(Actor* actor, PlayState* play);
void house_draw(Actor* actor, PlayState* play);
