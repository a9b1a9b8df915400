// The evening performer's instance: the villager part, the show fields the orange crate's show
// procedures read and write, and the performer's own thinking and bookkeeping.
#pragma once

#include <cstdint>

#include "actor/npc/ac_npc_ctrl.h"
#include "actor/npc/npc_actor.h"
#include "actor/special/special_think.h"

struct performer_show_fields {
    int16_t page_timer;
    int16_t page_line_timer; // counts the frames of the song
    int16_t show_frames;
    uint8_t saved_dance_frame; // 255: none
    uint8_t requested_song;    // the song number the crate reads
    uint8_t page_number;
    uint8_t guest_spawned;
    uint8_t facing_request;
    uint8_t dance_pose;
    int32_t camera_value;
};

struct performer_actor {
    npc_actor npc;
    performer_show_fields show;
    special_think think; // state, step, param {talk index, next state}, talk process
    uint8_t last_song;   // 255: none
    uint8_t skip;        // set by a row change: the talk offer waits a frame
    uint8_t after_show;  // 10 song given, 11 pockets full, 12 no such song
    int16_t saved_melody;
    uint8_t weather_suspended;
    float step_clock;
};
static_assert(sizeof(performer_actor) <= kNpcSlotSize, "the performer must fit an instance slot");

inline performer_actor* performer_of(Actor* actor) { return reinterpret_cast<performer_actor*>(actor); }
