// The house visitors: four characters who wait at the player's house, come forward when the
// player does a certain thing, speak and leave: the caller who speaks by the name id it came as
// (profile 108), the one who stays and speaks again when called (112), the word-game visitor
// (30) and the visitor of the blackout (105).
#pragma once

#include <cstdint>

#include "actor/npc/npc_actor.h"

struct PlayState;
struct GfxCommand;

inline constexpr int16_t kCallerVisitorProfile = 108;
inline constexpr int16_t kStayingVisitorProfile = 112;
inline constexpr int16_t kWordVisitorProfile = 30;
inline constexpr int16_t kBlackoutVisitorProfile = 105;
inline constexpr uint16_t kCallerVisitorId = 0xD03E;
inline constexpr uint16_t kStayingVisitorId = 0xD065;
inline constexpr uint16_t kWordVisitorId = 0xD068;
inline constexpr uint16_t kBlackoutVisitorId = 0xD069;
// The messages the visitors speak: the caller's by its message index (0-4); the staying
// visitor's by its second index (0-2), the one it says when called and the one its check waits
// for; the word game's first and its results (the exact word, a listed word, neither); the
// blackout's before and after.
inline constexpr int32_t kCallerVisitorMessages[5] = {6971, 14904, 14914, 14924, 15109};
inline constexpr int32_t kStayingVisitorMessages[3] = {9053, 9054, 9055};
inline constexpr int32_t kStayingVisitorCalledMessage = 9056, kStayingVisitorCheckMessage = 9060;
inline constexpr int32_t kWordVisitorMessage = 9190;
inline constexpr int32_t kWordGameResultMessages[3] = {9196, 9199, 9198};
inline constexpr int32_t kBlackoutVisitorMessages[2] = {9487, 9490};
// The word game's strings: the 16 words it picks from, and the 32 words it looks for in an entry.
inline constexpr int32_t kWordGameWords = 1156, kWordGameWordCount = 16;
inline constexpr int32_t kWordGameListed = 1216, kWordGameListedCount = 32;
extern const ActorProfile caller_visitor_profile;
extern const ActorProfile staying_visitor_profile;
extern const ActorProfile word_visitor_profile;
extern const ActorProfile blackout_visitor_profile;

struct house_visitor;
using VisitorProc = void (*)(house_visitor* v, PlayState* play);

// A row: its main, init and talk request (null: none), its message index and second index (-1
// keeps the current one) and the row after the talk.
struct visitor_row {
    VisitorProc main;
    VisitorProc init;
    int32_t talk_type; // 0 no talk, 7 or 8
    int8_t message_index;
    int8_t second_index;
    uint8_t next_row;
    int16_t animation;
};

struct house_visitor {
    npc_actor npc;
    int32_t row;
    VisitorProc row_main;
    uint8_t message_index;
    uint8_t next_row;
    uint8_t second_index;
    uint8_t after_talk_row;
    int32_t talk_type;
    // The word game: its step, the entered word and the chosen word.
    int32_t talk_step;
    uint8_t word[16];
    uint8_t chosen_word;
    // The blackout: its countdown, the weather countdown, the alpha byte, its start time, the
    // frame accumulator; the head-up shot and the close-up of the caller; 112's check is over.
    int32_t countdown;
    int32_t weather_countdown;
    uint8_t alpha;
    int64_t start_time;
    float accumulator;
    uint8_t head_up;
    uint8_t close_up;
    uint8_t checking_over;
};

inline house_visitor* visitor_of(Actor* actor) { return reinterpret_cast<house_visitor*>(actor); }

void visitor_set_row(house_visitor* v, PlayState* play, int32_t row);
// The talking row of the caller by the name id it was spawned with (any other id: row 5).
int32_t caller_row_of(uint16_t name_id);
// The caller's archive message by message index (0-4).
int32_t caller_message(int32_t index);
// The word game's result for an entered 16-character word and the chosen word: 0 the exact word,
// 1 an entry that contains one of the 32 listed words, 2 neither.
int32_t word_game_result(const uint8_t entry[16], int32_t chosen);
// The staying visitor's trigger value of the frame (0 none): the shared byte, START, the second
// button while the after-start flag is set, the check of the house front, a pending talk.
int32_t staying_trigger(house_visitor* v, PlayState* play);
// One step of the blackout (row 3) and of its fade (row 4).
void blackout_step(house_visitor* v, PlayState* play);
void blackout_fade_step(house_visitor* v, PlayState* play);
// The blackout's draw commands at time t (in the draw's time units since its start).
GfxCommand* blackout_draw(const house_visitor* v, int64_t t, GfxCommand* cursor);

// The talk-end procedure (the extra step, then the after-talk row once the talk is over).
int32_t visitor_talk_end(Actor* actor);

void install_house_visitors(void);
