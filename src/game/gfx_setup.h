// Small display-list writers every drawing part uses: the per-frame set-up of all lists, calls
// of the static render set-up lists, the fade fill, rectangles, texture rectangles, fog and the
// tile-size lists of scrolling textures. Game-screen coordinates (320 by 240) are doubled for
// the interpreter's 640 by 480 target.
#pragma once

#include <cstdint>

#include "game/graph.h"

// The static render set-up lists, each ending with the end command.
extern const GfxCommand gfx_list_frame_setup[];
extern const GfxCommand gfx_list_common[];
extern const GfxCommand gfx_list_debug_translucent[];
extern const GfxCommand gfx_list_b[];
extern const GfxCommand gfx_list_c[];
extern const GfxCommand gfx_list_d[];
extern const GfxCommand gfx_list_e[];
extern const GfxCommand gfx_list_f[];
extern const GfxCommand gfx_list_g[];
extern const GfxCommand gfx_list_h[];
extern const GfxCommand gfx_list_fade_colour[];
extern const GfxCommand gfx_list_fade_fill[];

void gfx_frame_setup(GraphContext* graph, uint8_t red, uint8_t green, uint8_t blue);
void gfx_setup_opaque(GraphContext* graph);
void gfx_setup_translucent(GraphContext* graph);
void gfx_setup_translucent_b(GraphContext* graph);
void gfx_setup_shadow(GraphContext* graph);
void gfx_setup_pre_shadow(GraphContext* graph);
void gfx_setup_late(GraphContext* graph);
void gfx_setup_opaque_prim(GraphContext* graph);
void gfx_setup_opaque_b(GraphContext* graph);
void gfx_setup_translucent_debug(GraphContext* graph);
void gfx_setup_translucent_c(GraphContext* graph);

GfxCommand* gfx_call_list_b(GfxCommand* cursor);
GfxCommand* gfx_call_list_h(GfxCommand* cursor);
GfxCommand* gfx_call_list_f_prim(GfxCommand* cursor);
GfxCommand* gfx_call_list_g_prim(GfxCommand* cursor);
GfxCommand* gfx_call_list_d_nodither(GfxCommand* cursor);

// Colour: red in the top byte, alpha in the lowest.
void gfx_set_fade_colour(GfxCommand** cursor, uint32_t colour);
void gfx_set_fade_colour_at(GfxCommand** cursor, uint32_t colour);
uint32_t gfx_fill_word(uint32_t colour);

GfxCommand* gfx_fill_rect(GfxCommand* cursor, int32_t left, int32_t top, int32_t right, int32_t bottom);
GfxCommand* gfx_fill_rect_inclusive(GfxCommand* cursor, int32_t left, int32_t top, int32_t right, int32_t bottom);
GfxCommand* gfx_texture_rectangle(GfxCommand* cursor, int32_t left, int32_t top, int32_t right, int32_t bottom,
                                  int32_t tile, int32_t s, int32_t t, int32_t dsdx, int32_t dtdy);
GfxCommand* gfx_texture_rectangle_clipped(GfxCommand* cursor, int32_t left, int32_t top, int32_t right, int32_t bottom,
                                          int32_t tile, int32_t s, int32_t t, int32_t dsdx, int32_t dtdy);

GfxCommand* gfx_set_fog(GfxCommand* cursor, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha, int32_t near_z,
                        int32_t far_z);

// Tile-size lists, with the commands each takes (a segment that shows one lends that many).
inline constexpr uint32_t kGfxTileSizeInListCommands = 3, kGfxTileSizeTailCommands = 3, kGfxTwoTileSizesCommands = 5,
                          kGfxTileSizeListCommands = 2, kGfxTwoTileScrollCommands = 3;
GfxCommand* gfx_tile_size_in_list(GfxCommand** cursor, int32_t s, int32_t t, int32_t width, int32_t height);
GfxCommand* gfx_tile_size_tail(GraphContext* graph, int32_t s, int32_t t, int32_t width, int32_t height);
GfxCommand* gfx_two_tile_sizes(GraphContext* graph, int32_t tile1, int32_t s1, int32_t t1, int32_t w1, int32_t h1,
                               int32_t tile2, int32_t s2, int32_t t2, int32_t w2, int32_t h2);
GfxCommand* gfx_tile_size_list(GraphContext* graph, int32_t x, int32_t y, int32_t width, int32_t height);
GfxCommand* gfx_two_tile_scroll(GraphContext* graph, int32_t tile1, int32_t x1, int32_t y1, int32_t w1, int32_t h1,
                                int32_t tile2, int32_t x2, int32_t y2, int32_t w2, int32_t h2);
