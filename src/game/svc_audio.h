// What the game core uses of the game audio. Least form until the sound interface is wired:
// it reports ready and its frame steps do nothing.
#pragma once

#include <cstdint>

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
    void (*Vx_SetMasterVolume)(float volume, int32_t fade);
    void (*Vx_MusicRequestKind1)(int32_t song);
    void (*Vx_MusicRequestKind2)(int32_t song);
    void (*Vx_MusicRequestKind3)(int32_t fade);
    int32_t (*Vx_MusicPlayersIdle)();
    int32_t (*Vx_AllPlayersIdle)();
    void (*Vx_SystemSeStart)(uint16_t number);
};

AudioServices& audio_services();
AudioServices audio_standins();
void install_audio_services(const AudioServices& table);

void Vx_Init(void (*fatal)(), const void* resources, int32_t count, void* work, uint32_t size, int32_t flag);
int32_t Vx_IsReady(void);
void Vx_StartStep(void);
int32_t Vx_StartupDone(void);
void Vx_FrameUpdate(void);
uint32_t Vx_FrameCount(void);
void Vx_Stop(void);
void Vx_Suspend(void);
void Vx_Restart(void);
void Vx_SetOutputMode(int32_t mode);
void Vx_SetSceneMode(int32_t scene);
void Vx_ClearScene(void);
void Vx_SetMasterVolume(float volume, int32_t fade);
void Vx_MusicRequestKind1(int32_t song);
void Vx_MusicRequestKind2(int32_t song);
void Vx_MusicRequestKind3(int32_t fade);
int32_t Vx_MusicPlayersIdle(void);
int32_t Vx_AllPlayersIdle(void);
void Vx_SystemSeStart(uint16_t number);
