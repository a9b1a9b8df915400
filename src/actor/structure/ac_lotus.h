// The lotus (profile 170, item 0x5841): floats on a pond with a looping sway, its leaves coloured
// by one of nine palettes chosen by the season term, its flower shown from 26 May to 25 August;
// a fishing float touching it makes it shake.
#pragma once

#include <cstdint>

#include "actor/structure/structure_actor.h"
#include "game/m_actor.h"
#include "game/m_collision_obj.h"

struct PlayState;

inline constexpr int16_t kLotusProfile = 170;
inline constexpr uint16_t kLotusItem = 0x5841;
inline constexpr uint16_t kLotusMarker = 0xF11B;
inline constexpr int kLotusPalettes = 9;
inline constexpr int32_t kLotusFlowerJoint = 18;
inline constexpr float kLotusSwaySpeed = 0.5f;
inline constexpr float kLotusShakeSpeed = 2.0f;

enum : int32_t { kLotusStart, kLotusCalm, kLotusShaking };

struct LotusActor {
    StructureActor structure;
    int32_t palette;
};
static_assert(sizeof(LotusActor) <= kBuildingInstanceBytes);

// The nine leaf palettes (16 colours each, host order), filled by `lotus_load_assets`.
extern uint16_t lotus_palettes[kLotusPalettes][16];
// The palette of each season term, and the months whose days may show the flower.
extern const int8_t lotus_term_palette[18];
extern const uint8_t lotus_flower_months[12];
// The collider every lotus shares, and its shapes (game data).
extern ColliderPipe lotus_collider;
extern ColliderPipeData lotus_collider_data;
extern ColliderStatusData lotus_status_data;
// Declares the collider's shapes as game data.
void lotus_data_tables(void);

extern const ActorProfile lotus_profile;
void lotus_ct(Actor* actor, PlayState* play);
void lotus_dt(Actor* actor, PlayState* play);
void lotus_first_move(Actor* actor, PlayState* play);
void lotus_move(Actor* actor, PlayState* play);
void lotus_draw(Actor* actor, PlayState* play);
// The flower joint is left out on the days without flower.
int32_t lotus_before_joint(PlayState* play, SkeletonAnime* anime, int32_t joint, const GfxCommand** list,
                           uint8_t* flags, void* arg, RotAngles* rotation, Vec3f* translation);
bool lotus_flower_shown(int32_t month, int32_t day);

// The asset pass's step: the nine palettes from the module image.
void lotus_load_assets(void);
