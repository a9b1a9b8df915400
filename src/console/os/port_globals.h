// Globals of the port and the game that console OS calls write. The port and the game own
// them; the layer carries weak defaults so it links on its own (a strong definition wins).
#pragma once

#include <cstdint>

extern "C" {

extern int32_t hmts_run_flag;        // non-zero while the program runs
extern int32_t game_reset_state;     // the game's pending reset kind (0 none)
extern int32_t hmts_render_size[2];  // width and height the game is drawn at; 0 or less: unknown
extern int32_t hmts_hud_at_edges;    // 1 while the HUD-at-edges setting is on
extern int32_t hmts_widescreen_mode; // 0, 1 or 2 for the part of the frame being drawn

} // extern "C"
