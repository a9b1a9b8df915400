// The lottery drum: the colour of a spin, the ball launched 46 steps after each start of a turn,
// the ball's bounce on the tray and its walls, the clearing, and a drum outside the lottery day.
#include "actor/shop/lottery_drum.h"
#include "game/gfx_list.h"
#include "game/graph.h"
#include "game/m_actor.h"
#include "game/m_shop.h"
#include "game/play.h"
#include "support/game/game_data_file.h"
#include "support/game/game_harness.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace orv::game_test;

struct DrumRig {
    FakeNeighbours fakes;
    PlayShell shell;
    LotteryDrumActor drum{};
    KeyAnimation turning{};
    LotteryDrumModels models{};
    GfxCommand ball_list[1] = {};
    uint8_t textures[4] = {};
    int saved_mode = shop_day_kind;

    explicit DrumRig(int mode = kShopDayMonthEnd) {
        shop_day_kind = mode;
        turning.frame_count = 60; // 120 steps at half speed
        models.turning = &turning;
        models.ball = ball_list;
        for (int c = 0; c < 4; ++c) models.ball_texture[c] = &textures[c];
        lottery_drum_set_models(&models);
        drum.actor.world.pos = {160.0f, 60.0f, 190.0f};
        drum.actor.move = drum.actor.draw = nullptr;
        lottery_drum_ct(&drum.actor, shell.play());
    }
    ~DrumRig() {
        lottery_drum_dt(&drum.actor, shell.play());
        lottery_drum_set_models(nullptr);
        shop_day_kind = saved_mode;
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i) lottery_drum_move(&drum.actor, shell.play());
    }
    std::vector<GfxCommand> draw() {
        TwoEndArena* o = graph_list(shell.play()->state.graph, kListOpaque);
        GfxCommand* from = gfx_list_cursor(o);
        lottery_drum_draw(&drum.actor, shell.play());
        return {from, gfx_list_cursor(o)};
    }
};

TEST(LotteryDrum, ASpinTurnsTheDrumAndDropsABallOfItsColourAtStep46) {
    DrumRig rig;
    ScriptedRandom random;
    lottery_service_table* s = service_table_pointers().lottery_service;
    ASSERT_EQ(s, &rig.drum.service);
    EXPECT_EQ(rig.drum.actor.move, &lottery_drum_move);
    EXPECT_EQ(s->spin(6), 1);
    EXPECT_EQ(rig.drum.colour, 2);
    rig.steps(1);
    EXPECT_EQ(rig.drum.action, 1);
    EXPECT_EQ(rig.fakes.log.starting("Vx_SourceSeStart(4177,").size(), 1u);
    rig.steps(45);
    EXPECT_EQ(rig.drum.ball.state, 0);
    random.queue({0.5f, 0.5f, 0.25f});
    rig.steps(1); // step count 46
    const LotteryBall& b = rig.drum.ball;
    EXPECT_EQ(b.state, 1);
    EXPECT_EQ(b.colour, 2);
    EXPECT_FLOAT_EQ(b.position.x, 170.0f);
    EXPECT_FLOAT_EQ(b.position.y, 70.0f);
    EXPECT_FLOAT_EQ(b.vertical_speed, -0.2f);
    EXPECT_FLOAT_EQ(b.horizontal_speed, 0.275f);
    EXPECT_EQ(b.direction, 0x4000 - 1024);
    // A new spin while turning starts the turn again: the next ball 46 steps after it.
    s->spin(1);
    rig.steps(1);
    EXPECT_EQ(rig.drum.step_count, 1);
    s->clear_ball();
    EXPECT_EQ(b.state, 0);
    rig.steps(45);
    EXPECT_EQ(b.state, 0);
    rig.steps(1);
    EXPECT_EQ(b.state, 1);
    EXPECT_EQ(b.colour, 1);
    // The ball is drawn with its colour's texture.
    const std::vector<GfxCommand> cmds = rig.draw();
    bool textured = false;
    for (const GfxCommand& c : cmds)
        textured = textured || (c.w0 == 0xDB060020u && c.ptr == reinterpret_cast<uintptr_t>(&rig.textures[1]));
    EXPECT_TRUE(textured);
    // After the turn's animation the drum is idle again.
    rig.steps(200);
    EXPECT_EQ(rig.drum.action, 0);
}

