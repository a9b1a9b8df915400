// What the game core uses of the game audio: a table of procedures behind the plain names the
// game calls. Its defaults are the sound interface (src/audio); tests install recording fakes.
#pragma once

#include <cstdint>

#include "game/svc_audio_table.h"

AudioServices& audio_services();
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
