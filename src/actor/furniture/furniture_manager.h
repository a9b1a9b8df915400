// The room furniture manager (actor profile 11): the furniture slots made from the room's item
// layers, their banks, collision, switch states and contents, the per-frame slot update with the
// appearing, settling and vanishing states, the placement queue, the furniture music and the
// write-back into the room records. Other actors reach it through furniture_service_table.
#pragma once

#include <cmath>
#include <cstdint>

#include "actor/furniture/furniture_record.h"
#include "game/keyframe.h"
#include "game/m_actor.h"
#include "game/m_collision_bg.h"

inline constexpr int32_t kFurnitureSlotsMax = 100; // slot count cap when the banks are made
inline constexpr int32_t kFurnitureBankBytes = 2048;
inline constexpr int32_t kFurnitureSwitchList = 14;
inline constexpr int32_t kFurnitureQueue = 3;
inline constexpr int16_t kFurnitureTalkPocketsFull = 19; // the talk that says the pockets are too full
inline constexpr int32_t kFurnitureJoints = 16;
inline constexpr uint8_t kUnitWall = 201;
inline constexpr uint8_t kUnitFree = 200;
inline constexpr uint16_t kFurnitureCover = 0xFE1F; // the further units of a multi-unit furniture

struct FurnitureCycle {
    int32_t pulse_15, pulse_45, pulse_0;
    int32_t frame; // 0-119
    float counter;
};

struct FurnitureEdge {
    Vec3f start, end;
    float nx, nz;
    float end_fraction; // the share of the edge at each end that does not count as its middle
};

// A furniture edge the player stands at (found in the frame's contact search).
struct FurnitureContact {
    int32_t found;
    int32_t slot;
    int32_t dir;  // 0 -z, 1 -x, 2 +z, 3 +x: the side the player stands on
    int32_t part; // 1 near the start, 0 near the end, 2 the middle
    float along;  // 0 at the start, 1 at the end
    int32_t word;
    const float* normal; // the edge's (nx, nz)
    float start[2], end[2];
    int32_t side; // relative to the facing: 2 front, 0 back, 1 and 3 the sides
};

struct FurnitureSlot {
    uint16_t furniture;
    int16_t in_use;
    int32_t index;
    Vec3f position;
    Vec3f last_position;
    Vec3f move_target;
    int32_t move_dir;
    float player_distance;
    float angle_deg;
    float target_angle_deg;
    uint16_t state;
    uint8_t footprint;
    uint8_t size_kind;
    Vec3f model_offset;
    FurnitureEdge edges[4];
    int16_t frame_word; // cleared for every live slot at the start of every move
    int32_t collision_id;
    BgMovingObject collider;
    BgMovingHits collider_hits;
    float shape[4];
    int16_t angle;
    float appear;
    uint8_t switch_on;
    uint8_t listening;
    uint8_t switch_value;
    int16_t music_pending;
    SkeletonAnime keyframe;
    RotAngles joints[kFurnitureJoints];
    RotAngles morph[kFurnitureJoints];
    Q64Mtx joint_matrices[2][kFurnitureJoints];
    int16_t anim_frame;
    float scale_xyz[3];
    float wobble_amp;
    float wobble_phase;
    int16_t wobble_angle;
    int16_t wobble_speed;
    int16_t turn_wait;
    float turn_timer;
    float age;
    int16_t age_words[2]; // the two words after the age, cleared at creation
    float step_accumulator;
    int16_t proc_mode, proc_count;
    float proc_timer;
    int16_t proc_delay;
    float proc_value, proc_phase_timer;
    int16_t layer;
    int16_t use_state;
    uint32_t spare_word;
    int16_t spare_half;
    uint16_t stored_items[3];
    uint8_t proc_area[64];
    uint16_t* palette; // a palette lamp's 32-byte palette (null none)
};

// An item or a small furniture carried on a table while it moves or turns.
struct FurnitureCarried {
    int32_t active;
    Vec3f offset;  // from the table's anchor and model offset
    int32_t slot;  // -1 for an item
    uint16_t item; // 0 for a furniture
    int16_t angle;
    Vec3f world;
};
inline constexpr int32_t kFurnitureCarried = 4;

struct FurniturePlacementEntry {
    uint8_t active;
    int16_t furniture;
    int32_t corner;
    int16_t facing;
    int32_t slot;
    int16_t layer;
    int16_t countdown;
    int16_t countdown_start;
    float step_accumulator;
    int32_t unit_x, unit_z;
};

struct FurnitureManager;

