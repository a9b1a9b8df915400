// HANABI_SWITCH: lives at the lake for the whole show in 300-frame cycles; each cycle starts a
// volley at frame 40 and, while the lake block is in view, keeps the villagers looking up at a
// point rising over the lake for its first 240 frames.
#include <cstdio>

#include "effect/ef_control.h"
#include "effect/ef_hanabi.h"
#include "effect/ef_util.h"
#include "game/m_event.h"
#include "game/service_tables.h"
#include "port/core/globals.h"

int32_t ef_hanabi_switch_make(Vec3f* position, int32_t priority, int16_t, PlayState* play, uint16_t argument, int16_t,
                              int16_t) {
    return ef_spawn(HANABI_SWITCH, position, nullptr, play, nullptr, argument, priority, 0, 0);
}

void ef_hanabi_switch_ct(effect_instance* e, PlayState*, const void*) {
    e->timer = 300;
    hanabi_lake_position(&e->pos);
    e->offset = e->pos;
    e->work[0] = 0;
    if (pc_verbose) std::printf("[HANABI] switch ct: lake pos=(%.1f, %.1f, %.1f)\n", e->pos.x, e->pos.y, e->pos.z);
}

void ef_hanabi_switch_move(effect_instance* e, PlayState* play) {
    ef_renew_timer(e, 300);
    if (event_get_demo_play_no() == -9) return;
    const float t = 300.0f - e->time_left;
    const int16_t elapsed = static_cast<int16_t>(static_cast<int32_t>(t));
    if (elapsed < e->work[3]) e->work[0] = 0; // the timer was re-armed: a new cycle
    e->work[3] = elapsed;
    if (e->work[0] == 0 && effect_in_camera_block(&e->pos)) {
        e->offset = e->pos;
        e->work[0] = 1;
    }
    if (e->work[0] < 2 && t >= 40.0f) {
        e->work[0] = 2;
        if (pc_verbose) std::printf("[HANABI] switch mv: spawning HANABI_SET (t=%.1f)\n", t);
        ef_request(HANABI_SET, &e->pos, e->priority, 0, play, e->argument, 0, 0);
    }
    if (t < 240.0f && effect_in_camera_block(&e->pos)) {
        e->offset.y = lerp_by_time(t, 0.0f, 40.0f, e->pos.y, e->pos.y + 200.0f);
        npc_service_table* npc = service_table_pointers().npc;
        if (npc != nullptr && npc->post_attention != nullptr) npc->post_attention(2, nullptr, &e->offset);
    }
}
