/*
 * Runs a three-step cycle, one step call per frame: follow the player's block, count down, then
 * run the spawn modules. A step returns 1 when it is done, and spawn_set_move then goes to the
 * next_step that step has stored. The block chosen in the first step reaches the modules through
 * the work area. The placeholder profile points its procedures at an empty function.
 */
#include "actor/control/ac_spawn_set.h"

#include "game/m_field_info.h"
#include "game/m_field_near.h"
#include "game/m_player.h"
#include "game/play.h"

#include <cstring>

SpawnSetModule spawn_set_modules[2] = {&insect_spawn_set_run, &fish_spawn_set_run};

namespace {

void spawn_set_nothing(Actor*, PlayState*) {}

SpawnSetActor* spawn_set_of(Actor* a) { return reinterpret_cast<SpawnSetActor*>(a); }

// Where the player stands for the spawn sets: the position the player gives others when it keeps
// one (an automatic walk's target, the border position), else its own position.
bool player_reference_position(PlayState* play, Vec3f* out) {
    PlayerActor* p = m_player_of(play);
    if (p == nullptr) return false;
    if (p->service_table.ask_position(play, out) != 1) *out = p->actor.world.pos;
    return true;
}

// The block under the player is kept apart from the target block, which comes from the reference
// position. A position that cannot be turned into a block leaves the former numbers in place. The
// cycle goes on only when the placement state is 1.
int32_t follow_player(PlayState* play, SpawnSetActor* s) {
    s->previous_x = s->current_x;
    s->previous_z = s->current_z;
    PlayerActor* p = m_player_of(play);
    if (p != nullptr) {
        int32_t x = s->current_x, z = s->current_z;
        if (field_pos_to_block(&x, &z, &reinterpret_cast<Actor*>(p)->world.pos)) {
            s->current_x = x;
            s->current_z = z;
        }
    }
    if (!field_place_state_is(1)) return 0;
    Vec3f at;
    if (player_reference_position(play, &at)) {
        int32_t x = s->target_x, z = s->target_z;
        if (field_pos_to_block(&x, &z, &at)) {
            s->target_x = x;
            s->target_z = z;
        }
    }
    s->next_step = 1;
    return 1;
}

int32_t wait_countdown(PlayState*, SpawnSetActor* s) {
    if (s->next_step != 1) return 0;
    if (s->countdown > 0) s->countdown--;
    if (s->countdown > 0) return 0;
    s->next_step = 2;
    // Reloaded for the next cycle. From 5, the fifth call reaches 0 and finishes the step.
    s->countdown = kSpawnSetCountdown;
    return 1;
}

int32_t run_module(PlayState* play, SpawnSetActor* s) {
    int32_t result = 0;
    s->module = spawn_set_modules[s->module_index <= 1 ? s->module_index : 0];
    if (s->module != nullptr) {
        s->work.block_x = s->target_x;
        s->work.block_z = s->target_z;
        s->module(&s->work, play);
    }
    // One module per call: index 0, then 1, after which the cycle starts over. Placement state 3
    // ends it early, but the module of this call has already run.
    s->module_index++;
    if (s->module_index >= 2) {
        s->next_step = 0;
        s->module_index = 0;
        result = 1;
    }
    if (field_place_state_is(3)) {
        s->next_step = 0;
        s->module_index = 0;
        result = 1;
    }
    return result;
}

using SpawnSetStep = int32_t (*)(PlayState* play, SpawnSetActor* s);
constexpr SpawnSetStep kSteps[3] = {&follow_player, &wait_countdown, &run_module};

} // namespace

const ActorProfile spawn_set_control_profile = {
    kSpawnSetControlProfile, kPartControllers, 0x20000030,         0,       3, sizeof(SpawnSetActor), &spawn_set_ct,
    &spawn_set_nothing,      &spawn_set_move,  &spawn_set_nothing, nullptr,
};

const ActorProfile placeholder_profile = {
    kPlaceholderProfile, kPartControllers,   0x30,    0, 3, sizeof(Actor), &spawn_set_nothing, &spawn_set_nothing,
    &spawn_set_nothing,  &spawn_set_nothing, nullptr,
};

void spawn_set_ct(Actor* actor, PlayState*) {
    SpawnSetActor* s = spawn_set_of(actor);
    s->step = s->next_step = s->module_index = 0;
    std::memset(&s->work, 0, sizeof s->work);
    s->module = nullptr;
    s->countdown = kSpawnSetCountdown;
    s->target_x = s->target_z = s->current_x = s->current_z = s->previous_x = s->previous_z = 0;
    std::memset(s->module_data, 0, sizeof s->module_data);
}

void spawn_set_move(Actor* actor, PlayState* play) {
    SpawnSetActor* s = spawn_set_of(actor);
    if (s->step > 2) s->step = 0;
    // The new step first runs on the next move.
    if (kSteps[s->step](play, s) == 1) s->step = s->next_step;
}
