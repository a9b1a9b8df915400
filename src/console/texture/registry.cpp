/*
 * Keeps lists of registrations per key behind one mutex and answers lookups with the texture that
 * replaces the game's own. Registering or withdrawing edits a list, drops the loaded-cache entry
 * of its key and notifies the GX texture cache. A lookup picks one registration, serves its cached
 * texture or builds one from raw data or a preview, and queues a full load where needed. Results
 * come back through store_preview, settle_result and commit_upload, which check that the
 * registration still exists or is still selected. Helpers that take a Registry& expect the lock
 * held, except log_missing_key's callers, and the mutex is not recursive.
 */
#include "console/texture/registry.h"

#include "console/fs/file_access.h"
#include "console/gx/texture/texture_cache.h"
#include "console/texture/gpu_textures.h"
#include "console/texture/loaded_cache.h"
#include "console/texture/replacement_loading.h"
#include "console/texture/workers.h"

#include "console/log/log.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace vantor::texture {

namespace {

struct Registry {
    std::mutex lock;
    std::unordered_map<RegistryKey, std::vector<Registration>, TextureKeyHash> entries;
    // Counts registrations under texture keys only, not under addresses, so lookups by key can
    // stop early when it is zero.
    size_t key_registrations = 0;
    // Ids whose load failed; resolve_registered queues no further load for them.
    std::unordered_set<uint64_t> failed;
    // Runtime keys already reported. Only clear_all empties this, so a key stays silent even if
    // registrations come and go.
    std::unordered_set<TextureKey, TextureKeyHash> missing;
    // Ids start at 1 because a handle with id 0 is empty.
    uint64_t next_id = 1, next_sequence = 1;
    std::filesystem::path cache_directory;
};

Registry& registry() {
    static Registry r;
    return r;
}

std::atomic<bool> g_dumping{false};

bool is_texture_key(const RegistryKey& key) { return std::holds_alternative<TextureKey>(key); }

RegistrationHandle append(Registry& r, const RegistryKey& key, Registration reg) {
    // Ids are not reused, not even after clear_all, so an old handle or a late worker result
    // cannot match a newer registration.
    reg.id = r.next_id++;
    reg.sequence = r.next_sequence++;
    r.entries[key].push_back(std::move(reg));
    if (is_texture_key(key)) ++r.key_registrations;
    return {r.entries[key].back().id, key};
}

RegistrationHandle add_registration(const RegistryKey& key, Registration reg, bool preload) {
    Registry& r = registry();
    RegistrationHandle handle;
    {
        std::lock_guard guard(r.lock);
        handle = append(r, key, std::move(reg));
        // The newcomer may outrank the registration whose texture is cached, so the next lookup
        // has to choose again.
        loaded_cache().erase(key);
        if (preload) queue_preload(make_request(key, r.entries[key].back()));
    }
    gx::note_replacements_changed();
    return handle;
}

// Leaves the waiting to the caller, which passes `kept` to wait_virtual_reads after releasing the
// lock.
bool unregister_locked(Registry& r, const RegistrationHandle& handle, VirtualReadStates& kept) {
    auto it = r.entries.find(handle.key);
    if (it == r.entries.end()) return false;
    auto& list = it->second;
    auto reg = std::find_if(list.begin(), list.end(), [&](const Registration& x) { return x.id == handle.id; });
    if (reg == list.end()) return false;
    close_virtual_state(reg->read_state, kept);
    remove_queued(handle.id);
    if (is_texture_key(handle.key) && r.key_registrations > 0) --r.key_registrations;
    r.failed.erase(handle.id);
    loaded_cache().erase(handle.key);
    list.erase(reg);
    // An empty list must not stay: candidate_locked and has_replacement take the mere presence of
    // a key as a replacement.
    if (list.empty()) r.entries.erase(it);
    return true;
}

// The pointer is good only while the lock is held and the list is unchanged.
Registration* selected_locked(Registry& r, const RegistryKey& key) {
    auto it = r.entries.find(key);
    if (it == r.entries.end()) return nullptr;
    return const_cast<Registration*>(pick_registration(it->second));
}

Registration* find_registration(Registry& r, const RegistryKey& key, uint64_t id) {
    auto it = r.entries.find(key);
    if (it == r.entries.end()) return nullptr;
    for (auto& reg : it->second) {
        if (reg.id == id) return &reg;
    }
    return nullptr;
}

std::optional<TextureKey> candidate_locked(const Registry& r, const TextureKey& runtime) {
    auto present = [&](const TextureKey& k) { return r.entries.contains(RegistryKey(k)); };
    if (present(runtime)) return runtime;
    if (runtime.has_palette) {
        TextureKey any_palette = runtime;
        any_palette.palette_hash = any_tlut_hash;
        if (present(any_palette)) return any_palette;
    }
    // Starts from the runtime key again, so the palette hash stays exact here; a key with both
    // wildcards is not tried.
    TextureKey any_texture = runtime;
    any_texture.texture_hash = any_tex_hash;
    if (present(any_texture)) return any_texture;
    return std::nullopt;
}

// Builds the answer for a key's selected registration. The texture in it may be null while a load
// is queued or after one failed, but the registration id is filled in all the same.
Answer resolve_registered(Registry& r, const RegistryKey& key) {
    const Registration* reg = selected_locked(r, key);
    if (!reg) return {};
    const bool failed = r.failed.contains(reg->id);
    LoadedCache& cache = loaded_cache();
    if (const CacheEntry* entry = cache.find(key); entry && entry->registration_id == reg->id) {
        entry = cache.touch(key);
        // The entry came from a partial preview. It is served as it is while the full load that
        // will replace it is queued.
        if (!entry->complete && !failed) queue_load(make_request(key, *reg));
        return {entry->texture, reg->id, true};
    }
    cache.erase(key);
    if (reg->source == Source::raw) {
        gfx::TextureHandle texture;
        // Raw images are turned into textures right here, under the lock and without a worker. A
        // failure is remembered, so later lookups do not try again.
        if (!failed) texture = create_raw_replacement(*reg);
        if (texture)
            cache.insert(key, reg->id, texture, true);
        else
            r.failed.insert(reg->id);
        return {texture, reg->id, true};
    }
    gfx::TextureHandle texture;
    // A preview with an unsupported format or bad block alignment is passed over, and the lookup
    // falls through to the full load.
    if (reg->preview && !format_unsupported(reg->preview->format) &&
        check_block_alignment(reg->label, reg->preview->format, reg->preview->width, reg->preview->height)) {
        texture = create_gpu_texture(reg->id, reg->label, *reg->preview);
        // Stored with the preview's own completeness, so an incomplete one keeps asking for the
        // full load in the cache branch above.
        cache.insert(key, reg->id, texture, reg->preview_complete);
        if (reg->preview_complete) return {texture, reg->id, true};
    }
    if (!failed) queue_load(make_request(key, *reg));
    return {texture, reg->id, true};
}

} // namespace

