// The command FIFO: one growable buffer of command-stream bytes with published and processed
// positions, decoded inline, at a flush or on the "Vantor FIFO processor" thread. The stream
// writers append to a display-list buffer instead while one is recorded.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>

#include "console/gx/layer_hooks.h"

namespace vantor::gx::fifo {

// Processing modes.
enum Mode : uint8_t {
    kModeFlush = 0,    // decode only at a flush
    kModeInline = 1,   // decode at every publish on the calling thread
    kModeThreaded = 2, // decode on the processor thread
};

// The layer's start-up field gxFifoMode: 1 -> inline, 2 -> flush only, anything else -> threaded.
Mode mode_from_config(int32_t gx_fifo_mode);

// init (mode 0, 1 or 2) and shutdown are declared with the layer's hooks.
void start_processor_thread();
void stop_processor_thread();
bool processor_thread_running();
Mode mode();

void begin_frame();
void end_frame();

void write_data(const void* bytes, uint32_t n);
uint32_t size();
uint32_t capacity();
uint64_t base();
uint64_t published();
uint64_t processed();

bool in_display_list();
// Refuses (false, with a warning) while a list is already recorded.
bool begin_display_list(void* buffer, uint32_t capacity);
// Returns the padded size, never more than the buffer's capacity; 0 when no list was recorded
// or when a field did not fit (the list is then incomplete and must not be called).
uint32_t end_display_list();
bool display_list_failed();

void note_draw();
void publish();
void flush();
void patch_u32(uint32_t offset, uint32_t value);
using StopCallback = void (*)();
StopCallback set_stop_callback(StopCallback callback);
void clear_buffer();

// Decodes [processed, target) on the calling thread.
void process_to(uint64_t target);
void wake_processor();

// Current output of the stream writers: the FIFO buffer or the display-list buffer.
struct Output {
    uint8_t* data = nullptr;
    std::atomic<uint32_t> length{0}; // read by the decoding thread for range checks
    uint32_t capacity = 0;
};

namespace detail {
extern Output* g_out;
void write_slow(const void* bytes, uint32_t n);
} // namespace detail

inline void write_raw(const void* bytes, uint32_t n) {
    Output* out = detail::g_out;
    uint32_t length = out->length.load(std::memory_order_relaxed);
    if (out->capacity - length >= n) {
        std::memcpy(out->data + length, bytes, n);
        out->length.store(length + n, std::memory_order_relaxed);
    } else {
        detail::write_slow(bytes, n);
    }
}

} // namespace vantor::gx::fifo

// Stream writers: one field each, big-endian.
void gx_write_bytes(const void* bytes, uint32_t n);
void gx_write_debug_string(const char* text, size_t length);

inline void gx_write_u8(uint8_t v) { vantor::gx::fifo::write_raw(&v, 1); }
inline void gx_write_u16(uint16_t v) {
    uint16_t be = __builtin_bswap16(v);
    vantor::gx::fifo::write_raw(&be, 2);
}
inline void gx_write_u32(uint32_t v) {
    uint32_t be = __builtin_bswap32(v);
    vantor::gx::fifo::write_raw(&be, 4);
}
inline void gx_write_f32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    gx_write_u32(bits);
}
inline void gx_write_u64(uint64_t v) {
    uint64_t be = __builtin_bswap64(v);
    vantor::gx::fifo::write_raw(&be, 8);
}
