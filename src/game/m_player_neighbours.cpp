#include "actor/control/ac_tool_maker.h"
#include "actor/structure/ac_festival_table.h"
#include "actor/structure/ac_signboard.h"
#include "actor/tool/held_tool.h"
#include "game/m_player_neighbours.h"
#include "game/m_npc_record.h"

#include "actor/ac_creatures.h"
#include "actor/furniture/furniture_manager.h"
#include "game/m_player_field_items.h"
#include "effect/ef_service.h"
#include "game/module_entry_points.h"
#include "game/m_bgm.h"
#include "game/m_field_make.h"
#include "game/m_field_near.h"
#include "actor/furniture/ac_room_item.h"
#include "game/m_room.h"
#include "game/m_sound.h"
#include "game/m_submenu.h"
#include "game/play.h"
#include "game/m_weather.h"
#include "game/service_tables.h"

// The least form of the axe's break and wear-stage sounds, which the player's sound calls do not
// name: it counts its call and does nothing.
namespace least {
void axe_stage_sound(PlayerActor*, int32_t) { LEAST_FORM_REACHED(); }
} // namespace least
LEAST_FORM_SLOT(27, axe_stage_sound);

PlayerNeighbours player_neighbours_program_table(void) {
    PlayerNeighbours n{};
    // A ground kind's footstep: the sound wrappers' sound of the place kind.
    n.sound_ground_kind_to_se = &sound_music_kind;
    n.axe_stage_sound = &least::axe_stage_sound;
    // The player's slots carry only the position: the running play state goes with it.
    n.signboard_update_slots = [](const Vec3f* point) { signboard_update_slots(play_running, point); };
    n.signboard_touch = [](const Vec3f* point) { return signboard_touch(play_running, point); };
    n.festival_table_item = &festival_table_item;
    n.festival_set_state = &festival_set_state;
    n.tool_service_present = &tool_maker_present;
    n.tool_make = &tool_maker_make;
    n.tool_set_state = &tool_maker_set_state;
    n.tool_take_matrix = &held_tool_take_matrix;
    n.tool_actor_state = &held_tool_state;
    n.tool_actor_busy = &held_tool_busy;
    n.tool_actor_index = &held_tool_index;
    creature_player_neighbours(n);
    player_field_item_slots(n);
    n.field_update_player_state = &field_update_place_state;
    n.sound_set_walk = &sound_set_walk;
    n.bgm_tool_state = &bgm_tool_state;
    n.sound_step_start = &sound_step_start;
    n.sound_level_step_start = &sound_level_step_start;
    n.sound_set_roll_ratio = &sound_set_roll_ratio;
    n.sound_music_tempo = &sound_music_tempo;
    n.sound_music_beat_count = &sound_music_beat_count;
    n.ftr_sound_of_kind = &ftr_linked_index;
    n.floor_sound = []() -> int32_t { return field_floor_of_scene; };
    n.scene_upper_floor = [](const Vec3f* position) -> int32_t { return room_pos_past_floor(position) ? 1 : 0; };
    n.furniture_song_is_27 = []() -> int32_t { return furniture_song_is_27() ? 1 : 0; };
    n.furniture_present = []() -> int32_t { return furniture_service() != nullptr ? 1 : 0; };
    n.furniture_find_facing = [](PlayState* play, int32_t) -> uint16_t {
        furniture_service_table* t = furniture_service();
        return t != nullptr ? t->find_facing(play) : 0;
    };
    n.furniture_target_position = [](PlayState*, Vec3f* out) {
        if (furniture_service_table* t = furniture_service())
            t->target_position(out);
        else
            *out = {0.0f, 0.0f, 0.0f};
    };
    n.furniture_target_valid = [](PlayState*) -> int32_t {
        furniture_service_table* t = furniture_service();
        return t != nullptr ? t->pick_state() : 0;
    };
    n.furniture_pick_up_target = [](PlayState*) {
        if (furniture_service_table* t = furniture_service()) t->pick_up_target();
    };
    n.furniture_clear_busy = [](PlayState*) {
        if (furniture_service_table* t = furniture_service()) t->clear_busy();
    };
    // The taken item leaves the furniture once the piece has vanished: from then on its model is
    // drawn at the point and scale the lift gives.
    n.furniture_item_taken = [](PlayState*, uint16_t, Vec3f* point) -> int32_t {
        furniture_service_table* t = furniture_service();
        if (t == nullptr || t->pick_state() != 1) return 0;
        t->target_position(point);
        return 1;
    };
    n.furniture_item_lift = [](PlayState*, uint16_t, const Vec3f* point, float scale) {
        if (furniture_service_table* t = furniture_service()) t->show_item_model(point, scale);
    };
    n.furniture_before_scene_change = &furniture_before_scene_change;
    // The exit leads back to where the building the player went in by left its return record.
    n.scene_exit_record = [](PlayState*) -> const SceneExit* { return &scene_return_record; };
    n.room_item_draw = [](PlayState* play, uint16_t item, const Vec3f* point, float scale) {
        room_item_service_table* t = service_table_pointers().room_item_service;
        if (t != nullptr && t->draw_model != nullptr) t->draw_model(play, item, point, scale, 0, 0);
    };
    n.wind_strength = &wind_strength;
    n.wind_direction = []() { return static_cast<int16_t>(weather_target_value()); };
    n.npc_actor_memories = &npc_actor_memories;
    n.npc_actor_flags = &npc_actor_flags;
    n.npc_actor_count_hit = &npc_actor_count_hit;
    n.submenu_overlay_select_player = &submenu_link_player_overlay;
    n.submenu_overlay_resolve = [](ActorProc proc, submenu_manager* submenu, int32_t flag) {
        return submenu_overlay_proc(proc, submenu, flag);
    };
    n.submenu_overlay_player_current = [](submenu_manager*) { return submenu_player_overlay_linked(); };
    // The pocket window opened to make room for an item (first argument 13), facing as extra value;
    // the data is the place where an item put down instead is buried (null: none).
    n.pocket_menu_request = [](PlayState* play, uint16_t item, int16_t facing, const Vec3f* data) {
        if (play != nullptr)
            submenu_set_request(&play->submenu, kSubmenuPocket, 13, item, const_cast<Vec3f*>(data), facing);
    };
    // The player makes every effect with owner 0xFFFF and ends them by type with that owner; make's
    // answer (the slot + 1, 0 when nothing was made) goes back unchanged.
    n.effect_make = [](int32_t type, const Vec3f* position, int32_t priority, int16_t angle, PlayState* play,
                       int32_t argument, int32_t ground_kind, int32_t value) -> int32_t {
        effect_service_table* service = service_table_pointers().effect_service;
        if (service == nullptr) return 0;
        return service->make(type, position, priority, angle, play, static_cast<uint16_t>(argument),
                             static_cast<int16_t>(ground_kind), static_cast<int16_t>(value));
    };
    n.effect_kill = [](int32_t type, int32_t) {
        effect_service_table* service = service_table_pointers().effect_service;
        if (service != nullptr) service->kill(type, 0xFFFF);
    };
    return n;
}

PlayerNeighbours player_neighbours = player_neighbours_program_table();

void submenu_overlay_select_player(submenu_manager* submenu) {
    player_neighbours.submenu_overlay_select_player(submenu);
}
ActorProc submenu_overlay_resolve(ActorProc proc, submenu_manager* submenu, int32_t flag) {
    return player_neighbours.submenu_overlay_resolve(proc, submenu, flag);
}
void field_update_player_state(PlayState* play) { player_neighbours.field_update_player_state(play); }
