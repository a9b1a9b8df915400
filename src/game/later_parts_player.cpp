// Stand-ins of the player's neighbours for the parts that are not built yet, each in its least
// form: the menus' overlay system and pocket menu (17), the villagers (18), the tool service (20),
// the structures (21), the creatures and the fishing float (22), the furniture and the held tools
// (23), the effects (25), the field item layer (26), and the footstep sounds of the ground kinds,
// the held tools' sounds and the music's door step (27).
#include "game/later_parts.h"
#include "game/later_parts_registry.h"
#include "game/m_player_neighbours.h"

namespace {
// The menus' overlay system keeps one overlay: the player's is current once selected.
int32_t player_overlay_current = 0;
} // namespace

namespace later {

// ---- Menus (17) ------------------------------------------------------------------------------------
void submenu_overlay_select_player(SubmenuRecord*) {
    LATER_REACHED();
    player_overlay_current = 1;
}
ActorProc submenu_overlay_resolve(ActorProc proc, SubmenuRecord*, int32_t) {
    LATER_REACHED();
    return proc;
}
int32_t submenu_overlay_player_current(SubmenuRecord*) {
    LATER_REACHED();
    return player_overlay_current;
}
void pocket_menu_request(PlayState*, uint16_t, int16_t) { LATER_REACHED(); }

// ---- Villagers (18) ------------------------------------------------------------------------------
const uint8_t* npc_actor_memories(Actor*) {
    LATER_REACHED();
    return nullptr;
}
uint32_t npc_actor_flags(Actor*) {
    LATER_REACHED();
    return 0;
}
void npc_actor_count_hit(Actor*) { LATER_REACHED(); }

// ---- Tool service (20) ---------------------------------------------------------------------------
void tool_set_state(Actor*, int32_t) { LATER_REACHED(); }
int32_t tool_service_present() {
    LATER_REACHED();
    return 0;
}
Actor* tool_make(int32_t, int32_t, Actor*, PlayState*, int32_t, void*) {
    LATER_REACHED();
    return nullptr;
}

// ---- Structures (21) -----------------------------------------------------------------------------
uint16_t festival_table_item(PlayState*, Vec3f*) {
    LATER_REACHED();
    return 0;
}
void festival_set_state(int32_t) { LATER_REACHED(); }
void signboard_update_slots(const Vec3f*) { LATER_REACHED(); }
void signboard_touch(const Vec3f*) { LATER_REACHED(); }
void room_item_draw(PlayState*, uint16_t, const Vec3f*, float) { LATER_REACHED(); }
const SceneExit* scene_exit_record(PlayState*) {
    LATER_REACHED();
    return nullptr;
}

// ---- Creatures, outdoor objects and the fishing float (22) ---------------------------------------
int32_t tree_effect_registered() {
    LATER_REACHED();
    return 0;
}
void tree_effect_request(PlayState*, int32_t, int32_t, const Vec3f*) { LATER_REACHED(); }
int32_t insect_disturbance_offered() {
    LATER_REACHED();
    return 0;
}
void insect_set_disturbance(int32_t, int32_t, int32_t) { LATER_REACHED(); }
Actor* insect_make_at(PlayState*, uint16_t, const Vec3f*) {
    LATER_REACHED();
    return nullptr;
}
Actor* display_actor_spawn(PlayState*, uint16_t, uint16_t, const Vec3f*) {
    LATER_REACHED();
    return nullptr;
}
void balloon_show(Actor*, int32_t, const Vec3f*, const RotAngles*) { LATER_REACHED(); }
int32_t shown_actor_done(Actor*, int32_t) {
    LATER_REACHED();
    return 1;
}
void float_set_mode(Actor*, int32_t) { LATER_REACHED(); }
int32_t float_mode(Actor*) {
    LATER_REACHED();
    return 0;
}
void float_set(Actor*, int32_t, const float*) { LATER_REACHED(); }

// ---- Furniture and held tools (23) ---------------------------------------------------------------
int32_t furniture_present() {
    LATER_REACHED();
    return 0;
}
uint16_t furniture_find_facing(PlayState*, int32_t) {
    LATER_REACHED();
    return 0;
}
void furniture_target_position(PlayState*, Vec3f* out) {
    LATER_REACHED();
    *out = {0.0f, 0.0f, 0.0f};
}
int32_t furniture_target_valid(PlayState*) {
    LATER_REACHED();
    return 0;
}
void furniture_pick_up_target(PlayState*) { LATER_REACHED(); }
void furniture_clear_busy(PlayState*) { LATER_REACHED(); }
int32_t furniture_item_taken(PlayState*, uint16_t, Vec3f*) {
    LATER_REACHED();
    return 0;
}
void furniture_item_lift(PlayState*, uint16_t, const Vec3f*, float) { LATER_REACHED(); }
void furniture_before_scene_change() { LATER_REACHED(); }
void tool_take_matrix(Actor*, const Matrix4f*) { LATER_REACHED(); }
int32_t tool_actor_state(Actor*) {
    LATER_REACHED();
    return 0;
}
int32_t tool_actor_busy(Actor*) {
    LATER_REACHED();
    return 0;
}

// ---- Effects (25) --------------------------------------------------------------------------------
int32_t effect_make(int32_t, const Vec3f*, int32_t, int16_t, PlayState*, int32_t, int32_t, int32_t) {
    LATER_REACHED();
    return 0;
}
void effect_kill(int32_t, int32_t) { LATER_REACHED(); }

// ---- Field item layer (26) -----------------------------------------------------------------------
int32_t field_items_present() {
    LATER_REACHED();
    return 0;
}
void field_drop_item_at_unit(uint16_t, const Vec3f*) { LATER_REACHED(); }
void field_grass(uint16_t, const Vec3f*) { LATER_REACHED(); }
void field_hit(uint16_t, const Vec3f*) { LATER_REACHED(); }
int32_t field_chop(int32_t, int32_t) {
    LATER_REACHED();
    return 1;
}
void field_shake(uint16_t, int32_t, int32_t) { LATER_REACHED(); }
int32_t field_throw_offered() {
    LATER_REACHED();
    return 0;
}
void field_throw(uint16_t, const Vec3f*, int16_t) { LATER_REACHED(); }
void field_pull(const Vec3f*) { LATER_REACHED(); }
int32_t field_dig_test(uint16_t, const Vec3f*) {
    LATER_REACHED();
    return 0;
}
void field_dig(uint16_t, const Vec3f*, int16_t) { LATER_REACHED(); }
void field_fill(const Vec3f*, int32_t) { LATER_REACHED(); }
void field_bee_point(uint16_t, int32_t, int32_t, Vec3f* out) {
    LATER_REACHED();
    *out = {-1.0f, 0.0f, -1.0f};
}
void field_item_draw(PlayState*, uint16_t, const Vec3f*, float) { LATER_REACHED(); }

// ---- Sounds and music states of the game audio (27) ----------------------------------------------
uint16_t sound_ground_kind_to_se(int32_t) {
    LATER_REACHED();
    return 0;
}
void axe_stage_sound(PlayerActor*, int32_t) { LATER_REACHED(); }
void pinwheel_sound(PlayerActor*, float) { LATER_REACHED(); }
void music_door_step(PlayState*) { LATER_REACHED(); }

} // namespace later

