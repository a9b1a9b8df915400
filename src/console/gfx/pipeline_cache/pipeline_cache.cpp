/*
 * Gives every requested configuration a key, and queues or runs its compile through one scheduler,
 * while a registry under its own mutex keeps the configuration bytes and their earliest frame. A
 * draw enters at resolve_pipeline, which records the configuration and then resolves it; a new or
 * earlier use also goes to the database writer. initialize starts the scheduler before it loads
 * rows, since precompile hands work to it, and begin_frame precompiles again when the EFB layout
 * hash changes. Host and counters should be set before initialize, which reads both.
 */
#include "console/gfx/pipeline_cache/pipeline_cache.h"

#include "console/gfx/pipeline_cache/database.h"
#include "console/gpu/blob_cache.h"
#include "console/log/log.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace vantor::gfx::pipeline_cache {
namespace {

// Without a runtime: nothing compiles, and the EFB is one RGBA8 target.
class NullHost final : public Host {
public:
    CompiledPipeline compile(const ConfigRecord&, const TargetLayout&) override { return {}; }
    TargetLayout efb_layout() override {
        TargetLayout layout;
        layout.color_count = 1;
        layout.colors[0] = {0, WGPUTextureFormat_RGBA8Unorm};
        layout.depth_format = WGPUTextureFormat_Depth32Float;
        // precompile and begin_frame compare layouts by hash alone, so it must be filled in even
        // here.
        layout.compute_hash();
        return layout;
    }
    uint32_t current_frame() override { return 0; }
    bool use_compile_thread() override { return true; }
};

struct CachedConfig {
    ConfigRecord config;
    uint32_t first_frame_used = 0;
};

NullHost g_null_host;
// Atomic because compile jobs read it on the compile thread; set_host swaps null for the null
// host, so it can be dereferenced unchecked.
std::atomic<Host*> g_host{&g_null_host};
std::atomic<uint32_t> g_own_queued{0}, g_own_created{0};
std::atomic<uint32_t>* g_queued = &g_own_queued;
std::atomic<uint32_t>* g_created = &g_own_created;

CompileScheduler<CompiledPipeline>& scheduler() {
    static CompileScheduler<CompiledPipeline> s;
    return s;
}

std::mutex g_registry_mutex;
std::unordered_map<uint64_t, CachedConfig> g_registry;
// EFB layout hash of the last precompile; empty before the first one and after shutdown, which
// makes begin_frame precompile.
std::optional<uint64_t> g_last_precompiled;

Host& host() { return *g_host.load(); }

} // namespace

void set_host(Host* h) { g_host.store(h ? h : &g_null_host); }

// initialize copies these pointers into the scheduler's hooks, so a later call changes only what
// the two getters read.
void set_counters(std::atomic<uint32_t>* queued, std::atomic<uint32_t>* created) {
    g_queued = queued ? queued : &g_own_queued;
    g_created = created ? created : &g_own_created;
}
uint32_t queued_pipelines() { return g_queued->load(); }
uint32_t created_pipelines() { return g_created->load(); }

// Keeps the lowest frame per configuration hash. A configuration first seen at frame 300 and then
// at 120 is lowered to 120 and written again; a later use at 500 changes nothing and writes
// nothing.
void record_config(ShaderType type, std::span<const uint8_t> config, uint32_t frame, bool persist) {
    uint64_t h = config_hash(type, config);
    bool changed = false;
    {
        std::lock_guard lock(g_registry_mutex);
        auto [it, inserted] = g_registry.try_emplace(h);
        if (inserted) {
            it->second.config.type = type;
            it->second.config.bytes.assign(config.begin(), config.end());
            it->second.first_frame_used = frame;
            changed = true;
        } else if (frame < it->second.first_frame_used) {
            it->second.first_frame_used = frame;
            changed = true;
        }
    }
    // Runs after the registry lock is released, so the two locks are never nested here.
    if (persist && changed) enqueue_row(make_row(static_cast<uint8_t>(type), config, frame));
}

