// The replacement registry: registrations of pack files and raw images under their keys, the
// choice of one registration per key, the wildcard candidate search, and the failed and missing
// sets. One process-wide registry guarded by one lock.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "console/texture/image_files.h"
#include "console/texture/texture_names.h"
#include "console/texture/virtual_reads.h"

namespace vantor::texture {

enum class Source : int32_t { raw = 0, file = 1, virtual_read = 2 };

struct RawImage {
    const uint8_t* data = nullptr;
    uint64_t size = 0;
    uint32_t width = 0, height = 0, mip_count = 0, format = 0;
    std::string name;
};

struct Registration {
    uint64_t id = 0;
    int32_t priority = 0;
    uint64_t sequence = 0;
    Source source = Source::file;
    RawImage raw;
    std::string label;
    std::filesystem::path path;
    std::string virtual_name;
    VirtualReadCallback callback;
    std::shared_ptr<VirtualReadState> read_state;
    std::optional<DecodedImage> preview;
    bool preview_complete = false;
};

struct RegistrationHandle {
    uint64_t id = 0;
    RegistryKey key;
    bool empty() const { return id == 0; }
};

// The highest priority, then the latest registration; null for an empty list.
const Registration* pick_registration(std::span<const Registration> list);

RegistrationHandle register_file(const TextureKey& key, const std::filesystem::path& path, int32_t priority);
RegistrationHandle register_raw(const RegistryKey& key, const RawImage& image, int32_t priority);
// `name` is parsed as a pack file name after its last slash.
RegistrationHandle register_virtual(const std::string& name, const VirtualReadCallback& callback, int32_t priority);
void unregister(const RegistrationHandle& handle);
void unregister_handles(std::span<const RegistrationHandle> handles);
void unregister_all(std::vector<RegistrationHandle>& handles);
void unregister_key(const RegistryKey& key);
void clear_all();
// Empties the registry and stops the workers; registering afterwards starts them again.
void shutdown();

// Dumping of textures without replacement, and the layer's cache folder that holds the dumps.
void set_dumping(bool on);
bool dumping_enabled();
void set_cache_directory(const std::filesystem::path& folder);
std::filesystem::path dump_folder();

bool is_active();
// The first registered key among the runtime key, its any-palette form (palette textures only)
// and its any-texture form.
std::optional<TextureKey> find_candidate_key(const TextureKey& runtime);
// The selected registration of a key, copied; none when nothing is registered under it.
std::optional<Registration> selected_registration(const RegistryKey& key);
size_t texture_key_registrations();
// With dumping on, reports a runtime key without replacement once: the warning, up to eight
// registered keys that come close, then `dump`. False when the key was reported before.
bool log_missing_key(const TextureKey& runtime, const std::function<void()>& dump);
// What the GX texture cache asks while it creates a texture. `dump` runs for a key reported
// missing the first time (dumping on).
Answer resolve_by_address(uint64_t address);
Answer resolve_for_texture(const TextureKey& runtime, const std::function<void()>& dump = nullptr);
// Whether a replacement exists under the address or for the runtime key; loads nothing.
bool has_replacement(uint64_t address, const TextureKey& runtime);

// The workers' side: a preview stored in a registration that still exists; whether a stored
// preview should make the GX texture cache ask again; what to do with a finished full load; and
// the upload of its texture into the loaded cache while the registration is still selected.
bool store_preview(const RegistryKey& key, uint64_t id, DecodedImage preview, bool complete);
bool preview_wanted(const RegistryKey& key, uint64_t id);
enum class Settle { dropped, failed, upload };
Settle settle_result(const RegistryKey& key, uint64_t id, bool has_image);
bool commit_upload(const RegistryKey& key, uint64_t id, gfx::TextureHandle texture);

bool in_failed_set(uint64_t id);
void mark_failed(uint64_t id);

} // namespace vantor::texture
