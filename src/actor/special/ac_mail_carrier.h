// The mail carrier (profile 36, name id 0xD011): flies in over the block of the player houses,
// lands in its middle, walks from house to house delivering what the post office holds for each
// and flies off again; spawned in mode 1 he only takes off. Landing and taking off he pushes the
// villagers near him out of his way.
#pragma once

#include <cstdint>

#include "actor/npc/npc_actor.h"
#include "actor/special/special_frame.h"

inline constexpr int16_t kMailCarrierProfile = 36;
inline constexpr uint16_t kMailCarrierId = 0xD011;
inline constexpr int32_t kCarrierStates = 14;
inline constexpr uint8_t kCarrierNoHouse = 255;
inline constexpr int32_t kCarrierLandingNode = 6;
extern const ActorProfile mail_carrier_profile;

enum : uint8_t {
    kCarrierFlyIn = 0,
    kCarrierDescend = 1,
    kCarrierNearGround = 2,
    kCarrierTouchDown = 3,
    kCarrierWaitAnimation = 4,
    kCarrierTurnToNode = 5,
    kCarrierWalk = 6,
    kCarrierTurnToDoor = 7,
    kCarrierDeliver = 8,
    kCarrierTurnToPlayer = 9,
    kCarrierTalk = 10,
    kCarrierTakeOff = 11,
    kCarrierFlyAway = 12,
    kCarrierGone = 13,
};

struct mail_carrier_actor {
    npc_actor npc;
    SpecialProc step;
    uint8_t state;
    uint8_t state_after_animation;
    uint8_t direction;
    uint8_t house;
    uint8_t target_node;
    uint8_t current_node;
    uint8_t leaving;
    uint8_t talkable;
    uint8_t talked;
    float ground_height;
    // 0: he flies in and delivers; 1: he only takes off (the maker's head value).
    uint8_t mode;
};
static_assert(sizeof(mail_carrier_actor) <= kNpcSlotSize, "the carrier must fit a villager instance slot");

inline mail_carrier_actor* mail_carrier_of(Actor* actor) { return reinterpret_cast<mail_carrier_actor*>(actor); }

// The route: the nodes in front of the houses and the middle, the next node towards a house.
extern const float kCarrierNodes[7][3];
uint8_t mail_carrier_next_node(int32_t house, int32_t node);
// A house needs a visit: an owner and letters waiting, or a special letter not yet delivered
// (unless the owner's event flag says otherwise).
bool mail_carrier_house_needs_visit(int32_t house);
// The first house from h to 3 that needs a visit, else 255.
uint8_t mail_carrier_next_house(int32_t house);
// The push a villager d units away gets: ((60 - d) / 60)^2 x 20 (0 from 60 on).
float mail_carrier_push_force(float distance);

void mail_carrier_set_state(mail_carrier_actor* carrier, PlayState* play, int32_t n);
void mail_carrier_greeting(Actor* actor, PlayState* play);
// The position hook while he lands or takes off.
void mail_carrier_push(Actor* actor, PlayState* play);
void mail_carrier_save(Actor* actor, PlayState* play);
