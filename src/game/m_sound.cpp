/*
 * Gives game code one set of plain functions for sound, most of which pass straight on to the
 * audio services. Sounds placed in the world first have their position turned into an angle and a
 * distance from the camera eye of the running play, and only those two values go on with the sound
 * number. A smaller group keeps settings in file variables that other code reads back through
 * getters. The song beat and routine progress come from callbacks installed by other code, with
 * fixed answers while none is set.
 */
#include "game/m_sound.h"

#include "console/os/system_calls.h"
#include "game/module_entry_points.h"
#include "game/m_clock.h"
#include "game/m_lib.h"
#include "game/play.h"
#include "game/svc_audio.h"
#include "game/svc_audio_table.h"

#include <cmath>

// The camera eye is read through this pointer at each positional call, so it must be null or point
// to a live play state.
PlayState* play_running = nullptr;

namespace {

int32_t mute_flag = 0;
// Borrowed from the caller, not copied; null means no point is marked.
const Vec3f* marked_point = nullptr;
float roll_ratio = 0.0f;
int32_t voice_mode = 0;
int32_t speech_tone = 0;

struct Heard {
    uint16_t angle;
    float distance;
};

// Common first step of the positional functions below. The result is a snapshot, so a sound that
// moves needs a fresh call with its new position.
Heard heard(const Vec3f* position) {
    Heard h{};
    sound_angle_distance(&h.distance, &h.angle, position);
    return h;
}

AudioServices& vx() { return audio_services(); }

} // namespace

// Without a running play the listener sits at the world origin. Either output may be null when the
// caller needs just one of them.
void sound_angle_distance(float* distance, uint16_t* angle, const Vec3f* position) {
    const Vec3f eye = play_running != nullptr ? play_running->camera_eye : Vec3f{0.0f, 0.0f, 0.0f};
    // The angle uses only the z and x differences, so a height difference has no effect on it.
    if (angle != nullptr) *angle = angle_atan2_s16(position->z - eye.z, position->x - eye.x);
    if (distance != nullptr) *distance = vec3_distance(&eye, position);
}
void sound_angle_distance_a(float* distance, uint16_t* angle, const Vec3f* position) {
    sound_angle_distance(distance, angle, position);
}
void sound_angle_distance_b(float* distance, uint16_t* angle, const Vec3f* position) {
    sound_angle_distance(distance, angle, position);
}

void sound_source_se_start(uint16_t number, const Vec3f* position) {
    const Heard h = heard(position);
    vx().Vx_SourceSeStart(number, h.angle, h.distance);
}
// The speed comes first here but goes last to the service, after the angle and distance.
void sound_source_se_start_speed(float speed, uint16_t number, const Vec3f* position) {
    const Heard h = heard(position);
    vx().Vx_OngenTrgStartSpeed(number, h.angle, h.distance, speed);
}
void sound_source_level_start(const void* object, uint16_t number, const Vec3f* position) {
    // Among the positional starts here this is the only one that the mute flag holds back; the
    // others still go through while it is set.
    if (mute_flag != 0) return;
    const Heard h = heard(position);
    vx().Vx_SourceLevelStart(object, number, h.angle, h.distance);
}
// Unlike the plain starts, this hands the service's result back to the caller.
int32_t sound_source_tracked_start(const void* object, uint16_t number, const Vec3f* position) {
    const Heard h = heard(position);
    return vx().Vx_SourceTrackedStart(object, number, h.angle, h.distance);
}
void sound_table_se_start(int32_t index, const Vec3f* position) {
    const Heard h = heard(position);
    vx().Vx_TableSeStart(index, h.angle, h.distance);
}
void sound_se_start_soft(uint16_t number, const Vec3f* position) {
    const Heard h = heard(position);
    vx().Vx_SeStartSoft(number, h.angle, h.distance);
}
void sound_se_start_by_kind(int32_t index, const Vec3f* position) {
    const Heard h = heard(position);
    vx().Vx_SeStartByKind(index, h.angle, h.distance);
}
void sound_se_start_gain_mode(uint16_t number, const Vec3f* position) {
    const Heard h = heard(position);
    vx().Vx_SeStartWithGainMode(number, h.angle, h.distance);
}
void sound_se_start_from_table(int32_t index, const Vec3f* position) {
    const Heard h = heard(position);
    vx().Vx_SeStartFromTable(index, h.angle, h.distance);
}
// The service takes the angle and distance first and the ground kind, variant and object after
// them, the reverse of the grouping in this signature.
void sound_footstep_start(const Vec3f* position, int32_t ground_kind, int32_t variant, const void* object) {
    const Heard h = heard(position);
    vx().Vx_MusicFromPosition(h.angle, h.distance, ground_kind, variant, object);
}
void sound_object_slot_start(const void* object, int32_t sequence, int32_t data, const Vec3f* position) {
    const Heard h = heard(position);
    vx().Vx_ObjectSlotStart(object, sequence, data, h.angle, h.distance);
}
// Sends a new angle and distance for the same object pointer that was given at the start, so the
// caller must pass an identical pointer.
void sound_object_slot_move(const void* object, const Vec3f* position) {
    const Heard h = heard(position);
    vx().Vx_ObjectSlotMove(object, h.angle, h.distance);
}
void sound_object_sound_move(const void* object, int32_t value, const Vec3f* position) {
    const Heard h = heard(position);
    // Only the low byte of the value is passed on, so 300 arrives as 44.
    vx().Vx_ObjectSoundMove(object, value & 0xFF, h.angle, h.distance);
}

