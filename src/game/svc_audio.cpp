#include "game/svc_audio.h"
#include "game/svc_table.h"

// Silent stand-ins (tests build their fakes on them); the table starts with the sound interface.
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
    s.Vx_SourceSeStart = [](uint16_t, uint16_t, float) {};
    s.Vx_OngenTrgStartSpeed = [](uint16_t, uint16_t, float, float) {};
    s.Vx_SourceLevelStart = [](const void*, uint16_t, uint16_t, float) {};
    s.Vx_SourceTrackedStart = [](const void*, uint16_t, uint16_t, float) -> int32_t { return 0; };
    s.Vx_TableSeStart = [](int32_t, uint16_t, float) {};
    s.Vx_SeStartSoft = [](uint16_t, uint16_t, float) {};
    s.Vx_SeStartByKind = [](int32_t, uint16_t, float) {};
    s.Vx_SeStartWithGainMode = [](uint16_t, uint16_t, float) {};
    s.Vx_SeStartFromTable = [](int32_t, uint16_t, float) {};
    s.Vx_MusicFromPosition = [](uint16_t, float, int32_t, int32_t, const void*) {};
    s.Vx_ObjectSlotStart = [](const void*, int32_t, int32_t, uint16_t, float) {};
    s.Vx_ObjectSlotMove = [](const void*, uint16_t, float) {};
    s.Vx_ObjectSoundMove = [](const void*, int32_t, uint16_t, float) {};
    s.Vx_TrainSoundLevel = [](float, const void*, uint16_t, float, const void*, uint16_t, float) { return 0.0f; };
    s.Vx_ObjectSoundLevel = [](const void*) -> float { return -1.0f; };
    s.Vx_ObjectSoundState = [](const void*) -> uint8_t { return uint8_t{0}; };
    s.Vx_MusicBeat = [](uint8_t*) {};
    s.Vx_StreamStart = [](uint16_t, const uint8_t*) -> int32_t { return int32_t{0}; };
    s.Vx_StreamState = []() -> int32_t { return int32_t{0}; };
    s.Vx_SetSlotsByte = [](uint8_t) {};
    s.Vx_SetSlotsByteE = [](uint8_t) {};
    s.Vx_SetValueA = [](int32_t) {};
    s.Vx_GetValueA = []() -> int32_t { return int32_t{0}; };
    s.Vx_SetValueB = [](int32_t) {};
    s.Vx_SetValueC = [](int32_t) {};
    s.Vx_SetFloatF = [](float) {};
    s.Vx_SetMusicVariation = [](int32_t) {};
    s.Vx_SetMusicAttenuation = [](int32_t) {};
    s.Vx_SetSeGainMode = [](int32_t, int32_t) {};
    s.Vx_ObjectSoundsStopAll = []() {};
    s.Vx_ObjectSoundStart = [](const void*, uint8_t, uint8_t) {};
    s.Vx_ObjectSoundStop = [](const void*) {};
    s.Vx_SetDistanceModel = [](int32_t) {};
    s.Vx_AllSlotsIdle = []() -> int32_t { return int32_t{1}; };
    s.Vx_MessageVoiceChar = [](int32_t) {};
    s.Vx_SetEnvironmentSound = [](int32_t) {};
    s.Vx_SubMusicStart = [](uint16_t) {};
    s.Vx_SubMusicStop = [](uint16_t) {};
    s.Vx_SetWeatherAmbience = [](int32_t) {};
    s.Vx_MessageVoice = [](int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {};
    s.Vx_MusicPosition = []() -> GameMusicPosition { return GameMusicPosition{}; };
    s.Vx_MusicPositionB = []() -> GameMusicPosition { return GameMusicPosition{}; };
    s.Vx_MusicStatus = [](GameMusicStatus*) {};
    s.Vx_TrainSoundMode = [](int32_t) {};
    s.Vx_SetSong43Layer = [](int32_t) {};
    return s;
}

AudioServices& audio_services() { return service_table<AudioServices, sound_interface_services>(); }
void install_audio_services(const AudioServices& table) { audio_services() = table; }

void Vx_Init(void (*fatal)(), const void* resources, int32_t count, void* work, uint32_t size, int32_t flag) {
    audio_services().Vx_Init(fatal, resources, count, work, size, flag);
}
int32_t Vx_IsReady(void) { return audio_services().Vx_IsReady(); }
void Vx_StartStep(void) { audio_services().Vx_StartStep(); }
int32_t Vx_StartupDone(void) { return audio_services().Vx_StartupDone(); }
void Vx_FrameUpdate(void) { audio_services().Vx_FrameUpdate(); }
uint32_t Vx_FrameCount(void) { return audio_services().Vx_FrameCount(); }
void Vx_Stop(void) { audio_services().Vx_Stop(); }
void Vx_Suspend(void) { audio_services().Vx_Suspend(); }
void Vx_Restart(void) { audio_services().Vx_Restart(); }
void Vx_SetOutputMode(int32_t mode) { audio_services().Vx_SetOutputMode(mode); }
void Vx_SetSceneMode(int32_t scene) { audio_services().Vx_SetSceneMode(scene); }
void Vx_ClearScene(void) { audio_services().Vx_ClearScene(); }
void Vx_SetMasterVolume(float volume, int32_t fade) { audio_services().Vx_SetMasterVolume(volume, fade); }
void Vx_MusicRequestKind1(int32_t song) { audio_services().Vx_MusicRequestKind1(song); }
void Vx_MusicRequestKind2(int32_t song) { audio_services().Vx_MusicRequestKind2(song); }
void Vx_MusicRequestKind3(int32_t fade) { audio_services().Vx_MusicRequestKind3(fade); }
int32_t Vx_MusicPlayersIdle(void) { return audio_services().Vx_MusicPlayersIdle(); }
int32_t Vx_AllPlayersIdle(void) { return audio_services().Vx_AllPlayersIdle(); }
void Vx_SystemSeStart(uint16_t number) { audio_services().Vx_SystemSeStart(number); }
