// The GX texture and palette cache: turns each sampled texture map's state into a GPU texture.
// Loaded textures are keyed by a hash of their bytes, texture and palette objects add a fast
// path by id and generation, EFB-copy destinations are bound as they are (through the palette
// on the GPU for colour-index formats), and texture replacement is asked first. Used by the
// thread that runs the command processor; only the two change counters are atomics.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/gx/register_state.h"
#include "console/gfx/texture/texture_objects.h"
#include "console/gfx/texture_ref.h"

namespace vantor::gx {

struct Hash128 {
    uint64_t low = 0, high = 0;
    bool operator==(const Hash128&) const = default;
    template <typename H>
    friend H AbslHashValue(H h, const Hash128& v) {
        return H::combine(std::move(h), v.low, v.high);
    }
};

struct TextureContentKey {
    Hash128 content;
    uint32_t width = 0, height = 0, format = 0, mip_count = 0;
    Hash128 palette;
    uint32_t palette_format = 0;
    uint16_t entry_count = 0;
    bool operator==(const TextureContentKey&) const = default;
    template <typename H>
    friend H AbslHashValue(H h, const TextureContentKey& k) {
        return H::combine(std::move(h), k.content, k.width, k.height, k.format, k.mip_count, k.palette,
                          k.palette_format, k.entry_count);
    }
};

struct TextureCacheStats {
    uint64_t bytes_created = 0, bytes_hashed = 0, object_hits = 0, content_hits = 0, pack_textures = 0;
    uint64_t textures_created = 0, static_evictions = 0, static_cache_bytes = 0, static_cache_entries = 0;
    uint64_t copy_inactive_bytes = 0, copy_inactive_entries = 0, copy_reuses = 0, copies_created = 0;
    uint64_t copy_evictions = 0, copy_active_bytes = 0;
    uint64_t lookup_count = 0, lookup_created = 0, lookup_bytes = 0;
};

// How the cache makes its textures; the default one calls the texture-object operations.
class TextureFactory {
public:
    virtual ~TextureFactory() = default;
    virtual gfx::TextureHandle new_static_texture_2d(uint32_t width, uint32_t height, uint32_t mip_count, uint32_t code,
                                                     gfx::TextureSpan data, bool palette, std::string_view label);
    virtual gfx::TextureHandle new_render_texture_2d(uint32_t width, uint32_t height, uint32_t code,
                                                     std::string_view label);
    virtual gfx::TextureHandle new_resolve_texture_2d(uint32_t width, uint32_t height, uint32_t code,
                                                      std::string_view label);
};
TextureFactory* set_texture_factory(TextureFactory* factory);
TextureFactory& texture_factory();

// Level count of a texture map record (clamped to what its size allows) and its size.
uint32_t record_mip_count(const TextureMap& record);
uint32_t record_width(const TextureMap& record);
uint32_t record_height(const TextureMap& record);
uint32_t record_format(const TextureMap& record);

// Binds every map whose bit is set in `sampled` into RegisterState::bound_textures.
void bind_draw_textures(uint32_t sampled);
uint64_t texture_generation();
void note_replacements_changed();
void note_texture_data_changed();
void release_texture_object(uint32_t id);
void release_palette_object(uint32_t id);
void invalidate_textures_from(uint64_t address);
CopyDestination copy_destination_texture(const CopyKey& key);
void forget_replacement_users(uint64_t identity);
void resolve_textures();
void reset_texture_cache();
void set_static_texture_budget(uint64_t bytes);
void set_copy_texture_budget(uint64_t bytes);
const TextureCacheStats& texture_cache_stats();
// The frame clock (frames since the cache was reset).
uint64_t texture_frame_clock();

} // namespace vantor::gx
