/*
 * Buffers GX command bytes and hands them to the command processor, on a separate thread or on the
 * caller's, depending on the mode. Writers append to a growing buffer, publish moves a watermark
 * over the finished bytes, and process_to decodes up to it and advances the processed position.
 * Positions are absolute 64-bit counts, so they keep rising when flush empties the buffer and
 * moves its base. While a display list is recorded, the output pointer leads to the caller's
 * buffer instead, and nothing is published by draws. init must run before the processor thread can
 * be started safely, as it replaces the buffer that thread reads.
 */
#include "console/gx/fifo.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <stop_token>
#include <thread>

#include "console/gx/command_processor.h"
#include "console/gx/log.h"
#include "console/thread/thread_setup.h"
#include "framework/crash/thread_start.h"

namespace vantor::gx::fifo {
namespace {

constexpr uint32_t kInitialCapacity = 65536;

// Positions keep the order base <= processed <= published <= base + length. A position maps to the
// buffer byte at position minus base.
struct State {
    Output fifo;       // buffer, length, capacity
    uint64_t base = 0; // absolute position of buffer byte 0
    std::atomic<uint64_t> published{0};
    std::atomic<uint64_t> processed{0};
    uint32_t draw_count = 0;
    bool frame_active = false;
    Mode mode = kModeThreaded;

    // Display-list recording into a caller buffer.
    bool list_active = false;
    bool list_failed = false;
    uint32_t list_capacity = 0; // the real capacity; Output::capacity drops to the length on failure
    Output list;

