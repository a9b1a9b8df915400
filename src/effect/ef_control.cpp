/*
 * Runs all effects from a single actor. Its constructor builds the models, publishes the service
 * table, empties the pool and sets up the light; its destructor withdraws the table and the light
 * again. Each move steps the light, then the pool, and each draw walks the live slots, with both
 * reaching an effect's own code through the profile table by type.
 */
#include "effect/ef_control.h"

#include "effect/ef_assets.h"

#include "game/common_block.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "game/svc_player.h"

const ActorProfile effect_control_profile = {kEffectControlProfile,
                                             kPartControllers,
                                             0x20000030,
                                             0,
                                             0,
                                             sizeof(EffectControlActor),
                                             &effect_control_ct,
                                             &effect_control_dt,
                                             &effect_control_move,
                                             &effect_control_draw,
                                             nullptr};

void effect_control_install(void) { m_actor_register_profile(kEffectControlProfile, &effect_control_profile); }

void effect_control_ct(Actor* actor, PlayState* play) {
    // The cast depends on Actor being the first member of EffectControlActor and on the profile
    // giving the full size of that struct.
    auto* control = reinterpret_cast<EffectControlActor*>(actor);
    effect_models_build();
    effect_service_install(&control->service);
    service_table_pointers().effect_service = &control->service;
    effect_pool_clear();
    effect_light_create(play);
    effect_light_reset();
    // The lamp of scene 51 has to come after the pool is cleared, or the clearing would free its
    // slot at once.
    if (common_data.save.header.scene == 51) ef_make(TENT_LAMP, &actor->world.pos, 3, 0, play, 0xFFFF, 0, 0);
    effect_appear_light_handle = -1;
}

void effect_control_dt(Actor*, PlayState* play) {
    // The published table lies inside this actor, so the pointer must not outlive it.
    service_table_pointers().effect_service = nullptr;
    if (effect_light_node != nullptr) light_list_remove(&play->lights.list, effect_light_node);
    effect_light_node = nullptr;
}

void effect_control_move(Actor* actor, PlayState* play) {
    Actor* player = player_lib_get_actor(play);
    effect_light_step(play);
    effect_step_all(play);
    if (player != nullptr) actor->world.pos = player->world.pos;
}

void effect_control_draw(Actor*, PlayState* play) {
    GraphContext* graph = play->state.graph;
    gfx_setup_opaque(graph);
    gfx_setup_translucent(graph);
    for (int32_t i = 0; i < kEffectPoolSize; i++) {
        if (effect_active[i] == 0) continue;
        effect_instance* e = &effect_pool[i];
        effect_profile_table[e->type]->draw(e, play);
    }
}

void effect_step_all(PlayState* play) {
    const auto f = static_cast<float>(play->state.graph->frame_factor);
    for (int32_t i = 0; i < kEffectPoolSize; i++) {
        if (effect_active[i] == 0) continue;
        effect_instance* e = &effect_pool[i];
        // time_left falls once per frame by the whole frame factor, while timer falls by one in
        // each sub-step below. The draws and moves read time_left for smooth timing.
        e->time_left -= f;
        if (effect_once_per_frame_flags[e->type]) effect_profile_table[e->type]->move(e, play);
    }
    // At most 4 sub-steps a frame, 10 in speed mode (whose frame factor is ten times larger).
    const int32_t steps = graph_frame_steps(&play->state, &effect_step_fraction);
    // With no sub-step due this frame, timers and culling stand still, but effects flagged for
    // once per frame have already moved above.
    for (int32_t n = 0; n < steps; n++) {
        for (int32_t i = 0; i < kEffectPoolSize; i++) {
            if (effect_active[i] == 0) continue;
            effect_instance* e = &effect_pool[i];
            if (!effect_once_per_frame_flags[e->type]) {
                effect_profile_table[e->type]->move(e, play);
                // A move may free its own slot; without this second test the loop would count down
                // and end an instance that is already gone.
                if (effect_active[i] == 0) continue; // freed by its own move
            }
            e->timer--;
            if (effect_time_is_up(e) || effect_is_culled(e, play)) effect_end(e);
        }
    }
}
