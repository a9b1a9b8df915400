// The four participants of the 8:00 morning event (profile 238, 0xD088-0xD08B): they stand at
// their places, talk by the event's state and turn back to their facing after a talk.
#include "actor/npc/ac_npc_morning.h"

#include "actor/control/ac_morning_event.h"
#include "actor/npc/npc_behaviour.h"
#include "actor/npc/npc_event_file.h"
#include "game/m_demo.h"
#include "game/play.h"
#include "static/gamemath/gamemath.h"
#include "game/service_tables.h"

namespace {

// Places four villagers by name id, keeps each at its own facing and picks its talk from the
// morning event's phase. The phase is read into time_class at set-up and again on each main pass
// of the action, and start_talk uses that stored value. own_talk installs own_think, which hands
// over own_action and its two steps. The state and message functions at the end are also open to
// other files.
constexpr int32_t kTalkBase[6] = {15698, 15729, 15605, 15636, 15667, 15760};
// Offsets from the spawn point as x and z, indexed by member: member 0 moves 20 units towards
// negative z, member 1 moves 20 towards positive x.
constexpr float kOffsets[4][2] = {{0, -20}, {20, 0}, {20, 0}, {0, -20}};
// Angles from 0x8000 up need the cast to fit a signed 16-bit value: 0x9500 is held as -27392.
constexpr int16_t kFacings[4] = {0x6B00, static_cast<int16_t>(0x8000), static_cast<int16_t>(0x8000),
                                 static_cast<int16_t>(0x9500)};

void start_talk(Actor* actor, PlayState*) {
    const NpcEventActor* e = npc_event_of(actor);
    demo_set_talk_message(npc_morning_message(npc_actor_kind(&e->npc), e->time_class) + npc_event_r());
}
void talk_request(Actor* actor, PlayState*) { demo_queue_request(7, actor, &start_talk); }

// The event's state; state 4 (the last minute) says nothing.
void refresh_state(NpcEventActor* e) {
    e->time_class = npc_morning_state();
    // Only state 4 is silent. State 5, which stands for a missing record, still gets the normal
    // talk request.
    e->npc.talk_request = e->time_class == 4 ? &npc_event_nothing : &talk_request;
}

// Steps: 0 stand, 1 turn back to the member's facing.
void stand(NpcEventActor* e, PlayState*) {
    if (npc_loop_ended(&e->npc)) e->npc.action_state = kNpcNone;
}
void turn_back(NpcEventActor* e, PlayState*) {
    e->npc.target_facing = e->home_facing;
    // The step ends on exact equality with the member's facing, not on being close to it.
    if (npc_base(&e->npc)->shape_angle.y == e->home_facing) npc_event_step(e, 0);
}
constexpr NpcEventStep kSteps[2] = {{5, &stand}, {0, &turn_back}};

void own_action(Actor* actor, PlayState* play, int32_t mode) {
    NpcEventActor* e = npc_event_of(actor);
    switch (mode) {
    case 0:
        e->steps = kSteps;
        // After a conversation it turns back to its facing; the very first stand starts anywhere.
        if (e->npc.previous_action_kind == kNpcActTalk) {
            npc_event_step(e, 1);
        } else {
            npc_event_step(e, 0);
            // Here loops is a one-time flag, not a counter: while it is 0 the stand starts at a
            // random frame, which keeps the four from moving in step. With frames 1 to 41 and a
            // draw of 0.5, it starts at 21.
            if (e->loops == 0) {
                e->loops = 1;
                SkeletonAnime& main = e->npc.anime[0];
                main.frame.current = main.frame.start + random_float01() * (main.frame.end - main.frame.start);
            }
        }
        break;
    case 2:
        refresh_state(e);
        npc_event_step_main(e, play);
        break;
    default: break;
    }
}

// No angle check is needed here, because own_action has already chosen the turn if a talk came
// before.
void stand_again(NpcEventActor* e) { npc_event_step(e, 0); }

void own_think(Actor* actor, PlayState*, int32_t mode) {
    if (mode == 0)
        npc_event_think_init(actor, &own_action, 0);
    else
        npc_event_think_main(actor, 0, &stand_again);
}

void own_talk(Actor* actor, PlayState* play, int32_t mode) {
    if (mode != 0) return npc_event_talk_main(actor, play);
    NpcEventActor* e = npc_event_of(actor);
    npc_actor* npc = &e->npc;
    npc->own_think = reinterpret_cast<void*>(&own_think);
    npc->flags = 55;
    npc->override_21 = 5;
    npc->ground_check_mode = 1;
    actor->collision.weight = 254;
    // Name ids 0xD088 to 0xD08B give 0 to 3; the mask keeps the index inside both four-entry
    // tables.
    e->member = (actor->name_id - 0xD088) & 3;
    actor->world.pos.x += kOffsets[e->member][0];
    actor->world.pos.z += kOffsets[e->member][1];
    e->home_facing = kFacings[e->member];
    // Body, movement and target angles are set together, so the villager has no turn to make when
    // it appears.
    actor->shape_angle.y = actor->world.angle.y = npc->target_facing = e->home_facing;
    refresh_state(e);
    npc_think(actor, play, 9, 0);
}

const npc_ct_record kRecord = {&npc_event_move, &npc_event_draw,       5,
                               &talk_request,   &npc_event_talk_start, &npc_event_talk_end};

void construct(Actor* actor, PlayState* play) { npc_event_construct(actor, play, &kRecord, &own_talk); }

} // namespace

int32_t npc_morning_state(void) {
    const MorningEventRecord* record = service_table_pointers().morning_event;
    return record != nullptr ? record->phase : 5;
}

int32_t npc_morning_message(int32_t kind, int32_t state) {
    // States 0 to 3 add 0, 3, 6 and 9; from 4 on, one is taken off first, so 4 shares offset 9 and
    // 5 gives 12. Kind 2 in state 5 yields 15605 + 12 = 15617. A kind outside 0 to 5 uses the
    // first base.
    return kTalkBase[kind >= 0 && kind < 6 ? kind : 0] + 3 * (state >= 4 ? state - 1 : state);
}

const ActorProfile npc_morning_profile = npc_event_profile(238, &construct);
