/*
 * Draws flat coloured quads, outlines and lines by sending vertices straight to GX. A context
 * holds a frame, a scissor box, a view matrix and four corner colours, from which set_colors
 * derives the blend modes for lines and quads. apply_viewport loads the scissor, the flat-colour
 * state and the viewport, and the orthographic context adds its projection. Each drawing call then
 * loads the view, switches positions to floats, sends its vertices and returns to 16-bit
 * positions. The one-call helpers build a temporary context and never call apply_viewport, so they
 * draw with the projection and state already loaded.
 */
#include "static/Qsystem/QDraw/Q2DGraph.h"

#include <algorithm>

#include "console/gx/gx.h"
#include "console/mtx/mtx.h"
#include "console/widescreen/widescreen.h"

namespace {

constexpr uint8_t kBlendNone = 0, kBlendBlend = 1;
constexpr uint8_t kFactorZero = 0, kFactorOne = 1, kFactorSourceAlpha = 4, kFactorInverseSourceAlpha = 5;
constexpr uint32_t kLogicOp = 15;
constexpr uint32_t kAttrPosition = 9, kAttrColor0 = 11, kAttrTex0 = 13, kAttrTex1 = 14;
constexpr uint8_t kQuads = 0x80, kLines = 0xA8, kLineStrip = 0xB0;
constexpr float kScreenRight = 1024.0f, kScreenBottom = 1000.0f;

bool opaque(GXColor c) { return c.a == 255; }

void send_vertex(float x, float y, GXColor c) {
    gx_position_3f32(x, y, 0.0f);
    gx_color_4u8(c.r, c.g, c.b, c.a);
}

void position_f32() { gx_set_vertex_attr_format(0, kAttrPosition, 1, 4, 0); }
void position_s16() { gx_set_vertex_attr_format(0, kAttrPosition, 1, 3, 0); }

} // namespace

void Q2DBox::make_ordered() {
    if (x1 < x0) std::swap(x0, x1);
    if (y1 < y0) std::swap(y0, y1);
}

void Q2DBox::move(float dx, float dy) {
    x0 += dx, x1 += dx;
    y0 += dy, y1 += dy;
}

// Shrinks this box in place, and the box may be left inverted when the result is false. Boxes that
// only touch count as empty: x ranges 0 to 10 and 10 to 20 leave 10 to 10.
bool Q2DBox::intersect(const Q2DBox& other) {
    x0 = std::max(x0, other.x0);
    y0 = std::max(y0, other.y0);
    x1 = std::min(x1, other.x1);
    y1 = std::min(y1, other.y1);
    return x0 < x1 && y0 < y1;
}

bool q2d_point_at_or_beyond(const Q2DPoint& a, const Q2DPoint& b) { return a.x >= b.x && a.y >= b.y; }
Q2DPoint q2d_point_min(const Q2DPoint& a, const Q2DPoint& b) { return {std::min(a.x, b.x), std::min(a.y, b.y)}; }
Q2DPoint q2d_point_max(const Q2DPoint& a, const Q2DPoint& b) { return {std::max(a.x, b.x), std::max(a.y, b.y)}; }

// set_line_width writes to GX at once, so merely constructing a context changes the current line
// width to 6.
Q2DGrafContext::Q2DGrafContext(float x, float y, float width, float height)
    : frame_{x, y, x + width, y + height}, scissor_{x, y, x + width, y + height} {
    mtx_identity(view_);
    const GXColor white{255, 255, 255, 255};
    set_colors(white, white, white, white);
    set_line_width(6);
}

void Q2DGrafContext::set_frame_rect(float x, float y, float width, float height) {
    set_frame_box({x, y, x + width, y + height});
}

// The scissor follows the frame, so a different scissor box has to be set after this call.
void Q2DGrafContext::set_frame_box(const Q2DBox& box) {
    frame_ = box;
    scissor_ = box;
}

void Q2DGrafContext::apply_viewport() {
    apply_scissor();
    apply_2d_state();
    pc_widescreen_viewport(frame_.x0, frame_.y0, frame_.x1 - frame_.x0, frame_.y1 - frame_.y0, 0.0f, 1.0f);
}

// Limits the stored scissor box to the screen for good, while the rectangle sent to GX comes from
// a copy taken beforehand, put in order and moved up by one line. A box from (10, 20) to (110,
// 120) becomes left 10, top 19 and size 100 by 100.
void Q2DGrafContext::apply_scissor() {
    Q2DBox b = scissor_;
    if (scissor_.x0 <= 0.0f) scissor_.x0 = 0.0f;
    if (scissor_.y0 <= 0.0f) scissor_.y0 = 0.0f;
    if (scissor_.x1 >= kScreenRight) scissor_.x1 = kScreenRight;
    if (scissor_.y1 >= kScreenBottom) scissor_.y1 = kScreenBottom;
    if (b.x1 < b.x0 || b.y1 < b.y0) b.make_ordered();
    const float left = std::max(0.0f, b.x0), right = std::min(kScreenRight, b.x1);
    // Each edge is limited on one side only, so a box wholly off the screen ends up inverted here
    // and gets the empty scissor below. The test also keeps negative sizes out of the unsigned
    // conversion.
    if (right >= left) {
        const float top = std::max(0.0f, b.y0 - 1.0f), bottom = std::min(kScreenBottom, b.y1 - 1.0f);
        if (bottom >= top) {
            gx_set_scissor(uint32_t(left), uint32_t(top), uint32_t(right - left), uint32_t(bottom - top));
            return;
        }
    }
    gx_set_scissor(0, 0, 0, 0);
}

