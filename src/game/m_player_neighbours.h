// What the player needs of the menus' overlay system, the field, the music manager, the sound
// wrappers, the effects and the actors around it: one table of calls, filled by its program table
// with their calls and, where nothing gives more of a call, the owning module's least form; tests
// put recording fakes on top of it.
#pragma once

#include <cstdint>

#include "console/mtx/mtx.h"
#include "game/m_actor.h"

struct PlayState;
struct submenu_manager;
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
    void (*submenu_overlay_select_player)(submenu_manager* submenu);
    ActorProc (*submenu_overlay_resolve)(ActorProc proc, submenu_manager* submenu, int32_t flag);
    // 1 while the player's overlay is the current one.
    int32_t (*submenu_overlay_player_current)(submenu_manager* submenu);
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
    // The opening (0) or closing (1) sound of a furniture index, -1 when it has none.
    int32_t (*ftr_sound_of_kind)(int32_t kind, int32_t close);
    // The floor sound byte of rooms and fields (negative: by the ground kind) and whether a position
    // lies past the scene's upper-floor line.
    int32_t (*floor_sound)();
    int32_t (*scene_upper_floor)(const Vec3f* position);
    // The tool service's set-state procedure of a held actor (umbrella) and the fishing float's mode.
    void (*tool_set_state)(Actor* caller, Actor* tool, int32_t state);
    void (*float_set_mode)(Actor* actor, int32_t mode);
    // The sound wrapper's music tempo (0 or below: none) and its beat counter.
    float (*sound_music_tempo)();
    int32_t (*sound_music_beat_count)();
    // The room furniture manager's pick-up side (present 0: no manager): the item the player faces
    // (0 none), its target position and validity, taking it away, the busy mark, and the lift of
    // a taken item (1 while the item is being taken: its point; then point and scale each frame).
    int32_t (*furniture_present)();
    uint16_t (*furniture_find_facing)(PlayState* play, int32_t reach);
    void (*furniture_target_position)(PlayState* play, Vec3f* out);
    int32_t (*furniture_target_valid)(PlayState* play);
    void (*furniture_pick_up_target)(PlayState* play);
    void (*furniture_clear_busy)(PlayState* play);
    int32_t (*furniture_item_taken)(PlayState* play, uint16_t item, Vec3f* point);
    void (*furniture_item_lift)(PlayState* play, uint16_t item, const Vec3f* point, float scale);
    // The festival table's item for the player (0 none) with its position, and its special state.
    uint16_t (*festival_table_item)(PlayState* play, Vec3f* position);
    void (*festival_set_state)(int32_t state);
    // The signboard slots of a point and the return of a signboard item (0 when refused).
    void (*signboard_update_slots)(const Vec3f* point);
    int32_t (*signboard_touch)(const Vec3f* point);
    // The field-item service (present 0: none): dropping an item back at a unit, the grass, hit,
    // hit (along the player's facing), chop (answer f), shake, throw (offered 0: no throw procedure), pull, dig test, dig and fill
    // calls, and the bee trees' answer of where the bees came out (x or z negative: not yet).
    int32_t (*field_items_present)();
    void (*field_drop_item_at_unit)(uint16_t item, const Vec3f* unit);
    void (*field_grass)(uint16_t item, const Vec3f* position);
    void (*field_hit)(uint16_t item, const Vec3f* point, int16_t angle);
    int32_t (*field_chop)(int32_t ux, int32_t uz);
    void (*field_shake)(uint16_t code, int32_t ux, int32_t uz);
    int32_t (*field_throw_offered)();
    void (*field_throw)(uint16_t code, const Vec3f* point, int16_t angle);
    void (*field_pull)(const Vec3f* unit);
    int32_t (*field_dig_test)(uint16_t item, const Vec3f* point);
    void (*field_dig)(uint16_t item, const Vec3f* point, int16_t angle);
    void (*field_fill)(const Vec3f* unit, int32_t value);
    void (*field_bee_point)(uint16_t code, int32_t ux, int32_t uz, Vec3f* out);
    // The tree effect actor's request (registered 0: none) and the insect manager's disturbance
    // (offered 0: none).
    int32_t (*tree_effect_registered)();
    void (*tree_effect_request)(PlayState* play, int32_t mode, int32_t kind, const Vec3f* point);
    int32_t (*insect_disturbance_offered)();
    void (*insect_set_disturbance)(int32_t kind, int32_t ux, int32_t uz);
    // The shown actors of the show-item action: a creature of an insect number (0-40, as the
    // pockets let it go) made at a point, a display actor of an item, the balloon handed to the
    // balloon actor, and whether a shown actor of a form is done.
    Actor* (*insect_make_at)(PlayState* play, int32_t kind, const Vec3f* point);
    Actor* (*display_actor_spawn)(PlayState* play, uint16_t item, uint16_t value, const Vec3f* point);
    void (*balloon_show)(Actor* balloon, int32_t index, const Vec3f* point, const RotAngles* angles);
    int32_t (*shown_actor_done)(Actor* actor, int32_t form);
    // The pocket menu (window kind 1) asked for with argument 13, an item and the player's facing.
    void (*pocket_menu_request)(PlayState* play, uint16_t item, int16_t facing, const Vec3f* data);
    // Whether the room's music plays song 27.
    int32_t (*furniture_song_is_27)();
    // The drawing of an item being picked up or dug up: through the structure service in rooms,
    // the field-item service's item drawing elsewhere.
    void (*room_item_draw)(PlayState* play, uint16_t item, const Vec3f* point, float scale);
    void (*field_item_draw)(PlayState* play, uint16_t item, const Vec3f* point, float scale);
    // The float's mode and the values the held rod hands it (kind: PlayerFloatValue).
    int32_t (*float_mode)(Actor* actor);
    void (*float_set)(Actor* actor, int32_t kind, const float* values);
    // The tool service: present, its make procedure and the held actor's matrix.
    int32_t (*tool_service_present)();
    Actor* (*tool_make)(int32_t index, int32_t state, Actor* parent, PlayState* play, int32_t value, int32_t* out);
    void (*tool_take_matrix)(Actor* actor, const Matrix4f* matrix);
    // A held tool actor's own state value, busy word and the tool index it was made with.
    int32_t (*tool_actor_state)(Actor* actor);
    int32_t (*tool_actor_index)(Actor* actor);
    int32_t (*tool_actor_busy)(Actor* actor);
    // The axe's own sounds: its break (0) and wear stages (1, 2).
    void (*axe_stage_sound)(PlayerActor* player, int32_t kind);
    // The global wind: strength and direction.
    float (*wind_strength)();
    int16_t (*wind_direction)();
    // Scene changes of the front probe: the furniture manager's hook and the scene's exit record
    // (null none).
    void (*furniture_before_scene_change)();
    const SceneExit* (*scene_exit_record)(PlayState* play);
    // A villager actor's player memories (null: not a villager record), its own flag word, and the
    // count of a hit on it (its hit counter raised and its hit flag set).
    const uint8_t* (*npc_actor_memories)(Actor* actor);
    uint32_t (*npc_actor_flags)(Actor* actor);
    void (*npc_actor_count_hit)(Actor* actor);
};
extern PlayerNeighbours player_neighbours;
PlayerNeighbours player_neighbours_program_table(void);

void submenu_overlay_select_player(submenu_manager* submenu);
ActorProc submenu_overlay_resolve(ActorProc proc, submenu_manager* submenu, int32_t flag);
void field_update_player_state(PlayState* play);