uint64_t resolve_config(ShaderType type, std::span<const uint8_t> config, const TargetLayout& layout,
                        RequestPriority priority) {
    uint64_t key = pipeline_key(type, config_hash(type, config), layout);
    // Returns early for a compiled key, which saves copying the configuration bytes on repeated
    // draws.
    if (scheduler().is_compiled(key)) return key;
    // The job owns copies of the configuration and the layout.
    auto job = [record = ConfigRecord{type, {config.begin(), config.end()}}, layout]() {
        // The host is read when the job runs, so a queued job uses the host installed at that
        // moment.
        return g_host.load()->compile(record, layout);
    };
    return scheduler().lookup_or_compile(key, std::move(job), priority);
}

bool find_compiled(uint64_t key, CompiledPipeline& out) { return scheduler().find_compiled(key, out); }

// Requests every registered configuration for the EFB layout and for a variant with one colour
// target and one sample. An EFB with two targets and four samples gives two requests per
// configuration; one that already has one of each gives equal hashes and a single request.
void precompile() {
    TargetLayout a = host().efb_layout();
    TargetLayout b = a;
    b.color_count = 1;
    b.sample_count = 1;
    b.compute_hash();
    g_last_precompiled = a.hash;
    // Works on a copy, so draws can record configurations while the requests are made.
    std::vector<CachedConfig> list;
    {
        std::lock_guard lock(g_registry_mutex);
        list.reserve(g_registry.size());
        for (const auto& [hash, cached] : g_registry) list.push_back(cached);
    }
    std::sort(list.begin(), list.end(),
              [](const CachedConfig& x, const CachedConfig& y) { return x.first_frame_used < y.first_frame_used; });
    for (const CachedConfig& cached : list) {
        resolve_config(cached.config.type, cached.config.bytes, a, RequestPriority::Precompile);
        if (b.hash != a.hash) resolve_config(cached.config.type, cached.config.bytes, b, RequestPriority::Precompile);
    }
}

void initialize() {
    clear_disabled();
    CompileScheduler<CompiledPipeline>::Hooks hooks;
    hooks.queued = g_queued;
    hooks.created = g_created;
    hooks.prune = [] { gpu::cache::prune(); };
    hooks.failed = [](uint64_t key) {
        // Failed keys stay compiled (and are never retried), so this logs once per key.
        log_at(modules::gfx_pipeline_cache, VANTOR_LOG_WARNING,
               "Pipeline {:#018x} failed to compile; its draws are skipped", key);
    };
    scheduler().start(host().use_compile_thread(), std::move(hooks));
    uint64_t rows = load_database();
    precompile();
    // A disabled database ends start-up here: compiling goes on from memory, with no prune armed
    // and no writer started.
    if (database_disabled()) return;
    if (rows > 0) scheduler().arm_prune();
    start_writer();
}

void shutdown() {
    // Stops the compile thread and discards queued work first, so no compile races the close.
    scheduler().stop();
    stop_writer();
    close_database();
    // close_database sets the disabled flag, so it is cleared again after the close.
    clear_disabled();
    {
        std::lock_guard lock(g_registry_mutex);
        g_registry.clear();
    }
    g_last_precompiled.reset();
}

void begin_frame() {
    scheduler().begin_frame();
    TargetLayout layout = host().efb_layout();
    if (!g_last_precompiled || *g_last_precompiled != layout.hash) precompile();
}

void end_frame() { scheduler().end_frame(); }

size_t registry_size() {
    std::lock_guard lock(g_registry_mutex);
    return g_registry.size();
}
bool threaded() { return scheduler().threaded(); }
bool is_compiled(uint64_t key) { return scheduler().is_compiled(key); }

} // namespace vantor::gfx::pipeline_cache

namespace vantor::gfx {

uint64_t resolve_pipeline(ShaderType type, std::span<const uint8_t> config, const pipeline_cache::TargetLayout& layout,
                          PipelinePriority priority) {
    using namespace pipeline_cache;
    // Frame 0 puts RmlUi configurations at the front of the precompile order.
    if (type == ShaderType::RmlUi) {
        record_config(type, config, 0, true);
        return resolve_config(type, config, layout, RequestPriority::Blocking);
    }
    record_config(type, config, g_host.load()->current_frame(), true);
    // The request enum is offset by one: Normal (0) becomes 1 and Blocking (1) becomes 2, so the
    // two enums must keep matching order.
    auto request = static_cast<RequestPriority>(static_cast<uint8_t>(priority) + 1);
    return resolve_config(type, config, layout, request);
}

} // namespace vantor::gfx
