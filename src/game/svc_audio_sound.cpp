// The sound interface's functions as the game audio table's defaults. This file sees only the
// table, never the game's plain-name forwarders of the same names.
#include "audio/vx.h"
#include "game/svc_audio_table.h"

// Builds the default table by value, so a caller may change single entries of its copy without
// touching another. Each lambda captures nothing, which is what lets it convert to the table's
// plain function pointer. Inside a lambda the bare name means the sound interface's function, not
// the table entry of the same name.
AudioServices sound_interface_services() {
    // The empty braces set the entries to null first, so an entry added to AudioServices but not
    // assigned below would be a null pointer, not a stray one.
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
    // The table carries the fade as 32 bits and the sound interface takes 16, so only the low half
    // arrives: 65535 passes unchanged, 65536 becomes 0 and -1 becomes 65535.
    s.Vx_SetMasterVolume = [](float volume, int32_t fade) { Vx_SetMasterVolume(volume, static_cast<uint16_t>(fade)); };
    // Song numbers are cut to 16 bits in the same way, here and in the next entry.
    s.Vx_MusicRequestKind1 = [](int32_t song) { Vx_MusicRequestKind1(static_cast<uint16_t>(song)); };
    s.Vx_MusicRequestKind2 = [](int32_t song) { Vx_MusicRequestKind2(static_cast<uint16_t>(song)); };
    // This request takes a fade where the two before it take a song, cut to 16 bits as well.
    s.Vx_MusicRequestKind3 = [](int32_t fade) { Vx_MusicRequestKind3(static_cast<uint16_t>(fade)); };
    s.Vx_MusicPlayersIdle = [] { return Vx_MusicPlayersIdle(); };
    s.Vx_AllPlayersIdle = [] { return Vx_AllPlayersIdle(); };
    s.Vx_SystemSeStart = [](uint16_t number) { Vx_SystemSeStart(number); };
    // The short parameter names in the entries from here on follow the order of the table's
    // declarations: n is the number, a the angle, d the distance, o the object and i the index.
    s.Vx_SourceSeStart = [](uint16_t n, uint16_t a, float d) { Vx_SourceSeStart(n, a, d); };
    s.Vx_OngenTrgStartSpeed = [](uint16_t n, uint16_t a, float d, float v) { Vx_OngenTrgStartSpeed(n, a, d, v); };
    s.Vx_SourceLevelStart = [](const void* o, uint16_t n, uint16_t a, float d) { Vx_SourceLevelStart(o, n, a, d); };
    // Unlike the neighbouring start calls, this one hands the sound interface's result back to the
    // caller.
    s.Vx_SourceTrackedStart = [](const void* o, uint16_t n, uint16_t a, float d) {
        return Vx_SourceTrackedStart(o, n, a, d);
    };
    s.Vx_TableSeStart = [](int32_t i, uint16_t a, float d) { Vx_TableSeStart(i, a, d); };
    s.Vx_SeStartSoft = [](uint16_t n, uint16_t a, float d) { Vx_SeStartSoft(n, a, d); };
    s.Vx_SeStartByKind = [](int32_t i, uint16_t a, float d) { Vx_SeStartByKind(i, a, d); };
    s.Vx_SeStartWithGainMode = [](uint16_t n, uint16_t a, float d) { Vx_SeStartWithGainMode(n, a, d); };
    s.Vx_SeStartFromTable = [](int32_t i, uint16_t a, float d) { Vx_SeStartFromTable(i, a, d); };
    s.Vx_MusicFromPosition = [](uint16_t a, float d, int32_t v, int32_t k, const void* o) {
        Vx_MusicFromPosition(a, d, v, k, o);
    };
    // Here q and x are the table's sequence and data, passed on at their full 32 bits.
    s.Vx_ObjectSlotStart = [](const void* o, int32_t q, int32_t x, uint16_t a, float d) {
        Vx_ObjectSlotStart(o, q, x, a, d);
    };
    s.Vx_ObjectSlotMove = [](const void* o, uint16_t a, float d) { Vx_ObjectSlotMove(o, a, d); };
    s.Vx_ObjectSoundMove = [](const void* o, int32_t v, uint16_t a, float d) { Vx_ObjectSoundMove(o, v, a, d); };
    // Two sources go into one call, each with its own angle and distance: first the engine (e, ea,
    // ed), then the car (c, ca, cd). The single float result covers both.
    s.Vx_TrainSoundLevel = [](float v, const void* e, uint16_t ea, float ed, const void* c, uint16_t ca, float cd) {
        return Vx_TrainSoundLevel(v, e, ea, ed, c, ca, cd);
    };
    s.Vx_ObjectSoundLevel = [](const void* object) { return Vx_ObjectSoundLevel(object); };
    s.Vx_ObjectSoundState = [](const void* object) { return Vx_ObjectSoundState(object); };
    s.Vx_MusicBeat = [](uint8_t* out) { Vx_MusicBeat(out); };
    s.Vx_StreamStart = [](uint16_t number, const uint8_t* position) { return Vx_StreamStart(number, position); };
    s.Vx_StreamState = []() { return Vx_StreamState(); };
    s.Vx_SetSlotsByte = [](uint8_t value) { Vx_SetSlotsByte(value); };
    s.Vx_SetSlotsByteE = [](uint8_t value) { Vx_SetSlotsByteE(value); };
    s.Vx_SetValueA = [](int32_t value) { Vx_SetValueA(value); };
    s.Vx_GetValueA = []() { return Vx_GetValueA(); };
    s.Vx_SetValueB = [](int32_t value) { Vx_SetValueB(value); };
    s.Vx_SetValueC = [](int32_t value) { Vx_SetValueC(value); };
    s.Vx_SetFloatF = [](float value) { Vx_SetFloatF(value); };
    s.Vx_SetMusicVariation = [](int32_t value) { Vx_SetMusicVariation(value); };
    s.Vx_SetMusicAttenuation = [](int32_t step) { Vx_SetMusicAttenuation(step); };
    s.Vx_SetSeGainMode = [](int32_t mode, float value) { Vx_SetSeGainMode(mode, value); };
    s.Vx_ObjectSoundsStopAll = []() { Vx_ObjectSoundsStopAll(); };
    s.Vx_ObjectSoundStart = [](const void* object, uint8_t value, uint8_t parameter) {
        Vx_ObjectSoundStart(object, value, parameter);
    };
    s.Vx_ObjectSoundStop = [](const void* object) { Vx_ObjectSoundStop(object); };
    s.Vx_SetDistanceModel = [](int32_t type) { Vx_SetDistanceModel(type); };
    s.Vx_AllSlotsIdle = []() { return Vx_AllSlotsIdle(); };
    s.Vx_MessageVoiceChar = [](int32_t code) { Vx_MessageVoiceChar(code); };
    s.Vx_SetEnvironmentSound = [](int32_t kind) { Vx_SetEnvironmentSound(kind); };
    s.Vx_SubMusicStart = [](uint16_t piece) { Vx_SubMusicStart(piece); };
    s.Vx_SubMusicStop = [](uint16_t piece) { Vx_SubMusicStop(piece); };
    s.Vx_SetWeatherAmbience = [](int32_t kind) { Vx_SetWeatherAmbience(kind); };
    s.Vx_MessageVoice = [](int32_t code, int32_t extension, int32_t look_ahead, int32_t talker, int32_t size,
                           int32_t mode) { Vx_MessageVoice(code, extension, look_ahead, talker, size, mode); };
    // The position is copied field by field into the game's own struct, so the table's header
    // needs no type of the sound interface.
    s.Vx_MusicPosition = [] {
        const VxMusicPosition p = Vx_MusicPosition();
        return GameMusicPosition{p.bar, p.fraction};
    };
    s.Vx_MusicPositionB = [] {
        const VxMusicPosition p = Vx_MusicPositionB();
        return GameMusicPosition{p.bar, p.fraction};
    };
    // The status is read into a zeroed local and then copied to the game's struct. Fields the
    // sound interface leaves unwritten thus read as 0, and out must point to a real struct because
    // it is written on each call.
    s.Vx_MusicStatus = [](GameMusicStatus* out) {
        VxMusicStatus status{};
        Vx_MusicStatus(&status);
        *out = {status.state, status.beats};
    };
    s.Vx_TrainSoundMode = [](int32_t event) { Vx_TrainSoundMode(event); };
    s.Vx_SetSong43Layer = [](int32_t flag) { Vx_SetSong43Layer(flag); };
    return s;
}
