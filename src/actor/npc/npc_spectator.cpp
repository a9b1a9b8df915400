// The event spectators' shared steps: stand, cheer and pose at a fixed place.
#include "actor/npc/npc_spectator.h"

#include "actor/npc/npc_procs.h"
#include "game/m_demo.h"
#include "game/m_lib.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "game/service_tables.h"

namespace {

// Drives one member of a spectator group through short steps. The talk process in mode 0 stores
// the group and derives member, facing and message from it; the action process then picks a step
// from kSteps. A step ends by setting action_state to kNpcNone, and thinking is given next() to
// draw another. The group is kept by pointer in steps_data, so it must outlive the actor and be
// stored before enter reads it.
constexpr uint16_t kCheerSounds[4] = {47, 49, 50, 51};

const NpcSpectatorGroup* group_of(const NpcEventActor* e) {
    return reinterpret_cast<const NpcSpectatorGroup*>(e->steps_data);
}

void count_loops(NpcEventActor* e, PlayState*) {
    // The count drops at a loop's end, not each frame, so 3 loops end the step on the third; 0
    // ends it on the first, like 1.
    if (npc_loop_ended(&e->npc) && --e->loops <= 0) e->npc.action_state = kNpcNone;
}
void cheer(NpcEventActor* e, PlayState* play) {
    sound_source_level_start(npc_base(&e->npc), e->sound, &npc_base(&e->npc)->world.pos);
    count_loops(e, play);
}
void pose_once(NpcEventActor* e, PlayState*) {
    if (npc_loop_ended(&e->npc)) e->npc.action_state = kNpcNone;
}
void turn_back(NpcEventActor* e, PlayState*) {
    e->npc.target_facing = e->home_facing;
    if (npc_base(&e->npc)->shape_angle.y == e->home_facing) e->npc.action_state = kNpcNone;
}
// The index ties things together: it also selects the loop range in the group, and step 1 is the
// one enter draws a sound for.
constexpr NpcEventStep kSteps[4] = {{72, &count_loops}, {74, &cheer}, {73, &pose_once}, {1, &turn_back}};

void enter(NpcEventActor* e, uint8_t step) {
    const NpcSpectatorGroup* g = group_of(e);
    const int16_t low = g->loops[step][0], high = g->loops[step][1];
    // Both ends count: 2 and 4 give 2 to 4 from random_below(3). With high not above low no draw
    // is made and low is used.
    e->loops = low + (high > low ? random_below(high - low + 1) : 0);
    if (step == 1) e->sound = static_cast<uint8_t>(kCheerSounds[random_below(4)]);
    npc_event_step(e, step);
}

void next(NpcEventActor* e) { enter(e, npc_spectator_next_step(e)); }

} // namespace

int32_t npc_spectator_message(const NpcSpectatorGroup& group, int32_t kind, int32_t member) {
    return group.message_base[kind >= 0 && kind < 6 ? kind : 0] + 3 * member;
}

uint8_t npc_spectator_next_step(const NpcEventActor* e) {
    if (random_below(2) == 0) return 0;
    return (e->member & 1) ? 2 : 1;
}

void npc_spectator_talk(Actor* actor, PlayState* play, int32_t mode, const NpcSpectatorGroup& group,
                        NpcOwnActionProc own_think) {
    NpcEventActor* e = npc_event_of(actor);
    if (mode != 0) {
        // The tool is made on a main run rather than at setup, and tried again on later runs as
        // long as none is held.
        if (group.tool >= 0 && (e->member & 1) && e->npc.held_tool_actor == nullptr)
            if (tool_service_table* tools = service_table_pointers().tool)
                e->npc.held_tool_actor = tools->make_tool(group.tool, 4, actor, play, -1, nullptr);
        return npc_event_talk_main(actor, play);
    }
    npc_actor* npc = &e->npc;
    npc->own_think = reinterpret_cast<void*>(own_think);
    e->steps_data = &group;
    // Ids in a row map to members 0 to 3: first_id + 2 is member 2, and first_id + 5 wraps to 1.
    e->member = (actor->name_id - group.first_id) & 3;
    e->home_facing = group.facings[e->member];
    actor->shape_angle.y = actor->world.angle.y = npc->target_facing = e->home_facing;
    e->message = npc_spectator_message(group, npc_actor_kind(npc), e->member) + npc_event_r();
    npc->override_21 = 72;
    npc->talk_pose_mode = 1;
    npc->flags = 311;
    npc->ground_check_mode = 1;
    npc_think(actor, play, 9, 0);
}

void npc_spectator_think(Actor* actor, int32_t mode, NpcOwnActionProc own_action) {
    if (mode == 0)
        npc_event_think_init(actor, own_action, 2);
    else
        npc_event_think_main(actor, 2, &next);
}

void npc_spectator_action(Actor* actor, PlayState* play, int32_t mode, const NpcSpectatorGroup&) {
    NpcEventActor* e = npc_event_of(actor);
    switch (mode) {
    case 0:
        e->steps = kSteps;
        // After a conversation the member turns back to its place's facing first.
        if (e->npc.previous_action_kind == kNpcActTalk && actor->shape_angle.y != e->home_facing)
            npc_event_step(e, 3);
        else
            next(e);
        break;
    case 2: npc_event_step_main(e, play); break;
    default: break;
    }
}