const Registration* pick_registration(std::span<const Registration> list) {
    const Registration* best = nullptr;
    for (const auto& reg : list) {
        // Sequences are unique, so ties cannot remain: priorities 5, 7, 7 with sequences 1, 2, 3
        // select the third.
        if (!best || reg.priority > best->priority ||
            (reg.priority == best->priority && reg.sequence > best->sequence)) {
            best = &reg;
        }
    }
    return best;
}

RegistrationHandle register_file(const TextureKey& key, const std::filesystem::path& path, int32_t priority) {
    Registration reg;
    reg.priority = priority;
    reg.source = Source::file;
    reg.path = path;
    reg.label = fmt::format("TextureReplacement {}", fs::path_to_utf8(path.filename()));
    return add_registration(key, std::move(reg), true);
}

RegistrationHandle register_raw(const RegistryKey& key, const RawImage& image, int32_t priority) {
    // Address zero stands for no address in the lookups, so nothing could ever be found under it.
    if (const auto* address = std::get_if<uint64_t>(&key); address && *address == 0) return {};
    if (!image.data || image.size == 0 || image.width == 0 || image.height == 0 || image.mip_count == 0) return {};
    Registration reg;
    reg.priority = priority;
    reg.source = Source::raw;
    // Copies the pointer, not the texels, so the caller's buffer must stay alive as long as the
    // registration does.
    reg.raw = image;
    reg.label = image.name;
    return add_registration(key, std::move(reg), false);
}

RegistrationHandle register_virtual(const std::string& name, const VirtualReadCallback& callback, int32_t priority) {
    if (callback.function == nullptr) return {};
    // "pack/a/x.dds" is parsed as "x.dds", and a name without a slash is used whole. The full name
    // is kept in the registration.
    const size_t slash = name.rfind('/');
    const std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
    auto key = parse_file_name(file);
    if (!key) return {};
    Registration reg;
    reg.priority = priority;
    reg.source = Source::virtual_read;
    reg.virtual_name = name;
    reg.callback = callback;
    // Shared, because withdrawal still waits on this state after the registration itself has been
    // erased.
    reg.read_state = std::make_shared<VirtualReadState>();
    reg.label = fmt::format("TextureReplacement {}", file);
    return add_registration(*key, std::move(reg), true);
}

