// The replacement registry: registrations of pack files and raw images under their keys, the
// choice of one registration per key, the wildcard candidate search, and the failed and missing
// sets. One process-wide registry guarded by one lock.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "console/texture/image_files.h"
#include "console/texture/texture_names.h"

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
void unregister(const RegistrationHandle& handle);
void unregister_handles(std::span<const RegistrationHandle> handles);
void unregister_all(std::vector<RegistrationHandle>& handles);
void unregister_key(const RegistryKey& key);
void clear_all();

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
bool in_failed_set(uint64_t id);
void mark_failed(uint64_t id);

} // namespace vantor::texture
