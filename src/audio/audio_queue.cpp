/*
 * Passes sound commands from the game thread to the audio side through a ring of batch slots.
 * Posting fills the slot at the tail without a lock, because the audio side reads only slots below
 * the tail; ending the frame moves the tail on, and taking moves the head up. Both counters are
 * touched under the mutex once the queue exists, while the open flag and the warning flag belong
 * to the game thread.
 */
#include "audio/audio_queue.h"

#include <SDL3/SDL_mutex.h>

#include <atomic>

#include "framework/log/log.h"

namespace {

struct BatchSlot {
    uint32_t count;
    AudioCommand commands[kAudioBatchCommands];
};

BatchSlot g_slots[kAudioBatchSlots];
SDL_Mutex* g_mutex = nullptr;
// Under the mutex: batches handed over (tail) and taken (head), both counting up.
uint32_t g_head = 0;
// The counters are never reduced modulo the ring size. Their unsigned difference stays right
// across a 32-bit wrap, and as 4 divides 2^32 the slot index also runs on without a jump.
uint32_t g_tail = 0;
// Game thread only: whether the slot at the tail may be written, and this frame's warning.
bool g_open = true;
bool g_warned = false;
std::atomic<uint64_t> g_dropped{0};

// Each lost command is counted, but only the first in a frame is reported.
void drop(const char* why) {
    g_dropped.fetch_add(1, std::memory_order_relaxed);
    if (g_warned) return;
    g_warned = true;
    nimbrel::log::log_limited("hmts::audio", nimbrel::log::Level::warning, "Sound commands dropped this frame: {}",
                              why);
}

// Opens the slot at the tail when the audio side has freed it.
bool reopen() {
    if (g_mutex == nullptr) return false;
    SDL_LockMutex(g_mutex);
    g_open = g_tail - g_head < kAudioBatchSlots;
    SDL_UnlockMutex(g_mutex);
    if (g_open) g_slots[g_tail % kAudioBatchSlots].count = 0;
    return g_open;
}

} // namespace

bool audio_queue_init(void) {
    if (g_mutex == nullptr) {
        g_mutex = SDL_CreateMutex();
        g_head = g_tail = 0;
        g_slots[0].count = 0;
        g_open = true;
    }
    return g_mutex != nullptr;
}

void audio_queue_shutdown(void) {
    if (g_mutex == nullptr) return;
    // The audio side must have stopped taking by now, since audio_queue_take locks this mutex
    // again after its visits.
    SDL_DestroyMutex(g_mutex);
    g_mutex = nullptr;
    g_head = g_tail = 0;
    g_slots[0].count = 0;
    g_open = true;
}

bool audio_queue_ready(void) { return g_mutex != nullptr; }

void audio_queue_post(AudioOp op, std::initializer_list<AudioArg> args) {
    if (!g_open && !reopen()) {
        drop("the audio side has not taken the earlier frames");
        return;
    }
    BatchSlot& slot = g_slots[g_tail % kAudioBatchSlots];
    if (slot.count == kAudioBatchCommands) {
        drop("the frame's batch is full");
        return;
    }
    AudioCommand& c = slot.commands[slot.count++];
    c.op = op;
    c.count = 0;
    for (const AudioArg& a : args) {
        // Arguments past the seventh are cut off rather than written beyond the array.
        if (c.count == kAudioMaxArgs) break;
        c.args[c.count++] = a;
    }
}

void audio_queue_end_frame(bool deliver) {
    g_warned = false;
    BatchSlot& slot = g_slots[g_tail % kAudioBatchSlots];
    if (g_mutex == nullptr || !deliver) {
        // While no slot is open, the tail index points at the oldest batch not yet taken, so its
        // count must not be cleared.
        if (g_open) slot.count = 0;
        return;
    }
    SDL_LockMutex(g_mutex);
    // A frame without commands hands nothing over and keeps its slot, so quiet frames cannot fill
    // the ring.
    if (g_open && slot.count > 0) ++g_tail;
    // With head 0 and tail 4 the difference is 4, so the ring is full and posting stays closed
    // until reopen sees a freed slot.
    g_open = g_tail - g_head < kAudioBatchSlots;
    SDL_UnlockMutex(g_mutex);
    if (g_open) g_slots[g_tail % kAudioBatchSlots].count = 0;
}

uint32_t audio_queue_take(AudioBatchVisitor visit, void* context) {
    if (g_mutex == nullptr) return 0;
    SDL_LockMutex(g_mutex);
    const uint32_t head = g_head;
    const uint32_t tail = g_tail;
    SDL_UnlockMutex(g_mutex);
    // Handed-over slots stay untouched by the game until the head passes them.
    for (uint32_t i = head; i != tail; ++i) {
        const BatchSlot& slot = g_slots[i % kAudioBatchSlots];
        if (visit != nullptr) visit(slot.commands, slot.count, context);
    }
    SDL_LockMutex(g_mutex);
    // The head moves to the tail read at the start, not the present one: batches handed over
    // during the visits wait for the next call.
    g_head = tail;
    SDL_UnlockMutex(g_mutex);
    return tail - head;
}

uint64_t audio_queue_dropped(void) { return g_dropped.load(std::memory_order_relaxed); }
