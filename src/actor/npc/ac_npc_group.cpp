// The performing group: the leader keeps the event slot, the members follow the shrine event
// control's script rows while they stand, and they leave when the slot says the show is over.
#include "actor/npc/ac_npc_group.h"

#include "actor/npc/npc_behaviour.h"
#include "actor/npc/npc_event_file.h"
#include "actor/npc/npc_procs.h"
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

constexpr uint16_t kLeader = 0xD058;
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
void call_out(Actor* actor, PlayState*) {
    NpcEventActor* e = npc_event_of(actor);
    if (e->talk_skip) {
        e->talk_skip = 0;
        return;
    }
    demo_queue_request(8, actor, &start_call_out);
}

// The rows run on one after another; the record's next value is only the row a displaced run
// goes back to.
void next_row(NpcEventActor* e, PlayState* play) {
    npc_group_set_row(e, play, static_cast<uint8_t>(e->script_row + 1));
}

// The script states that wait on an action: 4 on the table's turn, 9 on its run, 10 on the walk
// back to the row's point, the only one the group orders itself.
bool waits_on_action(uint8_t state) { return state == 4 || state == 9 || state == 10; }

void walk_back(NpcEventActor* e) {
    npc_request_argument arg{};
    arg.x = e->point_x;
    arg.z = e->point_z;
    npc_request_action(&e->npc, 4, kNpcActWalk, 3, &arg);
}

bool on_point(const NpcEventActor* e) { return npc_distance_sq(&e->npc, e->point_x, e->point_z) <= kNpcGroupSettledSq; }

// The row bit that state 5 waits for in the slot's state bits B (0 for rows without one).
uint16_t row_bit(uint8_t row, bool odd) {
    switch (row) {
    case 3: return odd ? 0x2u : 0x1u;
    case 13: return odd ? 0x4u : 0x8u;
    case 28: return odd ? 0x10u : 0x20u;
    default: return 0;
    }
}

uint16_t member_bit(const Actor* a) { return static_cast<uint16_t>(1u << ((a->name_id + 8) & 31)); }

// One frame of the script; `ended` when the member's action has ended.
void script(NpcEventActor* e, PlayState* play, bool ended) {
    Actor* a = npc_base(&e->npc);
    NpcGroupSlot* slot = npc_group_slot();
    shrine_event_service_table* s = service();
    switch (e->script_state) {
    case 1:
        if (s == nullptr) break;
        e->value = static_cast<uint8_t>(s->place_villager != nullptr ? s->place_villager(a) : 0);
        a->shape_angle.y = a->world.angle.y = e->npc.target_facing = static_cast<int16_t>(0x8000);
        npc_group_set_row(e, play, leader(a) ? 0 : 1);
        break;
    case 2: {
        // The landmark's front is the event's spot (x, z, y).
        int16_t front[3] = {};
        const bool found = field_find_landmark_front(front);
        if (!found && (slot == nullptr || slot->setup != 1)) break;
        if (slot != nullptr) {
            if (found) slot->x = front[0], slot->z = front[1], slot->y = front[2];
            slot->setup = 1;
            slot->facing = 0;
        }
        e->value = 5;
        npc_group_set_row(e, play, 4);
        break;
    }
    case 3:
        if (slot == nullptr || slot->setup != 1) break;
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
        if (ended && e->npc.action_kind == kNpcActTurn) next_row(e, play);
        break;
    case 5: {
        const uint16_t bit = row_bit(e->script_row, (a->name_id & 1) != 0);
        if (slot == nullptr || bit == 0 || (slot->bits_b & bit) == 0) break;
        slot->bits_b = static_cast<uint16_t>(slot->bits_b & ~bit);
        if (e->script_row == 28 && (slot->bits_a & 0x4000u)) {
            slot->bits_a = static_cast<uint16_t>(slot->bits_a & ~0x4000u);
            npc_group_set_row(e, play, 43);
        } else {
            next_row(e, play);
        }
        break;
    }
    case 6:
    case 7:
        if (e->script_state == 7 && e->npc.frame_changed && e->npc.frame == 33)
            if (effect_service_table* effects = service_table_pointers().effect_service)
                effects->make(118, &a->world.pos, 1, a->shape_angle.y, play, a->name_id, 0, 0);
        if (npc_loop_ended(&e->npc)) next_row(e, play);
        break;
    case 8:
        if (e->value > 0) e->value--;
        if (e->value == 0) next_row(e, play);
        break;
    case 9:
        if (!ended || e->npc.action_kind != kNpcActRun) break;
        if (on_point(e)) {
            a->collision.weight = 255;
            next_row(e, play);
        } else {
            // Pushed off its point: walk back (row 33), then take the row the record names (the
            // turn before the run).
            e->return_row = e->next_row;
            npc_group_set_row(e, play, 33);
        }
        break;
    case 10:
        if (!ended) break;
        if (e->npc.action_kind == kNpcActWalk && on_point(e))
            npc_group_set_row(e, play, e->return_row);
        else
            walk_back(e);
        break;
    case 11:
    case 12:
        if (slot != nullptr && (slot->bits_a & (e->script_state == 11 ? 0x2000u : 0x1000u))) next_row(e, play);
        break;
    case 13:
        if (slot != nullptr) slot->facing = static_cast<uint8_t>((a->name_id & 0xFF) - 88);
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
        if (player_lib_flag_clear(play)) {
            player_lib_request_74(play, 1, nullptr);
        } else {
            if (slot != nullptr) slot->bits_a |= kShrineServeBit;
            next_row(e, play);
        }
        break;
    case 17:
        // The bit word is negative while the player is served.
        if (slot == nullptr || static_cast<int16_t>(slot->bits_a) < 0) break;
        slot->bits_a |= 0x4000u;
        slot->bits_b = static_cast<uint16_t>(slot->bits_b & ~member_bit(a));
        npc_group_set_row(e, play, 10);
        break;
    default: break;
    }
}

