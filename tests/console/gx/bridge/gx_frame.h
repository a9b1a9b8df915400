// The whole console layer started for real (window, device, graphics runtime, GX front and back
// ends) with pipelines compiled inline, a GX scene of a copy-cleared EFB and two coloured
// triangles, and read-back of the EFB colour target.
#pragma once

#include "console/config/vantor_types.h"
#include "console/gfx/services.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace orv::test::gx_frame {

// Graphics services that compile EFB clear and GX pipelines on the thread that asks for them.
class InlinePipelines : public vantor::gfx::Services {
public:
    uint64_t resolve_pipeline(const vantor::gfx::clear::PipelineConfig& config,
                              const vantor::gfx::RenderTargetLayout& layout, uint8_t priority) override;
    uint64_t resolve_pipeline(const vantor::gx::PipelineConfig& config, const vantor::gfx::RenderTargetLayout& layout,
                              uint8_t priority) override;
    bool find_compiled(uint64_t key, vantor::gfx::CompiledPipeline& out) override;
    uint64_t hash_gx_config(const vantor::gx::PipelineConfig& config, uint64_t seed) override;
    // The runtime's shut-down: the pipelines go with the device.
    void pipeline_cache_shutdown() override { clear(); }

    size_t compiled_count();
    // Keys whose pipelines the device refused.
    size_t failed_count();
    void clear();

private:
    std::mutex mutex_;
    std::map<uint64_t, vantor::gfx::CompiledPipeline> compiled_;
};

// Log lines of the layer at warning level and above, while installed as the start-up record's sink.
std::vector<std::string>& layer_log();
void capture_layer_log(int32_t level, const char* module, const char* message, uint32_t length);
// Lines at error level or above.
std::vector<std::string> layer_errors();

// A start-up record for `backend` on a surface of `kind` (`width` x `height`), with its
// configuration, cache and resource folders in `folder`.
VantorConfig layer_config(VantorBackend backend, int32_t surface_kind, uint32_t width, uint32_t height,
                          int32_t gx_fifo_mode, const char* folder);

using Rgb = std::array<uint8_t, 3>;
inline constexpr Rgb kClearColor{0x10, 0x20, 0xC0};
inline constexpr Rgb kSolidColor{0xF0, 0x20, 0x20};
inline constexpr Rgb kTextureColor{0xF8, 0xFC, 0x00}; // exact in RGB565
// The palette of the indexed copy: EFB red below 0x80 selects the low colour, above it the high one.
inline constexpr Rgb kPaletteLow{0x00, 0xFC, 0x00};
inline constexpr Rgb kPaletteHigh{0xF8, 0x00, 0xF8};

// Starts SDL's video on the X11 driver and keeps it until `release_x11_video`, so that the layer's
// start-ups share one display connection: Xvfb refuses a fresh connection now and then, and the
// first try is retried here. False when no X display could be opened.
bool hold_x11_video();
void release_x11_video();

// gx_init with a FIFO of the program's size.
void init_gx();
// A headless 640 x 480 Vulkan start-up with its folders in `folder` (the layer log and the
// services cleared first), then init_gx. False when the layer chose another backend.
bool start_headless_vulkan(const char* folder);

// A test on the headless Vulkan start-up: start() brings the layer up in a folder of its own,
// the test's end shuts it down and clears the services.
class HeadlessVulkanTest : public testing::Test {
protected:
    explicit HeadlessVulkanTest(const char* folder_name) : folder_(folder_name) {}
    bool start() {
        started_ = true;
        return start_headless_vulkan(folder_.path().c_str());
    }
    void TearDown() override;

    orv::test::TempDir folder_;
    bool started_ = false;
};
// One frame's GX calls: copy clear values, an EFB copy that clears the whole EFB, then an
// orthographic 640 x 480 projection, TEV pass-through of vertex colour 0, and two triangles:
// a solid one over the left and one with red, green and blue corners over the right; then a
// triangle between them whose one TEV stage replaces the colour with a sampled texture.
// Pipelines compile at once (blocking priority).
void draw_scene();
// After draw_scene: two copies of the EFB's top-left 64 x 64 corner (clear colour left of and
// above x, y = 40, the solid triangle beyond), one RGB565 and one R8, drawn in the next pass as
// two 64 x 64 quads: the RGB565 copy as it is, the R8 copy as a C8 texture through a palette.
void draw_copies();

// Probe points of the scene (and of the copies' quads), in console pixels, with the colour each must show.
struct Probe {
    const char* what;
    float x, y;
    Rgb color;
};
const std::vector<Probe>& scene_probes();
const std::vector<Probe>& copy_probes();

// RGBA8 texels of the EFB colour target after the render worker and the queue are idle.
struct Image {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
    Rgb at(float console_x, float console_y) const; // nearest texel of a console position
};
Image read_efb();

// Whether two colours differ by at most `tolerance` in every channel.
bool near(const Rgb& a, const Rgb& b, int tolerance);
std::string to_string(const Rgb& c);

} // namespace orv::test::gx_frame