// Answers 1 only for kind 23 with a point marked, and 0 otherwise. Height is ignored.
int32_t sound_near_marked_point(const Vec3f* position, int32_t kind) {
    if (kind != 23 || marked_point == nullptr) return 0;
    const float dx = position->x - marked_point->x;
    const float dz = position->z - marked_point->z;
    // Compares squared lengths to avoid a square root; 3969 is 63 squared. Offsets of 40 and 48
    // give 3904 and count as near, while exactly 63 along one axis does not.
    return dx * dx + dz * dz < 3969.0f;
}
// The pointer itself is kept, so the point must stay alive until it is replaced or cleared, and
// later changes to its coordinates are seen by the distance test.
void sound_marked_point_set(const Vec3f* point) { marked_point = point; }

namespace {
SoundRoutineSource routine_source = nullptr;
}
// With no source installed the answer is -1 and the record is left unwritten, so callers must
// check the result before reading it.
int32_t sound_routine_progress(SoundRoutineRecord* out) { return routine_source != nullptr ? routine_source(out) : -1; }
void sound_routine_set_source(SoundRoutineSource source) { routine_source = source; }
void sound_marked_point_clear(void) { marked_point = nullptr; }

void sound_set_mute_flag(int32_t value) { mute_flag = value; }
int32_t sound_mute_flag(void) { return mute_flag; }

// The console's own sound setting wins. When it is 0 the output mode is always 1, whatever was
// asked; otherwise a request for 1 becomes 0 and other modes pass unchanged.
void sound_set_output_mode(int32_t mode) {
    if (os_get_sound_mode() != 0) {
        Vx_SetOutputMode(mode == 1 ? 0 : mode);
    } else {
        Vx_SetOutputMode(1);
    }
}

// Maps a place kind to a music number, which sound_music_index can turn into an index. Place 0 in
// season 3 gives 16902 and then 19; in other seasons it gives 16897 and then 14.
uint16_t sound_music_kind(int32_t place_kind) {
    switch (place_kind) {
    case 0:
    case 1:
    case 2: return game_clock().season == 3 ? 16902 : 16897;
    case 7: return 16899;
    case 9: return 16901;
    case 11: return 16905;
    case 22: return 16904;
    case 23: return 16900;
    // Unlisted places share 16898, which has no case of its own in sound_music_index and so gets
    // the default 15 there.
    default: return 16898;
    }
}

// Not a simple offset: 16902 maps to 19 but 16904 jumps to 342, so a new music number needs its
// own case or it falls back to 15.
int32_t sound_music_index(uint16_t music) {
    switch (music) {
    case 16897: return 14;
    case 16899: return 16;
    case 16900: return 17;
    case 16901: return 18;
    case 16902: return 19;
    case 16904: return 342;
    case 16905: return 343;
    default: return 15;
    }
}

// Distance comes before angle in this signature but after it in the service call. Both are numeric
// and would convert silently, so a swapped pair would still compile.
float sound_train_level(float speed, const void* engine, float engine_distance, uint16_t engine_angle, const void* car,
                        float car_distance, uint16_t car_angle) {
    return vx().Vx_TrainSoundLevel(speed, engine, engine_angle, engine_distance, car, car_angle, car_distance);
}

uint8_t sound_all_players_idle(void) { return static_cast<uint8_t>(Vx_AllPlayersIdle()); }

