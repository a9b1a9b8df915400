// The performing group: the leader keeps the event slot, the members follow the house-control
// service's script rows while they stand, and they leave when the slot says the show is over.
#include "actor/ac_npc_group.h"

#include "actor/npc_behaviour.h"
#include "actor/npc_event_file.h"
#include "actor/npc_procs.h"
#include "game/m_demo.h"
#include "game/m_event.h"
#include "game/m_npc_schedule.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "game/svc_player.h"

namespace {

constexpr uint16_t kLeader = 0xD058;
constexpr int32_t kMessageBase[6] = {7679, 7697, 7661, 7715, 7733, 7751};

house_control_service* service() { return service_table_pointers().house_control; }

bool leader(const Actor* actor) { return actor->name_id == kLeader; }

void start_talk(Actor* actor, PlayState*) {
    if (house_control_service* s = service(); s != nullptr && s->talk != nullptr) s->talk(actor, 0);
}
void start_call_out(Actor* actor, PlayState*) {
    if (house_control_service* s = service(); s != nullptr && s->talk != nullptr) s->talk(actor, 1);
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

void next_row(NpcEventActor* e, PlayState* play) { npc_group_set_row(e, play, e->next_row); }

// One frame of the script while the member stands.
void script(NpcEventActor* e, PlayState* play) {
    Actor* a = npc_base(&e->npc);
    NpcGroupSlot* slot = npc_group_slot();
    house_control_service* s = service();
    switch (e->script_state) {
    case 1:
        if (s == nullptr) break;
        e->value = static_cast<uint8_t>(s->start_value != nullptr ? s->start_value() : 0);
        a->shape_angle.y = a->world.angle.y = e->npc.target_facing = static_cast<int16_t>(0x8000);
        npc_group_set_row(e, play, leader(a) ? 0 : 1);
        break;
    case 3:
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
        if (e->npc.action_kind == kNpcActTurn && e->npc.action_state == kNpcNone) next_row(e, play);
        break;
    case 6:
        if (npc_loop_ended(&e->npc)) next_row(e, play);
        break;
    case 8:
        if (e->value > 0) e->value--;
        if (e->value == 0) next_row(e, play);
        break;
    case 11:
    case 12:
        if (slot != nullptr && (slot->bits & (e->script_state == 11 ? 0x2000u : 0x1000u))) next_row(e, play);
        break;
    case 13:
        if (slot != nullptr) slot->member = static_cast<uint8_t>((a->name_id & 0xFF) - 88);
        npc_group_set_row(e, play, 2);
        break;
    case 14:
        if (s != nullptr && s->counted_step != nullptr && s->counted_step(a, e->value) == 1) {
            e->value++;
            next_row(e, play);
        }
        break;
    case 15:
        if (s != nullptr && s->step != nullptr) s->step();
        if (player_lib_action(play) != 75) next_row(e, play);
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
    if (e->npc.action_state == kNpcNone) {
        e->npc.flags = 23;
        npc_set_request(actor, 4, kNpcActStand, 0, nullptr);
    }
    if (e->npc.action_kind == kNpcActStand) script(e, play);
}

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
    if (slot == nullptr || slot->state != 2 || leader(actor) || e->deleted) return;
    e->deleted = 1;
    slot->bits |= 1u << ((actor->name_id + 8) & 31);
    m_actor_delete_request(actor);
}

void group_save(Actor* actor, PlayState*) { npc_actor_store_position(actor, nullptr); }

void group_destroy(Actor* actor, PlayState* play) {
    if (leader(actor))
        if (NpcGroupSlot* slot = npc_group_slot()) {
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
    slot->state = existing ? 1 : 0;
    slot->bits = slot->rows = 0;
}

} // namespace

NpcGroupSlot* npc_group_slot(void) { return reinterpret_cast<NpcGroupSlot*>(event_slot_data(1, 7)); }

void npc_group_member_set(Actor* actor, uint8_t script_state, uint8_t value, uint8_t next_row) {
    NpcEventActor* e = npc_event_of(actor);
    e->script_state = script_state;
    e->value = value;
    e->next_row = next_row;
}

void npc_group_set_row(NpcEventActor* e, PlayState* play, uint8_t row) {
    e->script_row = row;
    house_control_service* s = service();
    if (s == nullptr || s->row == nullptr) {
        e->npc.talk_request = &npc_event_nothing;
        return;
    }
    switch (s->row(npc_base(&e->npc), play, row)) {
    case 1: e->npc.talk_request = &talk_request; break;
    case 2: e->npc.talk_request = &call_out; break;
    default: e->npc.talk_request = &npc_event_nothing; break;
    }
    e->talk_skip = 1;
}

const ActorProfile npc_group_profile = npc_event_profile(152, &construct, &group_destroy, &group_save,
                                                         sizeof(NpcEventActor), static_cast<int16_t>(kLeader));
