// The waterfalls: the three items on their two kinds, the sound raised 40 above the fall, the
// scrolling fall in the translucent list, the shine's alpha by the after-rain level, the shine
// turned so that the model's +z axis lies along the camera's z axis (skipped when the camera looks
// along the world z axis) and the third item drawn mirrored in x.
#include <gtest/gtest.h>

#include "structure_test_support.h"

#include "actor/structure/ac_waterfall.h"
#include "game/m_weather.h"
#include "game/play.h"
#include "support/game/segment_words.h"

#include <cmath>
#include <string>

namespace orv::game_test {
namespace {

class Waterfall : public BuildingTest {
protected:
    GfxCommand fall[2][1]{}, shine[2][1]{};

    void SetUp() override {
        BuildingTest::SetUp();
        for (int k = 0; k < 2; k++) {
            fall[k][0] = {kGfxEndList, 0, 0};
            shine[k][0] = {kGfxEndList, 1, 0};
            waterfall_models[k] = {fall[k], shine[k]};
        }
        env_rainbow_level = 0.0f;
        camera_axis(0.6f, 0.0f, 0.8f);
    }
    void TearDown() override {
        for (WaterfallModels& m : waterfall_models) m = {};
        env_rainbow_level = 0.0f;
    }
    void camera_axis(float x, float y, float z) {
        Matrix4f& b = world.play()->billboard;
        b.m[2][0] = x;
        b.m[2][1] = y;
        b.m[2][2] = z;
    }
    std::vector<GfxCommand> translucent() {
        return written_commands(graph_list(world.play()->state.graph, kListTranslucent));
    }
    static int count_calls(const std::vector<GfxCommand>& list, const GfxCommand* target) {
        int n = 0;
        for (const GfxCommand& c : list) n += c.w0 == kGfxCallList && c.ptr == reinterpret_cast<uintptr_t>(target);
        return n;
    }
    // The alpha of the shine's environment colour; -1 when none was written.
    static int shine_alpha(const std::vector<GfxCommand>& list) {
        for (const GfxCommand& c : list)
            if (c.w0 == 0xFB000000u) return static_cast<int>(c.w1 & 0xFF);
        return -1;
    }
    static float det3(const Matrix4f& m) {
        return m.m[0][0] * (m.m[1][1] * m.m[2][2] - m.m[1][2] * m.m[2][1]) -
               m.m[0][1] * (m.m[1][0] * m.m[2][2] - m.m[1][2] * m.m[2][0]) +
               m.m[0][2] * (m.m[1][0] * m.m[2][1] - m.m[1][1] * m.m[2][0]);
    }
};

TEST_F(Waterfall, TheThreeItemsStandOnTwoKindsAndSoundFortyAboveTheFall) {
    const struct {
        uint16_t item;
        int16_t profile;
    } items[] = {{0x580D, 83}, {0x580E, 84}, {0x580F, 84}};
    PlayState* play = world.play();
    int ux = 4;
    for (const auto& c : items) {
        StructureActor* fall_actor = make(c.item, ux, 8);
        ASSERT_NE(fall_actor, nullptr) << c.item;
        Actor& a = fall_actor->actor;
        EXPECT_EQ(a.profile_id, c.profile);
        EXPECT_EQ(a.name_id, c.item);
        // The listener 140 above the fall's foot hears it 100 away.
        play->camera_eye = {a.world.pos.x, a.world.pos.y + 140.0f, a.world.pos.z};
        fakes.log.clear();
        world.frames(2);
        EXPECT_EQ(fakes.log.starting("Vx_SourceLevelStart(").size(), 2u);
        EXPECT_TRUE(fakes.log.has("Vx_SourceLevelStart(12,0,100)")) << c.item;
        m_actor_delete(&play->actors, &a, play);
        ux += 4;
    }
}

TEST_F(Waterfall, WithoutTheAfterRainLevelOnlyTheScrollingFallIsDrawn) {
    StructureActor* s = make(0x580D);
    world.draw(&s->actor);
    const std::vector<GfxCommand> list = translucent();
    EXPECT_EQ(count_calls(list, fall[0]), 1);
    EXPECT_EQ(count_calls(list, shine[0]), 0);
    EXPECT_EQ(shine_alpha(list), -1);
    // The four scroll segments 8 to 11 are set before the fall is called.
    size_t fall_at = 0;
    std::vector<int> segments;
    for (size_t i = 0; i < list.size(); i++) {
        if ((list[i].w0 & 0xFFFF0000u) == kSegmentCommand) segments.push_back((list[i].w0 & 0xFF) / 4);
        if (list[i].w0 == kGfxCallList && fall_at == 0) fall_at = i;
    }
    EXPECT_EQ(segments, (std::vector<int>{8, 9, 10, 11}));
    EXPECT_EQ(list[fall_at - 1].w0, kGfxLoadModelMatrix);
}

TEST_F(Waterfall, TheShinesAlphaFollowsTheAfterRainLevel) {
    StructureActor* s = make(0x580E);
    const struct {
        float level;
        int alpha;
    } cases[] = {{1.0f, 255}, {0.5f, 128}, {0.25f, 64}, {0.999f, 255}, {0.002f, 0}, {0.0039f, 0}, {0.004f, 1}};
    for (const auto& c : cases) {
        env_rainbow_level = c.level;
        world.draw(&s->actor);
        const std::vector<GfxCommand> list = translucent();
        EXPECT_EQ(shine_alpha(list), c.alpha) << c.level;
        EXPECT_EQ(count_calls(list, fall[1]), 1);
        EXPECT_EQ(count_calls(list, shine[1]), 1);
    }
    // The shine's render mode and its geometry mode (shade, fog and smooth shading only).
    const std::vector<GfxCommand> list = translucent();
    bool render_mode = false, geometry = false;
    for (const GfxCommand& c : list) {
        render_mode |= c.w0 == 0xE200001Cu && c.w1 == 0xC8104240u;
        geometry |= c.w0 == 0xD9000000u && c.w1 == 0x00210004u;
    }
    EXPECT_TRUE(render_mode);
    EXPECT_TRUE(geometry);
}

TEST_F(Waterfall, LookingAlongTheWorldZAxisSkipsOnlyTheShine) {
    StructureActor* s = make(0x580D);
    env_rainbow_level = 1.0f;
    for (float z : {1.0f, -1.0f}) {
        camera_axis(0.0f, 0.0f, z);
        world.draw(&s->actor);
        const std::vector<GfxCommand> list = translucent();
        EXPECT_EQ(count_calls(list, fall[0]), 1) << z;
        EXPECT_EQ(count_calls(list, shine[0]), 0) << z;
        EXPECT_EQ(shine_alpha(list), -1) << z;
    }
    // A hair off the axis the shine comes back.
    camera_axis(0.001f, 0.0f, 0.9999995f);
    world.draw(&s->actor);
    EXPECT_EQ(count_calls(translucent(), shine[0]), 1);
}

TEST_F(Waterfall, TheStraightShineTurnsTheModelsZAxisOntoTheCameras) {
    env_rainbow_level = 1.0f;
    StructureActor* s = make(0x580D, 8, 8);
    ASSERT_NE(s, nullptr);
    s->actor.shape_angle.y = 0x3000;
    world.draw(&s->actor);
    // The shine's matrix: the model's +z (row 2) along d = (0.6, 0, 0.8) at the actor's scale 0.01,
    // placed at the world position whatever the facing, not mirrored.
    const Matrix4f& m = *mtxstk_current();
    EXPECT_NEAR(m.m[2][0], 0.006f, 1e-5f);
    EXPECT_NEAR(m.m[2][1], 0.0f, 1e-5f);
    EXPECT_NEAR(m.m[2][2], 0.008f, 1e-5f);
    EXPECT_NEAR(m.m[3][0], s->actor.world.pos.x, 1e-3f);
    EXPECT_NEAR(m.m[3][1], s->actor.world.pos.y, 1e-3f);
    EXPECT_NEAR(m.m[3][2], s->actor.world.pos.z, 1e-3f);
    EXPECT_GT(det3(m), 0.0f);
}

TEST_F(Waterfall, TheDiagonalShineIsFirstTurnedAnEighthAndTheThirdItemIsMirrored) {
    env_rainbow_level = 1.0f;
    // The model direction that the turn of 0xE000 (an eighth) about y carries onto +z ends along d
    // for both diagonal items: (-sin 45, 0, cos 45) or (sin 45, 0, cos 45) by the turn's sense.
    const float r = std::sqrt(0.5f);
    int lands[2][2] = {};
    float det[2] = {};
    int k = 0;
    for (uint16_t item : {uint16_t{0x580E}, uint16_t{0x580F}}) {
        StructureActor* s = make(item, 8, 8);
        ASSERT_NE(s, nullptr);
        world.draw(&s->actor);
        const Matrix4f& m = *mtxstk_current();
        int side = 0;
        for (float x : {-r, r}) {
            const float ix = x * m.m[0][0] + r * m.m[2][0], iy = x * m.m[0][1] + r * m.m[2][1],
                        iz = x * m.m[0][2] + r * m.m[2][2];
            lands[k][side++] =
                std::fabs(ix - 0.006f) < 1e-5f && std::fabs(iy) < 1e-5f && std::fabs(iz - 0.008f) < 1e-5f;
        }
        // The model's own +z does not land on d.
        EXPECT_GT(std::fabs(m.m[2][0] - 0.006f) + std::fabs(m.m[2][2] - 0.008f), 1e-3f) << item;
        det[k++] = det3(m);
        m_actor_delete(&world.play()->actors, &s->actor, world.play());
    }
    EXPECT_EQ(lands[0][0] + lands[0][1], 1);
    EXPECT_EQ(lands[0][0], lands[1][0]);
    EXPECT_EQ(lands[0][1], lands[1][1]);
    // Only the third item's shine is a mirror image.
    EXPECT_GT(det[0], 0.0f);
    EXPECT_LT(det[1], 0.0f);
    // Its fall is mirrored as well: with no shine the stack keeps the fall's matrix.
    env_rainbow_level = 0.0f;
    for (uint16_t item : {uint16_t{0x580E}, uint16_t{0x580F}}) {
        StructureActor* s = make(item, 8, 8);
        world.draw(&s->actor);
        EXPECT_EQ(det3(*mtxstk_current()) < 0.0f, item == 0x580F) << item;
        m_actor_delete(&world.play()->actors, &s->actor, world.play());
    }
}

TEST_F(Waterfall, TheModelsAGameDataFileGivesAreTheOnesDrawn) {
    for (WaterfallModels& m : waterfall_models) m = {};
    // The diagonal kind's fall marked 3 and shine marked 4.
    GameDataFile file(R"(orvelan-game-data 1
record lists GfxCommand 2
  0xDF000000 3 -   0xDF000000 4 -
end
table waterfall_models 1 1
  @lists[0] @lists[1]
end
)");
    ASSERT_TRUE(file.applied());
    StructureActor* s = make(0x580E);
    ASSERT_NE(s, nullptr);
    env_rainbow_level = 1.0f;
    world.draw(&s->actor);
    EXPECT_EQ(called_marks(graph_list(world.play()->state.graph, kListTranslucent)), (std::vector<uint32_t>{3, 4}));
    m_actor_delete(&world.play()->actors, &s->actor, world.play());
}

} // namespace
} // namespace orv::game_test
