// Dawn's own caching through the blob store: a device on lavapipe stores pipeline blobs, and
// a second device on the same database finds them.
#include "console/config/layer_config.h"
#include "console/gpu/blob_cache.h"
#include "console/gpu/cache/blob_store.h"
#include "console/gpu/context.h"

#include "support/layer_log.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <string>

using namespace vantor;

namespace {

// Checks that pipeline blobs written by one Dawn device are found by the next one on the same
// folder. The test initialises the layer, builds a compute pipeline from this shader, shuts down
// so that the database is closed, and then repeats the same steps. Both rounds must use the same
// shader, because the evidence is that the second device fully loads keys from the store.
constexpr const char* kShader = R"(
@group(0) @binding(0) var<storage, read_write> out: array<u32>;
@compute @workgroup_size(8) fn main(@builtin(global_invocation_id) id: vec3u) {
    out[id.x] = id.x * 3u + 7u;
})";

// Builds one compute pipeline on the layer's device.
bool build_pipeline() {
    // WGSL text is passed as a chained struct; the sType tag tells Dawn how to read what
    // nextInChain points to.
    WGPUShaderSourceWGSL wgsl{};
    wgsl.chain.sType = WGPUSType_ShaderSourceWGSL;
    wgsl.code = gpu::string_view(kShader);
    WGPUShaderModuleDescriptor md{};
    md.nextInChain = &wgsl.chain;
    gpu::Handle<WGPUShaderModule> module(wgpuDeviceCreateShaderModule(gpu::device.get(), &md));
    WGPUComputePipelineDescriptor pd{};
    pd.compute.module = module.get();
    pd.compute.entryPoint = gpu::string_view("main");
    WGPUComputePipeline pipeline = wgpuDeviceCreateComputePipeline(gpu::device.get(), &pd);
    if (!pipeline) return false;
    wgpuComputePipelineRelease(pipeline);
    return true;
}

TEST(DawnBlobCacheTest, SecondDeviceLoadsWhatTheFirstStored) {
    orv::test::TempDir dir("dawn");
    // Needs a name because config.cacheDirectory borrows its character pointer; a temporary string
    // would leave that pointer dangling.
    std::string folder = dir.path().string();
    VantorConfig config{};
    config.surface.surfaceKind = VANTOR_SURFACE_NONE;
    config.sampleCount = 1;
    config.cacheDirectory = folder.c_str();
    install_config(config);
    orv::test::LayerLog log;
    // The same store object serves both devices, so its state can be read after either shutdown.
    auto& store = gpu::cache::instance();

    if (!gpu::initialize(VANTOR_BACKEND_VULKAN, true)) GTEST_SKIP() << "no Vulkan adapter";
    ASSERT_TRUE(build_pipeline());
    gpu::shutdown(); // closes the blob store last
    EXPECT_TRUE(std::filesystem::exists(dir / "dawn_cache.db"));
    EXPECT_GT(log.count("Using dawn cache at"), 0);

    ASSERT_TRUE(gpu::initialize(VANTOR_BACKEND_VULKAN, true));
    ASSERT_TRUE(build_pipeline());
    // Size queries and misses do not enter this set, so a nonzero count means that blobs were
    // delivered.
    size_t hits = store.used_keys().size();
    EXPECT_GT(hits, 0u) << "the second device found nothing in the cache";
    gpu::shutdown();
    EXPECT_FALSE(store.failed());
}

} // namespace
