// What the player needs of the menus' overlay system, the field, the music manager, the sound
// wrappers and the effects that those modules do not offer yet: one table of calls with least
// forms, replaced by the modules as they land and by recording fakes in tests.
#pragma once

#include <cstdint>

#include "console/mtx/mtx.h"
#include "game/m_actor.h"

struct PlayState;
struct SubmenuRecord;
struct PlayerActor;
struct SceneExit;

// What the held rod hands the fishing float.
enum PlayerFloatValue : int32_t {
    kFloatPosition,
    kFloatSecondPoint,
    kFloatVelocity,
    kFloatTurn,
    kFloatLinePoint,
    kFloatScale,
    kFloatTarget,
    kFloatFade,
};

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
    // The float's mode and the values the held rod hands it (kind: PlayerFloatValue).
    int32_t (*float_mode)(Actor* actor);
    void (*float_set)(Actor* actor, int32_t kind, const float* values);
    // The tool service: present, its make procedure and the held actor's matrix.
    int32_t (*tool_service_present)();
    Actor* (*tool_make)(int32_t index, int32_t state, Actor* parent, PlayState* play, int32_t value, void* extra);
    void (*tool_take_matrix)(Actor* actor, const Matrix4f* matrix);
    // A held tool actor's own state value and busy word.
    int32_t (*tool_actor_state)(Actor* actor);
    int32_t (*tool_actor_busy)(Actor* actor);
    // The held tool's own sounds: the axe's break (0) and wear stages (1, 2), the pinwheel's spin.
    void (*axe_stage_sound)(PlayerActor* player, int32_t kind);
    void (*pinwheel_sound)(PlayerActor* player, float speed);
    // The global wind: strength and direction.
    float (*wind_strength)();
    int16_t (*wind_direction)();
    // Scene changes of the front probe: the furniture manager's hook, the scene's exit record (null
    // none) and the music manager's door step.
    void (*furniture_before_scene_change)();
    const SceneExit* (*scene_exit_record)(PlayState* play);
    void (*music_door_step)(PlayState* play);
};
extern PlayerNeighbours player_neighbours;
PlayerNeighbours player_neighbours_least(void);

void submenu_overlay_select_player(SubmenuRecord* submenu);
ActorProc submenu_overlay_resolve(ActorProc proc, SubmenuRecord* submenu, int32_t flag);
void field_update_player_state(PlayState* play);
void sound_set_walk(int32_t kind, float ratio);
