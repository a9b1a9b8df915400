/*
 * Drives an event visitor as a small state machine of rows, each holding a per-frame step, a start
 * hook, a talk offer and the row to enter after a talk. An offer queues a talk, the talk's start
 * function picks the message and talk_proc, and talk_step runs that procedure until the talk ends
 * and then changes row. Progress is kept as flags in the event slot, so a visitor created again
 * resumes at the right row. Giving the present also sets runtime_mode to 1, which makes the
 * constructor request deletion of later instances.
 */
#include "actor/special/ac_gift_visitor.h"

#include <cstring>

#include "actor/control/ac_island_transfer.h"
#include "actor/special/special_frame.h"
#include "actor/special/special_think.h"
#include "game/common_block.h"
#include "game/game.h"
#include "game/m_collision_bg.h"
#include "game/m_demo.h"
#include "game/m_event.h"
#include "game/m_goods.h"
#include "game/m_message.h"
#include "game/m_player_lib.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/service_tables.h"
#include "game/m_player.h"
#include "static/gamemath/gamemath.h"

namespace {

GiftVisitor* visitor(Actor* actor) { return gift_visitor_of(actor); }
npc_service_table* npc_table() { return service_table_pointers().npc; }
PlayState* current_play() { return reinterpret_cast<PlayState*>(game_current_state); }
message_window* window() { return mMsg_get_window(); }

uint8_t* slot(void) { return event_slot_data(kGiftVisitorEvent, kGiftVisitorSlotKind); }
// Changes only the named bits and leaves the others as they are. The value is copied with memcpy
// because the slot is plain bytes; without a slot the change is dropped.
void set_flags(uint16_t bits, bool on) {
    uint8_t* s = slot();
    if (s == nullptr) return;
    uint16_t v;
    std::memcpy(&v, s, 2);
    v = on ? static_cast<uint16_t>(v | bits) : static_cast<uint16_t>(v & ~bits);
    std::memcpy(s, &v, 2);
}
// Counts pocket entries holding item 0, the empty value; without a current player it reports no
// room.
bool has_free_slot(void) {
    const uint8_t* me = player_current();
    return me != nullptr && player_pocket_count_cond(me, 0, 0) != 0;
}
// Kind 7 is used by the first and later talks, kind 8 by the story he starts himself.
bool talking(Actor* actor) { return demo_is_running(7, actor) || demo_is_running(8, actor); }

void stand_request(Actor* actor) { special_write_request(actor, 4, 0, 0, 0, 0, 0); }
void set_animation(Actor* actor, int32_t animation) {
    if (npc_service_table* t = npc_table()) t->set_animation(actor, animation, 0);
}

// ---- Talk procedures --------------------------------------------------------------------------

void talk_none(Actor*, PlayState*) {}

// Idle while the talk runs. talk_step calls the procedure before testing for the end, so the
// request goes out on the same call that finds the talk over.
void wait_request(Actor* actor, PlayState* play) {
    if (talking(actor)) return;
    const PlayerActor* player = player_lib_player(play);
    if (player != nullptr && player->action == 74)
        visitor(actor)->talk_proc = &talk_none;
    else
        player_lib_request_74(play, 0, nullptr);
}

// Hands over the present at the next stop of the window, not the current one. It is entered from
// the story talk and from a later talk, both of which set wait to 1.
void present_step(Actor* actor, PlayState*) {
    GiftVisitor* v = visitor(actor);
    // The window may still be waiting on the message that led here. This stage lasts until that
    // wait ends; without it the present would be handed over before the new message had been
    // shown.
    if (v->wait == 1) {
        if (!mMsg_is_waiting_at_continue(window())) v->wait = 0;
        return;
    }
    if (!mMsg_is_waiting_at_continue(window())) return;
    uint16_t present = 0;
    shop_pick_items(&present, 1, nullptr, 0, 0, 12, 0);
    demo_board_set(4, 1, 2);
    demo_board_set(5, 0, present);
    demo_board_set(5, 1, 7);
    demo_board_set(5, 2, 0);
    if (uint8_t* me = player_current()) player_pocket_add(me, present, 0);
    // From here on later_talk_start uses only its closing lines, so a second present is not
    // offered.
    set_flags(kGiftPresentGiven, true);
    common_data.rt.runtime_mode = 1;
    // The promise bit tells the two routes apart: story_answer sets it, leading to 9222, while
    // later_talk_start clears it, leading to 9223.
    mMsg_set_next_message(window(), (gift_visitor_flags() & kGiftPromised) != 0 ? 9222 : 9223);
    v->talk_proc = &talk_none;
}

// Room in the pockets decides the outcome. With a free entry the present follows in the same talk;
// with none he says 9224 and the present stays open for row 4.
void story_answer(Actor* actor, PlayState*) {
    if (!mMsg_is_waiting_at_continue(window())) return;
    GiftVisitor* v = visitor(actor);
    if (has_free_slot()) {
        mMsg_set_next_message(window(), 9220);
        v->talk_proc = &present_step;
        v->wait = 1;
        set_flags(kGiftPromised, true);
    } else {
        mMsg_set_next_message(window(), 9224);
        v->talk_proc = &talk_none;
    }
}

// ---- Talk starts and offers ---------------------------------------------------------------------

void first_talk_start(Actor* actor, PlayState* play) {
    GiftVisitor* v = visitor(actor);
    demo_set_talk_turn_param(1);
    demo_set_talk_camera(3);
    const float r = random_float01();
    // About 35 percent of first talks lead on to the story. Setting after_talk_row to 2 replaces
    // the row's own value of 1, so the gesture follows instead of more standing.
    if (r < 0.35f) {
        demo_set_talk_message(9208);
        v->after_talk_row = 2;
        v->talk_proc = &wait_request;
        demo_set_talk_end_mode(1);
        player_lib_set_held_pointer(play, actor);
    } else {
        // Here r is at least 0.35, so 5r truncates to 1 through 4: 0.5 gives 2 and message 9211.
        demo_set_talk_message(9209 + static_cast<int32_t>(5.0f * r));
        v->talk_proc = &talk_none;
    }
}

void story_start(Actor* actor, PlayState*) {
    GiftVisitor* v = visitor(actor);
    demo_set_talk_message(9214 + static_cast<int32_t>(6.0f * random_float01()));
    demo_set_talk_turn_param(1);
    demo_set_talk_camera(3);
    v->talk_proc = &story_answer;
    // Recorded at the start of the story, so a visitor created again goes straight to row 4 even
    // if no present was given.
    set_flags(kGiftStoryTold, true);
    // The voice entry is silenced for the story and put back by talk_step. Zero in saved_melody
    // means nothing is stored, so a zero entry is not saved.
    if (v->npc.voice[0] != 0) {
        v->saved_melody = static_cast<uint8_t>(v->npc.voice[0]);
        v->npc.voice[0] = 0;
    }
}

// Used in row 4. While the present is still owed, the pockets are checked again at each talk, with
// 9221 leading to the handover and 9225 to another refusal. Afterwards he says one of 9226 to
// 9231.
void later_talk_start(Actor* actor, PlayState*) {
    GiftVisitor* v = visitor(actor);
    demo_set_talk_camera(3);
    demo_set_talk_turn_param(1);
    if ((gift_visitor_flags() & kGiftPresentGiven) == 0) {
        if (has_free_slot()) {
            demo_set_talk_message(9221);
            v->talk_proc = &present_step;
            v->wait = 1;
            set_flags(kGiftPromised, false);
        } else {
            demo_set_talk_message(9225);
            v->talk_proc = &talk_none;
        }
    } else {
        demo_set_talk_message(9226 + static_cast<int32_t>(6.0f * random_float01()));
        v->talk_proc = &talk_none;
    }
}

// The offers skip the frame after a row start, then queue their talk every frame.
bool skip(Actor* actor) {
    // The flag is used up by the first offer after a row change, so just that one call is skipped.
    GiftVisitor* v = visitor(actor);
    if (v->skip_offer == 0) return false;
    v->skip_offer = 0;
    return true;
}
void first_talk_offer(Actor* actor, PlayState*) {
    if (!skip(actor)) demo_queue_request(7, actor, &first_talk_start);
}
void story_offer(Actor* actor, PlayState*) {
    if (!skip(actor)) demo_queue_request(8, actor, &story_start);
}
void later_talk_offer(Actor* actor, PlayState*) {
    if (!skip(actor)) demo_queue_request(7, actor, &later_talk_start);
}

// ---- Rows -------------------------------------------------------------------------------------

void stand_start(Actor* actor, PlayState*) { stand_request(actor); }

void gesture_start(Actor* actor, PlayState*) {
    npc_actor& npc = visitor(actor)->npc;
    npc.action_kind = 0;
    set_animation(actor, 116);
    stand_request(actor);
    npc.look_fixed = 1;
    npc.talk_pose_mode = 2;
    npc.override_21 = 117;
}
// A play state of 1 ends the gesture and moves on to row 3, where he calls the player.
void gesture_step(Actor* actor, PlayState* play) {
    if (visitor(actor)->npc.play_state == 1) gift_visitor_set_row(actor, play, 3);
}

// Sets up the row in which he starts the talk himself. The collision weight drops to 50 here from
// the 255 set when his thinking began.
void call_start(Actor* actor, PlayState*) {
    npc_actor& npc = visitor(actor)->npc;
    npc.action_kind = 0;
    set_animation(actor, 115);
    npc.anime[0].frame.mode = 0;
    stand_request(actor);
    npc.look_fixed = 0;
    npc.talk_pose_mode = 0;
    npc.override_21 = 21;
    actor->collision.weight = 50;
}

// The offer is installed here and not through the table, whose entry for this row is
// special_no_talk. This works because gift_visitor_set_row writes the table's offer before calling
// the start hook.
void afterwards_start(Actor* actor, PlayState* play) {
    if (npc_service_table* t = npc_table()) t->start_talk_process(actor, play, 4);
    visitor(actor)->npc.talk_request = &later_talk_offer;
}

// One state of the visitor. A null step or start is skipped, and after_talk is only a default that
// a talk start may replace.
struct Row {
    GiftVisitorProc main_step, start;
    NpcActorProc talk_offer;
    uint8_t after_talk;
};
// The usual path is row 1, repeated until a first talk draws the story, then 2 for the gesture, 3
// for the call and 4 for the rest of his stay. Rows 1 and 4 return to themselves after a talk.
const Row kRows[kGiftVisitorRows] = {
    {nullptr, nullptr, &special_no_talk, 0},
    {nullptr, &stand_start, &first_talk_offer, 1},
    {&gesture_step, &gesture_start, &special_no_talk, 2},
    {nullptr, &call_start, &story_offer, 4},
    {nullptr, &afterwards_start, &special_no_talk, 4},
};

// ---- Hooks ------------------------------------------------------------------------------------

void own_think(Actor* actor, PlayState* play, int32_t phase) {
    GiftVisitor* v = visitor(actor);
    // Phase 0 picks the starting row from the stored flags; later phases only run the row's step.
    if (phase == 0) {
        actor->collision.weight = 255;
        v->npc.hidden = v->npc.requested_hidden = 0;
        gift_visitor_set_row(actor, play, (gift_visitor_flags() & kGiftStoryTold) != 0 ? 4 : 1);
        return;
    }
    if (v->main_step != nullptr) v->main_step(actor, play);
}

void own_mode(Actor* actor, PlayState* play, int32_t phase) {
    special_own_mode(actor, play, phase, kGiftVisitorProfile, reinterpret_cast<void*>(&own_think));
}

// Withdraws the offer while the talk runs; the row change at its end installs one again.
int32_t talk_ready(Actor* actor, PlayState* play) {
    npc_of(actor)->talk_request = &special_no_talk;
    demo_set_talker_ready();
    demo_noop_callback(actor, play);
    return 1;
}

// The order matters: the procedure runs first, then the end is tested, and only after the talk is
// over do the row change and the voice restore happen. It returns 1 at that point and 0 before.
int32_t talk_step(Actor* actor) {
    GiftVisitor* v = visitor(actor);
    PlayState* play = current_play();
    if (v->talk_proc != nullptr) v->talk_proc(actor, play);
    if (talking(actor)) return 0;
    gift_visitor_set_row(actor, play, v->after_talk_row);
    if (v->saved_melody != 0) {
        v->npc.voice[0] = v->saved_melody;
        v->saved_melody = 0;
    }
    return 1;
}

const npc_ct_record kRecord = {&special_main_move, &special_main_draw, 5, &special_no_talk, &talk_ready, &talk_step};

void gift_visitor_ct(Actor* actor, PlayState* play) {
    if (!special_framework_ct(actor, play, &kRecord, reinterpret_cast<void*>(&own_mode))) return;
    GiftVisitor* v = visitor(actor);
    v->npc.chat_cooldown = -1.0f;
    v->skip_offer = 0;
    v->saved_melody = 0;
    v->main_step = nullptr;
    v->talk_proc = nullptr;
    v->wait = 0;
    common_data.rt.visitor_flags |= kIslandVisitorSpawnedBit;
    const uint32_t attribute = m_collision_bg_attr_at(&actor->world.pos);
    // Ground attributes 25 and 26 shift him 10 units sideways. This has to come before the walk
    // target, which is computed from the corrected position.
    if (attribute == 25) actor->world.pos.x -= 10.0f;
    if (attribute == 26) actor->world.pos.x += 10.0f;
    // The target lies straight ahead in negative z, and both angles are then copied from
    // target_facing so that he starts out already turned.
    if (npc_service_table* t = npc_table()) t->set_walk_target(actor, actor->world.pos.x, actor->world.pos.z - 10.0f);
    actor->shape_angle.y = actor->world.angle.y = v->npc.target_facing;
    // An existing slot is left alone because it holds the flags of an earlier instance; only a new
    // one has its two flag bytes cleared.
    if (slot() == nullptr) {
        if (uint8_t* s = event_slot_open(kGiftVisitorEvent, kGiftVisitorSlotKind)) std::memset(s, 0, 2);
    }
    // present_step sets runtime_mode to 1 after the handover, so an instance created while that
    // value holds asks for its own deletion.
    if (actor->move != nullptr && common_data.rt.runtime_mode == 1) m_actor_delete_request(actor);
}

// The position is stored before the shared teardown runs, and only while the event carries flag 4.
void gift_visitor_dt(Actor* actor, PlayState* play) {
    if (event_is_flagged(kGiftVisitorEvent, 4)) event_slot_c_store_position(kGiftVisitorEvent, actor);
    special_profile_dt(actor, play);
}

} // namespace

