// Screen transitions of the play state: the fan wipe, the model wipe in three variants and the
// colour fade behind seven kinds, the per-frame control that starts and runs them and then acts
// on the request, and the colour fade that the play state also keeps as an overlay.
#pragma once

#include <cstdint>

#include "game/graph.h"
#include "static/gamemath/gamemath.h"

struct PlayState;

struct ColourFade {
    uint8_t type;
    uint8_t done;
    uint8_t colour[4]; // red, green, blue, alpha (the alpha is the fade's own)
    int16_t progress;
    uint16_t delay;
};

struct ModelWipe {
    int32_t progress; // 0 to 548
    uint8_t closing;
    uint8_t variant;
    uint8_t done;
    uint16_t normalisation;
    Q64Mtx projection;
    Q64Mtx look_at;
};

struct FanWipe {
    uint8_t red, green, blue;
    uint8_t opening;
    uint8_t matrix_set;
    uint8_t done;
    uint16_t s, t; // t is the wipe position, 333 to 612
    uint16_t normalisation;
    Q64Mtx projection;
    Q64Mtx look_at;
    Q64Mtx scale[2], rotation[2], translation[2];
};

// The ten procedure slots of one implementation.
struct TransitionProcs {
    void (*init)(void* record);
    void (*end)(void* record);
    void (*update)(void* record, int32_t divisor);
    void (*draw)(void* record, GfxCommand** cursor);
    void (*start)(void* record);
    void (*set_type)(void* record, int32_t type);
    void (*set_colour)(void* record, uint32_t colour);
    void (*unused7)(void* record);
    uint8_t (*is_done)(void* record);
    void (*unused9)(void* record);
};

struct TransitionRecord {
    union {
        ColourFade fade;
        ModelWipe model;
        FanWipe fan;
    } area;
    int32_t kind; // -1 when none
    TransitionProcs procs;
};

inline constexpr int32_t kTransitionKinds = 7;
inline constexpr int32_t kModelWipeEnd = 548;
inline constexpr uint16_t kFanWipeOpen = 333, kFanWipeClosed = 612;

extern const TransitionProcs transition_fan_procs;
extern const TransitionProcs transition_model_procs;
extern const TransitionProcs transition_fade_procs;
extern const TransitionProcs* const transition_kind_table[kTransitionKinds];
// The wipe models by variant and the fan model (display lists of the game's data; null draws
// nothing of the model).
extern const GfxCommand* transition_wipe_models[3];
extern const GfxCommand* transition_fan_model;
// Declares the wipe and fan models as game data.
void transition_data_tables(void);
// The fraction carried between frames by all model wipes and by all fan wipes.
extern float transition_model_carry;
extern float transition_fan_carry;
extern float colour_fade_carry;

int32_t transition_kind_of_type(uint8_t type);

// The colour fade's procedures, also used alone for the play state's fade overlay.
void colour_fade_init(void* record);
void colour_fade_set_type(void* record, int32_t type);
void colour_fade_set_colour(void* record, uint32_t colour);
void colour_fade_start(void* record);
void colour_fade_update(void* record, int32_t divisor);
void colour_fade_draw(void* record, GfxCommand** cursor);
uint8_t colour_fade_is_done(void* record);

void play_transition_step(PlayState* play);
// The captured-frame grid of the play state's capture state: entered only from state 1, which
// nothing sets, so the step, the grid's drawing and its release find no grid.
void play_capture_step(PlayState* play);
void play_capture_grid_draw(PlayState* play);
void play_capture_grid_free(PlayState* play);
void play_transition_setup(PlayState* play);
void play_transition_start(PlayState* play);
void play_transition_setup_start(PlayState* play);
void play_transition_run(PlayState* play);
void play_transition_end(PlayState* play);
void play_transition_opened(PlayState* play);
void play_transition_draw(PlayState* play, GfxCommand** cursor);
void play_wait_timer_step(float* timer, PlayState* play);
void play_goto_title(PlayState* play);
void play_goto_8bit(PlayState* play);
