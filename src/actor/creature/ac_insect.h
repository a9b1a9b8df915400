// The insect manager: one controller actor owning nine insect records (eight ordinary, one for
// insects let go by the player and net catches of the ant and bee), which it creates, moves with
// the shared steps, hands to the behaviour modules, culls, draws and ends; and the insect service
// table through which everything else reaches the insects.
#pragma once

#include <cstdint>

#include "game/m_actor.h"
#include "game/m_light.h"
#include "static/gamemath/matrix.h"

struct GfxCommand;
struct PlayState;
struct InsectRecord;

inline constexpr int16_t kInsectManagerProfile = 59;
inline constexpr int16_t kAntProfile = 195;
inline constexpr int kInsectRecords = 9;
inline constexpr int kInsectPool = 8;
inline constexpr int kInsectKinds = 41;
inline constexpr int kInsectModules = 14;
inline constexpr int kInsectModelFrames = 6;
inline constexpr float kInsectLife = 216000.0f;
inline constexpr uint16_t kInsectItemBase = 0x2D00;

// Insect flags.
enum : uint16_t {
    kInsectEnd = 1u << 0,
    kInsectNotNetted = 1u << 1,
    kInsectFreeOfBlock = 1u << 2,
    kInsectLifeOver = 1u << 3,
    kInsectKeepInBlock = 1u << 4,
};

using InsectProc = void (*)(InsectRecord* insect, PlayState* play);

struct InsectRecord {
    Actor actor;
    Matrix4f held_matrix;
    int32_t held;
    int32_t in_use;
    int32_t kind;
    void (*common_move)(InsectRecord* insect);
    // The behaviour: first the module's init procedure, then its dispatcher.
    InsectProc behaviour;
    int32_t action;
    InsectProc action_proc;
    float anime_frame;
    float anime_frame2;
    float speed_step;
    float target_speed;
    float fear;
    float collision_radius;
    float collision_height;
    int32_t collision_mode;
    int16_t item;
    uint16_t insect_flags;
    float life_timer;
    float fade_timer;
    // The behaviour modules' own timers, counters, targets and angles.
    union {
        int32_t words[16];
        float floats[16];
        int16_t halves[32];
    } work;
    int32_t alpha;
    int32_t glow_alpha;
    int32_t glow_fade;
    int16_t unit_x, unit_z;
    PointLight light;
    LightNode* light_node;
    int32_t light_state;
    int16_t light_angle;
    void* item_cell;
};

// What make_insect and request_ant are given.
struct InsectSpawnRecord {
    int32_t kind;
    Vec3f position;
    int16_t extra;
    PlayState* play;
};

struct insect_service_table {
    InsectRecord* (*make_insect)(const InsectSpawnRecord* spawn, int32_t mode);
    insect_service_table* (*request_ant)(const InsectSpawnRecord* spawn, uint8_t block_x, uint8_t block_z);
    void (*unused)();
    void (*release_insect)(InsectRecord* insect, PlayState* play);
    InsectRecord* (*make_insect_at)(PlayState* play, int32_t kind, const Vec3f* position);
    insect_service_table* (*set_disturbance)(int32_t kind, int32_t unit_x, int32_t unit_z);
    int32_t (*insect_in_block)(int32_t block_x, int32_t block_z, PlayState* play);
    Actor* (*nearest_insect)(float x, float z, PlayState* play);
    int32_t disturbance_kind;
    int32_t disturbance_unit_x;
    int32_t disturbance_unit_z;
    void (*common_move)(InsectRecord* insect);
    int32_t ant_pending;
    InsectSpawnRecord ant_request;
    uint8_t ant_block_x, ant_block_z;
};

struct InsectManager {
    Actor actor;
    InsectRecord records[kInsectRecords];
};

extern const ActorProfile insect_manager_profile;
extern const ActorProfile insect_record_profile;
// The manager that lives (null while none).
extern InsectManager* insect_manager_current;

// Kind tables of the manager.
extern const int32_t insect_kind_type_table[kInsectKinds];
extern InsectProc insect_type_init_table[kInsectModules];
extern const float insect_scare_range_bonus[kInsectKinds];
extern const float insect_scare_factor_table[5];
// Per kind the display lists of its model frames (game data; null lists draw nothing).
extern const GfxCommand* insect_model_table[kInsectKinds][kInsectModelFrames];
float insect_shadow_size(int32_t kind);

void insect_manager_ct(Actor* actor, PlayState* play);
void insect_manager_dt(Actor* actor, PlayState* play);
void insect_manager_move(Actor* actor, PlayState* play);
void insect_manager_draw(Actor* actor, PlayState* play);

// The service procedures.
InsectRecord* insect_make(const InsectSpawnRecord* spawn, int32_t mode);
insect_service_table* insect_request_ant(const InsectSpawnRecord* spawn, uint8_t block_x, uint8_t block_z);
void insect_release(InsectRecord* insect, PlayState* play);
InsectRecord* insect_make_at(PlayState* play, int32_t kind, const Vec3f* position);
insect_service_table* insect_set_disturbance(int32_t kind, int32_t unit_x, int32_t unit_z);
int32_t insect_in_block(int32_t block_x, int32_t block_z, PlayState* play);
Actor* insect_nearest(float x, float z, PlayState* play);
void insect_common_move(InsectRecord* insect);

// The steps of a manager frame, one record at a time.
void insect_update_fear(InsectRecord* insect, PlayState* play);
void insect_fade(InsectRecord* insect);
void insect_offer_to_net(InsectRecord* insect, PlayState* play);
float insect_net_radius(const InsectRecord* insect);
// Culling and ending; 1 when the record was ended.
int32_t insect_cull(InsectRecord* insect, PlayState* play);

// The perching insect's stage (4 on a tree; 0 for other kinds), read by the net offer.
int32_t insect_perch_stage(const InsectRecord* insect);
// The spirit's new event place when it ends (the spirit's module).
void insect_spirit_new_place(InsectRecord* insect, PlayState* play);
// The behaviour modules' init procedures, by module index.
void insect_butterfly_init(InsectRecord* insect, PlayState* play);
void insect_grasshopper_init(InsectRecord* insect, PlayState* play);
void insect_dragonfly_init(InsectRecord* insect, PlayState* play);
void insect_crawler_init(InsectRecord* insect, PlayState* play);
void insect_firefly_init(InsectRecord* insect, PlayState* play);
void insect_cicada_init(InsectRecord* insect, PlayState* play);
void insect_beetle_init(InsectRecord* insect, PlayState* play);
void insect_perching_init(InsectRecord* insect, PlayState* play);
void insect_spirit_init(InsectRecord* insect, PlayState* play);
void insect_skater_init(InsectRecord* insect, PlayState* play);
void insect_mosquito_init(InsectRecord* insect, PlayState* play);
void insect_walker_init(InsectRecord* insect, PlayState* play);
void insect_mole_cricket_init(InsectRecord* insect, PlayState* play);
void insect_hanging_init(InsectRecord* insect, PlayState* play);

// The record an actor pointer is, when it is one of the live manager's records; else null.
InsectRecord* insect_record_of(Actor* actor);

// What the player asks of the insect it holds in the net: placed at a point (held in the hand or at
// the net's head), shrunk, handed back, set free, its catch number and pocket item.
void insect_player_place(Actor* insect, int32_t held, const Vec3f* point);
void insect_player_scale(Actor* insect, float factor);
void insect_player_set_free(Actor* insect, float speed);
int32_t insect_player_number(Actor* insect);
uint16_t insect_player_item(Actor* insect);

// Declares the kinds' model frames as a game data table (kind by kind, frame by frame).
void insect_data_tables(void);
