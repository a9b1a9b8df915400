// The buildings with a door the player opens with the A button (the post office and the tailor):
// a door demo walks the player in while the door opens and shuts behind; coming back out, the
// door plays its closing half.
#pragma once

#include <cstdint>

#include "actor/structure/structure_actor.h"

struct DoorMember {
    int16_t profile;
    uint16_t item;
    uint32_t flags;
    int16_t palette;
    uint16_t marker;
    const char* move_file;
    SceneExit interior;
    // The tailor: an f32 light level, closed from 2:00 to 6:59, the talk instead of the door
    // while closed, its own culling and the shadow drawn 60 higher.
    bool tailor;
    int32_t window_joint, light_joint;
};

inline constexpr int32_t kDoorActionIdle = 0, kDoorActionOpen = 1, kDoorActionClosing = 2, kDoorActionDone = 3;

const DoorMember* door_member_of(const StructureActor* structure);
// The door check by door state: 2 go in (or, in state 3, shut behind the player), 3 the player
// comes out through the open door, 1 busy, 0 nothing.
int32_t door_building_check(const StructureActor* structure, PlayState* play);
bool door_building_lights_on(const DoorMember& member);
// The door's animation, shared by every building with a door: frames 1 to 51, from 25 (the open
// door) when the player comes out.
void door_building_animation(StructureActor* structure, float speed);
// The door's sounds at the frames it passes, going in (door state 1 or 3) or coming out.
void door_building_sounds(StructureActor* structure);
// The tailor is open from 7:00 to 1:59.
bool tailor_is_open(void);

void door_building_ct(Actor* actor, PlayState* play);
void door_building_dt(Actor* actor, PlayState* play);
void door_building_first_move(Actor* actor, PlayState* play);
void door_building_move(Actor* actor, PlayState* play);
void door_building_draw(Actor* actor, PlayState* play);

constexpr ActorProfile door_member_profile(const DoorMember& m) {
    return {m.profile,
            kPartStructures,
            m.flags,
            static_cast<int16_t>(m.item),
            3,
            kBuildingInstanceBytes,
            &door_building_ct,
            &door_building_dt,
            &door_building_first_move,
            &door_building_draw,
            nullptr};
}

extern const DoorMember post_office_member, needlework_shop_member;
extern const ActorProfile post_office_profile, needlework_shop_profile;
