/*
 * Builds four small characters for the villager slots, each from a constructor, a record of
 * callbacks and mode procedures. Three are set up through special_framework_ct; the commenter
 * calls the service table's ct_begin and ct itself, so it can drop out in between. The two that
 * talk share one path: an offer queues a demo whose start procedure picks the message, and the end
 * callback reports done once that demo no longer runs. In the shrine visitor, the light burst flag
 * opens the talk, gift_given steers the hand-over and effect selects the leaving row.
 */
#include "actor/special/ac_minor_specials.h"

#include <algorithm>
#include <cstring>

#include "actor/special/special_frame.h"
#include "actor/special/special_think.h"
#include "effect/ef_night.h"
#include "effect/ef_service.h"
#include "game/common_block.h"
#include "game/graph.h"
#include "game/m_demo.h"
#include "game/m_event.h"
#include "game/m_event_talk.h"
#include "game/m_lib.h"
#include "game/m_message.h"
#include "game/m_npc_schedule.h"
#include "game/m_town_eval.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/service_tables.h"
#include "game/svc_engine.h"

namespace {

npc_service_table* npc_table() { return service_table_pointers().npc; }

// ---- The plain figure ------------------------------------------------------------------------

void empty_own(Actor*, PlayState*, int32_t) {}

void plain_move(Actor* actor, PlayState* play) {
    if (npc_service_table* t = npc_table()) t->main_move(actor, play);
}
// The three nulls are the talk offer, start and end, so this figure brings no talk of its own.
const npc_ct_record kPlainRecordMove = {&plain_move, &special_main_draw, 5, nullptr, nullptr, nullptr};

void plain_ct(Actor* actor, PlayState* play) {
    if (!special_framework_ct(actor, play, &kPlainRecordMove, reinterpret_cast<void*>(&empty_own))) return;
    npc_actor* npc = npc_of(actor);
    npc->flags = 0xFFFFFFFFu;
    actor->world.angle.y = actor->shape_angle.y = 0x4000;
    npc->target_facing = 0x4000;
    npc->requested_hidden = 0;
    npc->chat_cooldown = -1.0f; // never paired with a villager for a chat
    actor->collision.weight = 254;
    special_write_request(actor, 4, 0, 0, 0, 0, 0);
}

// ---- The shrine visitor ----------------------------------------------------------------------

void row0(shrine_visitor* v, PlayState*);
void row1(shrine_visitor* v, PlayState*) {
    if (appear_light_burst_flag == 0) v->leave = 1;
}

void gift_request(Actor* actor, PlayState*) { demo_queue_request(8, actor, &shrine_gift_start); }
// Until the flag is 1 the offer stays special_no_talk from kShrineRecord, so the gift talk can't
// be asked for too early.
void row0(shrine_visitor* v, PlayState*) {
    if (appear_light_burst_flag != 1) return;
    v->npc.requested_hidden = 0;
    v->npc.talk_request = &gift_request;
}

void step_handover(shrine_visitor* v, PlayState*);
void step_done(shrine_visitor*, PlayState*) {}
// Waits for board entry (4, 1) to become 2. Only a gift that was really given is written to the
// entries under 5. Gift or not, the message is then locked until step_handover releases it, and
// effect is set so that the next start of shrine_action picks the leaving row.
void step_board(shrine_visitor* v, PlayState*) {
    if (demo_board_get(4, 1) != 2) return;
    if (v->gift_given) {
        demo_board_set(5, 0, kShrineGift);
        demo_board_set(5, 1, 7);
        demo_board_set(5, 2, 2);
    }
    v->effect = 1;
    mMsg_lock_advance(mMsg_get_window());
    v->talk_step = &step_handover;
}
// Releases the lock taken by step_board. With a gift it first waits until the hand-over service is
// present and at state 0; without one there is nothing to wait for.
void step_handover(shrine_visitor* v, PlayState*) {
    handover_service_table* h = service_table_pointers().handover;
    if (v->gift_given && (h == nullptr || h->state != 0)) return;
    mMsg_unlock_advance(mMsg_get_window());
    v->talk_step = &step_done;
}

// Mode 0 starts the action, and effect tells which start it is: 0 before the talk gives row 0, 1
// after it gives effect 123 and row 1. Later calls run the chosen row, apart from mode 1, which
// only sets the target kind.
void shrine_action(Actor* actor, PlayState* play, int32_t mode) {
    shrine_visitor* v = shrine_of(actor);
    switch (mode) {
    case 0:
        if (v->effect) {
            if (effect_service_table* e = service_table_pointers().effect_service)
                e->make(123, &actor->world.pos, 2, actor->world.angle.y, play, 0xFFFF, 0, 0);
            shrine_set_row(v, 1);
        } else {
            shrine_set_row(v, 0);
        }
        break;
    case 1: v->npc.target_kind = 1; break;
    default:
        if (v->row_main != nullptr) v->row_main(v, play);
        break;
    }
}

void shrine_request(Actor* actor) {
    npc_actor* npc = npc_of(actor);
    npc->flags = 311;
    npc->ground_check_mode = 1;
    special_write_request(actor, 4, 22, 0, 0, 0, 0);
}

void shrine_think(Actor* actor, PlayState*, int32_t mode) {
    if (mode == 0) {
        npc_of(actor)->own_action = reinterpret_cast<void*>(&shrine_action);
        special_write_request(actor, 4, 22, 0, 0, 0, 0);
        return;
    }
    if (npc_of(actor)->action_state == 255) shrine_request(actor);
}

// Mode 0 is a one-time setup: the shift of 20 units adds to the current position, so a second
// setup would move the visitor again. Afterwards the think call with 2 follows only when the one
// with 1 returned 0.
void shrine_talk(Actor* actor, PlayState* play, int32_t mode) {
    npc_service_table* t = npc_table();
    if (t == nullptr) return;
    shrine_visitor* v = shrine_of(actor);
    if (mode == 0) {
        v->npc.own_think = reinterpret_cast<void*>(&shrine_think);
        v->npc.chat_cooldown = -1.0f;
        v->npc.flags = 311;
        v->npc.ground_check_mode = 1;
        v->talk_countdown = 90;
        actor->world.pos.x += 20.0f;
        actor->world.pos.z -= 20.0f;
        v->accumulator = 0.0f;
        actor->collision.weight = 254;
        t->think(actor, play, 9, 0);
        return;
    }
    if (t->think(actor, play, -1, 1) == 0) t->think(actor, play, -1, 2);
}

// Returns 0 to hold the talk back until the 90 from shrine_talk is used up; at 2 frame steps a
// call that takes 45 calls. Then the offer is withdrawn and step_board is installed for
// shrine_talk_end to run.
int32_t shrine_talk_start(Actor* actor, PlayState* play) {
    shrine_visitor* v = shrine_of(actor);
    v->talk_countdown = static_cast<int16_t>(v->talk_countdown - graph_frame_steps(&play->state, &v->accumulator));
    if (v->talk_countdown > 0) return 0;
    v->npc.talk_request = &special_no_talk;
    v->talk_step = &step_board;
    demo_set_talker_ready();
    return 1;
}

void shrine_move(Actor* actor, PlayState* play) {
    if (npc_service_table* t = npc_table()) t->main_move(actor, play);
    if (shrine_of(actor)->leave != 1) return;
    // Gone, it lets the shrine be spoken to again.
    if (shrine_record* r = service_table_pointers().shrine_service) r->spirit_present = 0;
    m_actor_delete_request(actor);
}

const npc_ct_record kShrineRecord = {&shrine_move,     &special_main_draw, 5,
                                     &special_no_talk, &shrine_talk_start, &shrine_talk_end};

void shrine_ct(Actor* actor, PlayState* play) {
    special_framework_ct(actor, play, &kShrineRecord, reinterpret_cast<void*>(&shrine_talk));
}

// ---- The still figure ------------------------------------------------------------------------

void still_think(Actor* actor, PlayState*, int32_t mode) {
    if (mode != 0) return;
    npc_actor* npc = npc_of(actor);
    actor->collision.weight = 254;
    npc->requested_hidden = 0;
    npc->action_kind = 0;
    special_write_request(actor, 4, 0, 0, 0, 0, 0);
    if (npc_service_table* t = npc_table()) t->set_animation(actor, 78, 0);
    npc->anime[0].frame.mode = 1;
}

void still_talk(Actor* actor, PlayState* play, int32_t mode) {
    special_own_talk(actor, play, mode, reinterpret_cast<void*>(&still_think), 9);
}

void still_move(Actor* actor, PlayState* play) {
    if (npc_service_table* t = npc_table()) t->main_move(actor, play);
    // The yaw is forced after main_move, so a turn made there doesn't last the frame.
    actor->world.angle.y = actor->shape_angle.y = 31000;
    // Bit 0x2000 of the word at byte 2 dismisses the figure. Only that bit is cleared, so 0x2003
    // goes back as 0x0003: the order is used up and the other bits survive.
    if (uint8_t* data = event_slot_data(71, 10)) {
        uint16_t word;
        std::memcpy(&word, data + 2, 2);
        if (word & 0x2000) {
            word &= static_cast<uint16_t>(~0x2000);
            std::memcpy(data + 2, &word, 2);
            m_actor_delete_request(actor);
        }
    }
}

const npc_ct_record kStillRecord = {&still_move, &special_main_draw, 5, nullptr, nullptr, nullptr};

void still_ct(Actor* actor, PlayState* play) {
    if (!special_framework_ct(actor, play, &kStillRecord, reinterpret_cast<void*>(&still_talk))) return;
    npc_actor* npc = npc_of(actor);
    // The place is reckoned from home, so x 1000 and z 1000 there give 920 and 1480. It has to be
    // set before effect 93 is made, which takes its position from the actor.
    actor->world.pos.x = actor->home.pos.x - 80.0f;
    actor->world.pos.z = actor->home.pos.z + 480.0f;
    npc->chat_cooldown = -1.0f;
    npc->ground_check_mode = 0;
    npc->flags = 0xFFFFFFFFu;
    if (effect_service_table* e = service_table_pointers().effect_service)
        e->make(93, &actor->world.pos, 3, 31000, play, 0xFFFF, 0, 0);
}

void still_dt(Actor* actor, PlayState* play) {
    special_profile_dt(actor, play);
    if (effect_service_table* e = service_table_pointers().effect_service) e->kill(93, 0xFFFF);
}
void still_save(Actor* actor, PlayState*) { npc_actor_store_position(actor, nullptr); }

// ---- The design commenter --------------------------------------------------------------------

void commenter_request(Actor* actor, PlayState*) { demo_queue_request(7, actor, &commenter_start); }
// Flag 0x04 set here makes commenter_ct turn the commenter away and commenter_start choose a
// repeat message.
int32_t commenter_talk_start(Actor*, PlayState*) {
    common_data.rt.train_flags |= 0x04;
    demo_set_talker_ready();
    return 1;
}
int32_t commenter_talk_end(Actor* actor) { return demo_is_running(7, actor) ? 0 : 1; }

void commenter_move(Actor* actor, PlayState* play) {
    if (npc_service_table* t = npc_table()) t->main_move(actor, play);
}
const npc_ct_record kCommenterRecordMove = {&commenter_move,    &special_main_draw,    3,
                                            &commenter_request, &commenter_talk_start, &commenter_talk_end};

void commenter_dt(Actor* actor, PlayState* play) {
    special_profile_dt(actor, play);
    event_slot_c_store_position(115, actor);
}

void commenter_ct(Actor* actor, PlayState* play) {
    npc_service_table* t = npc_table();
    if (t == nullptr || t->ct_begin(actor, play) != 1) return;
    // ct has not run for this actor yet, so destroy and save are cleared to keep the normal
    // teardown from running on it. The position that commenter_dt would have stored is therefore
    // stored here.
    if (common_data.rt.train_flags & 0x04) {
        actor->destroy = nullptr;
        actor->save = nullptr;
        event_slot_c_store_position(115, actor);
        m_actor_delete_request(actor);
        return;
    }
    t->ct(actor, play, &kCommenterRecordMove);
}

// size must cover the whole struct, as shrine_visitor adds fields behind npc_actor. The name id
// keeps its bits but turns negative as int16_t: 0xD08E becomes -12146.
constexpr ActorProfile profile(int16_t id, uint16_t name_id, uint32_t flags, uint64_t size, ActorProc ct, ActorProc dt,
                               ActorProc save) {
    return {id,
            kPartVillagers,
            flags,
            static_cast<int16_t>(name_id),
            3,
            size,
            ct,
            dt,
            &special_profile_move,
            &special_draw_nothing,
            save};
}

} // namespace

