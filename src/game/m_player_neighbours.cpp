#include "game/m_player_neighbours.h"

#include "game/later_parts.h"
#include "game/m_bgm.h"
#include "game/m_field_make.h"
#include "game/m_field_near.h"
#include "game/m_room.h"
#include "game/m_sound.h"
#include "game/m_weather.h"

PlayerNeighbours player_neighbours_program_table(void) {
    PlayerNeighbours n{};
    later_player_neighbour_slots(n);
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
    n.furniture_song_is_27 = []() -> int32_t { return bgm_current_song() == 27 ? 1 : 0; };
    n.wind_strength = &wind_strength;
    n.wind_direction = []() { return static_cast<int16_t>(weather_target_value()); };
    return n;
}

PlayerNeighbours player_neighbours = player_neighbours_program_table();

void submenu_overlay_select_player(SubmenuRecord* submenu) { player_neighbours.submenu_overlay_select_player(submenu); }
ActorProc submenu_overlay_resolve(ActorProc proc, SubmenuRecord* submenu, int32_t flag) {
    return player_neighbours.submenu_overlay_resolve(proc, submenu, flag);
}
void field_update_player_state(PlayState* play) { player_neighbours.field_update_player_state(play); }
