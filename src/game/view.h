// The view: a viewport on the 320 by 240 game screen, a perspective or orthographic projection,
// a look-at viewing transform and a slow distortion of the projection, written into the scene
// display lists of the graphics context.
#pragma once

#include <cstdint>

#include "console/mtx/mtx.h"
#include "game/graph.h"
#include "static/gamemath/gamemath.h"

struct ViewRect {
    int32_t top, bottom, left, right;
};

// Scale x, y, z, 0 and translation x, y, z, 0: the rectangle doubled to 640 by 480.
struct Viewport {
    int16_t scale[4];
    int16_t translate[4];
};
static_assert(sizeof(Viewport) == 16);

enum : uint32_t {
    kViewLookAtChanged = 1,
    kViewViewportChanged = 2,
    kViewProjectionChanged = 4,
    kViewOrtho = 8,
};

struct View {
    GraphContext* graph;
    ViewRect rect;
    float fovy, near_z, far_z, scale;
    Vec3f eye, center, up;
    Viewport viewport;
    Q64Mtx projection;
    Q64Mtx viewing;
    Q64Mtx* projection_ptr;
    Q64Mtx* viewing_ptr;
    Vec3f distortion_rot, distortion_scale;
    float distortion_speed;
    Vec3f distortion_cur_rot, distortion_cur_scale;
    uint16_t normalisation;
    uint32_t flags;
};

inline constexpr uint32_t kGfxViewport = 0xDC080008u;
inline constexpr uint32_t kGfxPerspNorm = 0xDB0E0000u;
inline constexpr uint32_t kGfxLoadProjection = 0xDA380007u;
inline constexpr uint32_t kGfxMulProjection = 0xDA380005u;
inline constexpr uint32_t kGfxScissor = 0xED000000u;

// The scene lists in the order the view writes them.
inline constexpr GraphList kViewSceneLists[6] = {kListOpaque, kListTranslucent, kListShadow,
                                                 kListLate,   kListPreShadow,   kListPostShadow};

void view_ct(View* view, GraphContext* graph);
void view_set_look_at(View* view, Vec3f* eye, const Vec3f* center, const Vec3f* up);
void view_set_perspective(View* view, float fovy, float near_z, float far_z);
void view_set_scale(View* view, float scale);
void view_set_viewport(View* view, const ViewRect* rect);
void view_apply(View* view, int32_t mode);
int32_t view_apply_perspective(View* view);
int32_t view_apply_ortho(View* view);
int32_t view_apply_to_list(View* view, int32_t mode, GfxCommand** cursor);
void view_write_scissor(GfxCommand** cursor, int32_t left, int32_t top, int32_t right, int32_t bottom);
void view_scissor_all(View* view);
void view_make_viewport(Viewport* record, const ViewRect* rect);
void view_distortion_reset(View* view);
int32_t view_apply_distortion(View* view, Q64Mtx* projection);