void unregister(const RegistrationHandle& handle) { unregister_handles(std::span(&handle, 1)); }

void unregister_handles(std::span<const RegistrationHandle> handles) {
    Registry& r = registry();
    bool removed = false;
    VirtualReadStates kept;
    {
        std::lock_guard guard(r.lock);
        for (const auto& handle : handles) {
            // The compound assignment does not short-circuit, so every handle is processed even
            // after one was removed.
            if (!handle.empty()) removed |= unregister_locked(r, handle, kept);
        }
        if (removed) gx::note_replacements_changed();
    }
    // Waits only after the lock is released: a worker may need that lock in store_preview or
    // settle_result before it can finish.
    wait_virtual_reads(kept);
}

void unregister_all(std::vector<RegistrationHandle>& handles) {
    unregister_handles(handles);
    handles.clear();
}

void unregister_key(const RegistryKey& key) {
    Registry& r = registry();
    bool removed = false;
    VirtualReadStates kept;
    {
        std::lock_guard guard(r.lock);
        auto it = r.entries.find(key);
        if (it != r.entries.end()) {
            // Takes the same steps as unregister_locked for the whole list; the cache holds at
            // most one entry per key, so one erase after the loop is enough.
            for (const auto& reg : it->second) {
                close_virtual_state(reg.read_state, kept);
                remove_queued(reg.id);
                r.failed.erase(reg.id);
                if (is_texture_key(key) && r.key_registrations > 0) --r.key_registrations;
            }
            r.entries.erase(it);
            loaded_cache().erase(key);
            removed = true;
        }
        if (removed) gx::note_replacements_changed();
    }
    wait_virtual_reads(kept);
}

void clear_all() {
    Registry& r = registry();
    VirtualReadStates kept;
    {
        std::lock_guard guard(r.lock);
        for (const auto& [key, list] : r.entries) {
            for (const auto& reg : list) {
                close_virtual_state(reg.read_state, kept);
                remove_queued(reg.id);
            }
        }
        r.entries.clear();
        r.failed.clear();
        r.missing.clear();
        r.key_registrations = 0;
        // Clearing does not call the eviction callback; the notice below tells the GX texture
        // cache instead.
        loaded_cache().clear();
    }
    gx::note_replacements_changed();
    wait_virtual_reads(kept);
}

void shutdown() {
    // Takes the registrations' jobs off the queue before the workers are stopped.
    clear_all();
    stop_workers();
}

void set_dumping(bool on) { g_dumping.store(on); }
bool dumping_enabled() { return g_dumping.load(); }

void set_cache_directory(const std::filesystem::path& folder) {
    std::lock_guard guard(registry().lock);
    registry().cache_directory = folder;
}

// Takes the registry lock, so it must not be called with the lock held. With no cache directory
// set, the result is the relative path "texture_dumps".
std::filesystem::path dump_folder() {
    std::lock_guard guard(registry().lock);
    return registry().cache_directory / "texture_dumps";
}

bool is_active() {
    // Dumping counts as active even with an empty registry, since missing keys still have to be
    // reported.
    if (dumping_enabled()) return true;
    std::lock_guard guard(registry().lock);
    return registry().key_registrations > 0;
}

std::optional<TextureKey> find_candidate_key(const TextureKey& runtime) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    return candidate_locked(r, runtime);
}

Answer resolve_by_address(uint64_t address) {
    if (address == 0) return {};
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    if (!r.entries.contains(RegistryKey(address))) return {};
    return resolve_registered(r, RegistryKey(address));
}

Answer resolve_for_texture(const TextureKey& runtime, const std::function<void()>& dump) {
    Registry& r = registry();
    {
        std::lock_guard guard(r.lock);
        if (r.key_registrations == 0 && !dumping_enabled()) return {};
        if (auto key = candidate_locked(r, runtime)) return resolve_registered(r, RegistryKey(*key));
    }
    // Called after the scope above has released the lock, which log_missing_key takes itself.
    log_missing_key(runtime, dump);
    return {};
}

bool has_replacement(uint64_t address, const TextureKey& runtime) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    if (address != 0 && r.entries.contains(RegistryKey(address))) return true;
    return r.key_registrations > 0 && candidate_locked(r, runtime).has_value();
}

