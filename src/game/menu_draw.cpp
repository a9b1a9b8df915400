/*
 * Draws the menu windows' pieces by appending commands to the font list of a graphics context, and
 * keeps the table that finds fixed lists by name. A piece's matrix has to be loaded before the
 * commands it should place. The table is filled through menu_asset_register, both by direct
 * callers and by the data-file loader, which remembers its own entries so that it can take them
 * back. A lookup that fails gives null.
 */
#include "game/menu_draw.h"
#include "assets/data_tables.h"

#include "game/gfx_list.h"
#include "game/graph.h"
#include "game/m_font.h"
#include "game/play.h"
#include "static/gamemath/matrix.h"

#include <cstring>

namespace {

constexpr int32_t kAssetCapacity = 512;
constexpr size_t kAssetNameBytes = 64;

struct AssetEntry {
    char name[kAssetNameBytes];
    const GfxCommand* list;
};
AssetEntry g_assets[kAssetCapacity];
int32_t g_asset_count = 0;

uint32_t rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return static_cast<uint32_t>(r) << 24 | static_cast<uint32_t>(g) << 16 | static_cast<uint32_t>(b) << 8 | a;
}

AssetEntry* find_asset(const char* name) {
    for (int32_t i = 0; i < g_asset_count; ++i)
        if (std::strcmp(g_assets[i].name, name) == 0) return &g_assets[i];
    return nullptr;
}

} // namespace

void (*menu_text_observer)(const uint8_t* text, int32_t n, float x, float y, const uint8_t colour[3],
                           float scale) = nullptr;

TwoEndArena* menu_list(PlayState* play) {
    return graph_list(play != nullptr ? play->state.graph : graph_context(), kListFont);
}

void menu_load_matrix(PlayState* play, TwoEndArena* list) {
    Q64Mtx* m = mtxstk_alloc_fixed(play != nullptr ? play->state.graph : graph_context());
    if (m != nullptr) gfx_list_append(list, 0xDA380003u, gfx_addr32(m), m);
}

void menu_piece(PlayState* play, TwoEndArena* list, float x, float y, float sx, float sy) {
    // The scale starts a new matrix and the translation is composed onto it, so the position
    // itself is not scaled.
    mtxstk_scale(sx, sy, 1.0f, 0);
    mtxstk_translate(x, y, 140.0f, kMtxCompose);
    menu_load_matrix(play, list);
}

void menu_prim(TwoEndArena* list, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    gfx_list_append(list, 0xFA000000u, rgba(r, g, b, a), nullptr);
}

void menu_env(TwoEndArena* list, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    gfx_list_append(list, 0xFB000000u, rgba(r, g, b, a), nullptr);
}

void menu_scroll_texture(TwoEndArena* list, float u, float v) {
    // The conversion goes through a signed integer because turning a negative float straight into
    // an unsigned one is undefined. The mask then keeps 12 bits, so -1 becomes 0xFFF.
    const auto su = static_cast<uint32_t>(static_cast<int32_t>(u)), sv = static_cast<uint32_t>(static_cast<int32_t>(v));
    gfx_list_append(list, kGfxTileSize, (su & 0xFFF) << 12 | (sv & 0xFFF), nullptr);
}

void menu_call(TwoEndArena* list, const GfxCommand* fixed) { gfx_list_call(list, fixed); }

void menu_call_asset(TwoEndArena* list, const char* name) { menu_call(list, menu_asset(name)); }

int32_t menu_asset_register(const char* name, const GfxCommand* list) {
    // A name of 64 characters or more would leave no room for its ending zero in the entry, so it
    // is refused before the copy below.
    if (name == nullptr || std::strlen(name) >= kAssetNameBytes) return 0;
    AssetEntry* e = find_asset(name);
    if (e == nullptr) {
        // Removing a name that is not registered counts as success.
        if (list == nullptr) return 1;
        if (g_asset_count >= kAssetCapacity) return 0;
        e = &g_assets[g_asset_count++];
        std::strcpy(e->name, name);
    }
    e->list = list;
    if (list == nullptr) {
        *e = g_assets[--g_asset_count];
    }
    return 1;
}

const GfxCommand* menu_asset(const char* name) {
    const AssetEntry* e = name != nullptr ? find_asset(name) : nullptr;
    return e != nullptr ? e->list : nullptr;
}

// The old entries stay in memory, but searches stop at the count, so they can no longer be found
// and are overwritten by later registrations.
void menu_assets_clear(void) { g_asset_count = 0; }

namespace {

// The named lists as the data file gives them (a name of up to 63 characters ended by 0, and its
// list), and the ones registered from it, to take back when the file is gone.
AssetEntry g_menu_file_assets[kAssetCapacity];
AssetEntry g_menu_file_registered[kAssetCapacity];

// Runs over the table row by row, first taking back what the row registered last time and then
// registering what it holds now.
void menu_file_assets_loaded() {
    for (int32_t i = 0; i < kAssetCapacity; i++) {
        const AssetEntry& given = g_menu_file_assets[i];
        AssetEntry& registered = g_menu_file_registered[i];
        // The name is removed only while it still leads to the list registered from the file; a
        // list that other code has since put under that name stays.
        if (registered.list != nullptr && menu_asset(registered.name) == registered.list)
            menu_asset_register(registered.name, nullptr);
        registered = {};
        // The last byte must be zero so that the name surely ends within its 64 bytes. Only a
        // registration that succeeded is remembered, so a refused one is not taken back later.
        if (given.list != nullptr && given.name[0] != 0 && given.name[kAssetNameBytes - 1] == 0 &&
            menu_asset_register(given.name, given.list))
            registered = given;
    }
}

} // namespace

void menu_draw_data_tables(void) {
    // The type string has to match the layout of AssetEntry: 64 name bytes, then the list pointer.
    data_type<AssetEntry>("MenuAsset", "u8[64] ref:GfxCommand");
    data_table("menu_assets", "MenuAsset", g_menu_file_assets, menu_file_assets_loaded);
}

void menu_text(PlayState* play, const uint8_t* text, int32_t n, float x, float y, uint8_t r, uint8_t g, uint8_t b,
               float scale) {
    menu_text_scaled(play, text, n, x, y, r, g, b, scale, scale);
}

void menu_text_scaled(PlayState* play, const uint8_t* text, int32_t n, float x, float y, uint8_t r, uint8_t g,
                      uint8_t b, float sx, float sy) {
    if (menu_text_observer != nullptr) {
        const uint8_t colour[3] = {r, g, b};
        menu_text_observer(text, n, x, y, colour, sx);
    }
    font_draw_text_ex(play, text, n, x, y, r, g, b, 255, 0, 1, sx, sy, 1);
}
