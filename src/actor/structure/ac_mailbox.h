// The house mailbox (profile 39, items 0xA000-0xA003, one per house): raises its flag while the
// house's mailbox holds letters and, when the house's owner faces it, plays the opening and opens
// the menu that takes the letters.
#pragma once

#include <cstdint>

#include "game/graph.h"
#include "game/keyframe.h"
#include "game/m_actor.h"

struct PlayState;
struct MailboxActor;

inline constexpr int16_t kMailboxProfile = 39;
inline constexpr uint16_t kMailboxItem = 0xA000;
// The code mailbox n puts on its ground unit: what the player faces there and what stands in its way.
inline constexpr uint16_t kMailboxMarker = 0xF001;
inline constexpr uint32_t kMailboxInstanceBytes = 944;
inline constexpr int kMailboxJoints = 8;
inline constexpr int32_t kMailboxLetterSlots = 10;

// Flag states; the construct leaves both animations at number 7.
enum : int32_t { kFlagRaising = 4, kFlagUp = 5, kFlagLowering = 6, kFlagInitial = 7 };
// The player's request: none, open (the opening plays by itself), taking (the player steps up).
enum : int32_t { kMailboxRequestNone = 0, kMailboxRequestOpen = 1, kMailboxRequestTake = 2 };

using MailboxActionProc = void (*)(MailboxActor* mailbox, PlayState* play);

struct MailboxActor {
    Actor actor;
    int32_t anime_result;
    SkeletonAnime body;
    SkeletonAnime flag;
    RotAngles joints[2][kMailboxJoints];
    RotAngles morph[2][kMailboxJoints];
    int32_t body_action;
    MailboxActionProc body_proc;
    int32_t flag_state;
    int32_t house;
    int32_t request;
    int32_t body_animation, flag_animation;
    // Frames since the waving flag's sound.
    int32_t wave_sound_clock;
};
static_assert(sizeof(MailboxActor) <= kMailboxInstanceBytes, "the mailbox must fit its profile's instance");

// One animation record: the animation (null where the data is not loaded) and its frames.
struct MailboxAnimation {
    const KeyAnimation* animation;
    float start, end;
};
// The mailbox's game data, by season (0 normal, 1 winter) where it has two.
struct MailboxData {
    const Skeleton* skeleton[2];
    // The body actions 0-4 and the flag states 4-7 (entries 0-3).
    MailboxAnimation body[5];
    MailboxAnimation flag[4];
    // Per joint: 0 the body's animation drives it, 1 the flag's.
    const uint8_t* joint_selection;
    int16_t facing[4];
    const void* still_texture[2];
    const GfxCommand* wave_texture_list[2];
    const GfxCommand* flag_up_list[2];
    const GfxCommand* flag_down_list[2];
};
// Null until the asset set installs it; the logic runs on the frame counts alone without it.
extern const MailboxData* mailbox_data;
// Declares the data's record types and table; a file that fills it installs it.
void mailbox_data_tables(void);

// The shared progress gate: while the flag is set and the current player's progress value is
// below 3, a mailbox the player faces only sets the shared request value to 5.
struct MailboxProgress {
    uint8_t flag;
    uint8_t player_progress[4];
    int32_t request;
};
extern MailboxProgress mailbox_progress;

extern const ActorProfile mailbox_profile;

void mailbox_ct(Actor* actor, PlayState* play);
void mailbox_dt(Actor* actor, PlayState* play);
void mailbox_first_move(Actor* actor, PlayState* play);
void mailbox_move(Actor* actor, PlayState* play);
void mailbox_draw(Actor* actor, PlayState* play);

// Starts the flag animation of the state the house's letters ask for.
void mailbox_update_flag(MailboxActor* mailbox);
void mailbox_set_action(MailboxActor* mailbox, int32_t action);
// The owner stands within the angle window facing the box, free to act.
bool mailbox_player_at(const MailboxActor* mailbox, PlayState* play);
