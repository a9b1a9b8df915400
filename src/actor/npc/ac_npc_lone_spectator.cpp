// The lone spectator: it turns to the front and stands, and turns to the front again after a talk.
#include "actor/npc/ac_npc_lone_spectator.h"

#include "actor/npc/npc_event_file.h"
#include "game/m_demo.h"

namespace {

// Stands a villager facing angle 0. The constructor passes own_talk to the shared event code,
// own_talk's set-up installs own_think, and own_think hands over own_action, which runs the
// two-entry step table. Action begins with the turn and passes to the stand once the body has
// reached the front.
constexpr int32_t kTalkBase[6] = {15524, 15555, 15431, 15462, 15493, 15586};

void start_talk(Actor* actor, PlayState*) {
    demo_set_talk_message(kTalkBase[npc_actor_kind(npc_of(actor))] + npc_event_r());
}
void talk_request(Actor* actor, PlayState*) { demo_queue_request(7, actor, &start_talk); }

// Steps: 0 stand until the loop ends, 1 turn to the front.
void stand(NpcEventActor* e, PlayState*) {
    if (npc_loop_ended(&e->npc)) e->npc.action_state = kNpcNone;
}
void turn_front(NpcEventActor* e, PlayState*) {
    e->npc.target_facing = 0;
    e->npc.turn_speed = 0x0800;
    // The test is for exactly 0, so the turn step lasts until the body angle lands on the target
    // and not merely near it.
    if (npc_base(&e->npc)->shape_angle.y == 0) npc_event_step(e, 0);
}
constexpr NpcEventStep kSteps[2] = {{5, &stand}, {1, &turn_front}};

void own_action(Actor* actor, PlayState* play, int32_t mode) {
    NpcEventActor* e = npc_event_of(actor);
    if (mode == 0) {
        e->steps = kSteps;
        npc_event_step(e, 1);
    } else if (mode == 2) {
        npc_event_step_main(e, play);
    }
}

// The turn is skipped when the body already faces 0; an angle such as 0x4000, left by a talk, goes
// through step 1 first.
void stand_again(NpcEventActor* e) { npc_event_step(e, npc_base(&e->npc)->shape_angle.y == 0 ? 0 : 1); }

void own_think(Actor* actor, PlayState*, int32_t mode) {
    if (mode == 0)
        npc_event_think_init(actor, &own_action, 2);
    else
        npc_event_think_main(actor, 2, &stand_again);
}

void own_talk(Actor* actor, PlayState* play, int32_t mode) {
    if (mode != 0) return npc_event_talk_main(actor, play);
    npc_actor* npc = npc_of(actor);
    npc->own_think = reinterpret_cast<void*>(&own_think);
    npc->chat_cooldown = -1.0f;
    actor->collision.weight = 254;
    npc->flags = 3;
    npc_think(actor, play, 9, 0);
}

const npc_ct_record kRecord = {&npc_event_move, &npc_event_draw,       5,
                               &talk_request,   &npc_event_talk_start, &npc_event_talk_end};

// It stands 20 units right of its spawn point.
void construct(Actor* actor, PlayState* play) {
    // The shift comes before the shared constructor, so that call already sees the final position:
    // a spawn x of 100 becomes 120.
    actor->world.pos.x += 20.0f;
    npc_event_construct(actor, play, &kRecord, &own_talk);
}

} // namespace

const ActorProfile npc_lone_spectator_profile = npc_event_profile(235, &construct);
