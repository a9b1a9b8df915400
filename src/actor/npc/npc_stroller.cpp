// The strolling spectators' shared steps: turn, walk and pause near where they were made.
#include "actor/npc/npc_stroller.h"

#include "actor/npc/npc_procs.h"
#include "game/m_demo.h"
#include "game/m_field_info.h"
#include "game/m_lib.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "static/gamemath/gamemath.h"

#include <cmath>
#include <cstdlib>

namespace {

// World units from the actor's home position; npc_stroller_keep_near passes it on as the radius.
constexpr float kCircle = 100.0f;
// Compared with a delay that grows by math_frame_factor() per call, so the walk's length follows
// elapsed frames, not the number of calls.
constexpr float kWalkFrames = 60.0f;

// Valid once npc_stroller_talk has run in mode 0, which stores the description in steps_data;
// enter reads it through here.
const NpcStroller* stroller_of(const NpcEventActor* e) { return reinterpret_cast<const NpcStroller*>(e->steps_data); }

bool attention(void) {
    const npc_service_table* t = service_table_pointers().npc;
    return t != nullptr && t->attention.kind != 0;
}

// Starting builds up to speed 1 through the acceleration, while stopping also zeroes the current
// speed so that the actor does not slide on.
void moving(NpcEventActor* e, bool walk) {
    e->npc.target_speed = walk ? 1.0f : 0.0f;
    e->npc.acceleration = 0.1f;
    e->npc.deceleration = 0.2f;
    if (!walk) npc_base(&e->npc)->speed = 0.0f;
}

} // namespace

void npc_stroller_turn(NpcEventActor* e, PlayState*) {
    e->npc.turn_speed = 0x0800;
    // The turn ends on exact equality of the two angles. The delay is reset here because the walk
    // step counts its time in it from zero.
    if (npc_base(&e->npc)->shape_angle.y == e->npc.target_facing) {
        moving(e, true);
        e->delay = 0.0f;
        npc_event_step(e, 1);
    }
}
void npc_stroller_walk(NpcEventActor* e, PlayState*) {
    e->npc.turn_speed = static_cast<int16_t>(1024 * math_frame_factor());
    e->delay += math_frame_factor();
    npc_stroller_keep_near(e);
    // An obstacle ends the walk early. Setting kNpcNone marks the action as ended, which is how a
    // step gives way to a new choice.
    if (e->npc.blocked != 0 || e->delay >= kWalkFrames) {
        moving(e, false);
        e->npc.action_state = kNpcNone;
    }
}
void npc_stroller_pause(NpcEventActor* e, PlayState*) {
    e->npc.target_facing = e->home_facing;
    e->npc.turn_speed = 0x0800;
    // The count drops only when an animation loop ends; enter sets it to 2, so a pause lasts two
    // loops.
    if (npc_loop_ended(&e->npc) && --e->loops <= 0) e->npc.action_state = kNpcNone;
}

namespace {

// Chooses and starts the next step. The step table is installed before npc_event_step is called,
// and the loop and delay counters are reset for whichever step was drawn.
void enter(NpcEventActor* e) {
    const NpcStroller& s = *stroller_of(e);
    e->steps = s.steps;
    int16_t facing = 0;
    const uint8_t step = npc_stroller_next(e, s, attention(), &facing);
    e->npc.flags = step == 2 ? 259 : 3;
    e->loops = 2;
    e->delay = 0.0f;
    // A pause leaves facing undrawn, and npc_stroller_pause aims at home_facing itself.
    if (step != 2) e->npc.target_facing = facing;
    moving(e, step == 1);
    npc_event_step(e, step);
}

} // namespace

uint8_t npc_stroller_next(NpcEventActor* e, const NpcStroller& s, bool attention_current, int16_t* facing) {
    // For a stroller that does not pause, the test stops at s.pauses and uses up no random number.
    if (s.pauses && random_float01() < (attention_current ? 0.3f : 0.05f)) return 2;
    *facing = static_cast<int16_t>(random_float01() * 65536.0f);
    // The 16-bit cast wraps the difference to the shorter way round: 0x7000 against -0x7000 gives
    // 0xE000, read as -0x2000, so 0x2000. Up to 0x6000 (135 degrees) the walk starts at once.
    const int32_t off =
        std::abs(static_cast<int32_t>(static_cast<int16_t>(*facing - npc_base(&e->npc)->shape_angle.y)));
    return off < 0x6001 && e->npc.blocked == 0 ? 1 : 0;
}

void npc_stroller_keep_near(NpcEventActor* e) { npc_event_keep_within(e, kCircle); }

bool npc_event_keep_within(NpcEventActor* e, float radius) {
    Actor* a = npc_base(&e->npc);
    bool set_back = false;
    const float dx = a->world.pos.x - a->home.pos.x, dz = a->world.pos.z - a->home.pos.z;
    const float d = std::sqrt(dx * dx + dz * dz);
    // Scales the offset back onto the circle: with radius 100, an offset of (120, 160) has length
    // 200 and becomes (60, 80). The block test below then sees the corrected position.
    if (d > radius) {
        a->world.pos.x = a->home.pos.x + dx * radius / d;
        a->world.pos.z = a->home.pos.z + dz * radius / d;
        set_back = true;
    }
    int32_t bx, bz;
    if (!field_pos_to_block(&bx, &bz, &a->world.pos) || (bx == a->block_x && bz == a->block_z)) return set_back;
    float ox = 0.0f, oz = 0.0f;
    field_block_origin(&ox, &oz, a->block_x, a->block_z);
    if (bx < a->block_x) a->world.pos.x = ox;
    if (bx > a->block_x) a->world.pos.x = ox + 319.0f;
    if (bz < a->block_z) a->world.pos.z = oz;
    if (bz > a->block_z) a->world.pos.z = oz + 319.0f;
    return true;
}

void npc_stroller_talk(Actor* actor, PlayState* play, int32_t mode, const NpcStroller& s, NpcOwnActionProc own_think) {
    NpcEventActor* e = npc_event_of(actor);
    if (mode != 0) {
        // The tool is made on a later call, not during set-up, and is tried again as long as none
        // is held.
        if (s.tool >= 0 && e->npc.held_tool_actor == nullptr)
            if (tool_service_table* tools = service_table_pointers().tool)
                e->npc.held_tool_actor = tools->make_tool(s.tool, 4, actor, play, -1, nullptr);
        return npc_event_talk_main(actor, play);
    }
    e->npc.own_think = reinterpret_cast<void*>(own_think);
    // Both own_think and steps_data must be in place before npc_think below, since process 9 calls
    // own_think straight away.
    e->steps_data = &s;
    e->message = s.message_base[npc_actor_kind(&e->npc)] + npc_event_r();
    if (s.tool >= 0) e->npc.carry_index = 2;
    // This is also the facing that a pausing stroller turns back to in its pause step.
    e->home_facing = s.pauses ? static_cast<int16_t>(random_float01() * 65536.0f) : 0;
    actor->shape_angle.y = actor->world.angle.y = e->npc.target_facing = e->home_facing;
    npc_think(actor, play, 9, 0);
}

void npc_stroller_think(Actor* actor, int32_t mode, NpcOwnActionProc own_action) {
    if (mode == 0)
        npc_event_think_init(actor, own_action, 2);
    else
        npc_event_think_main(actor, 2, &enter);
}

void npc_stroller_action(Actor* actor, PlayState* play, int32_t mode, const NpcStroller&) {
    NpcEventActor* e = npc_event_of(actor);
    if (mode == 0)
        enter(e);
    else if (mode == 2)
        npc_event_step_main(e, play);
}
