// The effect controller's records: the pool instance, the per-type profile with its procedures,
// and the 126 effect type numbers.
#pragma once

#include <bit>
#include <cstdint>

#include "console/mtx/mtx.h"

struct PlayState;

inline constexpr int32_t kEffectPoolSize = 100;
inline constexpr int32_t kEffectTypes = 126;
inline constexpr int16_t kEffectNoChain = 255;
// The cull distance of types that are never culled, compared by its bits.
inline constexpr uint32_t kEffectNeverCulledBits = 0xC47A0CFFu;
inline constexpr float kEffectNeverCulled = std::bit_cast<float>(kEffectNeverCulledBits);

// One pool record.
struct effect_instance {
    int16_t timer; // sub-steps left
    int16_t type;
    int16_t param_a;
    int16_t param_b;
    uint16_t argument; // owner or identity, matched by the kills and the single-instance test
    uint8_t priority;
    uint8_t state; // 0 running, 1 renewed, 2 ending
    Vec3f pos;
    Vec3f velocity;
    Vec3f accel;
    Vec3f scale;
    Vec3f offset;
    int16_t work[6];
    float time_left; // frames left, lowered by the frame factor once a frame
};

enum EffectState : uint8_t { kEffectRunning = 0, kEffectRenewed = 1, kEffectEnding = 2 };

// make: the position is the caller's copy and may be moved; returns the new slot + 1, 0 when
// nothing was made.
using EffectMakeProc = int32_t (*)(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                                   int16_t param_a, int16_t param_b);
using EffectCtProc = void (*)(effect_instance* effect, PlayState* play, const void* ct_arg);
using EffectProc = void (*)(effect_instance* effect, PlayState* play);

struct effect_profile {
    EffectMakeProc make;
    EffectCtProc ct;
    EffectProc move;
    EffectProc draw;
    int16_t kill_timer; // -1 freed at once, -2 left alone, N frames of ending
    int16_t chained_type;
    float cull_distance;
};

// Indexed by type.
extern const effect_profile* effect_profile_table[kEffectTypes];
extern const uint8_t effect_single_instance_flags[kEffectTypes];
extern const uint8_t effect_once_per_frame_flags[kEffectTypes];

// Procedures of types that do nothing at that step.
void effect_ct_none(effect_instance* effect, PlayState* play, const void* ct_arg);
void effect_proc_none(effect_instance* effect, PlayState* play);

enum EffectType : int16_t {
    SHOCK_MARK = 0,
    DUST_BILLOW = 1,
    ANGER_MARK = 2,
    LAUGH = 3,
    SIDE_MARK = 4,
    WATER_SPRAY = 5,
    QUESTION_MARK = 6,
    EXCLAMATION_MARK = 7,
    SWEAT_EMITTER = 8,
    SWEAT_DROP = 9,
    THOUGHT_BUBBLE = 10,
    GLOOM_MARK = 11,
    SHIVER = 12,
    JOY_GLOW = 13,
    JOY_SPARKS = 14,
    JOY_SPARK = 15,
    SCHEME = 16,
    SCHEME_SPARKLE = 17,
    WIND_GUST = 18,
    WIND_LEAF = 19,
    HEART_EMITTER = 20,
    FLOATING_HEART = 21,
    HUFF_EMITTER = 22,
    HUFF_STEAM = 23,
    HUFF_FLASH = 24,
    TEARS_EMITTER = 25,
    TEAR_DROP = 26,
    IDEA_BULB = 27,
    IDEA_GLOW = 28,
    HEARTBREAK = 29,
    COLD_SWEAT = 30,
    WALK_EFFECT_SET = 31,
    MUSIC_NOTE = 32,
    LOVE_HEART = 33,
    ANGER_PUFF = 34,
    TRAIN_SMOKE = 35,
    SLEEP_EMITTER = 36,
    SLEEP_Z = 37,
    HANABI_Y = 38,
    HANABI_B = 39,
    HANABI_B_DOUBLE = 40,
    HANABI_H = 41,
    HANABI_SET = 42,
    HANABI_SWITCH = 43,
    FOOTPRINT = 44,
    TURN_FOOTPRINT = 45,
    CROSS_MARK = 46,
    GROUND_BURST_SET = 47,
    SCREEN_TEXT = 48,
    SNOW_SPLASH = 49,
    HOLE_GLOW = 50,
    TREE_LEAF = 51,
    WINTER_TWIG = 52,
    GROUND_IMPACT_SET = 53,
    BODY_PRINT = 54,
    STEP_EFFECT_SET = 55,
    GROUND_DUST = 56,
    NET_SWING_SET = 57,
    WATER_CROWN = 58,
    MIZUTAMA = 59,
    YUKIDAMA = 60,
    WOOD_CHIPS = 61,
    AXE_HIT_SET = 62,
    TRAIN_STEAM = 63,
    LAKE_MOON = 64,
    LAKE_MOON_EVENT = 65,
    SLEEP_BUBBLE = 66,
    STEP_FOOTPRINT = 67,
    BUSH_STEP_SET = 68,
    WATER_RING = 69,
    SPLASH_SET = 70,
    WATER_SPLASH = 71,
    WATER_SPLASH_2 = 72,
    TURI_SUITEKI = 73,
    SOUND_SOURCE_MARK = 74,
    STAR = 75,
    SAND_SPLASH = 76,
    YOUNG_TREE = 77,
    LEAF_SHAKE_SET = 78,
    GLOOM_CLOUD = 79,
    FURNITURE_FLIGHT = 80,
    HANABI_DUMMY = 81,
    DIG_SOIL = 82,
    DIG_SET = 83,
    DIRT_CLOD = 84,
    SPARKLE_SHOWER = 85,
    SPARKLE = 86,
    TAPE_PIECE = 87,
    CRACKER_BURST = 88,
    CONFETTI = 89,
    CAR_SHINE = 90,
    BALL_TOSS = 91,
    CAR_TWINKLE = 92,
    POP_UP_HOLE = 93,
    COCKROACH = 94,
    FLOWER_PETAL = 95,
    STEP_RING = 96,
    CLOD_BURST = 97,
    DUST_BILLOW_AHEAD = 98,
    SNOWBALL_BURST = 99,
    MUSIC_NOTE_POP = 100,
    TWINKLE = 101,
    DUST_PUFF = 102,
    DUST_PUFF_EMITTER = 103,
    STEAM_PUFF = 104,
    EATING = 105,
    SPLASH_EMITTER = 106,
    SPLASH_DROP = 107,
    FLOWER_PETAL_BURST = 108,
    FORTUNE = 109,
    TANK_BUBBLE = 110,
    AXE_PIECES = 111,
    SPOT_MARK = 112,
    FURNITURE_SMOKE = 113,
    DUST_CLOUD = 114,
    SHOOTING_STAR = 115,
    SHOOTING_STAR_SHOWER = 116,
    STAR_SPARKLE = 117,
    COIN_TOSS = 118,
    TENT_LAMP = 119,
    ROOM_SPARKLE = 120,
    ROOM_SPARKLE_SHOWER = 121,
    FLOOR_RUNNER = 122,
    APPEAR_LIGHT = 123,
    LIGHT_SPARKLE = 124,
    LIGHT_CIRCLE = 125,
};