// The service table that the manager publishes through service_table_pointers().furniture_service.
struct furniture_service_table {
    FurnitureManager* owner;
    int32_t (*place_in_front)(PlayState* play, uint16_t number, int32_t* unit_x, int32_t* unit_z, int16_t* facing,
                              int32_t* corner, int32_t* on_top);
    uint16_t (*find_facing)(PlayState* play);
    void (*pick_up_target)();
    int32_t (*use_pose)(Vec3f* a, Vec3f* b, int32_t slot);
    void (*set_position)(int32_t slot, const Vec3f* position);
    bool (*get_position)(Vec3f* out, int32_t slot);
    bool (*furniture_at_unit)(uint16_t* code, int32_t* slot, int32_t x, int32_t z, int32_t layer);
    void (*remove_slot)(int32_t slot);
    void (*reload_banks)();
    int32_t (*queue_place)(PlayState* play, int16_t number, int32_t slot, int32_t unit_x, int32_t unit_z,
                           int16_t facing, int32_t corner, int16_t layer);
    int32_t (*count_same)(FurnitureSlot* slot, uint8_t mode);
    bool (*can_place_on_top)(int32_t x, int32_t z);
    void (*use_animation_step)(FurnitureSlot* slot, FurnitureManager* manager, PlayState* play, float a, float b);
    int32_t (*unit_ahead_kind)(Actor* actor, int32_t step);
    void (*use_animation_step_b)(FurnitureSlot* slot, FurnitureManager* manager, float x, float a, float b);
    bool (*show_item_model)(const Vec3f* position, float scale);
    int32_t (*pick_state)();
    void (*target_position)(Vec3f* out);
    int32_t (*target_layer)();
    void (*clear_busy)();
    void (*procedure_event)(FurnitureSlot* slot, FurnitureManager* manager, int32_t unused, int32_t kind,
                            int32_t value);
    uint8_t* (*bank_of_slot)(uint16_t number);
    void (*hit_at_position)(const Vec3f* position);
    FurnitureCycle* cycle;
    void (*play_sound)(FurnitureSlot* slot, const void* unused, int32_t sound);
    bool (*furniture_at_position)(const Vec3f* position);
};

struct FurnitureManager {
    Actor actor;
    uint16_t interaction;
    FurnitureContact contact_a, contact_b;
    uint8_t stick_released;
    SkeletonAnime motion;
    RotAngles motion_joints[kFurnitureJoints];
    RotAngles motion_morph[kFurnitureJoints];
    Vec3f motion_start;
    int16_t motion_angle;
    Vec3f grip_position;
    furniture_service_table service;
    float lean_timer, step_timer;
    uint32_t model_request;
    Vec3f model_position;
    float model_scale;
    uint32_t busy;
    int32_t target_slot;
    Vec3f target_position;
    uint32_t pick_state;
    int16_t target_layer;
    uint16_t vanish_countdown;
    int32_t target_variant;
    FurniturePlacementEntry placement_queue[kFurnitureQueue];
    int16_t talk_state, next_talk_state;
    int32_t talk_slot;
    int16_t using_furniture;
    int16_t use_slot;
    float cooldown_step;
    int16_t pull_hold, push_hold;
    float pull_hold_step, push_hold_step;
    int16_t use_frames;
    int16_t touched_angle, touched_slot;
    int16_t pull_done, push_done, push_repeat, pull_repeat;
    Vec3f walk_target_a, walk_target_b;
    int32_t switch_list[kFurnitureSwitchList];
    int32_t song, playing_song;
    uint8_t music_change;
    int16_t music_delay;
    FurnitureSlot* music_slot;
    FurnitureSlot* playing_slot;
    uint32_t music_on;
    int32_t outdoor;
    int32_t may_rearrange;
    int32_t console_active;
    int32_t console_game;
    int32_t console_link;
    int32_t console_ready;
    int32_t console_list_pos;
    int32_t game_count, game_index;
    uint8_t* game_names; // game_count entries of 16 characters
    int16_t save_wait;
    uint8_t save_kind;
    float save_step;
    uint32_t link_size; // the loaded link image: size and image
    void* link_image;
    int32_t link_polls;
    FurnitureCycle cycle;
    void (*first_frame_proc)(FurnitureManager* manager, PlayState* play);
    int32_t slots_used;
    int32_t banks_in_block, banks_extra;
    uint32_t player_request;
    int16_t player_request_value;
    int16_t use_cooldown;
    int16_t use_armed;
    int32_t talk_busy;
    int32_t switch_default_index;
    int32_t carry_slot;
    int16_t carry_angle;
    FurnitureCarried carried[kFurnitureCarried];
    uint32_t owned_songs[2];
    int32_t scene;
    uint32_t interaction_off;
    uint8_t* bank_block;
    uint32_t music_stored; // the play state's frame word when the music position was last stored
};

