/*
 * Turns shader configurations into WGSL and checks the result in two ways: as text, against stored
 * goldens or expected fragments, and as shader modules and pipelines built on a Null device. The
 * fixture installs a runtime as the global backend for the length of each of its tests, so these
 * can build modules, while the plain tests look only at text, hashes and target indices. Build
 * errors come back from the runtime as a string, others from the error log, which is read once the
 * device is idle.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "console/gx/shader/pipeline.h"
#include "console/gx/shader/shader_info.h"
#include "console/gx/shader/wgsl.h"
#include "gpu_fixture.h"
#include "shader_configs.h"

namespace vantor::gx {
namespace {

using testing::golden_configs;

std::filesystem::path golden_dir() { return std::filesystem::path(ORV_SOURCE_DIR) / "tests/console/gx/shader/golden"; }

// A path that can't be opened gives an empty string, so a missing golden shows up as a text
// difference rather than a crash.
std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The back end on a Null device: modules and pipelines are checked by its validation.
class NullDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dev) << dev.error;
        runtime = std::make_unique<testing::DeviceRuntime>(dev);
        set_backend_runtime(runtime.get());
        initialize();
    }
    // Runs even when SetUp stopped at its assertion, where runtime is still null and nothing was
    // installed. Layouts go while the runtime is in place, and the global pointer is cleared
    // before the member it points to is destroyed.
    void TearDown() override {
        if (!runtime) return;
        release_layouts();
        set_backend_runtime(nullptr);
    }
    // Declared before the runtime so that it outlives it: members are destroyed in reverse order.
    orv::test::TestDevice dev{WGPUBackendType_Null, testing::gx_device_request()};
    std::unique_ptr<testing::DeviceRuntime> runtime;
    testing::ErrorLog errors;
};

TEST_F(NullDeviceTest, GoldenTextsCompileAndBuildPipelines) {
    // Presence alone counts, whatever the value. The goldens are then rewritten in the source tree
    // before the comparison reads them back.
    bool update = std::getenv("ORV_UPDATE_GOLDEN") != nullptr;
    for (const auto& nc : golden_configs()) {
        SCOPED_TRACE(nc.name);
        std::string text = gfx::gx::build_shader_source(nc.config, nc.alpha_mode, nc.normal_target);
        EXPECT_EQ(text, gfx::gx::build_shader_source(nc.config, nc.alpha_mode, nc.normal_target)); // pure
        // The goldens keep the fixed prelude out: it is the same in every module.
        std::string golden = text;
        size_t at = golden.find(gfx::gx::wgsl_prelude());
        ASSERT_NE(at, std::string::npos);
        golden.replace(at, std::strlen(gfx::gx::wgsl_prelude()), "// prelude\n");
        auto path = golden_dir() / (nc.name + ".wgsl");
        // The temporary stream closes at the end of this statement, so the read below sees the
        // whole text.
        if (update) std::ofstream(path, std::ios::binary) << golden;
        EXPECT_EQ(golden, read_file(path)) << "golden differs: " << path;

        PipelineConfig pc;
        pc.shaderConfig = nc.config;
        TargetLayout layout;
        layout.depth_format = WGPUTextureFormat_Depth32Float;
        if (nc.normal_target == 1) {
            layout.color_count = 2;
            layout.colors[1] = {1, WGPUTextureFormat_RGBA8Unorm};
        }
        WGPUShaderModule module = nullptr;
        EXPECT_EQ(runtime->errors_of([&] { module = create_shader_module(pc, layout, nc.alpha_mode); }), "") << text;
        WGPURenderPipeline pipeline = nullptr;
        EXPECT_EQ(runtime->errors_of([&] {
            pipeline = create_pipeline(pc, layout, {nc.alpha_mode, 1, 1, 1}, module, "test");
        }),
                  "");
        dev.wait_idle();
        EXPECT_EQ(errors.take(), "");
        if (pipeline) wgpuRenderPipelineRelease(pipeline);
        if (module) wgpuShaderModuleRelease(module);
    }
}

// A generator's matrix value past the 20 slots of `postex_mtx` selects the last slot; its
// post-transform value is held to the 20 slots of `postmtx` the same way (values below
// GX_PTTEXMTX0 select the first), so the module compiles whatever a command stream wrote.
TEST_F(NullDeviceTest, MatrixAndPostTransformIndicesStayInsideTheirArrays) {
    struct Case {
        uint32_t mtx, post_mtx;
        const char* matrix_text;
        const char* post_text;
    };
    // Slots are value / 3 for the matrix and (value - 64) / 3 for the post-transform: 57 gives 19,
    // 63 gives 21 and is held to 19, 124 gives 20 and is held to 19, and 40 lies below 64 and
    // gives 0.
    const Case cases[] = {
        {30, 64, "ubuf.postex_mtx[10]", "ubuf.postmtx[0]"},   // GX_TEXMTX0, GX_PTTEXMTX0
        {57, 121, "ubuf.postex_mtx[19]", "ubuf.postmtx[19]"}, // GX_TEXMTX9, GX_PTTEXMTX19
        {63, 124, "ubuf.postex_mtx[19]", "ubuf.postmtx[19]"}, // one past each
        {90, 127, "ubuf.postex_mtx[19]", "ubuf.postmtx[19]"}, {0, 40, "ubuf.postex_mtx[0]", "ubuf.postmtx[0]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "matrix " << c.mtx << ", post-transform " << c.post_mtx);
        ShaderConfig config = testing::simple_config();
        config.attrs[13] = {1, 2, 4, 16, 0, 0, 0, 0};
        config.vertexStride = 24;
        config.texGens[0] = {1, 4, c.mtx, c.post_mtx, 0, 0, {}};
        config.tevStages[0].texCoord = 0;
        config.tevStages[0].texMap = 0;
        config.tevStages[0].colorIn = {15, 15, 15, 8};
        ShaderInfo info = build_shader_info(config, 256);
        EXPECT_NE(info.usesPTTexMtx, 0u);
        std::string text = gfx::gx::build_shader_source(config, 0, -1);
        EXPECT_NE(text.find(c.matrix_text), std::string::npos) << text;
        EXPECT_NE(text.find(c.post_text), std::string::npos) << text;
        PipelineConfig pc;
        pc.shaderConfig = config;
        TargetLayout layout;
        layout.depth_format = WGPUTextureFormat_Depth32Float;
        WGPUShaderModule module = nullptr;
        // A constant index past the end of a fixed-size array is an error in WGSL, so compiling
        // proves more than the text match.
        EXPECT_EQ(runtime->errors_of([&] { module = create_shader_module(pc, layout, 0); }), "");
        dev.wait_idle();
        EXPECT_EQ(errors.take(), "");
        if (module) wgpuShaderModuleRelease(module);
    }
}

TEST(GxWgsl, LabelsAndNormalTarget) {
    ShaderConfig c = testing::simple_config();
    // Target and alpha mode are part of the key because both change the text. The hash takes the
    // target first, build_shader_source the alpha mode first.
    EXPECT_NE(shader_hash(c, -1, 0), shader_hash(c, -1, 1));
    EXPECT_NE(shader_hash(c, -1, 0), shader_hash(c, 1, 0));
    EXPECT_EQ(shader_hash(c, 1, 2), shader_hash(c, 1, 2));
    TargetLayout layout;
    layout.color_count = 3;
    layout.colors[1].role = 1;
    layout.colors[2].role = 1;
    // With two targets of the role the later one wins; below, a count of 1 leaves both outside the
    // range although their roles are still set.
    EXPECT_EQ(normal_target_index(layout), 2);
    layout.color_count = 1;
    EXPECT_EQ(normal_target_index(layout), -1);
}

TEST(GxWgsl, TextRules) {
    ShaderConfig c = testing::simple_config();
    std::string t = gfx::gx::build_shader_source(c, 0, -1);
    EXPECT_NE(t.find("let in_pnmtxidx = imm.current_pnmtx;"), std::string::npos);
    EXPECT_EQ(t.find("enable dual_source_blending"), std::string::npos);
    c.attrs[0] = {1, 1, 0, 16, 0, 0, 0, 0};
    t = gfx::gx::build_shader_source(c, 2, -1);
    // WGSL wants enable directives ahead of all declarations, so the text must begin with it.
    EXPECT_EQ(t.rfind("enable dual_source_blending;\n", 0), 0u);
    EXPECT_NE(t.find("(raw_fetch_u8_1(&vbuf, imm.vtx_start + vidx * 16u + 16u) / 3u)"), std::string::npos);
    // Indexed little-endian array data with a big-endian index.
    c.attrs[9] = {3, 2, 3, 0, 6, 4, 1, 0};
    t = gfx::gx::build_shader_source(c, 0, -1);
    // Of the attribute's fields, 6 becomes the array stride, 4 the argument after the offset and 1
    // the final true, while the false belongs to the index fetch.
    EXPECT_NE(
        t.find("vec3f(vec2f(fetch_s16_1(&abuf, imm.array_start0.x + raw_fetch_u16_1(&vbuf, imm.vtx_start + vidx * "
               "16u + 0u, false) * 6u + 0u + 0u, 4u, true)"),
        std::string::npos)
        << t;
    // Alpha test folding: GREATER 0 AND ALWAYS negates one comparison; LESS 0 OR NEVER discards.
    c = testing::simple_config();
    c.alphaCompare = {4, 0, 0, 7, 0};
    t = gfx::gx::build_shader_source(c, 0, -1);
    EXPECT_NE(t.find("if (!(alphaCompare > 0u)) { discard; }"), std::string::npos);
    // No unsigned alpha is below 0, so neither side can hold and the discard needs no condition.
    c.alphaCompare = {1, 0, 1, 0, 0};
    t = gfx::gx::build_shader_source(c, 0, -1);
    EXPECT_NE(t.find("// Alpha compare\n    discard;"), std::string::npos);
    // The uniform fallback for devices with fewer immediate bytes.
    t = gfx::gx::build_shader_source(c, 0, -1, gfx::gx::ImmediateSource::UniformGroup3);
    EXPECT_NE(t.find("@group(3) @binding(0)\nvar<uniform> imm: Immediate;"), std::string::npos);
    EXPECT_EQ(t.find("chromium_experimental_immediate"), std::string::npos);
}

} // namespace
} // namespace vantor::gx