const ActorProfile gift_visitor_profile = {kGiftVisitorProfile,
                                           kPartVillagers,
                                           0,
                                           static_cast<int16_t>(kGiftVisitorId),
                                           3,
                                           sizeof(GiftVisitor),
                                           &gift_visitor_ct,
                                           &gift_visitor_dt,
                                           &special_profile_move,
                                           &special_draw_nothing,
                                           &special_store_position_save};

uint16_t gift_visitor_flags(void) {
    const uint8_t* s = slot();
    uint16_t v = 0;
    if (s != nullptr) std::memcpy(&v, s, 2);
    return v;
}

// An invalid row changes nothing. The table values go in before the start hook so that the hook
// can replace them, and skip_offer is set last to hold back the new row's first offer.
void gift_visitor_set_row(Actor* actor, PlayState* play, int32_t row) {
    if (row < 0 || row >= kGiftVisitorRows) return;
    GiftVisitor* v = visitor(actor);
    const Row& r = kRows[row];
    v->row = static_cast<uint8_t>(row);
    v->main_step = r.main_step;
    v->npc.talk_request = r.talk_offer;
    v->after_talk_row = r.after_talk;
    if (r.start != nullptr) r.start(actor, play);
    v->skip_offer = 1;
}

// Identifies the procedure by comparing pointers, since the functions are local to this source;
// null and talk_none both give 0.
int32_t gift_visitor_talk_proc(const GiftVisitor* v) {
    if (v->talk_proc == &wait_request) return 1;
    if (v->talk_proc == &story_answer) return 2;
    if (v->talk_proc == &present_step) return 3;
    return 0;
}

void install_gift_visitor(void) { m_actor_register_profile(kGiftVisitorProfile, &gift_visitor_profile); }