void Q2DGrafContext::apply_2d_state() {
    gx_set_indirect_stage_count(0);
    for (uint32_t stage = 0; stage < 8; ++stage) gx_set_tev_direct(stage);
    gx_set_alpha_compare(7, 0, 0, 7, 0);
    // Depth is neither tested nor written, so whatever is drawn later lies on top.
    gx_set_z_mode(false, 3, false);
    gx_set_tev_preset_mode(0, 4); // pass colour
    gx_set_channel_count(1);
    gx_set_tev_stage_count(1);
    gx_set_tex_gen_count(0);
    gx_set_tev_stage_sources(0, 255, 255, 4);
    gx_set_cull_mode(0);
    gx_load_position_matrix(view_, 0);
    Mtx34f identity;
    mtx_identity(identity);
    gx_load_texture_matrix(identity, 60, 1);
    gx_set_channel_control(4, false, 0, 1, 0, 0, 2);
    gx_set_channel_control(5, false, 0, 0, 0, 0, 2);
    gx_set_current_matrix(0);
    gx_set_tex_coord_gen_full(0, 1, 4, 60, false, 125);
    gx_set_vertex_attr_format(0, kAttrColor0, 1, 5, 0);
    // 16-bit positions are the resting format; line_to and draw_corners switch to floats and must
    // switch back.
    position_s16();
    gx_set_vertex_attr_format(0, kAttrTex0, 1, 2, 15);
    gx_set_vertex_attr_format(0, kAttrTex1, 1, 2, 15);
    gx_set_line_width(line_width_, 0);
    // The enabled attributes must match what send_vertex writes, a position and then a colour. A
    // further attribute enabled here would make GX misread the vertex stream.
    gx_clear_vertex_descriptors();
    gx_set_vertex_descriptor(kAttrPosition, 1);
    gx_set_vertex_descriptor(kAttrColor0, 1);
    gx_set_vertex_descriptor(kAttrTex0, 0);
}

// Lines use corner colours 0 and 2 only, so those two alone decide whether a line is blended,
// while a quad needs all four opaque to go without blending. If only c1 has alpha 128, lines are
// written directly and quads are blended.
void Q2DGrafContext::set_colors(GXColor c0, GXColor c1, GXColor c2, GXColor c3) {
    colors_[0] = c0, colors_[1] = c1, colors_[2] = c2, colors_[3] = c3;
    line_blend_ = quad_blend_ = {kBlendBlend, kFactorSourceAlpha, kFactorInverseSourceAlpha};
    if (opaque(c0) && opaque(c2)) {
        line_blend_ = {kBlendNone, kFactorOne, kFactorZero};
        if (opaque(c1) && opaque(c3)) quad_blend_ = line_blend_;
    }
}

void Q2DGrafContext::set_line_width(uint8_t width) {
    line_width_ = width;
    gx_set_line_width(width, 0);
}

void Q2DGrafContext::move_to(float x, float y) { pen_ = {x, y}; }

// Matrix slot 0 is shared by all contexts, so each drawing call loads its own view again.
void Q2DGrafContext::load_view() {
    gx_load_position_matrix(view_, 0);
    position_f32();
}

// The pen ends at the new point, so successive calls draw a connected path. Each segment runs
// afresh from colour 0 to colour 2.
void Q2DGrafContext::line_to(float x, float y) {
    load_view();
    gx_set_blend_mode(line_blend_.type, line_blend_.source, line_blend_.destination, kLogicOp);
    GXBegin(kLines, 0, 2);
    send_vertex(pen_.x, pen_.y, colors_[0]);
    send_vertex(x, y, colors_[2]);
    GXEnd();
    position_s16();
    pen_ = {x, y};
}

// The box's corners clockwise from the top left, each with its corner colour; a closed strip
// returns to the first corner.
void Q2DGrafContext::draw_corners(uint8_t primitive, const Q2DBox& box, bool closed) {
    load_view();
    gx_set_blend_mode(quad_blend_.type, quad_blend_.source, quad_blend_.destination, kLogicOp);
    // The count must equal the number of vertices sent before GXEnd: four corners, plus the
    // repeated first one for a closed strip.
    GXBegin(primitive, 0, closed ? 5 : 4);
    send_vertex(box.x0, box.y0, colors_[0]);
    send_vertex(box.x1, box.y0, colors_[1]);
    // Colours are numbered row by row but vertices go round the edge, so colour 3 at the bottom
    // right comes before colour 2 at the bottom left.
    send_vertex(box.x1, box.y1, colors_[3]);
    send_vertex(box.x0, box.y1, colors_[2]);
    if (closed) send_vertex(box.x0, box.y0, colors_[0]);
    GXEnd();
    position_s16();
}

