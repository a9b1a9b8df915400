/*
 * Scales console viewport and scissor rectangles from the console target's size to that of the
 * current pass, records them and hands them to the backend. The apply functions keep the unscaled
 * value in RegisterState, convert it and pass the result to the store_mapped functions, which take
 * rectangles already in target pixels. A viewport change marks the uniforms dirty; a scissor
 * change does not.
 */
#include "console/gx/shader/viewport.h"

#include <algorithm>
#include <cmath>

#include "console/gx/register_state.h"
#include "console/gx/shader/runtime.h"

namespace vantor::gx {
namespace {

constexpr uint8_t kDirtyUniforms = 4;

// False when mapping is off or a size is unknown: values then pass unchanged.
bool scale_factors(float& sx, float& sy, uint32_t& dw, uint32_t& dh) {
    // Offscreen, target_size returns the pass size itself, so both factors are 1. Otherwise a
    // render width of 640 and a pass width of 1280 give sx = 2.
    uint32_t sw = 0, sh = 0;
    target_size(sw, sh);
    runtime().current_pass_size(dw, dh);
    if (register_state().frame_mode == 2 || sw == 0 || sh == 0 || dw == 0 || dh == 0) return false;
    sx = float(dw) / float(sw);
    sy = float(dh) / float(sh);
    return true;
}

// A NaN counts as different.
bool differs(const Viewport& a, const Viewport& b) { return !(a[0] == b[0] && a[2] == b[2] && a[3] == b[3]); }

} // namespace

void target_size(uint32_t& width, uint32_t& height) {
    BackendRuntime& rt = runtime();
    if (rt.offscreen_active()) {
        rt.current_pass_size(width, height);
    } else {
        rt.render_size(width, height);
    }
}

Viewport viewport_to_target(const Viewport& v) {
    float sx = 1, sy = 1;
    uint32_t dw = 0, dh = 0;
    if (!scale_factors(sx, sy, dw, dh)) return v;
    return {v[0] * sx, v[1] * sy, v[2] * sx, v[3] * sy, v[4], v[5]};
}

Scissor scissor_to_target(const Scissor& r) {
    float sx = 1, sy = 1;
    uint32_t dw = 0, dh = 0;
    if (!scale_factors(sx, sy, dw, dh)) return r;
    // The rectangle's fields are signed on the console side: a negative left clamps to 0.
    auto left = static_cast<int32_t>(r[0]);
    auto top = static_cast<int32_t>(r[1]);
    // The unsigned sum wraps, so a left of -8 with width 100 gives right = 92; at scale 2 the
    // result starts at 0 and is 184 wide.
    auto right = static_cast<int32_t>(r[0] + r[2]);
    auto bottom = static_cast<int32_t>(r[1] + r[3]);
    auto clampf = [](float v, float lo, float hi) { return std::min(std::max(v, lo), hi); };
    float x0 = clampf(std::floor(float(left) * sx), 0, float(dw));
    float y0 = clampf(std::floor(float(top) * sy), 0, float(dh));
    // Floor on the near edge and ceil on the far edge keep partly covered pixels. The lower bound
    // x0 stops the width going negative before the unsigned cast.
    float x1 = clampf(std::ceil(float(right) * sx), x0, float(dw));
    float y1 = clampf(std::ceil(float(bottom) * sy), y0, float(dh));
    return {uint32_t(x0), uint32_t(y0), uint32_t(x1 - x0), uint32_t(y1 - y0)};
}

void store_mapped_viewport(const Viewport& v) {
    RegisterState& s = register_state();
    if (differs(v, s.target_viewport)) s.dirty |= kDirtyUniforms;
    s.target_viewport = v;
    runtime().set_viewport(v);
}

void store_mapped_scissor(const Scissor& r) {
    register_state().target_scissor = r;
    runtime().set_scissor(r);
}

void apply_viewport(const Viewport& v) {
    RegisterState& s = register_state();
    if (differs(v, s.gx_viewport)) s.dirty |= kDirtyUniforms;
    s.gx_viewport = v;
    store_mapped_viewport(viewport_to_target(v));
}

void apply_scissor(const Scissor& r) {
    register_state().gx_scissor = r;
    store_mapped_scissor(scissor_to_target(r));
}

} // namespace vantor::gx
