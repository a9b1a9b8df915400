// The walk-in shop buildings of the four shop levels (the shop, the convenience store, the
// supermarket and the department store): the door opens by itself while the shop is open and the
// player comes near, the player walks in, and a talk tells why a closed shop is closed. Each
// member is one table of this shared behaviour.
#pragma once

#include <cstdint>

#include "actor/structure/structure_actor.h"
#include "game/graph.h"

struct ShopMember {
    int16_t profile;
    uint16_t item;
    int16_t palette;
    uint16_t marker;
    // The source name the unit heights are set under.
    const char* move_file;
    // The interior the player walks into.
    SceneExit interior;
    // The drawn position's shift from the home position and the culling values.
    float shift_x, shift_z;
    float cull_width, cull_near, cull_extra;
    // From the drawn position: the door spot (where the player comes back out), the door area's
    // centre with its squared radii (near: with the player facing in, answer 2; far: answer 1, the
    // shop has none) and the point the player walks to.
    float spot_x, spot_z;
    float area_x, area_z, area_near, area_far;
    float enter_x, enter_z;
    StructureFootprint footprint;
    // The shop itself: an s16 light level, door sounds 8 and 9, the opening at once.
    bool shop;
    // The closed-door talk: the first message by shop state 0-6, and the month's last day's one.
    int16_t talk_by_state[7];
    int16_t talk_base;
    // The joints of the lit windows and of the light, the list the light is drawn into, and
    // whether the window joint also takes the scene's lights (the department store's joint 1).
    int32_t window_joint, light_joint;
    GraphList light_list;
    bool scene_lights_joint;
};

// The footprint of the supermarket and the department store.
inline constexpr StructureOffset kLargeStoreUnits[] = {
    {-40.0f, 80.0f},   {0.0f, 80.0f},                                                                       // z + 80
    {-80.0f, 40.0f},   {-40.0f, 40.0f},  {0.0f, 40.0f},    {40.0f, 40.0f},                                  // z + 40
    {-120.0f, 0.0f},   {-80.0f, 0.0f},   {-40.0f, 0.0f},   {0.0f, 0.0f},    {40.0f, 0.0f},   {80.0f, 0.0f}, // z
    {-120.0f, -40.0f}, {-80.0f, -40.0f}, {-40.0f, -40.0f}, {0.0f, -40.0f},  {40.0f, -40.0f}, {80.0f, -40.0f},
    {-80.0f, -80.0f},  {-40.0f, -80.0f}, {0.0f, -80.0f},   {40.0f, -80.0f}, // z - 80
    {-40.0f, -120.0f}, {0.0f, -120.0f},                                     // z - 120
};

inline constexpr int32_t kShopActionClosed = 0, kShopActionOpen = 1, kShopActionClosing = 2, kShopActionOpening = 3,
                         kShopActionEntering = 4;

// The member whose profile the building has (null for another profile).
const ShopMember* shop_member_of(const StructureActor* structure);

// The door area: 0 outside, 1 near, 2 at the door facing in (the shop answers 0 or 2).
int32_t shop_door_area(const StructureActor* structure, const ShopMember& member, PlayState* play);
// The first message of the closed-door talk for a shop state.
int16_t shop_closed_talk_message(const ShopMember& member, int32_t state);
bool shop_lights_on(const StructureActor* structure, const ShopMember& member);

void shop_building_ct(Actor* actor, PlayState* play);
void shop_building_dt(Actor* actor, PlayState* play);
void shop_building_first_move(Actor* actor, PlayState* play);
void shop_building_move(Actor* actor, PlayState* play);
void shop_building_draw(Actor* actor, PlayState* play);

constexpr ActorProfile shop_member_profile(const ShopMember& m) {
    return {m.profile,
            kPartStructures,
            kActorDrawMode,
            static_cast<int16_t>(m.item),
            3,
            kBuildingInstanceBytes,
            &shop_building_ct,
            &shop_building_dt,
            &shop_building_first_move,
            &shop_building_draw,
            nullptr};
}

// The members and their profiles.
extern const ShopMember shop_member, conveni_member, super_member, depart_member;
extern const ActorProfile shop_profile, conveni_profile, super_profile, depart_profile;
