/*
 * Works out the size the picture is rendered at from the window's pixels, the video mode and the
 * settings, and holds the last stored layout. update_output_layout computes the metrics, resizes
 * the render targets to them and then gathers the new textures into a layout. The setters change
 * only the inputs: while a layout is held, get_layout_metrics keeps returning its metrics until
 * another is stored or it is dropped. One mutex guards this state, apart from the size limit.
 */
#include "console/gfx/output_layout.h"

#include "console/gfx/present.h"
#include "console/gfx/runtime.h"
#include "console/gpu/render_targets.h"
#include "console/vi/vi.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <optional>

namespace vantor::gfx {

namespace {

struct LayoutState {
    std::mutex mutex;
    VantorWindowSize window_metrics{};
    float resolution_scale = 0;
    bool keep_aspect = false;
    float widest_aspect = 0;
    std::optional<OutputLayout> held;
    // Atomic rather than under the mutex, because clamp_to_limit reads it while its callers
    // already hold that lock.
    std::atomic<uint32_t> max_dimension{0};
};

LayoutState& layout_state() {
    static LayoutState s;
    return s;
}

// Stores a setting that is a positive finite number or else 0 (not set); true when it changed.
bool set_positive_setting(float LayoutState::*setting, float value) {
    // NaN becomes 0 before the comparison below; it never equals itself and would count as a
    // change on each call.
    if (!std::isfinite(value) || !(value > 0)) value = 0;
    LayoutState& s = layout_state();
    std::lock_guard lock(s.mutex);
    if (s.*setting == value) return false;
    s.*setting = value;
    return true;
}

uint32_t round_size(double x) {
    // The bounds keep the cast defined and a size from becoming 0: 0.4 rounds to 0 and is raised
    // to 1.
    if (!std::isfinite(x)) return 1;
    double r = std::round(x);
    return static_cast<uint32_t>(std::clamp(r, 1.0, 4294967295.0));
}

std::pair<uint32_t, uint32_t> video_size() {
    uint32_t size[2] = {640, 480};
    vi_get_render_size(&size);
    return {size[0], size[1]};
}

uint32_t clamp_to_limit(uint32_t v) {
    uint32_t limit = layout_state().max_dimension.load();
    return limit ? std::min(v, limit) : v;
}

// The base metrics of the primary target (or the window size handed in) with the render size.
std::pair<VantorWindowSize, present::TargetSnapshot> compute_metrics() {
    // The snapshot and the video size are fetched before the lock is taken, so neither call runs
    // with it held.
    present::TargetSnapshot snap = present::snapshot_target(present::primary_target(), true);
    auto [vw, vh] = video_size();
    LayoutState& s = layout_state();
    std::lock_guard lock(s.mutex);
    VantorWindowSize base = snap.state ? snap.metrics : s.window_metrics;
    if (!snap.state) {
        if (base.nativeFbWidth == 0) base.nativeFbWidth = vw;
        if (base.nativeFbHeight == 0) base.nativeFbHeight = vh;
    }
    VantorWindowSize m = compute_output_layout(base, vw, vh, s.resolution_scale, s.keep_aspect, s.widest_aspect);
    m.fbWidth = clamp_to_limit(m.fbWidth);
    m.fbHeight = clamp_to_limit(m.fbHeight);
    return {m, std::move(snap)};
}

void fill_layer_fields(OutputLayout& layout) {
    // Reads the textures, the metrics and the primary snapshot, so it has to run again whenever
    // one of them is replaced.
    layout.has_render_target = bool(layout.render_targets[0].view);
    uint32_t ow = layout.primary.state ? layout.primary.metrics.nativeFbWidth : layout.metrics.nativeFbWidth;
    uint32_t oh = layout.primary.state ? layout.primary.metrics.nativeFbHeight : layout.metrics.nativeFbHeight;
    layout.output_width = ow;
    layout.output_height = oh;
    layout.targets[0] = {layout.render_targets[0].size.width, layout.render_targets[0].size.height};
    layout.targets[1] = {layout.render_targets[1].size.width, layout.render_targets[1].size.height};
    layout.current = 0;
}

} // namespace

VantorWindowSize metrics_from_pixels(uint32_t w, uint32_t h, float s) {
    if (!std::isfinite(s) || !(s > 0)) s = 1.0f;
    VantorWindowSize m{};
    // A size of 0 stays 0, which compute_output_layout takes as missing and fills in. 1920 x 1080
    // pixels at scale 1.5 give a logical 1280 x 720.
    m.width = w == 0 ? 0 : round_size(double(w) / s);
    m.height = h == 0 ? 0 : round_size(double(h) / s);
    m.nativeFbWidth = w;
    m.nativeFbHeight = h;
    m.scale = s;
    return m;
}

VantorWindowSize compute_output_layout(VantorWindowSize m, uint32_t vw, uint32_t vh, float r, bool keep_aspect,
                                       float widest) {
    if (!std::isfinite(m.scale) || !(m.scale > 0)) m.scale = 1.0f;
    vw = std::max<uint32_t>(vw, 1);
    vh = std::max<uint32_t>(vh, 1);
    double W = m.nativeFbWidth ? m.nativeFbWidth : vw;
    double H = m.nativeFbHeight ? m.nativeFbHeight : vh;
    if (m.width == 0) m.width = round_size(W / m.scale);
    if (m.height == 0) m.height = round_size(H / m.scale);
    double F = W / H, V = double(vw) / vh;
    // A window wider than the widest picture shows the picture at that width, barred at the sides.
    if (std::isfinite(widest) && widest > 0 && F > widest) {
        // Only the working width shrinks; the window's own pixel size in m stays. 2560 x 1080 with
        // a widest aspect of 16:9 goes on as 1920 x 1080.
        F = widest;
        W = H * F;
    }
    if (std::isfinite(r) && r > 0) {
        m.fbWidth = round_size(double(r) * vw);
        m.fbHeight = round_size(double(r) * vh);
        // The scaled video size is the minimum, and one side grows to reach the window's aspect.
        // Scale 2 of 640 x 480 is 1280 x 960; a 1920 x 1080 window widens it to 1707 x 960, and a
        // 1080 x 1920 window heightens it to 1280 x 2276.
        if (!keep_aspect) {
            if (F >= V)
                m.fbWidth = round_size(m.fbHeight * F);
            else
                m.fbHeight = round_size(m.fbWidth / F);
        }
    } else {
        m.fbWidth = round_size(W);
        m.fbHeight = round_size(H);
        // Here the window is the maximum, so one side shrinks to the video aspect: 1920 x 1080
        // with 640 x 480 video becomes 1440 x 1080.
        if (keep_aspect) {
            if (F > V)
                m.fbWidth = round_size(H * V);
            else
                m.fbHeight = round_size(W / V);
        }
    }
    return m;
}

VantorWindowSize current_layout_metrics() { return compute_metrics().first; }

OutputLayout build_output_layout() {
    OutputLayout layout;
    layout.metrics = get_layout_metrics();
    layout.render_targets[0] = gpu::render_targets.color;
    layout.render_targets[1] = gpu::render_targets.resolved_color;
    layout.render_targets[2] = gpu::render_targets.depth;
    layout.render_targets[3] = gpu::render_targets.scene_normals;
    layout.efb_layout = efb_render_target_layout();
    fill_layer_fields(layout);
    return layout;
}

void update_output_layout(OutputLayout& out, bool store) {
    auto [metrics, snap] = compute_metrics();
    gpu::resize_render_targets(metrics.fbWidth, metrics.fbHeight);
    // Built after the resize, so that it picks up the resized textures. Its metrics may come from
    // the layout held so far, hence the fresh ones put in their place, and the derived fields are
    // filled again for them and the snapshot.
    OutputLayout layout = build_output_layout();
    layout.metrics = metrics;
    layout.primary = std::move(snap);
    fill_layer_fields(layout);
    if (store) {
        LayoutState& s = layout_state();
        std::lock_guard lock(s.mutex);
        s.held = layout;
    }
    out = std::move(layout);
}

OutputLayout get_output_layout() {
    LayoutState& s = layout_state();
    std::lock_guard lock(s.mutex);
    return s.held ? *s.held : OutputLayout{};
}

VantorWindowSize get_layout_metrics() {
    {
        LayoutState& s = layout_state();
        std::lock_guard lock(s.mutex);
        if (s.held) return s.held->metrics;
    }
    // Called outside the block above, since it locks the same mutex, which is not recursive.
    return current_layout_metrics();
}

VantorWindowSize compute_layout_for_window(const VantorWindowSize& m) {
    auto [vw, vh] = video_size();
    LayoutState& s = layout_state();
    std::lock_guard lock(s.mutex);
    VantorWindowSize out = compute_output_layout(m, vw, vh, s.resolution_scale, s.keep_aspect, s.widest_aspect);
    out.fbWidth = clamp_to_limit(out.fbWidth);
    out.fbHeight = clamp_to_limit(out.fbHeight);
    return out;
}

// Returns the settings to their defaults and drops the held layout; the texture size limit stays.
void reset_output_layout(const VantorSurfaceConfig& surface) {
    LayoutState& s = layout_state();
    std::lock_guard lock(s.mutex);
    s.window_metrics = metrics_from_pixels(surface.surfaceWidth, surface.surfaceHeight, surface.surfaceScale);
    s.held.reset();
    s.resolution_scale = 0;
    s.keep_aspect = false;
    s.widest_aspect = 0;
}

void set_window_size(uint32_t width, uint32_t height, float scale) {
    LayoutState& s = layout_state();
    std::lock_guard lock(s.mutex);
    s.window_metrics = metrics_from_pixels(width, height, scale);
}

bool set_aspect_flag(bool flag) {
    LayoutState& s = layout_state();
    std::lock_guard lock(s.mutex);
    if (s.keep_aspect == flag) return false;
    s.keep_aspect = flag;
    return true;
}

bool set_widest_aspect(float aspect) { return set_positive_setting(&LayoutState::widest_aspect, aspect); }

bool set_resolution_scale(float scale) { return set_positive_setting(&LayoutState::resolution_scale, scale); }

void release_render_targets() {
    LayoutState& s = layout_state();
    std::lock_guard lock(s.mutex);
    // Drops the held layout with its copies of the texture handles; gpu::render_targets is not
    // touched.
    s.held.reset();
}

void set_max_texture_dimension(uint32_t limit) { layout_state().max_dimension = limit; }

} // namespace vantor::gfx