// This and the next several calls use free Vx functions instead of the services object behind
// vx().
void sound_set_master_volume(float volume, int32_t fade) { Vx_SetMasterVolume(volume, fade); }
void sound_music_request_1(int32_t song) { Vx_MusicRequestKind1(song); }
void sound_music_request_2(int32_t song) { Vx_MusicRequestKind2(song); }
void sound_music_request_3(int32_t fade) { Vx_MusicRequestKind3(fade); }
int32_t sound_music_players_idle(void) { return Vx_MusicPlayersIdle(); }
void sound_frame_update(void) { Vx_FrameUpdate(); }
uint32_t sound_frame_count(void) { return Vx_FrameCount(); }
void sound_system_se_start(uint16_t number) { Vx_SystemSeStart(number); }
void sound_set_scene_mode(int32_t mode) { Vx_SetSceneMode(mode); }
void sound_clear_scene(void) { Vx_ClearScene(); }
void sound_restart(void) { Vx_Restart(); }
void sound_suspend(void) { Vx_Suspend(); }
float sound_object_sound_level(const void* object) { return vx().Vx_ObjectSoundLevel(object); }
uint8_t sound_object_sound_state(const void* object) { return vx().Vx_ObjectSoundState(object); }
void sound_music_beat(uint8_t* out) { vx().Vx_MusicBeat(out); }
// The position here is a byte pointer passed through as it is, not a world point, so no camera
// angle or distance is worked out.
int32_t sound_stream_start(uint16_t number, const uint8_t* position) { return vx().Vx_StreamStart(number, position); }
int32_t sound_stream_state(void) { return vx().Vx_StreamState(); }
void sound_set_slots_byte(uint8_t value) { vx().Vx_SetSlotsByte(value); }
void sound_set_value_a(int32_t value) { vx().Vx_SetValueA(value); }
int32_t sound_value_a(void) { return vx().Vx_GetValueA(); }
void sound_set_value_b(int32_t value) { vx().Vx_SetValueB(value); }
void sound_set_ambient(int32_t value) { vx().Vx_SetMusicVariation(value); }
void sound_set_music_attenuation(int32_t step) { vx().Vx_SetMusicAttenuation(step); }
void sound_set_gain_mode(int32_t mode, float value) { vx().Vx_SetSeGainMode(mode, value); }
void sound_object_sounds_stop_all(void) { vx().Vx_ObjectSoundsStopAll(); }
void sound_object_sound_start(const void* object, uint8_t value, uint8_t parameter) {
    vx().Vx_ObjectSoundStart(object, value, parameter);
}
void sound_object_sound_stop(const void* object) { vx().Vx_ObjectSoundStop(object); }
void sound_set_distance_model(int32_t type) { vx().Vx_SetDistanceModel(type); }
int32_t sound_all_slots_idle(void) { return vx().Vx_AllSlotsIdle(); }
void sound_message_voice_char(int32_t code) { vx().Vx_MessageVoiceChar(code); }
void sound_set_value_c(int32_t value) { vx().Vx_SetValueC(value); }
void sound_set_environment(int32_t kind) { vx().Vx_SetEnvironmentSound(kind); }
namespace {
// The values in this group are only stored here; setting them sends nothing to the audio services,
// so a change takes effect only where other code reads it.
uint8_t g_environment_level = 0;
int32_t g_channel_switch[2] = {0, 0};
uint8_t g_train_flag = 0;
int32_t g_three_channel = 0;
int32_t g_mode_b = 0;
int32_t g_beat_sync = 0;
} // namespace
void sound_set_beat_sync(int32_t on) { g_beat_sync = on; }
void sound_store_mode_b(int32_t mode) { g_mode_b = mode; }
int32_t sound_mode_b_value(void) { return g_mode_b; }
void sound_environment_level(uint8_t value) { g_environment_level = value; }
uint8_t sound_environment_level_value(void) { return g_environment_level; }
void sound_set_channel_switch_a(int32_t on) { g_channel_switch[0] = on; }
void sound_set_channel_switch_b(int32_t on) { g_channel_switch[1] = on; }
// The mask keeps the index inside the two entries: even values read switch a and odd values read
// switch b.
int32_t sound_channel_switch_value(int32_t which) { return g_channel_switch[which & 1]; }
void sound_train_flag_set(uint8_t value) { g_train_flag = value; }
uint8_t sound_train_flag(void) { return g_train_flag; }
void sound_three_channel_switch(int32_t on) { g_three_channel = on; }
int32_t sound_three_channel_switch_value(void) { return g_three_channel; }
void sound_sub_music_start(uint16_t piece) { vx().Vx_SubMusicStart(piece); }
void sound_sub_music_stop(uint16_t piece) { vx().Vx_SubMusicStop(piece); }
void sound_set_byte_d(int32_t kind) { vx().Vx_SetWeatherAmbience(kind); }
void sound_set_slots_byte_e(uint8_t value) { vx().Vx_SetSlotsByteE(value); }
void sound_message_voice(int32_t code, int32_t extension, int32_t look_ahead, int32_t talker, int32_t size,
                         int32_t mode) {
    vx().Vx_MessageVoice(code, extension, look_ahead, talker, size, mode);
}
void sound_set_float_f(float value) { vx().Vx_SetFloatF(value); }
GameMusicPosition sound_music_position(void) { return vx().Vx_MusicPosition(); }
GameMusicPosition sound_music_position_b(void) { return vx().Vx_MusicPositionB(); }
void sound_music_status(GameMusicStatus* out) { vx().Vx_MusicStatus(out); }
// The record is filled with 4 and 0 before the query, so those values stand if the service leaves
// it unwritten.
void sound_beat_state(GameMusicStatus* out) {
    *out = GameMusicStatus{4, 0};
    sound_music_status(out);
}
void sound_train_mode(int32_t event) { vx().Vx_TrainSoundMode(event); }
void sound_set_flag_commands(int32_t flag) { vx().Vx_SetSong43Layer(flag); }

