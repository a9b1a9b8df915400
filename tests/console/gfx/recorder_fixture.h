// A frame packet over test memory and recording fakes of the GX side and the graphics
// services, for recording tests with the render worker stopped (jobs run inline).
#pragma once

#include "console/gfx/frame_packet.h"
#include "console/gfx/recorder.h"
#include "console/gfx/services.h"
#include "console/gx/runtime_hooks.h"
#include "console/log/log.h"

#include <string>
#include <vector>

namespace orv::test {

// Counts the calls the recorder makes and answers its queries with fixed values that the tests can
// compare against.
struct RecordingGx : vantor::gx::RuntimeHooks {
    int flushes = 0;
    int forgets = 0;
    void fifo_flush() override { ++flushes; }
    // The channels differ from each other, so a swapped channel shows up in a test.
    std::array<float, 4> copy_clear_color() override { return {0.25f, 0.5f, 0.75f, 1.0f}; }
    uint32_t copy_clear_depth() override { return 0; }
    void forget_staged_arrays() override { ++forgets; }
    // Viewport and scissor cover the whole 640 × 480 EFB of TestPacket, so setting the same values
    // again is no change.
    std::array<float, 6> current_viewport() override { return {0, 0, 640, 480, 0, 1}; }
    std::array<uint32_t, 4> current_scissor() override { return {0, 0, 640, 480}; }
};

struct RecordingServices : vantor::gfx::Services {
    std::vector<vantor::gfx::clear::PipelineConfig> clears;
    uint64_t resolve_pipeline(const vantor::gfx::clear::PipelineConfig& c, const vantor::gfx::RenderTargetLayout&,
                              uint8_t) override {
        // The config is stored before the handle is formed, so the first result ends in 1 and
        // successive pipelines get different, nonzero handles.
        clears.push_back(c);
        return 0xC1EA0000u + clears.size();
    }
};

// Captures the layer's log lines.
inline std::vector<std::string>& log_lines() {
    // One list serves the whole process and outlives each test, so a fixture has to clear it
    // before counting.
    static std::vector<std::string> lines;
    return lines;
}
// The line is stored as the level number, a space and the text. The length is passed on, so the
// message needs no terminator.
inline void capture_log(int32_t level, const char*, const char* message, uint32_t length) {
    log_lines().push_back(std::to_string(level) + " " + std::string(message, length));
}
// Counts matching lines, not occurrences: a line that holds the text twice adds one.
inline int count_lines(const std::string& needle) {
    int n = 0;
    for (const auto& l : log_lines())
        if (l.find(needle) != std::string::npos) ++n;
    return n;
}

// A packet whose staging windows lie over test memory, with a 640 × 480 EFB layout.
struct TestPacket {
    // The buffers in packet point into this memory, so it must not be resized while the packet is
    // in use.
    std::vector<uint8_t> memory;
    vantor::gfx::detail::FramePacket packet;

    // A small vertex_capacity lets a test fill the vertex window with a few bytes. The two fixed
    // 4096 terms are the index and storage windows.
    explicit TestPacket(uint64_t vertex_capacity = 4096, uint64_t uniform_capacity = 1 << 20,
                        uint64_t texture_capacity = 1 << 20)
        : memory(vertex_capacity + uniform_capacity + 4096 + 4096 + texture_capacity) {
        using vantor::gfx::ByteBuffer;
        // The windows are laid end to end in the order of the sum above; a further window needs
        // its size added there too, or the last one runs past the memory.
        uint8_t* at = memory.data();
        packet.vertices = ByteBuffer(at, vertex_capacity);
        at += vertex_capacity;
        packet.uniforms = ByteBuffer(at, uniform_capacity);
        at += uniform_capacity;
        packet.indices = ByteBuffer(at, 4096);
        at += 4096;
        packet.storage = ByteBuffer(at, 4096);
        at += 4096;
        packet.texture_data = ByteBuffer(at, texture_capacity);
        auto& layout = packet.layout;
        layout.efb_layout.color_count = 1;
        layout.efb_layout.colors[0] = {0, WGPUTextureFormat_RGBA8Unorm, 640, 480};
        layout.efb_layout.depth_format = WGPUTextureFormat_Depth32Float;
        // The hash is taken once the colour and depth formats are filled in, since it is computed
        // from the layout's contents.
        layout.efb_layout.compute_hash();
        layout.render_targets[0].size = {640, 480, 1};
        layout.render_targets[0].format = WGPUTextureFormat_RGBA8Unorm;
    }
};

} // namespace orv::test