// The dropped ball faces the camera: the draw walk gives it its scaled matrix at the ball, then
// the play state's camera-facing matrix, then its colour's texture and the ball model.
TEST(LotteryDrum, TheBallIsDrawnFacingTheCamera) {
    DrumRig rig;
    ScriptedRandom random;
    uint8_t camera_facing[64] = {};
    rig.shell.play()->billboard_fixed = camera_facing;
    service_table_pointers().lottery_service->spin(2);
    rig.steps(48);
    ASSERT_NE(rig.drum.ball.state, 0);
    TwoEndArena* o = graph_list(rig.shell.play()->state.graph, kListOpaque);
    GfxCommand* from = gfx_list_cursor(o);
    m_actor_draw_one(&rig.drum.actor, rig.shell.play());
    const std::vector<GfxCommand> cmds(from, gfx_list_cursor(o));
    size_t call = cmds.size();
    for (size_t i = 0; i < cmds.size(); ++i)
        if (cmds[i].w0 == kGfxCallList && cmds[i].ptr == reinterpret_cast<uintptr_t>(rig.ball_list)) call = i;
    ASSERT_LT(call, cmds.size());
    ASSERT_GE(call, 3u);
    EXPECT_EQ(cmds[call - 3].w0, 0xDA380003u);
    EXPECT_EQ(cmds[call - 2].w0, 0xDA380001u);
    EXPECT_EQ(cmds[call - 2].ptr, reinterpret_cast<uintptr_t>(camera_facing));
    EXPECT_EQ(cmds[call - 1].w0, 0xDB060020u);
    EXPECT_EQ(cmds[call - 1].ptr, reinterpret_cast<uintptr_t>(&rig.textures[2]));
}

TEST(LotteryDrum, TheBallBouncesOnTheTrayAndTurnsBackFromItsWalls) {
    ScriptedRandom random;
    random.queue({0.0f, 0.0f, 0.5f});
    LotteryBall b{};
    const Vec3f centre = {0.0f, 0.0f, 0.0f};
    const Vec3f from = {0.0f, 3.0f, 0.0f};
    lottery_ball_launch(&b, &from, 0, &centre);
    EXPECT_EQ(b.direction, 0x4000);
    lottery_ball_step(&b); // launched: falls 0.3 to 2.7
    EXPECT_EQ(b.state, 2);
    EXPECT_NEAR(b.position.y, 2.7f, 1e-5f);
    lottery_ball_step(&b); // -0.45: 2.25
    EXPECT_NEAR(b.position.y, 2.25f, 1e-5f);
    EXPECT_EQ(b.on_tray, 0);
    lottery_ball_step(&b); // -0.6: below the tray, held at 2
    EXPECT_FLOAT_EQ(b.position.y, 2.0f);
    EXPECT_EQ(b.on_tray, 1);
    lottery_ball_step(&b); // the bounce: -0.4 of the fall, then gravity
    EXPECT_NEAR(b.vertical_speed, 0.24f - 0.15f, 1e-5f);
    EXPECT_EQ(b.on_tray, 0);
    EXPECT_EQ(b.was_on_tray, 1);
    // Rolling along +x it meets the wall at +20, which records 0xC000; the next step takes that
    // direction turned by 0x8000 and slows by 0.985.
    for (int i = 0; i < 200 && !b.wall_hit; ++i) lottery_ball_step(&b);
    ASSERT_EQ(b.wall_hit, 1);
    EXPECT_FLOAT_EQ(b.position.x, 20.0f);
    EXPECT_EQ(b.wall_direction, static_cast<int16_t>(0xC000));
    const float speed = b.horizontal_speed;
    const bool rolling = b.on_tray && b.was_on_tray;
    lottery_ball_step(&b);
    EXPECT_EQ(b.direction, 0x4000);
    EXPECT_NEAR(b.horizontal_speed, speed * 0.985f * (rolling ? 0.99f : 1.0f), 1e-6f);
    EXPECT_LE(b.position.x, 20.0f);
    EXPECT_GE(b.position.z, -7.0f);
    EXPECT_LE(b.position.z, 7.0f);
}

TEST(LotteryDrum, OutsideTheLotteryDayTheServiceIsThereButNothingShows) {
    DrumRig rig(kShopDayOrdinary);
    EXPECT_EQ(rig.drum.active, 0);
    EXPECT_EQ(rig.drum.actor.move, nullptr);
    lottery_service_table* s = service_table_pointers().lottery_service;
    ASSERT_NE(s, nullptr);
    s->spin(3);
    rig.drum.ball.state = 1;
    EXPECT_TRUE(rig.draw().empty());
}

} // namespace

namespace {
using namespace orv::game_test;

TEST(LotteryDrum, TheDataFilesDrumIsTheOneBuiltAndItGoesWithTheFile) {
    DrumRig rig; // its own models, replaced by the file's
    LotteryDrumActor drum{};
    {
        GameDataFile data(data_skeleton("drum", 3) + data_animation("drum_turning", 3, 44) + data_list("ball", 0x720) +
                          "table lottery_drum_file_models\n  @drum @drum_turning @ball - - - -\nend\n");
        ASSERT_TRUE(data.applied()) << data.error();
        lottery_drum_ct(&drum.actor, rig.shell.play());
        ASSERT_NE(drum.anime.skeleton, nullptr);
        EXPECT_EQ(drum.anime.skeleton->joint_count, 3);
        ASSERT_NE(drum.anime.animation, nullptr);
        EXPECT_EQ(drum.anime.animation->frame_count, 44);
        lottery_drum_dt(&drum.actor, rig.shell.play());
    }
    LotteryDrumActor later{};
    lottery_drum_ct(&later.actor, rig.shell.play());
    EXPECT_EQ(later.anime.skeleton, nullptr) << "no model once the file is gone";
    lottery_drum_dt(&later.actor, rig.shell.play());
}

} // namespace
