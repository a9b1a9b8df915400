// Environment lighting: the light, fog, shadow and clear colours of every play frame by the time
// of day, the weather cross-fade and the room, the room lamp, the shadow, and the lights that
// actors add.
#pragma once

#include <cstdint>

#include "game/m_light.h"

struct PlayState;

struct EnvLightSet {
    uint8_t ambient[3];
    int8_t light1_dir[3];
    uint8_t light1_colour[3];
    int8_t light2_dir[3];
    uint8_t light2_colour[3];
    uint8_t fog_colour[3];
    uint16_t fog_near; // low 10 bits
    int16_t fog_far;
    uint8_t shadow_colour[3];
    uint8_t tint_colour[3];
    uint8_t extra_colour3[3];
    uint8_t extra_colour4[3];
    uint8_t clear_colour[3];
};

inline constexpr int kEnvKeyframes = 8;
inline constexpr int32_t kEnvKeyTimes[kEnvKeyframes + 1] = {0, 14400, 21600, 28800, 43200, 57600, 64800, 72000, 86400};

// The outdoor sets (eight keyframes each): A, B, A', B'; the table by weather kind (entries 4-7
// for scene 38). The given rows of set A (keyframes 0, 2, 4, 6).
enum EnvOutdoorSet { kEnvSetA, kEnvSetB, kEnvSetA2, kEnvSetB2, kEnvOutdoorSets };
extern const EnvLightSet env_set_a_rows[4];
extern const EnvLightSet* env_outdoor_sets[kEnvOutdoorSets];
extern const uint8_t env_weather_set_table[8];

// The indoor sets: scene groups {23, 24, 25, 29}, 18, 12, 31, 37, 39, 36, {42-45}, 50, and the
// set of lighting kind 3.
inline constexpr int kEnvIndoorSets = 10;
extern const EnvLightSet* env_indoor_sets[kEnvIndoorSets];
// The indoor set of a scene (or -1).
int32_t env_indoor_set_of_scene(int32_t scene);

struct EnvIndoorLamp {
    int16_t x, y, z;
    uint8_t colour[3];
    int16_t radius;
    uint8_t fire;
};
// The indoor point light of a scene (lighting kind 1).
EnvIndoorLamp env_indoor_lamp_of_scene(int32_t scene);

struct EnvState {
    float room_light;
    uint8_t room_colour[3];
    int16_t weather_now, weather_next;
    float weather_blend;
    int16_t flicker_on, flicker_step;
    float flicker_frames;
    int32_t light_on_mode, light_off_mode;
    float light_off_speed;
    int16_t fire_flicker;
    float scene_fade;
    float main_light;
    float sun;
    float window_light;
    LightNode* room_light_node;
    LightNode* extra_nodes[4];
    PointLight extra_lights[4];
    float room_light_min;
    float light_scale;
    int16_t shadow_override;
    float indoor_dim;
    uint8_t indoor_shadow;
    // Beyond the named fields: the room lamp's light, the fire angle and the lamp event's light.
    PointLight room_lamp;
    uint16_t fire_angle;
    int16_t has_room_lamp;
    PointLight event_light;
    LightNode* event_node;
    // The world state byte that keeps the room lights of fields 0x5000 and 0x5001 off when 1.
    uint8_t field_lights_off;
};
extern EnvState env_state;

struct EnvRecord;
using EnvDrawCallback = void (*)(PlayState* play, void* data);

struct EnvRecord {
    PointLight light1, light2;
    LightNode* light1_node;
    LightNode* light2_node;
    int16_t ambient_offset[3], light1_offset[3], fog_colour_offset[3];
    int16_t fog_near_offset, fog_far_offset;
    EnvLightSet current;
    float shadow_direction;
    uint8_t shadow_strength;
    uint8_t countdown_shown;
    EnvDrawCallback draw_callback;
    void* draw_callback_data;
};

inline constexpr float kFlickerLevels[20] = {0.0f,  0.05f, 0.10f, 0.15f, 0.20f, 0.25f, 0.30f, 0.25f, 0.20f, 0.15f,
                                             0.10f, 0.30f, 0.35f, 0.40f, 0.45f, 0.50f, 0.45f, 0.40f, 0.35f, 0.30f};

void env_init(PlayState* play, EnvRecord* env);
void env_move(PlayState* play, EnvRecord* env);
void env_room_light_move(PlayState* play);
void env_sun_shadow(PlayState* play, EnvRecord* env);
void env_light_set_for(PlayState* play, EnvRecord* env, int32_t seconds);
void env_apply_light_colour(PlayState* play);
void env_room_colour(PlayState* play, uint8_t* r, uint8_t* g, uint8_t* b);
void env_shadow_colour(PlayState* play, uint8_t* r, uint8_t* g, uint8_t* b);
int32_t env_light_add(PlayState* play, const Vec3f* position, uint8_t r, uint8_t g, uint8_t b, int16_t radius);
void env_light_remove(int32_t slot, PlayState* play);
void env_light_set_position(int32_t slot, const Vec3f* position);
void env_light_set_colour(int32_t slot, uint8_t r, uint8_t g, uint8_t b);
void env_light_set_radius(int32_t slot, int16_t radius);
void env_light_set(int32_t slot, const Vec3f* position, uint8_t r, uint8_t g, uint8_t b, int16_t radius);
int32_t env_room_light_off(PlayState* play, int32_t mode, float speed);
void env_room_light_on(PlayState* play, int32_t mode, int32_t sound);
int32_t env_lamp_is_lit(void);
int32_t env_lamp_is_off(void);
float env_window_light(void);
void env_player_lamp_on(PlayState* play);
int32_t env_player_lamp_fade_in(PlayState* play);
void env_player_lamp_fade_out(PlayState* play);
void env_player_lamp_off(PlayState* play);
// The evening show's stage light under its callers' names: the light's factor moving towards 0
// opens the light (its radius grows), towards 1 closes it; the shrink step is true once closed.
inline void stage_light_start(PlayState* play) { env_player_lamp_on(play); }
inline void stage_light_stop(PlayState* play) { env_player_lamp_off(play); }
inline void stage_light_grow_step(PlayState* play) { env_player_lamp_fade_out(play); }
inline bool stage_light_shrink_step(PlayState* play) { return env_player_lamp_fade_in(play) != 0; }
void env_draw_callback_set(EnvRecord* env, EnvDrawCallback fn, void* data);
int32_t env_draw_callback_release(EnvRecord* env, EnvDrawCallback fn);
// The shadow strength factor of a second of the day.
float env_shadow_factor(int32_t seconds);
float env_shadow_direction(int32_t seconds);

// Least form of whether the environment's blend value has reached its reference value, a
// reference no record holds: never.
namespace least {
bool env_value_reached(void);
} // namespace least
