// Behaviour group 0: the river fish of tank 2 and the piranha of tank 3. Its motion step and
// decision cycle are the ones the other groups compare themselves with.
#pragma once

#include "actor/museum/museum_fish.h"
#include "actor/museum/museum_fish_mechanics.h"

void ugui_init(MuseumFish* fish, PlayState* play);
void ugui_move(MuseumFish* fish, PlayState* play);
void ugui_brain(MuseumFish* fish, PlayState* play);
void ugui_motion(MuseumFish* fish, PlayState* play);
// The motion step after the speed loss: velocity from the heading (horizontal part x scale), the
// eased height, wall steering, water flow and the integration with the height limits.
// The steering and the share of the drift's y added to the height are the group's.
void ugui_motion_integrate(MuseumFish* fish, PlayState* play, float scale,
                           void (*steer)(MuseumFish*) = &museum_fish_wall_steer, float lift_share = 1.0f);
// Its parts: the vertical step limit eased toward |sin pitch x speed| (at least 0.1); the wall
// steering, water flow, integration and the height limits 60 and 110.
void ugui_motion_lift_limit(MuseumFish* fish);
void ugui_motion_drift(MuseumFish* fish, PlayState* play, void (*steer)(MuseumFish*), float lift_share);

// The common part of a new cruise: target speed, depth offset, velocity.y = 0, the heading change
// and the wobble. A random turn sets the wobble share x turn_k + turn_c degrees; keeping on turning
// adds +-keep_step and sets share x keep_k + keep_c. The wobble starts at 0x8000 when the target
// lies ahead of the heading (0 instead with flipped_phase); on_faster runs before a faster target
// speed is set.
struct CruiseStyle {
    float turn_k, turn_c;
    int16_t keep_step;
    float keep_k, keep_c;
    bool flipped_phase;
    void (*on_faster)(MuseumFish*);
};
void ugui_pick_cruise(MuseumFish* fish, const CruiseStyle& style);

// Decisions.
void ugui_new_cruise(MuseumFish* fish, PlayState* play);
void ugui_start_turn_away(MuseumFish* fish, PlayState* play);
bool ugui_wants_feed(const MuseumFish* fish);
void ugui_start_feed(MuseumFish* fish, PlayState* play);
void ugui_start_approach(MuseumFish* fish, PlayState* play);
// Toward the player: the heading (at most turn_range away), the depth offset moved by up to 2.5
// toward the player's head, the wobble and a random quarter phase, the avoidance sides forgotten.
void ugui_face_player(MuseumFish* fish, int16_t heading, int16_t pitch, int16_t wiggle);

// Behaviours.
void ugui_turn_away(MuseumFish* fish, PlayState* play);
void ugui_feed(MuseumFish* fish, PlayState* play);
void ugui_approach(MuseumFish* fish, PlayState* play);
