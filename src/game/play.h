// The play state's record as far as the game core's modules use it; the modules of the later
// parts give the rest of the 14,528 bytes their fields.
#pragma once

#include <cstdint>

#include "game/camera.h"
#include "game/game.h"
#include "game/gfx_image.h"
#include "game/m_actor.h"
#include "game/m_collision_obj.h"
#include "game/m_field_info.h"
#include "game/m_scene.h"
#include "game/m_environment.h"
#include "game/m_light.h"
#include "game/menu_runtime.h"
#include "game/padmgr.h"
#include "game/transition.h"
#include "game/view.h"
#include "static/gamemath/gamemath.h"

struct GfxCommand;
struct GraphContext;
struct PlayState;

struct ActorPlacement {
    uint8_t entry_count;
    uint8_t control_count;
    uint8_t further_count;
    SceneActorEntry* player; // the scene data's own record: the arrival directors move the player's start
    const SceneActorEntry* entries;
    const int16_t* control_profiles;
};

struct PlayPause {
    int32_t paused;
    float timer;
};

// One row of the static scene table and the per-scene status records (game data, registered).
struct SceneTableRow {
    SceneActorEntry* player;
    const SceneActorEntry* entries;
    uint8_t entry_count;
    // The scene's data commands; when given they set the placement.
    SceneCommand* commands;
};

struct PlayState {
    GameState state;
    int16_t scene;
    int8_t player_block_x, player_block_z;
    Matrix4f view_projection[2];
    ActorListSet actors;
    int32_t (*draw_filter)(Actor* actor, PlayState* play);
    void (*position_hook)(Actor* actor, PlayState* play);
    submenu_manager submenu;
    ActorPlacement placement;
    uint32_t scene_word; // cleared at scene set-up
    uint8_t scene_byte;  // cleared at scene set-up
    uint8_t scene_change_request[2];
    uint8_t scene_busy;
    uint8_t touch_restricted;
    uint8_t hud_hide;                      // the on-screen clock fades out while set
    uint8_t hint_block;                    // the room hint does not start while set
    alignas(4) uint8_t event_record[0x40]; // the event manager's record
    // The light direction of the light context (three s8).
    int8_t light_direction[3];
    // The camera's eye, the listener of positional sounds.
    Vec3f camera_eye;
    PlayPause pause;
    PlayStick stick;
    uint8_t reset_byte; // 0xFF at init and cleanup
    uint8_t transition_request;
    uint8_t transition_type;
    uint8_t capture_state;
    uint8_t transition_state;
    TransitionRecord transition;
    void (*extra_proc)(PlayState* play);
    uint32_t fill_colour;
    // The billboard matrix of this frame in fixed-point form.
    Matrix4f billboard;
    void* billboard_fixed;
    float mute_timer;
    float ending_timer;
    // The colour fade kept as an overlay over the scene.
    ColourFade fade_overlay;
    LightContext lights;
    EnvRecord env;
    int32_t next_scene;
    uint32_t frame_counter;
    uint8_t* scene_status;
    const SceneTableRow* scene_data;
    View view;
    Camera camera;
    // The descriptor of the 640 by 480 frame capture.
    GfxImagePair capture_image;
    // The block the player stands in and the one before (the field's actor-block views).
    field_block_view block_view;
    field_block_view block_view_previous;
    // The scene data's doors and further list, and the object bank list.
    const SceneExit* doors;
    uint8_t door_count;
    void* further_list;
    SceneBankList bank_list;
    // The object collision's check list of the frame.
    ColliderCheckList collision_check;
    // 1 when the play began outdoors at the town's start point (the house visitors wait there);
    // set after a menu the play opened for an actor.
    uint8_t outdoor_start;
    uint8_t after_menu;
    // The room light's light record while the room-light actor lives.
    PointLight* room_light;
    // The transition value a character leaves for the play's end (772 stop, 9 go on).
    int16_t transition_value;
    // The game state the continuation of play chose (19, 27 or 28).
    int32_t next_game_state;
};

// The game arena's allocator handed to the 8-bit game: set by the play state's init when null,
// cleared by its cleanup when it still points there.
struct Arena;
extern Arena* tovarin_arena;

// The play state being run (null outside play).
extern PlayState* play_running;
static_assert(sizeof(PlayState) <= kPlayStateSize);

// The scene table: rows by scene number and the per-scene status bytes; null rows are scenes
// without data.
inline constexpr int kSceneCount = 64;
extern const SceneTableRow* play_scene_table[kSceneCount];
extern uint8_t play_scene_status[kSceneCount][4];
// Declares the scene table and the records its rows point at (actor entries, data commands, the
// door tables' exits) as game data.
void play_data_tables(void);

void play_main(GameState* state);
void play_init(GameState* state);
void play_cleanup(GameState* state);
int32_t play_draw_scene(PlayState* play, GraphContext* opaque, GraphContext* late);
void play_goto_title(PlayState* play);
void play_goto_8bit(PlayState* play);
void play_daily_flag_check(void);
void play_camera_step(PlayState* play);
GfxCommand* play_list_setup(PlayState* play, GfxCommand* cursor);
void play_capture_commands(GfxCommand** cursor, void* texture);
// The menus' backdrop: the capture texture drawn over the whole screen, between the interpreter's
// mode 1 and mode 0 commands; the cursor after the commands.
GfxCommand* play_capture_backdrop(GfxCommand* cursor, const void* texture);
void play_debug_text(GraphContext* graph);
void pad_play_update(PlayState* play);
void play_move(PlayState* play);
void play_move_world(PlayState* play);
void play_draw(PlayState* play);
void play_set_scene(PlayState* play, int32_t scene);
void play_scene_reset(PlayState* play);
uint8_t play_scene_sound_kind(int32_t scene);
void play_pause_clear(PlayPause* pause);
int32_t play_pause_check(PlayPause* pause, const GamePad* pad);
void play_goto_next_scene(PlayState* play);
void play_env_init(GameState* state);

// Least form of the play state's scene-entry flag, which the play state does not name: set.
namespace least {
int32_t play_scene_entry_flag(void);
} // namespace least