void later_player_neighbour_slots(PlayerNeighbours& n) {
    LATER_SLOT(n, 17, submenu_overlay_select_player);
    LATER_SLOT(n, 17, submenu_overlay_resolve);
    LATER_SLOT(n, 17, submenu_overlay_player_current);
    LATER_SLOT(n, 17, pocket_menu_request);
    LATER_SLOT(n, 18, npc_actor_memories);
    LATER_SLOT(n, 18, npc_actor_flags);
    LATER_SLOT(n, 18, npc_actor_count_hit);
    LATER_SLOT(n, 20, tool_set_state);
    LATER_SLOT(n, 20, tool_service_present);
    LATER_SLOT(n, 20, tool_make);
    LATER_SLOT(n, 21, festival_table_item);
    LATER_SLOT(n, 21, festival_set_state);
    LATER_SLOT(n, 21, signboard_update_slots);
    LATER_SLOT(n, 21, signboard_touch);
    LATER_SLOT(n, 21, room_item_draw);
    LATER_SLOT(n, 21, scene_exit_record);
    LATER_SLOT(n, 22, tree_effect_registered);
    LATER_SLOT(n, 22, tree_effect_request);
    LATER_SLOT(n, 22, insect_disturbance_offered);
    LATER_SLOT(n, 22, insect_set_disturbance);
    LATER_SLOT(n, 22, insect_make_at);
    LATER_SLOT(n, 22, display_actor_spawn);
    LATER_SLOT(n, 22, balloon_show);
    LATER_SLOT(n, 22, shown_actor_done);
    LATER_SLOT(n, 22, float_set_mode);
    LATER_SLOT(n, 22, float_mode);
    LATER_SLOT(n, 22, float_set);
    LATER_SLOT(n, 23, furniture_present);
    LATER_SLOT(n, 23, furniture_find_facing);
    LATER_SLOT(n, 23, furniture_target_position);
    LATER_SLOT(n, 23, furniture_target_valid);
    LATER_SLOT(n, 23, furniture_pick_up_target);
    LATER_SLOT(n, 23, furniture_clear_busy);
    LATER_SLOT(n, 23, furniture_item_taken);
    LATER_SLOT(n, 23, furniture_item_lift);
    LATER_SLOT(n, 23, furniture_before_scene_change);
    LATER_SLOT(n, 23, tool_take_matrix);
    LATER_SLOT(n, 23, tool_actor_state);
    LATER_SLOT(n, 23, tool_actor_busy);
    LATER_SLOT(n, 25, effect_make);
    LATER_SLOT(n, 25, effect_kill);
    LATER_SLOT(n, 26, field_items_present);
    LATER_SLOT(n, 26, field_drop_item_at_unit);
    LATER_SLOT(n, 26, field_grass);
    LATER_SLOT(n, 26, field_hit);
    LATER_SLOT(n, 26, field_chop);
    LATER_SLOT(n, 26, field_shake);
    LATER_SLOT(n, 26, field_throw_offered);
    LATER_SLOT(n, 26, field_throw);
    LATER_SLOT(n, 26, field_pull);
    LATER_SLOT(n, 26, field_dig_test);
    LATER_SLOT(n, 26, field_dig);
    LATER_SLOT(n, 26, field_fill);
    LATER_SLOT(n, 26, field_bee_point);
    LATER_SLOT(n, 26, field_item_draw);
    LATER_SLOT(n, 27, sound_ground_kind_to_se);
    LATER_SLOT(n, 27, axe_stage_sound);
    LATER_SLOT(n, 27, pinwheel_sound);
    LATER_SLOT(n, 27, music_door_step);
}
