// The landmark visitor (profile 150): finds the town landmark's marker, then turns and walks to
// four points around it in turn, standing a while at each with one of two poses, and answers
// the player with a line by its villager kind.
#pragma once

#include <cstdint>

#include "actor/npc/npc_actor.h"

struct PlayState;

inline constexpr int16_t kLandmarkVisitorProfile = 150;
inline constexpr uint16_t kLandmarkVisitorId = 0xD053;
inline constexpr int16_t kLandmarkStayFrames = 700;

struct landmark_visitor;
using LandmarkProc = void (*)(landmark_visitor* v, PlayState* play);

struct landmark_visitor {
    npc_actor npc;
    LandmarkProc think_step;
    LandmarkProc talk_proc;
    int16_t stay;
    int16_t landmark_x, landmark_z;
    int16_t target_x, target_z;
    uint8_t row; // 0-8
    uint8_t next_row;
    uint8_t talk_index;
    uint8_t skip;
};

inline landmark_visitor* landmark_visitor_of(Actor* actor) { return reinterpret_cast<landmark_visitor*>(actor); }

extern const ActorProfile landmark_visitor_profile;

// Sets row n (9 or more: row 1) and runs its start.
void landmark_visitor_set_row(landmark_visitor* v, PlayState* play, int32_t n);
// The point a turning row faces: rows 1, 3, 5, 7 give A, B, C, D around the landmark.
void landmark_visitor_point(const landmark_visitor* v, int32_t row, int16_t* x, int16_t* z);
void landmark_visitor_greeting_start(Actor* actor, PlayState* play);
int32_t landmark_visitor_talk_end(Actor* actor);

void install_landmark_visitor(void);
