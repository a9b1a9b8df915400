// Pieces of the menu windows' drawing: the windows' list, a piece's matrix, colours, the fixed
// lists of the windows' graphics by asset name, and text in the font's screen space.
#pragma once

#include <cstdint>

#include "static/libbrakon/gfxemu/gfx_command.h"

struct PlayState;
struct TwoEndArena;

// The list the menu windows draw into (the font's text list of the play's graphics context).
TwoEndArena* menu_list(PlayState* play);
// Sets the current matrix to a scale of (sx, sy, 1) moved to (x, y, 140) and loads it.
void menu_piece(PlayState* play, TwoEndArena* list, float x, float y, float sx = 16.0f, float sy = 16.0f);
// Loads the matrix stack's current matrix as the model matrix of what the list draws next.
void menu_load_matrix(PlayState* play, TwoEndArena* list);
// The primitive and environment colours.
void menu_prim(TwoEndArena* list, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255);
void menu_env(TwoEndArena* list, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255);
// The texture offset of the next list's texture: a moving cloth background scrolled by (u, v).
void menu_scroll_texture(TwoEndArena* list, float u, float v);
// Calls a fixed list (nothing when null); calls the list registered under an asset name.
void menu_call(TwoEndArena* list, const GfxCommand* fixed);
void menu_call_asset(TwoEndArena* list, const char* name);

// The registry of the windows' fixed lists by asset name, filled by the graphics loader (or a
// test). Registering a name again replaces its list; null removes it. Capacity 512 names of up to
// 63 characters; a further name is refused (returns 0).
int32_t menu_asset_register(const char* name, const GfxCommand* list);
const GfxCommand* menu_asset(const char* name);
void menu_assets_clear(void);
// Declares the named lists as game data (registered while the data file gives them).
void menu_draw_data_tables(void);

// Game text at font position (x, y) in the colour, at the scale on both axes, alpha 255. The
// observer (when set) sees every text drawn this way.
void menu_text(PlayState* play, const uint8_t* text, int32_t n, float x, float y, uint8_t r, uint8_t g, uint8_t b,
               float scale);
// The same with its own horizontal and vertical scale (the observer sees the horizontal one).
void menu_text_scaled(PlayState* play, const uint8_t* text, int32_t n, float x, float y, uint8_t r, uint8_t g,
                      uint8_t b, float sx, float sy);
extern void (*menu_text_observer)(const uint8_t* text, int32_t n, float x, float y, const uint8_t colour[3],
                                  float scale);
