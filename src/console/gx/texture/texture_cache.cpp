/*
 * Finds or makes the texture that each sampled map needs for a draw, and keeps it for later draws.
 * bind_draw_textures chooses between a copy destination, a copy converted through a palette, and
 * static textures with or without a palette. The static paths try the object table, then
 * replacement, then the store keyed by content hash, and create a texture last. One Cache holds
 * all tables; its generation makes bound slots resolve again, and its clock, advanced by
 * resolve_textures, dates entries for the sweep.
 */
#include "console/gx/texture/texture_cache.h"

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>
#include <xxh_x86dispatch.h> // XXH3 through the widest vector unit of the machine

#include <atomic>
#include <vector>

#include "console/gfx/texture/convert.h"
#include "console/gfx/texture/host_formats.h"
#include "console/gx/texture/formats.h"
#include "console/gx/texture/replacement.h"
#include "console/gx/texture/runtime_key.h"
#include "console/gx/texture/texture_codes.h"
#include "console/gx/texture/texture_lru.h"
#include "console/gx/texture/texture_runtime.h"

namespace vantor::gx {
namespace {

constexpr uint64_t kStaticBudget = 134217728; // 128 MiB
constexpr uint64_t kCopyBudget = 67108864;    // 64 MiB
constexpr uint64_t kCopyMaxAge = 32, kCopyAgePeriod = 16;
// Counted in clock ticks, one for each resolve_textures call.
constexpr uint64_t kSweepAge = 600;
constexpr size_t kMemoLimit = 16384;
constexpr uint64_t kLowestAddress = 0x10000;

// Lets a bind find its texture by object id without hashing any memory. The entry counts only
// while the object's generation, and the palette's id and generation, still match.
struct TextureObjectEntry {
    gfx::TextureHandle texture;
    uint32_t generation = 0;
    uint32_t palette_id = 0, palette_generation = 0;
    uint64_t identity = 0;
    uint64_t last_use = 0;
    uint64_t address = 0; // data address the texture was made from
};

// Keyed by the address of the copy's texture, so entries must go when that copy is evicted. The
// size and format are the record's: one copy read under two formats has two conversions.
struct DynamicPaletteKey {
    const gfx::TextureRef* copy = nullptr;
    uint32_t width = 0, height = 0, format = 0;
    bool operator==(const DynamicPaletteKey&) const = default;
    template <typename H>
    friend H AbslHashValue(H h, const DynamicPaletteKey& k) {
        return H::combine(std::move(h), k.copy, k.width, k.height, k.format);
    }
};

struct DynamicPaletteEntry {
    gfx::TextureHandle texture;
    uint32_t copy_sequence = 0, palette_generation = 0;
    // Needed because a new entry's zero sequence and generation could otherwise match real ones
    // and pass for an up-to-date conversion.
    bool converted = false;
    uint64_t last_use = 0;
};

// Holds what was derived from one palette object: its uploaded texture, the conversions of copies
// through it, and the ids of static objects whose colours were taken from it. The texture stays
// empty until palette_texture runs, even if dependents already exist.
struct PaletteObjectEntry {
    gfx::TextureHandle texture; // "Loaded TLUT"
    uint32_t generation = 0;
    absl::flat_hash_map<DynamicPaletteKey, DynamicPaletteEntry> dynamic;
    absl::flat_hash_set<uint32_t> dependents;
    uint64_t last_use = 0;
};

// The replacement hash and palette index range of a base level. Equal bytes give another base
// level under another size, format or level count, so all of them key the memo.
struct MemoKey {
    Hash128 content;
    uint32_t width = 0, height = 0, format = 0, mip_count = 0;
    bool operator==(const MemoKey&) const = default;
    template <typename H>
    friend H AbslHashValue(H h, const MemoKey& k) {
        return H::combine(std::move(h), k.content, k.width, k.height, k.format, k.mip_count);
    }
};

struct MemoEntry {
    uint64_t texture_hash = 0;
    texture::IndexRange range;
};

struct MadeKey {
    TextureContentKey content;
    texture::TextureKey replacement;
    bool replacement_filled = false;
};

void count_static_eviction(const gfx::TextureHandle&);
void on_copy_texture_evicted(const CopyDestination& value);

struct Cache {
    TextureLru<TextureContentKey, gfx::TextureHandle> statics{kStaticBudget, 0, false, 1, count_static_eviction};
    TextureLru<CopyKey, CopyDestination> copies{kCopyBudget, kCopyMaxAge, true, kCopyAgePeriod,
                                                on_copy_texture_evicted};
    absl::flat_hash_map<uint32_t, TextureObjectEntry> objects;
    absl::flat_hash_map<uint32_t, PaletteObjectEntry> palettes;
    // Maps a replacement's identity to the object ids that use it, the reverse of
    // TextureObjectEntry::identity. Both sides must change together.
    absl::flat_hash_map<uint64_t, absl::flat_hash_set<uint32_t>> replacement_users;
    absl::flat_hash_map<MemoKey, MemoEntry> memo;
    uint64_t clock = 0;
    // Kept off 0, so a bound slot whose generation is 0 cannot look current.
    uint64_t generation = 1;
    TextureCacheStats stats;
};

Cache& cache() {
    static Cache c;
    return c;
}

// The two note counters are atomic so that a change can be announced from another thread. The
// tables in Cache take no lock; the counts reach them in update_texture_generation.
std::atomic<uint64_t> g_replacements_changed{0};
std::atomic<uint64_t> g_data_changed{0};

TextureFactory g_default_factory;
TextureFactory* g_factory = &g_default_factory;

void count_static_eviction(const gfx::TextureHandle&) { ++cache().stats.static_evictions; }

// Removes the conversions of this copy from every palette. A texture allocated later could get the
// same address and would otherwise match the old key.
void on_copy_texture_evicted(const CopyDestination& value) {
    Cache& c = cache();
    for (auto& [id, palette] : c.palettes) {
        absl::erase_if(palette.dynamic, [&](const auto& kv) { return kv.first.copy == value.texture.get(); });
    }
    ++c.stats.copy_evictions;
}

void update_gauges() {
    Cache& c = cache();
    c.stats.static_cache_bytes = c.statics.inactive_bytes();
    c.stats.static_cache_entries = c.statics.inactive_count();
    c.stats.copy_inactive_bytes = c.copies.inactive_bytes();
    c.stats.copy_inactive_entries = c.copies.inactive_count();
    c.stats.copy_active_bytes = c.copies.active_bytes();
}

const uint8_t* address_bytes(uint64_t address) { return reinterpret_cast<const uint8_t*>(address); }

Hash128 hash128(const uint8_t* data, uint64_t size) {
    XXH128_hash_t h = XXH3_128bits(data, size);
    return {h.low64, h.high64};
}

// The note does not say which replacement changed, so all object entries go, along with both
// reverse links to them. The content store stays, so unchanged textures can be found again by
// hash.
void refresh_replaced_textures() {
    Cache& c = cache();
    c.objects.clear();
    c.replacement_users.clear();
    for (auto& [id, palette] : c.palettes) palette.dependents.clear();
}

void update_texture_generation() {
    Cache& c = cache();
    // The exchange reads and clears in one step, so a note arriving meanwhile is kept for the next
    // call. With 2 replacement notes and 3 data notes, generation 7 becomes 12.
    uint64_t replacements = g_replacements_changed.exchange(0);
    uint64_t data = g_data_changed.exchange(0);
    if (replacements != 0) refresh_replaced_textures();
    c.generation += replacements + data;
    if (c.generation == 0) c.generation = 1;
}

// Undoes the reverse links of one object; the caller deals with the entry in c.objects. Passing 0
// for palette_id or identity skips that link, which callers need while they walk the very set it
// would change.
void unregister_texture_object(uint32_t id, uint32_t palette_id, uint64_t identity) {
    Cache& c = cache();
    // A palette left without dependents keeps its entry (and its set's room) for the next object
    // bound with it; the sweep drops it once unused.
    if (palette_id != 0) {
        if (auto it = c.palettes.find(palette_id); it != c.palettes.end()) it->second.dependents.erase(id);
    }
    if (identity != 0) {
        if (auto it = c.replacement_users.find(identity); it != c.replacement_users.end()) {
            it->second.erase(id);
            if (it->second.empty()) c.replacement_users.erase(it);
        }
    }
}

void register_texture_object(const TextureMap& r, const gfx::TextureHandle& texture, uint32_t palette_id,
                             uint32_t palette_generation, uint64_t identity) {
    if (r.object_id == 0) return; // nothing to find it by again
    Cache& c = cache();
    auto [it, inserted] = c.objects.try_emplace(r.object_id);
    TextureObjectEntry& e = it->second;
    // Links to the former palette or replacement must go before the new ones are written, or
    // releasing the old palette would later drop an object that no longer uses it. This leaves
    // c.objects untouched, so e remains valid.
    if (!inserted && (e.palette_id != palette_id || e.identity != identity)) {
        unregister_texture_object(r.object_id, e.palette_id, e.identity);
    }
    e.texture = texture;
    e.generation = r.generation;
    e.palette_id = palette_id;
    e.palette_generation = palette_generation;
    e.identity = identity;
    e.last_use = c.clock;
    e.address = r.data;
    if (palette_id != 0) {
        // May create a palette entry that has dependents but no texture yet.
        PaletteObjectEntry& p = c.palettes[palette_id];
        p.dependents.insert(r.object_id);
        p.last_use = c.clock;
    }
    if (identity != 0) c.replacement_users[identity].insert(r.object_id);
}

// Removes a texture object from the table and from its palette's dependents and replacement users.
void drop_texture_object(uint32_t id) {
    Cache& c = cache();
    // Extracting first takes the entry out of the table while the node keeps its palette id and
    // identity readable for the unlinking.
    auto node = c.objects.extract(id);
    if (!node.empty()) unregister_texture_object(id, node.mapped().palette_id, node.mapped().identity);
}

// Hashes all levels, and the whole palette if there is one, into the content key. The replacement
// key is narrower: the base level and the palette range it uses. The record's memory must be
// readable for the full source size.
MadeKey make_texture_key(const TextureMap& r, const Palette* slot, bool with_replacement) {
    Cache& c = cache();
    MadeKey out;
    uint32_t code = record_format(r), w = record_width(r), h = record_height(r), n = record_mip_count(r);
    uint64_t size = texture_source_size(code, w, h, n);
    const uint8_t* data = address_bytes(r.data);
    out.content.content = hash128(data, size);
    out.content.width = w;
    out.content.height = h;
    out.content.format = code;
    out.content.mip_count = n;
    c.stats.bytes_hashed += size;
    MemoEntry memo;
    if (with_replacement) {
        const uint64_t level0 = base_level_size(code, w, h);
        // The content hash stands for the base level only where it covers it (not for a copy
        // format, which has no source size).
        const bool memoized = level0 <= size;
        const MemoKey memo_key{out.content.content, w, h, code, n};
        auto it = memoized ? c.memo.find(memo_key) : c.memo.end();
        if (it != c.memo.end()) {
            memo = it->second;
        } else {
            const std::span<const uint8_t> base(data, level0);
            memo.texture_hash = level0 == 0 ? 0 : texture::texture_hash(base);
            memo.range = texture::palette_index_range(code, base);
            if (memoized) {
                // The memo holds nothing that cannot be computed again, so a full one is simply
                // emptied.
                if (c.memo.size() >= kMemoLimit) c.memo.clear();
                c.memo.emplace(memo_key, memo);
            }
        }
        // The palette hash starts at 0 and is filled in below once the palette is known.
        out.replacement = {memo.texture_hash, 0, w, h, code, is_color_index(code)};
        out.replacement_filled = true;
    }
    if (slot != nullptr) {
        uint64_t palette_bytes = palette_source_size(slot->entry_count);
        const uint8_t* palette = address_bytes(slot->data);
        out.content.palette = hash128(palette, palette_bytes);
        out.content.palette_format = slot->format;
        out.content.entry_count = slot->entry_count;
        c.stats.bytes_hashed += palette_bytes;
        if (with_replacement) {
            // The range comes from the memo where possible, so a changed palette does not cause
            // the texels to be scanned again. An empty range or a palette that is too short gives
            // 0.
            out.replacement.palette_hash =
                texture::palette_range_hash(memo.range, {palette, palette_bytes}).value_or(0);
        }
    }
    return out;
}

void cache_static(const TextureContentKey& key, const gfx::TextureHandle& texture) {
    Cache& c = cache();
    uint64_t bytes = gfx::texture_upload_size(texture->format, texture->width, texture->height, texture->mip_count);
    // Counted before the size test, so the figures include textures that are not stored.
    ++c.stats.textures_created;
    c.stats.bytes_created += bytes;
    if (bytes == 0 || bytes > c.statics.budget()) return; // used, not cached
    c.statics.insert(key, texture, bytes, false);
    c.statics.trim();
}

// Steps shared by plain and palette textures: replacement first, then the content key.
struct Resolution {
    gfx::TextureHandle texture;
    uint64_t identity = 0;
    MadeKey key;
    bool key_made = false;
};

// Tries the cheapest source first: find_loaded needs no hash, while resolve_for_texture needs the
// full key. When the returned texture is empty the key has been made, and callers rely on that to
// store what they create.
Resolution resolve_through_replacement_and_cache(const TextureMap& r, const Palette* slot) {
    Cache& c = cache();
    Resolution out;
    texture::Answer answer = texture::replacement().find_loaded(r);
    if (!answer.found && texture::replacement().is_active()) {
        out.key = make_texture_key(r, slot, true);
        out.key_made = true;
        answer = texture::replacement().resolve_for_texture(r, out.key.replacement);
    }
    if (answer.found) {
        // The identity is kept even if the handle is still empty. The console texture then serves
        // for now, and forget_replacement_users can find the object by that identity later.
        out.identity = answer.identity;
        out.texture = answer.handle;
        if (out.texture) ++c.stats.pack_textures;
    }
    if (!out.texture) {
        if (!out.key_made) {
            out.key = make_texture_key(r, slot, false);
            out.key_made = true;
        }
        if (auto* hit = c.statics.lookup(out.key.content)) {
            ++c.stats.content_hits;
            out.texture = hit->value;
        }
    }
    return out;
}

// An object hit skips hashing altogether, so rewritten memory is noticed only through a new
// generation or a dropped entry. The palette_id test keeps out a texture that was made through a
// palette object under the same id.
gfx::TextureHandle resolve_static_texture(const TextureMap& r) {
    Cache& c = cache();
    if (r.object_id != 0) {
        auto it = c.objects.find(r.object_id);
        if (it != c.objects.end() && it->second.texture && it->second.generation == r.generation &&
            it->second.palette_id == 0) {
            it->second.last_use = c.clock;
            ++c.stats.object_hits;
            return it->second.texture;
        }
    }
    uint32_t w = record_width(r), h = record_height(r), code = record_format(r);
    if (w == 0 || h == 0) return nullptr; // no size known: nothing to read
    Resolution res = resolve_through_replacement_and_cache(r, nullptr);
    if (!res.texture) {
        uint32_t n = record_mip_count(r);
        uint64_t size = texture_source_size(code, w, h, n);
        res.texture = texture_factory().new_static_texture_2d(
            w, h, n, code, {address_bytes(r.data), static_cast<uint32_t>(size)}, false, "GX Static Texture");
        cache_static(res.key.content, res.texture);
    }
    // Flag 0x80 is what release_texture_object sets: the map may still be drawn, but its id must
    // not enter the table again.
    if (!(r.flags & 0x80)) register_texture_object(r, res.texture, 0, 0, res.identity);
    return res.texture;
}

// Static texels and palette are merged into plain RGBA8 data on the CPU, so the result depends on
// both. An object hit therefore needs the palette's id and generation to match as well as the
// object's.
gfx::TextureHandle resolve_static_palette_texture(const TextureMap& r, const Palette& slot) {
    Cache& c = cache();
    if (r.object_id != 0) {
        auto it = c.objects.find(r.object_id);
        if (it != c.objects.end() && it->second.texture && it->second.generation == r.generation &&
            it->second.palette_id == slot.object_id && it->second.palette_generation == slot.generation) {
            it->second.last_use = c.clock;
            if (auto p = c.palettes.find(slot.object_id); p != c.palettes.end()) p->second.last_use = c.clock;
            ++c.stats.object_hits;
            return it->second.texture;
        }
    }
    uint32_t w = record_width(r), h = record_height(r), code = record_format(r);
    if (w == 0 || h == 0) return nullptr;
    Resolution res = resolve_through_replacement_and_cache(r, &slot);
    if (!res.texture) {
        uint32_t n = record_mip_count(r);
        uint64_t size = texture_source_size(code, w, h, n);
        gfx::ConvertedTexture converted =
            gfx::convert_indexed_texture(code, w, h, n, {address_bytes(r.data), size}, slot.format, slot.entry_count,
                                         {address_bytes(slot.data), palette_source_size(slot.entry_count)});
        // A failed conversion leaves nothing in the store or the object table.
        if (converted.data.empty()) return nullptr;
        res.texture = texture_factory().new_static_texture_2d(
            w, h, converted.mipCount, GX_TF_RGBA8_PC,
            {converted.data.data(), static_cast<uint32_t>(converted.data.size())}, false, "GX Static Palette Texture");
        // sampler_descriptor reads this and leaves anisotropy off for such textures.
        res.texture->has_arbitrary_mips = converted.hasArbitraryMips;
        cache_static(res.key.content, res.texture);
    }
    // The entry would link both ids, so a release of either one prevents it.
    if (!(r.flags & 0x80) && !(slot.flags & 0x80)) {
        register_texture_object(r, res.texture, slot.object_id, slot.generation, res.identity);
    }
    return res.texture;
}

// Returns the palette as a texture one texel high, reusing it while the generation matches. A
// palette with object id 0 is uploaded anew at each call. On a new generation, the conversions and
// static objects made from the old colours are dropped before the upload.
gfx::TextureHandle palette_texture(const Palette& slot) {
    Cache& c = cache();
    PaletteObjectEntry* entry = nullptr;
    if (slot.object_id != 0) {
        entry = &c.palettes[slot.object_id];
        entry->last_use = c.clock;
        // The texture test matters because an entry can exist without one, after
        // register_texture_object or release_palette_object.
        if (entry->texture && entry->generation == slot.generation) return entry->texture;
        entry->dynamic.clear();
        // The ids are copied out because drop_texture_object erases from the dependents set as it
        // goes.
        std::vector<uint32_t> dependents(entry->dependents.begin(), entry->dependents.end());
        entry->dependents.clear();
        for (uint32_t id : dependents) drop_texture_object(id);
        entry = &c.palettes[slot.object_id]; // dropping may have rehashed the table
    }
    gfx::TextureHandle texture = texture_factory().new_static_texture_2d(
        slot.entry_count, 1, 1, gfx::tlut_texture_format(slot.format),
        {address_bytes(slot.data), static_cast<uint32_t>(palette_source_size(slot.entry_count))}, true, "Loaded TLUT");
    if (entry != nullptr) {
        entry->texture = texture;
        entry->generation = slot.generation;
        entry->last_use = c.clock;
    }
    return texture;
}

DynamicPaletteKey dynamic_palette_key(const TextureMap& r, const CopyDestination& copy) {
    return {copy.texture.get(), record_width(r), record_height(r), record_format(r)};
}

gfx::TextureHandle resolve_dynamic_palette_texture(const TextureMap& r, const CopyDestination& copy,
                                                   const Palette& slot) {
    if (!copy.texture) return nullptr;
    Cache& c = cache();
    // Must come before the reference to the entry is taken, since it can insert into c.palettes
    // and move its elements.
    gfx::TextureHandle palette = palette_texture(slot);
    PaletteObjectEntry& entry = c.palettes[slot.object_id];
    entry.last_use = c.clock;
    DynamicPaletteEntry& dynamic = entry.dynamic[dynamic_palette_key(r, copy)];
    dynamic.last_use = c.clock;
    if (!dynamic.texture) {
        // Sized from the copy, not from the record, so the conversion covers the copy's own
        // texels.
        dynamic.texture = texture_factory().new_render_texture_2d(copy.texture->width, copy.texture->height,
                                                                  GX_TF_RGBA8, "GX Dynamic Palette Texture");
    }
    // copy_destination_texture raises the sequence for each copy, so this converts again only
    // after a new copy or a new palette generation. Repeated draws in between share the result.
    if (!dynamic.converted || dynamic.copy_sequence != copy.sequence || dynamic.palette_generation != slot.generation) {
        uint8_t kind = record_format(r) == GX_TF_C4 ? 2 : 1;
        texture_runtime().push_palette_conversion({kind, copy.texture, dynamic.texture, palette});
        dynamic.copy_sequence = copy.sequence;
        dynamic.palette_generation = slot.generation;
        dynamic.converted = true;
    }
    return dynamic.texture;
}

// A slot that skips resolution must still mark its entries as used, or the sweep would drop them
// once they reach the age limit. Look-ups here use find, so nothing is created.
void touch_bound_texture(const TextureMap& r) {
    Cache& c = cache();
    RegisterState& s = register_state();
    if (auto it = c.objects.find(r.object_id); it != c.objects.end()) {
        it->second.last_use = c.clock;
        if (auto p = c.palettes.find(it->second.palette_id); p != c.palettes.end()) p->second.last_use = c.clock;
    }
    if (!is_color_index(record_format(r)) || r.tlut >= s.tluts.size()) return;
    auto copy = s.copy_textures.find(r.data);
    if (copy == s.copy_textures.end()) return;
    if (auto p = c.palettes.find(s.tluts[r.tlut].object_id); p != c.palettes.end()) {
        p->second.last_use = c.clock;
        if (auto d = p->second.dynamic.find(dynamic_palette_key(r, copy->second)); d != p->second.dynamic.end()) {
            d->second.last_use = c.clock;
        }
    }
}

void sweep_texture_objects() {
    Cache& c = cache();
    // The first test keeps the unsigned subtraction from wrapping. An entry last used at 100
    // survives clock 700 and is stale at 701.
    auto stale = [&](uint64_t last_use) { return last_use < c.clock && c.clock - last_use > kSweepAge; };
    std::vector<uint32_t> old_objects;
    for (const auto& [id, e] : c.objects) {
        if (stale(e.last_use)) old_objects.push_back(id);
    }
    // Ids were gathered first because dropping changes the table being walked. Objects go before
    // palettes, so a palette that loses its last dependent here can be removed in the same sweep.
    for (uint32_t id : old_objects) drop_texture_object(id);
    for (auto it = c.palettes.begin(); it != c.palettes.end();) {
        PaletteObjectEntry& p = it->second;
        absl::erase_if(p.dynamic, [&](const auto& kv) { return stale(kv.second.last_use); });
        if (stale(p.last_use) && p.dependents.empty() && p.dynamic.empty()) {
            // The erase returns no iterator, so the step forward has to happen before the element
            // is gone.
            c.palettes.erase(it++);
        } else {
            ++it;
        }
    }
}

} // namespace

gfx::TextureHandle TextureFactory::new_static_texture_2d(uint32_t width, uint32_t height, uint32_t mip_count,
                                                         uint32_t code, gfx::TextureSpan data, bool palette,
                                                         std::string_view label) {
    return gfx::new_static_texture_2d(width, height, mip_count, code, data, palette, label);
}
gfx::TextureHandle TextureFactory::new_render_texture_2d(uint32_t width, uint32_t height, uint32_t code,
                                                         std::string_view label) {
    return gfx::new_render_texture_2d(width, height, code, label);
}
gfx::TextureHandle TextureFactory::new_resolve_texture_2d(uint32_t width, uint32_t height, uint32_t code,
                                                          std::string_view label) {
    return gfx::new_resolve_texture_2d(width, height, code, label);
}

// Null selects the default factory, and null is returned when the default was in place, so the
// result can be passed back to restore it. The pointer is not owned here: the factory must stay
// alive while installed.
TextureFactory* set_texture_factory(TextureFactory* factory) {
    TextureFactory* previous = g_factory == &g_default_factory ? nullptr : g_factory;
    g_factory = factory != nullptr ? factory : &g_default_factory;
    return previous;
}
TextureFactory& texture_factory() { return *g_factory; }

// A format of all ones means it was not given, and bits 20 to 23 of image0 supply it.
uint32_t record_format(const TextureMap& r) { return r.format == 0xFFFFFFFF ? (r.image0 >> 20) & 0xF : r.format; }
uint32_t record_width(const TextureMap& r) {
    if (r.width != 0) return r.width;
    // The register holds the size minus one: 0x27F gives 640. An image0 of all ones counts as
    // unset and gives 0, on which the static resolvers return no texture.
    return r.image0 == 0xFFFFFFFF ? 0 : (r.image0 & 0x3FF) + 1;
}
uint32_t record_height(const TextureMap& r) {
    if (r.height != 0) return r.height;
    return r.image0 == 0xFFFFFFFF ? 0 : ((r.image0 >> 10) & 0x3FF) + 1;
}
uint32_t record_mip_count(const TextureMap& r) {
    // Without flag bit 0 there is one level. Otherwise bits 8 to 15 of mode1 hold the highest LOD
    // in sixteenths: 0x40 gives 64 / 16 + 1 = 5 levels, before clamping to the size.
    uint32_t n = (r.flags & 1) ? ((r.mode1 >> 8) & 0xFF) / 16 + 1 : 1;
    return clamp_mip_count(record_width(r), record_height(r), n);
}

// Resolves the maps whose bits are set in sampled and leaves other slots as they were. Pending
// change notes are taken in first, so the generation test below sees them.
void bind_draw_textures(uint32_t sampled) {
    update_texture_generation();
    Cache& c = cache();
    RegisterState& s = register_state();
    for (uint32_t map = 0; map < 8; ++map) {
        if (!(sampled & (1u << map))) continue;
        TextureMap r = s.texture_maps[map];
        BoundTexture& bound = s.bound_textures[map];
        // A slot is current if neither the cache nor the object has moved on. Object id 0
        // identifies nothing and is resolved at each draw.
        if (bound.generation == c.generation && r.object_id != 0 && r.object_id == bound.record.object_id &&
            r.generation == bound.record.generation) {
            touch_bound_texture(r);
            continue;
        }
        gfx::TextureHandle result;
        // An address that was a copy target is sampled from the copy's texture, and its memory is
        // not read.
        auto copy = s.copy_textures.find(r.data);
        const CopyDestination* destination = copy == s.copy_textures.end() ? nullptr : &copy->second;
        uint32_t format = record_format(r);
        if (is_color_index(format)) {
            if (r.tlut < s.tluts.size() && s.tluts[r.tlut].data != 0) {
                const Palette& slot = s.tluts[r.tlut];
                if (destination != nullptr) {
                    result = resolve_dynamic_palette_texture(r, *destination, slot);
                } else if (r.data >= kLowestAddress) {
                    result = resolve_static_palette_texture(r, slot);
                }
            }
        } else if (destination != nullptr) {
            result = destination->texture;
        } else if (r.data >= kLowestAddress) {
            result = resolve_static_texture(r);
        }
        // An empty result is stored too, so a map with an object id that failed is not tried again
        // until the generation or the object changes.
        bound.texture = result;
        bound.record = r;
        // The stored record carries the format of the texture actually bound, which may differ
        // from the console's. Code that needs the original format must use the map's own record,
        // as touch_bound_texture does.
        bound.record.format = !result                   ? GX_TF_RGBA8
                              : result->gx_format == -1 ? GX_TF_RGBA8_PC
                                                        : static_cast<uint32_t>(result->gx_format);
        bound.generation = c.generation;
    }
}

uint64_t texture_generation() {
    update_texture_generation();
    return cache().generation;
}

void note_replacements_changed() { g_replacements_changed.fetch_add(1); }
void note_texture_data_changed() { g_data_changed.fetch_add(1); }

void release_texture_object(uint32_t id) {
    drop_texture_object(id);
    for (TextureMap& m : register_state().texture_maps) {
        // Without the flag, a map still holding the released id would put it back into the table
        // at its next resolve.
        if (m.object_id == id) m.flags |= 0x80;
    }
    // Ids are taken again: a later object under this id and generation is other data.
    for (BoundTexture& b : register_state().bound_textures) {
        if (b.record.object_id == id) b.record.object_id = 0;
    }
}

void release_palette_object(uint32_t id) {
    Cache& c = cache();
    // The entry is emptied, not removed: ids are handed out again (the display-list layer releases
    // its palettes at every frame's end) and the set keeps its room. Unused, the sweep drops it.
    if (auto it = c.palettes.find(id); it != c.palettes.end()) {
        PaletteObjectEntry& p = it->second;
        for (uint32_t dependent : p.dependents) {
            auto object = c.objects.extract(dependent);
            // Passes 0 for the palette because its dependents set is being walked here and is
            // cleared afterwards.
            if (!object.empty()) unregister_texture_object(dependent, 0, object.mapped().identity);
        }
        p.dependents.clear();
        p.dynamic.clear();
        p.texture = nullptr;
        p.generation = 0;
    }
    for (Palette& p : register_state().tluts) {
        if (p.object_id == id) p.flags |= 0x80;
    }
    // Moves the generation, so slots bound with the old colours are resolved again.
    note_texture_data_changed();
}

// Memory at this address now counts again in place of any copy made to it. The match is on the
// exact start address, so a texture that merely overlaps it is not affected.
void invalidate_textures_from(uint64_t address) {
    Cache& c = cache();
    register_state().copy_textures.erase(address);
    c.copies.evict_if([&](const CopyKey& key) { return key.address == address; });
    // Texture objects made from this memory are read again at their next use, even under the
    // same id and generation: the game rewrote the bytes in place.
    std::vector<uint32_t> stale;
    for (const auto& [id, e] : c.objects) {
        if (e.address == address) stale.push_back(id);
    }
    for (uint32_t id : stale) drop_texture_object(id);
    update_gauges();
    // Bound slots would otherwise pass the id and generation test and keep the old texture.
    note_texture_data_changed();
}

// Gives the texture that a copy to this address should fill, reusing one with an equal key. Each
// address has one current destination, while the LRU may hold further textures for it under other
// sizes or formats.
CopyDestination copy_destination_texture(const CopyKey& key) {
    Cache& c = cache();
    auto* cached = c.copies.lookup(key);
    if (cached != nullptr) c.copies.activate(cached);
    CopyDestination& destination = register_state().copy_textures[key.address];
    if (!destination.texture) destination.key.address = key.address;
    // The address changes to another size or format, so the texture it used before is made
    // inactive and no longer counts as in use.
    if (destination.texture && !(destination.key == key)) {
        if (auto* previous = c.copies.find(destination.key); previous != nullptr && previous->active) {
            c.copies.deactivate(destination.key);
        }
    }
    if (key.width == 0 || key.height == 0) {
        destination = CopyDestination{};
        destination.key = key;
        return destination; // nothing to copy into
    }
    if (cached == nullptr) {
        gfx::TextureHandle texture =
            texture_runtime().has_copy_pipeline(key.format)
                ? texture_factory().new_render_texture_2d(key.width, key.height, key.format, "Copy Conv Texture")
                : texture_factory().new_resolve_texture_2d(key.width, key.height, GX_TF_RGBA8, "Resolved Texture");
        uint64_t bytes = gfx::texture_upload_size(texture->format, key.width, key.height, 1);
        cached = c.copies.insert(key, CopyDestination{texture, 0, key, 0, 0, 0}, bytes, true);
        ++c.stats.copies_created;
    } else {
        ++c.stats.copy_reuses;
    }
    // Tells resolve_dynamic_palette_texture that the contents change although the texture may be
    // the same one. A new texture starts at 0 and so leaves here with 1.
    ++cached->value.sequence;
    destination.texture = cached->value.texture;
    destination.sequence = cached->value.sequence;
    destination.key = key;
    destination.width = cached->value.width;
    destination.height = cached->value.height;
    destination.pixel_format = cached->value.pixel_format;
    update_gauges();
    // Slots sampling this address must resolve again to pick up the destination.
    note_texture_data_changed();
    return destination;
}

void forget_replacement_users(uint64_t identity) {
    Cache& c = cache();
    // The id set is taken out of the table first and identity 0 is passed below, so the unlinking
    // does not touch the set being walked. The generation stays as it is: slots already bound keep
    // their texture until it next moves.
    auto node = c.replacement_users.extract(identity);
    if (node.empty()) return;
    for (uint32_t id : node.mapped()) {
        auto object = c.objects.extract(id);
        if (!object.empty()) unregister_texture_object(id, object.mapped().palette_id, 0);
    }
}

// Ends one statistics period and starts the next, so counters must be read before this call. The
// clock moves before the sweep, which measures age against it.
void resolve_textures() {
    Cache& c = cache();
    texture::LookupResult lookup = texture::replacement().lookup();
    c.stats = TextureCacheStats{};
    c.stats.lookup_count = lookup.count;
    c.stats.lookup_created = lookup.created;
    c.stats.lookup_bytes = lookup.bytes;
    ++c.clock;
    update_texture_generation();
    sweep_texture_objects();
    c.copies.expire();
    c.statics.expire();
    // Comes last because the statistics were zeroed above and the expiry changes the amounts held.
    update_gauges();
}

// Also returns both budgets to their constants, undoing earlier set_ calls; the installed texture
// factory is kept.
void reset_texture_cache() {
    Cache& c = cache();
    register_state().copy_textures.clear();
    c.copies.clear();
    c.copies.set_budget(kCopyBudget);
    c.objects.clear();
    c.palettes.clear();
    c.replacement_users.clear();
    c.statics.clear();
    c.memo.clear();
    c.statics.set_budget(kStaticBudget);
    c.clock = 0;
    c.generation = 1;
    g_replacements_changed = 0;
    g_data_changed = 0;
    c.stats = TextureCacheStats{};
}

void set_static_texture_budget(uint64_t bytes) {
    cache().statics.set_budget(bytes);
    update_gauges();
}
void set_copy_texture_budget(uint64_t bytes) {
    cache().copies.set_budget(bytes);
    update_gauges();
}
// Refers to the live counters, which change with later calls; copy them to keep a frame's figures.
const TextureCacheStats& texture_cache_stats() { return cache().stats; }
uint64_t texture_frame_clock() { return cache().clock; }

} // namespace vantor::gx