void own_think(Actor* actor, PlayState* play, int32_t mode) {
    NpcEventActor* e = npc_event_of(actor);
    if (mode == 0) {
        e->npc.think_flags = 0;
        npc_set_request(actor, 4, kNpcActStand, 0, nullptr);
        return;
    }
    if (demo_is_running(7, actor)) return;
    const bool ended = e->npc.action_state == kNpcNone;
    const bool moves = waits_on_action(e->script_state);
    if (ended) {
        e->npc.flags = 23;
        if (!moves) npc_set_request(actor, 4, kNpcActStand, 0, nullptr);
    }
    if (moves || e->npc.action_kind == kNpcActStand) script(e, play, ended);
}

void own_talk(Actor* actor, PlayState* play, int32_t mode) {
    if (mode != 0) return npc_event_talk_main(actor, play);
    NpcEventActor* e = npc_event_of(actor);
    e->npc.own_think = reinterpret_cast<void*>(&own_think);
    e->npc.requested_hidden = 0;
    e->npc.talk_request = &npc_event_nothing;
    // The script state is the routine's wait value from here on; a talk's answer that changes the
    // wait value names the row to go on with.
    e->script_state = e->shrine.wait_value = 1;
    npc_think(actor, play, 9, 0);
}

void group_move(Actor* actor, PlayState* play) {
    NpcEventActor* e = npc_event_of(actor);
    if (npc_service_table* t = service_table_pointers().npc) t->main_move(actor, play);
    actor->shadow_size_x = actor->shadow_size_z = 20.0f;
    NpcGroupSlot* slot = npc_group_slot();
    if (slot == nullptr || slot->setup != 2 || leader(actor) || e->deleted) return;
    e->deleted = 1;
    slot->bits_a |= member_bit(actor);
    m_actor_delete_request(actor);
}

void group_save(Actor* actor, PlayState*) { npc_actor_store_position(actor, nullptr); }

void group_destroy(Actor* actor, PlayState* play) {
    if (leader(actor))
        if (NpcGroupSlot* slot = npc_group_slot()) {
            slot->setup = 2;
            slot->bits_a = 1;
        }
    npc_event_destroy(actor, play);
}

// Each frame of a talk: the talk procedure the table's talk start gave the member (the answer to
// its question, then the wait for the talk's end) holds the talk while its cut-scene runs. An
// answer that gave the routine a row of its own (the walk to the offering) is taken once the talk
// is over.
int32_t group_talk_end(Actor* actor) {
    NpcEventActor* e = npc_event_of(actor);
    if (service() != nullptr) {
        shrine_event_villager_talk(e);
        if (e->shrine.talk_proc != 0 && (demo_is_running(7, actor) || demo_is_running(8, actor))) return 0;
    }
    const int32_t ended = npc_event_talk_end(actor);
    if (ended && service() != nullptr && e->shrine.wait_value != e->script_state)
        npc_group_set_row(e, nullptr, e->shrine.wait_value);
    return ended;
}

const npc_ct_record kRecord = {&group_move,        &npc_event_draw,       5,
                               &npc_event_nothing, &npc_event_talk_start, &group_talk_end};

void construct(Actor* actor, PlayState* play) {
    if (!npc_event_construct(actor, play, &kRecord, &own_talk)) return;
    NpcEventActor* e = npc_event_of(actor);
    e->npc.chat_cooldown = -1.0f;
    e->message = kMessageBase[npc_actor_kind(&e->npc)];
    e->npc.ground_check_mode = 0;
    actor->gravity = 0.0f;
    e->npc.flags |= kNpcFlagNoVerticalSpeed;
    e->npc.shadow_size = 20.0f;
    actor->world.pos.y = actor->bg.ground_y;
    if (!leader(actor)) return;
    actor->cull_forward = 800.0f; // the leader is let go of nearer than the others
    uint8_t* data = event_slot_data(1, 7);
    const bool existing = data != nullptr;
    if (data == nullptr) data = event_slot_open(1, 7);
    if (data == nullptr) return;
    auto* slot = reinterpret_cast<NpcGroupSlot*>(data);
    slot->setup = existing ? 1 : 0;
    slot->bits_a = slot->bits_b = 0;
}

} // namespace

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

void npc_group_set_row(NpcEventActor* e, PlayState*, uint8_t row) {
    e->script_row = row;
    shrine_event_service_table* s = service();
    if (s == nullptr || s->think_select == nullptr) {
        e->npc.talk_request = &npc_event_nothing;
        return;
    }
    // The row's record is loaded into the routine fields; the script takes its state, value, return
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
    // The table's record has ordered the member's turn or run; only the walk back is the group's.
    if (e->script_state == 10) walk_back(e);
}

const ActorProfile npc_group_profile = npc_event_profile(152, &construct, &group_destroy, &group_save,
                                                         sizeof(NpcEventActor), static_cast<int16_t>(kLeader));
