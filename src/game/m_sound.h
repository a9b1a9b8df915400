// The game's sound wrappers: positional requests turned into a direction and distance from the
// camera eye, the object-sound mute flag, the marked point, the output mode and the music kinds.
#pragma once

#include <cstdint>

#include "console/mtx/mtx.h"
#include "game/svc_audio_table.h"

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

// Where a dance routine's music stands: the step 0-9, the phase within it (0 to below 1) and
// the tempo. Answers -1 while the routine's music piece is not playing (the audio layer keeps no
// routine track yet, so the plain form is always silent); a source set here answers instead.
struct SoundRoutineRecord {
    uint8_t step;
    float phase;
    int32_t tempo;
};
using SoundRoutineSource = int32_t (*)(SoundRoutineRecord* out);
int32_t sound_routine_progress(SoundRoutineRecord* out);
void sound_routine_set_source(SoundRoutineSource source);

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
// The room's sound record: the room's two music bytes (position in 48-tick units and a second
// value) that the room's music continues from, and the parameter furniture sounds go with.
struct RoomSoundRecord {
    uint8_t music[2];
    int32_t parameter;
};
RoomSoundRecord* room_sound_record(void);
void room_sound_record_init(void);
float sound_object_sound_level(const void* object);
uint8_t sound_object_sound_state(const void* object);
void sound_music_beat(uint8_t* out);
// Whether the music follows the dancers' beat (kept for the mixer).
void sound_set_beat_sync(int32_t on);
// The second stored sound mode, kept for the mixer.
void sound_store_mode_b(int32_t mode);
int32_t sound_mode_b_value(void);
int32_t sound_stream_start(uint16_t number, const uint8_t* position);
int32_t sound_stream_state(void);
void sound_set_slots_byte(uint8_t value);
void sound_set_value_a(int32_t value);
int32_t sound_value_a(void);
void sound_set_value_b(int32_t value);
void sound_set_ambient(int32_t value);
void sound_set_music_attenuation(int32_t step);
void sound_set_gain_mode(int32_t mode, float value);
void sound_object_sounds_stop_all(void);
void sound_object_sound_start(const void* object, uint8_t value, uint8_t parameter);
void sound_object_sound_stop(const void* object);
void sound_set_distance_model(int32_t type);
int32_t sound_all_slots_idle(void);
void sound_message_voice_char(int32_t code);
void sound_set_value_c(int32_t value);
void sound_set_environment(int32_t kind);
// The one-byte environment setting that the sound system's per-frame step reads (kept here until
// the sound system takes it) and its value.
void sound_environment_level(uint8_t value);
uint8_t sound_environment_level_value(void);
// The train's two channel switches and the train's runtime sound flag (kept here until the sound
// system takes them) and their values.
void sound_set_channel_switch_a(int32_t on);
void sound_set_channel_switch_b(int32_t on);
int32_t sound_channel_switch_value(int32_t which);
void sound_train_flag_set(uint8_t value);
uint8_t sound_train_flag(void);
// The three-channel switch the first-start host's talk animation follows (kept here until the
// sound system takes it) and its value.
void sound_three_channel_switch(int32_t on);
int32_t sound_three_channel_switch_value(void);
void sound_sub_music_start(uint16_t piece);
void sound_sub_music_stop(uint16_t piece);
void sound_set_byte_d(int32_t kind);
void sound_set_slots_byte_e(uint8_t value);
void sound_message_voice(int32_t code, int32_t extension, int32_t look_ahead, int32_t talker, int32_t size,
                         int32_t mode);
void sound_set_float_f(float value);
GameMusicPosition sound_music_position(void);
GameMusicPosition sound_music_position_b(void);
void sound_music_status(GameMusicStatus* out);
// The beat state of the playing piece: state 4 when none plays, else its state and beat count.
void sound_beat_state(GameMusicStatus* out);
void sound_train_mode(int32_t event);
void sound_set_flag_commands(int32_t flag);

// The player's sounds. The walk kind (0-3) and speed ratio (0-1) become the effect gain mode, so a
// step sounds at 0.6 after walk kind 1, 0.8 after kind 2, else 1.0; a level step is the table
// effect of a floor sound byte (255: the upper floor's).
void sound_set_walk(int32_t kind, float ratio);
void sound_step_start(uint16_t number, const Vec3f* position);
void sound_level_step_start(int32_t level, const Vec3f* position);
// The rolling sound's ratio (0-1), kept for the continuous sound it scales.
void sound_set_roll_ratio(float ratio);
float sound_roll_ratio(void);
// The music's tempo (0: none, while no music plays) and the beat counter of its status.
float sound_music_tempo(void);
int32_t sound_music_beat_count(void);
// The beat of the song on the performance track: state 4 while nothing plays there (1-3 while a
// song plays), the bar, the fraction of the bar (0 to below 1), the dance pose (0-5), whether this
// frame is on a beat and the beats per bar (3 or 4).
struct SongBeatRecord {
    uint16_t state;
    int16_t bar;
    double fraction;
    uint8_t pose;
    uint8_t on_beat;
    int8_t beats_per_bar;
};
void sound_song_beat_info(SongBeatRecord* out);
// Replaces the performance track's beat (test scripts); null restores it.
void sound_song_beat_set_script(void (*script)(SongBeatRecord* out));
// The message speech: the voice mode (0-2) and the speech tone (0-5), kept for the speech sounds.
void sound_set_voice_mode(int32_t mode);
int32_t sound_voice_mode(void);
void sound_set_speech_tone(int32_t tone);
int32_t sound_speech_tone(void);

// Least forms of the sound system's melody player (no melody plays): a start answers 0, and no
// note is playing (-1).
namespace least {
int32_t sound_melody_start(uint16_t voice, const uint8_t* notes);
int32_t sound_melody_status(void);
} // namespace least
