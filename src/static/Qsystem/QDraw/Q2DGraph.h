// Flat, untextured 2-D drawing on GX: a context with a frame and scissor box, four corner
// colours and a line width; an orthographic context over a box of its own; one-call helpers.
#pragma once

#include <cstdint>

#include "console/gx/api_state.h"

struct Q2DPoint {
    float x, y;
};

struct Q2DBox {
    float x0, y0, x1, y1;

    void make_ordered();
    void move(float dx, float dy);
    float width() const { return x1 - x0; }
    float height() const { return y1 - y0; }
    bool intersect(const Q2DBox& other); // true when the result is not empty
    bool is_valid() const { return x0 <= x1 && y0 <= y1; }
};

// Whether a is at or beyond b in both axes; component-wise minimum and maximum.
bool q2d_point_at_or_beyond(const Q2DPoint& a, const Q2DPoint& b);
Q2DPoint q2d_point_min(const Q2DPoint& a, const Q2DPoint& b);
Q2DPoint q2d_point_max(const Q2DPoint& a, const Q2DPoint& b);

// Blend type, source and destination factor as GX takes them.
struct Q2DBlend {
    uint8_t type, source, destination;
};

class Q2DGrafContext {
public:
    Q2DGrafContext(float x, float y, float width, float height);
    virtual ~Q2DGrafContext() = default;

    virtual void set_frame_rect(float x, float y, float width, float height);
    virtual void set_frame_box(const Q2DBox& box);
    virtual void apply_viewport();
    virtual void apply_2d_state();
    virtual void apply_scissor();
    virtual int32_t context_kind() const { return 0; }
    virtual void load_view_matrix() {}

    void set_colors(GXColor c0, GXColor c1, GXColor c2, GXColor c3);
    void set_color(GXColor color) { set_colors(color, color, color, color); }
    void set_line_width(uint8_t width);
    void move_to(float x, float y);
    void line_to(float x, float y);
    void fill_box(const Q2DBox& box);
    void draw_frame(const Q2DBox& box);

    const Q2DBox& frame_box() const { return frame_; }
    const Q2DBox& scissor_box() const { return scissor_; }
    void set_scissor_box(const Q2DBox& box) { scissor_ = box; }
    Q2DBlend line_blend() const { return line_blend_; }
    Q2DBlend quad_blend() const { return quad_blend_; }
    uint8_t line_width() const { return line_width_; }

protected:
    void load_view();
    void draw_corners(uint8_t primitive, const Q2DBox& box, bool closed);

    Q2DBox frame_;
    Q2DBox scissor_;
    GXColor colors_[4];
    uint8_t line_width_;
    Q2DPoint pen_{0.0f, 0.0f};
    float view_[3][4];
    Q2DBlend line_blend_;
    Q2DBlend quad_blend_;
};

class Q2DOrthoGraph : public Q2DGrafContext {
public:
    Q2DOrthoGraph();
    Q2DOrthoGraph(float x, float y, float width, float height, float near_z, float far_z);
    ~Q2DOrthoGraph() override = default;

    void apply_viewport() override;
    int32_t context_kind() const override { return 1; }
    void load_view_matrix() override;

    void set_ortho(const Q2DBox& box, float a, float b);
    float scale_x() const;
    float scale_y() const;
    Q2DBox map_to_screen(const Q2DBox& box) const;
    const Q2DBox& ortho_box() const { return ortho_; }

private:
    float projection_[4][4]{};
    Q2DBox ortho_{0.0f, 0.0f, 0.0f, 0.0f};
    float near_ = 0.0f, far_ = 0.0f;
};

// One-call drawing through a temporary orthographic context with an identity view; the caller
// has set up the viewport.
void q2d_fill_rect(float x, float y, float width, float height, GXColor color);
void q2d_fill_box(const Q2DBox& box, GXColor color);
void q2d_fill_rect4(float x, float y, float width, float height, GXColor c0, GXColor c1, GXColor c2, GXColor c3);
void q2d_fill_box4(const Q2DBox& box, GXColor c0, GXColor c1, GXColor c2, GXColor c3);
void q2d_draw_frame(float x, float y, float width, float height, GXColor color, uint8_t line_width);
void q2d_draw_frame_box(const Q2DBox& box, GXColor color, uint8_t line_width);
void q2d_draw_line(float x0, float y0, float x1, float y1, GXColor color, uint8_t line_width);
