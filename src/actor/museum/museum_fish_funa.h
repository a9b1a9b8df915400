// Behaviour group 1: the crucian carp and bitterlings of the pond. They swim like group 0 but
// never stop dead, kick their tail at every decision, pitch toward their height and turn on the
// spot when their speed runs out. Group 2 reuses the brain and the turn-away set-up.
#pragma once

#include "actor/museum/museum_fish.h"

// Steps left of the tail kick that follows a decision.
inline int16_t& funa_kick_timer(MuseumFish* f) { return f->group_word[0]; }

void funa_init(MuseumFish* fish, PlayState* play);
void funa_move(MuseumFish* fish, PlayState* play);
void funa_brain(MuseumFish* fish, PlayState* play);
void funa_motion(MuseumFish* fish, PlayState* play);

void funa_new_cruise(MuseumFish* fish, PlayState* play);
void funa_start_turn_away(MuseumFish* fish, PlayState* play);
void funa_start_turn_in_place(MuseumFish* fish, PlayState* play);
// The goal of a turn on the spot: along the wall at a wall, else the side heading eased toward the
// current target.
void funa_turn_goal(MuseumFish* fish, float fraction, int16_t largest);

void funa_cruise(MuseumFish* fish, PlayState* play);
void funa_turn_away(MuseumFish* fish, PlayState* play);

// The brain of groups 1 and 2, which differ in these.
struct FunaBrainStyle {
    bool kick;
    MuseumFishProc cruise;
    MuseumFishProc start_turn_away;
    MuseumFishProc new_cruise;
    MuseumFishProc motion;
    int16_t bob_step;
    int16_t pitch_step;
    int16_t pitch_target_step;
};
void funa_brain_with(MuseumFish* fish, PlayState* play, const FunaBrainStyle& style);

// A turn away of base + random x `degrees` degrees on the side of groups 1 and 2 (the wall, a
// remembered side, a collision); the turn limit is (a in degrees / 120 x limit_k + limit_c)
// degrees; 1 in 5 turns gets 1 + random x `repeats` more; `forget` drops the remembered side before
// the new one is set. Leaves accel 0; the caller sets the speed and behaviour.
void funa_turn_away_setup(MuseumFish* fish, int32_t base, float degrees, float limit_k, float limit_c, float repeats,
                          bool forget);
