// Stand-ins of the player actions' neighbours for the parts that are not built yet, each in its
// least form: the collection records of the menus (17), the item hand-over (20), the balloon
// figure, the insect records and the fishing float (22), the furniture manager (23) and the field
// item layer's pitfalls and holes (26).
#include "game/later_parts.h"
#include "game/later_parts_registry.h"
#include "game/m_player_act.h"

namespace later {

// Shared with the player's neighbours (later_parts_player.cpp).
int32_t furniture_present();
void furniture_pick_up_target(PlayState* play);

// ---- Menus (17) ------------------------------------------------------------------------------------
int32_t collection_completes(int32_t, int32_t) {
    LATER_REACHED();
    return 0;
}
void collection_set(int32_t, int32_t) { LATER_REACHED(); }

// ---- Item hand-over (20) -------------------------------------------------------------------------
int32_t handover_state() {
    LATER_REACHED();
    return 0;
}
int32_t handover_swap() {
    LATER_REACHED();
    return 0;
}
void handover_advance(int32_t) { LATER_REACHED(); }
void handover_set_state(int32_t) { LATER_REACHED(); }
int32_t handover_begin(uint16_t, int32_t, int32_t) {
    LATER_REACHED();
    return 0;
}
int32_t handover_special_class(uint16_t) {
    LATER_REACHED();
    return 0;
}
int32_t handover_keeps_player() {
    LATER_REACHED();
    return 0;
}

// ---- Balloon figure, insects and the fishing float (22) ------------------------------------------
void balloon_let_go(Actor*, int32_t, const RotAngles*, int16_t, const Vec3f*, float, float) { LATER_REACHED(); }
void insect_place(Actor*, int32_t, const Vec3f*) { LATER_REACHED(); }
void insect_scale(Actor*, float) { LATER_REACHED(); }
void insect_release(Actor*, PlayState*, PlayerActor*) { LATER_REACHED(); }
void insect_set_free(Actor*, float) { LATER_REACHED(); }
int32_t insect_number(Actor*) {
    LATER_REACHED();
    return 0;
}
uint16_t insect_item(Actor*) {
    LATER_REACHED();
    return 0;
}
int32_t float_report(Actor*) {
    LATER_REACHED();
    return 0;
}
void float_command(Actor*, int32_t) { LATER_REACHED(); }
int32_t float_fish_kind(Actor*) {
    LATER_REACHED();
    return -1;
}
uint16_t float_fish_item(Actor*) {
    LATER_REACHED();
    return 0;
}
Actor* float_fish_actor(Actor*) {
    LATER_REACHED();
    return nullptr;
}

// ---- Furniture manager (23) ----------------------------------------------------------------------
int32_t furniture_use_pose(int32_t, Vec3f*, Vec3f*) {
    LATER_REACHED();
    return 0;
}
int32_t furniture_get_position(int32_t, Vec3f*) {
    LATER_REACHED();
    return 0;
}
int32_t furniture_unit_ahead_kind(int32_t) {
    LATER_REACHED();
    return 0;
}

// ---- Field item layer (26) -----------------------------------------------------------------------
int32_t pitfall_offered() {
    LATER_REACHED();
    return 0;
}
void pitfall_start(uint16_t, const Vec3f*) { LATER_REACHED(); }
void hole_at_player(const Vec3f*) { LATER_REACHED(); }
int32_t pitfall_end_offered() {
    LATER_REACHED();
    return 0;
}
void pitfall_end(uint16_t, const Vec3f*) { LATER_REACHED(); }

} // namespace later

void later_player_act_slots(PlayerActNeighbours& n) {
    LATER_SLOT(n, 17, collection_completes);
    LATER_SLOT(n, 17, collection_set);
    LATER_SLOT(n, 20, handover_state);
    LATER_SLOT(n, 20, handover_swap);
    LATER_SLOT(n, 20, handover_advance);
    LATER_SLOT(n, 20, handover_set_state);
    LATER_SLOT(n, 20, handover_begin);
    LATER_SLOT(n, 20, handover_special_class);
    LATER_SLOT(n, 20, handover_keeps_player);
    LATER_SLOT(n, 22, balloon_let_go);
    LATER_SLOT(n, 22, insect_place);
    LATER_SLOT(n, 22, insect_scale);
    LATER_SLOT(n, 22, insect_release);
    LATER_SLOT(n, 22, insect_set_free);
    LATER_SLOT(n, 22, insect_number);
    LATER_SLOT(n, 22, insect_item);
    LATER_SLOT(n, 22, float_report);
    LATER_SLOT(n, 22, float_command);
    LATER_SLOT(n, 22, float_fish_kind);
    LATER_SLOT(n, 22, float_fish_item);
    LATER_SLOT(n, 22, float_fish_actor);
    LATER_SLOT(n, 23, furniture_present);
    LATER_SLOT(n, 23, furniture_use_pose);
    LATER_SLOT(n, 23, furniture_get_position);
    LATER_SLOT(n, 23, furniture_unit_ahead_kind);
    LATER_SLOT(n, 23, furniture_pick_up_target);
    LATER_SLOT(n, 26, pitfall_offered);
    LATER_SLOT(n, 26, pitfall_start);
    LATER_SLOT(n, 26, hole_at_player);
    LATER_SLOT(n, 26, pitfall_end_offered);
    LATER_SLOT(n, 26, pitfall_end);
}
