/*
 * Plays two idle animations in random order on a villager that offers no talk. Control is handed
 * down in layers: idle_ct gives the framework own_mode, whose phase 0 installs own_think, whose
 * phase 0 installs own_action and requests the idle action. After that action_state links the two:
 * the running step writes 255 when its animation is done, and own_think takes that as the cue for
 * the next draw.
 */
#include "actor/special/ac_idle_character.h"

#include "actor/special/special_frame.h"
#include "actor/special/special_think.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "static/gamemath/gamemath.h"

namespace {

constexpr int32_t kAnimations[2] = {68, 69};
constexpr int32_t kNextActions[2] = {0, 1};

npc_service_table* npc_table() { return service_table_pointers().npc; }

// The idle request {priority 4, kind 16, value 2}, written over whatever is pending.
void write_idle_request(npc_actor* npc) {
    npc->request_priority = 4;
    npc->request_kind = kIdleActionKind;
    npc->request_sub_kind = 2;
}

void looping_idle(idle_character* c, PlayState*) {
    if (c->npc.play_state != 2) return;
    // The counter is tested before it is lowered, so a start value of 2 lasts three calls in play
    // state 2: 2 to 1, 1 to 0, then the end.
    if (c->npc.loop_counter > 0)
        c->npc.loop_counter--;
    else
        c->npc.action_state = 255;
}

void one_shot_idle(idle_character* c, PlayState*) {
    if (c->npc.play_state == 1) c->npc.action_state = 255;
}

void own_action(Actor* actor, PlayState* play, int32_t phase) {
    idle_character* c = idle_character_of(actor);
    switch (phase) {
    case 0: idle_character_start_action(c, 0); break;
    case 1: c->npc.target_kind = 1; break;
    default:
        if (c->step != nullptr) c->step(c, play);
        break;
    }
}

void own_think(Actor* actor, PlayState*, int32_t phase) {
    idle_character* c = idle_character_of(actor);
    if (phase == 0) {
        c->npc.think_timer = 0.0f;
        c->npc.own_action = reinterpret_cast<void*>(&own_action);
        write_idle_request(&c->npc);
        return;
    }
    if (c->npc.action_state != 255) return;
    // Starting an action puts action_state back to 0, so later calls stop at the check above until
    // the new action ends.
    if (c->npc.action_kind == kIdleActionKind) idle_character_start_random(c);
    write_idle_request(&c->npc);
}

void own_mode(Actor* actor, PlayState* play, int32_t phase) {
    npc_service_table* t = npc_table();
    if (t == nullptr) return;
    if (phase == 0) {
        npc_of(actor)->requested_hidden = 0;
        npc_of(actor)->own_think = reinterpret_cast<void*>(&own_think);
        t->think(actor, play, 6, 0);
        return;
    }
    // Phase 2 runs only if the phase 1 call returned 0.
    if (t->think(actor, play, -1, 1) == 0) t->think(actor, play, -1, 2);
}

void idle_move(Actor* actor, PlayState* play) {
    npc_of(actor)->flags = kIdleCharacterFlags;
    special_main_move(actor, play);
}

// No talk is ever offered, so the talk hooks have nothing to do.
int32_t no_talk_ready(Actor*, PlayState*) { return 1; }
int32_t no_talk_end(Actor*) { return 1; }

const npc_ct_record kRecord = {&idle_move, &special_main_draw, 5, &special_no_talk, &no_talk_ready, &no_talk_end};

void idle_ct(Actor* actor, PlayState* play) {
    if (!special_framework_ct(actor, play, &kRecord, reinterpret_cast<void*>(&own_mode))) return;
    // Reached only once the framework has accepted the actor; a spawn at x 100, z 100 ends at 94,
    // 76.
    actor->world.pos.x -= 6.0f;
    actor->world.pos.z -= 24.0f;
}

} // namespace

void idle_character_start_action(idle_character* c, int32_t n) {
    // An index outside the two actions becomes the looping idle, which keeps the kAnimations
    // lookup in range.
    if (n < 0 || n > 1) n = 0;
    c->action = n;
    c->step = n == 0 ? &looping_idle : &one_shot_idle;
    c->npc.action_state = 0;
    // A draw of 0.0 gives 2, 0.5 gives 3 and 0.9 gives 4.
    c->npc.loop_counter = static_cast<uint8_t>(2 + static_cast<int32_t>(random_float01() * 3.0f));
    if (npc_service_table* t = npc_table()) t->set_animation(npc_base(&c->npc), kAnimations[n], 0);
}

void idle_character_start_random(idle_character* c) {
    // A draw of 0.4 gives 0.8, cut to entry 0; 0.6 gives 1.2, entry 1. The action just ended is
    // not excluded, so it can repeat.
    idle_character_start_action(c, kNextActions[static_cast<int32_t>(random_float01() * 2.0f)]);
}

const ActorProfile idle_character_profile = {kIdleCharacterProfile,
                                             kPartVillagers,
                                             0,
                                             static_cast<int16_t>(kIdleCharacterId),
                                             3,
                                             sizeof(idle_character),
                                             &idle_ct,
                                             &special_profile_dt,
                                             &special_profile_move,
                                             &special_draw_nothing,
                                             &special_profile_save};

void install_idle_character(void) { m_actor_register_profile(kIdleCharacterProfile, &idle_character_profile); }
