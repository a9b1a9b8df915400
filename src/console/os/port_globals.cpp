/*
 * Supplies fallback globals for linking alone: the run flag starts at 1, the others at 0.
 */
#include "console/os/port_globals.h"

extern "C" {

__attribute__((weak)) int32_t hmts_run_flag = 1;
__attribute__((weak)) int32_t game_reset_state = 0;
__attribute__((weak)) int32_t hmts_render_size[2] = {0, 0};
__attribute__((weak)) int32_t hmts_hud_at_edges = 0;
__attribute__((weak)) int32_t hmts_widescreen_mode = 0;

} // extern "C"