    // Held while commands are decoded and while the buffer is moved or rewound, so the decoder's
    // pointer stays valid. Plain appends go without it because they touch only bytes past the
    // published mark.
    std::mutex buffer_lock;
    std::jthread processor;
    std::atomic<uint32_t> wake_count{0};
    std::atomic<StopCallback> stop_callback{nullptr};
};

State& state() {
    static State s;
    return s;
}

void processor_main(std::stop_token token) {
    vantor::thread::setup_current({"Vantor FIFO processor", 1, 1});
    State& s = state();
    // A stop request alone would not end the wait below, so it also bumps the wake count.
    std::stop_callback wake_on_stop(token, [] { wake_processor(); });
    for (;;) {
        // The count must be read before the positions. A publish that lands after this load
        // changes the count, so the wait returns at once and no wake-up is lost.
        uint32_t w = s.wake_count.load(std::memory_order_acquire);
        uint64_t p = s.processed.load(std::memory_order_acquire);
        uint64_t q = s.published.load(std::memory_order_acquire);
        if (p == q) {
            // Stop is honoured only when caught up, so published commands are decoded before the
            // thread ends.
            if (token.stop_requested()) break;
            s.wake_count.wait(w, std::memory_order_acquire);
            continue;
        }
        process_to(q);
    }
}

void grow_to(uint64_t needed) {
    State& s = state();
    if (needed > 0xFFFFFFFFull) log_fatal(kModuleFifo, "fifo::write_data: buffer size overflow");
    // Doubles, or takes the needed size if larger: at capacity 65536, a need of 66000 gives 131072
    // and a need of 200000 gives 200000.
    uint64_t new_capacity = std::max<uint64_t>(2ull * s.fifo.capacity, needed);
    new_capacity = std::min<uint64_t>(new_capacity, 0xFFFFFFFFull);
    std::unique_lock<std::mutex> lock(s.buffer_lock, std::defer_lock);
    // realloc may move the bytes the processor thread is reading, so this waits for its current
    // decode call to finish.
    if (s.processor.joinable()) lock.lock();
    void* grown = std::realloc(s.fifo.data, new_capacity);
    if (grown == nullptr) log_fatal(kModuleFifo, "fifo::write_data: failed to allocate {} bytes", new_capacity);
    s.fifo.data = static_cast<uint8_t*>(grown);
    s.fifo.capacity = static_cast<uint32_t>(new_capacity);
}

void fail_list() {
    State& s = state();
    // Warns once per list, however many writes follow.
    if (!s.list_failed) {
        s.list_failed = true;
        log_at(kModuleGx, kWarning, "display list overflow: {} byte buffer is full; the list is incomplete",
               s.list_capacity);
    }
    // Every later write takes the slow path and is dropped.
    s.list.capacity = s.list.length.load(std::memory_order_relaxed);
}

} // namespace

namespace detail {
Output* g_out = &state().fifo;

void write_slow(const void* bytes, uint32_t n) {
    State& s = state();
    if (g_out == &s.list) {
        fail_list();
        return;
    }
    write_data(bytes, n);
}
} // namespace detail

Mode mode_from_config(int32_t gx_fifo_mode) {
    if (gx_fifo_mode == 1) return kModeInline;
    if (gx_fifo_mode == 2) return kModeFlush;
    return kModeThreaded;
}

// Can be called again to start over; unprocessed bytes and a list in progress are discarded, and
// positions restart at 0.
void init(int mode) {
    State& s = state();
    // The thread must be gone before its buffer is freed and the positions are reset.
    stop_processor_thread();
    s.mode = mode == kModeFlush || mode == kModeInline ? static_cast<Mode>(mode) : kModeThreaded;
    std::free(s.fifo.data);
    s.fifo.data = static_cast<uint8_t*>(std::malloc(kInitialCapacity));
    if (s.fifo.data == nullptr) log_fatal(kModuleFifo, "fifo::init: failed to allocate {} bytes", kInitialCapacity);
    s.fifo.capacity = kInitialCapacity;
    s.fifo.length.store(0, std::memory_order_relaxed);
    s.base = 0;
    s.published.store(0);
    s.processed.store(0);
    s.draw_count = 0;
    s.wake_count.store(0);
    s.list_active = false;
    s.list_failed = false;
    s.list_capacity = 0;
    s.list.data = nullptr;
    s.list.capacity = 0;
    s.list.length.store(0, std::memory_order_relaxed);
    detail::g_out = &s.fifo;
    s.frame_active = false;
    start_processor_thread();
}

// The buffer stays allocated; a later init frees it.
void shutdown() { stop_processor_thread(); }

void start_processor_thread() {
    State& s = state();
    if (s.mode != kModeThreaded || s.processor.joinable()) return;
    s.processor = nimbrel::crash::start_jthread(processor_main);
}

// Returns after the thread has decoded what was published. It must not be called from the
// processor thread, which cannot join itself.
void stop_processor_thread() {
    State& s = state();
    if (!s.processor.joinable()) return;
    s.processor.request_stop();
    s.processor.join();
    s.processor = std::jthread();
}

bool processor_thread_running() { return state().processor.joinable(); }
Mode mode() { return state().mode; }

// Outside a frame, publish and note_draw do nothing and bytes just accumulate, but flush still
// decodes them.
void begin_frame() { state().frame_active = true; }

void end_frame() {
    state().frame_active = false;
    end_frame_state();
}

// Appends to the main buffer whatever the current output is. The data pointer is read after
// growing, since growth may move the buffer.
void write_data(const void* bytes, uint32_t n) {
    State& s = state();
    uint32_t length = s.fifo.length.load(std::memory_order_relaxed);
    uint64_t needed = uint64_t{length} + n;
    if (needed > s.fifo.capacity) grow_to(needed);
    if (n != 0) std::memcpy(s.fifo.data + length, bytes, n);
    s.fifo.length.store(length + n, std::memory_order_relaxed);
}

uint32_t size() { return state().fifo.length.load(std::memory_order_relaxed); }
uint32_t capacity() { return state().fifo.capacity; }
uint64_t base() { return state().base; }
uint64_t published() { return state().published.load(); }
uint64_t processed() { return state().processed.load(); }

bool in_display_list() { return state().list_active; }
bool display_list_failed() { return state().list_failed; }

bool begin_display_list(void* buffer, uint32_t capacity) {
    State& s = state();
    if (s.list_active) {
        log_at(kModuleGx, kWarning, "begin_display_list: a display list is already being recorded; ignored");
        return false;
    }
    s.list_active = true;
    // A null buffer with a nonzero capacity still starts a recording, but one already marked
    // failed, so end_display_list returns 0.
    s.list_failed = buffer == nullptr && capacity != 0;
    s.list_capacity = buffer == nullptr ? 0 : capacity;
    s.list.data = static_cast<uint8_t*>(buffer);
    s.list.capacity = s.list_capacity;
    s.list.length.store(0, std::memory_order_relaxed);
    detail::g_out = &s.list;
    return true;
}

uint32_t end_display_list() {
    State& s = state();
    if (!s.list_active) {
        log_at(kModuleGx, kWarning, "end_display_list: no display list is being recorded");
        return 0;
    }
    uint32_t length = s.list.length.load(std::memory_order_relaxed);
    bool failed = s.list_failed;
    // Rounds up to 32 bytes, capped at the capacity: 45 bytes become 64, or 50 in a 50-byte
    // buffer. The zero fill decodes as GX_CMD_NOP.
    uint32_t padded = std::min<uint64_t>((uint64_t{length} + 31) & ~uint64_t{31}, s.list_capacity);
    if (padded > length) std::memset(s.list.data + length, 0, padded - length);
    s.list_active = false;
    s.list.data = nullptr;
    s.list.capacity = 0;
    s.list_capacity = 0;
    s.list.length.store(0, std::memory_order_relaxed);
    detail::g_out = &s.fifo;
    if (failed) {
        log_at(kModuleGx, kError, "end_display_list: the list overflowed its buffer after {} bytes; returning 0",
               length);
        return 0;
    }
    return padded;
}

void note_draw() {
    State& s = state();
    if (!s.frame_active || s.mode == kModeFlush || s.list_active) return;
    // The threshold is one draw, so each call that gets here tries to publish.
    if (++s.draw_count >= 1) publish();
}

void wake_processor() {
    State& s = state();
    // The count changes before the notify because a waiter goes back to sleep if it still sees the
    // old value.
    s.wake_count.fetch_add(1, std::memory_order_seq_cst);
    s.wake_count.notify_all();
}

void publish() {
    State& s = state();
    if (!s.frame_active || s.mode == kModeFlush || s.list_active) return;
    uint64_t target = s.base + s.fifo.length.load(std::memory_order_relaxed);
    if (s.published.load(std::memory_order_relaxed) >= target) return;
    s.draw_count = 0;
    // The release store makes the bytes written so far visible to the processor's acquire load. It
    // precedes the wake-up, or the thread could wake, find nothing new and sleep again.
    s.published.store(target, std::memory_order_release);
    if (s.mode == kModeThreaded) {
        wake_processor();
    } else {
        process_to(target);
    }
}

// Decodes everything buffered, in any mode, and returns with an empty buffer.
void flush() {
    State& s = state();
    uint32_t length = s.fifo.length.load(std::memory_order_relaxed);
    if (length == 0) return;
    uint64_t target = s.base + length;
    s.published.store(target, std::memory_order_release);
    if (s.mode == kModeThreaded && s.processor.joinable()) {
        wake_processor();
        for (uint64_t p = s.processed.load(std::memory_order_acquire); p < target;
             p = s.processed.load(std::memory_order_acquire)) {
            // Progress comes in steps, since decoding pauses after each draw-done, so one change
            // of the position need not reach the target.
            s.processed.wait(p, std::memory_order_acquire);
        }
    } else {
        process_to(target);
    }
    {
        // base and length change together under the lock because process_to checks its range
        // against their sum. With base 1000 and length 200, base becomes 1200 and the next byte
        // keeps its absolute position.
        std::lock_guard<std::mutex> lock(s.buffer_lock);
        s.base = target;
        s.fifo.length.store(0, std::memory_order_relaxed);
    }
    s.draw_count = 0;
}

void patch_u32(uint32_t offset, uint32_t value) {
    State& s = state();
    uint32_t length = s.fifo.length.load(std::memory_order_relaxed);
    // Testing the offset first keeps the unsigned subtraction from wrapping.
    if (s.list_active || offset > length || length - offset < 4) {
        log_fatal(kModuleFifo, "fifo::patch_u32: invalid patch offset {} (buffer size {})", offset, length);
    }
    // Published bytes may already be decoded or be read right now, so only unpublished ones can be
    // patched.
    if (s.base + offset < s.published.load(std::memory_order_relaxed)) {
        log_fatal(kModuleFifo, "fifo::patch_u32: offset {} is below the published watermark", offset);
    }
    // The stream is big-endian, hence the swap.
    uint32_t be = __builtin_bswap32(value);
    std::memcpy(s.fifo.data + offset, &be, 4);
}

StopCallback set_stop_callback(StopCallback callback) { return state().stop_callback.exchange(callback); }

void clear_buffer() {
    State& s = state();
    if (s.processed.load() < s.published.load()) {
        log_fatal(kModuleFifo, "fifo::clear_buffer: published commands are still pending");
    }
    std::lock_guard<std::mutex> lock(s.buffer_lock);
    // Drops written but unpublished bytes: with base 0, processed 300 and length 500, the last 200
    // are lost and base becomes 300.
    s.base = s.processed.load();
    s.published.store(s.base);
    s.fifo.length.store(0, std::memory_order_relaxed);
    s.draw_count = 0;
}

void process_to(uint64_t target) {
    State& s = state();
    while (s.processed.load(std::memory_order_relaxed) < target) {
        uint64_t processed = s.processed.load(std::memory_order_relaxed);
        ProcessResult result;
        {
            std::lock_guard<std::mutex> lock(s.buffer_lock);
            uint64_t end = s.base + s.fifo.length.load(std::memory_order_relaxed);
            if (processed < s.base || target > end) {
                log_fatal(kModuleFifo, "FIFO processing range [{}, {}) is outside buffered range [{}, {})", processed,
                          target, s.base, end);
            }
            result = command_processor(s.fifo.data + (processed - s.base), static_cast<uint32_t>(target - processed));
        }
        // Zero progress would loop forever, and too much would carry the position past the target.
        if (result.consumed == 0 || result.consumed > target - processed) {
            log_fatal(kModuleFifo, "FIFO processor made invalid progress: processed {} of {} remaining bytes",
                      result.consumed, target - processed);
        }
        if (result.stop) {
            // Runs with the lock released but before the position advances, so flush cannot return
            // until the callback has finished. The callback must therefore not wait for this
            // progress itself.
            if (StopCallback callback = s.stop_callback.load()) callback();
        }
        s.processed.store(processed + result.consumed, std::memory_order_release);
        s.processed.notify_all();
    }
}

} // namespace vantor::gx::fifo

void gx_write_bytes(const void* bytes, uint32_t n) {
    if (n != 0) vantor::gx::fifo::write_raw(bytes, n);
}

void gx_write_debug_string(const char* text, size_t length) {
    if (length > 0xFFFF) {
        vantor::gx::log_at(vantor::gx::kModuleGx, vantor::gx::kWarning, "Debug marker size over u16 max, truncating");
        // Clamped before the u16 prefix is written, so prefix and payload agree: 70000 bytes are
        // cut to 65535. No terminator is added.
        length = 0xFFFF;
    }
    gx_write_u16(static_cast<uint16_t>(length));
    gx_write_bytes(text, static_cast<uint32_t>(length));
}
