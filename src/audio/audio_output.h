// The sound output: an SDL audio stream (signed 16-bit stereo at 32 kHz) whose callback takes
// the handed-over command batches and writes silence. Without a device there is no stream and
// the batches are dropped; the sound interface answers the same either way.
#pragma once

#include <cstdint>

#include "audio/audio_queue.h"

struct SDL_AudioStream;

inline constexpr int kAudioOutputRate = 32000;
inline constexpr int kAudioOutputChannels = 2;

// Opens the stream at the kept master volume; false (after one warning) without a device.
bool audio_output_open(void);
SDL_AudioStream* audio_output_stream(void);
// Set by audio_output_shutdown until the next open: the audio side no longer answers.
bool audio_output_stopped(void);
// Called on the audio side with each batch before it is discarded (tests watch through it).
void audio_output_set_batch_visitor(AudioBatchVisitor visit, void* context);

// The port's services.
void audio_output_shutdown(void);
void audio_set_master_volume(int percent);
uint32_t pc_audio_buffered_samples(void);
int pc_audio_active(void);
int audio_master_volume(void);
