// The game's sound interface. The calls that change the sound post an AudioCommand to the
// command ring (audio_queue.h); Vx_FrameUpdate hands each frame's commands to the audio side
// as one batch. The queries answer as if nothing plays.
#pragma once

#include <cstdint>

extern "C" {

typedef void (*VxFatalCallback)(void);

// A music position: the bar and the fraction of the bar in 192ths.
struct VxMusicPosition {
    int32_t bar;
    int32_t fraction;
};

// The beat state of the playing piece: state 4 when none plays, else a state and a beat count.
struct VxMusicStatus {
    uint8_t state;
    uint8_t beats;
};

inline constexpr uint8_t kVxMusicStatusNone = 4;
inline constexpr int32_t kVxStartupReady = 3;

// Start-up and frames.
void Vx_Init(VxFatalCallback fatal, const void* resources, int32_t count, void* work, uint32_t work_size, int32_t flag);
int32_t Vx_IsReady(void);
void Vx_StartStep(void);
int32_t Vx_StartupDone(void);
void Vx_FrameUpdate(void);
uint32_t Vx_FrameCount(void);
void Vx_Stop(void);
void Vx_Suspend(void);
void Vx_Restart(void);
void Vx_SetOutputMode(int32_t mode);
void Vx_SetSceneMode(int32_t type);
void Vx_ClearScene(void);

// Music.
void Vx_SetMasterVolume(float volume, uint16_t fade_frames);
void Vx_SetMusicAttenuation(int32_t step);
void Vx_MusicRequestKind1(uint16_t song);
void Vx_MusicRequestKind2(uint16_t song);
void Vx_MusicRequestKind3(uint16_t fade);
int32_t Vx_MusicPlayersIdle(void);
int32_t Vx_AllPlayersIdle(void);
int32_t Vx_AllSlotsIdle(void);
void Vx_SubMusicStart(uint16_t piece);
void Vx_SubMusicStop(uint16_t piece);
void Vx_SetMusicVariation(int32_t value);
void Vx_SetSong43Layer(int32_t flag);
void Vx_SetWeatherAmbience(int32_t kind);
void Vx_MusicFromPosition(uint16_t angle, float distance, int32_t unused, int32_t kind, const void* object);
VxMusicPosition Vx_MusicPosition(void);
VxMusicPosition Vx_MusicPositionB(void);
void Vx_MusicBeat(uint8_t out[2]);
void Vx_MusicStatus(VxMusicStatus* out);

// The train.
void Vx_TrainSoundMode(int32_t event);
float Vx_TrainSoundLevel(float speed, const void* engine, uint16_t engine_angle, float engine_distance, const void* car,
                         uint16_t car_angle, float car_distance);

// Sound effects and object sounds (angle: 16-bit direction from the listener; distance in world units).
void Vx_SourceSeStart(uint16_t number, uint16_t angle, float distance);
void Vx_OngenTrgStartSpeed(uint16_t number, uint16_t angle, float distance, float speed);
void Vx_SourceLevelStart(const void* object, uint16_t number, uint16_t angle, float distance);
int32_t Vx_SourceTrackedStart(const void* object, uint16_t number, uint16_t angle, float distance);
void Vx_TableSeStart(int32_t index, uint16_t angle, float distance);
void Vx_SeStartSoft(uint16_t number, uint16_t angle, float distance);
void Vx_SeStartByKind(int32_t index, uint16_t angle, float distance);
// A positional effect at the gain of the gain mode: 0.6 for mode 1, 0.8 for mode 2, else 1.0.
void Vx_SeStartWithGainMode(uint16_t number, uint16_t angle, float distance);
void Vx_SeStartFromTable(int32_t index, uint16_t angle, float distance);
void Vx_ObjectSlotStart(const void* object, int32_t sequence, int32_t data, uint16_t angle, float distance);
void Vx_ObjectSlotMove(const void* object, uint16_t angle, float distance);
void Vx_ObjectSoundMove(const void* object, int32_t value, uint16_t angle, float distance);
void Vx_ObjectSoundStart(const void* object, uint8_t value, uint8_t parameter);
void Vx_ObjectSoundStop(const void* object);
void Vx_ObjectSoundsStopAll(void);
float Vx_ObjectSoundLevel(const void* object);
uint8_t Vx_ObjectSoundState(const void* object);
void Vx_SystemSeStart(uint16_t number);
void Vx_MessageVoice(int32_t code, int32_t extension, int32_t look_ahead, int32_t talker, int32_t size, int32_t mode);
void Vx_MessageVoiceChar(int32_t code);

// Streams and sequences started from a recorded position (16 bytes).
int32_t Vx_StreamStart(uint16_t number, const uint8_t* position);
int32_t Vx_StreamState(void);

// Settings.
void Vx_SetEnvironmentSound(int32_t kind);
void Vx_SetDistanceModel(int32_t type);
// The effect gain mode and its value (the player's walk kind and speed ratio).
void Vx_SetSeGainMode(int32_t mode, float value);
void Vx_SetValueA(int32_t value);
int32_t Vx_GetValueA(void);
void Vx_SetValueB(int32_t value);
void Vx_SetValueC(int32_t value);
void Vx_SetFloatF(float value);
void Vx_SetSlotsByte(uint8_t value);
void Vx_SetSlotsByteE(uint8_t value);
}

// Back to the state before Vx_Init: start-up state 0, counters and stored values cleared.
void vx_reset(void);
