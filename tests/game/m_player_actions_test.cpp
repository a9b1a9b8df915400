// The player's actions frame by frame through the real move procedure: the gaits under a
// scripted stick, their braking and lean, the skid, trip and fall, doors and edge walks, the
// queued scene walks and talks, and the scene actions.
#include "support/game/effect_harness.h"
#include "support/game/game_harness.h"

#include "actor/creature/ac_ins_lib.h"

#include "game/camera.h"
#include "game/m_demo.h"
#include "game/common_block.h"
#include "game/module_entry_points.h"
#include "game/m_field_info.h"
#include "game/m_field_near.h"
#include "game/m_player.h"
#include "game/m_player_act.h"
#include "game/m_player_anime.h"
#include "game/m_player_frame.h"
#include "game/m_player_item.h"
#include "game/m_player_lib.h"
#include "game/m_player_neighbours.h"
#include "game/m_island.h"
#include "game/m_message.h"
#include "game/m_npc_fields.h"
#include "game/m_npc_record.h"
#include "game/m_npc_schedule.h"
#include "game/svc_messages.h"
#include "game/play.h"
#include "game/player_records.h"
#include "static/gamemath/gamemath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace orv::game_test;

std::vector<std::string>* talk_log = nullptr;
// The demo manager's request board.

class PlayerActions : public ::testing::Test {
protected:
    void SetUp() override {
        reset_game_core();
        fresh_town();
        common_data.rt.player_record = common_data.save.players[0];
        field = std::make_unique<CollisionField>(2, 2);
        shell = std::make_unique<PlayerShell>(fakes);
        p = shell->player();
        play = shell->play();
        game_current_state = &play->state;
        keyframe_skeleton_ct(&p->anime_main, &anims.skeleton, nullptr, p->joint_table, p->morph_table);
        keyframe_skeleton_ct(&p->anime_part, &anims.skeleton, nullptr, p->joint_table, p->morph_table);
        p->anime_main_index = p->anime_part_index = p->joint_split_kind = -1;
        m_player_fill_service_table(&p->service_table);
        play->camera.angles.y = 0x4000; // the stick angle is the world angle
        p->actor.world.pos = {320.0f, 0.0f, 320.0f};
        p->actor.scale = {0.01f, 0.01f, 0.01f};
        talk_log = &talks;
        demo_board_clear();
        demo_talk_observer = [](const char* name, int32_t value) {
            talk_log->push_back(std::string(name) + "(" + std::to_string(value) + ")");
        };
    }
    void TearDown() override {
        demo_talk_observer = nullptr;
        talk_log = nullptr;
        demo_board_clear();
        random_set_source(nullptr);
        player_lib_set_demo_mode(0);
    }
    // One move frame of the player.
    void frame() { m_player_move(&p->actor, play); }
    void stick(float strength, int16_t angle) {
        play->stick.strength = strength;
        play->stick.angle = angle;
    }
    void dash_button(bool held) { play->state.pads[0].now.buttons = held ? 0x4000 : 0; }
    void start_in(int32_t action) {
        m_player_request_action(play, action, 45);
        frame();
        ASSERT_EQ(p->action, action);
    }
    void start_standing() {
        m_player_request_stand(play, -5.0f, 0.0f, 0, 45);
        frame();
        ASSERT_EQ(p->action, 7);
    }
    FakeNeighbours fakes;
    PlayerAnimationSet anims{{0, 33}, {1, 17}, {3, 17}, {19, 17}, {33, 30}, {57, 40}, {73, 40}};
    std::unique_ptr<CollisionField> field;
    std::unique_ptr<PlayerShell> shell;
    PlayerActor* p = nullptr;
    PlayState* play = nullptr;
    std::vector<std::string> talks;
};

struct FrameRow {
    int frame;
    int32_t action;
    float speed;
};

void expect_trace(PlayerActor* p, PlayState* play, int frames, std::initializer_list<FrameRow> rows) {
    std::vector<std::pair<int32_t, float>> seen;
    for (int i = 1; i <= frames; ++i) {
        m_player_move(&p->actor, play);
        seen.emplace_back(p->action, p->actor.speed);
    }
    for (const FrameRow& r : rows) {
        EXPECT_EQ(seen[r.frame - 1].first, r.action) << "frame " << r.frame;
        EXPECT_NEAR(seen[r.frame - 1].second, r.speed, 1e-4) << "frame " << r.frame;
    }
}

// ---- Gaits -----------------------------------------------------------------------------------

TEST_F(PlayerActions, FullStickWalksRunsAndDashesAtTheGaitThresholds) {
    start_standing();
    stick(1.0f, 0);
    // Frame 1 stands and asks to walk; the speed grows by 0.609 a frame; g x v >= 3.525 runs and
    // 4.875 (the full stick's target) dashes, each on the frame after the test.
    expect_trace(p, play, 11,
                 {{1, 7, 0.0f}, {2, 8, 0.609f}, {7, 8, 3.654f}, {8, 9, 4.263f}, {10, 9, 4.875f}, {11, 10, 4.875f}});
    // The dash lean: 3640 x (4.875 / 7.5)^6 = 274.5.
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_EQ(p->action, 10);
    EXPECT_NEAR(p->actor.shape_angle.x, 274.5, 3.0);
    // The dash button raises the target to 7.5 and the lean to the full 3640.
    dash_button(true);
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_NEAR(p->actor.speed, 7.5f, 1e-4);
    EXPECT_NEAR(p->actor.shape_angle.x, 3640, 3.0);
}

// The dash test holds for B, L or R: each raises a full stick's target from 4.875 to 7.5.
TEST_F(PlayerActions, BLOrRHeldDashesAtTheFullSpeed) {
    const struct {
        uint16_t buttons;
        float speed;
    } cases[] = {{0x4000, 7.5f}, {0x0020, 7.5f}, {0x0010, 7.5f}, {0x8000, 4.875f}, {0, 4.875f}};
    for (const auto& c : cases) {
        p->actor.speed = 0.0f;
        p->actor.world.pos = {320.0f, 0.0f, 100.0f};
        start_standing();
        stick(1.0f, 0);
        play->state.pads[0].now.buttons = c.buttons;
        for (int i = 0; i < 40; ++i) frame();
        EXPECT_NEAR(p->actor.speed, c.speed, 1e-4) << std::hex << c.buttons;
    }
}

TEST_F(PlayerActions, ReleasingTheStickBrakesDownThroughTheGaitsToStand) {
    start_standing();
    stick(1.0f, 0);
    dash_button(true);
    for (int i = 0; i < 40; ++i) frame();
    ASSERT_EQ(p->action, 10);
    ASSERT_NEAR(p->actor.speed, 7.5f, 1e-4);
    dash_button(false);
    stick(0.0f, 0);
    // 7.5 - 0.32625 n: below 4.875 at n = 9 (run from 10), below 3.525 at n = 13 (walk from 14),
    // 0 at n = 23 (stand from 24).
    expect_trace(p, play, 24,
                 {{1, 10, 7.17375f},
                  {9, 10, 4.56375f},
                  {10, 9, 4.2375f},
                  {13, 9, 3.25875f},
                  {14, 8, 2.9325f},
                  {22, 8, 0.3225f},
                  {23, 8, 0.0f},
                  {24, 7, 0.0f}});
}

TEST_F(PlayerActions, FrameFactorTwoDoublesTheStepsOfTheWalkingSpeed) {
    shell->set_frame_factor(2.0);
    start_standing();
    stick(1.0f, 0);
    // The speed steps scale by the frame factor: 1.218 a frame; 3.654 asks for run, 4.875 for dash.
    expect_trace(p, play, 7, {{2, 8, 1.218f}, {4, 8, 3.654f}, {5, 9, 4.872f}, {6, 9, 4.875f}, {7, 10, 4.875f}});
}

TEST_F(PlayerActions, ReversalEasesTheFacingByAtMost2500AFrame) {
    start_standing();
    stick(1.0f, 0);
    for (int i = 0; i < 4; ++i) frame();
    ASSERT_EQ(p->actor.shape_angle.y, 0);
    // The stick points back (32767): full stick eases by 1 - sqrt(0.5) = 0.29289323 of the
    // difference, clamped to 2500.
    stick(1.0f, 0x7FFF);
    frame();
    EXPECT_EQ(p->actor.shape_angle.y, 2500);
    // The target speed is 0 while the angle to the stick is 90 degrees or more: braking.
    EXPECT_LT(p->actor.speed, 2.436f);
}

TEST_F(PlayerActions, SharpTurnInADashSkidsWithBrakingAndStandsAtTheEnd) {
    // The town's camera (yaw 0x8000): the stick up (0x4000) runs toward -z (facing 0x8000).
    play->camera.angles.y = static_cast<int16_t>(0x8000);
    p->actor.world.angle.y = p->actor.shape_angle.y = static_cast<int16_t>(0x8000);
    start_standing();
    stick(1.0f, 0x4000);
    for (int i = 0; i < 11; ++i) frame();
    ASSERT_EQ(p->action, 10);
    ASSERT_EQ(p->actor.world.angle.y, static_cast<int16_t>(0x8000));
    // Dashing on the way the stick points: |0x8000 - 0x4000 - 0x4000| = 0, no skid.
    for (int i = 0; i < 20; ++i) frame();
    EXPECT_EQ(p->action, 10);
    // A quarter turn (stick right, 0): 16384 is below 18203, no skid.
    stick(1.0f, 0);
    frame();
    EXPECT_NE(p->requested_action, 13);
    // The stick straight back (0xC000): |0x8000 - 0xC000 - 0x4000| = 32768 skids.
    stick(1.0f, 0x4000);
    for (int i = 0; i < 40 && !(p->action == 10 && p->actor.world.angle.y == static_cast<int16_t>(0x8000)); ++i)
        frame();
    ASSERT_EQ(p->action, 10);
    ASSERT_EQ(p->actor.world.angle.y, static_cast<int16_t>(0x8000));
    stick(1.0f, static_cast<int16_t>(0xC000));
    frame();
    EXPECT_EQ(p->requested_action, 13);
    frame();
    ASSERT_EQ(p->action, 13);
    const float v = p->actor.speed;
    frame();
    EXPECT_NEAR(p->actor.speed, v - 0.261f, 1e-4);
    stick(0.0f, 0);
    int frames = 0;
    while (!(p->request_pending && p->requested_action == 7) && frames < 60) {
        frame();
        ++frames;
    }
    EXPECT_FLOAT_EQ(p->actor.speed, 0.0f);
    EXPECT_FLOAT_EQ(act_get<float>(p->request_data.bytes, 0), -12.0f);
    frame();
    EXPECT_EQ(p->action, 7);
    // Turned to the stick's world direction: 0xC000 + 0x8000 - 0x4000 = 0 (toward +z).
    EXPECT_EQ(p->actor.world.angle.y, 0);
}

// The skid's two ground effects carry the kind of the ground the player skids on: the burst as it
// starts and the turn footprint as it ends, so on sand they are sand effects.
std::vector<std::pair<int32_t, int32_t>> skid_effects;

TEST_F(PlayerActions, TheSkidsEffectsCarryTheGroundKindUnderThePlayer) {
    field->flat_rect(0, 0, 31, 31, 22, 0); // dry sand
    const auto saved = player_neighbours.effect_make;
    skid_effects.clear();
    player_neighbours.effect_make = [](int32_t type, const Vec3f*, int32_t, int16_t, PlayState*, int32_t, int32_t kind,
                                       int32_t) {
        skid_effects.emplace_back(type, kind);
        return 1;
    };
    start_standing();
    act_request_skid(play, 0x4000, 45);
    frame();
    ASSERT_EQ(p->action, 13);
    for (int i = 0; i < 60 && p->action == 13; ++i) frame();
    ASSERT_NE(p->action, 13);
    player_neighbours.effect_make = saved;
    std::vector<std::pair<int32_t, int32_t>> ground;
    for (const auto& e : skid_effects)
        if (e.first == 47 || e.first == 45) ground.push_back(e);
    EXPECT_EQ(ground, (std::vector<std::pair<int32_t, int32_t>>{{47, 22}, {45, 22}}));
}

