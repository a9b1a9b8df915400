// The player's own queued scene requests: the block-edge and scene walks, the exit walk with a
// snowball, the wait-message talk and the request-check demo, with the talk start callbacks.
#include "game/m_demo.h"
#include "game/common_block.h"
#include "game/module_entry_points.h"
#include "game/m_bgm.h"
#include "game/m_field_info.h"
#include "game/m_message.h"
#include "game/m_player.h"
#include "game/m_player_act.h"
#include "game/m_player_bg.h"
#include "game/m_player_check.h"
#include "game/m_player_lib.h"
#include "game/m_player_neighbours.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/svc_messages.h"

namespace {

// Turns the player's own requests into queued demo requests, each naming a start callback. A queue
// function checks edge or mode, stores its parameters in player fields and passes the callback,
// which gets just the actor and play state and so reads those fields back. In border or demo mode
// some walks are replaced by a direct block change or a raised signal. The talk callbacks pick a
// message number and set its colour, while two polling helpers track a request's progress in the
// player's action_work.
PlayerActor* player_of_actor(Actor* actor) { return reinterpret_cast<PlayerActor*>(actor); }

void start_scene_walk(Actor* actor, PlayState* play) {
    PlayerActor* p = player_of_actor(actor);
    // The request data is eight bytes, the edge value at offset 0 and the speed at offset 4, so
    // both offsets and the size passed must change together.
    uint8_t d[8];
    act_put(d, 0, p->auto_walk_value);
    act_put(d, 4, p->auto_walk_speed);
    act_request(play, 115, 19, d, sizeof d);
    player_lib_in_or_requested_115(play);
}

void start_demo_walk(Actor* actor, PlayState* play) {
    act_request(play, 80, 19, &player_of_actor(actor)->auto_walk_value, 4);
    player_lib_in_or_requested_80(play);
}

void start_edge_walk(Actor* actor, PlayState* play) {
    m_player_request_auto_walk(play, player_of_actor(actor)->auto_walk_value, 2);
    player_lib_in_or_requested_15(play);
}

void start_exit_walk(Actor* actor, PlayState* play) {
    PlayerActor* p = player_of_actor(actor);
    m_player_request_auto_walk_snowball(play, p->auto_walk_value, &p->auto_walk_point, 2);
    player_lib_in_or_requested_104(play);
}

void start_nothing(Actor*, PlayState*) {}

void raise_signal(PlayerActor* p) {
    p->signal_stamp = p->frame_count;
    p->signal_flag = 1;
}

// The block change of border mode: the field takes the player's block at once, and the player's
// position is kept as the border position others are told while the field places.
void apply_block_change(PlayerActor* p, PlayState* play) {
    int32_t column, row;
    // A position that maps to no block, or to the block already current, leaves everything
    // untouched, border position included.
    if (!field_pos_to_block(&column, &row, &p->actor.world.pos)) return;
    if (column == play->player_block_x && row == play->player_block_z) return;
    field_set_actor_block(play, &p->actor.world.pos, 1);
    player_border_position = p->actor.world.pos;
    const int32_t action = p->action;
    // The action reads as 15 just for the field update and is put back straight after, so the
    // player's real action is not changed by a block change.
    p->action = 15;
    field_update_player_state(play);
    p->action = action;
    player_lib_skip_field_update = 1;
}

} // namespace

// Only edges 3 and 4 queue a walk; any other result returns 0 and leaves the walk fields alone.
// The margin is used twice, for the edge test and as the walk's speed.
int32_t m_player_queue_scene_walk(PlayerActor* p, int16_t angle, float margin) {
    const int32_t edge = m_player_block_edge_z(p, angle, margin);
    if (edge != 3 && edge != 4) return 0;
    p->auto_walk_value = edge;
    p->auto_walk_speed = margin;
    demo_queue_request(16, &p->actor, &start_scene_walk);
    return 1;
}

int32_t m_player_queue_demo_walk(PlayerActor* p) {
    const int32_t edge = m_player_block_edge_ahead(p);
    if (edge == 0) return 0;
    p->auto_walk_value = edge;
    demo_queue_request(5, &p->actor, &start_demo_walk);
    return 1;
}

int32_t m_player_queue_area_edge_walk(PlayerActor* p, PlayState* play, int32_t edge_mode) {
    const int32_t edge = m_player_block_edge_push(
        play, &p->actor.world.pos, static_cast<uint16_t>(p->actor.shape_angle.y), 0.65f, 7281, edge_mode != 0);
    // This comes before the test for edge 0, so in border mode the block is updated on calls that
    // find no edge too, and no walk is queued.
    if (player_lib_border_mode() && !act_demo_playback()) {
        apply_block_change(p, play);
        return 0;
    }
    if (edge == 0) return 0;
    if (player_lib_demo_mode()) {
        raise_signal(p);
        return 0;
    }
    p->auto_walk_value = edge;
    demo_queue_request(1, &p->actor, &start_edge_walk);
    return 1;
}

