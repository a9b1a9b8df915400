// The draw matrices of the eel, the crayfish and the frog against points placed by hand, and every
// group's draw words walked: one model matrix and the skeleton's joints per fish.
#include <gtest/gtest.h>

#include "actor/museum/museum_fish.h"
#include "actor/museum/museum_fish_kaeru.h"
#include "actor/museum/museum_fish_unagi.h"
#include "actor/museum/museum_fish_zari.h"
#include "game/gfx_list.h"
#include "game/graph.h"
#include "game/keyframe.h"
#include "game/play.h"
#include "static/gamemath/matrix.h"
#include "support/game/museum_room.h"

#include <vector>

namespace {
using namespace orv::game_test;

Vec3f group_point(void (*matrix)(const MuseumFish*), const MuseumFish& f, const Vec3f& local) {
    mtxstk_push();
    matrix(&f);
    Vec3f out{};
    mtxstk_transform_point(&local, &out);
    mtxstk_pop();
    return out;
}

TEST(GroupDraw, MatricesBuiltByHand) {
    PlayShell shell;
    struct Case {
        const char* name;
        void (*matrix)(const MuseumFish*);
        Vec3f position, offset;
        int16_t yaw;
        float pivot_offset, scale;
        Vec3f local, world;
    } cases[] = {
        // The eel: its sideways drift (1, -2) added; the pivot shift -13.5 turned to -x by the
        // heading +x.
        {"eel", &unagi_matrix, {200, 58, 200}, {1, 0, -2}, 0x4000, -13.5f, 0.0095f, {0, 0, 0}, {187.5f, 58, 198}},
        // The crayfish: the model's own turn (-90 degrees about x, 180 about y) makes its +z up,
        // then the pivot shift 5 along z.
        {"crayfish", &zari_matrix, {220, 53, 460}, {0, 0, 0}, 0, 5.0f, 0.0165f, {0, 0, 100}, {220, 54.65f, 465}},
        // The frog: the seat shift (-1.5, 0, -2), then -1 along the heading 135 degrees.
        {"frog",
         &kaeru_matrix,
         {450, 116, 250},
         {0, 0, 0},
         0x6000,
         -1.0f,
         0.01f,
         {0, 0, 0},
         {448.5f - 0.70711f, 116, 248.0f + 0.70711f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MuseumFish f{};
        f.position = c.position;
        f.draw_offset = c.offset;
        f.yaw = c.yaw;
        f.params.pivot_offset = c.pivot_offset;
        f.params.scale = c.scale;
        const Vec3f w = group_point(c.matrix, f, c.local);
        EXPECT_NEAR(w.x, c.world.x, 1e-3f);
        EXPECT_NEAR(w.y, c.world.y, 1e-3f);
        EXPECT_NEAR(w.z, c.world.z, 1e-3f);
    }
}

TEST(GroupDraw, EveryGroupDrawsOneMatrixAndItsJoints) {
    FakeNeighbours fakes;
    MuseumRoom room;
    for (int i = 0; i < kMuseumFish; i++) MuseumRoom::donate_fish(i, 1);
    MuseumFishExhibit* ex = room.build();
    for (int group = 0; group < kMuseumFishGroups; group++) {
        int fish = -1;
        for (int i = 0; i < kMuseumFish && fish < 0; i++)
            if (museum_fish_table[i].group == group) fish = i;
        SCOPED_TRACE(testing::Message() << "group " << group << " fish " << fish);
        ASSERT_GE(fish, 0);
        room.shell.new_frame();
        museum_fish_process_table.draw[fish](&ex->fish[fish], room.play());
        // The jellyfish draws translucent without a skeleton: bell and tentacles.
        const GraphList list = group == 19 ? kListTranslucent : kListOpaque;
        TwoEndArena* arena = graph_list(room.play()->state.graph, list);
        gfx_list_append(arena, kGfxEndList, 0, nullptr);
        int matrices = 0, joints = 0;
        for (const GfxCommand& c : walk_gfx(reinterpret_cast<const GfxCommand*>(arena->base))) {
            matrices += c.w0 == kGfxLoadModelMatrix;
            joints += c.w0 == kGfxCallList && reinterpret_cast<const GfxCommand*>(c.ptr) == room.joint_list;
        }
        if (group == 19) {
            EXPECT_EQ(matrices, 2);
            EXPECT_EQ(joints, 2);
        } else if (group == 20) {
            // The ten-joint lotus, then the frog.
            EXPECT_EQ(joints, 10 + 3);
            EXPECT_GE(matrices, 2);
        } else {
            EXPECT_EQ(joints, 3);
            EXPECT_GE(matrices, 1);
        }
    }
}

} // namespace
