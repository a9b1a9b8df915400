/*
 * Turns a screen rectangle, lens settings and camera position into display list commands. Setters
 * store values and raise change flags; the apply functions then build the viewport and matrices in
 * graph memory and write commands that point to them. view_apply writes a full set to the scene's
 * lists and leaves the flags alone, while view_apply_to_list writes the flagged or forced parts at
 * one cursor and clears the flags. view_ct has to run first, as it supplies the graph and the
 * defaults.
 */
#include "game/view.h"
#include "game/gfx_list.h"

#include "game/camera_field.h"
#include "static/gamemath/matrix.h"

#include <cstring>

namespace {

template <typename T>
T* take_tail(GraphContext* graph, uint32_t n) {
    // Records that commands point to come from the opaque list's tail, even when the commands go
    // into other lists. They don't depend on the View, which may be a local.
    return static_cast<T*>(two_end_arena_alloc_tail(graph_list(graph, kListOpaque), n));
}

void append_to(GraphContext* graph, const GraphList* lists, int count, uint32_t w0, uint32_t w1, const void* ptr) {
    for (int i = 0; i < count; ++i) gfx_list_append(graph_list(graph, lists[i]), w0, w1, ptr);
}

void append_scene(GraphContext* graph, uint32_t w0, const void* address) {
    append_to(graph, kViewSceneLists, 6, w0, gfx_addr32(address), address);
}

Viewport* build_viewport(View* view) {
    auto* vp = take_tail<Viewport>(view->graph, sizeof(Viewport));
    view_make_viewport(vp, &view->rect);
    view->viewport = *vp;
    return vp;
}

Q64Mtx* build_perspective(View* view) {
    auto* proj = take_tail<Q64Mtx>(view->graph, sizeof(Q64Mtx));
    const float aspect =
        static_cast<float>(view->rect.right - view->rect.left) / static_cast<float>(view->rect.bottom - view->rect.top);
    fmtx_perspective(proj, &view->normalisation, view->fovy, aspect, view->near_z, view->far_z, view->scale);
    view->projection_ptr = proj;
    // Copied before view_apply_perspective distorts the matrix in place, so view->projection stays
    // undistorted while projection_ptr leads to the distorted one.
    view->projection = *proj;
    return proj;
}

Q64Mtx* build_ortho(View* view) {
    auto* proj = take_tail<Q64Mtx>(view->graph, sizeof(Q64Mtx));
    // The bounds are fixed and not taken from rect, so a smaller viewport shows the same 320 by
    // 240 space shrunk.
    fmtx_ortho(proj, -160.0f, 160.0f, -120.0f, 120.0f, view->near_z, view->far_z, view->scale);
    view->projection_ptr = proj;
    view->projection = *proj;
    return proj;
}

Q64Mtx* build_viewing(View* view) {
    auto* m = take_tail<Q64Mtx>(view->graph, sizeof(Q64Mtx));
    fmtx_look_at(m, view->eye.x, view->eye.y, view->eye.z, view->center.x, view->center.y, view->center.z, view->up.x,
                 view->up.y, view->up.z);
    view->viewing_ptr = m;
    view->viewing = *m;
    return m;
}

void ease(float* current, float target, float speed) { *current += (target - *current) * speed; }

} // namespace

void view_make_viewport(Viewport* record, const ViewRect* rect) {
    const int32_t width = rect->right - rect->left, height = rect->bottom - rect->top;
    // Viewport values have two fractional bits. The full 320 by 240 rectangle gives 1280 and 960
    // for both scale and translate, that is 320 and 240: half the size and the centre of a 640 by
    // 480 picture, in step with view_write_scissor.
    record->scale[0] = static_cast<int16_t>(width * 4);
    record->scale[1] = static_cast<int16_t>(height * 4);
    record->scale[2] = 511;
    record->scale[3] = 0;
    record->translate[0] = static_cast<int16_t>((rect->left + width) * 4);
    record->translate[1] = static_cast<int16_t>(rect->bottom * 4);
    record->translate[2] = 511;
    record->translate[3] = 0;
}

void view_distortion_reset(View* view) {
    view->distortion_rot = {0, 0, 0};
    view->distortion_cur_rot = {0, 0, 0};
    view->distortion_scale = {1, 1, 1};
    view->distortion_cur_scale = {1, 1, 1};
    view->distortion_speed = 0.0f;
}