int32_t m_player_queue_exit_walk(PlayerActor* p, int32_t value, const Vec3f* position) {
    if (player_lib_demo_mode()) {
        raise_signal(p);
        return 0;
    }
    p->auto_walk_value = value;
    // Without a position the earlier auto_walk_point stays, and start_exit_walk passes that point
    // on.
    if (position != nullptr) p->auto_walk_point = *position;
    demo_queue_request(1, &p->actor, &start_exit_walk);
    return 1;
}

void m_player_queue_message(PlayState* play, int32_t kind) {
    PlayerActor* p = m_player_of(play);
    if (p == nullptr) return;
    p->demo_talk_kind = kind;
    demo_queue_request(9, &p->actor, &m_player_talk_start_wait_message);
}

// Returns 1 only on a call after one that saw request 11 running. Until then it queues the request
// again on each call; the first sighting sets the first word of action_work to 1 but still returns
// 0. That word must be 0 when the wait begins.
int32_t m_player_wait_request_slot(PlayerActor* p) {
    if (act_get<int32_t>(p->action_work, 0) != 0) return 1;
    if (demo_is_running(11, &p->actor))
        act_put<int32_t>(p->action_work, 0, 1);
    else
        demo_queue_request(11, &p->actor, &start_nothing);
    return 0;
}

void m_player_board_set_cell_5(uint16_t value) { demo_board_set(0, 5, value); }
void m_player_board_set_cell_1(uint16_t value) { demo_board_set(0, 1, value); }

void m_player_talk_start_wait_message(Actor* actor, PlayState* play) {
    PlayerActor* p = player_of_actor(actor);
    m_player_request_wait_msg(play, 19);
    int32_t message = common_data.rt.place_kind != 0 ? 6062 : 6061;
    // A nonzero kind from m_player_queue_message overrides both place messages.
    if (p->demo_talk_kind != 0) message = 15193;
    act_talk_words(message, kTalkColourPlain);
}

void m_player_talk_start_pockets_full(Actor*, PlayState*) {
    act_talk_words(common_data.rt.place_kind != 0 ? 6067 : 6066, kTalkColourPlain);
    act_clear_answer();
}

void m_player_talk_start_stung(Actor*, PlayState*) {
    demo_set_talk_camera(5);
    act_talk_words(6068, kTalkColourHurt);
    bgm_start_kind3(68, 360);
    bgm_stop_kind2();
}

void m_player_talk_start_hit(Actor*, PlayState*) {
    demo_set_talk_camera(5);
    act_talk_words(12387, kTalkColourHurt);
    bgm_start_kind3(68, 360);
}

// Returns 1 while the talk is waiting or running and 0 once it has run and ended. The word at
// state_offset becomes 1 when request 9 is seen running, which tells "not started yet", where it
// queues again, from "finished". A caller must clear that word before a new talk, or the talk
// counts as over at once.
int32_t act_player_talk(PlayerActor* p, void (*start)(Actor*, PlayState*), uint32_t state_offset) {
    int32_t state = act_get<int32_t>(p->action_work, state_offset);
    if (demo_is_running(9, &p->actor)) {
        act_put<int32_t>(p->action_work, state_offset, 1);
        return 1;
    }
    if (state == 1) return 0;
    demo_queue_request(9, &p->actor, start);
    return 1;
}

// The net catch's message: none caught 2604; creature 40 by the first pocket holding one of the
// items 11560-11563 (12035 without); the others by their id.
int32_t act_net_catch_message(const PlayerActor* p) {
    if (p->net_target == nullptr) return 2604;
    if (p->net_target_id == 40) {
        const uint8_t* record = common_data.rt.player_record;
        const int32_t slot = record != nullptr ? player_pocket_find_range(record, 11560, 11564, 0) : -1;
        // Item 11560 gives 476 + 11560 = 12036 and item 11563 gives 12039, so the four messages
        // follow directly after 12035.
        return slot >= 0 ? 476 + player_pocket_item(record, slot) : 12035;
    }
    return m_player_net_catch_message(p->net_target_id);
}

void m_player_talk_start_catch(Actor* actor, PlayState*) {
    PlayerActor* p = player_of_actor(actor);
    if (p->net_target != nullptr && p->net_target_kind != 0) p->net_target_locked = 1;
    demo_set_talk_camera(5);
    act_lock_advance(true);
    act_talk_words(act_net_catch_message(p), kTalkColourCatch);
    act_clear_answer();
    bgm_start_kind0(40, 360);
}

// The landed fish's message by the float's catch kind: none 4903, kinds above 40 their own
// message from 6551, the others by the fish table.
void m_player_talk_start_fish(Actor* actor, PlayState*) {
    PlayerActor* p = player_of_actor(actor);
    // Without a float the kind is -1, which leads to the message for no catch.
    const int32_t kind = p->float_actor != nullptr ? player_act_neighbours.float_fish_kind(p->float_actor) : -1;
    demo_set_talk_camera(5);
    act_lock_advance(true);
    act_talk_words(m_player_fish_catch_message(kind), kTalkColourCatch);
    act_clear_answer();
    bgm_start_kind0(40, 360);
}