// Standing with the tool effect asked for, an axe or a shovel glints at the hand that holds it:
// the real sparkle is made up and to the side of the player and stays there; other tools make none.
TEST_F(PlayerActions, TheToolsGlintShowsAtTheHandHoldingIt) {
    field->flat_rect(0, 0, 31, 31, 0, 0); // grass
    EffectController effects(play);
    const auto saved = player_neighbours.effect_make;
    player_neighbours.effect_make = player_neighbours_program_table().effect_make;
    struct Case {
        int32_t tool;
        bool glint;
    } cases[] = {{0, true}, {8, true}, {53, true}, {54, true}, {20, false}};
    for (const Case& c : cases) {
        for (effect_instance* e : effects.live()) e->timer = e->time_left = 0;
        effects.move(2);
        ASSERT_TRUE(effects.live(86).empty());
        start_standing();
        p->actor.shape_angle.y = 0x4000;
        shell->tool_kind = c.tool;
        m_player_request_stand(play, -5.0f, 0.0f, 1, 45);
        frame();
        const std::vector<effect_instance*> glints = effects.live(86);
        if (!c.glint) {
            EXPECT_TRUE(glints.empty()) << c.tool;
            continue;
        }
        ASSERT_EQ(glints.size(), 1u) << c.tool;
        // Facing +x: (20 sin a - 20 cos a, 35, 20 cos a + 20 sin a) = (20, 35, 20) from the player.
        const Vec3f& at = glints[0]->pos;
        EXPECT_NEAR(at.x, p->actor.world.pos.x + 20.0f, 0.01f) << c.tool;
        EXPECT_NEAR(at.y, p->actor.world.pos.y + 35.0f, 0.01f) << c.tool;
        EXPECT_NEAR(at.z, p->actor.world.pos.z + 20.0f, 0.01f) << c.tool;
        EXPECT_FLOAT_EQ(glints[0]->accel.y, 0.0f) << "it does not sink";
    }
    player_neighbours.effect_make = saved;
}

// ---- Trip ------------------------------------------------------------------------------------

float next_draw = 0.0f;

TEST_F(PlayerActions, TripNeedsFortuneThreeSpeedAndADrawMultipleOf600) {
    struct Case {
        uint8_t fortune;
        int32_t draw;
        bool dash_button;
        int32_t demo;
        bool trips;
    } cases[] = {
        {3, 0, true, 0, true},     // draw 0
        {3, 1200, true, 0, true},  // a multiple of 600
        {3, 1201, true, 0, false}, // not a multiple
        {2, 0, true, 0, false},    // another fortune
        {3, 0, false, 0, false},   // 4.875 / 7.5 = 0.65 < 0.75
    };
    for (const Case& c : cases) {
        p->request_priority = 0;
        p->actor.speed = 0.0f;
        p->actor.world.pos = {320.0f, 0.0f, 100.0f};
        common_data.save.players[0][0x10A2] = c.fortune;
        next_draw = static_cast<float>(c.draw) / 65536.0f;
        random_set_source([] { return next_draw; });
        start_standing();
        stick(1.0f, 0);
        dash_button(c.dash_button);
        bool tripped = false;
        for (int i = 0; i < 40 && !tripped; ++i) {
            frame();
            tripped = p->action == 11;
        }
        EXPECT_EQ(tripped, c.trips) << int(c.fortune) << " " << c.draw;
        if (tripped) {
            // The trip brakes by 0.175 a frame and beats the run request.
            const float v = p->actor.speed;
            frame();
            EXPECT_NEAR(p->actor.speed, v - 0.175f, 1e-4);
        }
    }
}

// The tilt eases toward 0 by 1 - sqrt(1 - 1 / (17 - frame)) of the rest, at most 1820 a frame,
// and is 0 from frame 17.
TEST_F(PlayerActions, TripTiltEasesAtMost1820AFrameAndIsZeroAtFrame17AndGetUpStands) {
    start_in(11);
    EXPECT_EQ(p->anime_main_index, 33); // no tool
    p->actor.speed = 0.0f;
    struct Case {
        float frame_before; // the step plays half a frame
        int16_t tilt, after;
    } cases[] = {
        // Frame 10: 3000 x (1 - sqrt(6/7)) = 222.6 of it goes.
        {9.5f, 3000, 2778},
        // Frame 15: 10000 x (1 - sqrt(1/2)) = 2929 is more than 1820.
        {14.5f, 10000, 10000 - 1820},
        {14.5f, -10000, -10000 + 1820},
        // Past frame 16 the rest is taken, 1820 at most; at frame 17 none is left.
        {16.0f, 1000, 0},
        {16.0f, 3000, 3000 - 1820},
        {16.5f, 3000, 0},
    };
    for (const Case& c : cases) {
        p->actor.shape_angle.x = c.tilt;
        p->anime_main.frame.current = c.frame_before;
        frame();
        EXPECT_EQ(p->actor.shape_angle.x, c.after) << c.frame_before << " " << c.tilt;
    }
    for (int i = 0; i < 60 && p->action == 11; ++i) frame();
    ASSERT_EQ(p->action, 12);
    EXPECT_EQ(p->anime_main_index, 34);
    for (int i = 0; i < 60 && p->action == 12; ++i) frame();
    EXPECT_EQ(p->action, 7);
}

// The trip puffs twice: with value 0 as it starts and with value 1 when the animation passes
// frame 15 (the body lands); the landing's dust (54) follows at frame 17.
std::vector<std::pair<int32_t, int32_t>> trip_effects;
PlayerActor* trip_player = nullptr;

TEST_F(PlayerActions, TheTripPuffsAsItStartsAndAgainAtFrame15) {
    const auto saved = player_neighbours.effect_make;
    trip_effects.clear();
    trip_player = p;
    player_neighbours.effect_make = [](int32_t type, const Vec3f*, int32_t, int16_t, PlayState*, int32_t, int32_t,
                                       int32_t value) {
        if (type == 53 || type == 54)
            trip_effects.emplace_back(type * 1000 + value, static_cast<int32_t>(trip_player->anime_main.frame.current));
        return 1;
    };
    start_in(11);
    for (int i = 0; i < 60 && p->action == 11; ++i) frame();
    player_neighbours.effect_make = saved;
    const std::vector<std::pair<int32_t, int32_t>> expected = {{53000, 1}, {53001, 15}, {54000, 17}};
    EXPECT_EQ(trip_effects, expected);
}

// A trip (bit 22) and being stuck in a pit (bit 13) count their activities, each with threshold 1:
// one sets the bit, on the island only.
TEST_F(PlayerActions, TripsAndPitsCountTheirActivitiesOnTheIsland) {
    const struct {
        int32_t action;
        uint32_t bit;
    } cases[] = {{11, 0x400000}, {93, 8192}};
    for (const auto& c : cases)
        for (int32_t scene : {47, 7}) {
            common_data.save.header.scene = static_cast<uint32_t>(scene);
            std::memcpy(common_data.save.island + kIslVillager + kIslVillagerMemories, common_data.rt.player_record,
                        20);
            activity_reset();
            p->request_priority = 0;
            start_in(c.action);
            EXPECT_EQ(activity_bits_test_current(c.bit), scene == 47 ? 1 : 0) << c.action << " in " << scene;
        }
}

TEST_F(PlayerActions, GetUpLetsAHeldBalloonGoAndShowsIt) {
    Actor balloon{};
    p->balloon_actor = &balloon;
    static int let_go_index = -1;
    player_act_neighbours.balloon_let_go = [](Actor*, int32_t index, const RotAngles*, int16_t, const Vec3f*, float,
                                              float value) {
        let_go_index = index;
        EXPECT_FLOAT_EQ(value, 7.0f);
    };
    common_data.save.players[0][0x4A4] = 0x12;
    start_standing();
    p->tool_kind_set = 58; // a balloon: index 3
    start_in(12);
    EXPECT_EQ(let_go_index, 3);
    EXPECT_EQ(p->tool_kind_set, -1);
    EXPECT_EQ(common_data.save.players[0][0x4A4], 0);
    for (int i = 0; i < 60 && p->action == 12; ++i) frame();
    EXPECT_EQ(p->requested_action, 83);
    EXPECT_EQ(p->request_priority, 30);
    player_act_neighbours = player_act_neighbours_program_table();
}

// The balloon flies off at the tilt its string has in the hand: the sum of the string, side and
// bob angles, with the swing as it is.
RotAngles let_go_angles{};
int16_t let_go_swing = 0;

TEST_F(PlayerActions, GetUpLetsTheBalloonGoAtTheStringsSway) {
    Actor balloon{};
    p->balloon_actor = &balloon;
    player_act_neighbours.balloon_let_go = [](Actor*, int32_t, const RotAngles* angles, int16_t swing, const Vec3f*,
                                              float, float) {
        let_go_angles = *angles;
        let_go_swing = swing;
    };
    start_standing();
    p->actor.shape_angle.y = 0x2000;
    PlayerBalloon* b = m_player_balloon(p);
    b->string_angle = 1000;
    b->side_angle = -300;
    b->bob_angle = 50;
    b->swing_angle = 700;
    p->tool_kind_set = 55;
    start_in(12);
    EXPECT_EQ(let_go_angles.x, 750);
    EXPECT_EQ(let_go_angles.y, 0x2000);
    EXPECT_EQ(let_go_angles.z, 0);
    EXPECT_EQ(let_go_swing, 700);
    player_act_neighbours = player_act_neighbours_program_table();
}

// Getting up gives the tool back its pose: the net plays its rise (item animation 9, held-item
// state 6), every other tool its idle item animation with the held-item state of its kind.
TEST_F(PlayerActions, GetUpPosesTheHeldTool) {
    const struct {
        int32_t kind, animation, state;
    } cases[] = {{9, 9, 6}, {10, 9, 6}, {51, 19, 11}, {53, -1, 20}, {71, -1, 23}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        shell->tool_kind = c.kind;
        start_standing();
        for (int i = 0; i < 4; ++i) p->item_anime_ring[i] = -9;
        p->item_state = 0;
        p->tool_kind_set = static_cast<int8_t>(c.kind);
        start_in(12);
        EXPECT_EQ(p->item_anime_ring[2 + (p->item_anime_ring[4] & 1)], c.animation);
        EXPECT_EQ(p->item_state, c.state);
        EXPECT_EQ(p->tool_kind_set, c.kind);
    }
}

// A tool that changes in the hand while the player moves freely shows its effect (86) as the
// stand or gait starts again: value 1 for an axe, 2 for a shovel, none for other tools.
std::vector<std::pair<int32_t, int32_t>> tool_effects;

