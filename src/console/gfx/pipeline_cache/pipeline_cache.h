// Pipeline resolution: every configuration requested gets a key at once; its pipeline is
// compiled inline within a frame budget or on the compile thread, by priority, and fetched by
// key when the draw is encoded. The registry of every configuration ever requested (with the
// earliest frame it was used in) persists in "pipeline_cache.db" and is precompiled, earliest
// first, at start-up and whenever the EFB layout changes.
#pragma once

#include "console/gfx/pipeline_cache/compile_scheduler.h"
#include "console/gfx/pipeline_cache/types.h"

#include <atomic>
#include <cstdint>
#include <span>

namespace vantor::gfx::pipeline_cache {

// What the cache needs of the graphics runtime.
class Host {
public:
    virtual ~Host() = default;
    // Builds the pipelines of one configuration; runs on whichever thread compiles.
    virtual CompiledPipeline compile(const ConfigRecord& config, const TargetLayout& layout) = 0;
    // The layout of the EFB targets, hash filled in.
    virtual TargetLayout efb_layout() = 0;
    // The runtime's running frame number.
    virtual uint32_t current_frame() = 0;
    // False on the WebGPU backend, where compiles stay on the requesting thread.
    virtual bool use_compile_thread() = 0;
};

// Installs the runtime's side (null: compile nothing, one RGBA8 target, threaded).
void set_host(Host* host);

// The frame statistics' two counters; the cache's own until the runtime points them elsewhere.
void set_counters(std::atomic<uint32_t>* queued, std::atomic<uint32_t>* created);
uint32_t queued_pipelines();
uint32_t created_pipelines();

void initialize();
void shutdown();
void begin_frame();
void end_frame();
void precompile();

// Registers a configuration used in `frame`; with `persist`, a new or earlier use is written.
void record_config(ShaderType type, std::span<const uint8_t> config, uint32_t frame, bool persist);
uint64_t resolve_config(ShaderType type, std::span<const uint8_t> config, const TargetLayout& layout,
                        RequestPriority priority);
bool find_compiled(uint64_t key, CompiledPipeline& out);

// Introspection for the debug overlay and tests.
size_t registry_size();
bool threaded();
bool is_compiled(uint64_t key);

} // namespace vantor::gfx::pipeline_cache

namespace vantor::gfx {

// Registers the configuration (clear and GX at the current frame, RmlUi at frame 0) and
// returns its pipeline key; RmlUi requests always block.
uint64_t resolve_pipeline(ShaderType type, std::span<const uint8_t> config, const pipeline_cache::TargetLayout& layout,
                          PipelinePriority priority);

} // namespace vantor::gfx
