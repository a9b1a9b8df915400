// The evening performer's instance: the villager part and the show fields the orange crate's
// show procedures read and write.
#pragma once

#include <cstdint>

#include "actor/ac_npc_ctrl.h"
#include "actor/npc_actor.h"

struct performer_show_fields {
    int16_t page_timer;
    int16_t page_line_timer;
    int16_t show_frames;
    uint8_t saved_dance_frame; // 255: none
    uint8_t requested_song;    // song number + 64
    uint8_t page_number;
    uint8_t guest_spawned;
    uint8_t facing_request;
    uint8_t dance_pose;
    int32_t camera_value;
};

struct performer_actor {
    npc_actor npc;
    performer_show_fields show;
};
static_assert(sizeof(performer_actor) <= kNpcSlotSize, "the performer must fit an instance slot");

inline performer_actor* performer_of(Actor* actor) { return reinterpret_cast<performer_actor*>(actor); }
