// The game's sound wrappers: positional requests turned into a direction and distance from the
// camera eye, the object-sound mute flag, the marked point, the output mode and the music kinds.
#pragma once

#include <cstdint>

#include "console/mtx/mtx.h"

void sound_angle_distance(float* distance, uint16_t* angle, const Vec3f* position);
void sound_angle_distance_a(float* distance, uint16_t* angle, const Vec3f* position);
void sound_angle_distance_b(float* distance, uint16_t* angle, const Vec3f* position);

void sound_source_se_start(uint16_t number, const Vec3f* position);
void sound_source_se_start_speed(float speed, uint16_t number, const Vec3f* position);
void sound_source_level_start(const void* object, uint16_t number, const Vec3f* position);
int32_t sound_source_tracked_start(const void* object, uint16_t number, const Vec3f* position);
void sound_table_se_start(int32_t index, const Vec3f* position);
void sound_se_start_soft(uint16_t number, const Vec3f* position);
void sound_se_start_by_kind(int32_t index, const Vec3f* position);
void sound_se_start_gain_mode(uint16_t number, const Vec3f* position);
void sound_se_start_from_table(int32_t index, const Vec3f* position);
void sound_footstep_start(const Vec3f* position, int32_t ground_kind, int32_t variant, const void* object);
void sound_object_slot_start(const void* object, int32_t sequence, int32_t data, const Vec3f* position);
void sound_object_slot_move(const void* object, const Vec3f* position);
void sound_object_sound_move(const void* object, int32_t value, const Vec3f* position);

int32_t sound_near_marked_point(const Vec3f* position, int32_t kind);
void sound_marked_point_set(const Vec3f* point);
void sound_marked_point_clear(void);
void sound_set_mute_flag(int32_t value);
int32_t sound_mute_flag(void);
void sound_set_output_mode(int32_t mode);
uint16_t sound_music_kind(int32_t place_kind);
int32_t sound_music_index(uint16_t music);
float sound_train_level(float speed, const void* engine, float engine_distance, uint16_t engine_angle, const void* car,
                        float car_distance, uint16_t car_angle);
uint8_t sound_all_players_idle(void);

// Plain forwards.
void sound_set_master_volume(float volume, int32_t fade);
void sound_music_request_1(int32_t song);
void sound_music_request_2(int32_t song);
void sound_music_request_3(int32_t fade);
int32_t sound_music_players_idle(void);
void sound_frame_update(void);
uint32_t sound_frame_count(void);
void sound_system_se_start(uint16_t number);
void sound_set_scene_mode(int32_t mode);
void sound_clear_scene(void);
void sound_restart(void);
void sound_suspend(void);
