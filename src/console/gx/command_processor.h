// The command processor: decodes command-stream bytes into register state and recorded draws.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "console/gx/gfx_recorder.h"

namespace vantor {
class Reader;
}

namespace vantor::gx::fifo {

struct ProcessResult {
    uint32_t consumed = 0;
    bool stop = false;
};

// Decodes until the range is used up or right after a draw-done BP load.
ProcessResult command_processor(const uint8_t* bytes, uint32_t length);
void process_vantor_command(Reader& reader);
void decode_draw_command(uint8_t opcode, Reader& reader);
void decode_draw(uint8_t primitive, uint8_t vertex_format, uint16_t vertex_count, Reader& reader);
void submit_unmerged(uint8_t primitive, uint8_t vertex_format, uint16_t vertex_count, BufferRange vertex_range);
void submit_draw(uint8_t primitive, uint8_t vertex_format, uint16_t vertex_count, BufferRange vertex_range,
                 BufferRange index_range, uint32_t index_count);
// Appends the u16 indices that draw the primitive as a triangle list (or the six indices of an
// instanced quad for lines and points) and returns how many were appended.
uint32_t convert_primitive(std::vector<uint16_t>& out, uint8_t primitive, uint32_t base, uint16_t vertex_count);
uint32_t vertex_size(uint32_t vertex_format);
// Forgets what belonged to the finished frame's GPU buffers.
void end_frame_state();
// Puts the draw cache back to its start state (start-up and tests).
void reset_draw_cache();

struct FogRangeKey {
    std::array<uint16_t, 10> values{};
    float center = 0;
    float width = 1;
    uint32_t count = 0;
    bool operator==(const FogRangeKey& o) const {
        return values == o.values && center == o.center && width == o.width && count == o.count;
    }
};
FogRangeKey fog_range_params();
BufferRange push_fog_range_table(const FogRangeKey& key);
const std::vector<float>& fog_range_table(const FogRangeKey& key);
std::vector<float> compute_fog_range_table(const FogRangeKey& key);

// Decoder counters, read from other threads (statistics overlay, benchmarks).
struct DecoderStats {
    std::atomic<uint64_t> bytes{0};
    std::atomic<uint64_t> draws{0};      // draw commands decoded
    std::atomic<uint64_t> submitted{0};  // draws recorded as their own GPU draw
    std::atomic<uint64_t> merged{0};     // draws merged into the previous one
    std::atomic<uint64_t> rejected{0};   // draws dropped because their data was invalid
    std::atomic<uint64_t> overflowed{0}; // draws dropped because the frame's staging was full
};
DecoderStats& decoder_stats();
void reset_decoder_stats();

} // namespace vantor::gx::fifo