// The walk kind and ratio go out as the gain mode, and sound_step_start below uses the matching
// gain-mode start.
void sound_set_walk(int32_t kind, float ratio) { sound_set_gain_mode(kind, ratio); }
void sound_step_start(uint16_t number, const Vec3f* position) { sound_se_start_gain_mode(number, position); }
// Here the level is a table index, not a sound number as in sound_step_start.
void sound_level_step_start(int32_t level, const Vec3f* position) { sound_se_start_from_table(level, position); }
void sound_set_roll_ratio(float ratio) { roll_ratio = ratio; }
float sound_roll_ratio(void) { return roll_ratio; }
// The sound interface reports no tempo; with nothing playing there is none.
// The music's tempo: no music plays, so none.
float sound_music_tempo(void) {
    LEAST_FORM_REACHED();
    // The tempo is a constant 0, so callers must not divide by it unchecked.
    return 0.0f;
}
LEAST_FORM_CALL(13, sound_music_tempo);
// The status starts zeroed, so the count is 0 if the query writes nothing.
int32_t sound_music_beat_count(void) {
    GameMusicStatus status{};
    sound_music_status(&status);
    return status.beats;
}
namespace {
// Null means no script, and the default beat record is then the whole answer.
void (*song_beat_script)(SongBeatRecord* out) = nullptr;
} // namespace

// The sound layer keeps no performance track: nothing plays there unless a script says so.
void sound_song_beat_info(SongBeatRecord* out) {
    LEAST_FORM_REACHED();
    *out = SongBeatRecord{4, 0, 0.0, 0, 0, 4};
    // Runs after the defaults are written, so a script need only change the fields it cares about.
    if (song_beat_script != nullptr) song_beat_script(out);
}
LEAST_FORM_CALL(13, sound_song_beat_info);
// Passing null removes the script and brings back the default record.
void sound_song_beat_set_script(void (*script)(SongBeatRecord* out)) { song_beat_script = script; }

// Voice mode and speech tone are kept here for their getters; neither is sent to the audio
// services.
void sound_set_voice_mode(int32_t mode) { voice_mode = mode; }
int32_t sound_voice_mode(void) { return voice_mode; }
void sound_set_speech_tone(int32_t tone) { speech_tone = tone; }
int32_t sound_speech_tone(void) { return speech_tone; }

namespace {
RoomSoundRecord g_room_sound{};
} // namespace

// Callers share this single record through the pointer, so a write by one is seen by the others.
RoomSoundRecord* room_sound_record(void) { return &g_room_sound; }
// Resets the contents in place, so pointers already handed out stay valid and see the cleared
// values.
void room_sound_record_init(void) { g_room_sound = RoomSoundRecord{}; }

// The sound system's melody player plays nothing: a melody started in a voice answers 0 and no
// note is ever playing.
namespace least {
// Both arguments are ignored, which is why they have no names.
int32_t sound_melody_start(uint16_t, const uint8_t*) {
    LEAST_FORM_REACHED();
    return 0;
}
// The idle answer is -1, unlike the 0 from the start call, so the two results must not be tested
// the same way.
int32_t sound_melody_status(void) {
    LEAST_FORM_REACHED();
    return -1;
}
} // namespace least
LEAST_FORM_SLOT(13, sound_melody_start);
LEAST_FORM_SLOT(13, sound_melody_status);
