// The evening performer (profile 153, name id 0xD05D): sits at the orange crate; the player asks
// for a song by its title or lets him choose, he plays it under the stage light with pages of
// text and a fixed weather timeline, then gives the song as an item.
#pragma once

#include <cstdint>

#include "actor/special/ac_performer_show.h"

inline constexpr int16_t kPerformerProfile = 153;
inline constexpr int32_t kPerformerRows = 13;

enum : int32_t {
    kPerformerIdle = 0, // 0-3: the idle rows
    kPerformerAskedIdle = 2,
    kPerformerIntroIdle = 3,
    kPerformerOpening = 4,
    kPerformerWaitSong = 5,
    kPerformerFirstPage = 6,
    kPerformerNextPage = 7,
    kPerformerNotice = 8,
    kPerformerLightsUp = 9,
    kPerformerGiven = 10,
    kPerformerPocketsFull = 11,
    kPerformerNoSong = 12,
};

extern const ActorProfile performer_profile;
void install_performer(void);

// The row setter (the crate's show step of the row runs when its table exists).
void performer_set_row(Actor* actor, PlayState* play, int32_t row);
// One step of the current row (what the step clock's whole steps run).
void performer_row_step(Actor* actor, PlayState* play);
// Talk process n and its run.
void performer_set_talk_proc(Actor* actor, int32_t n);
void performer_run_talk_proc(Actor* actor, PlayState* play);
// The idle row for the player's angle and flags.
int32_t performer_idle_row(Actor* actor);
// The current player's asked and given bits of this show (player 4: in event slot (71, 16)).
bool performer_player_bit(int32_t bit);
void performer_set_player_bit(int32_t bit);
// The notice board's opacity at a page line timer.
uint8_t performer_notice_alpha(int32_t timer);
// The page-line frame's weather change (kind, level), false at other frames.
bool performer_weather_at(int32_t frame, int16_t* kind, int16_t* level);
// The performer's pick: the crate's new song, drawn at most twice more while it is the last one.
int32_t performer_pick_song(Actor* actor);
// Gives the song: into the pockets when a slot is free (after-show 10), else after-show 11.
void performer_give_song(Actor* actor, uint8_t song);
// The name entry's answer: 0x2A37 or a song item.
void performer_take_entry(Actor* actor, uint16_t item);
// The character-started talk's start and the player-started talk's start.
void performer_start_character_talk(Actor* actor, PlayState* play);
void performer_start_player_talk(Actor* actor, PlayState* play);
