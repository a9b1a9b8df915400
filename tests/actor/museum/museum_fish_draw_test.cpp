// The exhibit's drawing: the fish matrix against points placed by hand, the body bend's limits,
// the screen test widened for wide windows, and the order of weeds, fish, lights and tanks.
#include <gtest/gtest.h>

#include "actor/museum/museum_fish.h"
#include "console/os/port_globals.h"
#include "game/gfx_list.h"
#include "game/graph.h"
#include "game/play.h"
#include "static/gamemath/matrix.h"
#include "support/game/game_data_file.h"
#include "support/game/museum_room.h"

#include <cstring>
#include <vector>

namespace {
using namespace orv::game_test;

Vec3f through_fish_matrix(const MuseumFish& f, const Vec3f& local) {
    mtxstk_push();
    museum_fish_fish_matrix(&f);
    Vec3f out{};
    mtxstk_transform_point(&local, &out);
    mtxstk_pop();
    return out;
}

TEST(MuseumFishDraw, TheFishMatrix) {
    PlayShell shell;
    MuseumFish f{};
    f.params.scale = 0.01f;
    f.params.half_height = 4.0f;
    f.params.pivot_offset = -4.0f;
    f.position = {100, 80, 200};
    f.draw_offset.y = 0.5f;
    struct Case {
        int16_t yaw, pitch;
        Vec3f local, world;
    } cases[] = {
        // (0, 0, 1) after the scale, (0, -1, 3) after the inner shift, (0, 0, -3) after the outer.
        {0, 0, {0, 0, 100}, {100, 80.5f, 197}},
        // Heading +x carries the nose along +x.
        {0x4000, 0, {0, 0, 100}, {97, 80.5f, 200}},
        // Nose down a quarter turn: (0, -1, 3) becomes (0, -3, -1) about the pivot.
        {0, 0x4000, {0, 0, 100}, {100, 78.5f, 193}},
        {0, 0, {100, 0, 0}, {101, 80.5f, 196}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.yaw << " " << c.pitch << " " << c.local.x);
        f.yaw = c.yaw;
        f.pitch = c.pitch;
        const Vec3f w = through_fish_matrix(f, c.local);
        EXPECT_NEAR(w.x, c.world.x, 1e-3f);
        EXPECT_NEAR(w.y, c.world.y, 1e-3f);
        EXPECT_NEAR(w.z, c.world.z, 1e-3f);
    }
    // The roll is -bend / 2, held at 3,640 either way.
    auto same = [&](int16_t a, int16_t b) {
        f.yaw = f.pitch = 0;
        f.bend = a;
        const Vec3f pa = through_fish_matrix(f, {100, 0, 0});
        f.bend = b;
        const Vec3f pb = through_fish_matrix(f, {100, 0, 0});
        return std::fabs(pa.x - pb.x) < 1e-5f && std::fabs(pa.y - pb.y) < 1e-5f;
    };
    EXPECT_TRUE(same(7280, 20000));
    EXPECT_FALSE(same(6000, 7280));
    EXPECT_TRUE(same(-7279, -20000));
    EXPECT_FALSE(same(-6000, -7279));
    f.bend = 1000;
    const Vec3f bent = through_fish_matrix(f, {100, 0, 0});
    f.bend = 0;
    const Vec3f straight = through_fish_matrix(f, {100, 0, 0});
    EXPECT_GT(std::fabs(bent.y - straight.y), 0.01f);
}

TEST(MuseumFishDraw, TheBendJointAndItsLimits) {
    struct Case {
        int tank;
        float weight;
        int16_t bend;
        int joint;
        int16_t y, x;
    } cases[] = {
        {2, 0.6f, 1000, 2, -2000, -500},   {2, 0.6f, 6000, 2, -10922, -3000}, {2, 0.6f, 10000, 2, -10922, -4551},
        {2, 0.6f, -10000, 2, 10922, 4551}, {4, 0.85f, 6000, 2, -6000, -3000}, {4, 0.6f, 1000, 2, -2000, -500},
        {4, 0.4f, 1000, 2, -3000, -500},   {2, 0.6f, 6000, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tank << " " << c.weight << " " << c.bend << " " << c.joint);
        MuseumFish f{};
        f.tank = static_cast<int16_t>(c.tank);
        f.params.weight = c.weight;
        f.bend = c.bend;
        RotAngles r{0, 0, 0};
        Vec3f t{};
        EXPECT_EQ(museum_fish_bend_joint(nullptr, nullptr, c.joint, nullptr, nullptr, &f, &r, &t), 1);
        EXPECT_EQ(r.y, c.y);
        EXPECT_EQ(r.x, c.x);
    }
}

TEST(MuseumFishDraw, TheScreenTestWidensForWideWindows) {
    PlayShell shell;
    // The identity view: x maps to 160 + 160 x, y to 120 - 120 y.
    mtxf_identity(&shell.play()->view_projection[0]);
    const int32_t saved[2] = {hmts_render_size[0], hmts_render_size[1]};
    struct Case {
        int width, height;
        Vec3f point;
        float a, b, c;
        bool shown;
    } cases[] = {
        {640, 480, {-0.9f, 0, 0}, 0, 0, 0, true},
        {640, 480, {-1.2f, 0, 0}, 0, 0, 0, false},
        {640, 480, {-1.2f, 0, 0}, 40, 0, 0, true},
        {640, 480, {1.2f, 0, 0}, 0, 0, 0, false},
        // 16:9: the factor 0.75 widens the margin by 160 / 3.
        {1920, 1080, {-1.2f, 0, 0}, 0, 0, 0, true},
        {1920, 1080, {1.3f, 0, 0}, 0, 0, 0, true},
        {1920, 1080, {-1.4f, 0, 0}, 0, 0, 0, false},
        {640, 480, {0, 1.1f, 0}, 0, 20, 0, true},
        {640, 480, {0, 1.1f, 0}, 0, 10, 0, false},
        {640, 480, {0, -1.1f, 0}, 0, 0, 12.1f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " " << c.point.x << "," << c.point.y);
        hmts_render_size[0] = c.width;
        hmts_render_size[1] = c.height;
        EXPECT_EQ(museum_fish_on_screen(shell.play(), &c.point, c.a, c.b, c.c), c.shown);
    }
    hmts_render_size[0] = saved[0];
    hmts_render_size[1] = saved[1];
}

// The tanks' lists, each its own, given to the exhibit's models.
struct TankLists {
    GfxCommand setup[1]{}, small_body[1]{}, small_water[1]{}, large_body[1]{}, large_water[1]{};
};

// One draw of the exhibit in a new frame, with the tanks' lists; the fish whose draw procedure
// ran, in the order they ran.
std::vector<int> draw_recording_fish(MuseumRoom& room, MuseumFishExhibit* ex, TankLists& tanks) {
    museum_fish_models.setup_list = tanks.setup;
    museum_fish_models.small_tank_body = tanks.small_body;
    museum_fish_models.small_tank_water = tanks.small_water;
    museum_fish_models.large_tank_body = tanks.large_body;
    museum_fish_models.large_tank_water = tanks.large_water;
    std::vector<int> drawn;
    static std::vector<int>* order = nullptr;
    order = &drawn;
    const MuseumFishProcessTable saved = museum_fish_process_table;
    for (int i = 0; i < kMuseumFish; i++)
        museum_fish_process_table.draw[i] = [](MuseumFish* f, PlayState*) { order->push_back(f->index); };
    room.shell.new_frame();
    museum_fish_draw(&ex->actor, room.play());
    museum_fish_process_table = saved;
    order = nullptr;
    return drawn;
}

TEST(MuseumFishDraw, DrawOrder) {
    FakeNeighbours fakes;
    MuseumRoom room;
    for (int f : {0, 12, 33, 35}) MuseumRoom::donate_fish(f, 1);
    MuseumFishExhibit* ex = room.build();
    // Everything near the middle of the screen.
    Matrix4f& vp = room.play()->view_projection[0];
    mtxf_identity(&vp);
    vp.m[0][0] = vp.m[1][1] = vp.m[2][2] = 1e-4f;
    TankLists tanks;
    const std::vector<int> drawn = draw_recording_fish(room, ex, tanks);
    GfxCommand *setup = tanks.setup, *small_body = tanks.small_body, *large_body = tanks.large_body;
    EXPECT_EQ(drawn, (std::vector<int>{0, 12, 35, 33}));
    // The opaque list: 14 weeds (three joint lists each), the set-up list, then the large tank's
    // body and the four small tanks' bodies; no lotus while the frog is there.
    TwoEndArena* opaque = graph_list(room.play()->state.graph, kListOpaque);
    std::vector<const GfxCommand*> calls;
    for (auto* c = reinterpret_cast<const GfxCommand*>(opaque->base);
         c < reinterpret_cast<const GfxCommand*>(opaque->head); c++)
        if (c->w0 == kGfxCallList) calls.push_back(reinterpret_cast<const GfxCommand*>(c->ptr));
    std::vector<const GfxCommand*> tail(calls.end() - 5, calls.end());
    EXPECT_EQ(tail, (std::vector<const GfxCommand*>{large_body, small_body, small_body, small_body, small_body}));
    int weed_calls = 0, setup_at = -1;
    for (size_t i = 0; i < calls.size(); i++) {
        if (calls[i] == room.joint_list) weed_calls++;
        if (calls[i] == setup) setup_at = static_cast<int>(i);
    }
    EXPECT_EQ(weed_calls, 14 * 3);
    EXPECT_GE(setup_at, 14 * 3);
    // Without the frog the lotus follows each small tank.
    MuseumRoom::donate_fish(33, 0);
    ex = room.build();
    room.shell.new_frame();
    museum_fish_draw(&ex->actor, room.play());
    int lotus_joints = 0;
    for (auto* c = reinterpret_cast<const GfxCommand*>(opaque->base);
         c < reinterpret_cast<const GfxCommand*>(opaque->head); c++)
        if (c->w0 == kGfxCallList && reinterpret_cast<const GfxCommand*>(c->ptr) == room.joint_list) lotus_joints++;
    // Weeds, four draws of the ten-joint lotus, fish 0 and 12 (the jellyfish draws translucent).
    EXPECT_EQ(lotus_joints, 14 * 3 + 4 * 10 + 2 * 3);
}

// With the whole room behind the camera (w -1) every mirror image falls near the middle of the
// screen, yet nothing that the screen test guards is drawn: only the frog (33), which the exhibit
// draws at its fixed place without the test.
TEST(MuseumFishDraw, NothingBehindTheCameraPassesTheScreenTest) {
    FakeNeighbours fakes;
    MuseumRoom room;
    for (int f : {0, 12, 33, 35}) MuseumRoom::donate_fish(f, 1);
    MuseumFishExhibit* ex = room.build();
    Matrix4f& vp = room.play()->view_projection[0];
    mtxf_identity(&vp);
    vp.m[0][0] = vp.m[1][1] = vp.m[2][2] = 1e-4f;
    vp.m[3][3] = -1.0f;
    TankLists tanks;
    const std::vector<int> drawn = draw_recording_fish(room, ex, tanks);
    const GfxCommand *small_body = tanks.small_body, *large_body = tanks.large_body;
    museum_fish_models = {};
    EXPECT_EQ(drawn, (std::vector<int>{33}));
    TwoEndArena* opaque = graph_list(room.play()->state.graph, kListOpaque);
    int weeds_and_tanks = 0;
    for (auto* c = reinterpret_cast<const GfxCommand*>(opaque->base);
         c < reinterpret_cast<const GfxCommand*>(opaque->head); c++) {
        const auto* list = reinterpret_cast<const GfxCommand*>(c->ptr);
        if (c->w0 == kGfxCallList && (list == room.joint_list || list == small_body || list == large_body))
            weeds_and_tanks++;
    }
    EXPECT_EQ(weeds_and_tanks, 0);
}

} // namespace

