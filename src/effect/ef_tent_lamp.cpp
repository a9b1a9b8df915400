// TENT_LAMP: the lamp of the tent scene, living as long as the scene; it switches the room light
// on at night and off by day and mixes its lit texture in as its level rises.
#include "effect/ef_control.h"
#include "effect/ef_scene_assets.h"
#include "effect/ef_scene_effects.h"
#include "effect/ef_util.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/m_clock.h"
#include "game/m_environment.h"
#include "game/m_lib.h"
#include "game/play.h"
#include "static/gamemath/matrix.h"

// Tells night from day for the lamp: from 18:00 (64800 seconds) up to but not including 5:00
// (18000). The constructor and the move step both ask this and switch the room light to match. The
// constructor sets the lamp level in offset.x at once, while the move step eases it, and the draw
// step turns the level into a texture mix.
bool effect_tent_night(void) {
    const int32_t t = game_clock().day_seconds;
    return t < 18000 || t >= 64800;
}

int32_t ef_tent_lamp_make(Vec3f* position, int32_t priority, int16_t, PlayState* play, uint16_t argument,
                          int16_t param_a, int16_t param_b) {
    return ef_spawn(TENT_LAMP, position, nullptr, play, nullptr, argument, priority, param_a, param_b);
}

void ef_tent_lamp_ct(effect_instance* e, PlayState* play, const void*) {
    e->timer = 100;
    if (effect_tent_night()) {
        env_room_light_on(play, 1, 0);
        // Starting at the final level avoids a visible fade when the lamp is created at night.
        e->offset.x = 1.0f;
    } else {
        env_room_light_off(play, 1, 0.5f);
        e->offset.x = 0.0f;
    }
}

void ef_tent_lamp_move(effect_instance* e, PlayState* play) {
    ef_renew_timer(e, 100);
    float target = 0.0f;
    if (effect_tent_night()) {
        env_room_light_on(play, 1, 0);
        target = 1.0f;
    } else {
        env_room_light_off(play, 1, 0.01f);
    }
    // The small share of 0.015 makes the lamp change gradually after the hour passes, though the
    // light call above is made at once.
    math_ease_f32(&e->offset.x, target, 0.015f, 0.1f, 0.001f);
}

void ef_tent_lamp_draw(effect_instance* e, PlayState* play) {
    GraphContext* graph = play->state.graph;
    gfx_setup_opaque(graph);
    // The model is placed at the origin, so the spawn position has no effect on where the lamp
    // appears.
    mtxstk_translate(0.0f, 0.0f, 0.0f, 0);
    mtxstk_scale(0.05f, 0.05f, 0.05f, kMtxCompose);
    TwoEndArena* list = graph_list(graph, kListOpaque);
    if (Q64Mtx* m = mtxstk_alloc_fixed(graph)) gfx_list_append(list, 0xDA380003u, gfx_addr32(m), m);
    // The mix runs against the level: 0 gives 255, 0.5 gives 127 and 1 gives 0. It fills the low
    // byte of the primitive colour command, hence the mask.
    const auto mix = static_cast<uint32_t>(static_cast<int32_t>(255.0f - e->offset.x * 255.0f)) & 0xFF;
    gfx_list_append(list, kGfxPrimColour | mix, effect_rgba(255, 255, 255, 255), nullptr);
    // Without a lamp model the call is left out.
    const GfxCommand* lamp = effect_scene_data.tent_lamp;
    if (lamp != nullptr) gfx_list_append(list, kGfxCallList, gfx_addr32(lamp), lamp);
}