void Q2DGrafContext::fill_box(const Q2DBox& box) { draw_corners(kQuads, box, false); }

void Q2DGrafContext::draw_frame(const Q2DBox& box) { draw_corners(kLineStrip, box, true); }

Q2DOrthoGraph::Q2DOrthoGraph() : Q2DGrafContext(0.0f, 0.0f, 0.0f, 0.0f) { Q2DOrthoGraph::load_view_matrix(); }

Q2DOrthoGraph::Q2DOrthoGraph(float x, float y, float width, float height, float near_z, float far_z)
    : Q2DGrafContext(x, y, width, height), ortho_{0.0f, 0.0f, width, height}, near_(near_z), far_(far_z) {
    Q2DOrthoGraph::load_view_matrix();
}

void Q2DOrthoGraph::load_view_matrix() {
    mtx_identity(view_);
    gx_load_position_matrix(view_, 0);
}

// The two depths are negated and swapped: 0 and 100 are stored as near -100 and far 0, whereas the
// constructor stores its values unchanged. GX sees the new box only at the next apply_viewport.
void Q2DOrthoGraph::set_ortho(const Q2DBox& box, float a, float b) {
    ortho_ = box;
    near_ = -b;
    far_ = -a;
}

void Q2DOrthoGraph::apply_viewport() {
    Q2DGrafContext::apply_viewport();
    // Passing y0 as the top makes y grow downwards, as on the screen.
    mtx_ortho(projection_, ortho_.y0, ortho_.y1 + 0.5f, ortho_.x0, ortho_.x1, near_, far_);
    pc_widescreen_projection(projection_, 1);
}

// The ortho box must have a width and height other than zero, which the default constructor does
// not provide.
float Q2DOrthoGraph::scale_x() const { return frame_.width() / ortho_.width(); }
float Q2DOrthoGraph::scale_y() const { return frame_.height() / ortho_.height(); }

// Scales a box from ortho to frame coordinates, then limits it to the scissor box. With an ortho
// box of 640 by 480 and a frame of 320 by 240 at the origin, a box from (100, 100) to (200, 200)
// maps to (50, 50) to (100, 100). A negative frame origin counts as 0.
Q2DBox Q2DOrthoGraph::map_to_screen(const Q2DBox& box) const {
    const float sx = scale_x(), sy = scale_y();
    const float ox = std::max(frame_.x0, 0.0f), oy = std::max(frame_.y0, 0.0f);
    Q2DBox out{(box.x0 - ortho_.x0) * sx + ox, (box.y0 - ortho_.y0) * sy + oy, (box.x1 - ortho_.x0) * sx + ox,
               (box.y1 - ortho_.y0) * sy + oy};
    // std::clamp requires its lower bound not to exceed the upper one; the max guarantees that
    // even for an inverted scissor box.
    out.x0 = std::clamp(out.x0, scissor_.x0, std::max(scissor_.x0, scissor_.x1));
    out.x1 = std::clamp(out.x1, scissor_.x0, std::max(scissor_.x0, scissor_.x1));
    out.y0 = std::clamp(out.y0, scissor_.y0, std::max(scissor_.y0, scissor_.y1));
    out.y1 = std::clamp(out.y1, scissor_.y0, std::max(scissor_.y0, scissor_.y1));
    return out;
}

void q2d_fill_box4(const Q2DBox& box, GXColor c0, GXColor c1, GXColor c2, GXColor c3) {
    Q2DOrthoGraph graph;
    graph.set_colors(c0, c1, c2, c3);
    graph.fill_box(box);
}

void q2d_fill_rect4(float x, float y, float width, float height, GXColor c0, GXColor c1, GXColor c2, GXColor c3) {
    q2d_fill_box4({x, y, x + width, y + height}, c0, c1, c2, c3);
}

void q2d_fill_box(const Q2DBox& box, GXColor color) { q2d_fill_box4(box, color, color, color, color); }

void q2d_fill_rect(float x, float y, float width, float height, GXColor color) {
    q2d_fill_box({x, y, x + width, y + height}, color);
}

void q2d_draw_frame_box(const Q2DBox& box, GXColor color, uint8_t line_width) {
    Q2DOrthoGraph graph;
    // Replaces the width of 6 set by the constructor, and GX keeps the new width after the
    // temporary context is gone.
    graph.set_line_width(line_width);
    graph.set_color(color);
    graph.draw_frame(box);
}

void q2d_draw_frame(float x, float y, float width, float height, GXColor color, uint8_t line_width) {
    q2d_draw_frame_box({x, y, x + width, y + height}, color, line_width);
}

void q2d_draw_line(float x0, float y0, float x1, float y1, GXColor color, uint8_t line_width) {
    Q2DOrthoGraph graph;
    graph.set_line_width(line_width);
    graph.set_color(color);
    graph.move_to(x0, y0);
    graph.line_to(x1, y1);
}
