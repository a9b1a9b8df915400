// The performing group: the leader keeps the event slot, the members follow the shrine event
// control's script rows while they stand, and they leave when the slot says the show is over.
#include "actor/ac_npc_group.h"

#include "actor/npc_behaviour.h"
#include "actor/npc_event_file.h"
#include "actor/npc_procs.h"
#include "effect/ef_service.h"
#include "game/m_demo.h"
#include "game/m_event.h"
#include "game/m_field_info.h"
#include "game/m_npc_schedule.h"
#include "game/m_player_lib.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "game/svc_player.h"

namespace {

// Moves the performers through numbered script rows supplied by the shrine event service. own_talk
// puts the script in state 1, own_think calls script on the frames it may run, and script leaves a
// state through npc_group_set_row, which has think_select fill the routine fields and copies them
// into the actor. The performers keep in step through one shared event slot. Its state is 0 when
// freshly opened, 1 once script state 2 starts the show, and 2 after the leader is destroyed,
// which makes the other members delete themselves.
constexpr uint16_t kLeader = 0xD058;
// Indexed by npc_actor_kind, so the kind must be 0 to 5. The bases lie 18 apart, so an offset of
// 18 or more would run into another kind's messages.
constexpr int32_t kMessageBase[6] = {7679, 7697, 7661, 7715, 7733, 7751};

shrine_event_service_table* service() { return service_table_pointers().shrine_event; }

bool leader(const Actor* actor) { return actor->name_id == kLeader; }

void start_talk(Actor* actor, PlayState*) {
    if (shrine_event_service_table* s = service(); s != nullptr && s->talk_start != nullptr) s->talk_start(actor, 0);
}
void start_call_out(Actor* actor, PlayState*) {
    if (shrine_event_service_table* s = service(); s != nullptr && s->talk_start != nullptr) s->talk_start(actor, 1);
}
// The first talk after a row change is skipped once.
void talk_request(Actor* actor, PlayState*) {
    NpcEventActor* e = npc_event_of(actor);
    if (e->talk_skip) {
        e->talk_skip = 0;
        return;
    }
    demo_queue_request(7, actor, &start_talk);
}
// Shares the talk_skip latch with talk_request but queues demo kind 8. own_think pauses only for
// kind 7, so the script keeps running during a call-out.
void call_out(Actor* actor, PlayState*) {
    NpcEventActor* e = npc_event_of(actor);
    if (e->talk_skip) {
        e->talk_skip = 0;
        return;
    }
    demo_queue_request(8, actor, &start_call_out);
}

void next_row(NpcEventActor* e, PlayState* play) { npc_group_set_row(e, play, e->next_row); }

// The action a script state waits on: 4 turns to the row's point, 9 runs to it, 10 walks back to
// it; others stand.
uint8_t state_action(uint8_t state) {
    switch (state) {
    case 4: return kNpcActTurn;
    case 9: return kNpcActRun;
    case 10: return kNpcActWalk;
    default: return kNpcActStand;
    }
}

// Standing states return without a request, so npc_group_set_row can call this for whatever state
// a row brings.
void start_state_action(NpcEventActor* e) {
    const uint8_t kind = state_action(e->script_state);
    if (kind == kNpcActStand) return;
    npc_request_argument arg{};
    arg.x = e->point_x;
    arg.z = e->point_z;
    npc_request_action(&e->npc, 4, kind, 3, &arg);
}

bool on_point(const NpcEventActor* e) { return npc_distance_sq(&e->npc, e->point_x, e->point_z) <= kNpcGroupSettledSq; }

// The row bit that state 5 waits for in the slot's third word (0 for rows without one).
uint32_t row_bit(uint8_t row, bool odd) {
    // The name's lowest bit picks between two performers on the same row: on row 3, 0xD059 is odd
    // and waits for 0x2, while 0xD058 waits for 0x1.
    switch (row) {
    case 3: return odd ? 0x2u : 0x1u;
    case 13: return odd ? 0x4u : 0x8u;
    case 28: return odd ? 0x10u : 0x20u;
    default: return 0;
    }
}

// Gives the four names consecutive bits from 0: 0xD058 + 8 = 0xD060, whose low five bits are 0, so
// the leader has 0x1; 0xD059 gives 0x2 and 0xD05B gives 0x8.
uint32_t member_bit(const Actor* a) { return 1u << ((a->name_id + 8) & 31); }

// One frame of the script; `ended` when the member's action has ended.
void script(NpcEventActor* e, PlayState* play, bool ended) {
    Actor* a = npc_base(&e->npc);
    NpcGroupSlot* slot = npc_group_slot();
    shrine_event_service_table* s = service();
    switch (e->script_state) {
    case 1:
        if (s == nullptr) break;
        e->value = static_cast<uint8_t>(s->place_villager != nullptr ? s->place_villager(a) : 0);
        // As a signed 16-bit angle 0x8000 is -32768, half a turn. Shape, world and target facing
        // are set together so that no turn is left over from a difference between them.
        a->shape_angle.y = a->world.angle.y = e->npc.target_facing = static_cast<int16_t>(0x8000);
        npc_group_set_row(e, play, leader(a) ? 0 : 1);
        break;
    case 2: {
        int16_t front[3] = {};
        const bool found = field_find_landmark_front(front);
        // The landmark point goes into the routine's walk fields, from which npc_group_set_row
        // takes the row's point. Without a landmark the state still passes if the slot already
        // says 1.
        if (found) npc_group_member_point(a, front[0], front[1]);
        if (!found && (slot == nullptr || slot->state != 1)) break;
        if (slot != nullptr) {
            // Releases the members waiting in script state 3.
            slot->state = 1;
            slot->member = 0;
        }
        e->value = 5;
        npc_group_set_row(e, play, 4);
        break;
    }
    case 3:
        // Members hold here until the slot reaches state 1, then branch by name into their own
        // opening rows. A name outside the four stays in this state.
        if (slot == nullptr || slot->state != 1) break;
        a->flags |= 0x10;
        switch (a->name_id) {
        case 0xD058: e->value = 5, npc_group_set_row(e, play, 4); break;
        case 0xD059: e->value = 4, npc_group_set_row(e, play, 27); break;
        case 0xD05A: e->value = 9, npc_group_set_row(e, play, 27); break;
        case 0xD05B: e->value = 3, npc_group_set_row(e, play, 20); break;
        default: break;
        }
        break;
    case 4:
        if (!ended) break;
        // An ended action may be the stand that came before, so the row advances only if the
        // action that ended was the turn itself.
        if (e->npc.action_kind == kNpcActTurn)
            next_row(e, play);
        else
            start_state_action(e); // the turn was not taken yet
        break;
    case 5: {
        const uint32_t bit = row_bit(e->script_row, (a->name_id & 1) != 0);
        if (slot == nullptr || bit == 0 || (slot->rows & bit) == 0) break;
        // The bit is consumed, so a later row waiting on the same bit needs it raised again. On
        // row 28 a raised 0x4000 is consumed too and diverts the script to row 43 instead of the
        // row's own successor.
        slot->rows &= ~bit;
        if (e->script_row == 28 && (slot->bits & 0x4000u)) {
            slot->bits &= ~0x4000u;
            npc_group_set_row(e, play, 43);
        } else {
            next_row(e, play);
        }
        break;
    }
    case 6:
    case 7:
        // frame_changed limits the effect to the moment the animation reaches frame 33; without
        // it, a frame held over several updates would make the effect repeatedly.
        if (e->script_state == 7 && e->npc.frame_changed && e->npc.frame == 33)
            if (effect_service_table* effects = service_table_pointers().effect_service)
                effects->make(118, &a->world.pos, 0, a->shape_angle.y, play, a->name_id, 0, 0);
        if (npc_loop_ended(&e->npc)) next_row(e, play);
        break;
    case 8:
        // A value of 3 advances on the third call (3 to 2, 2 to 1, 1 to 0). A value of 0 advances
        // on the first, and the test before the decrement keeps the byte from wrapping to 255.
        if (e->value > 0) e->value--;
        if (e->value == 0) next_row(e, play);
        break;
    case 9:
        if (!ended) break;
        if (e->npc.action_kind != kNpcActRun) {
            start_state_action(e);
        } else if (on_point(e)) {
            a->collision.weight = 255;
            next_row(e, play);
        } else {
            // Pushed off its point: walk back (row 33), then take this row again.
            e->return_row = e->script_row;
            npc_group_set_row(e, play, 33);
        }
        break;
    case 10:
        if (!ended) break;
        // Both tests are needed: another action may have ended, or the walk may have stopped
        // short. In either case the walk is requested again until the member is on its point, and
        // then the interrupted row restarts.
        if (e->npc.action_kind == kNpcActWalk && on_point(e))
            npc_group_set_row(e, play, e->return_row);
        else
            start_state_action(e);
        break;
    case 11:
    case 12:
        // Unlike state 5, this leaves the bit set, so several performers can pass on the same
        // signal.
        if (slot != nullptr && (slot->bits & (e->script_state == 11 ? 0x2000u : 0x1000u))) next_row(e, play);
        break;
    case 13:
        // Stores the performer's index: 0xD058 has low byte 88 and gives 0, 0xD05B gives 3.
        if (slot != nullptr) slot->member = static_cast<uint8_t>((a->name_id & 0xFF) - 88);
        npc_group_set_row(e, play, 2);
        break;
    case 14:
        if (s != nullptr && s->walk_player != nullptr && s->walk_player(play, e->value) == 1) {
            e->value++;
            next_row(e, play);
        }
        break;
    case 15:
        if (s != nullptr && s->face_player != nullptr) s->face_player(a);
        if (player_lib_action(play) != 75) next_row(e, play);
        break;
    case 16:
        if (player_lib_action(play) != 74) break;
        // While the flag is clear, action 74 is requested again with 1. Once it is set, bit 0x8000
        // is raised in the slot and the row advances.
        if (player_lib_flag_clear(play)) {
            player_lib_request_74(play, 1, nullptr);
        } else {
            if (slot != nullptr) slot->bits |= 0x8000u;
            next_row(e, play);
        }
        break;
    case 17:
        // The signed view tests the top bit of the word, and the script waits while that bit is
        // set.
        if (slot == nullptr || static_cast<int32_t>(slot->bits) < 0) break;
        slot->bits |= 0x4000u;
        slot->rows &= ~member_bit(a);
        npc_group_set_row(e, play, 10);
        break;
    default: break;
    }
}

// Mode 0 resets the think flags and makes the actor stand. Other modes run one script frame,
// unless a kind 7 talk is running for this actor. Turn, run and walk states reach the script
// during their action too, with `ended` telling when it is over; the remaining states wait until
// the current action is a stand.
void own_think(Actor* actor, PlayState* play, int32_t mode) {
    NpcEventActor* e = npc_event_of(actor);
    if (mode == 0) {
        e->npc.think_flags = 0;
        npc_set_request(actor, 4, kNpcActStand, 0, nullptr);
        return;
    }
    if (demo_is_running(7, actor)) return;
    const bool ended = e->npc.action_state == kNpcNone;
    const bool moves = state_action(e->script_state) != kNpcActStand;
    if (ended) {
        e->npc.flags = 23;
        if (!moves) npc_set_request(actor, 4, kNpcActStand, 0, nullptr);
    }
    if (moves || e->npc.action_kind == kNpcActStand) script(e, play, ended);
}

// Mode 0 wires up own_think and starts the script at state 1, with talking disabled until a row
// selects a talk request. Other modes go to the common talk code.
void own_talk(Actor* actor, PlayState* play, int32_t mode) {
    if (mode != 0) return npc_event_talk_main(actor, play);
    NpcEventActor* e = npc_event_of(actor);
    e->npc.own_think = reinterpret_cast<void*>(&own_think);
    e->npc.requested_hidden = 0;
    e->npc.talk_request = &npc_event_nothing;
    e->script_state = 1;
    npc_think(actor, play, 9, 0);
}

void group_move(Actor* actor, PlayState* play) {
    NpcEventActor* e = npc_event_of(actor);
    if (npc_service_table* t = service_table_pointers().npc) t->main_move(actor, play);
    actor->shadow_size_x = actor->shadow_size_z = 20.0f;
    NpcGroupSlot* slot = npc_group_slot();
    // The leader is excluded because its own destruction is what sets state 2. The deleted latch
    // makes a member raise its bit and request deletion once.
    if (slot == nullptr || slot->state != 2 || leader(actor) || e->deleted) return;
    e->deleted = 1;
    slot->bits |= 1u << ((actor->name_id + 8) & 31);
    m_actor_delete_request(actor);
}

void group_save(Actor* actor, PlayState*) { npc_actor_store_position(actor, nullptr); }

void group_destroy(Actor* actor, PlayState* play) {
    if (leader(actor))
        if (NpcGroupSlot* slot = npc_group_slot()) {
            // State 2 sends the members away. Setting bits to 1 drops the show's signals and
            // leaves just the leader's own member bit, to which the leaving members add theirs.
            slot->state = 2;
            slot->bits = 1;
        }
    npc_event_destroy(actor, play);
}

const npc_ct_record kRecord = {&group_move,        &npc_event_draw,       5,
                               &npc_event_nothing, &npc_event_talk_start, &npc_event_talk_end};

void construct(Actor* actor, PlayState* play) {
    if (!npc_event_construct(actor, play, &kRecord, &own_talk)) return;
    NpcEventActor* e = npc_event_of(actor);
    e->npc.chat_cooldown = -1.0f;
    e->message = kMessageBase[npc_actor_kind(&e->npc)];
    e->npc.ground_check_mode = 0;
    // With no gravity nothing pulls the actor down, so its height is taken from the ground here.
    actor->gravity = 0.0f;
    e->npc.flags |= kNpcFlagNoVerticalSpeed;
    e->npc.shadow_size = 20.0f;
    actor->world.pos.y = actor->bg.ground_y;
    if (!leader(actor)) return;
    uint8_t* data = event_slot_data(1, 7);
    const bool existing = data != nullptr;
    if (data == nullptr) data = event_slot_open(1, 7);
    if (data == nullptr) return;
    auto* slot = reinterpret_cast<NpcGroupSlot*>(data);
    // A slot that already exists starts at 1, so members need not wait for the landmark again; a
    // new one starts at 0. The signals are cleared in both cases.
    slot->state = existing ? 1 : 0;
    slot->bits = slot->rows = 0;
}

} // namespace