void view_ct(View* view, GraphContext* graph) {
    std::memset(view, 0, sizeof *view);
    view->graph = graph;
    view->rect = {0, 240, 0, 320};
    view->fovy = 20.0f;
    view->near_z = camera_field_kind() != 0 ? 20.0f : 200.0f;
    view->far_z = 1600.0f;
    view->scale = 1.0f;
    view->eye = {0, 0, -1};
    view->center = {0, 0, 0};
    view->up = {0, 1, 0};
    view->flags = kViewLookAtChanged | kViewViewportChanged | kViewProjectionChanged;
    view_distortion_reset(view);
    view_make_viewport(&view->viewport, &view->rect);
}

// An eye directly above or below the centre leaves no sideways axis when up is vertical, so x is
// shifted by 0.1. The shift is written through the pointer and changes the caller's vector too.
void view_set_look_at(View* view, Vec3f* eye, const Vec3f* center, const Vec3f* up) {
    // Never look straight up or down.
    if (eye->x == center->x && eye->z == center->z) eye->x += 0.1f;
    view->eye = *eye;
    view->center = *center;
    view->up = *up;
    view->flags |= kViewLookAtChanged;
}

void view_set_perspective(View* view, float fovy, float near_z, float far_z) {
    view->fovy = fovy;
    view->near_z = near_z;
    view->far_z = far_z;
    view->flags |= kViewProjectionChanged;
}

void view_set_scale(View* view, float scale) {
    view->scale = scale;
    view->flags |= kViewProjectionChanged;
}

void view_set_viewport(View* view, const ViewRect* rect) {
    view->rect = *rect;
    view->flags |= kViewViewportChanged;
}

// The full screen is widened to 640 by 480, while other rectangles are used as given. Edges are
// stored in quarter pixels in 12 bits, so 640 becomes 2560. The ptr half is left for the caller to
// clear.
void view_write_scissor(GfxCommand** cursor, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (left == 0 && top == 0 && right == 320 && bottom == 240) {
        right = 640;
        bottom = 480;
    }
    const auto q = [](int32_t v) { return static_cast<uint32_t>(static_cast<int32_t>(v * 4.0f)) & 0xFFF; };
    (*cursor)->w0 = kGfxScissor | q(left) << 12 | q(top);
    (*cursor)->w1 = q(right) << 12 | q(bottom);
    ++*cursor;
}

void view_scissor_all(View* view) {
    static constexpr GraphList kLists[4] = {kListOpaque, kListTranslucent, kListShadow, kListLate};
    for (GraphList l : kLists) {
        TwoEndArena* list = graph_list(view->graph, l);
        GfxCommand* cursor = gfx_list_cursor(list);
        // The pointer half of a scissor is not written; start it clean in a fresh slot.
        cursor->ptr = 0;
        view_write_scissor(&cursor, view->rect.left, view->rect.top, view->rect.right, view->rect.bottom);
        // The cursor is a local copy; without storing it back, the next append would overwrite the
        // scissor.
        list->head = reinterpret_cast<uint8_t*>(cursor);
    }
}

int32_t view_apply_distortion(View* view, Q64Mtx* projection) {
    if (view->distortion_speed == 0.0f) return 0;
    Vec3f* rot = &view->distortion_cur_rot;
    Vec3f* scale = &view->distortion_cur_scale;
    // Below 1, the speed is the share of the remaining distance covered per call: at 0.5 a scale
    // going from 1 to 2 passes 1.5 and 1.75. At exactly 1 the target is taken at once and the
    // speed drops to 0, so later calls skip the distortion.
    if (view->distortion_speed != 1.0f) {
        const float s = view->distortion_speed;
        ease(&rot->x, view->distortion_rot.x, s);
        ease(&rot->y, view->distortion_rot.y, s);
        ease(&rot->z, view->distortion_rot.z, s);
        ease(&scale->x, view->distortion_scale.x, s);
        ease(&scale->y, view->distortion_scale.y, s);
        ease(&scale->z, view->distortion_scale.z, s);
    } else {
        *rot = view->distortion_rot;
        *scale = view->distortion_scale;
        view->distortion_speed = 0.0f;
    }
    Matrix4f m;
    mtx_fixed_to_float(projection, &m);
    mtxstk_push();
    mtxstk_load(&m);
    const auto ax = static_cast<int16_t>(static_cast<int32_t>(rot->x * kRadiansToAngle));
    const auto ay = static_cast<int16_t>(static_cast<int32_t>(rot->y * kRadiansToAngle));
    const auto az = static_cast<int16_t>(static_cast<int32_t>(rot->z * kRadiansToAngle));
    // Rotating, scaling and then undoing the rotations in reverse order stretches the picture
    // along tilted axes without leaving it turned. With a scale of 1 the steps cancel out, apart
    // from rounding.
    mtxstk_rotate_x(ax, kMtxCompose);
    mtxstk_rotate_y(ay, kMtxCompose);
    mtxstk_rotate_z(az, kMtxCompose);
    mtxstk_scale(scale->x, scale->y, scale->z, kMtxCompose);
    mtxstk_rotate_z(static_cast<int16_t>(-az), kMtxCompose);
    mtxstk_rotate_y(static_cast<int16_t>(-ay), kMtxCompose);
    mtxstk_rotate_x(static_cast<int16_t>(-ax), kMtxCompose);
    mtxstk_to_fixed(projection);
    mtxstk_pop();
    return 1;
}

