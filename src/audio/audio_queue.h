// The command ring between the game thread and the audio side: a fixed ring of batch slots.
// The game posts into the open slot without locking; the frame hands the slot over as one
// batch under the queue's SDL mutex and opens the next free slot. A full batch drops later
// commands (one warning per frame); while no slot is free (the audio side is behind) posts are dropped.
// The audio side takes the handed-over batches in order. Nothing ever blocks the game.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "audio/audio_command.h"

inline constexpr uint32_t kAudioBatchSlots = 4;
inline constexpr uint32_t kAudioBatchCommands = 128;

// Creates the mutex; false when SDL cannot (the queue then drops every batch).
bool audio_queue_init(void);
// Destroys the mutex; pending batches are forgotten. Harmless when repeated.
void audio_queue_shutdown(void);
bool audio_queue_ready(void);

// Game thread: adds a command to the frame's batch.
void audio_queue_post(AudioOp op, std::initializer_list<AudioArg> args);
// Game thread: hands the frame's commands over as one batch; `deliver` false drops them.
void audio_queue_end_frame(bool deliver);

// Audio side: visits every handed-over batch in order and frees its slot; the count taken.
typedef void (*AudioBatchVisitor)(const AudioCommand* commands, uint32_t count, void* context);
uint32_t audio_queue_take(AudioBatchVisitor visit, void* context);

// Commands dropped since the queue was created (full batches and frames without a slot).
uint64_t audio_queue_dropped(void);
