// Texture workers: background threads that read replacement images (small DDS previews as soon
// as a file is registered, full images when a texture asks for them), and the per-frame step on
// the GX thread that uploads finished images within a byte budget.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "console/texture/image_files.h"
#include "console/texture/registry.h"
#include "console/texture/virtual_reads.h"

namespace vantor::texture {

inline constexpr uint64_t kUploadBudget = 0xC00000; // bytes per frame
inline constexpr uint32_t kPreviewLimit = 64;       // texels per side

struct LoadRequest {
    RegistryKey key;
    uint64_t id = 0;
    Source source = Source::file;
    std::string label;
    std::filesystem::path path;
    std::string virtual_name;
    VirtualReadCallback callback;
    std::shared_ptr<VirtualReadState> read_state;
};

enum class JobKind : uint8_t { preload = 0, full = 1 };

struct LoadJob {
    JobKind kind = JobKind::full;
    LoadRequest request;
};

struct LoadResult {
    JobKind kind = JobKind::full;
    LoadRequest request;
    std::optional<DecodedImage> image;
    bool preview_stored = false;
};

struct FrameUploads {
    uint64_t pending = 0, uploads = 0, bytes = 0;
};

LoadRequest make_request(const RegistryKey& key, const Registration& registration);
void queue_load(const LoadRequest& request);
// Only for DDS sources.
void queue_preload(const LoadRequest& request);
void remove_queued(uint64_t id);
void forget_queued(uint64_t id);
uint64_t pending_load_count();
// Results posted by the workers and not yet taken by `process_completed_loads`.
uint64_t posted_result_count();

// Workers for a hardware thread count and a setting (0 = automatic).
uint32_t worker_count_for(uint32_t hardware_threads, uint32_t setting);
void start_workers();
void stop_workers();
uint32_t running_workers();
void set_worker_count(uint32_t count);
void set_paused(bool paused);

// Row-padded bytes of all levels (rows aligned to 256); all ones on overflow.
uint64_t upload_size(const DecodedImage& image);

// GX thread, once per frame.
FrameUploads process_completed_loads();

} // namespace vantor::texture
