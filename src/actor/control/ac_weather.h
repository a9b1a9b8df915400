// The weather actor (profile 55): the town's current weather kind and level, a pool of 100
// particles round the camera (raindrops and splashes, snowflakes, petals, leaves), the gradual
// change of kind and level, the daily decision, the rain ambience, summer thunder, and the
// weather service table other actors use to change the weather and borrow particles.
#pragma once

#include <cstdint>

#include "game/m_actor.h"
#include "game/service_tables.h"

inline constexpr int16_t kWeatherProfile = 55;
inline constexpr int32_t kWeatherParticles = 100;
inline constexpr float kWeatherLevelStepFrames = 180.0f;
inline constexpr float kWeatherLifeForever = -100.0f;
inline constexpr int16_t kWeatherSoundNone = -1000;

// One particle (52 bytes in the console's layout).
struct WeatherParticle {
    Vec3f position;
    Vec3f velocity;
    float base_height;
    float life;
    int16_t values[4]; // by kind: variant, angles, spin or swirl speed
    uint8_t in_use;
    uint8_t index;
    uint8_t kind;
    uint8_t variant; // the leaf model, 0-2
};

struct WeatherActor;
using WeatherMakeProc = void (*)(WeatherActor* w, PlayState* play);
using WeatherMoveProc = void (*)(WeatherParticle* p, WeatherActor* w, PlayState* play);
using WeatherDrawProc = void (*)(WeatherParticle* p, WeatherActor* w, PlayState* play);
using WeatherSetupProc = void (*)(WeatherActor* w, PlayState* play);

// A kind's procedures; kind 0 has none.
struct WeatherKindProcs {
    WeatherMakeProc make;
    void (*spare)();
    WeatherMoveProc move;
    WeatherSetupProc draw_setup;
    WeatherDrawProc draw;
};

struct WeatherActor {
    Actor actor;
    const WeatherKindProcs* procs;
    int16_t kind, target_kind;
    float level_timer;
    int16_t level, target_level, pending_level;
    Vec3f camera_center;
    WeatherParticle* pool;
    int16_t change_pending;
    weather_service_table service;
    Vec3f wind;
    float thunder_clock;
    float thunder_next;
    int16_t sound;
    int16_t cover;
    int16_t camera_angle;
    int16_t suspend_state;
    int16_t sound_start;
    int16_t sound_stop;
    int16_t mode;
    float spawn_steps;
    float spawn_rate;
};
inline constexpr uint32_t kWeatherActorBytes = 624;

// The weather's models, game data (none by default), by kind (0 none): the set-up list drawn once
// before the particles and the particle models: rain's drop and its splash's four frames, snow's
// flake, a petal, the three leaves.
inline constexpr int32_t kWeatherModelSlots = 5;
struct WeatherKindModels {
    const GfxCommand* setup;
    const GfxCommand* models[kWeatherModelSlots];
};
extern WeatherKindModels weather_models[5];
// Declares the models as game data tables.
void weather_data_tables(void);

extern const ActorProfile weather_profile;
extern const WeatherKindProcs* const weather_kind_procs[5];

void weather_ct(Actor* actor, PlayState* play);
void weather_dt(Actor* actor, PlayState* play);
void weather_move(Actor* actor, PlayState* play);
void weather_draw(Actor* actor, PlayState* play);

// True on the island's fields when the island's weather differs from the saved weather.
bool weather_island_differs(void);
// True while the weather actor exists and waits for a kind change.
int32_t weather_actor_is_changing(void);
void weather_restore_saved(void);
void weather_set_island(void);
