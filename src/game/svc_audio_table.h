// The game audio's table of procedures, apart from the plain names so that the file filling it
// with the sound interface's own functions (C linkage, same names) can include it.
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

// The table filled with the sound interface's functions.
AudioServices sound_interface_services();
