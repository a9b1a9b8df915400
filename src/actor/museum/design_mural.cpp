/*
 * Shows sixteen cloth designs as one wall actor whose tiles borrow their image memory from arrays
 * shared by the whole program. Construction points each tile at its own palette and texture entry
 * and loads a design there. Reloading and drawing work only through those pointers, so
 * construction has to come first. Each move polls the debug registers for a reload and pins the
 * height, and each draw places the tiles one by one and calls one shared display list for them.
 */
#include "actor/museum/design_mural.h"

#include "assets/data_tables.h"
#include "game/debug_registers.h"
#include "game/gfx_list.h"
#include "game/graph.h"
#include "game/keyframe.h"
#include "game/m_player_lib.h"
#include "game/play.h"
#include "static/gamemath/matrix.h"

uint8_t design_mural_textures[kMuralTiles][kMuralTextureBytes];
uint8_t design_mural_palettes[kMuralTiles][kMuralPaletteBytes];
const GfxCommand* design_mural_tile_list = nullptr;

const ActorProfile design_mural_profile = {
    kDesignMuralProfile,
    kPartObjects,
    0x20000030u,
    0,
    412,
    kDesignMuralInstanceBytes,
    &design_mural_ct,
    &design_mural_dt,
    &design_mural_move,
    &design_mural_draw,
    nullptr,
};

namespace {

DesignMural* mural_of(Actor* actor) { return reinterpret_cast<DesignMural*>(actor); }
uint16_t reg(int n) {
    return static_cast<uint16_t>(debug_reg(n / kDebugRegistersPerGroup, n % kDebugRegistersPerGroup));
}

} // namespace

void design_mural_ct(Actor* actor, PlayState*) {
    DesignMural* mural = mural_of(actor);
    for (int32_t j = 0; j < kMuralTiles; j++) {
        MuralTile& tile = mural->tiles[j];
        // These point into file-level arrays, so the actor owns no image memory and its destructor
        // has nothing to release.
        tile.palette = design_mural_palettes[j];
        tile.texture = design_mural_textures[j];
        pattern_texture_load(tile.texture, tile.palette, j);
        tile.mode = 0;
    }
}

void design_mural_dt(Actor*, PlayState*) {}

void design_mural_debug_reload(DesignMural* mural) {
    const uint16_t mode = reg(kMuralModeRegister), tile = reg(kMuralTileRegister), design = reg(kMuralDesignRegister);
    // The registers are read as unsigned, so -1 arrives as 65535 and is refused here. The tile
    // limit also keeps the index below inside the sixteen records.
    if (mode > 1 || design > 254 || tile > 15) return;
    MuralTile& t = mural->tiles[tile];
    t.mode = static_cast<uint8_t>(mode);
    pattern_texture_load(t.texture, t.palette, design);
}

void design_mural_move(Actor* actor, PlayState*) {
    design_mural_debug_reload(mural_of(actor));
    actor->world.pos.y = kMuralTop;
}

void design_mural_tile_matrix(const DesignMural* mural, int32_t j) {
    const Vec3f& p = mural->actor.world.pos;
    // Integer division and remainder give the grid cell: tile 6 is row 1, column 2, so it lies 48
    // to the right and 24 below tile 0.
    const auto row = static_cast<float>(j / 4), column = static_cast<float>(j % 4);
    mtxstk_translate(p.x + kMuralTileStep * column, p.y - kMuralTileStep * row, p.z, 0);
    mtxstk_scale(0.01f, 0.01f, 0.01f, kMtxCompose);
}

void design_mural_draw(Actor* actor, PlayState* play) {
    DesignMural* mural = mural_of(actor);
    GraphContext* graph = play->state.graph;
    TwoEndArena* opaque = graph_list(graph, kListOpaque);
    for (int32_t j = 0; j < kMuralTiles; j++) {
        const MuralTile& tile = mural->tiles[j];
        design_mural_tile_matrix(mural, j);
        // The one tile list reads its images through segments 8 and 9, so both must be set again
        // before each call.
        gfx_list_append(opaque, gfx_segment(8, tile.palette, kMuralPaletteBytes, GfxShows::data));
        gfx_list_append(opaque, gfx_segment(9, tile.texture, kMuralTextureBytes, GfxShows::data));
        Q64Mtx* m = mtxstk_alloc_fixed(graph);
        gfx_list_append(opaque, kGfxLoadModelMatrix, gfx_addr32(m), m);
        if (design_mural_tile_list != nullptr)
            gfx_list_append(opaque, kGfxCallList, gfx_addr32(design_mural_tile_list), design_mural_tile_list);
    }
}

void design_mural_data_tables(void) { data_table("design_mural_tile_list", "ref:GfxCommand", design_mural_tile_list); }
