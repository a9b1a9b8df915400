// The player's animation: the body's main and part animations started as a pair and stepped
// once a frame, the frame tests that time the actions, the speed-driven steps and the
// frame-driven shadow ratios.
#pragma once

#include <cstdint>

#include "game/keyframe.h"

struct PlayState;
struct PlayerActor;

// The 157 animation records of the player's data set (null where none is loaded) and the body
// skeletons of the two sexes.
extern const KeyAnimation* m_player_anime_table[157];
extern const Skeleton* m_player_skeletons[2];
// Declares the animation table, the body skeletons and the held items' data as game data.
void player_anime_data_tables(void);
extern const uint8_t m_player_joint_split_tables[5][27];
extern const uint8_t m_player_carried_anime[5];

uint8_t m_player_anime_split_kind(int32_t animation);
uint8_t m_player_anime_step_sound(int32_t animation);

int32_t m_player_anime_set_pair_loop(PlayerActor* player, PlayState* play, int32_t main, int32_t part, float main_start,
                                     float part_start, float speed, float morph, int32_t split);
int32_t m_player_anime_set_pair(PlayerActor* player, PlayState* play, int32_t main, int32_t part, float main_start,
                                float part_start, float speed, float morph, int32_t mode, int32_t split);
int32_t m_player_anime_set_pair_reverse(PlayerActor* player, PlayState* play, int32_t main, int32_t part, float speed,
                                        float morph, int32_t mode, int32_t split);
int32_t m_player_anime_play(PlayerActor* player);
bool m_player_anime_step(PlayerActor* player, float* frame_before);
bool m_player_anime_step_end(PlayerActor* player, float* current);

bool m_player_anime_frame_passed(const FrameControl* fc, float frame);
bool m_player_anime_frame_passed_at(float current, float speed, float end, float frame);
bool m_player_anime_frame_is(const PlayerActor* player, float frame);
bool m_player_anime_step_frame_a(float current, float speed, float end, int32_t animation);
bool m_player_anime_step_frame_b(float current, float speed, float end, int32_t animation);
uint8_t m_player_anime_step_sound_of(const PlayerActor* player);

bool m_player_anime_walk_step(PlayerActor* player, float slope, float* frame);
bool m_player_anime_run_step(PlayerActor* player, float* frame, float slope);
// Gesture speed factors by the gesture number (0-17) at the start of the work area.
extern const float m_player_music_speed_scale[18];
bool m_player_anime_music_step(PlayerActor* player);
bool m_player_anime_carried_step(PlayerActor* player, PlayState* play, float* frame);
bool m_player_anime_mash_step(PlayerActor* player, PlayState* play);
bool m_player_anime_back_step(PlayerActor* player, float* frame, bool back);

// The held items' data (skeletons, display lists, item animations; registered by the data set)
// and what each entry is: 0 display list, 1 skeleton, 2 net, 3 rod, 4 balloon, 5 pinwheel
// animation.
extern const void* m_player_item_model_table[50];
uint8_t m_player_item_model_type(int32_t index);
// Starts the held item's animation: the result is whether the ring's other slot holds the same
// item animation.
int32_t m_player_item_anime_set(PlayerActor* player, int32_t tool_kind, int32_t animation, float speed, float morph,
                                float start, int32_t mode);
int32_t m_player_item_anime_play(PlayerActor* player);
bool m_player_item_anime_finished(PlayerActor* player);
float m_player_item_anime_advance(PlayerActor* player);
int32_t m_player_item_anime_pin(PlayerActor* player, float frame);
void m_player_item_anime_pose(PlayerActor* player);

float m_player_shadow_grow(PlayerActor* player, float ramp, float hold);
float m_player_shadow_shrink(PlayerActor* player, float first, float last);

// The carried step's record at the start of the action's work area.
struct PlayerCarriedWork {
    int32_t index;
    int32_t next;
    int32_t repeats;
    int32_t started;
};
// The carried action's work: the carried step's record, then the end flag that the carrier sets,
// the facing value and the carrier's hold point that the leave step puts the player at.
struct PlayerCarriedHold {
    PlayerCarriedWork step;
    int32_t end;
    uint16_t facing;
    const Vec3f* hold;
};
static_assert(sizeof(PlayerCarriedHold) <= 72);
// The mash step's accumulator and struggle level.
struct PlayerMashWork {
    float accumulator;
    float level;
};