namespace {
using namespace orv::game_test;

// The large tank lies in world coordinates and is drawn with texel centring switched on: in
// each list its model is bracketed by the interpreter mode commands on (0xD5020001) and off
// (0xD5020000), both with the parameter 0.
TEST(MuseumFishDraw, TheLargeTankIsDrawnWithTexelCentringOn) {
    FakeNeighbours fakes;
    MuseumRoom room;
    MuseumFishExhibit* ex = room.build();
    Matrix4f& vp = room.play()->view_projection[0];
    mtxf_identity(&vp);
    vp.m[0][0] = vp.m[1][1] = vp.m[2][2] = 1e-4f;
    GfxCommand large_body[1]{}, large_water[1]{};
    museum_fish_models.large_tank_body = large_body;
    museum_fish_models.large_tank_water = large_water;
    room.shell.new_frame();
    museum_fish_draw(&ex->actor, room.play());
    struct Case {
        GraphList list;
        const GfxCommand* model;
    } cases[] = {{kListOpaque, large_body}, {kListTranslucent, large_water}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        const TwoEndArena* arena = graph_list(room.play()->state.graph, c.list);
        std::vector<GfxCommand> commands(reinterpret_cast<const GfxCommand*>(arena->base),
                                         reinterpret_cast<const GfxCommand*>(arena->head));
        size_t at = commands.size();
        for (size_t i = 0; i < commands.size(); i++)
            if (commands[i].w0 == kGfxCallList && reinterpret_cast<const GfxCommand*>(commands[i].ptr) == c.model)
                at = i;
        ASSERT_LT(at, commands.size());
        ASSERT_GE(at, 1u);
        ASSERT_LT(at + 1, commands.size());
        EXPECT_EQ(commands[at - 1].w0, 0xD5020001u);
        EXPECT_EQ(commands[at - 1].w1, 0u);
        EXPECT_EQ(commands[at + 1].w0, 0xD5020000u);
        EXPECT_EQ(commands[at + 1].w1, 0u);
    }
    museum_fish_models.large_tank_body = nullptr;
    museum_fish_models.large_tank_water = nullptr;
}

TEST(MuseumFishDraw, TheSetUpListAndTheTanksAreTheDataFilesModels) {
    FakeNeighbours fakes;
    MuseumRoom room;
    MuseumRoom::donate_fish(0, 1);
    // Every fish, weed and the lotus one skeleton and animation; then the set-up list, the small
    // tank's body and the large tank's body.
    GameDataFile data(data_skeleton("body", 3) + data_animation("swim", 3, 40) + data_list("setup", 0xA40) +
                      data_list("small_body", 0xA41) + data_list("large_body", 0xA42) + "table museum_fish_models\n  " +
                      data_repeat("@body", kMuseumFish) + " " + data_repeat("@swim", kMuseumFish) +
                      " @body @body @body @swim @swim @swim @body @swim" +
                      " @setup @small_body - @large_body - - - - - -\nend\n");
    ASSERT_TRUE(data.applied()) << data.error();
    MuseumFishExhibit* ex = room.build();
    Matrix4f& vp = room.play()->view_projection[0];
    mtxf_identity(&vp);
    vp.m[0][0] = vp.m[1][1] = vp.m[2][2] = 1e-4f;
    const MuseumFishProcessTable saved = museum_fish_process_table;
    for (int i = 0; i < kMuseumFish; i++) museum_fish_process_table.draw[i] = [](MuseumFish*, PlayState*) {};
    room.shell.new_frame();
    museum_fish_draw(&ex->actor, room.play());
    museum_fish_process_table = saved;
    const TwoEndArena* opaque = graph_list(room.play()->state.graph, kListOpaque);
    EXPECT_EQ(called_markers(reinterpret_cast<const GfxCommand*>(opaque->base),
                             reinterpret_cast<const GfxCommand*>(opaque->head)),
              (std::vector<uint32_t>{0xA40, 0xA42, 0xA41, 0xA41, 0xA41, 0xA41}));
}

} // namespace
