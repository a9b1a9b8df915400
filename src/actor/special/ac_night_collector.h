// The night collector (profile 183, name id 0xD06F), the visitor of the night hunt (town event
// 114): drawn see-through, he comes to the player, asks for the five kinds of collected items
// and, given a weighted sum of at least 5, takes them all and offers a reward: the town's weeds
// cleared overnight, a new look for the player's house or an item the catalogue lacks. He leaves
// once he has rewarded a player that day, after 4:00, and when the player leaves his block.
#pragma once

#include <cstdint>

#include "actor/npc/npc_actor.h"

inline constexpr int16_t kNightCollectorProfile = 183;
inline constexpr uint16_t kNightCollectorId = 0xD06F;
inline constexpr int32_t kNightHuntEvent = 114;
extern const ActorProfile night_collector_profile;

// The data area of the hunt's slot (114, kind 54): the day's request index (0-31), the seen bits
// (bit p town player p, bit 15 rewarded today) and the day they belong to.
struct night_slot {
    uint16_t request;
    uint16_t seen;
    uint16_t year;
    uint8_t month;
    uint8_t day;
};
static_assert(sizeof(night_slot) == 8);
inline constexpr int32_t kNightSlotKind = 54;
// The second-set slot (114, kind 55): its flag word (bit 0 a visitor's seen bit, bit 14 met).
inline constexpr int32_t kNightSecondKind = 55;
inline constexpr int32_t kNightSecondFlags = 10;

// The weighted sum of the collected items 0x2D28-0x2D2C (weights 1-5) in a player's pockets.
int32_t night_collected_sum(const uint8_t* record);
// An item drawn uniformly among the items of the lists (each ended by 0) that the current player's
// catalogue lacks, else among all of them, as its catalogue code; 0x2800 when the lists are empty.
uint16_t night_gift_pick(const uint16_t* const* lists, int32_t count, float r);
// The catalogue gift: an item of the gift lists the current player's catalogue lacks (any item of
// them once all are recorded), as its catalogue code; r in [0, 1).
uint16_t night_catalogue_gift(float r);

struct night_collector;
using NightProc = void (*)(night_collector* n, PlayState* play);

struct night_collector {
    npc_actor npc;
    NightProc step;
    int32_t talk_base;
    uint16_t gift;
    int16_t spin_speed;
    uint8_t spin_delay;
    uint8_t shrink_delay;
    uint8_t fade_delay;
    uint8_t row;
    uint8_t after_row;
    uint8_t process;
    uint8_t skip_offer;
    uint8_t saved_melody;
    uint8_t alpha;
    uint8_t farewell;
    int8_t look;
    float step_fraction; // the frame steps of move_proc
    float spin_fraction; // the frame steps of the vanishing
    int32_t steps;       // the whole frame steps of this frame
};
static_assert(sizeof(night_collector) <= kNpcSlotSize, "the collector must fit a villager instance slot");

inline night_collector* night_collector_of(Actor* actor) { return reinterpret_cast<night_collector*>(actor); }

enum : int32_t {
    kNightFar = 0,
    kNightVanishing = 1,
    kNightFirstCall = 2,
    kNightCallAgain = 3,
    kNightNear = 4,
    kNightFarewell = 5,
    kNightWaiting = 6,
};
enum : int32_t {
    kNightTalkNone = 0,
    kNightTalkCollect = 1,
    kNightTalkReward = 2,
    kNightTalkLook = 3,
    kNightTalkGift = 4,
    kNightTalkClearing = 5,
};

void night_collector_set_row(night_collector* n, PlayState* play, int32_t row);
// Whether the current player has met him (a visitor never has).
bool night_collector_seen(void);

void install_night_collector(void);
