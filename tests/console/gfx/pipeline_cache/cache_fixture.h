// A recording runtime for the pipeline cache and a fixture that points the layer's cache and
// resource folders at a temporary folder.
#pragma once

#include "console/config/layer_config.h"
#include "console/gfx/pipeline_cache/database.h"
#include "console/gfx/pipeline_cache/pipeline_cache.h"
#include "console/gpu/blob_cache.h"
#include "fixtures/pipeline_cache_db.h"
#include "support/layer_log.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace orv::test {

using namespace vantor::gfx;
using namespace vantor::gfx::pipeline_cache;

// One compile request as the host saw it. The two hashes identify configuration and layout, and
// first_word holds the configuration's version.
struct Compile {
    ShaderType type;
    uint64_t config_hash;
    uint64_t layout_hash;
    uint32_t first_word;
};

// Stands in for the renderer: it builds no pipeline and only notes each request. The mutex guards
// the list and the layout, since compiles may arrive on another thread while the test reads.
class RecordingHost : public Host {
public:
    std::atomic<uint32_t> frame{0};
    bool thread = false;
    // Change this through set_layout() once the cache is running, so the lock is held.
    TargetLayout layout = make_layout(1, 1);

    static TargetLayout make_layout(uint32_t colors, uint32_t samples) {
        TargetLayout l;
        l.color_count = colors;
        for (uint32_t i = 0; i < colors; ++i) l.colors[i] = {uint8_t(i), 18};
        l.depth_format = 40;
        l.sample_count = samples;
        // The hash comes last, after the fields it is computed from. Two colours give targets {0,
        // 18} and {1, 18}.
        l.compute_hash();
        return l;
    }

    CompiledPipeline compile(const ConfigRecord& config, const TargetLayout& l) override {
        std::lock_guard lock(mutex_);
        compiles_.push_back({config.type, config_hash(config.type, config.bytes), l.hash, uint32_t(config.version())});
        // An empty pipeline is returned, so no device is needed.
        return {};
    }
    TargetLayout efb_layout() override {
        std::lock_guard lock(mutex_);
        return layout;
    }
    void set_layout(const TargetLayout& l) {
        std::lock_guard lock(mutex_);
        layout = l;
    }
    uint32_t current_frame() override { return frame.load(); }
    bool use_compile_thread() override { return thread; }

    std::vector<Compile> compiles() {
        // Returns a copy, so the caller can inspect it while further compiles are added.
        std::lock_guard lock(mutex_);
        return compiles_;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        compiles_.clear();
    }

private:
    std::mutex mutex_;
    std::vector<Compile> compiles_;
};

// SetUp() prepares folders, configuration and host but does not initialize the cache, so a test
// can place database files or adjust the host first.
class CacheFixture : public testing::Test {
protected:
    // Declared first because the folder paths below are built from it.
    TempDir dir{"pcache"};
    std::string cache_dir = (dir / "cache").string();
    std::string resource_dir = (dir / "res").string();
    RecordingHost host;
    std::unique_ptr<LayerLog> log;

    void SetUp() override {
        std::filesystem::create_directories(cache_dir);
        std::filesystem::create_directories(resource_dir);
        configure(cache_dir, resource_dir);
        set_host(&host);
    }
    void TearDown() override {
        // The cache stops while its host is still installed; the host is detached only afterwards,
        // and the log goes last so it spans the shutdown.
        shutdown();
        vantor::gpu::cache::shutdown();
        set_host(nullptr);
        log.reset();
    }
    void configure(const std::string& cache, const std::string& resources) {
        // The configuration takes raw pointers, so the strings are copied into members that
        // outlive this call.
        cache_holder_ = cache;
        resource_holder_ = resources;
        VantorConfig config{};
        config.cacheDirectory = cache_holder_.c_str();
        config.resourceDirectory = resource_holder_.c_str();
        config.minimumLogLevel = VANTOR_LOG_DEBUG;
        // The old log ends before the new configuration is installed and a fresh one starts after
        // it, so earlier messages do not carry over.
        log.reset();
        vantor::install_config(config);
        log = std::make_unique<LayerLog>();
    }
    // Follows cache_dir, not the folder last passed to configure().
    std::filesystem::path user_db() const { return std::filesystem::path(cache_dir) / "pipeline_cache.db"; }
    std::filesystem::path seed_db() const { return std::filesystem::path(resource_dir) / "initial_pipeline_cache.db"; }

    // Resolves a configuration of the fixture kinds under the EFB layout.
    uint64_t resolve(int type, int32_t version, uint32_t salt, PipelinePriority priority = PipelinePriority::Normal) {
        auto bytes = fixtures::pipeline_config(type, version, salt);
        return resolve_pipeline(static_cast<ShaderType>(type), bytes, host.efb_layout(), priority);
    }
    // Restarts the cache as a new run would.
    void restart() {
        // Recorded compiles are cleared between shutdown and initialization, so the list
        // afterwards holds only the new run's work. Files, configuration and host settings are
        // kept.
        shutdown();
        host.clear();
        initialize();
    }

private:
    std::string cache_holder_, resource_holder_;
};

} // namespace orv::test
