// Palette loads: entries staged per frame in GX byte order and RGB5A3 form, one GX palette
// object per 16-entry group.
#include <cstring>

#include <xxhash.h>

#include "console/gx/gx.h"
#include "static/libbrakon/gfxemu/textures.h"

namespace {

constexpr uint32_t kGxRgb5a3 = 2;

alignas(32) uint8_t g_staging[kGfxPaletteStagingSize];

// Each slot a load covers records the address of its own group (a split palette puts 16
// entries, 32 bytes, in each slot) with the whole load's count and hash, so a later load
// into any of those slots makes the next reload of the whole palette convert again.
bool already_loaded(const GfxEmuState* s, int first, uint32_t slots, uintptr_t source, uint32_t count, uint64_t hash) {
    const GfxEmuTextureState& t = s->texture;
    for (uint32_t g = 0; g < slots; ++g) {
        const int slot = first + static_cast<int>(g);
        if (t.palette_source[slot] != source + 32 * g || t.palette_count[slot] != count || t.palette_hash[slot] != hash)
            return false;
    }
    return true;
}

void record(GfxEmuState* s, int first, uint32_t slots, uintptr_t source, uint32_t count, uint64_t hash) {
    GfxEmuTextureState& t = s->texture;
    for (uint32_t g = 0; g < slots; ++g) {
        const int slot = first + static_cast<int>(g);
        t.palette_source[slot] = source + 32 * g;
        t.palette_count[slot] = count;
        t.palette_hash[slot] = hash;
    }
}

// The entries in GX byte order (the staging copy is big-endian as GX reads it); a converted
// palette also turns each 5-5-5-1 entry into RGB5A3.
uint8_t* stage(GfxEmuState* s, const uint8_t* source, uint32_t count, uint32_t padded, bool convert) {
    uint8_t* out = gfxemu_palette_staging_take(padded * 2u);
    if (out == nullptr) {
        gfxemu_error(s);
        return nullptr;
    }
    std::memset(out, 0, padded * 2u);
    for (uint32_t i = 0; i < count; ++i) {
        // Native palettes hold host-order words; the others big-endian 5-5-5-1 entries.
        uint16_t v;
        if (convert) {
            v = vantor::gx::rgba5551_to_rgb5a3(static_cast<uint16_t>(source[2 * i] << 8 | source[2 * i + 1]));
        } else {
            std::memcpy(&v, source + 2 * i, 2);
        }
        out[2 * i] = static_cast<uint8_t>(v >> 8);
        out[2 * i + 1] = static_cast<uint8_t>(v);
    }
    return out;
}

void load_slot(GfxEmuState* s, int slot, const void* data, uint32_t count) {
    GXPaletteObject& p = s->texture.palettes[slot];
    // A reload replaces the slot's object: the old one is released, so its id is taken again.
    gx_release_palette_object(&p);
    gx_init_palette_object(&p, data, kGxRgb5a3, static_cast<uint16_t>(count));
    gx_load_palette_object(&p, static_cast<uint32_t>(slot));
}

} // namespace

size_t gfxemu_palette_staging_used = 0;

uint8_t* gfxemu_palette_staging_take(size_t bytes) {
    bytes = (bytes + 31) / 32 * 32;
    if (bytes > kGfxPaletteStagingSize - gfxemu_palette_staging_used) return nullptr;
    uint8_t* out = g_staging + gfxemu_palette_staging_used;
    gfxemu_palette_staging_used += bytes;
    return out;
}

void gfxemu_reset_palette_staging() { gfxemu_palette_staging_used = 0; }

void gfxemu_cmd_load_palette(GfxEmuState* s) {
    GfxEmuTextureState& t = s->texture;
    const uint32_t w0 = s->cmd.w0, w1 = s->cmd.w1;
    if (((w0 >> 22) & 3) == 2) {
        const uintptr_t source = gfxemu_command_address(s);
        if (source == 0) return;
        const int slot = static_cast<int>((w0 >> 16) & 15);
        uint32_t count = w0 & 0x3FFF;
        if (count > kGfxPaletteMaxEntries) count = kGfxPaletteMaxEntries;
        if (!gfxemu_read_fits(s, GfxEmuRead::palette, source, 0, count * 2u)) return;
        const uint64_t hash = XXH3_64bits(reinterpret_cast<const void*>(source), count * 2u);
        if (already_loaded(s, slot, 1, source, count, hash)) return;
        const uint8_t* data = stage(s, reinterpret_cast<const uint8_t*>(source), count, count, false);
        if (data == nullptr) return;
        record(s, slot, 1, source, count, hash);
        load_slot(s, slot, data, count);
        return;
    }
    const int tile = static_cast<int>((w1 >> 24) & 7);
    const int first = static_cast<int>(((t.tiles[tile].w0 & 0x1FF) >> 4) & 15);
    const uint32_t count = ((w1 >> 14) & 0x3FF) + 1;
    const uintptr_t source = t.image_address;
    if (source == 0) {
        gfxemu_error(s);
        return;
    }
    if (!gfxemu_image_loadable(s, "a palette")) return;
    if (!gfxemu_read_fits(s, GfxEmuRead::palette, source, 0, count * 2u)) return;
    const uint64_t hash = XXH3_64bits(reinterpret_cast<const void*>(source), count * 2u);
    // Whole groups of 16 from the first slot; groups that would pass slot 15 are dropped.
    uint32_t groups = (count + 15) / 16;
    const bool past_last = first + static_cast<int>(groups) > 16;
    if (past_last) groups = static_cast<uint32_t>(16 - first);
    if (already_loaded(s, first, groups, source, count, hash)) return;
    if (past_last) gfxemu_error(s);
    const bool native = (t.image_w0 & (1u << 18)) != 0;
    const uint32_t staged = count < groups * 16 ? count : groups * 16;
    const uint8_t* data = stage(s, reinterpret_cast<const uint8_t*>(source), staged, groups * 16, !native);
    if (data == nullptr) return;
    record(s, first, groups, source, count, hash);
    for (uint32_t g = 0; g < groups; ++g) load_slot(s, first + static_cast<int>(g), data + 32 * g, 16);
}