extern const ActorProfile furniture_manager_profile;

// The static tables of the live manager.
extern FurnitureSlot* furniture_slots;
extern uint8_t* furniture_slot_live;
extern int32_t furniture_slot_count;
extern uint8_t furniture_unit_map[2][256];
extern uint8_t furniture_kind_bank[kFurnitureNumbers];
extern uint8_t* furniture_banks[kFurnitureSlotsMax];
// Set when the manager has made its slots (and by the indoor villager controller, whose room
// grid waits for it); cleared when a field is built.
extern int32_t furniture_ready_flag;

// The live manager (null when none): the owner of the published service table.
FurnitureManager* furniture_manager(void);
furniture_service_table* furniture_service(void);

// The room's records: both layer records, the two music bytes and the owner's song bits; null
// where the room has none.
struct FurnitureRoomRecords {
    uint16_t* layer[2];
    uint8_t* music;
    uint32_t* songs;
};
FurnitureRoomRecords furniture_room_of_scene(int32_t scene);
// Whether the player may rearrange furniture here: in their own house or in scene 47.
bool furniture_may_rearrange(int32_t scene);
// A built field whose id is 0x3001 or 0x3006-0x3009.
bool field_is_outdoor(void);

// The 16-bit angle of a facing in degrees, to the nearest unit (a quarter turn is 0x4000).
inline int16_t furniture_angle_of_degrees(float degrees) {
    return static_cast<int16_t>(static_cast<int32_t>(std::lround(degrees * (65536.0f / 360.0f))));
}

// The room unit (0-15 inside the room) of a world coordinate.
inline int32_t furniture_unit_of(float v) { return static_cast<int32_t>(std::floor(v / 40.0f)); }

// Slots.
void furniture_slot_make(FurnitureManager* m, PlayState* play, int32_t index, int32_t ux, int32_t uz, uint16_t code,
                         int32_t state, int32_t layer, int32_t argument);
bool furniture_kind_take_bank(FurnitureManager* m, int32_t number);
void furniture_kind_release_bank(int32_t number);
void furniture_grid_write(FurnitureSlot* slot, bool place);
void furniture_contents_put_back(FurnitureSlot* slot);
void furniture_switch_list_add(FurnitureManager* m, FurnitureSlot* slot);
void furniture_switch_list_remove(FurnitureManager* m, int32_t index);
void furniture_unit_map_clear_slot(FurnitureSlot* slot);
void furniture_slot_edges(FurnitureSlot* slot);
void furniture_slot_free(FurnitureManager* m, FurnitureSlot* slot);
Vec3f furniture_slot_centre(const FurnitureSlot* slot);
int32_t furniture_first_free_slot(void);
void furniture_cycle_advance(FurnitureCycle* cycle, float factor);
void furniture_before_scene_change(void);

// The effect request of the effect service, when there is one.
void furniture_effect(int32_t type, const Vec3f* position, int32_t argument1, int32_t argument2, int16_t angle,
                      PlayState* play);

// Music (disc players and the music maker).
void furniture_music_request(FurnitureManager* m, FurnitureSlot* slot, int32_t song, int16_t delay);
void furniture_music_apply(FurnitureManager* m);
void furniture_music_one_at_a_time(FurnitureSlot* starting);
void furniture_music_stop_at_removal(FurnitureManager* m, FurnitureSlot* slot);
void furniture_music_source(FurnitureManager* m);
void furniture_music_disc_setup(FurnitureManager* m, FurnitureSlot* slot, int32_t argument);
void furniture_music_remove_unowned(FurnitureManager* m, const uint32_t* songs);
void furniture_music_construct(FurnitureManager* m, int32_t scene);
void furniture_music_maker_step(FurnitureSlot* slot, FurnitureManager* m);
void furniture_music_use_switch(FurnitureManager* m, FurnitureSlot* slot, bool on);
void furniture_kind_switch_off(uint16_t number);
bool furniture_song_is_27(void);

// The service table's procedures.
void furniture_service_install(FurnitureManager* m);
void furniture_placement_queue_run(FurnitureManager* m, PlayState* play);
void furniture_request_startle(FurnitureManager* m, int16_t value);

