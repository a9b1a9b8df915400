/*
 * Loads replacements on background threads and turns the results into GPU textures on the GX
 * thread. Requests enter one of two queues, full loads or previews; a worker takes a job, decodes
 * it without holding the lock and posts a result. Once per frame process_completed_loads collects
 * the results, uploads the most recently requested first within a byte budget, and holds the rest
 * for later frames. One mutex guards the queues and the sets of ids in flight, while the list of
 * pending uploads belongs to the GX thread alone.
 */
#include "console/texture/workers.h"

#include <fmt/format.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stop_token>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "console/fs/file_access.h"
#include "console/gfx/texture/host_formats.h"
#include "console/gpu/context.h"
#include "console/gx/texture/texture_cache.h"
#include "console/texture/gpu_textures.h"
#include "console/texture/replacement_loading.h"
#include "console/thread/thread_setup.h"
#include "framework/crash/thread_start.h"

namespace vantor::texture {

namespace {

struct Queues {
    std::mutex lock;
    // The _any variant is needed because its wait accepts a stop token.
    std::condition_variable_any wake;
    std::deque<LoadJob> full, preload;
    // An id stays here from its request until its result is settled, not just while its job waits,
    // so this map also tells how many loads are unfinished.
    std::unordered_map<uint64_t, uint64_t> queued; // id -> request order
    uint64_t request_counter = 0;
    // Ids whose preview job is waiting or running; it keeps the same preview from being queued
    // twice.
    std::unordered_set<uint64_t> preloading;
    std::deque<LoadResult> results;
    std::vector<std::jthread> workers;
    uint32_t worker_setting = 0;
    bool paused = false;
};

Queues& queues() {
    static Queues q;
    return q;
}

// GX thread only.
std::vector<LoadResult>& pending_uploads() {
    static std::vector<LoadResult> list;
    return list;
}

bool ends_with_dds(const std::filesystem::path& path) {
    std::string ext = fs::path_to_utf8(path.extension());
    std::transform(ext.begin(), ext.end(), ext.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
    return ext == ".dds";
}

bool is_dds_source(const LoadRequest& request) {
    if (request.source == Source::file) return ends_with_dds(request.path);
    return ends_with_dds(fs::utf8_to_path(request.virtual_name));
}

bool preview_format_supported(uint32_t format) {
    if (format >= kFormatBC1 && format <= WGPUTextureFormat_BC7RGBAUnormSrgb)
        return gpu::capabilities.textureCompressionBC;
    if (format >= kFormatASTCFirst && format <= kFormatASTCLast) return gpu::capabilities.textureCompressionASTC;
    return true;
}

bool preload_dds(const LoadRequest& request) {
    // Only DDS sources have previews.
    if (!is_dds_source(request)) return false;
    std::optional<DecodedImage> preview;
    if (request.source == Source::file) {
        preview = read_dds_file(request.path, kPreviewLimit);
    } else if (request.source == Source::virtual_read) {
        std::vector<uint8_t> bytes;
        if (read_virtual(request.read_state, request.callback, request.virtual_name, bytes))
            preview = decode_dds_limited(bytes, kPreviewLimit);
    }
    if (!preview || !preview_format_supported(preview->format) ||
        !check_block_alignment(request.label, preview->format, preview->width, preview->height)) {
        return false;
    }
    // Copied out before the image is moved, because the order in which arguments are evaluated is
    // not fixed.
    const bool complete = preview->starts_at_base;
    return store_preview(request.key, request.id, std::move(*preview), complete);
}

std::optional<DecodedImage> full_load(const LoadRequest& request) {
    switch (request.source) {
    case Source::file: return load_file_replacement(request.path);
    case Source::virtual_read:
        return load_virtual_replacement(request.virtual_name, request.read_state, request.callback);
    // A raw source has no file to read, so it gives no image.
    case Source::raw: break;
    }
    return std::nullopt;
}

void worker_main(std::stop_token stop, uint32_t index) {
    thread::setup_current({fmt::format("Vantor texture worker {}", index), 0, 0});
    Queues& q = queues();
    for (;;) {
        LoadJob job;
        {
            std::unique_lock lock(q.lock);
            // Returns false only when a stop is requested and no job can be taken. A stop with
            // jobs still queued would let the worker go on, which is why stop_workers empties the
            // queues first.
            if (!q.wake.wait(lock, stop, [&] { return !q.paused && (!q.full.empty() || !q.preload.empty()); })) return;
            // Full loads go first; previews run only when no full load is waiting.
            auto& from = q.full.empty() ? q.preload : q.full;
            job = std::move(from.front());
            from.pop_front();
        }
        LoadResult result{job.kind, std::move(job.request), std::nullopt, false};
        if (job.kind == JobKind::full)
            result.image = full_load(result.request);
        else
            result.preview_stored = preload_dds(result.request);
        {
            std::lock_guard lock(q.lock);
            // After a stop request the result is dropped, as stop_workers clears the lists anyway.
            if (stop.stop_requested()) return;
            if (job.kind == JobKind::preload) q.preloading.erase(result.request.id);
            q.results.push_back(std::move(result));
        }
        q.wake.notify_all();
    }
}

} // namespace

LoadRequest make_request(const RegistryKey& key, const Registration& registration) {
    return {key,
            registration.id,
            registration.source,
            registration.label,
            registration.path,
            registration.virtual_name,
            registration.callback,
            registration.read_state};
}

void queue_load(const LoadRequest& request) {
    // Must run before the lock is taken, since start_workers locks the same mutex, which is not
    // recursive.
    start_workers();
    Queues& q = queues();
    {
        std::lock_guard lock(q.lock);
        const uint64_t order = ++q.request_counter;
        auto [it, fresh] = q.queued.try_emplace(request.id, order);
        if (!fresh) {
            // A repeated request adds no second job but makes the id the newest. With A at 1 and B
            // at 2, asking for A again gives it 3, so A is uploaded before B if both are ready.
            it->second = order;
            return;
        }
        q.full.push_back({JobKind::full, request});
    }
    q.wake.notify_one();
}

void queue_preload(const LoadRequest& request) {
    if (!is_dds_source(request)) return;
    start_workers();
    Queues& q = queues();
    {
        std::lock_guard lock(q.lock);
        if (!q.preloading.insert(request.id).second) return;
        q.preload.push_back({JobKind::preload, request});
    }
    q.wake.notify_one();
}

// Drops jobs that no worker has taken yet. For a job already running the id stays registered, and
// is cleared when its result comes in.
void remove_queued(uint64_t id) {
    Queues& q = queues();
    std::lock_guard lock(q.lock);
    auto drop = [id](std::deque<LoadJob>& jobs) {
        return std::erase_if(jobs, [id](const LoadJob& job) { return job.request.id == id; }) > 0;
    };
    if (drop(q.full)) q.queued.erase(id);
    if (drop(q.preload)) q.preloading.erase(id);
}

void forget_queued(uint64_t id) {
    std::lock_guard lock(queues().lock);
    queues().queued.erase(id);
}

uint64_t pending_load_count() {
    std::lock_guard lock(queues().lock);
    return queues().queued.size();
}

uint64_t posted_result_count() {
    std::lock_guard lock(queues().lock);
    return queues().results.size();
}

uint32_t worker_count_for(uint32_t hardware_threads, uint32_t setting) {
    if (setting != 0) return setting;
    // Half the hardware threads, from 1 to 4: 6 threads give 3 workers and 16 give 4. An unknown
    // count, reported as 0, gives 1.
    return std::clamp(std::max(1u, hardware_threads) / 2, 1u, 4u);
}

void start_workers() {
    Queues& q = queues();
    std::lock_guard lock(q.lock);
    // Does nothing while workers exist, so each queueing call can start them on demand.
    if (!q.workers.empty()) return;
    const uint32_t n = worker_count_for(std::thread::hardware_concurrency(), q.worker_setting);
    for (uint32_t i = 0; i < n; ++i) q.workers.push_back(nimbrel::crash::start_jthread(worker_main, i));
}

void stop_workers() {
    Queues& q = queues();
    std::vector<std::jthread> workers;
    {
        std::lock_guard lock(q.lock);
        q.full.clear();
        q.preload.clear();
        // The threads are moved out so they can be joined without the lock. A worker needs that
        // lock to finish its job, and joining while holding it would deadlock.
        workers = std::move(q.workers);
        q.workers.clear();
    }
    for (auto& worker : workers) worker.request_stop();
    q.wake.notify_all();
    for (auto& worker : workers) {
        if (worker.joinable()) worker.join();
    }
    {
        // Cleared only after the joins, when no worker can post a result any more.
        std::lock_guard lock(q.lock);
        q.results.clear();
        q.queued.clear();
        q.preloading.clear();
        q.request_counter = 0;
        q.paused = false;
    }
    // This list has no lock, so stop_workers has to be called on the GX thread.
    pending_uploads().clear();
}

uint32_t running_workers() {
    std::lock_guard lock(queues().lock);
    return uint32_t(queues().workers.size());
}

void set_worker_count(uint32_t count) {
    std::lock_guard lock(queues().lock);
    // Ignored while workers run; stop them first to change the count.
    if (queues().workers.empty()) queues().worker_setting = count;
}

void set_paused(bool paused) {
    {
        std::lock_guard lock(queues().lock);
        queues().paused = paused;
    }
    // Waiting workers test the pause flag only when woken, so resuming needs this call.
    queues().wake.notify_all();
}

// Estimates the bytes an upload takes, with rows padded to 256 bytes as WebGPU buffer copies
// require. With 4x4 blocks of 8 bytes, a 100x100 level has 25 blocks or 200 bytes per row, padded
// to 256, and 25 rows: 6400 bytes.
uint64_t upload_size(const DecodedImage& image) {
    if (image.mip_count == 0) return 0;
    const uint32_t info = gfx::texture_format_info(image.format);
    const uint64_t bw = gfx::block_width(info), bh = gfx::block_height(info), bytes = gfx::block_bytes(info);
    constexpr uint64_t kAll = ~uint64_t{0};
    uint64_t total = 0;
    // The limit of 32 keeps the shifts defined, since shifting a 32-bit value by 32 or more is
    // not.
    for (uint32_t i = 0; i < image.mip_count && i < 32; ++i) {
        const uint64_t w = std::max(1u, image.width >> i), h = std::max(1u, image.height >> i);
        uint64_t row = (w + bw - 1) / bw * bytes;
        row = (row + 255) / 256 * 256;
        const uint64_t rows = (h + bh - 1) / bh;
        // A size too large for 64 bits becomes the largest value, which the budget test then
        // treats as not fitting.
        if (rows != 0 && row > kAll / rows) return kAll;
        if (row * rows > kAll - total) return kAll;
        total += row * rows;
    }
    return total;
}

FrameUploads process_completed_loads() {
    Queues& q = queues();
    std::vector<LoadResult>& pending = pending_uploads();
    std::vector<LoadResult> previews;
    {
        // Results are moved out under the lock and handled without it. The loop below calls
        // forget_queued, which takes the same lock.
        std::lock_guard lock(q.lock);
        for (auto& result : q.results) {
            if (result.kind == JobKind::full)
                pending.push_back(std::move(result));
            else
                previews.push_back(std::move(result));
        }
        q.results.clear();
    }
    bool changed = false;
    for (const auto& preview : previews) {
        // A preview may be out of date by now, for example when its registration has changed, so
        // it is checked again before users are told.
        if (!preview.preview_stored || !preview_wanted(preview.request.key, preview.request.id)) continue;
        gx::forget_replacement_users(preview.request.id);
        changed = true;
    }
    {
        std::lock_guard lock(q.lock);
        auto order = [&](const LoadResult& r) {
            auto it = q.queued.find(r.request.id);
            return it == q.queued.end() ? uint64_t{0} : it->second;
        };
        // Newest request first. An id no longer in the map counts as 0 and goes last, and equal
        // orders keep their arrival order.
        std::stable_sort(pending.begin(), pending.end(),
                         [&](const LoadResult& a, const LoadResult& b) { return order(a) > order(b); });
    }
    FrameUploads frame;
    std::vector<LoadResult> kept;
    for (auto& result : pending) {
        const LoadRequest& request = result.request;
        const Settle settle = settle_result(request.key, request.id, result.image.has_value());
        // Results that are not to be uploaded leave the map here, or they would count as pending
        // for good.
        if (settle != Settle::upload) {
            forget_queued(request.id);
            continue;
        }
        const uint64_t size = upload_size(*result.image);
        // The first test also protects the sum: a size at the 64-bit limit would wrap around when
        // added.
        const bool fits = size <= kUploadBudget && frame.bytes + size <= kUploadBudget;
        // The first upload of a frame goes ahead whatever its size, or an image above the budget
        // would never be shown. Later ones that do not fit wait, but smaller ones after them may
        // still go in.
        if (frame.uploads != 0 && !fits) {
            kept.push_back(std::move(result));
            continue;
        }
        gfx::TextureHandle texture = create_gpu_texture(request.id, request.label, *result.image);
        const bool stored = commit_upload(request.key, request.id, std::move(texture));
        forget_queued(request.id);
        // A texture that was not taken does not use up the frame's budget.
        if (!stored) continue;
        gx::forget_replacement_users(request.id);
        changed = true;
        ++frame.uploads;
        frame.bytes += size;
    }
    pending = std::move(kept);
    // One notice covers all the previews and uploads of this frame.
    if (changed) gx::note_texture_data_changed();
    // Counted last, so it includes loads still running and images held back for the next frame.
    frame.pending = pending_load_count();
    return frame;
}

} // namespace vantor::texture
