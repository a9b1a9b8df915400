// The small structures that stand on one unit for an event or as a marker: the radio, the
// construction site, the car of the car-push game, the basket, the moon-viewing stand, the food
// stall and the windmill. None has a door; each writes its marker into its home unit on the
// first move.
#pragma once

#include <cstdint>

#include "actor/structure/structure_actor.h"

struct structure_shadow_record;

inline constexpr int16_t kRadioProfile = 125, kSiteProfile = 63, kCarProfile = 99, kBasketProfile = 156,
                         kMoonStandProfile = 130, kStallProfile = 126, kWindmillProfile = 169;
inline constexpr uint16_t kRadioItem = 0x582C, kSiteFirstItem = 0x5810, kSiteLastItem = 0x5824, kSiteBigItem = 0x5852,
                          kCarItem = 0x5828, kBasketFirstItem = 0x5834, kMoonStandFirstItem = 0x582F,
                          kStallFirstItem = 0x582D, kWindmillFirstItem = 0x583C;
inline constexpr uint16_t kRadioMarker = 0xF109, kSiteMarker = 0xF102, kCarMarker = 0xF106, kBasketMarker = 0xF110,
                          kMoonStandMarker = 0xF10A, kStallMarker = 0xF10A, kWindmillMarker = 0xF116;
inline constexpr int16_t kRadioPalette = 69, kSitePalette = 62, kStallPalette = 70;
inline constexpr int32_t kSiteBigKind = 66;
inline constexpr uint32_t kRadioInstanceBytes = 800;
// The car-push game's event and its game slot (second-set slot of kind 0).
inline constexpr int32_t kCarPushEvent = 0x4C;

// The game data of each member (filled by the asset set; null where not filled). lists[k][n]:
// the radio's and the car's model at [0][0]; the site's model of group k (0 kinds 0-20, 1 kind
// 66) and season n (1 winter); the basket's model of kind k at [k][0]; the stall's two lists of
// kind k; the moon-viewing stand's joint-7 list of kind k at [k][0]. shadow[k] by kind or group.
struct EventStructureData {
    const GfxCommand* lists[2][2];
    const structure_shadow_record* shadow[2];
    const Skeleton* skeleton[2];
    const KeyAnimation* animation[2];
};
enum EventStructureMember : int32_t {
    kMemberRadio,
    kMemberSite,
    kMemberCar,
    kMemberBasket,
    kMemberMoonStand,
    kMemberStall
};
extern EventStructureData event_structure_data[6];
// Declares the members' record type and table as game data.
void event_structure_data_tables(void);

// The radio keeps a record of its own after the actor head.
struct radio_actor;
using RadioActionProc = void (*)(radio_actor* radio, PlayState* play);
struct radio_actor {
    Actor actor;
    RadioActionProc action_proc;
    int32_t action;
    int32_t note_counter;
    float step_accumulator;
};
static_assert(sizeof(radio_actor) <= kRadioInstanceBytes);

// The kind fields the other members keep in the structure record's work words.
inline int32_t& site_kind(StructureActor* s) { return s->work[0]; }
inline int32_t& car_effect_countdown(StructureActor* s) { return s->work[0]; }
inline int32_t& basket_palette(StructureActor* s) { return s->work[0]; }
inline int32_t& basket_kind(StructureActor* s) { return s->work[1]; }
inline int32_t& moon_stand_palette(StructureActor* s) { return s->work[0]; }
inline int32_t& moon_stand_kind(StructureActor* s) { return s->work[1]; }
inline int32_t& stall_kind(StructureActor* s) { return s->work[0]; }

extern const ActorProfile radio_profile, site_profile, car_profile, basket_profile, moon_stand_profile, stall_profile,
    windmill_profile;

// The unit-height sets: the car's seven units, the stall's seven of each kind, the windmill's
// nine (set 0 flat, set 1 raised by 12), each with its unit offsets.
struct EventStructureUnit {
    float dx, dz;
    StructureUnitHeights heights;
};
extern const EventStructureUnit car_units[7];
extern const EventStructureUnit stall_units[2][7];
extern const EventStructureUnit windmill_units[2][9];
void event_structure_set_units(const Actor* actor, const EventStructureUnit* units, int32_t count, const char* file,
                               const int32_t* lines);

// The near keep-alive of the radio and the moon-viewing stand: it holds while the player runs a
// demo of type 1, 5 or 16, or while the player's block is at most one block away in x and in z;
// otherwise the structure asks for its deletion and false comes back.
bool event_structure_near(Actor* actor, PlayState* play);

// A model called from a list (nothing without the model); a shadow record drawn through the
// field item layers (nothing without the record).
void event_structure_call(TwoEndArena* list, const GfxCommand* model);
void event_structure_shadow(PlayState* play, const structure_shadow_record* shadow, int32_t flag);

// The site's talk start: 11074 for kind 66, else 11053 + kind; kinds 6-8 with the town's fruit
// (insert word 0) and the shop keeper's name (insert word 1).
void site_talk_start(Actor* actor, PlayState* play);
// The car's tint at a press count (the slot present), or the dull tint without the slot.
uint32_t car_tint(const int32_t* press_count);
// The step accumulator every car shares.
extern float car_step_accumulator;