// The player's hands-on work: the contact search, holding, using, arming a push or a pull,
// leaning and stepping onto furniture (run in the manager's move).
void furniture_contact_reset(FurnitureContact* c);
void furniture_find_contacts(FurnitureManager* m, PlayState* play);
void furniture_player_interaction(FurnitureManager* m, PlayState* play);
void furniture_grip_walk_end(FurnitureManager* m, PlayState* play);
void furniture_stick_release_update(FurnitureManager* m, PlayState* play);
// Switches or plays a furniture as a short press does; false when it does nothing.
bool furniture_use(FurnitureManager* m, FurnitureSlot* slot);
// The refusal: effect 46 at the player, the hold counters cleared, the done flag (may be null) set.
void furniture_refuse(FurnitureManager* m, PlayState* play, int16_t* done);
// The normal index of an edge normal: 1 x > 0.707, 3 x < -0.707, 0 z > 0.707, 2 z < -0.707.
int32_t furniture_normal_index(float nx, float nz);
// The grip point of a contact: mode 0 stepping on, 1 holding, 2 leaning.
Vec3f furniture_grip_point(const FurnitureContact& c, const Vec3f& player, int32_t mode);
// Pushing, pulling and turning are off while an item thrown by the room item models flies.
void furniture_handling_off(void);
void furniture_handling_on(void);

// The manager's contact record, null without a manager.
FurnitureContact* furniture_contact(void);

// Conversations. console_flags: 0x01 an error came back from the game side, 0x04 a start is
// being prepared, 0x08 a built-in game and 0x10 a cartridge game was started.
extern int32_t console_flags;
// The 8-bit console's side of the console talks (null entries: no cartridges, results 0, card
// not ready; a null start records the return point itself, scene_remember_return).
struct FurnitureConsoleSide {
    int32_t (*cartridge_count)();
    bool (*cartridge_names)(uint8_t* names, int32_t count); // 16 characters each
    int32_t (*import_saves)();
    int32_t (*save_check)();
    int32_t (*flush_cartridge_save)();
    int32_t (*write_builtin_save)();
    bool (*card_ready)();
    bool (*go_to_console)(PlayState* play, int32_t game);
    // The hand-held link image of an index with its size, or null; its release.
    void* (*load_link_image)(int32_t index, uint32_t* size);
    void (*free_link_image)(void* image);
};
void furniture_console_side_install(const FurnitureConsoleSide& side);
const FurnitureConsoleSide& furniture_console_side(void);
// The program's side: the 8-bit console's cartridge list, saves and card, and the start that
// records the scene and the player's position as the return point with the game to run.
FurnitureConsoleSide furniture_console_program_side(void);
void furniture_talk_step(FurnitureManager* m, PlayState* play);
// The console (kind 0) or hand-held link (kind, value) conversation of a console furniture.
void furniture_console_start(FurnitureSlot* slot, FurnitureManager* m, int32_t kind, int32_t value);
// At destruction: the game-name list goes, console_flags keeps only a started game's bit.
void furniture_talk_release(FurnitureManager* m);

// House roaches: the set-up the first move runs, a release at a point (argument 1), the release
// point of a moved piece (its old place: the front half for a push, the back half else), and the
// return of the roaches still out at destruction.
void furniture_roach_setup(FurnitureManager* m, PlayState* play);
void furniture_roach_release(FurnitureManager* m, PlayState* play, const Vec3f& at);
Vec3f furniture_roach_point(const FurnitureSlot* slot, const Vec3f& player, bool push);
void furniture_roach_return(FurnitureManager* m);

// Pushing, pulling, turning and carrying. The skeleton whose root motion carries a pushed or
// pulled piece, with its base, push and pull animations (the game's animation data); without it
// a move ends at its target in its first moving frame.
void furniture_motion_install(const Skeleton* skeleton, const KeyAnimation* base, const KeyAnimation* push,
                              const KeyAnimation* pull);
void furniture_motion_ct(FurnitureManager* m);
void furniture_try_moves(FurnitureManager* m, PlayState* play);
void furniture_motion_follow(FurnitureManager* m, FurnitureSlot* slot);
void furniture_turn_step(FurnitureManager* m, FurnitureSlot* slot, float factor);
void furniture_carry_follow(FurnitureManager* m, FurnitureSlot* slot);
// Whether the motion has passed the middle of its animation.
bool furniture_motion_past_middle(const FurnitureManager* m);
// The table that carries a slot during a move or turn (null when none) and the turn since then.
FurnitureSlot* furniture_carrier(FurnitureSlot* slot, FurnitureManager* m);
uint16_t furniture_carried_turn(FurnitureSlot* slot, FurnitureManager* m);
// Gives the procedure sets the carrier and the first contact's side.
void furniture_contact_hooks_install(void);

// Drawing: every live slot by rows from z 15 down (furniture 1052 last), then the held-item model
// of the target's variant (furniture_variant_dl_a and _b, with the furniture flight's models).
void furniture_draw(FurnitureManager* m, PlayState* play);

// Declares the moving skeleton with its base, push and pull animations as a game data table;
// the hook installs it.
void furniture_motion_data_tables(void);
