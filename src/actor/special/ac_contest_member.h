// The contest's team members (profile 123, name ids 0xD02E-0xD031): two runners that stroll near
// the spot, go to their start places at the start gate, run round the spot after the starter's
// signal until the control marks their finish and walk off; and two partners that stand aside,
// watch and cheer and take the runner's place at the swap signal. Movement, walk orders and most
// animations come from the contest table; this file strings them together row by row.
#pragma once

#include <cstdint>

#include "actor/control/ac_contest_control.h"

struct PlayState;

inline constexpr int16_t kContestMemberProfile = 123;
inline constexpr uint16_t kContestMemberId = 0xD02E;
inline constexpr int32_t kContestMemberRows = 23;

// The member's side (0xD02E and 0xD030 side 1, 0xD02F and 0xD031 side 0).
inline int32_t contest_member_side(uint16_t name_id) { return (name_id - 0xD02D) & 1; }

extern const ActorProfile contest_member_profile;

// Sets row n (outside 0-22 ignored) and runs its start procedure through the contest table.
void contest_member_set_row(ContestantActor* m, PlayState* play, int32_t n);
// One think step as the framework runs it (phase 1 of the own think).
void contest_member_think(Actor* actor, PlayState* play);
// The own mode's step after the framework's common checks answered `checks`.
void contest_member_after_checks(Actor* actor, PlayState* play, int32_t checks);
void contest_member_talk_start(Actor* actor, PlayState* play);
int32_t contest_member_talk_end(Actor* actor);

void install_contest_member(void);
