// The pure parts of filters: colour matrices, the no-op test, folding, blur levels and weights,
// texture-coordinate limits, the glass block and the glass light direction.
#include "console/rmlui/filters.h"

#include <algorithm>
#include <cmath>

namespace vantor::rmlui {

namespace {
// Largest difference at which is_noop still treats a factor or matrix entry as neutral.
constexpr float kTolerance = 0.0001f;
// Shared by the whole process: set_light_direction replaces it and glass_block copies it into each
// block.
Rml::Vector2f g_light{-0.70709997f, -0.70709997f};

// Builds a matrix from its three colour rows. The fixed last row passes alpha through unchanged,
// and the fourth number of each row is the offset term.
Rml::Matrix4f rows(std::array<float, 4> r0, std::array<float, 4> r1, std::array<float, 4> r2) {
    return Rml::Matrix4f::FromRows({r0[0], r0[1], r0[2], r0[3]}, {r1[0], r1[1], r1[2], r1[3]},
                                   {r2[0], r2[1], r2[2], r2[3]}, {0, 0, 0, 1});
}
} // namespace

// The neutral v depends on the name: 1 for brightness, contrast and saturate, 0 for invert,
// grayscale, sepia and hue-rotate. Only invert clamps v; the others use it as passed. An unknown
// name leaves out untouched.
bool color_matrix_filter(const Rml::String& name, float v, Rml::Matrix4f& out) {
    // Share of the original colour kept by grayscale and sepia, which blend between identity at v
    // = 0 and the full effect at v = 1.
    const float r = 1 - v;
    if (name == "brightness") {
        out = rows({v, 0, 0, 0}, {0, v, 0, 0}, {0, 0, v, 0});
    } else if (name == "contrast") {
        // The offset holds mid-grey in place: at v = 2 it is -0.5, so 0.5 maps to 2 * 0.5 - 0.5 =
        // 0.5 while 0.75 moves to 1.
        const float g = 0.5f - 0.5f * v;
        out = rows({v, 0, 0, g}, {0, v, 0, g}, {0, 0, v, g});
    } else if (name == "invert") {
        const float c = std::clamp(v, 0.0f, 1.0f);
        // At c = 1 the scale is -1 and a channel x becomes 1 - x; at c = 0.5 the scale is 0 and
        // every channel becomes 0.5.
        const float i = 1 - 2 * c;
        out = rows({i, 0, 0, c}, {0, i, 0, c}, {0, 0, i, c});
    } else if (name == "grayscale") {
        // The three weights sum to 1, so greys keep their brightness; at v = 1 all three rows are
        // equal.
        const float a = v * 0.2126f, b = v * 0.7152f, c = v * 0.0722f;
        out = rows({a + r, b, c, 0}, {a, b + r, c, 0}, {a, b, c + r, 0});
    } else if (name == "sepia") {
        out = rows({0.393f * v + r, 0.769f * v, 0.189f * v, 0}, {0.349f * v, 0.686f * v + r, 0.168f * v, 0},
                   {0.272f * v, 0.534f * v, 0.131f * v + r, 0});
    } else if (name == "hue-rotate") {
        // v is in radians. Each row sums to 1 for every angle, so greys do not change.
        const float s = std::sin(v), c = std::cos(v);
        out = rows(
            {0.213f + 0.787f * c - 0.213f * s, 0.715f - 0.715f * c - 0.715f * s, 0.072f - 0.072f * c + 0.928f * s, 0},
            {0.213f - 0.213f * c + 0.143f * s, 0.715f + 0.285f * c + 0.140f * s, 0.072f - 0.072f * c - 0.283f * s, 0},
            {0.213f - 0.213f * c - 0.787f * s, 0.715f - 0.715f * c + 0.715f * s, 0.072f + 0.928f * c + 0.072f * s, 0});
    } else if (name == "saturate") {
        out = rows({0.213f + 0.787f * v, 0.715f - 0.715f * v, 0.072f - 0.072f * v, 0},
                   {0.213f - 0.213f * v, 0.715f + 0.285f * v, 0.072f - 0.072f * v, 0},
                   {0.213f - 0.213f * v, 0.715f - 0.715f * v, 0.072f + 0.928f * v, 0});
    } else {
        return false;
    }
    return true;
}

// Neutral settings are judged per kind; drop shadows and mask images fall to the default and are
// always drawn.
bool is_noop(const CompiledFilter& f) {
    switch (FilterKind(f.kind)) {
    case FilterKind::Opacity: return std::fabs(f.blend_factor - 1) <= kTolerance;
    case FilterKind::Blur: return f.sigma < 0.5f;
    case FilterKind::ColorMatrix: {
        const Rml::Matrix4f identity = Rml::Matrix4f::Identity();
        for (int i = 0; i < 16; ++i)
            if (std::fabs(f.color_matrix.data()[i] - identity.data()[i]) > kTolerance) return false;
        return true;
    }
    case FilterKind::Glass:
        // All the visible effects must be neutral together. Bezel, profile and edges are not
        // tested here.
        return f.refraction < 0.5f && f.specular <= kTolerance && f.color.alpha == 0 &&
               std::fabs(f.saturation - 1) <= kTolerance && std::fabs(f.dome) <= kTolerance;
    default: return false;
    }
}

// An empty list gives identity and opacity 1. When it returns false, both outputs hold the fold of
// the filters before the offending one and should be discarded.
bool fold_simple_filters(const std::vector<const CompiledFilter*>& filters, Rml::Matrix4f& matrix, float& opacity) {
    matrix = Rml::Matrix4f::Identity();
    opacity = 1;
    for (const CompiledFilter* f : filters) {
        if (f->kind == uint32_t(FilterKind::Opacity))
            opacity *= f->blend_factor;
        else if (f->kind == uint32_t(FilterKind::ColorMatrix))
            matrix = f->color_matrix * matrix;
        else
            return false;
    }
    return true;
}

// Picks how many times to halve the image so that a small kernel is enough. For sigma 10, n is 6,
// the level is 2 and the reduced sigma is 10 / 4 = 2.5. Sigmas below 1.5 give n = 0 and stay at
// level 0, which also keeps zero out of log2. Past level 10 the reduced sigma is capped at 3.
BlurLevel blur_level(float sigma) {
    BlurLevel out;
    const int n = int(sigma * 0.6666667f);
    out.level = n < 1 ? 0 : std::clamp(int(std::log2(float(n))), 0, 10);
    out.sigma = std::clamp(sigma / float(1 << out.level), 0.0f, 3.0f);
    return out;
}

std::array<float, 4> blur_weights(float s) {
    // A tiny sigma would divide by almost zero, so the centre sample takes all the weight.
    if (std::fabs(s) < 0.1f) return {1, 0, 0, 0};
    std::array<float, 4> w;
    for (int i = 0; i < 4; ++i) w[i] = std::exp(-float(i * i) / (2 * s * s));
    // Weights 1 to 3 count twice because they apply on both sides of the centre. For s = 1 the
    // total is about 2.506, which makes the centre weight about 0.399.
    const float total = w[0] + 2 * (w[1] + w[2] + w[3]);
    for (float& x : w) x /= total;
    return w;
}

TexLimits tex_coord_limits(int32_t x0, int32_t y0, int32_t x1, int32_t y1, float vx, float vy, float w, float h,
                           float context_w, float context_h) {
    // At least one pixel, so the divisions are defined and the clamp ranges below stay ordered.
    w = std::max(w, 1.0f);
    h = std::max(h, 1.0f);
    const float W = context_w < 1 ? w : context_w, H = context_h < 1 ? h : context_h;
    const float cx0 = std::clamp(float(x0), 0.0f, W), cy0 = std::clamp(float(y0), 0.0f, H);
    // The far edge is never below the near one, so an inverted rectangle collapses to an empty
    // one.
    const float cx1 = std::clamp(float(x1), cx0, std::max(W, cx0)), cy1 = std::clamp(float(y1), cy0, std::max(H, cy0));
    TexLimits t;
    // With nothing to sample, both limits sit at the centre of the first texel.
    if (cx1 <= cx0 || cy1 <= cy0) {
        t.min[0] = t.max[0] = 0.5f / w;
        t.min[1] = t.max[1] = 0.5f / h;
        return t;
    }
    auto cx = [&](float v) { return std::clamp(v, 0.5f / w, 1 - 0.5f / w); };
    auto cy = [&](float v) { return std::clamp(v, 0.5f / h, 1 - 0.5f / h); };
    // The half-pixel inset keeps linear filtering from blending in texels outside the rectangle. A
    // span of 10 to 20 in a viewport 100 wide at 0 gives limits 0.105 and 0.195.
    t.min[0] = cx((cx0 - vx + 0.5f) / w);
    t.min[1] = cy((cy0 - vy + 0.5f) / h);
    t.max[0] = cx((cx1 - vx - 0.5f) / w);
    t.max[1] = cy((cy1 - vy - 0.5f) / h);
    return t;
}

// Recovers the element's rectangle from the scissor, which is taken to be that rectangle grown by
// the reach of the chain's filters. tex_coord_min and tex_coord_max stay zero for the caller to
// fill; the light direction is set here.
GlassUniforms glass_block(const CompiledFilter& glass, const std::vector<const CompiledFilter*>& chain,
                          const GlassPlacement& placement) {
    float margin = 0;
    for (const CompiledFilter* f : chain) {
        if (f->kind == uint32_t(FilterKind::Blur))
            margin += 3 * std::max(f->sigma, 1.0f);
        else if (f->kind == uint32_t(FilterKind::DropShadow))
            margin += std::max(std::fabs(f->offset.x), std::fabs(f->offset.y)) + 3 * f->sigma;
        else if (f->kind == uint32_t(FilterKind::Glass))
            margin += f->refraction + 1;
    }
    const float fw = float(placement.frame.width), fh = float(placement.frame.height);
    const float hx = glass.rect_size.x / 2, hy = glass.rect_size.y / 2;
    const Rml::Rectanglei& r = placement.scissor;
    // Works from an edge that the frame has not cut off: with margin 6, low edge 94 and half size
    // 50, the centre is 94 + 6 + 50 = 150. If the scissor touches both ends of the frame, its
    // midpoint has to do.
    auto centre = [margin](float lo, float hi, float half, float extent) {
        if (lo > 0.5f) return lo + margin + half;
        if (hi < extent - 0.5f) return hi - margin - half;
        return (lo + hi) / 2;
    };
    const float cx = centre(float(r.Left()), float(r.Right()), hx, fw);
    const float cy = centre(float(r.Top()), float(r.Bottom()), hy, fh);
    GlassUniforms u;
    u.rect_center[0] = cx;
    u.rect_center[1] = cy;
    u.rect_half_size[0] = hx;
    u.rect_half_size[1] = hy;
    u.corner_radii[0] = glass.radii.x;
    u.corner_radii[1] = glass.radii.y;
    u.corner_radii[2] = glass.radii.z;
    u.corner_radii[3] = glass.radii.w;
    u.tint[0] = glass.color.red / 255.0f;
    u.tint[1] = glass.color.green / 255.0f;
    u.tint[2] = glass.color.blue / 255.0f;
    u.tint[3] = glass.color.alpha / 255.0f;
    u.frame_size[0] = fw;
    u.frame_size[1] = fh;
    u.bezel_width = glass.bezel;
    u.refraction = glass.refraction;
    u.specular = glass.specular;
    u.saturation = glass.saturation;
    u.profile = glass.profile;
    u.dome = glass.dome;
    // A value of zero or more is a bit mask in the order top, right, bottom, left, so 5 sets top
    // and bottom. A negative value switches on each edge that lies more than a pixel inside the
    // frame.
    if (glass.edges >= 0) {
        const int bits = int(glass.edges);
        for (int i = 0; i < 4; ++i) u.edge_fades[i] = (bits & (1 << i)) ? 1.0f : 0.0f;
    } else {
        u.edge_fades[0] = cy - hy > 1 ? 1.0f : 0.0f;
        u.edge_fades[1] = cx + hx < fw - 1 ? 1.0f : 0.0f;
        u.edge_fades[2] = cy + hy < fh - 1 ? 1.0f : 0.0f;
        u.edge_fades[3] = cx - hx > 1 ? 1.0f : 0.0f;
    }
    u.light_dir[0] = g_light.x;
    u.light_dir[1] = g_light.y;
    return u;
}

Rml::Vector2f light_direction() { return g_light; }

void set_light_direction(float x, float y) {
    const float length = std::sqrt(x * x + y * y);
    // Stored at unit length: (3, 4) becomes (0.6, 0.8). A vector too short to normalise leaves the
    // previous direction in place.
    if (length > 1e-4f) g_light = {x / length, y / length};
}

} // namespace vantor::rmlui
