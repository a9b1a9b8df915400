// The fish shadow (a fleeing fish seen as its water shadow, fading out) and the released fish (a
// caught fish thrown back in an arc that becomes a fish shadow when it lands on water).
#pragma once

#include <cstdint>

#include "game/m_actor.h"

struct FishShadow {
    Actor actor;
    float fade_timer;
    float shadow_timer;
    uint8_t rippled;
    int32_t shadow_alpha;
};

struct ReleasedFish {
    Actor actor;
    int32_t kind;
    int16_t size_class;
    float step_accumulator;
    int32_t cycle_step;
    int16_t tilt;
    float age;
    float fade_factor;
    uint8_t was_over_water;
    float shore_timer;
};

extern const ActorProfile fish_shadow_profile;
extern const ActorProfile released_fish_profile;
extern const float fish_shadow_scale_factor[8];

void fish_shadow_ct(Actor* actor, PlayState* play);
void fish_shadow_dt(Actor* actor, PlayState* play);
void fish_shadow_move(Actor* actor, PlayState* play);
void fish_shadow_draw(Actor* actor, PlayState* play);
// The ripple variant of a size class when the shadow starts to fade (-1: none).
int32_t fish_shadow_ripple_variant(int32_t size_class);

void released_fish_ct(Actor* actor, PlayState* play);
void released_fish_dt(Actor* actor, PlayState* play);
void released_fish_move(Actor* actor, PlayState* play);
void released_fish_draw(Actor* actor, PlayState* play);
// Sets off toward the submenu record's release position (the water ahead or the last reel-in).
void released_fish_launch(ReleasedFish* fish, PlayState* play);

// The player's shown actors: a released fish made at a point for an item, and whether a shown actor
// (form 0 an insect let go, 1 a fish, 2 the balloon) is done.
Actor* released_fish_spawn_shown(PlayState* play, uint16_t item, uint16_t value, const Vec3f* point);
int32_t creature_shown_done(Actor* actor, int32_t form);