bool store_preview(const RegistryKey& key, uint64_t id, DecodedImage preview, bool complete) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    // Searched by id, not by selection, so an outranked registration keeps its preview for the
    // time it may be selected.
    Registration* reg = find_registration(r, key, id);
    if (!reg) return false;
    reg->preview = std::move(preview);
    reg->preview_complete = complete;
    return true;
}

// True while the selected registration has no texture of its own in the loaded cache. It uses
// find, so asking does not change the recency order.
bool preview_wanted(const RegistryKey& key, uint64_t id) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    const Registration* reg = selected_locked(r, key);
    if (!reg || reg->id != id) return false;
    const CacheEntry* entry = loaded_cache().find(key);
    return !entry || entry->registration_id != id;
}

Settle settle_result(const RegistryKey& key, uint64_t id, bool has_image) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    const Registration* reg = selected_locked(r, key);
    // The registration was withdrawn or outranked while its load ran, so neither its image nor its
    // failure matters now.
    if (!reg || reg->id != id) return Settle::dropped;
    if (!has_image) {
        r.failed.insert(id);
        return Settle::failed;
    }
    return Settle::upload;
}

bool commit_upload(const RegistryKey& key, uint64_t id, gfx::TextureHandle texture) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    // Checked again, because the selection can change between settle_result and the end of the
    // upload.
    const Registration* reg = selected_locked(r, key);
    if (!reg || reg->id != id) return false;
    // Replaces an entry made from a preview and marks it complete, which stops resolve_registered
    // from queueing more loads.
    loaded_cache().insert(key, id, std::move(texture), true);
    r.failed.erase(id);
    return true;
}

std::optional<Registration> selected_registration(const RegistryKey& key) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    auto it = r.entries.find(key);
    if (it == r.entries.end()) return std::nullopt;
    const Registration* reg = pick_registration(it->second);
    if (!reg) return std::nullopt;
    return *reg;
}

bool log_missing_key(const TextureKey& runtime, const std::function<void()>& dump) {
    if (!dumping_enabled()) return false;
    Registry& r = registry();
    std::unique_lock guard(r.lock);
    // The insertion itself decides who reports, so of several threads with the same key one goes
    // on.
    if (!r.missing.insert(runtime).second) return false;
    log_at(modules::texture, VANTOR_LOG_WARNING, "texture_replacement: missing runtime key {}", key_text(runtime));
    size_t omitted = 0, listed = 0;
    for (const auto& [key, list] : r.entries) {
        const auto* k = std::get_if<TextureKey>(&key);
        if (!k || k->format != runtime.format || k->has_palette != runtime.has_palette) continue;
        bool same_hash = k->texture_hash == runtime.texture_hash, same_width = k->width == runtime.width;
        bool same_size = same_width && k->height == runtime.height;
        // For a 256x128 runtime key, a 256x64 key with another hash is listed as "same
        // width/format", and a 512x512 key with the same hash as "same texture hash".
        if (!same_hash && !same_width) continue;
        // With eleven close keys, eight are listed and three are counted for the closing message.
        // The map has no order, so which eight appear is not fixed.
        if (listed == 8) {
            ++omitted;
            continue;
        }
        ++listed;
        const char* reason = same_size   ? (same_hash ? "same texture/dimensions" : "same dimensions")
                             : same_hash ? "same texture hash"
                                         : "same width/format";
        std::string source;
        if (const Registration* reg = pick_registration(list)) {
            if (reg->source == Source::file)
                source = fs::path_to_utf8(reg->path);
            else if (reg->source == Source::virtual_read)
                source = reg->virtual_name;
        }
        log_at(modules::texture, VANTOR_LOG_WARNING, "texture_replacement: candidate ({}) {} path={}", reason,
               key_text(*k), source);
    }
    if (omitted > 0) {
        log_at(modules::texture, VANTOR_LOG_WARNING,
               "texture_replacement: omitted {} additional candidate(s) for missing key {}", omitted,
               key_text(runtime));
    }
    guard.unlock(); // the dump reads the dump folder under the lock
    if (dump) dump();
    return true;
}

size_t texture_key_registrations() {
    std::lock_guard guard(registry().lock);
    return registry().key_registrations;
}

bool in_failed_set(uint64_t id) {
    std::lock_guard guard(registry().lock);
    return registry().failed.contains(id);
}

// Does not check that the registration still exists; a leftover id matches no later registration
// and goes away with clear_all.
void mark_failed(uint64_t id) {
    std::lock_guard guard(registry().lock);
    registry().failed.insert(id);
}

} // namespace vantor::texture
