/*
 * Checks how a 4:3 picture is fitted to a wider screen: the squeeze factor, the HUD offset, and
 * the changed projection and viewport. The two gx setters are defined here and record their
 * arguments, so a test calls a widescreen function and then looks at the last recorded entry.
 * Mode, HUD setting and render size are globals that the functions read. SetUp resets the first
 * two but not the size, so a test must set the size before it checks a result.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "console/os/port_globals.h"
#include "console/widescreen/widescreen.h"

// Recording stand-ins for the GX front end's setters.
namespace {
struct Projection {
    float m[4][4];
    uint32_t type;
};
struct Viewport {
    float v[6];
};
std::vector<Projection> g_projections;
std::vector<Viewport> g_viewports;
} // namespace

// Outside the unnamed namespace, because the widescreen code has to link against it.
void gx_set_projection(const float projection[4][4], uint32_t type) {
    Projection p;
    // The parameter is really a pointer, so the size is taken from the destination array. The copy
    // keeps the values after the caller's matrix is gone.
    std::memcpy(p.m, projection, sizeof p.m);
    p.type = type;
    g_projections.push_back(p);
}

void gx_set_viewport(float l, float t, float w, float h, float n, float f) {
    g_viewports.push_back({{l, t, w, h, n, f}});
}

namespace {

class Widescreen : public ::testing::Test {
protected:
    void SetUp() override {
        g_projections.clear();
        g_viewports.clear();
        hmts_widescreen_mode = 0;
        hmts_hud_at_edges = 0;
    }
    static void size(int32_t w, int32_t h) {
        hmts_render_size[0] = w;
        hmts_render_size[1] = h;
    }
};

TEST_F(Widescreen, FactorTable) {
    struct Case {
        int32_t w, h;
        float factor;
    };
    // The factor is 4/3 divided by the aspect: 1920 / 1080 is 1.778, which gives 0.75. A zero or
    // negative size gives 1, and so does a screen narrower than 4:3. The pair 1343 and 1344
    // encloses the threshold.
    const Case cases[] = {
        {1280, 960, 1.0f},  {640, 480, 1.0f},   {1920, 1080, 0.75f},
        {0, 1080, 1.0f},    {1920, -1, 1.0f},   {1344, 1000, 1.33333337f / 1.344f},
        {1000, 1000, 1.0f}, {1343, 1000, 1.0f}, // aspect 1.343: at or below the threshold
    };
    for (const Case& c : cases) {
        size(c.w, c.h);
        EXPECT_FLOAT_EQ(pc_widescreen_factor(), c.factor) << c.w << "x" << c.h;
    }
}

TEST_F(Widescreen, HudOffset) {
    size(1920, 1080);
    EXPECT_EQ(pc_widescreen_hud_offset(), 0.0f);
    hmts_hud_at_edges = 1;
    // 53.333 equals 160 * (1 / 0.75 - 1). At 4:3 the bracket is 0, as the last check shows.
    EXPECT_NEAR(pc_widescreen_hud_offset(), 53.333f, 1e-3f);
    size(640, 480);
    EXPECT_EQ(pc_widescreen_hud_offset(), 0.0f);
}

TEST_F(Widescreen, ProjectionSqueezeByModeAndType) {
    size(1920, 1080);
    Mtx44f m = {};
    m[0][0] = 2.0f;
    m[1][1] = 3.0f;
    struct Case {
        int32_t mode, type;
        float expected;
    };
    // Mode 0 squeezes both projection types, 2 * 0.75 = 1.5. Mode 1 squeezes neither, and mode 2
    // only type 1.
    const Case cases[] = {{0, 0, 1.5f}, {0, 1, 1.5f}, {1, 0, 2.0f}, {1, 1, 2.0f}, {2, 0, 2.0f}, {2, 1, 1.5f}};
    for (const Case& c : cases) {
        hmts_widescreen_mode = c.mode;
        pc_widescreen_projection(m, c.type);
        ASSERT_FALSE(g_projections.empty());
        EXPECT_FLOAT_EQ(g_projections.back().m[0][0], c.expected) << c.mode << " " << c.type;
        EXPECT_EQ(g_projections.back().m[1][1], 3.0f);
        EXPECT_EQ(g_projections.back().type, static_cast<uint32_t>(c.type));
    }
    EXPECT_EQ(m[0][0], 2.0f); // the caller's matrix is never changed
}

TEST_F(Widescreen, ViewportSqueezeOnlyInModeTwoAndNotFullScreen) {
    size(1920, 1080);
    struct Case {
        int32_t mode;
        Viewport in, out;
    };
    // The squeeze is horizontal and about the centre at x = 320: 320 + (100 - 320) * 0.75 = 155,
    // and the width 200 becomes 150. A viewport of the full 640x480 passes unchanged.
    const Case cases[] = {
        {2, {{0, 0, 640, 480, 0, 1}}, {{0, 0, 640, 480, 0, 1}}},
        {2, {{100, 50, 200, 100, 0, 1}}, {{155, 50, 150, 100, 0, 1}}},
        {0, {{100, 50, 200, 100, 0, 1}}, {{100, 50, 200, 100, 0, 1}}},
        {1, {{100, 50, 200, 100, 0.5f, 1}}, {{100, 50, 200, 100, 0.5f, 1}}},
    };
    for (const Case& c : cases) {
        hmts_widescreen_mode = c.mode;
        const float* v = c.in.v;
        pc_widescreen_viewport(v[0], v[1], v[2], v[3], v[4], v[5]);
        ASSERT_FALSE(g_viewports.empty());
        for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(g_viewports.back().v[i], c.out.v[i]) << c.mode << " " << i;
    }
    size(1280, 960); // no squeeze at 4:3
    hmts_widescreen_mode = 2;
    pc_widescreen_viewport(100, 50, 200, 100, 0, 1);
    EXPECT_EQ(g_viewports.back().v[0], 100.0f);
}

} // namespace
