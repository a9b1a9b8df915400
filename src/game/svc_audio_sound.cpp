// The sound interface's functions as the game audio table's defaults. This file sees only the
// table, never the game's plain-name forwarders of the same names.
#include "audio/vx.h"
#include "game/svc_audio_table.h"

AudioServices sound_interface_services() {
    AudioServices s{};
    s.Vx_Init = [](void (*fatal)(), const void* resources, int32_t count, void* work, uint32_t size, int32_t flag) {
        Vx_Init(fatal, resources, count, work, size, flag);
    };
    s.Vx_IsReady = [] { return Vx_IsReady(); };
    s.Vx_StartStep = [] { Vx_StartStep(); };
    s.Vx_StartupDone = [] { return Vx_StartupDone(); };
    s.Vx_FrameUpdate = [] { Vx_FrameUpdate(); };
    s.Vx_FrameCount = [] { return Vx_FrameCount(); };
    s.Vx_Stop = [] { Vx_Stop(); };
    s.Vx_Suspend = [] { Vx_Suspend(); };
    s.Vx_Restart = [] { Vx_Restart(); };
    s.Vx_SetOutputMode = [](int32_t mode) { Vx_SetOutputMode(mode); };
    s.Vx_SetSceneMode = [](int32_t scene) { Vx_SetSceneMode(scene); };
    s.Vx_ClearScene = [] { Vx_ClearScene(); };
    s.Vx_SetMasterVolume = [](float volume, int32_t fade) { Vx_SetMasterVolume(volume, static_cast<uint16_t>(fade)); };
    s.Vx_MusicRequestKind1 = [](int32_t song) { Vx_MusicRequestKind1(static_cast<uint16_t>(song)); };
    s.Vx_MusicRequestKind2 = [](int32_t song) { Vx_MusicRequestKind2(static_cast<uint16_t>(song)); };
    s.Vx_MusicRequestKind3 = [](int32_t fade) { Vx_MusicRequestKind3(static_cast<uint16_t>(fade)); };
    s.Vx_MusicPlayersIdle = [] { return Vx_MusicPlayersIdle(); };
    s.Vx_AllPlayersIdle = [] { return Vx_AllPlayersIdle(); };
    s.Vx_SystemSeStart = [](uint16_t number) { Vx_SystemSeStart(number); };
    return s;
}
