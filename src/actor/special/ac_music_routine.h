// The music routine group (profile 147): a leader facing four members who dance a ten-step
// routine in time with the routine music, the members now and then dancing a wrong step and
// recovering, and any character with a higher name id (the event host among them) joining in.
// The group leaves once the leader is out of sight outside the player's block.
#pragma once

#include <cstdint>

#include "actor/npc/npc_actor.h"
#include "game/m_event_talk.h"
#include "game/m_sound.h"

struct PlayState;

inline constexpr int16_t kMusicRoutineProfile = 147;
inline constexpr uint16_t kRoutineLeaderId = 0xD04E;
inline constexpr uint16_t kRoutineLastMemberId = 0xD052;
inline constexpr uint16_t kRoutineEventHostId = 0xD078;
inline constexpr uint16_t kRoutineNoLeader = 0xD053;

// Modes of a dancer.
enum : uint8_t {
    kRoutineFollowing = 0,
    kRoutineEntering = 1,
    kRoutineWrongStep = 2,
    kRoutineRecovering = 3,
    kRoutineSpecialMove = 4,
};

struct routine_dancer {
    npc_actor npc;
    uint8_t step; // 0-9 the routine's steps, 10-12 the special steps
    uint8_t new_step;
    uint8_t mode;
    uint8_t lag; // frames the dancer still trails the music
    SoundRoutineRecord record;
    int32_t sub_phase;
    float offset;
    int32_t last_tick;
    EventCharacterTalk host; // the event host's talk; its talk state is the host's stage
    uint8_t event_index;     // 255 none
};

inline routine_dancer* dancer_of(Actor* actor) { return reinterpret_cast<routine_dancer*>(actor); }

extern const ActorProfile music_routine_profile;

// The values the group's instances share.
struct RoutineGroup {
    uint16_t smallest_id;
    int32_t count;
    int32_t ended;
    Actor* wrong_step;
};
RoutineGroup& routine_group(void);
void routine_group_reset(void);

// The per-frame routine while the own action runs, a step set (10-12 are the special steps,
// which leave the new-step flag and the offset alone) and the resynchronisation after a gap.
void routine_step(routine_dancer* d, PlayState* play);
void routine_set_step(routine_dancer* d, int32_t step);
void routine_resynchronise(routine_dancer* d);
// The step's end phase and sub-phase thresholds, and a name id's wrong-step chance.
float routine_end_phase(int32_t step);
float routine_wrong_step_chance(uint16_t name_id);

// The talk: the greeting start, talk ready and talk end.
void routine_greeting_start(Actor* actor, PlayState* play);
int32_t routine_talk_ready(Actor* actor, PlayState* play);
int32_t routine_talk_end(Actor* actor);

void install_music_routine(void);
