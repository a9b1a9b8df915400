// The fish control: one controller actor owning two fish records that it starts, steps in whole
// 60 Hz steps, culls, ends and draws (a water shadow, or the model once caught), the per-kind fish
// tables, and the fish service table through which the spawn set, the ball, the snowman and the
// villagers reach the fish.
#pragma once

#include <cstdint>

#include "game/m_actor.h"

struct GfxCommand;
struct PlayState;
struct FishRecord;

inline constexpr int16_t kFishControlProfile = 107;
inline constexpr int kFishRecords = 2;
inline constexpr int kFishKinds = 45;
inline constexpr uint16_t kFishItemBase = 0x2300;

// Fish flags.
enum : uint16_t {
    kFishSomeApproach = 1u << 0,
    kFishApproaching = 1u << 1,
    kFishShownCaught = 1u << 2,
    kFishCaught = 1u << 3,
    kFishFloatScale = 1u << 4,
    kFishEnd = 1u << 5,
    kFishAvoiding = 1u << 6,
    kFishCircling = 1u << 7,
    kFishOutOfWater = 1u << 8,
    kFishFlapping = 1u << 9,
};

using FishProc = void (*)(FishRecord* fish, PlayState* play);

struct FishRecord {
    Actor actor;
    Actor* float_actor;
    int32_t live;
    int32_t draw_mode;
    int32_t kind;
    int16_t size_class;
    int32_t state;
    FishProc state_proc;
    int32_t cycle_step;
    float speed_rate;
    float target_speed;
    float wall_radius;
    int32_t counter;
    float shadow_timer;
    float swim_angle;
    int16_t counter2;
    int16_t turn_step;
    int16_t turn_target;
    int16_t release_yaw;
    int16_t tail_phase, tail_yaw, tail_steps, tail_pause;
    int16_t nibbles_left;
    uint16_t fish_flags;
    uint8_t swim_pattern;
    uint8_t disturbed;
    int32_t shadow_alpha;
    uint32_t bg_check;
    float tail_accumulator;
    // The behaviour module's per-frame procedure (first its entry).
    FishProc behaviour;
    // Set once the record is initialised (the shadow and the model are drawn only then).
    uint8_t constructed;
};

struct FishControl {
    Actor actor;
    FishRecord records[kFishRecords];
    float step_accumulator;
};

struct FishSpawnRequest {
    int32_t kind;
    float x, y, z;
    int32_t extra;
    PlayState* play;
};

struct fish_service_table {
    int32_t (*make_fish)(const FishSpawnRequest* request);
    void (*unused)();
    void (*release_fish)(FishRecord* fish, PlayState* play);
    void (*scare_fish)(const Vec3f* position, float size, int32_t kind);
    void (*disturb_fish)(const Vec3f* position, int32_t size_class);
    int32_t (*fish_in_block)(int32_t block_x, int32_t block_z);
    FishRecord* (*nearest_fish)(float x, float z);
};

// Per kind: size class, approach column, count column, spare.
struct FishKindRow {
    int16_t size_class, approach, count, spare;
};
extern const FishKindRow fish_kind_table[kFishKinds];
extern const uint16_t fish_kind_items[kFishKinds];
extern const uint8_t fish_swim_type[kFishKinds];
extern const float fish_model_y_offset[kFishKinds];
// Per kind three display lists (game data; null lists draw nothing), and the shadow's.
extern const GfxCommand* fish_kind_models[kFishKinds][3];
extern const GfxCommand* fish_shadow_model;
extern const void* fish_shadow_textures[4];
extern const uint8_t fish_shadow_layers[20][2];
extern const uint8_t fish_shadow_wave[20];
extern const float fish_timer_rate[8];
// The frame of a swim-cycle step by swim type (1: eight steps, 2: sixteen).
int32_t fish_cycle_frame(int32_t swim_type, int32_t step);
int32_t fish_cycle_length(int32_t swim_type);

extern const ActorProfile fish_control_profile;
extern FishControl* fish_control_current;

void fish_control_ct(Actor* actor, PlayState* play);
void fish_control_dt(Actor* actor, PlayState* play);
void fish_control_move(Actor* actor, PlayState* play);
void fish_control_draw(Actor* actor, PlayState* play);

int32_t fish_make(const FishSpawnRequest* request);
void fish_release(FishRecord* fish, PlayState* play);
void fish_scare(const Vec3f* position, float size, int32_t kind);
void fish_disturb(const Vec3f* position, int32_t size_class);
int32_t fish_in_block(int32_t block_x, int32_t block_z);
FishRecord* fish_nearest(float x, float z);
void fish_record_start(const FishSpawnRequest* request, int32_t index);
void fish_record_step(FishRecord* fish, PlayState* play);
// The water shadow of a fish (also drawn by the fish shadow actor) with its layer index and alpha.
void fish_shadow_emit(Actor* actor, PlayState* play, int32_t layer, int32_t alpha);

// The behaviour modules' entries.
void fish_test_entry(FishRecord* fish, PlayState* play);
void fish_kaseki_entry(FishRecord* fish, PlayState* play);

// Declares the kinds' display lists (kind by kind) and the shadow's model and textures as game
// data tables.
void fish_control_data_tables(void);