// Row 0 selects row0, any other number row1. Clearing action_state keeps shrine_think from seeing
// 255 and asking for action 22 again.
void shrine_set_row(shrine_visitor* v, int32_t row) {
    v->row = row;
    v->npc.action_state = 0;
    v->row_main = row == 0 ? &row0 : &row1;
    if (npc_service_table* t = npc_table()) t->set_animation(npc_base(&v->npc), 5, 0);
}

// Runs as the start procedure of demo 8. It settles gift_given, which step_board and step_handover
// branch on later.
void shrine_gift_start(Actor* actor, PlayState*) {
    shrine_visitor* v = shrine_of(actor);
    demo_set_talk_message(11345);
    // A full pocket keeps the gift: nothing is marked as given and no hand-over follows.
    v->gift_given = player_pocket_add(player_current(), kShrineGift, 0) ? 1 : 0;
    if (v->gift_given) {
        player_event_set_told(29);
        town_eval_reset_streak();
    }
    demo_set_talk_end_item(1);
}

// Runs at most one step of the chain per call, even while the demo is still going. The callback
// receives no PlayState, so play_running is passed on instead.
int32_t shrine_talk_end(Actor* actor) {
    shrine_visitor* v = shrine_of(actor);
    if (v->talk_step != nullptr) v->talk_step(v, play_running);
    return demo_is_running(8, actor) ? 0 : 1;
}