NpcGroupSlot* npc_group_slot(void) { return reinterpret_cast<NpcGroupSlot*>(event_slot_data(1, 7)); }

// The routine fields carry script data under other names: wait_value holds the state, walk_state
// the value and next_value the next row. npc_group_set_row reads them back by the same mapping, so
// the two must change together.
void npc_group_member_set(Actor* actor, uint8_t script_state, uint8_t value, uint8_t next_row) {
    NpcShrineRoutine& r = npc_event_of(actor)->shrine;
    r.wait_value = script_state;
    r.walk_state = value;
    r.next_value = next_row;
}

void npc_group_member_point(Actor* actor, int16_t x, int16_t z) {
    NpcShrineRoutine& r = npc_event_of(actor)->shrine;
    r.walk_x = x;
    r.walk_z = z;
}

// think_index must be set before think_select runs, and the routine fields are read after it. The
// loaded value replaces whatever e->value held. Without the service the row number changes, but
// state, value and next row stay as they were and talking is off.
void npc_group_set_row(NpcEventActor* e, PlayState*, uint8_t row) {
    e->script_row = row;
    shrine_event_service_table* s = service();
    if (s == nullptr || s->think_select == nullptr) {
        e->npc.talk_request = &npc_event_nothing;
        return;
    }
    // The row's record is loaded into the routine fields; the script takes its state, value, next
    // row and point from them.
    NpcShrineRoutine& r = e->shrine;
    r.think_index = row;
    const int32_t talk = s->think_select(npc_base(&e->npc));
    e->script_state = r.wait_value;
    e->value = static_cast<uint8_t>(r.walk_state);
    e->next_row = r.next_value;
    e->point_x = r.walk_x;
    e->point_z = r.walk_z;
    switch (talk) {
    case 1: e->npc.talk_request = &talk_request; break;
    case 2: e->npc.talk_request = &call_out; break;
    default: e->npc.talk_request = &npc_event_nothing; break;
    }
    e->talk_skip = 1;
    start_state_action(e);
}

const ActorProfile npc_group_profile = npc_event_profile(152, &construct, &group_destroy, &group_save,
                                                         sizeof(NpcEventActor), static_cast<int16_t>(kLeader));
