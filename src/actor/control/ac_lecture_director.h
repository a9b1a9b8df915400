// The lecture director (profile 207, kind 5): brings the character who lectures a player who quit
// without saving, in one of eight forms by the player's quit count, holds the restricted-action
// byte while he is there and hangs a warm point light on him at night. It publishes its record
// through `director_35` while it lives.
#pragma once

#include <cstdint>

#include "game/m_actor.h"
#include "game/m_light.h"

inline constexpr int16_t kLectureDirectorProfile = 207;
// The current player record's count of quits without saving.
inline constexpr uint32_t kPrUnsavedQuitCount = 0x16;

struct LectureDirector;
using LectureStepProc = void (*)(LectureDirector* director, PlayState* play);

struct LectureDirector {
    Actor actor;
    int32_t step;
    LectureStepProc step_proc;
    int16_t lit; // set to 1 by the visitor's file when it wants the light
    uint16_t name_id;
    Actor* visitor;
    PointLight light;
    LightNode* light_node;
};

extern const ActorProfile lecture_director_profile;
// The visitor by quit count 1-8.
extern const uint16_t lecture_names[8];

// The visitor's form for a quit count: counts of 9 and more fold to 6-8 (stored back by the
// director); 0 names none.
int32_t lecture_fold_count(int32_t count);
void lecture_director_set_step(LectureDirector* director, PlayState* play, int32_t n);
// The light on the visitor while lit: off from 5:00 to 19:00.
void lecture_light_update(LectureDirector* director, PlayState* play);

void lecture_director_ct(Actor* actor, PlayState* play);
void lecture_director_dt(Actor* actor, PlayState* play);
void lecture_director_move(Actor* actor, PlayState* play);
