// What the player needs of the menus' overlay system, the field, the music manager, the sound
// wrappers and the effects that those modules do not offer yet: one table of calls with least
// forms, replaced by the modules as they land and by recording fakes in tests.
#pragma once

#include <cstdint>

#include "game/m_actor.h"

struct PlayState;
struct SubmenuRecord;

struct PlayerNeighbours {
    void (*submenu_overlay_select_player)(SubmenuRecord* submenu);
    ActorProc (*submenu_overlay_resolve)(ActorProc proc, SubmenuRecord* submenu, int32_t flag);
    // 1 while the player's overlay is the current one.
    int32_t (*submenu_overlay_player_current)(SubmenuRecord* submenu);
    void (*field_update_player_state)(PlayState* play);
    void (*sound_set_walk)(int32_t kind, float ratio);
    // The music manager's tool state of a group (1 net, 2 rod): begin 1, end 3.
    void (*bgm_tool_state)(int32_t group, int32_t value);
    int32_t (*effect_make)(int32_t type, const Vec3f* position, int32_t a, int16_t angle, PlayState* play, int32_t b,
                           int32_t ground_kind, int32_t value);
    void (*effect_kill)(int32_t type, int32_t argument);
    void (*sound_step_start)(uint16_t number, const Vec3f* position);
    void (*sound_level_step_start)(int32_t level, const Vec3f* position);
    uint16_t (*sound_ground_kind_to_se)(int32_t ground_kind);
    void (*sound_set_roll_ratio)(float ratio);
    uint16_t (*ftr_sound_of_kind)(int32_t kind, int32_t close);
    // The floor sound byte of rooms and fields (negative: by the ground kind) and the scene's
    // upper-floor height.
    int32_t (*floor_sound)();
    float (*scene_upper_floor)();
    // The tool service's set-state procedure of a held actor (umbrella) and the fishing float's mode.
    void (*tool_set_state)(Actor* actor, int32_t state);
    void (*float_set_mode)(Actor* actor, int32_t mode);
    // The sound wrapper's music tempo (0 or below: none) and its beat counter.
    float (*sound_music_tempo)();
    int32_t (*sound_music_beat_count)();
};
extern PlayerNeighbours player_neighbours;
PlayerNeighbours player_neighbours_least(void);

void submenu_overlay_select_player(SubmenuRecord* submenu);
ActorProc submenu_overlay_resolve(ActorProc proc, SubmenuRecord* submenu, int32_t flag);
void field_update_player_state(PlayState* play);
void sound_set_walk(int32_t kind, float ratio);
