// The contest control (profile 127): paces the bouts between the two contestants at a landmark
// with timers and flag bits in the event's save slot, counts their swings, marks who finishes
// first and publishes contest_service_table, the procedures the contestants call.
#pragma once

#include <cstdint>

#include "actor/npc/npc_actor.h"
#include "game/m_actor.h"

inline constexpr int16_t kContestControlProfile = 127;

// The event's save slot (type 15, kind 8). Sides: s = (name id bit 0) xor 1.
struct ContestSlot {
    uint8_t phase; // 0 new, 1 running, 3 restart
    uint8_t side_bits;
    uint16_t flags;
    int16_t spot_x, spot_z, spot_y;
    int16_t pos[2][2]; // x, z
    int16_t swing[2];
    int16_t target_angle[2];
    uint8_t count[2];
    uint8_t mark[2]; // 0 running, 1 first, 2 second
};
ContestSlot* contest_slot(void);

// Flag bits of the slot.
enum : uint16_t {
    kContestSwap = 0x20,     // << side
    kContestSideGate = 0x80, // << side
    kContestStarterGate = 0x200,
    kContestGates = 0x380,
    kContestRunning = 0x400,
    kContestWalkOff = 0x800,   // << side
    kContestFinished = 0x2000, // << side
};

// A team member of the contest: its villager record and its own fields. The table writes the
// walk speed value, the countdown and its step clock, the target and the contest wait, and reads
// the base message and the talk kind.
struct ContestantActor;
using ContestantProc = void (*)(ContestantActor* member, PlayState* play);
struct ContestantActor {
    npc_actor npc;
    ContestantProc think_step;
    int32_t base_message;
    float walk_speed;
    int16_t countdown;
    int16_t target_x, target_z;
    int16_t wait;
    uint8_t row; // 0-22
    uint8_t next_row;
    uint8_t resume_row;
    uint8_t talk_kind;
    uint8_t skip;
    uint8_t contest_flags; // bit 0: the position stored every frame
    float step_clock;
    float effect_clock;
};
inline ContestantActor* contestant_of(Actor* actor) { return reinterpret_cast<ContestantActor*>(actor); }

struct ContestControl;
using ContestStep = void (*)(ContestControl* control, PlayState* play);

struct contest_service_table {
    void (*pick_spot)(Actor* contestant);
    int16_t (*angle_to_spot)(Actor* contestant);
    void (*store_position)(Actor* contestant);
    bool (*wait_done)(Actor* contestant);
    bool (*is_leading)(Actor* contestant);
    int32_t (*own_mark)(Actor* contestant);
    void (*run_procedure)(Actor* contestant, int32_t unused, int32_t index);
    void (*set_target)(Actor* contestant, int32_t index);
    void (*random_target)(Actor* contestant);
    void (*talk_start)(Actor* contestant);
};

struct ContestControl {
    Actor actor;
    contest_service_table table;
    ContestStep step_proc;
    int32_t step;
    int16_t timer;
    float accumulator;
};

extern const ActorProfile contest_control_profile;

void contest_control_ct(Actor* actor, PlayState* play);
void contest_control_dt(Actor* actor, PlayState* play);
void contest_control_move(Actor* actor, PlayState* play);
// One frame step of the control (the move runs as many as the frame has).
void contest_control_step(ContestControl* control, PlayState* play);
void contest_control_set_step(ContestControl* control, int32_t step);

int32_t contest_side(const Actor* contestant);
void contest_pick_spot(Actor* contestant);
int16_t contest_angle_to_spot(Actor* contestant);
void contest_store_position(Actor* contestant);
bool contest_wait_done(Actor* contestant);
bool contest_is_leading(Actor* contestant);
int32_t contest_own_mark(Actor* contestant);
void contest_run_procedure(Actor* contestant, int32_t unused, int32_t index);
void contest_set_target(Actor* contestant, int32_t index);
void contest_random_target(Actor* contestant);
void contest_talk_start(Actor* contestant);
