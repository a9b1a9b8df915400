// The train companions: the characters who ride with the player in the train scene, talk, open
// the clock and name windows for the player's answers and send the player into the town: the
// founder of a new town (profile 57), the guide of a new player of an existing town (58) and the
// traveller who saves for a trip and lets the player draw the train design (206).
#pragma once

#include <cstdint>

#include "actor/npc/npc_actor.h"
#include "actor/special/special_frame.h"

struct PlayState;

inline constexpr int16_t kTrainFounderProfile = 57;
inline constexpr int16_t kTrainGuideProfile = 58;
inline constexpr uint16_t kTrainFounderId = 0xD004;
inline constexpr uint16_t kTrainGuideId = 0xD005;
inline constexpr int16_t kTrainTravellerProfile = 206;
inline constexpr uint16_t kTrainTravellerId = 0xD076;
inline constexpr uint16_t kTrainPartnerId = 0xD07A;
inline constexpr uint16_t kTrainPropId = 0xA011;
extern const ActorProfile train_founder_profile;
extern const ActorProfile train_guide_profile;
extern const ActorProfile train_traveller_profile;

struct train_companion {
    npc_actor npc;
    special_state state;
    int32_t resume;
    uint64_t camera_done;
    float camera_countdown;
    int8_t sway_countdown;
    int8_t sway_index;
    float previous_swing;
    float amplitude;
    int16_t window_angle;
    int16_t window_target;
    int16_t window_speed;
    int32_t answer_bits;
    Actor* prop;
    int32_t camera_mode;
    float eye_ground;
    int32_t look_flag;
    // The swing phase and the eye height over the ground. The phone is the villager's held tool,
    // which the villager's draw puts in the hand.
    int16_t phase;
    float eye_height;
    // The traveller's: its talk delay, whether it has its special slot (not the founder's), the
    // partner with its countdown and head toggle.
    float talk_delay;
    uint8_t with_slot;
    Actor* partner;
    float partner_countdown;
    uint8_t toggle;
};

inline train_companion* train_of(Actor* actor) { return reinterpret_cast<train_companion*>(actor); }

// The swing of one frame (frame factor f): the phase moves on, a new swing counts the sway down
// and bumps (amplitude 0.3) or damps it (x 0.35). Returns the swing; c gets the phase's cosine.
float train_sway_step(train_companion* tc, float f, float* c);
// The train camera of one frame: the sway, the window angle, the look and eye points.
void train_camera_step(train_companion* tc, PlayState* play, float f);
// The second looks byte at arrival: with answer bit 1 set, the looks table's entry by the first
// looks byte and the answer bits; otherwise a random 0-7.
uint8_t train_looks(int32_t first_looks, int32_t answer_bits);
// The answer bit a shown message sets (0 none) for the founder or the guide.
int32_t train_answer_bit(int16_t profile, int32_t message);

void train_set_process(train_companion* tc, PlayState* play, int32_t n);
// The founder's arrival: the scene change, the town's name and first-day values and set-up, the
// looks rule, music and sound mode. The guide's arrival has no town set-up.
void train_arrival(train_companion* tc, PlayState* play);

// The town routines the founder's arrival runs, in order: six first-day routines, the four
// drawn values (the fifth, 1-31 skipping 4, is the town's July day), then the further set-up; the
// guide's arrival runs one routine before the looks rule and two after. Null entries are skipped.
struct TrainTownRoutines {
    void (*first_day[6])();
    void (*first_day_values)(const uint8_t values[4]);
    void (*further[4])();
    void (*guide_before)();
    void (*guide_after[2])();
    // The traveller's two event routines when it rides with its special slot.
    void (*traveller_events[2])();
};
extern TrainTownRoutines train_town_routines;
// The program's routines: the founder starts the new town's first day with a new turnip week, the
// day's weather decided and kept, the top-rank streak reset, the last growth date cleared and the
// player's name stamped into the villagers' blank records (npc_stamp_player_name), and keeps its
// four drawn values as the spawn sets' calendar bytes (train_start_spawn_calendars); its further
// set-up starts the shop over, posts the new town's notices and begins the new player's move-in;
// the guide stamps the new player's name into the records still blank before the looks rule; the
// routines no town or event module names keep their least forms.
TrainTownRoutines train_town_routines_program_table(void);
// The four drawn values into the saved spawn calendars: the insect month marker and its lead, the
// fish period marker and its lead.
void train_start_spawn_calendars(const uint8_t values[4]);

// The traveller's per-frame partner step (from process 19 on): while it holds no partner the
// countdown runs; at its end a partner is made with the toggle as its argument, the toggle flips
// and the countdown restarts at 10,800.
void train_partner_step(train_companion* tc, PlayState* play, float f);

// The traveller's arrival talk: 12916 for one of the other town's players, 12918 for no player
// of this town, else 12917.
int32_t train_arrival_talk_message(void);

void install_train_companions(void);
