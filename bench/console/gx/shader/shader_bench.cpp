// Draw-path costs of the shader back end: filling and hashing a pipeline configuration, building
// a uniform block, and generating WGSL per configuration.
#include <benchmark/benchmark.h>
#include <xxhash.h>

#include <vector>

#include "console/gx/register_state.h"
#include "console/gx/shader/config.h"
#include "console/gx/shader/shader_info.h"
#include "console/gx/shader/wgsl.h"
#include "shader_configs.h"

namespace {

using namespace vantor::gx;

// Shared set-up for the two benchmarks that read the global register state. It resets everything
// first, so neither depends on what ran before it.
void textured_lit_state() {
    reset_register_state();
    RegisterState& s = register_state();
    s.vertex_descriptor[9] = 1;
    s.vertex_formats[0][9] = {1, 4, 0};
    s.vertex_descriptor[10] = 1;
    s.vertex_formats[0][10] = {0, 4, 0};
    s.vertex_descriptor[11] = 1;
    s.vertex_formats[0][11] = {1, 5, 0};
    s.vertex_descriptor[13] = 2;
    s.vertex_formats[0][13] = {1, 3, 8};
    // Has to match the loop below, which fills exactly stages 0 to 3.
    s.num_tev_stages = 4;
    s.num_tex_gens = 2;
    s.fog_type = 2;
    s.channels[0].enabled = true;
    for (uint32_t i = 0; i < 4; ++i) {
        s.tev_stages[i].color_a = 8;
        s.tev_stages[i].color_d = 10;
        s.tev_stages[i].tex_map = i;
        // The four stages use four different maps but share the two generated coordinates: stage 3
        // takes map 3 with coordinate 1. An index of 2 or more would exceed num_tex_gens.
        s.tev_stages[i].tex_coord = i % 2;
        s.tev_stages[i].channel = 4;
    }
}

void BM_PopulateAndHash(benchmark::State& state) {
    textured_lit_state();
    PipelineConfig c;
    for (auto _ : state) {
        populate_pipeline_config(c, 0x90, 0);
        // The hash covers the raw bytes of the object, padding included, so equal configurations
        // hash alike only if their padding matches too.
        benchmark::DoNotOptimize(XXH3_64bits(&c, sizeof(c)));
    }
}
BENCHMARK(BM_PopulateAndHash);

void BM_BuildUniform(benchmark::State& state) {
    textured_lit_state();
    PipelineConfig c;
    populate_pipeline_config(c, 0x90, 0);
    // Built once outside the loop, so only the writing of the block is timed.
    ShaderInfo info = build_shader_info(c.shaderConfig, 256);
    std::vector<uint8_t> buffer;
    for (auto _ : state) {
        // Clearing keeps the vector's capacity, so after the first iteration a block of the same
        // size needs no new allocation.
        buffer.clear();
        write_uniform_data(buffer, info, c.shaderConfig);
        benchmark::DoNotOptimize(buffer.data());
    }
    // The size of the last block, not a sum over the iterations.
    state.counters["bytes"] = double(buffer.size());
}
BENCHMARK(BM_BuildUniform);

void BM_GenerateWgsl(benchmark::State& state) {
    auto configs = vantor::gx::testing::golden_configs();
    size_t i = 0, bytes = 0;
    for (auto _ : state) {
        // Goes round the configurations in turn, so the reported time is an average over them, not
        // the cost of a single one.
        const auto& nc = configs[i++ % configs.size()];
        std::string text = vantor::gfx::gx::build_shader_source(nc.config, nc.alpha_mode, nc.normal_target);
        bytes += text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["configs"] = double(configs.size());
    state.SetBytesProcessed(int64_t(bytes));
}
BENCHMARK(BM_GenerateWgsl);

} // namespace
