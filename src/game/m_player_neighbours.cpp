#include "game/m_player_neighbours.h"
#include "game/m_npc_record.h"

#include "game/play.h"

namespace {
// The menus' overlay system keeps one overlay: the player's is current once selected.
int32_t player_overlay_current = 0;
} // namespace

PlayerNeighbours player_neighbours_program_table(void) {
    PlayerNeighbours n{};
    n.submenu_overlay_select_player = [](SubmenuRecord*) { player_overlay_current = 1; };
    n.submenu_overlay_resolve = [](ActorProc proc, SubmenuRecord*, int32_t) { return proc; };
    n.submenu_overlay_player_current = [](SubmenuRecord*) { return player_overlay_current; };
    n.field_update_player_state = [](PlayState*) {};
    n.sound_set_walk = [](int32_t, float) {};
    n.bgm_tool_state = [](int32_t, int32_t) {};
    n.effect_make = [](int32_t, const Vec3f*, int32_t, int16_t, PlayState*, int32_t, int32_t, int32_t) { return 0; };
    n.effect_kill = [](int32_t, int32_t) {};
    n.sound_step_start = [](uint16_t, const Vec3f*) {};
    n.sound_level_step_start = [](int32_t, const Vec3f*) {};
    n.sound_ground_kind_to_se = [](int32_t) -> uint16_t { return 0; };
    n.sound_set_roll_ratio = [](float) {};
    n.ftr_sound_of_kind = [](int32_t, int32_t) -> uint16_t { return 0; };
    n.floor_sound = []() -> int32_t { return -1; };
    n.scene_upper_floor = []() { return 100000.0f; };
    n.tool_set_state = [](Actor*, int32_t) {};
    n.float_set_mode = [](Actor*, int32_t) {};
    n.sound_music_tempo = []() { return 0.0f; };
    n.sound_music_beat_count = []() -> int32_t { return 0; };
    n.furniture_present = []() -> int32_t { return 0; };
    n.furniture_find_facing = [](PlayState*, int32_t) -> uint16_t { return 0; };
    n.furniture_target_position = [](PlayState*, Vec3f* out) { *out = {0.0f, 0.0f, 0.0f}; };
    n.furniture_target_valid = [](PlayState*) -> int32_t { return 0; };
    n.furniture_pick_up_target = [](PlayState*) {};
    n.furniture_clear_busy = [](PlayState*) {};
    n.furniture_item_taken = [](PlayState*, uint16_t, Vec3f*) -> int32_t { return 0; };
    n.furniture_item_lift = [](PlayState*, uint16_t, const Vec3f*, float) {};
    n.festival_table_item = [](PlayState*, Vec3f*) -> uint16_t { return 0; };
    n.festival_set_state = [](int32_t) {};
    n.signboard_update_slots = [](const Vec3f*) {};
    n.signboard_touch = [](const Vec3f*) {};
    n.field_items_present = []() -> int32_t { return 0; };
    n.field_drop_item_at_unit = [](uint16_t, const Vec3f*) {};
    n.field_grass = [](uint16_t, const Vec3f*) {};
    n.field_hit = [](uint16_t, const Vec3f*) {};
    n.field_chop = [](int32_t, int32_t) -> int32_t { return 1; };
    n.field_shake = [](uint16_t, int32_t, int32_t) {};
    n.field_throw_offered = []() -> int32_t { return 0; };
    n.field_throw = [](uint16_t, const Vec3f*, int16_t) {};
    n.field_pull = [](const Vec3f*) {};
    n.field_dig_test = [](uint16_t, const Vec3f*) -> int32_t { return 0; };
    n.field_dig = [](uint16_t, const Vec3f*, int16_t) {};
    n.field_fill = [](const Vec3f*, int32_t) {};
    n.field_bee_point = [](uint16_t, int32_t, int32_t, Vec3f* out) { *out = {-1.0f, 0.0f, -1.0f}; };
    n.tree_effect_registered = []() -> int32_t { return 0; };
    n.tree_effect_request = [](PlayState*, int32_t, int32_t, const Vec3f*) {};
    n.insect_disturbance_offered = []() -> int32_t { return 0; };
    n.insect_set_disturbance = [](int32_t, int32_t, int32_t) {};
    n.insect_make_at = [](PlayState*, uint16_t, const Vec3f*) -> Actor* { return nullptr; };
    n.display_actor_spawn = [](PlayState*, uint16_t, uint16_t, const Vec3f*) -> Actor* { return nullptr; };
    n.balloon_show = [](Actor*, int32_t, const Vec3f*, const RotAngles*) {};
    n.shown_actor_done = [](Actor*, int32_t) -> int32_t { return 1; };
    n.pocket_menu_request = [](PlayState*, uint16_t, int16_t) {};
    n.furniture_song_is_27 = []() -> int32_t { return 0; };
    n.picked_item_draw = [](PlayState*, int32_t, uint16_t, const Vec3f*, float) {};
    n.float_mode = [](Actor*) -> int32_t { return 0; };
    n.float_set = [](Actor*, int32_t, const float*) {};
    n.tool_service_present = []() -> int32_t { return 0; };
    n.tool_make = [](int32_t, int32_t, Actor*, PlayState*, int32_t, void*) -> Actor* { return nullptr; };
    n.tool_take_matrix = [](Actor*, const Matrix4f*) {};
    n.tool_actor_state = [](Actor*) -> int32_t { return 0; };
    n.tool_actor_busy = [](Actor*) -> int32_t { return 0; };
    n.axe_stage_sound = [](PlayerActor*, int32_t) {};
    n.pinwheel_sound = [](PlayerActor*, float) {};
    n.wind_strength = []() { return 0.0f; };
    n.wind_direction = []() -> int16_t { return 0; };
    n.furniture_before_scene_change = []() {};
    n.scene_exit_record = [](PlayState*) -> const SceneExit* { return nullptr; };
    n.music_door_step = [](PlayState*) {};
    n.npc_actor_memories = &npc_actor_memories;
    n.npc_actor_flags = &npc_actor_flags;
    n.npc_actor_count_hit = &npc_actor_count_hit;
    return n;
}

PlayerNeighbours player_neighbours = player_neighbours_program_table();

void submenu_overlay_select_player(SubmenuRecord* submenu) { player_neighbours.submenu_overlay_select_player(submenu); }
ActorProc submenu_overlay_resolve(ActorProc proc, SubmenuRecord* submenu, int32_t flag) {
    return player_neighbours.submenu_overlay_resolve(proc, submenu, flag);
}
void field_update_player_state(PlayState* play) { player_neighbours.field_update_player_state(play); }
void sound_set_walk(int32_t kind, float ratio) { player_neighbours.sound_set_walk(kind, ratio); }
