// The train: the engine (profile 72, item 0x580A) and the car (profile 73, item 0x580B) that the
// town's train control makes and links, with the coupler slack between them; the door of the
// train interior (profile 19) and the view out of the window during the ride (profile 104).
#pragma once

#include "actor/structure/structure_actor.h"
#include "game/texanim.h"

inline constexpr int16_t kTrainEngineProfile = 72;
inline constexpr int16_t kTrainCarProfile = 73;
inline constexpr int16_t kTrainDoorProfile = 19;
inline constexpr int16_t kTrainWindowProfile = 104;
inline constexpr uint16_t kTrainDoorItem = 0xA011;
inline constexpr uint16_t kTrainWindowItem = 0x8011;
inline constexpr uint16_t kTrainConductorId = 0xD067;
inline constexpr float kTrainSpeedStill = 0.008f;

// The engine and the car share one record; each uses its half. The structure record keeps the
// state in `action` (the engine's copy of the schedule's, the car's own), the smoke step count and
// the puff counter in work[0] and work[1], the car's stored ride angle in work[2] and its door
// flag in the light word.
struct TrainActor {
    StructureActor s;
    // The engine's car, the car's engine.
    TrainActor* partner;
    // The engine's conductor, found in the villager list each frame (null while there is none).
    Actor* conductor;
    // The schedule's speed as the engine copied it (its x and z go into the world position).
    float speed;
    // The drawn position c and its velocity (the engine's); the car's x speed (the car's).
    float drawn_x, velocity;
    // The car's two ride requests: the first set by the train directors while the player arrives in
    // the car, the second by the station attendant once the player has boarded to leave.
    int32_t ride_request[2];
    // 1 once the arriving player's facing is kept in work[2] (cleared when the first request ends).
    int32_t ride_angle_kept;
};
static_assert(sizeof(TrainActor) <= kBuildingInstanceBytes);

struct TrainDoor {
    StructureActor s;
    int32_t open_request; // set by the characters that board or leave
};

enum TrainWindowState : int32_t { kWindowStart, kWindowWait, kWindowScrollIn, kWindowRunning, kWindowStates };

struct TrainWindow {
    Actor actor;
    int32_t state; // TrainWindowState
    float layer[2];
    float fraction;
    int32_t term;
    int32_t scroll; // the scroll counter in 1/256 steps
    float sky_level;
    float sun;
};
static_assert(sizeof(TrainWindow) <= 512);

// The view out of the window (game data): its five display lists (1-5) and the texture animation.
struct TrainWindowModels {
    const GfxCommand* lists[5];
    const TexAnimEntry* texanim;
};
extern TrainWindowModels train_window_models;
// The window's colours: the primitive colour level of each display list, and the offsets of list
// 2's colour from the environment's ambient with its own level.
inline constexpr uint8_t kWindowLevelBase = 127, kWindowLevelList3 = 43, kWindowLevelList4 = 127,
                         kWindowLevelList1 = 127, kWindowLevelList2 = 27;
inline constexpr int32_t kWindowList2Offset[3] = {-80, -70, -160};
// The window's tiles: the layers (segments 11 and 12) and the scroll tile (segment 8).
inline constexpr int32_t kWindowLayerTile[2][2] = {{64, 32}, {64, 8}};
inline constexpr int32_t kWindowScrollTileWidth = 128, kWindowScrollTileHeight = 32;

extern const ActorProfile train_engine_profile, train_car_profile, train_door_profile, train_window_profile;
// The 15 terms of the window's palettes: (month, day) of each term's last day.
extern const uint8_t train_window_terms[15][2];
// The window's palettes (game data, 16 colours each; null until loaded).
extern const uint16_t* train_window_palettes[15];
// Declares the window's palettes and models as game data.
void train_data_tables(void);

// Links the engine and the car made by the train control (nothing unless both are train actors).
void train_link(Actor* engine, Actor* car);

// The coupler slack: the drawn position c with its velocity v follows x (its rear point x - 125).
void train_slack(float* c, float* v, float x, float speed);
float train_coupler_pull(float speed);
float train_coupler_push(float v, float speed);

void train_car_set_state(TrainActor* car, int32_t state);
int32_t train_window_term_index(int32_t month, int32_t day);
float train_window_sky_level(int32_t seconds);
// The window's states, run by its draw: each steps the state and builds the layer tiles.
using TrainWindowStateProc = void (*)(TrainWindow* window, PlayState* play);
extern const TrainWindowStateProc train_window_states[kWindowStates];

void train_engine_ct(Actor* actor, PlayState* play);
void train_engine_dt(Actor* actor, PlayState* play);
void train_engine_move(Actor* actor, PlayState* play);
void train_engine_draw(Actor* actor, PlayState* play);
void train_car_ct(Actor* actor, PlayState* play);
void train_car_dt(Actor* actor, PlayState* play);
void train_car_move(Actor* actor, PlayState* play);
void train_car_draw(Actor* actor, PlayState* play);
void train_door_ct(Actor* actor, PlayState* play);
void train_door_dt(Actor* actor, PlayState* play);
void train_door_move(Actor* actor, PlayState* play);
void train_door_draw(Actor* actor, PlayState* play);
void train_window_ct(Actor* actor, PlayState* play);
void train_window_dt(Actor* actor, PlayState* play);
void train_window_move(Actor* actor, PlayState* play);
void train_window_draw(Actor* actor, PlayState* play);
