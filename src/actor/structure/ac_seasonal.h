// The seasonal field structures set out for the town's events: the red and white baskets (profile
// 157), the picnic mat (124), the ghog (240), the fortune stand (134) and the carp streamer (163).
// Each writes its door marker on its first frame and draws fixed lists under one matrix (the
// streamer a skeleton); the baskets, the mat and the stand go when the player leaves their block.
#pragma once

#include <cstdint>

#include "actor/structure/structure_actor.h"

struct structure_shadow_record;

inline constexpr int16_t kTossBasketProfile = 157;
inline constexpr uint16_t kTossBasketRedItem = 0x5836;
inline constexpr uint16_t kTossBasketWhiteItem = 0x5837;
inline constexpr uint16_t kTossBasketMarker = 0xF111;
inline constexpr int16_t kTossBasketPalette = 76;

inline constexpr int16_t kPicnicMatProfile = 124;
inline constexpr uint16_t kPicnicMatItem = 0x582A;
inline constexpr uint16_t kPicnicMatItemB = 0x582B;
inline constexpr uint16_t kPicnicMatMarker = 0xF108;

inline constexpr int16_t kGhogProfile = 240;
inline constexpr uint16_t kGhogItem = 0x5845;
inline constexpr uint16_t kGhogMarker = 0xF125;

inline constexpr int16_t kFortuneStandProfile = 134;
inline constexpr uint16_t kFortuneStandItem = 0x5831;
inline constexpr uint16_t kFortuneStandMarker = 0xF10D;

inline constexpr int16_t kCarpStreamerProfile = 163;
inline constexpr uint16_t kCarpStreamerItem = 0x583A;
inline constexpr uint16_t kCarpStreamerMarker = 0xF114;
inline constexpr int16_t kCarpStreamerPalette = 80;
inline constexpr uint16_t kCarpStreamerSound = 53;

inline constexpr uint32_t kSeasonalInstanceBytes = 848;

using SeasonalActionProc = void (*)(Actor* actor, PlayState* play);

struct TossBasketActor {
    Actor actor;
    SeasonalActionProc action_proc;
    // 0 red, 1 white; the palette index 76 + kind.
    int32_t kind;
    int32_t palette;
    int32_t action;
};
static_assert(sizeof(TossBasketActor) <= kSeasonalInstanceBytes);

struct PicnicMatActor {
    Actor actor;
    SeasonalActionProc action_proc;
    // Item & 1: the two kinds are mirror images.
    int32_t kind;
};
static_assert(sizeof(PicnicMatActor) <= kSeasonalInstanceBytes);

// The members' models (game data, null until the asset set fills them).
struct SeasonalModels {
    const GfxCommand* basket[2];
    const structure_shadow_record* basket_shadow;
    const GfxCommand* mat_opaque[2];
    const GfxCommand* mat_translucent[2];
    const structure_shadow_record* mat_shadow[2];
    const GfxCommand* ghog[2];
    const structure_shadow_record* ghog_shadow;
    const GfxCommand* fortune_stand;
    const structure_shadow_record* fortune_stand_shadow;
    const Skeleton* carp_skeleton;
    const KeyAnimation* carp_animation;
    const structure_shadow_record* carp_shadow;
    // The streamer's own palettes, segments 9 and 10.
    const void* carp_palettes[2];
};
extern SeasonalModels seasonal_models;
// Declares the models' record type and table as game data.
void seasonal_data_tables(void);

// The unit heights: the mat's 3 x 3 by kind (rows z - 40 to z + 40, columns x - 40 to x + 40),
// the fortune stand's four units and the ghog's two.
extern const StructureUnitHeights picnic_mat_heights[2][9];
extern const StructureOffset picnic_mat_units[9];
extern const StructureUnitHeights fortune_stand_heights[4];
extern const StructureOffset fortune_stand_units[4];
extern const StructureUnitHeights ghog_heights[2];
extern const StructureOffset ghog_units[2];

extern const ActorProfile toss_basket_profile;
extern const ActorProfile picnic_mat_profile;
extern const ActorProfile ghog_profile;
extern const ActorProfile fortune_stand_profile;
extern const ActorProfile carp_streamer_profile;

// The first move of the members: the door marker into the unit under the home position, then the
// regular move once, which becomes the actor's move unless the move asked for the deletion.
void seasonal_first_move(Actor* actor, PlayState* play, uint16_t marker, ActorProc regular_move);
// The event structures' keep-alive test on a member.
bool seasonal_keep_alive(Actor* actor, PlayState* play);
// The shadow record drawn with a flag (nothing without the record).
void seasonal_draw_shadow(PlayState* play, const structure_shadow_record* shadow, int32_t flag);

void toss_basket_ct(Actor* actor, PlayState* play);
void toss_basket_first_move(Actor* actor, PlayState* play);
void toss_basket_move(Actor* actor, PlayState* play);
void toss_basket_draw(Actor* actor, PlayState* play);

void picnic_mat_ct(Actor* actor, PlayState* play);
void picnic_mat_first_move(Actor* actor, PlayState* play);
void picnic_mat_move(Actor* actor, PlayState* play);
void picnic_mat_draw(Actor* actor, PlayState* play);

void ghog_ct(Actor* actor, PlayState* play);
void ghog_first_move(Actor* actor, PlayState* play);
void ghog_draw(Actor* actor, PlayState* play);

void fortune_stand_ct(Actor* actor, PlayState* play);
void fortune_stand_first_move(Actor* actor, PlayState* play);
void fortune_stand_move(Actor* actor, PlayState* play);
void fortune_stand_draw(Actor* actor, PlayState* play);

void carp_streamer_ct(Actor* actor, PlayState* play);
void carp_streamer_dt(Actor* actor, PlayState* play);
void carp_streamer_first_move(Actor* actor, PlayState* play);
void carp_streamer_move(Actor* actor, PlayState* play);
void carp_streamer_draw(Actor* actor, PlayState* play);
