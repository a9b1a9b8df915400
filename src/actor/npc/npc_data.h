// The villager model data that comes with the game's data (null until loaded): the character
// records, the 246-entry animation table with its tracks and events, footstep sounds, the fixed
// list of villager 0xD06F; and the framework's own tables: animation rows and speed classes.
#pragma once

#include <cstdint>

#include "game/service_tables.h"

struct KeyAnimation;
struct GfxCommand;

inline constexpr int32_t kNpcAnimations = 246;
inline constexpr int32_t kNpcRows = 58;
inline constexpr int32_t kNpcGroundKinds = 32;

// A face track: the texture index per frame of the animation (count entries), the first texture
// of the track and its default.
struct NpcFaceTrack {
    const uint8_t* frames;
    int32_t count;
    uint8_t first;
    uint8_t default_texture;
};

// An effect list: its repeat period (frames), the frames within it and the effect type made.
struct NpcEffectList {
    int16_t period;
    int16_t count;
    const int16_t* frames;
    int16_t type;
};

// One animation record. Frame lists end with -1; sound events are frame/sound pairs ended by -1.
struct NpcAnimation {
    const KeyAnimation* animation;
    float start;
    int32_t end;
    int32_t mode;
    float morph;
    NpcFaceTrack eye;
    NpcFaceTrack mouth;
    int16_t effect_type; // 0 none
    int16_t effect_frame;
    const NpcEffectList* effect_list;
    const int16_t* foot_frames[2];
    const int16_t* sound_events;
};

struct NpcModelData {
    const NpcCharacterData* characters;
    int32_t character_count;
    const NpcAnimation* animations[kNpcAnimations];
    // Footstep sounds by ground kind: the ordinary set and the set of animation 103 (0: silent).
    uint16_t footstep_sounds[2][kNpcGroundKinds];
    // The fixed list that villager 0xD06F calls before its translucent draw.
    const GfxCommand* translucent_setup;
};
extern NpcModelData npc_model_data;

// One animation row: animation, play mode, turn speed, speed class and restlessness rate.
struct NpcRow {
    int16_t animation;
    uint8_t mode;
    int16_t turn_speed;
    uint8_t speed_class;
    int8_t restless_rate;
};
extern const NpcRow npc_rows[kNpcRows];

struct NpcSpeedClass {
    float target, acceleration, deceleration;
};
extern const NpcSpeedClass npc_speed_classes[3];

// Idle, walk and run rows by status kind 0-8.
extern const uint8_t npc_idle_rows[9];
extern const uint8_t npc_walk_rows[9];
extern const uint8_t npc_run_rows[9];

const NpcAnimation* npc_animation_record(int32_t number);

// Declares the villager model data as a game data table.
void npc_model_data_tables(void);