TEST_F(PlayerActions, AToolChangedInTheHandShowsItsEffectAsTheGaitStartsAgain) {
    const auto saved = player_neighbours.effect_make;
    // The glint's tool value goes in its first value.
    player_neighbours.effect_make = [](int32_t type, const Vec3f*, int32_t, int16_t, PlayState*, int32_t, int32_t value,
                                       int32_t) {
        if (type == 86) tool_effects.emplace_back(type, value);
        return 1;
    };
    const struct {
        int32_t kind;
        bool walking;
        std::vector<std::pair<int32_t, int32_t>> effects;
    } cases[] = {
        {3, false, {{86, 1}}}, {8, false, {{86, 1}}}, {53, false, {{86, 2}}}, {54, true, {{86, 2}}},
        {9, false, {}},        {51, true, {}},        {2, true, {{86, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        shell->tool_kind = -1;
        start_standing();
        if (c.walking) {
            stick(0.5f, 0);
            for (int i = 0; i < 3; ++i) frame();
            ASSERT_EQ(p->action, 8);
        }
        tool_effects.clear();
        shell->tool_kind = c.kind;
        frame();
        EXPECT_EQ(p->action, c.walking ? 8 : 7);
        EXPECT_EQ(tool_effects, c.effects);
        // Standing on with the same tool shows nothing more.
        frame();
        EXPECT_EQ(tool_effects, c.effects);
        stick(0.0f, 0);
    }
    player_neighbours.effect_make = saved;
}

// ---- Fall ------------------------------------------------------------------------------------

TEST_F(PlayerActions, OffTheGroundFallsAtOnceAndLandingWalks) {
    start_standing();
    p->actor.world.pos.y = 200.0f; // above the ground: no ground contact
    p->actor.bg.flags = 0;
    frame();
    EXPECT_EQ(p->requested_action, 14);
    frame();
    ASSERT_EQ(p->action, 14);
    p->actor.world.pos.y = 0.0f;
    for (int i = 0; i < 5 && p->action == 14; ++i) frame();
    EXPECT_EQ(p->action, 8); // landing walks even with the stick centred
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(p->action, 7);
}

// A falling player whose held item changes asks to fall again with blend 0, so the new item's
// pose is taken while still in the air.
TEST_F(PlayerActions, AFallTakesTheNewHeldItemsPoseByFallingAgain) {
    shell->tool_kind = -1; // nothing in hand
    start_standing();
    p->actor.world.pos.y = 200.0f;
    p->actor.bg.flags = 0;
    frame();
    frame();
    ASSERT_EQ(p->action, 14);
    const int8_t before = p->tool_kind_set;
    frame();
    EXPECT_FALSE(p->request_pending); // nothing changed: the fall goes on
    shell->tool_kind = 0;             // an axe comes into the hand
    frame();
    ASSERT_TRUE(p->request_pending);
    EXPECT_EQ(p->requested_action, 14);
    EXPECT_EQ(act_get<float>(p->request_data.bytes, 0), 0.0f);
    frame();
    EXPECT_EQ(p->action, 14);
    EXPECT_NE(p->tool_kind_set, before);
    EXPECT_EQ(p->tool_kind_set, 0);
}

// ---- Timed stands ----------------------------------------------------------------------------

TEST_F(PlayerActions, TimedStandsCountTheirDurationAndChain) {
    start_standing();
    m_player_request_wait_timed(play, 74, 3.0f, 45);
    frame();
    ASSERT_EQ(p->action, 4);
    frame();
    EXPECT_NE(p->requested_action, 74);
    frame(); // the third frame counts 3.0
    EXPECT_EQ(p->requested_action, 74);
    // 5 goes on to 6 with 3.0, which ends in stand.
    act_request_timed(play, 5, 7, 2.0f, -5.0f, 45);
    frame();
    ASSERT_EQ(p->action, 5);
    for (int i = 0; i < 3 && p->action == 5; ++i) frame();
    EXPECT_EQ(p->action, 6);
    for (int i = 0; i < 5 && p->action == 6; ++i) frame();
    EXPECT_EQ(p->action, 7);
}

// ---- Doors -----------------------------------------------------------------------------------

TEST_F(PlayerActions, KnockKeepsTheDoorRequestAndEntersAtPriority39) {
    start_standing();
    shell->knock = 1;
    const Vec3f door = {330.0f, 0.0f, 300.0f};
    Actor door_actor{};
    m_player_request_enter_door(play, &door, 0x8000, 1, &door_actor, 7);
    frame();
    ASSERT_EQ(p->action, 100);
    EXPECT_EQ(p->anime_main_index, 117);
    shell->knock = 0;
    for (int i = 0; i < 40 && p->action == 100; ++i) frame();
    ASSERT_EQ(p->action, 16);
    EXPECT_EQ(p->request_priority, 20);
    EXPECT_EQ(p->anime_main_index, 59); // the door flag: the second animation
    EXPECT_EQ(act_get<int32_t>(p->request_data.bytes, 16), 1);
}

TEST_F(PlayerActions, DoorExitFormsAndTheirEnds) {
    struct Case {
        int32_t frame_form, anime_form;
        int32_t animation;
        float start;
    } cases[] = {{1, 0, 57, 1.0f}, {0, 0, 57, 25.0f}, {0, 1, 58, 1.0f}};
    for (const Case& c : cases) {
        m_player_request_exit_door(play, c.frame_form, c.anime_form, 45);
        frame();
        ASSERT_EQ(p->action, 17);
        EXPECT_EQ(p->anime_main_index, c.animation);
        EXPECT_FLOAT_EQ(p->anime_main.frame.current, c.start + 0.5f);
        p->request_priority = 0;
    }
    // Played to its end: the first timed stand at 45, or the music pose with the special flag.
    for (int i = 0; i < 60 && !p->request_pending; ++i) frame();
    EXPECT_EQ(p->requested_action, 5);
    EXPECT_EQ(p->request_priority, 45);
    m_player_request_exit_door(play, 0, 0, 46);
    frame();
    common_data.rt.player.player_special_state = 1;
    for (int i = 0; i < 60 && !p->request_pending; ++i) frame();
    EXPECT_EQ(p->requested_action, 105);
}

// The music pose's talk says 6070 after the special door exit of kind 1, the one that also
// chooses song 73, and 6071 after any other.
TEST_F(PlayerActions, TheMusicPoseTalkFollowsTheSpecialDoorExit) {
    struct Case {
        uint8_t special_state;
        int32_t message;
    } cases[] = {{1, 6070}, {2, 6071}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.special_state);
        p->request_priority = 0;
        start_standing();
        common_data.rt.player.player_special_state = c.special_state;
        fakes.demo_start = nullptr;
        start_in(105);
        for (int i = 0; i < 120 && fakes.demo_start == nullptr; ++i) frame();
        ASSERT_NE(fakes.demo_start, nullptr);
        talks.clear();
        fakes.demo_start(&p->actor, play);
        const std::string said = "demo_set_talk_message(" + std::to_string(c.message) + ")";
        EXPECT_NE(std::find(talks.begin(), talks.end(), said), talks.end());
    }
    common_data.rt.player.player_special_state = 0;
}

// ---- Edges -----------------------------------------------------------------------------------

TEST_F(PlayerActions, EdgeWalkEasesOver36UnitsTo18PastTheEdgeThenWalks) {
    start_standing();
    p->actor.world.pos = {630.0f, 0.0f, 300.0f};
    m_player_request_auto_walk(play, 1, 45);
    frame();
    ASSERT_EQ(p->action, 15);
    float x_at_18 = 0.0f;
    Vec3f last = p->actor.world.pos;
    int frames = 1;
    while (p->action == 15 && frames < 60) {
        last = p->actor.world.pos;
        frame();
        ++frames;
        if (frames == 19) x_at_18 = p->actor.world.pos.x;
    }
    // Frame k tests the timer k - 1: frame 38 finds 37 past 36 and asks; 39 takes the walk.
    EXPECT_EQ(frames, 39);
    EXPECT_EQ(p->action, 8);
    // The last frame of the walk stands on the target; the walk starts there.
    EXPECT_NEAR(last.x, 640.0f + 18.00001f, 0.01f);
    EXPECT_NEAR(last.z, 300.0f, 1e-4);
    EXPECT_GT(x_at_18, 630.0f + 0.5f * 28.0f); // past half way by half time: slowing down after
}

// The walk over a block edge marks the scene change as pending while it goes on; once the player
// walks on, the mark is gone, so doors, exits and the pointer answer again in the new block.
TEST_F(PlayerActions, AnEdgeWalkMarksTheSceneChangeOnlyWhileItGoes) {
    start_standing();
    p->actor.world.pos = {630.0f, 0.0f, 300.0f};
    m_player_request_auto_walk(play, 1, 45);
    frame();
    ASSERT_EQ(p->action, 15);
    EXPECT_EQ(play->scene_change_request[0], 1);
    for (int frames = 0; p->action == 15 && frames < 60; ++frames) frame();
    ASSERT_EQ(p->action, 8);
    EXPECT_EQ(play->scene_change_request[0], 0);
}

// Half way through an edge walk (its timer in [18, 19)) a reached sun level is raised and the face
// palette reloaded, once.
TEST_F(PlayerActions, EdgeWalkTakesTheSunChangeHalfWay) {
    uint8_t* record = common_data.rt.player_record;
    record[0x23C8] = 2;
    start_standing();
    p->actor.world.pos = {630.0f, 0.0f, 300.0f};
    p->sun_reached = 1;
    m_player_request_auto_walk(play, 1, 45);
    frame(); // the setup; the timer is 0 after this frame's step
    ASSERT_EQ(p->action, 15);
    int32_t flips = 0;
    for (int32_t timer = 1; timer <= 30; ++timer) {
        const int32_t select = player_face_palette_select;
        frame(); // runs with the timer at `timer`
        flips += select != player_face_palette_select ? 1 : 0;
        EXPECT_EQ(record[0x23C8], timer < 18 ? 2 : 3) << timer;
    }
    EXPECT_EQ(flips, 1);
    EXPECT_EQ(p->sun_reached, 0);
}

TEST_F(PlayerActions, DemoModeOnlyRaisesTheSignalAtAnEdge) {
    p->actor.world.pos = {635.0f, 0.0f, 300.0f};
    stick(1.0f, 0x4000);
    play->stick.x = 1.0f;
    p->actor.shape_angle.y = 0x4000;
    const int queued = fakes.log.count("demo_queue_request(1)");
    player_lib_set_demo_mode(1);
    EXPECT_EQ(m_player_queue_area_edge_walk(p, play, 0), 0);
    EXPECT_EQ(p->signal_flag, 1);
    EXPECT_EQ(p->signal_stamp, p->frame_count);
    EXPECT_EQ(fakes.log.count("demo_queue_request(1)"), queued);
    player_lib_set_demo_mode(0);
    EXPECT_EQ(m_player_queue_area_edge_walk(p, play, 0), 1);
    EXPECT_EQ(p->auto_walk_value, 1);
    EXPECT_EQ(fakes.log.count("demo_queue_request(1)"), queued + 1);
}

// During the title demo's playback the edge walk follows the recorded stick, not the pad.
TEST_F(PlayerActions, TitleDemoPlaybackCrossesTheEdgeOnTheRecordedStick) {
    p->actor.world.pos = {635.0f, 0.0f, 300.0f};
    p->actor.shape_angle.y = 0x4000; // facing +x
    fakes.demo_play_no = 1;
    struct Case {
        float recorded_x, pad_x;
        int32_t queued;
    } cases[] = {{200.0f, 0.0f, 1}, {0.0f, 1.0f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recorded_x);
        player_lib_demo_pad_clear();
        player_lib_demo_pad_set_real(0, 0, c.recorded_x, 0.0f);
        stick(c.pad_x, 0x4000);
        play->stick.x = c.pad_x;
        p->auto_walk_value = 0;
        EXPECT_EQ(m_player_queue_area_edge_walk(p, play, 0), c.queued);
        EXPECT_EQ(p->auto_walk_value, c.queued);
    }
    fakes.demo_play_no = 0;
    player_lib_demo_pad_clear();
}

// The pitfall struggle (94) mashes with the stick the player reads: during the title demo's
// playback the recorded one. Its strength rising from 0 to 1 adds half the rise; the live stick
// rises only from 0 to 0.6.
TEST_F(PlayerActions, TheTitleDemosStruggleMashesWithTheRecordedStick) {
    struct Case {
        int32_t demo_play_no;
        float accumulated;
    } cases[] = {{1, 0.5f}, {0, 0.3f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.demo_play_no);
        p->request_priority = 0;
        start_in(94);
        const PlayerMashWork fresh{0.0f, 0.0f};
        std::memcpy(p->action_work, &fresh, sizeof fresh);
        fakes.demo_play_no = c.demo_play_no;
        player_lib_demo_pad_clear();
        player_lib_demo_pad_set_real(0, 0, 0.0f, 0.0f);
        player_lib_demo_pad_set_real(0, 0, 61.0f, 0.0f);
        play->stick.last_strength = 0.0f;
        stick(0.6f, 0x4000);
        frame();
        PlayerMashWork w;
        std::memcpy(&w, p->action_work, sizeof w);
        EXPECT_FLOAT_EQ(w.accumulator, c.accumulated);
    }
    fakes.demo_play_no = 0;
    player_lib_demo_pad_clear();
}

TEST_F(PlayerActions, SceneWalkIsQueuedOnlyForAZEdge) {
    const int queued = fakes.log.count("demo_queue_request(16)");
    p->actor.world.pos = {300.0f, 0.0f, 635.0f};
    EXPECT_EQ(m_player_queue_scene_walk(p, 0, 10.0f), 1);
    EXPECT_EQ(p->auto_walk_value, 4);
    EXPECT_EQ(fakes.log.count("demo_queue_request(16)"), queued + 1);
    p->actor.world.pos = {635.0f, 0.0f, 300.0f};
    EXPECT_EQ(m_player_queue_scene_walk(p, 0x4000, 10.0f), 0);
    EXPECT_EQ(fakes.log.count("demo_queue_request(16)"), queued + 1);
}

// ---- Own talks -------------------------------------------------------------------------------

TEST_F(PlayerActions, WaitMessageTalkRequestsActionThreeFirstAndPicksItsMessage) {
    start_standing();
    struct Case {
        int32_t kind;
        uint8_t place;
        int32_t message;
    } cases[] = {{0, 0, 6061}, {0, 1, 6062}, {1, 0, 15193}};
    for (const Case& c : cases) {
        talks.clear();
        p->request_pending = 0;
        p->request_priority = 0;
        p->demo_talk_kind = c.kind;
        common_data.rt.place_kind = c.place;
        m_player_talk_start_wait_message(&p->actor, play);
        EXPECT_EQ(p->requested_action, 3);
        EXPECT_EQ(p->request_priority, 19);
        ASSERT_GE(talks.size(), 4u);
        EXPECT_EQ(talks[0], "demo_set_talk_message(" + std::to_string(c.message) + ")");
        EXPECT_EQ(talks[1], "demo_set_talk_voiced(0)");
        EXPECT_EQ(talks[2], "demo_set_talk_window_colour(" + std::to_string(static_cast<int32_t>(0xFF14FFFF)) + ")");
        EXPECT_EQ(talks[3], "demo_set_talker_ready(0)");
    }
    talks.clear();
    common_data.rt.place_kind = 2;
    m_player_talk_start_pockets_full(&p->actor, play);
    EXPECT_EQ(talks[0], "demo_set_talk_message(6067)");
}

TEST_F(PlayerActions, RequestSlotWaitsForTheDemoOfTypeEleven) {
    std::memset(p->action_work, 0, 4);
    fakes.demo_running = 0;
    EXPECT_EQ(m_player_wait_request_slot(p), 0);
    EXPECT_GE(fakes.log.count("demo_queue_request(11)"), 1);
    fakes.demo_running = 1;
    EXPECT_EQ(m_player_wait_request_slot(p), 0);
    fakes.demo_running = 0;
    EXPECT_EQ(m_player_wait_request_slot(p), 1);
}

// ---- Scenes ----------------------------------------------------------------------------------

TEST_F(PlayerActions, SceneWalkUnder100UnitsStartsStandingAndArrives) {
    start_standing();
    m_player_request_demo_walk(play, 350.0f, 320.0f, 3.0f, 0, 45); // x, z, ratio
    frame();
    ASSERT_EQ(p->action, 75);
    EXPECT_EQ(p->anime_main_index, 0);
    for (int i = 0; i < 200 && !p->request_pending; ++i) frame();
    EXPECT_FLOAT_EQ(p->actor.world.pos.x, 350.0f);
    EXPECT_FLOAT_EQ(p->actor.world.pos.z, 320.0f);
    EXPECT_EQ(player_lib_board_9(), 1);
    EXPECT_EQ(p->requested_action, 74);
    // Far away: the walk pose.
    p->request_priority = 0;
    m_player_request_demo_walk(play, 600.0f, 320.0f, 3.0f, 0, 45);
    frame();
    EXPECT_EQ(p->anime_main_index, 1);
}

// Pushing a snowball and walking to a scene position splash at the feet when their animation
// passes frames 1 and 9, as the walk does. Frame 1 is passed as the loop wraps from its last
// frame (20) to one step past frame 1.
TEST_F(PlayerActions, PushingASnowballAndTheSceneWalkSplashAtTheirStepFrames) {
    // The main animation's frames of the steps in which a splash was made, and the loop's wraps.
    int wraps = 0;
    auto splash_frames = [&](int32_t action, int frames) {
        std::vector<float> at;
        for (int i = 0; i < frames && p->action == action; ++i) {
            const int before = fakes.log.count("effect_make(68)");
            frame();
            if (fakes.log.count("effect_make(68)") != before) at.push_back(p->anime_main.frame.current);
            if (p->anime_main.frame.current < p->anime_main.frame.previous) wraps++;
        }
        return at;
    };
    Actor snowball{};
    start_standing();
    ASSERT_EQ(player_lib_request_push_snowball(play, &snowball), 1);
    frame();
    ASSERT_EQ(p->action, 102);
    // Two loops of the 20-frame animation at half a frame a step.
    const std::vector<float> pushed = splash_frames(102, 80);
    EXPECT_EQ(std::count(pushed.begin(), pushed.end(), 9.0f), 2);
    EXPECT_GE(wraps, 2);
    EXPECT_EQ(std::count(pushed.begin(), pushed.end(), 1.5f), wraps); // every wrap passes frame 1
    for (float f : pushed) EXPECT_TRUE(f == 1.5f || f == 9.0f) << f;

    p->request_priority = 0;
    m_player_request_demo_walk(play, 600.0f, 320.0f, 3.0f, 0, 45);
    frame();
    ASSERT_EQ(p->action, 75);
    ASSERT_EQ(p->anime_main_index, 1);
    EXPECT_GE(splash_frames(75, 60).size(), 2u);
}

TEST_F(PlayerActions, StandStillFormsNeverEnd) {
    for (int32_t action : {2, 18, 79, 81, 82}) {
        p->request_priority = 0;
        start_in(action);
        for (int i = 0; i < 100; ++i) frame();
        EXPECT_EQ(p->action, action);
        EXPECT_FALSE(p->request_pending) << action;
    }
}

PlayerCarriedHold carried_work(const PlayerActor* p) {
    PlayerCarriedHold w;
    std::memcpy(&w, p->action_work, sizeof w);
    return w;
}

TEST_F(PlayerActions, CarriedCyclesItsFiveAnimationsFourTimesEach) {
    for (int a = 98; a <= 102; ++a) anims.records[a].frame_count = 5;
    start_standing();
    const Vec3f at = {100.0f, 0.0f, 200.0f}, mid = {0.0f, 0.0f, 0.0f}, hold = {150.0f, 10.0f, 250.0f};
    p->actor.shape_angle.y = 0x1234;
    ASSERT_EQ(player_lib_request_carried(play, &at, &mid, 0x4000, reinterpret_cast<uintptr_t>(&hold)), 1);
    frame();
    ASSERT_EQ(p->action, 84);
    EXPECT_FLOAT_EQ(p->actor.world.pos.x, 100.0f);
    EXPECT_FLOAT_EQ(p->actor.world.pos.z, 200.0f);
    EXPECT_EQ(p->actor.shape_angle.y, 0);
    EXPECT_EQ(p->anime_main_index, 98);
    // Standing at speed 0 the animation holds: each frame stops the head effect.
    fakes.log.clear();
    frame();
    frame();
    EXPECT_EQ(fakes.log.count("effect_kill(30)"), 2);
    EXPECT_EQ(carried_work(p).step.started, 0);
    // At speed 1 the five frames take four steps; the animation plays four times (the first run
    // and three repeats), then the chain stops once and the next one starts.
    EXPECT_EQ(player_lib_set_carried_speed(play, 1.0f), 1);
    fakes.log.clear();
    for (int i = 1; i <= 16; ++i) {
        frame();
        ASSERT_EQ(p->anime_main_index, 98) << i;
        EXPECT_EQ(carried_work(p).step.started, 1) << i; // a moving frame asks for the head effect
    }
    EXPECT_EQ(fakes.log.count("effect_kill(30)"), 1);
    EXPECT_EQ(carried_work(p).step.next, 1);
    const int expected[] = {99, 100, 101, 102, 98};
    for (int n : expected) {
        frame();
        EXPECT_EQ(p->anime_main_index, n);
        for (int i = 2; i <= 16; ++i) frame();
    }
    EXPECT_EQ(p->action, 84);
    EXPECT_FALSE(p->request_pending);
}

TEST_F(PlayerActions, CarriedEndFlagLeadsToTheFinalPoseAtTheHoldPoint) {
    for (uint8_t sex : {0, 1}) {
        common_data.rt.player_record[0x14] = sex;
        p->request_priority = 0;
        start_standing();
        EXPECT_EQ(player_lib_set_carried_end(play), 0); // only in 84
        const Vec3f at = {100.0f, 0.0f, 200.0f}, hold = {150.0f, 10.0f, 250.0f};
        ASSERT_EQ(player_lib_request_carried(play, &at, &at, 0x4000, reinterpret_cast<uintptr_t>(&hold)), 1);
        frame();
        ASSERT_EQ(p->action, 84);
        const PlayerCarriedHold before = carried_work(p);
        EXPECT_EQ(player_lib_set_carried_end(play), 1);
        // The end flag is a word of its own: the step's record is untouched.
        const PlayerCarriedHold after = carried_work(p);
        EXPECT_EQ(after.end, 1);
        EXPECT_EQ(std::memcmp(&before.step, &after.step, sizeof before.step), 0);
        frame();
        EXPECT_EQ(p->requested_action, 85);
        EXPECT_EQ(p->request_priority, 19);
        fakes.log.clear();
        frame();
        ASSERT_EQ(p->action, 85);
        // The leave step puts the player at the carrier's hold point with the stored facing.
        EXPECT_FLOAT_EQ(p->actor.world.pos.x, 150.0f);
        EXPECT_FLOAT_EQ(p->actor.world.pos.y, 10.0f);
        EXPECT_FLOAT_EQ(p->actor.world.pos.z, 250.0f);
        EXPECT_EQ(p->actor.shape_angle.y, 0x4000);
        EXPECT_EQ(fakes.log.count("effect_kill(30)"), 1);
        EXPECT_EQ(p->anime_main_index, 97);
        EXPECT_EQ(p->eye_texture, 4);
        EXPECT_EQ(p->mouth_texture, 4);
        // From 1.0 at speed 0.5 the frame passes 10 on the 18th step: the surprise sound of the
        // player's sex and effect 1.
        const std::string sound = sex == 0 ? "Vx_SourceSeStart(344" : "Vx_SourceSeStart(346";
        for (int i = 2; i <= 17; ++i) frame();
        EXPECT_TRUE(fakes.log.starting(sound).empty()) << int(sex);
        frame();
        EXPECT_EQ(fakes.log.starting(sound).size(), 1u) << int(sex);
        EXPECT_EQ(fakes.log.count("effect_make(1)"), 1);
        // 85 never ends by itself and keeps its face.
        for (int i = 0; i < 100; ++i) frame();
        EXPECT_EQ(p->action, 85);
        EXPECT_FALSE(p->request_pending);
        EXPECT_EQ(p->eye_texture, 4);
        EXPECT_EQ(fakes.log.starting(sound).size(), 1u);
        EXPECT_EQ(player_lib_set_carried_end(play), 0);
    }
}

TEST_F(PlayerActions, HeldConversationTurnsToItsPartnerBeforeTheDemoHasItReady) {
    Actor partner{};
    partner.shape_angle.y = 0x4000; // the player is to face 0x4000 - 0x8000 = -0x4000
    struct Case {
        int32_t turn;
        int ready_after; // main frames
    };
    // Without the turn value: ready at once. With it: 16384 to go, steps of at most 2500 until
    // 0.29289323 of the rest is smaller: 13884, 11384, 8884, 6384, then 4514 is within 4999.
    for (const Case c : {Case{0, 1}, Case{1, 5}}) {
        demo_reset_real();
        p->request_priority = 0;
        start_standing();
        p->actor.shape_angle.y = p->actor.world.angle.y = static_cast<int16_t>(0x8000);
        ASSERT_EQ(m_player_request_talk_hold(play, &partner, c.turn, -5.0f, 0, 45), 1);
        for (int n = 1; n <= 6; ++n) {
            frame();
            ASSERT_EQ(p->action, 65);
            EXPECT_EQ(demo_is_player_ready(), n >= c.ready_after ? 1 : 0) << c.turn << " frame " << n;
        }
        if (c.turn == 0)
            EXPECT_EQ(p->actor.shape_angle.y, static_cast<int16_t>(0x8000));
        else {
            // One more frame leaves 4514 x (1 - 0.29289323) = 3192 to go.
            EXPECT_NEAR(p->actor.shape_angle.y, -0x4000 - 3192, 3);
            EXPECT_EQ(p->actor.world.angle.y, p->actor.shape_angle.y);
        }
    }
}

// ---- A whole conversation ----------------------------------------------------------------------

// The real demo manager and message window with the real player: a villager queues its talk each
// frame until it runs, A starts it, the player's talk action signals ready, the archive continues
// and asks, the scripted answer is taken, and on close the player's end-of-talk action leads back
// to standing.
class PlayerConversation : public PlayerActions {
protected:
    void SetUp() override {
        PlayerActions::SetUp();
        demo_talk_observer = nullptr;
        msgs.answers[1] = "Yes";
        msgs.answers[2] = "No";
        msgs.messages[10] = "Hello!" + msg_code(14, {0, 11}) + msg_code(1);
        msgs.messages[11] = "Well?" + msg_code(22, {0, 1, 0, 2}) + msg_code(13) + msg_code(15, {0, 12}) +
                            msg_code(16, {0, 13}) + msg_code(1);
        msgs.messages[12] = "Good." + msg_code(0);
        msgs.messages[13] = "Oh." + msg_code(0);
        msgs.install();
        mMsg_play_init();
        demo_reset();
        villager.profile_id = 10;
        villager.talk_range = 100.0f;
        villager.collision.weight = 50;
        villager.angle_to_player = 0;
        villager.player_dist_xz = 20.0f;
        villager.world.pos = {320.0f, 0.0f, 340.0f};
    }
    ScriptedMessages msgs{fakes};
    RealDemoAndEvents real;
    Actor villager{};
};

TEST_F(PlayerConversation, TalkStartedByAFacingVillagerRunsThroughTheWindowAndEndsStanding) {
    start_standing();
    p->actor.shape_angle.y = static_cast<int16_t>(0x8000); // facing the villager straight on
    msgs.choices = {0};
    std::vector<int32_t> actions = {p->action};
    int frames = 0;
    bool opened = false;
    for (; frames < 3000; frames++) {
        play->state.pads[0].on.buttons = frames == 5 ? 0x8000 : 0;
        demo_frame();
        demo_request_count_clear();
        if (!demo_is_running(7, &villager))
            demo_queue_request(7, &villager, [](Actor*, PlayState*) {
                demo_set_talk_message(10);
                demo_set_talker_ready();
            });
        frame();
        if (actions.back() != p->action) actions.push_back(p->action);
        msgs.frame(play, mMsg_is_waiting(msgs.window()) ? 0x8000 : 0);
        opened = opened || !mMsg_is_closed(msgs.window());
        if (opened && p->action == 7 && !demo_is_active()) break;
    }
    ASSERT_LT(frames, 3000);
    EXPECT_EQ(last_message_no, 12); // answer 0 of message 11
    // Talk hold while the window shows, then the plain end: a timed stand of 3 units, then stand.
    EXPECT_EQ(actions, (std::vector<int32_t>{7, 65, 4, 7}));
    EXPECT_EQ(villager.collision.weight, 50);
    EXPECT_FALSE(p->request_pending);
}

// ---- Room furniture --------------------------------------------------------------------------

int32_t furniture_answer = 0;
int32_t furniture_present = 0;

class PlayerRoom : public PlayerActions {
protected:
    void SetUp() override {
        PlayerActions::SetUp();
        player_act_neighbours.furniture_use_pose = [](int32_t, Vec3f*, Vec3f*) { return furniture_answer; };
        player_act_neighbours.furniture_present = [] { return furniture_present; };
        player_act_neighbours.furniture_unit_ahead_kind = [](int32_t) { return furniture_answer; };
        furniture_present = 0;
    }
    void TearDown() override {
        player_act_neighbours = player_act_neighbours_program_table();
        PlayerActions::TearDown();
    }
};

TEST_F(PlayerRoom, HoldingAsksTheUsePoseEveryFrame) {
    struct Case {
        int32_t answer;
        int32_t request; // -1: none
        int32_t priority;
        int32_t animation;
    } cases[] = {
        {0, 7, 34, 6},  {1, -1, 0, 6},  {2, 20, 21, 6}, {3, 21, 21, 6}, {4, 22, 21, 6},  {5, 22, 21, 6},
        {6, 23, 21, 6}, {7, 23, 21, 6}, {8, 23, 21, 6}, {9, -1, 0, 63}, {10, -1, 0, 62}, {11, -1, 0, 6},
    };
    for (const Case& c : cases) {
        p->request_priority = 0;
        p->actor.world.pos = {320.0f, 0.0f, 320.0f};
        start_standing();
        furniture_answer = 1;
        const Vec3f grab = {330.0f, 0.0f, 320.0f};
        m_player_request_grab_furniture(play, 5, 2, &grab, -5.0f, 1, 45);
        frame();
        ASSERT_EQ(p->action, 19);
        EXPECT_EQ(p->anime_main_index, 6);
        furniture_answer = c.answer;
        frame();
        if (c.request < 0) {
            EXPECT_FALSE(p->request_pending) << c.answer;
        } else {
            EXPECT_EQ(p->requested_action, c.request) << c.answer;
            EXPECT_EQ(p->request_priority, c.priority) << c.answer;
        }
        EXPECT_EQ(p->anime_main_index, c.animation) << c.answer;
        if (c.request == 22) EXPECT_EQ(act_get<int32_t>(p->request_data.bytes, 20), c.answer);
        if (c.request == 23) {
            const int32_t open[3] = {45, 43, 44};
            EXPECT_EQ(act_get<int32_t>(p->request_data.bytes, 16), open[c.answer - 6]);
        }
        // The position eases towards the grab point by 0.051316738 of the difference.
        EXPECT_NEAR(p->actor.world.pos.x, 320.0f + 10.0f * (1.0f - std::pow(1.0f - 0.051316738f, 2.0f)), 0.05f);
    }
}

// The pull (21) of furniture at (300, 300) by (28, -14), from standing.
void request_pull(PlayState* play) {
    uint8_t d[32] = {};
    act_put(d, 0, 5);
    act_put(d, 4, static_cast<int16_t>(0));
    act_put(d, 8, Vec3f{300.0f, 0.0f, 300.0f});
    act_put(d, 20, Vec3f{28.0f, 0.0f, -14.0f});
    act_request(play, 21, 45, d, sizeof d);
}

TEST_F(PlayerRoom, PullMovesByTheOffsetBetweenTimers6And34) {
    start_standing();
    request_pull(play);
    struct Row {
        int frame;
        float k;
    } rows[] = {{1, 0.0f}, {6, 0.0f}, {13, 0.25f}, {20, 0.5f}, {34, 1.0f}, {36, 1.0f}};
    int n = 0;
    for (const Row& r : rows) {
        while (n < r.frame) {
            frame();
            ++n;
        }
        ASSERT_EQ(p->action, 21);
        EXPECT_NEAR(p->actor.world.pos.x, 300.0f + 28.0f * r.k, 1e-3) << r.frame;
        EXPECT_NEAR(p->actor.world.pos.z, 300.0f - 14.0f * r.k, 1e-3) << r.frame;
    }
}

// Leaving a path move ends the root motion: the root translation the skeleton was drawn with (the
// override, 0 on x and z) is written into the joint values, so the next animation morphs from it
// and not from the translation the move has already carried the player by.
TEST_F(PlayerRoom, LeavingThePullEndsTheRootMotionAtTheDrawnRoot) {
    start_standing();
    request_pull(play);
    for (int i = 0; i < 10; ++i) frame();
    ASSERT_EQ(p->action, 21);
    ASSERT_EQ(p->anime_main.root_flags, kRootMoveXZ);
    // The root translation of the pull's current frame.
    p->anime_main.joints[0] = {240, 7, -360};
    m_player_request_stand(play, -5.0f, 0.0f, 0, 46);
    frame();
    ASSERT_EQ(p->action, 7);
    EXPECT_EQ(p->anime_main.root_flags, 0u);
    // One morph step of a tenth (morph 5 at frame factor 1) from the applied root (0, 7, 0).
    const RotAngles& target = p->anime_main.morph_table[0];
    EXPECT_EQ(p->anime_main.joints[0].x, static_cast<int16_t>(target.x * 0.1f));
    EXPECT_EQ(p->anime_main.joints[0].z, static_cast<int16_t>(target.z * 0.1f));
}

TEST_F(PlayerRoom, LyingNeedsTheReadyFlagAndADirectionWindow) {
    start_standing();
    p->actor.shape_angle.y = p->actor.world.angle.y = 16384; // bed side 1
    stick(1.0f, 0);                                          // the world angle 0: direction 4
    start_in(27);
    EXPECT_EQ(p->eye_texture, 2);
    frame();
    EXPECT_FALSE(p->request_pending); // pushed before the ready flag
    stick(0.3f, 0);
    frame();            // inside 0.5: ready
    stick(1.0f, 10000); // in no window: ready, nothing asked
    frame();
    EXPECT_FALSE(p->request_pending);
    stick(1.0f, 0);
    frame(); // no furniture manager: turn over
    EXPECT_EQ(p->requested_action, 28);
    EXPECT_EQ(act_get<int32_t>(p->request_data.bytes, 0), 4);
    // The manager answers 2: get out, with the landing point free.
    furniture_present = 1;
    furniture_answer = 2;
    p->request_pending = 0;
    p->request_priority = 21;
    frame();
    EXPECT_EQ(p->requested_action, 29);
    // Any other answer asks nothing.
    furniture_answer = 3;
    p->request_pending = 0;
    p->request_priority = 21;
    frame();
    EXPECT_FALSE(p->request_pending);
}

TEST_F(PlayerRoom, SittingStandsUpOnAPushAndEndsStanding) {
    start_standing();
    const Vec3f seat = {320.0f, 0.0f, 330.0f};
    m_player_request_sit_down(play, 2, &seat, 9, 45);
    frame();
    ASSERT_EQ(p->action, 34);
    EXPECT_EQ(p->anime_main_index, 35);
    for (int i = 0; i < 80 && p->action == 34; ++i) frame();
    ASSERT_EQ(p->action, 35);
    EXPECT_EQ(act_get<int32_t>(p->action_work, 0), 9);
    stick(1.0f, 0);
    frame();
    EXPECT_EQ(p->requested_action, 36);
    stick(0.0f, 0);
    for (int i = 0; i < 80 && p->action != 7; ++i) frame();
    EXPECT_EQ(p->action, 7);
    EXPECT_FLOAT_EQ(p->actor.shadow_size_scale, 1.0f);
}

// While seated the chair under the player hears of it every frame, at the player's position; the
// moves onto the chair and off it do not.
std::vector<Vec3f>* seat_hits = nullptr;

TEST_F(PlayerRoom, TheChairUnderTheSeatedPlayerHearsOfItEveryFrame) {
    std::vector<Vec3f> hits;
    seat_hits = &hits;
    player_act_neighbours.furniture_hit_at = [](const Vec3f* at, PlayState*) { seat_hits->push_back(*at); };
    start_standing();
    const Vec3f seat = {320.0f, 0.0f, 330.0f};
    m_player_request_sit_down(play, 2, &seat, 9, 45);
    frame();
    for (int i = 0; i < 80 && p->action == 34; ++i) frame();
    ASSERT_EQ(p->action, 35);
    ASSERT_EQ(hits.size(), 1u); // the frame that sat down ran the seated step once
    for (int i = 0; i < 5; ++i) frame();
    ASSERT_EQ(hits.size(), 6u);
    EXPECT_FLOAT_EQ(hits.back().x, p->actor.world.pos.x);
    EXPECT_FLOAT_EQ(hits.back().z, p->actor.world.pos.z);
    stick(1.0f, 0);
    frame();
    stick(0.0f, 0);
    const size_t seated = hits.size();
    for (int i = 0; i < 80 && p->action != 7; ++i) frame();
    EXPECT_EQ(p->action, 7);
    EXPECT_EQ(hits.size(), seated);
    seat_hits = nullptr;
}

// ---- Talk and exchange -------------------------------------------------------------------------

int32_t handover_state = 0;
std::vector<int32_t>* handover_states = nullptr;

class PlayerExchange : public PlayerActions {
protected:
    void SetUp() override {
        PlayerActions::SetUp();
        handover_state = 0;
        handover_states = &states;
        player_act_neighbours.handover_state = [] { return handover_state; };
        player_act_neighbours.handover_set_state = [](Actor*, int32_t s) { handover_states->push_back(s); };
        player_act_neighbours.handover_swap = [](Actor*) { return 1; };
        player_act_neighbours.handover_begin = [](Actor*, uint16_t, int32_t, int32_t) { return 1; };
    }
    void TearDown() override {
        player_act_neighbours = player_act_neighbours_program_table();
        handover_states = nullptr;
        PlayerActions::TearDown();
    }
    std::vector<int32_t> states;
};

TEST_F(PlayerExchange, BoardEventsPlayTheMessageGestures) {
    start_standing();
    m_player_request_talk(play, 1, nullptr, 45);
    frame();
    ASSERT_EQ(p->action, 74);
    EXPECT_EQ(p->tool_hidden, 1); // a nonzero value hides the tool
    demo_board_set(0, 0, 2);
    frame();
    EXPECT_EQ(demo_board_get(0, 0), 0); // read and cleared
    EXPECT_EQ(p->anime_main_index, 110);
    for (int i = 0; i < 60 && p->anime_main_index == 110; ++i) frame();
    EXPECT_EQ(p->anime_main_index, 111); // followed by its loop
    demo_board_set(0, 0, 254);
    frame();
    EXPECT_EQ(p->anime_main_index, 118);
    for (int i = 0; i < 60 && p->anime_main_index == 118; ++i) frame();
    EXPECT_EQ(p->anime_main_index, 0);
    const int made = fakes.log.count("effect_make(103)");
    demo_board_set(0, 0, 253);
    frame();
    EXPECT_EQ(fakes.log.count("effect_make(103)"), made + 1);
    // Without a turn request the facing stays; with one it turns by at most 2500 a frame.
    const int16_t facing = p->actor.shape_angle.y;
    frame();
    EXPECT_EQ(p->actor.shape_angle.y, facing);
    demo_board_set(0, 5, 1);
    demo_board_set(0, 6, static_cast<uint16_t>(facing + 10000));
    frame();
    EXPECT_EQ(p->actor.shape_angle.y, static_cast<int16_t>(facing + 2500));
    for (int i = 0; i < 20; ++i) frame();
    EXPECT_EQ(p->actor.shape_angle.y, static_cast<int16_t>(facing + 10000));
    EXPECT_EQ(demo_board_get(0, 5), 0);
    // Talk state 1 walks to the scene position.
    demo_board_set(0, 1, 1);
    frame();
    EXPECT_EQ(p->requested_action, 75);
}

TEST_F(PlayerExchange, ReceivingWaitsForStateTwoOrTenAndReturnsToTheHeldTalk) {
    Actor partner{};
    struct Case {
        int32_t return_action;
        int32_t back;
    } cases[] = {{65, 65}, {74, 74}};
    for (const Case& c : cases) {
        p->request_priority = 0;
        start_standing();
        handover_state = 0;
        m_player_request_exchange_wait(play, &partner, 7, c.return_action, 0x2100, 0, 45);
        frame();
        ASSERT_EQ(p->action, 66);
        for (int i = 0; i < 100; ++i) frame();
        EXPECT_EQ(p->action, 66); // never times out
        handover_state = 10;
        frame();
        frame();
        EXPECT_EQ(p->action, 67);
        EXPECT_EQ(p->anime_main_index, 10);
        handover_state = 7;
        for (int i = 0; i < 200 && p->action != c.back; ++i) frame();
        EXPECT_EQ(p->action, c.back);
        EXPECT_EQ(p->handover_attach, 0);
        if (c.back == 65) {
            EXPECT_EQ(act_get<Actor*>(p->action_work, 0), &partner);
            EXPECT_EQ(act_get<int32_t>(p->action_work, 8), 7);
        }
    }
}

TEST_F(PlayerExchange, GivingSetsTheHandOverStatesAndReturns) {
    Actor partner{};
    start_standing();
    m_player_request_exchange_give(play, &partner, 3, 65, 0x2305, 1, 2, 0, 45);
    frame();
    ASSERT_EQ(p->action, 70);
    EXPECT_EQ(p->anime_main_index, 95);
    EXPECT_EQ(p->handover_attach, 1);
    for (int i = 0; i < 200 && p->action != 65; ++i) frame();
    EXPECT_EQ(p->action, 65);
    EXPECT_EQ(act_get<Actor*>(p->action_work, 0), &partner);
    EXPECT_EQ(states, (std::vector<int32_t>{1, 2}));
}

// Items of class 2, sub-class 3 (0x2300-0x23FF) change hands with their own animations: 91, 92
// and 93 when received, 95 and 94 when given; every other item, whatever the scene, with the
// plain ones (10, 21, 12 and 16, 15).
TEST_F(PlayerExchange, ClassTwoSubClassThreeItemsTakeTheirOwnExchangeAnimations) {
    Actor partner{};
    struct Case {
        uint16_t item;
        int32_t scene;
        int32_t reach, take, store, give, withdraw;
    } cases[] = {
        {0x2300, 0, 91, 92, 93, 95, 94},
        {0x23FF, 14, 91, 92, 93, 95, 94},
        {0x2513, 0, 10, 21, 12, 16, 15},
        {0x2100, 14, 10, 21, 12, 16, 15},
    };
    for (const Case& c : cases) {
        common_data.save.header.scene = c.scene;
        p->request_priority = 0;
        start_standing();
        handover_state = 10;
        m_player_request_exchange_wait(play, &partner, 7, 74, c.item, 0, 45);
        std::vector<std::pair<int32_t, int32_t>> seen; // (action, main animation) at each change
        for (int i = 0; i < 300 && p->action != 74; ++i) {
            if (p->action == 68) handover_state = 7;
            frame();
            if (p->changed_this_frame) seen.emplace_back(p->action, p->anime_main_index);
        }
        const std::vector<std::pair<int32_t, int32_t>> receive = {
            {66, 0}, {67, c.reach}, {68, c.take}, {69, c.store}, {74, 0}};
        EXPECT_EQ(seen, receive) << std::hex << c.item;
        m_player_request_exchange_give(play, &partner, 3, 74, c.item, 1, 2, 0, 45);
        seen.clear();
        for (int i = 0; i < 300 && (seen.empty() || p->action != 74); ++i) {
            frame();
            if (p->changed_this_frame) seen.emplace_back(p->action, p->anime_main_index);
        }
        const std::vector<std::pair<int32_t, int32_t>> give = {{70, c.give}, {71, c.withdraw}, {74, 0}};
        EXPECT_EQ(seen, give) << std::hex << c.item;
    }
    common_data.save.header.scene = 0;
}

// Withdrawing the hand (71) takes the item into the hand again unless the giving's flag (the last
// value of its request) is set; the item code before it does not count.
TEST_F(PlayerExchange, WithdrawingHoldsTheItemUnlessFlagged) {
    Actor partner{};
    for (int32_t flag : {0, 1}) {
        p->request_priority = 0;
        start_standing();
        m_player_request_exchange_give(play, &partner, 3, 65, 0x2100, 1, 2, flag, 45);
        frame();
        ASSERT_EQ(p->action, 70);
        p->handover_attach = 0;
        for (int i = 0; i < 200 && p->action != 71; ++i) frame();
        ASSERT_EQ(p->action, 71);
        EXPECT_EQ(p->handover_attach, flag == 0 ? 1 : 0) << flag;
    }
}

// A reaction (101) that dresses the player, frame by frame: with the flag the spin (animation 73)
// plays sound 284 and effect 85 at frame 16 and puts the pattern on at frame 36, leaving the
// record alone; without it (animation 125) the clothes go into the current record at frame 18
// (cloth index = item - 0x2400, marked in the catalogue) and the pattern is put on. A design
// (0xFE20) keeps the design's pattern as its cloth index, so the next scene shows it too.
TEST_F(PlayerExchange, AReactionPutsTheNewClothesOnAtItsFrame) {
    // Patterns of the resources hold their number in every byte; design 0's image is 0xD7.
    std::vector<uint8_t> textures(256 * 512), palettes(256 * 32), banks(40960 + 32);
    for (size_t i = 0; i < textures.size(); ++i) textures[i] = static_cast<uint8_t>(i / 512);
    fakes.data_resources[22] = textures;
    fakes.data_resources[9] = palettes;
    uint8_t* record = common_data.rt.player_record;
    std::memset(record + 0x1240, 0xD7, 512);
    struct Case {
        uint16_t item, pattern;
        int32_t flag;
        int32_t animation;
        float frame;
        uint8_t shown;             // the first byte of the clothing put on
        uint16_t index, kept_item; // the record's clothing pair afterwards
        bool marked, spin_cues;
    } cases[] = {
        {0x2411, 17, 0, 125, 18.0f, 17, 17, 0x2411, true, false},
        {0xFE20, 0x100, 0, 125, 18.0f, 0xD7, 0x100, 0xFE20, false, false},
        {0x2405, 5, 1, 73, 36.0f, 5, 3, 0x2403, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        const uint16_t before[2] = {3, 0x2403};
        std::memcpy(record + kPrClothing, before, sizeof before);
        SceneBankList& list = play->bank_list;
        list.current = banks.data();
        list.end = banks.data() + 40960;
        list.count = 0;
        player_lib_banks_reset();
        player_lib_register_banks(play);
        ASSERT_EQ(player_lib_cloth_data(play)[0], 3);
        p->request_priority = 0;
        start_standing();
        fakes.log.clear();
        ASSERT_EQ(m_player_request_npc_reaction(play, nullptr, 0, 74, c.item, c.pattern, c.flag, 45), 1);
        frame();
        ASSERT_EQ(p->action, 101);
        ASSERT_EQ(p->anime_main_index, c.animation);
        int changes = 0, spin_cues = 0;
        int32_t select = player_cloth_select;
        for (int i = 0; i < 200 && p->action == 101; ++i) {
            const int made = fakes.log.count("effect_make(85)");
            frame();
            const FrameControl& f = p->anime_main.frame;
            if (fakes.log.count("effect_make(85)") != made) {
                spin_cues++;
                EXPECT_TRUE(f.previous < 16.0f && f.current >= 16.0f) << f.previous << "->" << f.current;
            }
            if (player_cloth_select != select) {
                changes++;
                select = player_cloth_select;
                EXPECT_TRUE(f.previous < c.frame && f.current >= c.frame) << f.previous << "->" << f.current;
                EXPECT_EQ(player_lib_cloth_data(play)[0], c.shown);
            } else if (changes == 0) {
                EXPECT_EQ(std::memcmp(record + kPrClothing, before, sizeof before), 0) << "not yet";
            }
        }
        EXPECT_NE(p->action, 101);
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(spin_cues, c.spin_cues ? 1 : 0);
        EXPECT_EQ(fakes.log.starting("Vx_SourceSeStart(284,").size(), c.spin_cues ? 1u : 0u);
        uint16_t after[2];
        std::memcpy(after, record + kPrClothing, sizeof after);
        EXPECT_EQ(after[0], c.index);
        EXPECT_EQ(after[1], c.kept_item);
        EXPECT_EQ(player_catalog_has(record, c.item), c.marked ? 1 : 0);
    }
    play->bank_list.count = 0;
    player_lib_banks_reset();
}

// ---- Mishaps ---------------------------------------------------------------------------------

std::vector<std::string>* pitfall_log = nullptr;

// The mishap, mailbox, snowball and fanfare poses keep the held tool's arm in its holding pose:
// the part animation is the tool's base animation (an axe's 2) over the action's own main
// animation; the bite and the fanfare keep their own split kinds.
TEST_F(PlayerActions, MishapAndFanfarePosesKeepTheHeldToolsArm) {
    const struct {
        int32_t kind, action, main, part, split; // split -1: the chooser's
    } cases[] = {
        {3, 107, 132, 2, 2},  {-1, 107, 132, 132, 2}, {3, 108, 133, 2, 2}, {3, 91, 84, 2, -1},
        {-1, 91, 84, 84, -1}, {3, 102, 122, 2, -1},   {3, 118, 128, 2, 3}, {-1, 118, 128, 128, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind * 1000 + c.action);
        shell->tool_kind = c.kind;
        start_standing();
        uint8_t d[16] = {};
        if (c.action == 118) act_put(d, 0, int32_t{5});
        if (c.action == 102) act_put(d, 8, int32_t{1});
        ASSERT_EQ(act_request(play, c.action, 45, d, sizeof d), 1);
        frame();
        ASSERT_EQ(p->action, c.action);
        EXPECT_EQ(p->anime_main_index, c.main);
        EXPECT_EQ(p->anime_part_index, c.part);
        if (c.split >= 0) {
            EXPECT_EQ(p->joint_split_kind, c.split);
        }
        EXPECT_EQ(p->tool_kind_set, c.kind);
    }
}

TEST_F(PlayerActions, PitfallCatchesWithin19UnitsFromTheListedActionsOnly) {
    std::vector<std::string> sprung;
    pitfall_log = &sprung;
    player_act_neighbours.pitfall_offered = [] { return 1; };
    player_act_neighbours.pitfall_start = [](uint16_t item, const Vec3f*) {
        pitfall_log->push_back(std::to_string(item));
    };
    // Unit (7, 7) of block (0, 0): centre (300, 300).
    struct Case {
        int32_t action;
        uint16_t item;
        float x;
        bool caught;
    } cases[] = {
        {7, 42, 300.0f, true},   {7, 66, 318.9f, true},   {7, 67, 300.0f, false}, {7, 41, 300.0f, false},
        {8, 50, 300.0f, true},   {102, 50, 300.0f, true}, {13, 50, 300.0f, true}, {82, 50, 300.0f, false},
        {7, 50, 319.05f, false}, // the unit is still (7, 7) but the centre lies 19.05 away
    };
    for (const Case& c : cases) {
        field->item(7, 7, c.item);
        p->action = c.action;
        p->actor.world.pos = {c.x, 0.0f, 300.0f};
        p->request_pending = 0;
        p->request_priority = 0;
        p->item_effect_pending = 0;
        const size_t before = sprung.size();
        EXPECT_EQ(act_pitfall_check(p, play), c.caught ? 1 : 0) << c.action << " " << c.item << " " << c.x;
        EXPECT_EQ(sprung.size(), before + (c.caught ? 1 : 0));
        if (c.caught) {
            EXPECT_EQ(p->requested_action, 92);
            EXPECT_EQ(p->request_priority, 26);
            EXPECT_EQ(p->item_effect_pending, 1);
            EXPECT_FLOAT_EQ(act_get<Vec3f>(p->request_data.bytes, 0).x, 300.0f);
        }
    }
    player_act_neighbours = player_act_neighbours_program_table();
    pitfall_log = nullptr;
}

// Stuck in the pit (93) and climbing out (95) have their own animations with an umbrella (tool
// kinds 11-50): 124 and 123 instead of 115 and 112.
TEST_F(PlayerActions, PitAnimationsFollowTheHeldUmbrella) {
    const struct {
        int32_t tool_kind;
        int32_t stuck, climb;
    } cases[] = {{11, 124, 123}, {50, 124, 123}, {10, 115, 112}, {51, 115, 112}, {-1, 115, 112}};
    for (const auto& c : cases) {
        shell->tool_kind = c.tool_kind;
        p->request_priority = 0;
        start_in(93);
        EXPECT_EQ(p->anime_main_index, c.stuck) << c.tool_kind;
        p->request_priority = 0;
        start_in(95);
        EXPECT_EQ(p->anime_main_index, c.climb) << c.tool_kind;
    }
}

TEST_F(PlayerActions, StingLastsUntilTheTimerPasses252) {
    start_standing();
    p->bee_music_on = 1;
    m_player_request_stung(play, 45);
    frame();
    ASSERT_EQ(p->action, 96);
    EXPECT_EQ(p->bee_music_on, 0);
    for (int i = 2; i <= 252; ++i) frame();
    EXPECT_FALSE(p->request_pending); // the timer is 252
    frame();
    EXPECT_EQ(p->requested_action, 97);
    EXPECT_EQ(p->request_priority, 26);
    // Past 94 the player turned away from the camera.
    EXPECT_EQ(p->actor.shape_angle.y, static_cast<int16_t>(32768));
    frame();
    ASSERT_EQ(p->action, 97);
    EXPECT_GE(fakes.log.count("demo_queue_request(9)"), 1); // the talk starts at once
}

// The sting's animation 119 (20 frames at half speed) plays to its end and goes on to 120, once.
TEST_F(PlayerActions, TheStingGoesOnToItsSecondAnimationAtTheEnd) {
    start_standing();
    m_player_request_stung(play, 45);
    frame();
    ASSERT_EQ(p->action, 96);
    EXPECT_EQ(p->anime_main_index, 119);
    for (int i = 2; i <= 30; ++i) frame();
    EXPECT_EQ(p->anime_main_index, 119); // frame 16 of 20
    int switched = 0;
    for (int i = 31; i <= 60 && switched == 0; ++i) {
        frame();
        if (p->anime_main_index == 120) switched = i;
    }
    EXPECT_GT(switched, 38); // only once 119 has rested at its end
    for (int i = 0; i < 60; ++i) frame();
    EXPECT_EQ(p->anime_main_index, 120); // 120 stops at its end
    EXPECT_EQ(p->anime_main.frame.current, 20.0f);
}

// The sting's mark, set at frame 21 of its second animation just after the villagers are marked
// present, stops those marks from then on: only the first sting marks the villagers (a record in
// use, here slot 3), and the mark stays; from the first sting on the face is a stung face set.
TEST_F(PlayerActions, OnlyTheFirstStingMarksTheVillagersPresent) {
    anims.records[120].frame_count = 30; // long enough to pass frame 21
    for (int i = 0; i < kTownVillagers; i++) npc_record_clear(npc_town_record(i));
    npc_record_clear(npc_island_record());
    const uint16_t villager = 0xE003;
    std::memcpy(npc_town_record(3) + kVidId, &villager, 2);
    for (NpcHomePosition& h : npc_runtime().homes) h.talk_flags = 0;
    ASSERT_EQ(common_data.rt.player.player_stung_mark, 0);
    const int32_t unstung_face = m_player_face_set_index();
    auto sting = [&] {
        p->request_priority = 0;
        start_standing();
        m_player_request_stung(play, 45);
        frame();
        ASSERT_EQ(p->action, 96);
        for (int i = 0; i < 200 && !(p->anime_main_index == 120 && p->anime_main.frame.current > 22.0f); ++i) frame();
        ASSERT_EQ(p->anime_main_index, 120);
    };
    sting();
    EXPECT_EQ(common_data.rt.player.player_stung_mark, 1);
    EXPECT_EQ(m_player_face_set_index(), unstung_face + 16); // the stung face sets
    EXPECT_EQ(npc_runtime().homes[3].talk_flags, 1);
    EXPECT_EQ(npc_runtime().homes[4].talk_flags, 0); // a free record
    npc_runtime().homes[3].talk_flags = 0;
    sting();
    EXPECT_EQ(npc_runtime().homes[3].talk_flags, 0);
    EXPECT_EQ(common_data.rt.player.player_stung_mark, 1);
}

// The bee asks the stung player (service slot 58) whether the sting is over: not while the sting's
// timer, which counts one a frame from 0, is 162 or less.
TEST_F(PlayerActions, AStungPlayerAnswersNotStungOnlyOnceTheTimerPasses162) {
    start_standing();
    m_player_request_stung(play, 45);
    frame(); // the timer is 1
    ASSERT_EQ(p->action, 96);
    EXPECT_EQ(p->service_table.ask_not_stung(p), 0);
    for (int i = 2; i <= 162; ++i) {
        frame();
        ASSERT_EQ(p->service_table.ask_not_stung(p), 0) << i;
    }
    frame(); // 163
    EXPECT_EQ(p->service_table.ask_not_stung(p), 1);
}

// The fish landing (56), the music pose after a door (105) and the end of an insect bite (108)
// turn the player to the front (facing 0) by the facing ease, the walking direction following.
TEST_F(PlayerActions, LandingAFishTheMusicPoseAndTheBiteEndTurnToTheFront) {
    for (const int32_t action : {56, 105, 108}) {
        SCOPED_TRACE(action);
        start_standing();
        p->actor.shape_angle.y = p->actor.world.angle.y = -0x6000;
        start_in(action);
        int16_t expected = p->actor.shape_angle.y;
        EXPECT_NE(expected, -0x6000); // the first frame turned already
        for (int i = 0; i < 25; ++i) {
            expected = player_facing_eased(expected, 0);
            frame();
            ASSERT_EQ(p->action, action);
            ASSERT_EQ(p->actor.shape_angle.y, expected) << "frame " << i;
            ASSERT_EQ(p->actor.world.angle.y, expected) << "frame " << i;
        }
        EXPECT_EQ(p->actor.shape_angle.y, 0);
    }
}

TEST_F(PlayerActions, ClosingTheMailboxBecomesCancellableBelow16) {
    start_standing();
    act_request(play, 91, 45, nullptr, 0);
    frame();
    ASSERT_EQ(p->action, 91);
    EXPECT_EQ(p->anime_main_index, 84);
    EXPECT_FLOAT_EQ(p->anime_main.frame.current, 19.5f); // played backwards from its last frame, 20
    stick(1.0f, 0);
    int frames = 0;
    while (p->anime_main.frame.current > 16.5f && frames < 60) {
        EXPECT_FALSE(p->request_pending && p->requested_action == 8);
        frame();
        ++frames;
    }
    // Passing 16.5 lowers the bar; at 16 or below the pushed stick walks.
    for (int i = 0; i < 3 && !(p->request_pending && p->requested_action == 8); ++i) frame();
    EXPECT_EQ(p->requested_action, 8);
    EXPECT_LE(p->anime_main.frame.current, 16.0f);
}

// Closing the mailbox turns cancellable when the animation passes 16.5 on its way down: from then
// on an insect may bite the player (the bite needs the cancellable mark), before it may not.
TEST_F(PlayerActions, ClosingTheMailboxTakesAnInsectBiteOnlyOnceCancellable) {
    int insect = 0;
    start_standing();
    act_request(play, 91, 45, nullptr, 0);
    frame();
    ASSERT_EQ(p->action, 91);
    while (p->anime_main.frame.current > 16.5f) {
        EXPECT_FALSE(ins_request_bitten(play, &insect)) << p->anime_main.frame.current;
        ASSERT_EQ(p->action, 91);
        frame();
    }
    EXPECT_EQ(p->action_flag_b, 1);
    EXPECT_TRUE(ins_request_bitten(play, &insect));
    frame();
    EXPECT_EQ(p->action, 107);
}

// ---- Scene start and the boat ------------------------------------------------------------------

TEST_F(PlayerActions, StartRequestsTheEntryOfTheActorParameterAt43) {
    struct Case {
        int16_t argument;
        uint8_t alt_start;
        int32_t action;
        int32_t frame_form, anime_form;
    } cases[] = {{1, 0, 17, 1, 0}, {2, 0, 17, 0, 0}, {3, 0, 17, 0, 1},  {4, 0, 81, 0, 0},
                 {5, 0, 82, 0, 0}, {0, 0, 1, 0, 0},  {6, 1, 106, 0, 0}, {9, 0, 17, 1, 0}};
    for (const Case& c : cases) {
        p->action = 0;
        p->request_pending = 0;
        p->request_priority = 41;
        p->actor.argument = c.argument;
        common_data.rt.player.player_alt_start = c.alt_start;
        m_player_action_main_table[0](p, play);
        EXPECT_EQ(p->requested_action, c.action) << c.argument;
        EXPECT_EQ(p->request_priority, 43) << c.argument;
        if (c.action == 17) {
            EXPECT_EQ(act_get<int32_t>(p->request_data.bytes, 0), c.frame_form);
            EXPECT_EQ(act_get<int32_t>(p->request_data.bytes, 4), c.anime_form);
        }
    }
    common_data.rt.player.player_alt_start = 0;
}

TEST_F(PlayerActions, BoatRideWatchesOnlyTheZEdgeBehind) {
    start_in(114);
    const int queued = fakes.log.count("demo_queue_request(16)");
    // Facing +z: behind is -z. 0.3 past the bottom edge of block row 1 lies within 0.9 x 0.625.
    p->actor.shape_angle.y = 0;
    p->actor.world.pos = {300.0f, 0.0f, 640.3f};
    frame();
    EXPECT_EQ(fakes.log.count("demo_queue_request(16)"), queued + 1);
    EXPECT_EQ(p->auto_walk_value, 3);
    EXPECT_FLOAT_EQ(p->auto_walk_speed, 0.9f * 0.625f);
    // The edge ahead and the x edges are not watched.
    p->actor.world.pos = {300.0f, 0.0f, 639.7f};
    frame();
    p->actor.world.pos = {640.3f, 0.0f, 300.0f};
    p->actor.shape_angle.y = 0x4000;
    frame();
    EXPECT_EQ(fakes.log.count("demo_queue_request(16)"), queued + 1);
}

// The boat carries the player over a block edge in x, where no scene walk is watched: the field's
// current block follows the player's position in the same frame.
TEST_F(PlayerActions, BoatRideMovesTheFieldsBlockWithThePlayer) {
    start_in(114);
    play->player_block_x = 0;
    play->player_block_z = 0;
    p->actor.shape_angle.y = 0;
    p->actor.world.pos = {700.0f, 0.0f, 300.0f}; // block (1, 0), far from any z edge
    frame();
    EXPECT_EQ(play->player_block_x, 1);
    EXPECT_EQ(play->player_block_z, 0);
    EXPECT_EQ(play->block_view.column, 1);
    EXPECT_EQ(play->block_view_previous.column, 0);
    // In the block it is recorded in, nothing changes.
    play->block_view_previous.column = 7;
    frame();
    EXPECT_EQ(play->block_view_previous.column, 7);
}

// Boarding the boat starts the sun exposure count afresh; the level and its flags stay.
TEST_F(PlayerActions, BoardingTheBoatClearsTheSunCount) {
    sun_counter = 500;
    p->sun_step_fraction = 0.75f;
    p->sun_reached = 1;
    start_in(112);
    EXPECT_EQ(sun_counter, 0);
    EXPECT_FLOAT_EQ(p->sun_step_fraction, 0.0f);
    EXPECT_EQ(p->sun_reached, 1);
    sun_counter = 0;
}

TEST_F(PlayerActions, SittingDownInTheBoatEasesIntoItsPlaceAndRoll) {
    start_in(113);
    p->ride_angle = 1000;
    const Vec3f boat = {330.0f, 4.0f, 310.0f};
    const RotAngles angles = {0, 0x2000, 0};
    for (int i = 1; i <= 2; ++i) {
        p->service_table.set_place_override(play, &boat, &angles, 0x0E | 0x20);
        frame();
        // Steps of 0.5527864 of the difference, at most 0.2 a frame; the roll at most 150.
        EXPECT_NEAR(p->actor.world.pos.x, 320.0f + 0.2f * i, 1e-4);
        EXPECT_NEAR(p->actor.world.pos.y, 0.2f * i, 1e-4);
        EXPECT_NEAR(p->actor.world.pos.z, 320.0f - 0.2f * i, 1e-4);
        EXPECT_EQ(p->actor.shape_angle.y, 0x2000);
        int16_t roll;
        std::memcpy(&roll, p->action_work, sizeof roll);
        EXPECT_EQ(roll, 150 * i);
    }
}

TEST_F(PlayerActions, LeavingTheHouseSceneResetsTheCameraRequest) {
    const Vec3f point = {330.0f, 0.0f, 330.0f};
    ASSERT_EQ(m_player_request_house_scene(play, &point, 0, 45), 1);
    frame();
    ASSERT_EQ(p->action, 88);
    play->camera.request_pending = 0;
    camera_request_mode(play, 5, 30);
    m_player_request_stand(play, -5.0f, 0.0f, 0, 45);
    frame();
    ASSERT_EQ(p->action, 7);
    // Priority 30 cleared, so mode value 0 at 9 is taken.
    EXPECT_EQ(play->camera.request_priority, 9);
    EXPECT_EQ(play->camera.requested_mode, 1);
    EXPECT_EQ(play->camera.request.close.value, 0);
}

TEST_F(PlayerActions, KnockRuleByTheDoorsStructure) {
    town_with_players(2); // player 0 owns house 0
    struct Case {
        uint16_t code;
        int32_t flag_b;
        uint8_t player_no;
        int32_t knocks;
    } cases[] = {
        {0x5000, 0, 0, 1}, {0x50ED, 0, 0, 1}, {0x50EE, 0, 0, 0}, {0x5851, 0, 0, 1}, {0x5850, 0, 0, 0},
        {0x5801, 0, 0, 1}, {0x5800, 0, 0, 0}, {0x5800, 1, 0, 1}, {0x5800, 0, 4, 1}, {0x5804, 0, 0, 0},
    };
    Actor door{};
    for (const Case& c : cases) {
        door.name_id = c.code;
        fakes.event_flag_b = c.flag_b;
        common_data.rt.player_no = c.player_no;
        act_put<Actor*>(p->request_data.bytes, 24, &door);
        EXPECT_EQ(act_door_wants_knock(p, play), c.knocks) << std::hex << c.code << " " << c.flag_b;
    }
    common_data.rt.player_no = 0;
}

TEST_F(PlayerActions, BorderModeTakesTheNewBlockAtOnceWithoutAWalk) {
    player_lib_border_mode() = 1;
    const int queued = fakes.log.count("demo_queue_request(1)");
    const int updates = fakes.log.count("field_update_player_state");
    p->action = 8;
    p->actor.world.pos = {700.0f, 0.0f, 300.0f}; // block (1, 0)
    play->player_block_x = 0;
    play->player_block_z = 0;
    field_actor_block_clear();
    EXPECT_EQ(m_player_queue_area_edge_walk(p, play, 1), 0);
    EXPECT_EQ(play->player_block_x, 1);
    // Recorded for the field: the block spawner sees the change.
    EXPECT_TRUE(field_actor_block_assigned());
    EXPECT_EQ(play->block_view.column, 1);
    EXPECT_EQ(play->block_view_previous.column, 0);
    EXPECT_EQ(fakes.log.count("field_update_player_state"), updates + 1);
    EXPECT_EQ(player_lib_skip_field_update, 1);
    EXPECT_EQ(p->action, 8); // 15 only while the field looked
    // In the same block nothing changes.
    player_lib_skip_field_update = 0;
    EXPECT_EQ(m_player_queue_area_edge_walk(p, play, 1), 0);
    EXPECT_EQ(player_lib_skip_field_update, 0);
    EXPECT_EQ(fakes.log.count("demo_queue_request(1)"), queued);
    player_lib_border_mode() = 0;
}

// The block change made at once hands its position on: while the field places after it (its
// placement state 1), others are told where the player crossed into the new block.
TEST_F(PlayerActions, TheBorderBlockChangeIsThePositionOthersSeeWhileTheFieldPlaces) {
    player_lib_border_mode() = 1;
    common_data.rt.player.follow_target_flag = 1;
    const PlayerNeighbours saved = player_neighbours;
    player_neighbours.field_update_player_state = &field_update_place_state;
    field_update_place_state(play);
    field_update_place_state(play);
    ASSERT_EQ(field_place_state(), 0);
    player_border_position = {};
    p->action = 8;
    p->actor.world.pos = {700.0f, 0.0f, 300.0f}; // block (1, 0)
    play->player_block_x = 0;
    play->player_block_z = 0;
    EXPECT_EQ(m_player_queue_area_edge_walk(p, play, 1), 0);
    EXPECT_EQ(play->player_block_x, 1);
    ASSERT_EQ(field_place_state(), 1);
    p->actor.world.pos = {710.0f, 0.0f, 320.0f};
    Vec3f out{};
    EXPECT_EQ(p->service_table.ask_position(play, &out), 1);
    EXPECT_FLOAT_EQ(out.x, 700.0f);
    EXPECT_FLOAT_EQ(out.z, 300.0f);
    EXPECT_EQ(player_lib_in_auto_walk(play), 1);
    player_neighbours = saved;
    common_data.rt.player.follow_target_flag = 0;
    player_lib_border_mode() = 0;
}

// Where the blocks join, a skid that slides over a block edge takes the new block at once, as
// walking does.
TEST_F(PlayerActions, BorderModeSkidTakesTheNewBlockWhileSliding) {
    start_standing();
    player_lib_border_mode() = 1;
    p->actor.world.pos = {630.0f, 0.0f, 300.0f}; // block (0, 0), 10 short of its +x edge
    p->actor.world.angle.y = p->actor.shape_angle.y = 0x4000;
    p->actor.speed = 5.0f;
    play->player_block_x = 0;
    play->player_block_z = 0;
    act_request_skid(play, static_cast<int16_t>(0xC000), 45);
    bool crossed = false;
    for (int i = 0; i < 6; ++i) {
        frame();
        ASSERT_EQ(p->action, 13);
        if (p->actor.world.pos.x >= 640.0f) {
            crossed = true;
            break;
        }
    }
    ASSERT_TRUE(crossed);
    EXPECT_EQ(play->player_block_x, 1);
    EXPECT_EQ(play->block_view_previous.column, 0);
    player_lib_border_mode() = 0;
}

TEST_F(PlayerActions, EdgeWalksEndInTheirOwnFollowUps) {
    Actor snowball{};
    struct Case {
        int32_t action;
        int32_t next;
    } cases[] = {{80, 75}, {104, 8}, {115, 114}};
    for (const Case& c : cases) {
        p->request_priority = 0;
        start_standing();
        p->actor.world.pos = {630.0f, 0.0f, 300.0f};
        uint8_t d[24] = {};
        act_put(d, 0, 1);
        act_put(d, 4, 20.0f); // the margin of 115
        if (c.action == 104) act_put<Actor*>(d, 16, &snowball);
        player_lib_set_demo_position(400.0f, 300.0f, 3.0f);
        field_set_actor_block(play, &p->actor.world.pos, 0);
        field_actor_block_clear();
        act_request(play, c.action, 45, d, sizeof d);
        frame();
        ASSERT_EQ(p->action, c.action);
        // The block the walk ends in is the player's block for the field from its start.
        EXPECT_TRUE(field_actor_block_assigned()) << c.action;
        EXPECT_EQ(play->block_view.column, 1) << c.action;
        if (c.action == 104) EXPECT_EQ(act_get<Actor*>(p->action_work, 0), &snowball);
        for (int i = 0; i < 60 && p->action == c.action; ++i) frame();
        EXPECT_EQ(p->action, c.next) << c.action;
        if (c.action == 115) EXPECT_NEAR(p->actor.world.pos.x, 660.0f, 0.01f); // the requested margin
    }
    // Pushing into the edge walk goes on pushing the same snowball.
    p->request_priority = 0;
    m_player_request_push_snowball(play, &snowball, 0, 45);
    frame();
    ASSERT_EQ(p->action, 102);
    p->actor.world.pos = {630.0f, 0.0f, 300.0f};
    const Vec3f ball = {650.0f, 0.0f, 300.0f};
    p->request_priority = 0;
    m_player_request_auto_walk_snowball(play, 1, &ball, 45);
    frame();
    ASSERT_EQ(p->action, 104);
    EXPECT_EQ(p->anime_main_index, 122);
    for (int i = 0; i < 60 && p->action == 104; ++i) frame();
    EXPECT_EQ(p->action, 102);
    EXPECT_EQ(act_get<Actor*>(p->action_work, 0), &snowball);
}

// During an edge walk others are told its target (the spawn sets place creatures around it), and
// the snowball carried across the edge rides at the offset it asked for from the walking player.
TEST_F(PlayerActions, EdgeWalksTellOthersTheTargetAndCarryTheSnowballAtItsOffset) {
    common_data.rt.player.follow_target_flag = 1;
    start_standing();
    p->actor.world.pos = {630.0f, 0.0f, 300.0f};
    m_player_request_auto_walk(play, 1, 45);
    frame();
    ASSERT_EQ(p->action, 15);
    for (int i = 0; i < 3; ++i) {
        frame();
        Vec3f out{};
        // +x edge of block (0, 0): 18.00001 past x = 640, z kept inside the block.
        EXPECT_EQ(p->service_table.ask_position(play, &out), 1);
        EXPECT_NEAR(out.x, 640.0f + 18.00001f, 1e-3);
        EXPECT_NEAR(out.z, 300.0f, 1e-3);
    }

    Actor snowball{};
    p->request_priority = 0;
    m_player_request_push_snowball(play, &snowball, 0, 45);
    frame();
    ASSERT_EQ(p->action, 102);
    p->actor.world.pos = {630.0f, 0.0f, 300.0f};
    const Vec3f offset = {25.0f, 0.0f, -4.0f}; // the snowball ahead of the player
    p->request_priority = 0;
    ASSERT_EQ(m_player_request_auto_walk_snowball(play, 1, &offset, 45), 1);
    frame();
    ASSERT_EQ(p->action, 104);
    EXPECT_EQ(player_lib_is_walked_snowball(play, &snowball), 1);
    for (int i = 0; i < 3; ++i) {
        frame();
        Vec3f at{};
        EXPECT_EQ(player_lib_snowball_position(play, &at), 0); // the point is written, the answer is 0
        EXPECT_FLOAT_EQ(at.x, p->actor.world.pos.x + 25.0f);
        EXPECT_FLOAT_EQ(at.y, p->actor.world.pos.y);
        EXPECT_FLOAT_EQ(at.z, p->actor.world.pos.z - 4.0f);
    }
}

TEST_F(PlayerActions, NetCatchTalkLocksTheAdvanceAndPicksItsMessage) {
    Actor creature{};
    EXPECT_EQ(act_net_catch_message(p), 2604); // nothing caught
    p->net_target = &creature;
    p->net_target_id = 40;
    EXPECT_EQ(act_net_catch_message(p), 12035);                  // no item 11560-11563 in the pockets
    player_pocket_set(common_data.save.players[0], 3, 11564, 0); // outside the range
    player_pocket_set(common_data.save.players[0], 5, 11562, 0);
    player_pocket_set(common_data.save.players[0], 9, 11560, 0);
    EXPECT_EQ(act_net_catch_message(p), 476 + 11562); // the first pocket in order
    p->net_target_kind = 1;
    talks.clear();
    m_player_talk_start_catch(&p->actor, play);
    EXPECT_EQ(p->net_target_locked, 1);
    EXPECT_EQ(talks[0], "demo_set_talk_camera(5)");
    EXPECT_EQ(talks[1], "demo_set_talk_message(12038)");
    EXPECT_EQ(talks[3], "demo_set_talk_window_colour(" + std::to_string(static_cast<int32_t>(0xFF50F5B9)) + ")");
    EXPECT_GE(fakes.log.count("mMsg_get_window"), 1); // the advance is locked on the window
}

} // namespace

// Getting into bed leans the body back: no lean before frame 5 of the get-in animation (its ramp
// runs over frames 4-19), then a lean back that grows with the ramp to lying flat (-0x4000); the
// leave hook lays it flat and lying keeps it so.
TEST_F(PlayerActions, GettingIntoBedLeansTheBodyBackToLieFlat) {
    start_standing();
    const Vec3f bed = {340.0f, 0.0f, 320.0f};
    p->request_priority = 0;
    ASSERT_EQ(m_player_request_get_in_bed(play, 4, &bed, 0, 0, 45), 1);
    frame();
    ASSERT_EQ(p->action, 26);
    int16_t last = 0;
    for (int i = 0; i < 120 && p->action == 26; ++i) {
        const float at = p->anime_main.frame.current;
        if (at < 5.0f) EXPECT_EQ(p->actor.shape_angle.x, 0) << at;
        if (at >= 5.0f && at <= 10.0f) EXPECT_LT(p->actor.shape_angle.x, last) << at;
        EXPECT_LE(p->actor.shape_angle.x, last) << at; // never back up
        last = p->actor.shape_angle.x;
        frame();
    }
    EXPECT_LT(last, -0x3C00); // nearly flat as the get-in ends
    ASSERT_EQ(p->action, 27);
    for (int i = 0; i < 30; ++i) {
        frame();
        ASSERT_EQ(p->actor.shape_angle.x, static_cast<int16_t>(49152)) << "lying, frame " << i;
    }
}

TEST_F(PlayerActions, GettingIntoBedAndTurningOverEndLyingDown) {
    // The furniture manager's get-in request walks the player onto the bed (26), which ends in the
    // lie (27); a stick push across the bed turns over (28), which lies down again.
    start_standing();
    const Vec3f bed = {340.0f, 0.0f, 320.0f};
    p->request_priority = 0;
    ASSERT_EQ(m_player_request_get_in_bed(play, 4, &bed, 0, 0, 45), 1);
    frame();
    ASSERT_EQ(p->action, 26);
    for (int i = 0; i < 120 && p->action == 26; ++i) frame();
    ASSERT_EQ(p->action, 27);
    p->actor.shape_angle.y = 0; // facing +z: a push toward +x is side 1
    stick(0.0f, 0);
    frame(); // arms the push
    stick(1.0f, 0x4000);
    frame();
    frame();
    ASSERT_EQ(p->action, 28);
    EXPECT_EQ(act_get<int32_t>(p->request_data.bytes, 0), 1);
    stick(0.0f, 0);
    for (int i = 0; i < 120 && p->action == 28; ++i) frame();
    EXPECT_EQ(p->action, 27);
}
