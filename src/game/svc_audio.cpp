#include "game/svc_audio.h"

namespace {
AudioServices g_audio = audio_standins();
} // namespace

AudioServices audio_standins() {
    AudioServices s{};
    s.Vx_Init = [](void (*)(), const void*, int32_t, void*, uint32_t, int32_t) {};
    s.Vx_IsReady = [] { return int32_t{1}; };
    s.Vx_StartStep = [] {};
    s.Vx_StartupDone = [] { return int32_t{1}; };
    s.Vx_FrameUpdate = [] {};
    s.Vx_FrameCount = [] { return uint32_t{0}; };
    s.Vx_Stop = [] {};
    s.Vx_Suspend = [] {};
    s.Vx_Restart = [] {};
    s.Vx_SetOutputMode = [](int32_t) {};
    s.Vx_SetSceneMode = [](int32_t) {};
    s.Vx_ClearScene = [] {};
    s.Vx_SetMasterVolume = [](float, int32_t) {};
    s.Vx_MusicRequestKind1 = [](int32_t) {};
    s.Vx_MusicRequestKind2 = [](int32_t) {};
    s.Vx_MusicRequestKind3 = [](int32_t) {};
    s.Vx_MusicPlayersIdle = [] { return int32_t{1}; };
    s.Vx_AllPlayersIdle = [] { return int32_t{1}; };
    s.Vx_SystemSeStart = [](uint16_t) {};
    return s;
}

AudioServices& audio_services() { return g_audio; }
void install_audio_services(const AudioServices& table) { g_audio = table; }

void Vx_Init(void (*fatal)(), const void* resources, int32_t count, void* work, uint32_t size, int32_t flag) {
    g_audio.Vx_Init(fatal, resources, count, work, size, flag);
}
int32_t Vx_IsReady(void) { return g_audio.Vx_IsReady(); }
void Vx_StartStep(void) { g_audio.Vx_StartStep(); }
int32_t Vx_StartupDone(void) { return g_audio.Vx_StartupDone(); }
void Vx_FrameUpdate(void) { g_audio.Vx_FrameUpdate(); }
uint32_t Vx_FrameCount(void) { return g_audio.Vx_FrameCount(); }
void Vx_Stop(void) { g_audio.Vx_Stop(); }
void Vx_Suspend(void) { g_audio.Vx_Suspend(); }
void Vx_Restart(void) { g_audio.Vx_Restart(); }
void Vx_SetOutputMode(int32_t mode) { g_audio.Vx_SetOutputMode(mode); }
void Vx_SetSceneMode(int32_t scene) { g_audio.Vx_SetSceneMode(scene); }
void Vx_ClearScene(void) { g_audio.Vx_ClearScene(); }
void Vx_SetMasterVolume(float volume, int32_t fade) { g_audio.Vx_SetMasterVolume(volume, fade); }
void Vx_MusicRequestKind1(int32_t song) { g_audio.Vx_MusicRequestKind1(song); }
void Vx_MusicRequestKind2(int32_t song) { g_audio.Vx_MusicRequestKind2(song); }
void Vx_MusicRequestKind3(int32_t fade) { g_audio.Vx_MusicRequestKind3(fade); }
int32_t Vx_MusicPlayersIdle(void) { return g_audio.Vx_MusicPlayersIdle(); }
int32_t Vx_AllPlayersIdle(void) { return g_audio.Vx_AllPlayersIdle(); }
void Vx_SystemSeStart(uint16_t number) { g_audio.Vx_SystemSeStart(number); }
