// The design mural: sixteen cloth designs on a 4 by 4 wall of square tiles, loaded with designs
// 0-15 at construction; three debug registers can load any design into any tile while it runs.
#pragma once

#include <cstdint>

#include "game/m_actor.h"

struct GfxCommand;

inline constexpr int kMuralTiles = 16;
inline constexpr int16_t kDesignMuralProfile = 193;
inline constexpr uint32_t kDesignMuralConsoleBytes = 816;
inline constexpr uint32_t kMuralTextureBytes = 512; // 32 x 32, 4-bit colour indices
inline constexpr uint32_t kMuralPaletteBytes = 32;  // 16 colours
// The registers read by the debug reload: mode, tile and design.
inline constexpr int kMuralModeRegister = 3466, kMuralTileRegister = 3467, kMuralDesignRegister = 3468;
// Tiles are this far apart; the top row is drawn at this height.
inline constexpr float kMuralTileStep = 24.0f;
inline constexpr float kMuralTop = 140.0f;

struct MuralTile {
    uint8_t mode;
    uint8_t unused[7];
    uint8_t* palette;
    uint8_t* texture;
};

struct DesignMural {
    Actor actor;
    MuralTile tiles[kMuralTiles];
};

inline constexpr uint64_t kDesignMuralInstanceBytes = sizeof(DesignMural) > kDesignMuralConsoleBytes
                                                          ? sizeof(DesignMural)
                                                          : kDesignMuralConsoleBytes;

// The images every mural shares: tile j always shows entry j.
extern uint8_t design_mural_textures[kMuralTiles][kMuralTextureBytes];
extern uint8_t design_mural_palettes[kMuralTiles][kMuralPaletteBytes];
// Game data: the tile's display list (one quad textured from segments 9 and 8); null where not filled.
extern const GfxCommand* design_mural_tile_list;

extern const ActorProfile design_mural_profile;

void design_mural_ct(Actor* actor, PlayState* play);
void design_mural_dt(Actor* actor, PlayState* play);
void design_mural_move(Actor* actor, PlayState* play);
void design_mural_draw(Actor* actor, PlayState* play);
// The register reload of one frame.
void design_mural_debug_reload(DesignMural* mural);
// Tile j's matrix as the current matrix.
void design_mural_tile_matrix(const DesignMural* mural, int32_t j);

// Declares the tile's display list as a game data table.
void design_mural_data_tables(void);
