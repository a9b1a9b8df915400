// The item hand-over actor: publishes handover_service_table, keeps the one hand-over that runs,
// key-frames the item between the giver's and the receiver's hands and draws it at the giver's
// hand matrix.
#pragma once

#include <cstdint>

#include "game/m_actor.h"
#include "game/service_tables.h"

inline constexpr int16_t kHandoverProfile = 64;

struct handover_actor {
    Actor actor;
    Matrix4f hand_matrix;
    int32_t hand_matrix_valid;
    int32_t last_state;
    float clock;
    Vec3f offset;
    float scale;
    uint8_t ease;
    uint8_t variant;
    uint8_t model_kind;
    uint8_t sound_pending;
    int32_t item;
    int32_t fish_model;
    int32_t fish_latch;
};

extern const ActorProfile handover_profile;

// The item models, game data (none by default): per model kind (0 none, 1-52) a set-up list drawn
// before the matrix and the shape list drawn after it; per fish (the item code's low byte) three
// lists, of which the first is drawn.
inline constexpr int32_t kHandoverModelKinds = 53;
inline constexpr int32_t kHandoverFishModels = 44;
struct HandoverIconModel {
    const GfxCommand* setup;
    const GfxCommand* shape;
};
struct HandoverFishModel {
    const GfxCommand* lists[3];
};
extern HandoverIconModel handover_icon_models[kHandoverModelKinds];
extern HandoverFishModel handover_fish_models[kHandoverFishModels];
// Declares the models as game data tables.
void handover_data_tables(void);

// The key-frame value of a list of n + 1 keys at time t (one component).
struct handover_key {
    float time;
    float value[3];
};
void handover_key_value(const handover_key* keys, int32_t n, float t, int32_t components, float* out);
// The end time of a state in a variant.
float handover_end_time(int32_t variant, int32_t state);

// 1 while a hand-over with a giver runs (the message window waits on it).
int32_t handover_has_giver(void);

// The player's exchange actions on the service (each answers 0 without a table).
int32_t handover_player_state(void);
int32_t handover_player_swap(Actor* player);
void handover_player_set_state(Actor* player, int32_t state);
int32_t handover_player_begin(Actor* player, uint16_t item, int32_t kind, int32_t value);
// 1 while the player still holds out its item (giver in state 2, not yet taken).
int32_t handover_player_keeps(Actor* player);
// A giver's hand matrix for the hand-over actor it was given by a begin or a swap (only the
// actor that runs the table takes it); the item is drawn from its translation.
void handover_take_matrix(Actor* owner, const Matrix4f* matrix);
// The hand-over item takes the player's hand matrix as its own (drawn from it).
void handover_player_take_matrix(const Matrix4f* matrix);
