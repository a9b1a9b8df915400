// The game audio's table of procedures, apart from the plain names so that the file filling it
// with the sound interface's own functions (C linkage, same names) can include it.
#pragma once

#include <cstdint>

// A music position {bar, fraction in 192ths} and the music's beat status {state, beats}.
struct GameMusicPosition {
    // Whole bars; the fraction below adds the part of a bar beyond them.
    int32_t bar;
    // Counted in 192ths, so 96 stands for one half and 48 for one quarter.
    int32_t fraction;
};
// The game's own copy of the status; the default table fills it from the sound interface's struct
// of the same two values.
struct GameMusicStatus {
    uint8_t state;
    uint8_t beats;
};

// The entries are plain function pointers with no context argument, so a fake that records its
// calls must keep its record in static or global storage. A new entry also needs an assignment in
// sound_interface_services, or it stays null in the default table.
struct AudioServices {
    void (*Vx_Init)(void (*fatal)(), const void* resources, int32_t count, void* work, uint32_t size, int32_t flag);
    int32_t (*Vx_IsReady)();
    void (*Vx_StartStep)();
    int32_t (*Vx_StartupDone)();
    void (*Vx_FrameUpdate)();
    uint32_t (*Vx_FrameCount)();
    void (*Vx_Stop)();
    void (*Vx_Suspend)();
    void (*Vx_Restart)();
    void (*Vx_SetOutputMode)(int32_t mode);
    void (*Vx_SetSceneMode)(int32_t scene);
    void (*Vx_ClearScene)();
    // The fade is 32 bits wide here, but the default entry passes on only its low 16 bits; keep it
    // within 0 to 65535.
    void (*Vx_SetMasterVolume)(float volume, int32_t fade);
    // Songs are 32 bits wide here and in the next entry, with the same 16-bit limit in the default
    // table.
    void (*Vx_MusicRequestKind1)(int32_t song);
    void (*Vx_MusicRequestKind2)(int32_t song);
    void (*Vx_MusicRequestKind3)(int32_t fade);
    int32_t (*Vx_MusicPlayersIdle)();
    int32_t (*Vx_AllPlayersIdle)();
    void (*Vx_SystemSeStart)(uint16_t number);
    // Sounds heard from a direction (16-bit angle from the listener) and distance.
    void (*Vx_SourceSeStart)(uint16_t number, uint16_t angle, float distance);
    void (*Vx_OngenTrgStartSpeed)(uint16_t number, uint16_t angle, float distance, float speed);
    void (*Vx_SourceLevelStart)(const void* object, uint16_t number, uint16_t angle, float distance);
    int32_t (*Vx_SourceTrackedStart)(const void* object, uint16_t number, uint16_t angle, float distance);
    // Takes a 32-bit index where the entries above take a 16-bit sound number, so the two are not
    // interchangeable.
    void (*Vx_TableSeStart)(int32_t index, uint16_t angle, float distance);
    void (*Vx_SeStartSoft)(uint16_t number, uint16_t angle, float distance);
    void (*Vx_SeStartByKind)(int32_t index, uint16_t angle, float distance);
    void (*Vx_SeStartWithGainMode)(uint16_t number, uint16_t angle, float distance);
    void (*Vx_SeStartFromTable)(int32_t index, uint16_t angle, float distance);
    void (*Vx_MusicFromPosition)(uint16_t angle, float distance, int32_t value, int32_t kind, const void* object);
    void (*Vx_ObjectSlotStart)(const void* object, int32_t sequence, int32_t data, uint16_t angle, float distance);
    void (*Vx_ObjectSlotMove)(const void* object, uint16_t angle, float distance);
    void (*Vx_ObjectSoundMove)(const void* object, int32_t value, uint16_t angle, float distance);
    // Each of the two sources brings its own angle and distance, engine before car; swapping the
    // pairs would still compile.
    float (*Vx_TrainSoundLevel)(float speed, const void* engine, uint16_t engine_angle, float engine_distance,
                                const void* car, uint16_t car_angle, float car_distance);
    float (*Vx_ObjectSoundLevel)(const void*);
    uint8_t (*Vx_ObjectSoundState)(const void*);
    void (*Vx_MusicBeat)(uint8_t*);
    int32_t (*Vx_StreamStart)(uint16_t, const uint8_t*);
    int32_t (*Vx_StreamState)();
    void (*Vx_SetSlotsByte)(uint8_t);
    void (*Vx_SetSlotsByteE)(uint8_t);
    void (*Vx_SetValueA)(int32_t);
    int32_t (*Vx_GetValueA)();
    void (*Vx_SetValueB)(int32_t);
    void (*Vx_SetValueC)(int32_t);
    void (*Vx_SetFloatF)(float);
    void (*Vx_SetMusicVariation)(int32_t);
    void (*Vx_SetMusicAttenuation)(int32_t);
    void (*Vx_SetSeGainMode)(int32_t mode, float value);
    void (*Vx_ObjectSoundsStopAll)();
    // In order: the object, a value and a parameter.
    void (*Vx_ObjectSoundStart)(const void*, uint8_t, uint8_t);
    void (*Vx_ObjectSoundStop)(const void*);
    void (*Vx_SetDistanceModel)(int32_t);
    int32_t (*Vx_AllSlotsIdle)();
    void (*Vx_MessageVoiceChar)(int32_t);
    void (*Vx_SetEnvironmentSound)(int32_t);
    void (*Vx_SubMusicStart)(uint16_t);
    void (*Vx_SubMusicStop)(uint16_t);
    void (*Vx_SetWeatherAmbience)(int32_t);
    // In order: code, extension, look-ahead, talker, size and mode. All six share one type, so the
    // compiler cannot catch a swapped pair.
    void (*Vx_MessageVoice)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
    // Both position entries return their struct by value, while the status entry below writes
    // through the caller's pointer.
    GameMusicPosition (*Vx_MusicPosition)();
    GameMusicPosition (*Vx_MusicPositionB)();
    void (*Vx_MusicStatus)(GameMusicStatus*);
    void (*Vx_TrainSoundMode)(int32_t);
    void (*Vx_SetSong43Layer)(int32_t);
};

// The table filled with the sound interface's functions.
AudioServices sound_interface_services();