int32_t view_apply_perspective(View* view) {
    GraphContext* graph = view->graph;
    Viewport* vp = build_viewport(view);
    view_scissor_all(view);
    append_scene(graph, kGfxViewport, vp);
    Q64Mtx* proj = build_perspective(view);
    view_apply_distortion(view, proj);
    for (GraphList l : kViewSceneLists) {
        // Has to follow build_perspective, which fills in normalisation.
        gfx_list_append(graph_list(graph, l), kGfxPerspNorm, view->normalisation, nullptr);
        gfx_list_append(graph_list(graph, l), kGfxLoadProjection, gfx_addr32(proj), proj);
    }
    append_scene(graph, kGfxMulProjection, build_viewing(view));
    return 1;
}

int32_t view_apply_ortho(View* view) {
    static constexpr GraphList kViewportLists[7] = {kListOpaque,  kListTranslucent, kListShadow,    kListLate,
                                                    kListOverlay, kListPreShadow,   kListPostShadow};
    GraphContext* graph = view->graph;
    Viewport* vp = build_viewport(view);
    view_scissor_all(view);
    // The viewport goes to seven lists, the projection to the six in kViewSceneLists. No viewing
    // matrix is written.
    append_to(graph, kViewportLists, 7, kGfxViewport, gfx_addr32(vp), vp);
    append_scene(graph, kGfxLoadProjection, build_ortho(view));
    return 1;
}

void view_apply(View* view, int32_t mode) {
    // Bit 0x80 forces the orthographic path; bit 8 merely allows it when the view's own flag is
    // set.
    if (((mode & 8) && (view->flags & kViewOrtho)) || (mode & 0x80))
        view_apply_ortho(view);
    else
        view_apply_perspective(view);
}

int32_t view_apply_to_list(View* view, int32_t mode, GfxCommand** cursor) {
    const uint32_t m = static_cast<uint32_t>(mode) & 0xFF;
    // The low bits of mode let raised flags through, and the high four bits force parts whatever
    // the flags say: mode 0x10 sets bit 1 here even with no flag raised.
    const uint32_t f = (m & view->flags) | (m >> 4);
    if (f & kViewViewportChanged) {
        Viewport* vp = build_viewport(view);
        gfx_put(cursor, kGfxPipeSync, 0, nullptr);
        (*cursor)->ptr = 0;
        view_write_scissor(cursor, view->rect.left, view->rect.top, view->rect.right, view->rect.bottom);
        gfx_put(cursor, kGfxViewport, gfx_addr32(vp), vp);
    }
    if (f & kViewOrtho) {
        Q64Mtx* proj = build_ortho(view);
        // The orthographic case wins over perspective. Otherwise a changed viewport also rebuilds
        // the perspective, because its aspect comes from the rectangle.
        gfx_put(cursor, kGfxLoadProjection, gfx_addr32(proj), proj);
    } else if (f & (kViewViewportChanged | kViewProjectionChanged)) {
        Q64Mtx* proj = build_perspective(view);
        gfx_put(cursor, kGfxPerspNorm, view->normalisation, nullptr);
        gfx_put(cursor, kGfxLoadProjection, gfx_addr32(proj), proj);
    }
    if (f & kViewLookAtChanged) {
        Q64Mtx* m4 = build_viewing(view);
        gfx_put(cursor, kGfxMulProjection, gfx_addr32(m4), m4);
    }
    view->flags = 0;
    return 1;
}
