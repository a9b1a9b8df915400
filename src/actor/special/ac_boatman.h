// The boatman (profile 196, name id 0xD072): sits in the boat under the island transfer director,
// drawn with a matrix built from the boat's place and angles, asks whether to make the trip, lets
// the player name the island on the first trip and raises the director's stage at three points
// of the trip while he talks through it.
#pragma once

#include <cstdint>

#include "actor/npc/npc_actor.h"
#include "actor/special/special_frame.h"
#include "port/save/save_records.h"
#include "static/gamemath/gamemath.h"

inline constexpr int16_t kBoatmanProfile = 196;
inline constexpr uint16_t kBoatmanId = 0xD072;
inline constexpr int32_t kBoatmanStates = 17;
inline constexpr int16_t kBoatmanStartFacing = 0x38E3;
extern const ActorProfile boatman_profile;

struct boatman_actor {
    npc_actor npc;
    uint8_t think_state;
    uint8_t after_talk_state;
    SpecialProc think_step;
    // The talk row of the current state; once a talk starts, the number of its talk process.
    uint8_t talk_index;
    SpecialProc talk_proc;
    // Villager-record settings the port's record does not carry.
    RotAngles base_angle;
};
static_assert(sizeof(boatman_actor) <= kNpcSlotSize, "the boatman must fit a villager instance slot");

inline boatman_actor* boatman_of(Actor* actor) { return reinterpret_cast<boatman_actor*>(actor); }

// The calls the boatman makes into the island and villager modules. Tests install recording ones.
struct BoatmanCalls {
    // The current player's island activity word and counters cleared as the trip from the town
    // starts.
    void (*clear_player_counter)(void);
    // The island villager's furniture of the day booked as the player agrees to go home.
    void (*note_resident_items)(void);
    // The island record kept as this town's island / synchronised with the held island.
    void (*island_keep)(uint8_t* record);
    void (*island_sync)(void);
    // The name entry window over the island record.
    void (*name_entry)(PlayState* play, uint8_t* record);
    // The island villager's activity count of the current player.
    void (*activity_count)(uint32_t mask);
};
const BoatmanCalls& boatman_default_calls(void);
// Null restores the default calls.
void boatman_set_calls(const BoatmanCalls* calls);

// The think dispatcher (phase 0: the first state; else the current state's step), the ride step
// (the ride matrix, then the standard per-frame step) and the talk step of the record.
void boatman_think(Actor* actor, PlayState* play, int32_t phase);
void boatman_ride_step(Actor* actor, PlayState* play);
int32_t boatman_talk_step(Actor* actor);
// Sets think state n (no state 4; numbers outside the table are ignored).
void boatman_set_state(Actor* actor, PlayState* play, int32_t n);
// Talk process n of the talk-process table into the talk index and talk_proc.
void boatman_set_talk_process(boatman_actor* b, int32_t n);

// The message rule: the song messages 12433 and 12438 follow the director's message within the
// five of their base (on island x 2 + form), else the base; any other number + 210 for form 1.
int32_t boatman_message(int32_t n, int32_t on_island, int32_t player_form, int32_t director_message);
// The turn that faces the player measured against the boat's heading; facing modes other than 0
// keep the current turn.
int16_t boatman_facing_turn(const boatman_actor* b, int16_t world_angle_to_player);
// The counts of a trip to the island: by the fortune state (1-5) and the form byte (0, 1).
void boatman_arrival_counts(const uint8_t* player_record);
// The ride matrix of the frame (one boatman at a time).
const Matrix4f& boatman_ride_matrix(void);
// The island record's transfer date (the year 0 until the first trip).
RtcDateTime boatman_transfer_date(const uint8_t* island_record);
