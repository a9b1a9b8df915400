// The minor special characters: the figure without a role of its own (profile 29), the shrine
// visitor who gives a gift (242), the still figure an event dismisses (177) and the commenter on
// the train design's painter (205).
#pragma once

#include <cstdint>

#include "actor/npc/npc_actor.h"

struct PlayState;

inline constexpr int16_t kPlainFigureProfile = 29;
inline constexpr int16_t kShrineVisitorProfile = 242;
inline constexpr int16_t kStillFigureProfile = 177;
inline constexpr int16_t kDesignCommenterProfile = 205;
inline constexpr uint16_t kShrineVisitorId = 0xD08E;
inline constexpr uint16_t kStillFigureId = 0xD06B;
inline constexpr uint16_t kDesignCommenterId = 0xD075;
inline constexpr uint16_t kShrineGift = 0x223A;
extern const ActorProfile plain_figure_profile;
extern const ActorProfile shrine_visitor_profile;
extern const ActorProfile still_figure_profile;
extern const ActorProfile design_commenter_profile;

struct shrine_visitor;
using ShrineProc = void (*)(shrine_visitor* v, PlayState* play);

struct shrine_visitor {
    npc_actor npc;
    ShrineProc talk_step;
    uint8_t leave;
    uint8_t effect;
    int16_t talk_countdown;
    float accumulator;
    int32_t row;
    ShrineProc row_main;
    // 1 when the gift went into the pockets (a full pocket keeps it: no hand-over follows).
    uint8_t gift_given;
};

inline shrine_visitor* shrine_of(Actor* actor) { return reinterpret_cast<shrine_visitor*>(actor); }

// The shrine visitor's row (0 waits for the shrine's flag, 1 leaves when it clears), its gift
// start and its talk-end.
void shrine_set_row(shrine_visitor* v, int32_t row);
void shrine_gift_start(Actor* actor, PlayState* play);
int32_t shrine_talk_end(Actor* actor);

// The commenter's talk start: the message of this talk (the count raised on a first talk).
void commenter_start(Actor* actor, PlayState* play);
// Whether the town's event manager places the commenter; a count of 10 or more clears the record.
bool commenter_may_appear(void);

void install_minor_specials(void);
