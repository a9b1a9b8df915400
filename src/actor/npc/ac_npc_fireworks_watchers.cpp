// The fireworks watchers: they turn to their watch point, stand with a sparkler, and cheer or pose
// while the fireworks post attention events.
#include "actor/npc/ac_npc_fireworks_watchers.h"

#include "actor/npc/npc_event_file.h"
#include "actor/npc/npc_procs.h"
#include "game/m_demo.h"
#include "game/m_lib.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "static/gamemath/gamemath.h"

namespace {

// Moves each watcher from turning to its watch point into a cycle of standing, cheering and posing
// that follows the attention event in the villager service table. A step ends by setting
// action_state to kNpcNone; own_think hands next to npc_event_think_main to choose the following
// step, and enter prepares the step's fields. The member number, taken from the name id, decides
// the order of the steps and the messages.
constexpr int32_t kTalkBase[6] = {5714, 5729, 5699, 5744, 5759, 5774};
constexpr int16_t kFacings[4] = {static_cast<int16_t>(0x8000), static_cast<int16_t>(0x8000),
                                 static_cast<int16_t>(0x8000), static_cast<int16_t>(0x8000)};
constexpr uint16_t kCheerSounds[4] = {47, 49, 50, 51};
constexpr int32_t kSparkler = 41;

bool attention(void) {
    const npc_service_table* t = service_table_pointers().npc;
    return t != nullptr && t->attention.kind != 0;
}

void start_talk(Actor* actor, PlayState*) {
    const NpcEventActor* e = npc_event_of(actor);
    demo_set_talk_message(npc_fireworks_message(npc_actor_kind(&e->npc), e->member) + npc_event_r());
}
void talk_request(Actor* actor, PlayState*) { demo_queue_request(7, actor, &start_talk); }

void enter(NpcEventActor* e, uint8_t step);

void turn(NpcEventActor* e, PlayState*) {
    if (npc_base(&e->npc)->shape_angle.y == e->npc.target_facing) e->npc.action_state = kNpcNone;
}
void loops(NpcEventActor* e, PlayState*) {
    // The count drops only when an animation loop has ended, so a value of 1 finishes the step at
    // the first loop end.
    if (npc_loop_ended(&e->npc) && --e->loops <= 0) e->npc.action_state = kNpcNone;
}
void cheer_or_pose(NpcEventActor* e, PlayState* play) {
    // The step breaks off as soon as the event lapses, whatever number of loops is left.
    if (!attention()) {
        e->npc.action_state = kNpcNone;
        return;
    }
    if (e->step == 2) sound_source_level_start(npc_base(&e->npc), e->sound, &npc_base(&e->npc)->world.pos);
    loops(e, play);
}
constexpr NpcEventStep kSteps[4] = {{1, &turn}, {5, &loops}, {67, &cheer_or_pose}, {66, &cheer_or_pose}};

void enter(NpcEventActor* e, uint8_t step) {
    static constexpr uint8_t kCarry[4] = {2, 2, 0, 0};
    e->npc.carry_index = kCarry[step];
    // Standing lasts one or two loops, cheering and posing three to six. The turn gets a count too
    // but does not read it.
    e->loops = step == 1 ? 1 + random_below(2) : 3 + random_below(4);
    e->npc.flags = step == 3 ? 311 : 55;
    if (step == 2) e->sound = static_cast<uint8_t>(kCheerSounds[random_below(4)]);
    npc_event_step(e, step);
}

void next(NpcEventActor* e) { enter(e, npc_fireworks_next_step(e->member, e->step, attention())); }

void own_action(Actor* actor, PlayState* play, int32_t mode) {
    NpcEventActor* e = npc_event_of(actor);
    if (mode == 0) {
        e->steps = kSteps;
        // The watch point lies 40 units from home along the facing; for 0x8000, half a turn, that
        // is straight towards negative z.
        const float x = actor->home.pos.x + angle_sin_f32(e->home_facing) * 40.0f;
        const float z = actor->home.pos.z + angle_cos_f32(e->home_facing) * 40.0f;
        npc_set_walk_target(actor, x, z);
        e->npc.turn_speed = 0x0800;
        enter(e, 0);
    } else if (mode == 2) {
        npc_event_step_main(e, play);
    }
}

void own_think(Actor* actor, PlayState*, int32_t mode) {
    if (mode == 0)
        npc_event_think_init(actor, &own_action, 2);
    else
        npc_event_think_main(actor, 2, &next);
}

void own_talk(Actor* actor, PlayState* play, int32_t mode) {
    NpcEventActor* e = npc_event_of(actor);
    if (mode != 0) {
        // The sparkler is asked for on each later call until one is held, so a missing tool
        // service only delays it.
        if (e->npc.held_tool_actor == nullptr)
            if (tool_service_table* tools = service_table_pointers().tool)
                e->npc.held_tool_actor = tools->make_tool(kSparkler, 4, actor, play, -1, nullptr);
        return npc_event_talk_main(actor, play);
    }
    e->npc.own_think = reinterpret_cast<void*>(&own_think);
    // The mask keeps the member within 0 to 3, the range of kFacings; 0xD02A gives 2.
    e->member = (actor->name_id - 0xD028) & 3;
    e->home_facing = kFacings[e->member];
    actor->shape_angle.y = actor->world.angle.y = e->home_facing;
    npc_think(actor, play, 9, 0);
}

const npc_ct_record kRecord = {&npc_event_move, &npc_event_draw,       5,
                               &talk_request,   &npc_event_talk_start, &npc_event_talk_end};

void construct(Actor* actor, PlayState* play) { npc_event_construct(actor, play, &kRecord, &own_talk); }

} // namespace

// Without an event the answer is 1, standing. With one, an even member goes from 1 to 2 and from 2
// back to 1, while an odd member goes from 1 to 3, then to 2, and stays with 2. The index is at
// most 1 + 1, the last entry.
uint8_t npc_fireworks_next_step(int32_t member, uint8_t last_step, bool attention_current) {
    if (!attention_current) return 1;
    static constexpr uint8_t kNext[3] = {1, 2, 3};
    return kNext[(member & 1) + (last_step == 1 ? 1 : 0)];
}

// A kind outside 0 to 5 uses the first base. Each member has three numbers: kind 1, member 2
// starts at 5729 + 6 = 5735.
int32_t npc_fireworks_message(int32_t kind, int32_t member) {
    return kTalkBase[kind >= 0 && kind < 6 ? kind : 0] + 3 * member;
}

const ActorProfile npc_fireworks_watchers_profile = npc_event_profile(26, &construct);
