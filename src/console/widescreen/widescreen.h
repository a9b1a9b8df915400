// Keeps the game's 4:3 picture undistorted in a wider window: projections (and, for the parts
// of the frame drawn in mode 2, viewports) are squeezed horizontally before they reach GX.
#pragma once

#include <cstdint>

#include "console/mtx/mtx.h"

// The GX front end's setters that the squeezed values go to (declared as in console/gx/gx.h).
void gx_set_projection(const float projection[4][4], uint32_t type);
void gx_set_viewport(float left, float top, float width, float height, float near_z, float far_z);

extern "C" {

float pc_widescreen_factor(void);                                     // 1 when no squeeze applies, else below 1
float pc_widescreen_hud_offset(void);                                 // horizontal HUD offset in console pixels
void pc_widescreen_projection(const Mtx44f projection, int32_t type); // type 0 perspective, 1 orthographic
void pc_widescreen_viewport(float left, float top, float width, float height, float near_z, float far_z);

} // extern "C"