// Messages come in groups of four by talk count: a first talk takes the head, repeats draw from
// the other three. Count 0 gives 12772 and becomes 1; repeats then give 12773 to 12775, and the
// next first talk 12776. The min holds the draw at 2 even for a random value of 1.0.
void commenter_start(Actor*, PlayState*) {
    TrainDesignRecord& train = train_design_record();
    int32_t message;
    if (common_data.rt.train_flags & 0x04) {
        message = 12769 + 4 * std::max<int32_t>(train.talk_count, 1) +
                  std::min(2, static_cast<int32_t>(random_float01() * 3.0f));
    } else {
        message = 12772 + 4 * train.talk_count;
        train.talk_count++;
    }
    demo_set_talk_message(message);
    mMsg_set_insert_word(0, train.player, 8);
}

// An id of 0xFFFF means that no painter is recorded. A zeroed id would pass that test on the next
// call, so player_id_clear has to come after the memset.
bool commenter_may_appear(void) {
    TrainDesignRecord& train = train_design_record();
    uint16_t id;
    std::memcpy(&id, train.player + kPrPlayerId, 2);
    if (train.talk_count >= 10) {
        std::memset(&train, 0, sizeof train);
        player_id_clear(train.player);
        return false;
    }
    return id != 0xFFFF;
}

const ActorProfile plain_figure_profile = profile(kPlainFigureProfile, 0, 0x20000010, sizeof(npc_actor), &plain_ct,
                                                  &special_profile_dt, &special_profile_save);
const ActorProfile shrine_visitor_profile = profile(kShrineVisitorProfile, kShrineVisitorId, 0, sizeof(shrine_visitor),
                                                    &shrine_ct, &special_profile_dt, &special_profile_save);
const ActorProfile still_figure_profile =
    profile(kStillFigureProfile, kStillFigureId, 0, sizeof(npc_actor), &still_ct, &still_dt, &still_save);
const ActorProfile design_commenter_profile = profile(kDesignCommenterProfile, kDesignCommenterId, 0, sizeof(npc_actor),
                                                      &commenter_ct, &commenter_dt, &special_profile_save);

void install_minor_specials(void) {
    m_actor_register_profile(kPlainFigureProfile, &plain_figure_profile);
    m_actor_register_profile(kShrineVisitorProfile, &shrine_visitor_profile);
    m_actor_register_profile(kStillFigureProfile, &still_figure_profile);
    m_actor_register_profile(kDesignCommenterProfile, &design_commenter_profile);
}
