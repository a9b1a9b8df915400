// The museum curator (profile 181, 0xD06D): it stands in the museum with a night and a day pose,
// greets by the museum's completeness and the visit, and takes the player's donations for the
// four exhibit groups.
#pragma once

#include <cstdint>

#include "actor/npc/npc_actor.h"
#include "actor/special/special_frame.h"
#include "game/m_actor.h"

struct MuseumCurator {
    npc_actor npc;
    special_state think; // think step 0-2 and its main
    int32_t pose_timer;  // frame steps left in think step 1
    special_state talk;  // conversation step 0-33 and its main; the opener's choice before the talk
    void (*set_talk_step)(Actor* actor, PlayState* play, int32_t n);
    int32_t remembered;    // the message a follow-up set
    uint16_t offered_item; // what the player offered
    int8_t offered_slot;   // its pocket slot (-1 none)
    uint8_t menu_seen;     // the pocket window was seen open
    float frame_accumulator;
};

inline constexpr uint16_t kCuratorNameId = 0xD06D;
inline constexpr int16_t kCuratorProfile = 181;

inline MuseumCurator* curator_of(Actor* actor) { return reinterpret_cast<MuseumCurator*>(actor); }

// Daytime: 6:00:00 up to 17:59:59.
bool curator_daytime(int32_t day_seconds);
// The museum's total of donated exhibits (120 when complete).
int32_t curator_total(void);
// The greeting: entry 3c + g of the greeting table (c from completeness, residency and the talk
// bit; g 2 by night, by day 1 in think step 1, else 0).
int32_t curator_greeting(int32_t total, bool resident, bool talked, bool night, int32_t think_step);
// The donation-count message of a total.
int32_t curator_count_message(int32_t total);

// The judgement of an offered item (0 nothing): its row of the result table, with the row's
// message and conversation step. Group B's new exhibits draw one of three rows.
struct CuratorJudgement {
    int32_t row;
    int32_t message;
    int32_t step;
};
CuratorJudgement curator_judge(uint16_t item);
// The follow-up after a donation step (25-30): the remembered message and the next step.
struct CuratorFollowUp {
    int32_t message;
    int32_t step;
};
CuratorFollowUp curator_follow_up(int32_t after, uint16_t item);
// The remarks on group C and D exhibits by item (0 outside the group).
int32_t curator_remark_c(uint16_t item);
int32_t curator_remark_d(uint16_t item);

extern const ActorProfile museum_curator_profile;
