// The statues (profile 173, item 0x5843): one actor that draws a statue in front of each house
// whose owner, a town player, has brought it to its last stage; each shows its owner's form and
// face, is coloured and scaled by the house's rank, sparkles now and then and can be read.
#pragma once

#include "actor/structure/structure_actor.h"

inline constexpr int16_t kStatueProfile = 173;
inline constexpr uint16_t kStatueItem = 0x5843;
inline constexpr uint16_t kStatueMarker = 0xF11D;
inline constexpr int16_t kStatuePalette = 89;
inline constexpr int32_t kStatues = 4;
inline constexpr int32_t kStatueMessage = 4971;
inline constexpr int32_t kStatueSparkleEffect = 101;

struct StatueActor {
    StructureActor structure;
    float sparkle_timers[kStatues];
    int32_t reading; // the statue being read
};
static_assert(sizeof(StatueActor) <= kBuildingInstanceBytes);

// The statue spots from the actor's position (x, z).
extern const StructureOffset statue_spots[kStatues];
// The statue textures A and B: 0-15 the normal models, 16-31 the winter ones (game data; null
// until the asset set fills them).
extern const void* statue_textures[2][32];
// Declares the statue textures as game data.
void statue_data_tables(void);

// A statue stands for house n: outside a title-demo playback, owned by a town player with a valid
// identity, the house's stage 4.
bool statue_present(int32_t house);
// The model: the owner's form x 8 + face (0 without a town owner or for values out of range).
int32_t statue_form(int32_t house);
// The house's rank, 0-3.
int32_t statue_rank(int32_t house);

extern const ActorProfile statue_profile;
void statue_ct(Actor* actor, PlayState* play);
void statue_dt(Actor* actor, PlayState* play);
void statue_first_move(Actor* actor, PlayState* play);
void statue_move(Actor* actor, PlayState* play);
void statue_draw(Actor* actor, PlayState* play);
