// What the interface's window tests share: GX and interface pipelines compiled on the thread that
// asks for them, and screenshots written to the test output.
#pragma once

#include "gx_frame.h"

#include "console/core/vantor.h"
#include "console/gfx/layer_hooks.h"
#include "console/rmlui/pipeline.h"
#include "support/test_paths.h"
#include "x11_window_pixels.h"

#include <gtest/gtest.h>
#include <png.h>
#include <xxhash.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>

namespace orv::test::gx_frame {

// GX and interface pipelines compiled on the thread that asks for them.
class UiPipelines : public InlinePipelines {
public:
    using InlinePipelines::resolve_pipeline;
    uint64_t resolve_pipeline(const vantor::rmlui::PipelineConfig& config) override {
        const uint64_t key = XXH3_64bits_withSeed(&config, sizeof(config), 0x524d4c) | 1;
        std::lock_guard lock(mutex_);
        if (!ui_.count(key)) ui_[key].main.reset(vantor::rmlui::create_pipeline(config));
        return key;
    }
    bool find_compiled(uint64_t key, vantor::gfx::CompiledPipeline& out) override {
        {
            std::lock_guard lock(mutex_);
            auto it = ui_.find(key);
            if (it != ui_.end()) {
                out = it->second;
                return true;
            }
        }
        return InlinePipelines::find_compiled(key, out);
    }
    void pipeline_cache_shutdown() override {
        std::lock_guard lock(mutex_);
        ui_.clear();
        InlinePipelines::pipeline_cache_shutdown();
    }

private:
    std::mutex mutex_;
    std::map<uint64_t, vantor::gfx::CompiledPipeline> ui_;
};

inline std::filesystem::path output_dir() {
    if (const char* dir = std::getenv("ORV_TEST_OUTPUT_DIR")) return dir;
    return std::filesystem::current_path() / "test-output";
}

inline std::string save_png(const orv::test::WindowPixels& shown, const std::string& name) {
    std::filesystem::create_directories(output_dir());
    const std::filesystem::path path = output_dir() / name;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = shown.width;
    image.height = shown.height;
    image.format = PNG_FORMAT_RGB;
    png_image_write_to_file(&image, path.c_str(), 0, shown.rgb.data(), 0, nullptr);
    return path.string();
}

// The window's pixels, kept as a PNG in the test output and named in the test's record.
inline orv::test::WindowPixels take_screenshot(SDL_Window* window, const std::string& name) {
    orv::test::WindowPixels shown = orv::test::read_x11_window(window);
    const std::string path = save_png(shown, name);
    ::testing::Test::RecordProperty("screenshot", path);
    std::printf("screenshot: %s\n", path.c_str());
    return shown;
}

// A test on lavapipe in an X11 window: the X video held, the layer log cleared and the pipelines
// installed; the layer, when started, is shut down at the end.
class UiWindowFixture : public testing::Test {
protected:
    explicit UiWindowFixture(const char* folder_name) : folder_(folder_name) {}
    void SetUp() override {
        if (!hold_x11_video()) GTEST_SKIP() << "no X display";
        holding_video_ = true;
        layer_log().clear();
        vantor::gfx::set_services(&pipelines_);
    }
    void TearDown() override {
        if (started_) vantor_shut_down();
        vantor::gfx::set_services(nullptr);
        if (holding_video_) release_x11_video();
    }

    orv::test::TempDir folder_;
    UiPipelines pipelines_;
    bool started_ = false;
    bool holding_video_ = false;
};

} // namespace orv::test::gx_frame
