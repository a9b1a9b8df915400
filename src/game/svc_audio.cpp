/*
 * Passes the game's plain sound calls on to the current table of procedures. Each forwarder
 * fetches the table again through audio_services, so an installed table takes effect with the next
 * call. Arguments and results go through unchanged; narrowing to the sound interface's own types
 * is left to the table's entries.
 */
#include "game/svc_audio.h"
#include "game/svc_table.h"

// The table starts with the sound interface; tests build their fakes on it.
AudioServices& audio_services() { return service_table<AudioServices, sound_interface_services>(); }
// Copies the whole table over the current one and merges nothing. An entry that is null in the
// given table becomes null here too, and the forwarders call without a check, so fill each entry
// that will be called.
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
