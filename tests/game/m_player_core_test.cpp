// The player actor in a play state: construction, the order of one move frame, the draw, the
// blink, the per-action tables and the action change, requests with their priorities and
// refusals, the deferred record and the place override.
#include "support/game/game_harness.h"

#include "actor/npc/npc_actor.h"
#include "game/common_block.h"
#include "game/debug_registers.h"
#include "game/m_player.h"
#include "game/m_player_frame.h"
#include "game/m_player_lib.h"
#include "game/play.h"
#include "static/gamemath/matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

// Where main_recorder writes; null turns recording off. It points at a vector local to a test
// body, so the test sets it back to null before that vector goes out of scope.
std::vector<std::string>* g_trace = nullptr;
// Fits a slot of m_player_action_main_table. It stores the action number held at the moment it
// runs, so the trace shows which action the frame was in when it reached its main step.
void main_recorder(PlayerActor* p, PlayState*) {
    if (g_trace != nullptr) g_trace->push_back("main(" + std::to_string(p->action) + ")");
}

// Resets the town before each test body. The fakes live in the fixture, so they exist before a
// PlayerShell is built on them and outlast one that is local to the test.
class PlayerCore : public ::testing::Test {
protected:
    void SetUp() override { PlayerShell::fresh_player_town(); }
    FakeNeighbours fakes;
};

// The calls of one frame, from the first hook to the last, without the overlay guard.
std::vector<std::string> frame_calls(const CallLog& log) {
    // Order is kept and only the two guard names are dropped, so a result can be compared with a
    // fixed list of steps.
    std::vector<std::string> out;
    for (const auto& c : log.all())
        if (c != "select_player" && c != "resolve") out.push_back(c);
    return out;
}

// Construct alone brings the player into action 0, with its table values already applied. The move
// that follows runs the action's main and reports no change, because the action was taken earlier.
TEST_F(PlayerCore, ConstructTakesActionZeroAndTheFirstFrameRunsIt) {
    PlayerShell shell(fakes);
    shell.construct();
    PlayerActor* p = shell.player();
    EXPECT_EQ(p->action, 0);
    EXPECT_EQ(p->request_pending, 0);
    EXPECT_EQ(p->request_priority, 41); // base priority of action 0
    EXPECT_EQ(p->requested_action, 0);
    EXPECT_EQ(common_data.rt.player.m_player_exists, 1);
    // The weight, the shadow and scene_busy come from the attribute row of action 0, which
    // AttributeSpotChecks pins as weight 50, shadow 3 and busy 1.
    EXPECT_EQ(p->actor.collision.weight, 50);
    EXPECT_FLOAT_EQ(p->actor.shape_y_offset, 200.0f);
    EXPECT_FLOAT_EQ(p->actor.gravity, -1.0f);
    EXPECT_FLOAT_EQ(p->actor.max_fall, -8.0f);
    EXPECT_EQ(p->anime_part_index, -1);
    EXPECT_EQ(p->touch_unit_x[2], -1);
    EXPECT_EQ(p->gesture_inputs[7], -1);
    EXPECT_EQ(p->actor.shadow_on, 0); // action 0 has shadow mode 3
    EXPECT_EQ(shell.play()->scene_busy, 1);
    EXPECT_EQ(fakes.log.count("resolve"), 4);

    std::vector<std::string> trace;
    g_trace = &trace;
    // The recorder goes in after construct, so the trace holds only what the one move frame runs.
    m_player_action_main_table[0] = &main_recorder;
    shell.move();
    g_trace = nullptr;
    EXPECT_EQ(trace, std::vector<std::string>{"main(0)"});
    EXPECT_EQ(p->changed_this_frame, 0);
}

TEST_F(PlayerCore, DemoPlaybackMakesThePlayerImmovable) {
    // Must be set before construct, since the weight is checked straight after it with no move
    // frame between.
    fakes.demo_play_no = 1;
    PlayerShell shell(fakes);
    shell.construct();
    EXPECT_EQ(shell.player()->actor.collision.weight, 255);
}

TEST_F(PlayerCore, OneMoveFrameRunsItsStepsInTheFixedOrder) {
    PlayerShell shell(fakes);
    shell.construct();
    std::vector<std::string> trace;
    g_trace = &trace;
    // A lambda without captures converts to the table's plain function pointer, so it cannot hold
    // the fixture and reaches the log through FakeNeighbours::active(). Writing to that same log
    // places "main(0)" among the hook calls, which is what fixes its position in the order.
    m_player_action_main_table[0] = [](PlayerActor* p, PlayState*) {
        FakeNeighbours::active()->log.add("main(" + std::to_string(p->action) + ")");
    };
    // Drops the calls made by construct, so the list starts with the first step of the frame.
    fakes.log.clear();
    shell.move();
    g_trace = nullptr;
    const std::vector<std::string> expected = {"sun_fix_date",
                                               "sun_level_step",
                                               "glow_step",
                                               "main(0)",
                                               "sound_set_walk(0,0.000)",
                                               "camera_buttons",
                                               "front_probe",
                                               "field_update_player_state",
                                               "tree_bump",
                                               "item_effects",
                                               "foot_effect",
                                               "tool_switch"};
    EXPECT_EQ(frame_calls(fakes.log), expected);
    // frame_calls has filtered this name out, so its place at the very front is checked on the raw
    // log.
    EXPECT_EQ(fakes.log.all().front(), "select_player");
    // The count is 1 after one move, so construct does not count as a frame.
    EXPECT_EQ(shell.player()->frame_count, 1);

    // The one-frame skip of the field update is used up by the next frame.
    player_lib_skip_field_update = 1;
    fakes.log.clear();
    shell.move();
    EXPECT_EQ(fakes.log.count("field_update_player_state"), 0);
    EXPECT_EQ(player_lib_skip_field_update, 0);
}

TEST_F(PlayerCore, AnActionOutsideTheTableSkipsTheRestOfTheFrame) {
    PlayerShell shell(fakes);
    shell.construct();
    // The table covers actions 0 to 120, so 121 is the first number past its end. sun_fix_date
    // comes before the main step and still runs; camera_buttons and tool_switch come after it and
    // do not.
    shell.player()->action = 121;
    fakes.log.clear();
    shell.move();
    EXPECT_EQ(fakes.log.count("sun_fix_date"), 1);
    EXPECT_EQ(fakes.log.count("camera_buttons"), 0);
    EXPECT_EQ(fakes.log.count("tool_switch"), 0);
}

TEST_F(PlayerCore, DebugRegistersShowActionPriorityAnglesAndPosition) {
    PlayerShell shell(fakes);
    shell.construct();
    PlayerActor* p = shell.player();
    // The fractions show how the registers round: toward zero, not down. 123.9 becomes 123 and
    // -4.5 becomes -4, where rounding down would give -5.
    p->actor.world.pos = {123.9f, -4.5f, 640.2f};
    // The two angles differ so that a swap would show: register 2879 takes the world angle and
    // 2880 the shape angle.
    p->actor.world.angle.y = 0x1234;
    p->actor.shape_angle.y = -0x2000;
    shell.move();
    // The register table has two dimensions; the pointer to its first element lets the checks use
    // one running index.
    const int16_t* regs = &debug_registers->regs[0][0];
    EXPECT_EQ(regs[2877], 0);
    EXPECT_EQ(regs[2878], 43); // the start asks for its entry at 43
    EXPECT_EQ(regs[2879], 0x1234);
    EXPECT_EQ(regs[2880], -0x2000);
    EXPECT_EQ(regs[2881], 123);
    EXPECT_EQ(regs[2882], -4);
    EXPECT_EQ(regs[2883], 640);
}

TEST_F(PlayerCore, DestructClearsThePlayerBytesAndEndsTheToolMusic) {
    PlayerShell shell(fakes);
    shell.construct();
    common_data.rt.player.player_event_flag = 1;
    common_data.rt.player.player_bee_chase = 1;
    // A tool music state must be running for destruct to have one to end. The logged pair (2,3) is
    // that state followed by 3, the same second value that ends the old state in the music group
    // test.
    shell.player()->music_tool_state = 2;
    fakes.log.clear();
    shell.destruct();
    EXPECT_EQ(common_data.rt.player.m_player_exists, 0);
    EXPECT_EQ(common_data.rt.player.player_event_flag, 0);
    EXPECT_EQ(common_data.rt.player.player_bee_chase, 0);
    EXPECT_TRUE(fakes.log.has("sun_level_end"));
    EXPECT_TRUE(fakes.log.has("bgm_tool_state(2,3)"));
}

// The triangle is checked in all three cases, so its update must not depend on whether the body is
// drawn. Action 7 is the control case, where the held item is drawn once.
TEST_F(PlayerCore, DrawSkipsTheBodyInActionsZeroAndEightyOneButMovesTheFrontTriangle) {
    PlayerShell shell(fakes);
    shell.construct();
    PlayerActor* p = shell.player();
    p->actor.world.pos = {100.0f, 10.0f, 200.0f};
    p->actor.shape_angle.y = 0;
    struct Case {
        int32_t action;
        int held_item_draws;
    };
    for (const Case c : {Case{0, 0}, Case{81, 0}, Case{7, 1}}) {
        p->action = c.action;
        fakes.log.clear();
        shell.draw();
        EXPECT_EQ(fakes.log.count("draw_held_item"), c.held_item_draws) << c.action;
        const GeomTriangle& t = p->tris_front_element.triangle;
        // The first vertex sits 31 units above the player's height of 10 and directly over the
        // player's x.
        EXPECT_FLOAT_EQ(t.vertices[0].y, 41.0f);
        EXPECT_FLOAT_EQ(t.vertices[0].x, 100.0f);
        // 35 units out at the facing minus and plus 1,461 angle units.
        EXPECT_NEAR(t.vertices[1].x, 100.0f + 35.0f * std::sin(-1461.0 * M_PI / 32768.0), 0.05);
        // 1,461 units are about 0.140 radians, so the sine is about 0.1396 and the cosine 0.9902.
        // Vertex 1 then has x near 95.11 and vertex 2 has z near 234.66.
        EXPECT_NEAR(t.vertices[2].z, 200.0f + 35.0f * std::cos(1461.0 * M_PI / 32768.0), 0.05);
    }
}

Vec3f g_held_x_axis;
// Stands in for the held-item hook to read the matrix in force while the body is drawn.
// Transforming the origin and the unit x point and subtracting cancels the translation, so only
// the turned x axis remains.
void capture_x_axis(PlayerActor*, PlayState*) {
    Vec3f o, x;
    const Vec3f zero = {0.0f, 0.0f, 0.0f}, one = {1.0f, 0.0f, 0.0f};
    mtxstk_transform_point(&zero, &o);
    mtxstk_transform_point(&one, &x);
    g_held_x_axis = {x.x - o.x, x.y - o.y, x.z - o.z};
}

// The rows show where each action takes its angle from: 114 and 115 from ride_angle, 113 from the
// start of action_work, 116 from byte 14 of it. Action 7 ignores both. Row 116 gives the two
// sources different values, 0x4000 and 0x2000, and the 45 degree result proves that the work angle
// wins.
TEST_F(PlayerCore, RideActionsRollTheWholeBodyByTheNegatedRideAngle) {
    PlayerShell shell(fakes);
    shell.construct();
    PlayerActor* p = shell.player();
    player_frame_hooks.draw_held_item = &capture_x_axis;
    struct Case {
        int32_t action;
        int16_t ride_angle, work_angle;
        float x, y; // the image of the x axis under the roll
    };
    // Sine and cosine of 45 degrees, the roll for 0x2000, as 0x4000 is a quarter turn.
    const float h = std::sqrt(0.5f);
    // A roll by -a about z turns the x axis to (cos a, -sin a).
    for (const Case c :
         {Case{7, 0x4000, 0x4000, 1.0f, 0.0f}, Case{114, 0x4000, 0, 0.0f, -1.0f}, Case{115, -0x4000, 0, 0.0f, 1.0f},
          Case{113, 0, 0x4000, 0.0f, -1.0f}, Case{116, 0x4000, 0x2000, h, -h}}) {
        p->action = c.action;
        p->ride_angle = c.ride_angle;
        // Clears the angle of the row before, which could otherwise stay at the other offset and
        // be read by mistake.
        std::memset(p->action_work, 0, sizeof p->action_work);
        std::memcpy(p->action_work + (c.action == 116 ? 14 : 0), &c.work_angle, sizeof c.work_angle);
        // The stack starts each draw at identity, so the captured axis is due to the draw alone.
        // It also makes the check after the draw meaningful: a roll left on the stack in rows 113
        // to 115 would turn x.x from 1 to 0.
        Matrix4f identity;
        mtxf_identity(&identity);
        mtxstk_load(&identity);
        shell.draw();
        // The game's sine table is good to about 1e-3.
        EXPECT_NEAR(g_held_x_axis.x, c.x, 2e-3) << c.action;
        EXPECT_NEAR(g_held_x_axis.y, c.y, 2e-3) << c.action;
        EXPECT_NEAR(g_held_x_axis.z, 0.0f, 1e-4) << c.action;
        // The matrix is restored at the end.
        Vec3f x;
        const Vec3f one = {1.0f, 0.0f, 0.0f};
        mtxstk_transform_point(&one, &x);
        EXPECT_FLOAT_EQ(x.x, 1.0f) << c.action;
    }
}

TEST_F(PlayerCore, GlowTintsByTheTimersPhaseWithAFogRangeFromTheCamera) {
    PlayerShell shell(fakes);
    shell.construct();
    PlayerActor* p = shell.player();
    PlayState* play = shell.play();
    // The camera looks along +z with its centre 100 units away. The player is 60 units deep along
    // that line but about 67.3 units away in a straight line, so the expected values hold only if
    // d is the depth and not the distance.
    play->camera.eye = {0.0f, 0.0f, 0.0f};
    play->camera.center = {0.0f, 0.0f, 100.0f};
    p->actor.world.pos = {30.0f, 5.0f, 60.0f};
    p->glow_active = 1;
    // The output arrays are ignored here; the checks read the colour and fog that the call leaves
    // in the player.
    const auto glow = [&] {
        int32_t colour[3], fog[2];
        m_player_glow_fog(p, play, colour, fog);
    };
    // e = 100, d = 60: near = int(0.4 + 210) = 210; far = 210 + int(-252 x 0.070921987 + 780 +
    // 25 x 0.070921987) = 210 + int(763.90) = 973.
    struct Case {
        float timer;
        int32_t r, g, b, near_z, far_z;
    };
    // A mark that no phase writes. The first row, timer 15, must leave it in place, which shows
    // that the colour is not touched between phases. The rows depend on their order: 9.97 and 79
    // expect the colour left by the row before them, with the fog at 1 and 1.
    p->glow_colour[0] = p->glow_colour[1] = p->glow_colour[2] = 7;
    for (const Case c :
         {Case{15.0f, 7, 7, 7, 1, 1}, Case{0.0f, 255, 100, 255, 210, 973}, Case{9.95f, 255, 100, 255, 210, 973},
          Case{9.97f, 255, 100, 255, 1, 1}, Case{25.0f, 255, 255, 255, 210, 973}, Case{45.0f, 100, 100, 100, 210, 973},
          Case{65.0f, 100, 255, 255, 210, 973}, Case{79.0f, 100, 255, 255, 1, 1}}) {
        p->glow_timer = c.timer;
        glow();
        EXPECT_EQ(p->glow_colour[0], c.r) << c.timer;
        EXPECT_EQ(p->glow_colour[1], c.g) << c.timer;
        EXPECT_EQ(p->glow_colour[2], c.b) << c.timer;
        EXPECT_EQ(p->glow_fog[0], c.near_z) << c.timer;
        EXPECT_EQ(p->glow_fog[1], c.far_z) << c.timer;
    }
    // No look direction: near = far = 1.
    play->camera.center = play->camera.eye;
    p->glow_timer = 0.0f;
    glow();
    EXPECT_EQ(p->glow_fog[0], 1);
    EXPECT_EQ(p->glow_fog[1], 1);
    // The body draw takes the glow only while it is active.
    play->camera.center = {0.0f, 0.0f, 100.0f};
    p->action = 7;
    p->glow_timer = 25.0f;
    // The fog tells the two draws apart. At timer 25 a computed near value is 210, so the 1 left
    // from the call above proves that the inactive draw skipped the glow. The red value is 255
    // either way. Action 7 is used because action 0 draws no body.
    p->glow_active = 0;
    shell.draw();
    EXPECT_EQ(p->glow_colour[0], 255);
    EXPECT_EQ(p->glow_fog[0], 1);
    p->glow_active = 1;
    shell.draw();
    EXPECT_EQ(p->glow_fog[0], 210);
}

TEST_F(PlayerCore, BlinkSeriesClosesTheEyesOverSixteenFramesAtTheEndOfThePause) {
    PlayerShell shell(fakes);
    PlayerActor* p = shell.player();
    ScriptedRandom random;
    // A series of no further blinks (0 of 3) after a pause of 60 frames (60 + 0 of 120), then two more.
    random.queue({0.0f, 0.0f, 0.7f, 0.0f});
    std::vector<int32_t> eyes;
    // 94 calls cover the first series of 60 and 34 calls of the second. The second pause is then
    // still at 27, before its eyes begin to close, so blink_count has not yet gone down from 2.
    for (int i = 0; i < 94; ++i) {
        m_player_eye_blink(p);
        eyes.push_back(p->eye_texture);
    }
    // Calls 1-45 show values 60 down to 16: open. Calls 46-60 show values 15 down to 1.
    for (int i = 0; i < 45; ++i) EXPECT_EQ(eyes[i], 0) << i;
    // Read against the timer: 15 and 14 are open, 13 and 12 half closed, 11 to 6 closed, 5 and 4
    // half closed, and 3 to 1 open again.
    const std::vector<int32_t> closing = {0, 0, 1, 1, 2, 2, 2, 2, 2, 2, 1, 1, 0, 0, 0};
    EXPECT_EQ(std::vector<int32_t>(eyes.begin() + 45, eyes.begin() + 60), closing);
    // Call 61 starts a series with two more blinks (0.7 of 3): pause 60 again.
    EXPECT_EQ(p->blink_count, 2);
}

// ---- Per-action tables --------------------------------------------------------------------

TEST(PlayerTables, BasePrioritiesAgreeWithTheGroupedList) {
    struct Group {
        int8_t priority;
        std::vector<int> actions;
    };
    const std::vector<Group> groups = {
        {0, {1, 4, 5, 6, 7, 8, 9, 10, 14, 102}},
        {11, {41, 42}},
        {12, {43}},
        {18, {65, 74, 75, 79, 84, 85, 114}},
        {19, {3, 66, 67, 68, 69, 70, 71, 76, 77, 78, 80, 86, 87, 88, 101, 112, 113, 115, 116, 117}},
        {20, {11, 13, 15, 16, 18, 19, 26, 30, 31, 32, 34, 37,  38,  39,  40,  49,
              58, 59, 60, 61, 62, 64, 89, 90, 91, 98, 99, 103, 104, 109, 110, 111}},
        {21, {12, 20, 21, 22, 23, 27, 33, 35, 50, 51, 63}},
        {22, {24, 28, 29, 36, 44, 52}},
        {25, {96, 107}},
        {26, {25, 45, 46, 53, 54, 92, 97, 108}},
        {27, {47, 55, 93}},
        {28, {48, 56, 94}},
        {29, {57, 95}},
        {30, {83}},
        {33, {120}},
        {34, {2, 118, 119}},
        {37, {72, 73}},
        {38, {100}},
        {41, {0}},
        {43, {17, 81, 82, 106}},
        {44, {105}},
    };
    // Comparing the number of entries with the table size catches an action that was dropped from
    // the list, which the loop alone would pass over.
    int listed = 0;
    for (const Group& g : groups)
        for (int a : g.actions) {
            EXPECT_EQ(m_player_action_attributes(a)->base_priority, g.priority) << a;
            ++listed;
        }
    EXPECT_EQ(listed, 121);
    // The first number past the table gives null, so a caller must check before it reads an
    // attribute.
    EXPECT_EQ(m_player_action_attributes(121), nullptr);
}

TEST(PlayerTables, FollowUpPrioritiesAgreeWithTheGroupedList) {
    const std::vector<int> zero = {3,  12, 13, 15,  25,  29,  30,  31,  32,  36,  37,  38, 39, 40,
                                   48, 51, 53, 57,  58,  59,  60,  61,  63,  64,  83,  89, 91, 95,
                                   97, 98, 99, 103, 104, 106, 108, 109, 110, 111, 118, 119};
    const std::vector<int> eighteen = {66, 67, 68,  69,  70,  71,  76,  78,  80, 86,
                                       87, 88, 101, 112, 113, 114, 115, 116, 117};
    for (int a = 0; a < 121; ++a) {
        // -1 means that the action has no follow-up priority: m_player_lower_priority then leaves
        // the bar where it is, as the follow-up test shows for actions 7 and 11.
        int8_t expected = -1;
        if (std::find(zero.begin(), zero.end(), a) != zero.end()) expected = 0;
        if (std::find(eighteen.begin(), eighteen.end(), a) != eighteen.end()) expected = 18;
        // One below their base of 37. Action 105 instead has a follow-up equal to its base of 44,
        // so lowering it would change nothing.
        if (a == 72 || a == 73) expected = 36;
        if (a == 105) expected = 44;
        EXPECT_EQ(m_player_action_attributes(a)->follow_priority, expected) << a;
    }
}

// Rows chosen to show differing values in the columns. The weight is a signed byte: -1 and -2 read
// as an unsigned byte are 255 and 254, the two high weights that other tests here find in the
// collision.
TEST(PlayerTables, AttributeSpotChecks) {
    struct Row {
        int action;
        int8_t busy, clock, shadow, keep_speed, face, weight, flag_b, keeps_items, music, menu_drop, leave_effect;
    };
    const Row rows[] = {
        {0, 1, 1, 3, 0, 6, 50, 0, 0, 0, 0, 0},   {7, 0, 0, 0, 1, 6, 50, 1, 0, 0, 0, 1},
        {16, 1, 1, 1, 0, 6, 50, 2, 0, 0, 0, 0},  {17, 1, 1, 2, 0, 6, -1, 0, 0, 0, 0, 0},
        {27, 1, 1, 3, 0, 4, 50, 0, 0, 0, 0, 0},  {42, 1, 3, 0, 1, 6, 50, 1, 0, 1, 1, 0},
        {55, 1, 1, 0, 0, 0, -2, 0, 0, 2, 0, 0},  {74, 1, 2, 0, 1, 6, -2, 0, 1, 0, 0, 1},
        {109, 1, 0, 0, 1, 4, 50, 0, 0, 0, 1, 0}, {120, 1, 2, 0, 0, 0, 50, 0, 1, 0, 0, 0},
    };
    for (const Row& r : rows) {
        const PlayerActionAttributes* a = m_player_action_attributes(r.action);
        EXPECT_EQ(a->busy, r.busy) << r.action;
        EXPECT_EQ(a->clock_mode, r.clock) << r.action;
        EXPECT_EQ(a->shadow_mode, r.shadow) << r.action;
        EXPECT_EQ(a->keep_speed, r.keep_speed) << r.action;
        EXPECT_EQ(a->face_reset, r.face) << r.action;
        EXPECT_EQ(a->push_weight, r.weight) << r.action;
        EXPECT_EQ(a->flag_b, r.flag_b) << r.action;
        EXPECT_EQ(a->keeps_item_flags, r.keeps_items) << r.action;
        EXPECT_EQ(a->music_group, r.music) << r.action;
        EXPECT_EQ(a->menu_drop, r.menu_drop) << r.action;
        EXPECT_EQ(a->leave_effect, r.leave_effect) << r.action;
    }
    // These totals pin how many entries there are, not which ones. Adding or removing a leave
    // procedure must change the 60 here too.
    int draw_none = 0, leaves = 0;
    for (int a = 0; a < 121; ++a) {
        draw_none += m_player_draw_kind(a) == 0;
        leaves += m_player_action_leave_table[a] != nullptr;
    }
    EXPECT_EQ(draw_none, 2);
    EXPECT_EQ(leaves, 60);
}

// ---- The action change ------------------------------------------------------------------

class PlayerChange : public PlayerCore {
protected:
    // The base SetUp must come first, because the shell is constructed on the town that it resets.
    // That is also why the shell is held by pointer and not as a plain member.
    void SetUp() override {
        PlayerCore::SetUp();
        shell = std::make_unique<PlayerShell>(fakes);
        shell->construct();
        p = shell->player();
    }
    // Requests the action at a priority above anything and takes it in the next frame.
    void go_to(int32_t action) {
        // 45 is one above the highest base priority in the tables, 44, so neither the bar nor a
        // pending request can refuse it. The move also runs the new action's first main step, so
        // the state seen afterwards includes that step. A failed ASSERT leaves only this helper,
        // not the calling test.
        m_player_request_action(shell->play(), action, 45);
        shell->move();
        ASSERT_EQ(p->action, action);
    }
    // Declared in the derived fixture, so it is destroyed before the fakes it was built on.
    std::unique_ptr<PlayerShell> shell;
    // Borrowed from the shell and valid only as long as the shell lives.
    PlayerActor* p = nullptr;
};

TEST_F(PlayerChange, TheChangeResetsThePerActionState) {
    // These values all differ from what a reset leaves, so a field that the change skips would
    // show.
    p->actor.speed = 3.0f;
    p->tool_hidden = 1;
    p->eye_texture = 2;
    p->mouth_texture = 3;
    go_to(7);
    EXPECT_FLOAT_EQ(p->actor.speed, 3.0f - 0.23925f); // keeps speed; the stand's first frame brakes
    EXPECT_EQ(p->previous_action, 0);
    EXPECT_EQ(p->request_priority, 0);
    EXPECT_EQ(p->clock_mode, 0);
    EXPECT_EQ(p->action_flag_b, 1);
    EXPECT_EQ(shell->play()->scene_busy, 0);
    EXPECT_EQ(p->tool_hidden, 0); // action 7 does not keep the item flags
    EXPECT_EQ(p->eye_texture, 0);
    EXPECT_EQ(p->mouth_texture, 0);
    EXPECT_EQ(p->actor.shadow_on, 1);
    EXPECT_EQ(p->changed_this_frame, 1);

    p->actor.speed = 3.0f;
    // Action 16 has no keep_speed mark, so the speed drops to exactly 0, while action 7 above kept
    // it.
    go_to(16);
    EXPECT_FLOAT_EQ(p->actor.speed, 0.0f);
    EXPECT_EQ(p->actor.shadow_pos, &p->actor.world.pos);
    EXPECT_EQ(p->action_flag_b, 2);
    EXPECT_EQ(shell->play()->scene_busy, 1);

    // The scale survives the change to 72 and returns to 1 on the change to 52, so whether it is
    // reset depends on the action.
    p->item_scale = 2.0f;
    go_to(72);
    EXPECT_FLOAT_EQ(p->item_scale, 2.0f);
    go_to(52);
    EXPECT_EQ(p->actor.collision.weight, 254);
    EXPECT_FLOAT_EQ(p->item_scale, 1.0f);
}

TEST_F(PlayerChange, FollowUpRuleLowersTheBarOnceAndOnlyFromTheBase) {
    go_to(66);
    EXPECT_EQ(p->request_priority, 19);
    // The bar is 19 and the request is also 19. A request must be strictly above the bar, so it is
    // refused here and accepted further down, once the bar is 18.
    EXPECT_EQ(m_player_request_talk(shell->play(), 0, nullptr, 19), 0);
    m_player_lower_priority(p);
    EXPECT_EQ(p->request_priority, 18);
    EXPECT_EQ(p->request_priority_lowered, 1);
    // Put back by hand to show that request_priority_lowered, not the value of the bar, blocks a
    // second lowering.
    p->request_priority = 19;
    m_player_lower_priority(p);
    EXPECT_EQ(p->request_priority, 19); // once per action
    p->request_priority = 18;
    EXPECT_EQ(m_player_request_talk(shell->play(), 0, nullptr, 19), 1);

    // Replaces the talk request still pending at 19. The lowered mark is 0 again afterwards, so
    // the change clears it and an action without a follow-up does not set it.
    go_to(7);
    m_player_lower_priority(p);
    EXPECT_EQ(p->request_priority, 0);
    EXPECT_EQ(p->request_priority_lowered, 0);

    go_to(11);
    m_player_lower_priority(p);
    EXPECT_EQ(p->request_priority, 20);
    EXPECT_EQ(m_player_request_stand(shell->play(), 0.0f, 0.0f, 0, 1), 0);
}

TEST_F(PlayerChange, LeavingStandOrTalkMakesTwoFootEffects) {
    go_to(7);
    fakes.log.clear();
    go_to(8);
    EXPECT_EQ(fakes.log.count("effect_make(44)"), 2);
    fakes.log.clear();
    // This leaves action 8, which makes no effects, so the two above belong to leaving action 7.
    go_to(9);
    EXPECT_EQ(fakes.log.count("effect_make(44)"), 0);
}

TEST_F(PlayerChange, MusicGroupBeginsTheNewStateAndEndsTheOld) {
    go_to(7);
    fakes.log.clear();
    go_to(41);
    EXPECT_EQ(fakes.log.starting("bgm_tool_state"), std::vector<std::string>{"bgm_tool_state(1,1)"});
    fakes.log.clear();
    // The new state 2 begins before the old state 1 is ended, and the comparison holds that order.
    // In the second value, 1 begins a state and 3 ends it.
    go_to(49);
    EXPECT_EQ(fakes.log.starting("bgm_tool_state"),
              (std::vector<std::string>{"bgm_tool_state(2,1)", "bgm_tool_state(1,3)"}));
    EXPECT_EQ(p->music_tool_state, 2);
}

TEST_F(PlayerChange, KnockReplacesTheDoorEntryAndKeepsTheDoorRequest) {
    go_to(7);
    // With the knock set, the door request is still accepted; only when the frame takes it does
    // action 100 come in. The door entry, action 16, is kept in the return record with its place
    // and angle.
    shell->knock = 1;
    const Vec3f door = {40.0f, 99.0f, 80.0f};
    ASSERT_EQ(player_lib_request_enter_door(shell->play(), &door, 0x4000, 2, nullptr), 1);
    shell->move();
    EXPECT_EQ(p->action, 100);
    EXPECT_EQ(p->request_data.ret.action, 16);
    EXPECT_FLOAT_EQ(p->request_data.ret.position.x, 40.0f);
    EXPECT_FLOAT_EQ(p->request_data.ret.position.y, p->actor.world.pos.y); // the player's own height
    EXPECT_EQ(p->request_data.ret.angle, 0x4000);
}

TEST_F(PlayerChange, MenuDropLowersTheBarOfAMarkedRequest) {
    go_to(37); // base 20, menu-drop mark
    p->menu_opened = 1;
    shell->move();
    // -1 lies below every priority a request uses here, so even a stand at 0 passes. At the usual
    // 0 it would be refused as equal.
    EXPECT_EQ(p->request_priority, -1);
    EXPECT_EQ(p->menu_opened, 0);
    EXPECT_EQ(m_player_request_stand(shell->play(), 0.0f, 0.0f, 0, 0), 1);

    go_to(7); // no mark
    p->menu_opened = 1;
    shell->move();
    EXPECT_EQ(p->request_priority, 0);
    // The mark is used up even when the action ignores it, so it cannot act on a later action.
    EXPECT_EQ(p->menu_opened, 0);
}

TEST_F(PlayerChange, ItemRefreshRequestsTheWalkingActionAgain) {
    shell->play()->stick.strength = 1.0f; // walking on: the walk does not stop into stand
    go_to(8);
    // The player believes in tool kind 3 while the shell reports -1. That mismatch makes the frame
    // ask for action 8 again. A plain second frame would leave changed_this_frame at 0, so the 1
    // proves that the action was really entered anew.
    p->tool_kind_set = 3;
    shell->tool_kind = -1;
    shell->move();
    EXPECT_EQ(p->requested_action, 8);
    EXPECT_EQ(p->changed_this_frame, 1);
    EXPECT_EQ(p->tool_kind_set, -1);
}

// ---- Requests ----------------------------------------------------------------------------

TEST_F(PlayerChange, EqualPriorityIsRefusedAndAHigherOneReplacesTheData) {
    go_to(7);
    PlayState* play = shell->play();
    ASSERT_EQ(m_player_request_talk(play, 5, nullptr, 19), 1);
    // Besides the refusal, the data must stay as it was: the first word is still 5 and not 6.
    EXPECT_EQ(m_player_request_talk(play, 6, nullptr, 19), 0);
    int32_t first;
    std::memcpy(&first, p->request_data.bytes, 4);
    EXPECT_EQ(first, 5);
    // 20 beats the pending 19 and overwrites the same bytes: the next action at offset 0 and the
    // frame count at offset 4.
    EXPECT_EQ(m_player_request_wait_timed(play, 74, 9.0f, 20), 1);
    int32_t next;
    float frames;
    std::memcpy(&next, p->request_data.bytes, 4);
    std::memcpy(&frames, p->request_data.bytes + 4, 4);
    EXPECT_EQ(next, 74);
    EXPECT_FLOAT_EQ(frames, 9.0f);
    EXPECT_EQ(p->requested_action, 4);
    EXPECT_EQ(player_lib_requested_action_real(play), 4);
    shell->move();
    EXPECT_EQ(p->action, 4);
    // The request has been taken, so there is none left to report.
    EXPECT_EQ(player_lib_requested_action_real(play), -1);
}

TEST_F(PlayerChange, EventFlagDropsAPendingDoorRequestAndRefusesANewOne) {
    go_to(7);
    PlayState* play = shell->play();
    const Vec3f door = {0.0f, 0.0f, 0.0f};
    ASSERT_EQ(player_lib_request_enter_door(play, &door, 0, 0, nullptr), 1);
    common_data.rt.player.player_event_flag = 1;
    shell->move();
    EXPECT_EQ(p->action, 7);
    EXPECT_EQ(p->request_pending, 0);
    // The drop lowers the bar to -1 and not to 0, which is what lets the stand at priority 0 below
    // through.
    EXPECT_EQ(p->request_priority, -1);
    EXPECT_EQ(player_lib_request_enter_door(play, &door, 0, 0, nullptr), 0);
    // Unlisted actions stay allowed; after the drop a request at 0 is taken.
    EXPECT_EQ(m_player_request_stand(play, 0.0f, 0.0f, 0, 0), 1);
}

// Only a count of exactly 2 refuses; 1 and 3 pass. The reaction becomes 3 just in the refused row.
TEST_F(PlayerChange, SecondUnsavedQuitVisitRefusesListedActionsAndTellsTheVisitor) {
    go_to(7);
    PlayState* play = shell->play();
    common_data.rt.player.unsaved_quit_visit_due = 1;
    struct Case {
        uint8_t count;
        int32_t accepted;
        uint8_t reaction;
    };
    for (const Case c : {Case{1, 1, 0}, Case{3, 1, 0}, Case{2, 0, 3}}) {
        common_data.rt.player_record[0x16] = c.count;
        common_data.rt.player.unsaved_quit_reaction = 0;
        // An accepted row leaves a request and a raised bar behind. Both are cleared so that only
        // the visit count decides the next row.
        p->request_pending = 0;
        p->request_priority = 0;
        EXPECT_EQ(m_player_request_pick_up(play, 0x2000, nullptr, nullptr, 0, 0), c.accepted) << int(c.count);
        EXPECT_EQ(common_data.rt.player.unsaved_quit_reaction, c.reaction) << int(c.count);
    }
    // An unlisted action is not refused during the visit.
    EXPECT_EQ(m_player_request_talk(play, 0, nullptr, 19), 1);
}

TEST_F(PlayerChange, ForcedPickUpIgnoresThePriorityBar) {
    go_to(17); // base 43
    EXPECT_EQ(m_player_request_pick_up(shell->play(), 0x2000, nullptr, nullptr, 3, 1), 1);
    // The bar drops from 43 to the request's own 8, so the forced request also opens the way for
    // others above 8.
    EXPECT_EQ(p->request_priority, 8);
    EXPECT_EQ(p->requested_action, 30);
}

TEST_F(PlayerChange, StandUpIsRefusedWithAVillagerWithinThirtyUnitsAhead) {
    go_to(35);
    p->actor.world.pos = {100.0f, 0.0f, 100.0f};
    p->actor.shape_angle.y = 0; // ahead is +z: the test point is (100, 135)
    // A villager's record, shown (hidden villagers: the villager tests).
    auto villager = std::make_unique<npc_actor>();
    Actor* v = npc_base(villager.get());
    v->part = kPartVillagers;
    // The villager is linked by hand as the only entry of its list, so the search ahead finds just
    // this one.
    shell->play()->actors.lists[kPartVillagers].head = v;
    struct Case {
        float z;
        int32_t accepted;
    };
    // The limit is exclusive: 29 units from the test point refuses and exactly 30 is accepted.
    for (const Case c : {Case{135.0f + 29.0f, 0}, Case{135.0f + 30.0f, 1}}) {
        v->world.pos = {100.0f, 0.0f, c.z};
        p->request_pending = 0;
        // 21 is the base of action 35. The request asks at 22, so a refusal comes from the
        // villager and not from the priority.
        p->request_priority = 21;
        EXPECT_EQ(m_player_request_stand_up(shell->play(), 0, 22), c.accepted) << c.z;
    }
    // The villager is freed when the test body ends, while the shell lives on in the fixture.
    // Without this the list would keep a dangling head.
    shell->play()->actors.lists[kPartVillagers].head = nullptr;
}

TEST_F(PlayerChange, StingAndHitInTheFishWaitMarkTheWorkInstead) {
    go_to(52);
    PlayState* play = shell->play();
    // 25 is above the base of 22 for action 52, so the priority does not explain the 0. The event
    // is not lost: it is left as a mark in action_work, and no request becomes pending.
    EXPECT_EQ(m_player_request_stung(play, 25), 0);
    EXPECT_EQ(m_player_request_hit_start(play, nullptr, 25), 0);
    int32_t words[2];
    std::memcpy(words, p->action_work, sizeof words);
    EXPECT_EQ(words[0], 1);
    EXPECT_EQ(words[1], 1);
    EXPECT_EQ(p->request_pending, 0);
}

TEST_F(PlayerChange, SnowballPushIsRefusedForAnotherSnowballWhileCarrying) {
    PlayState* play = shell->play();
    Actor ball_a{}, ball_b{};
    go_to(104);
    Actor* kept = &ball_a;
    // The first bytes of action_work hold the pointer to the snowball being carried, which the
    // request is compared with.
    std::memcpy(p->action_work, &kept, sizeof kept);
    // With the bar at 0 a request at 2 would pass, so only the snowball rule can refuse.
    p->request_priority = 0;
    EXPECT_EQ(m_player_request_push_snowball(play, &ball_b, 0, 2), 0);
    EXPECT_EQ(m_player_request_push_snowball(play, &ball_a, 0, 2), 1);
    go_to(102);
    p->request_priority = 0;
    // In action 102 even the ball accepted a moment ago is refused.
    EXPECT_EQ(m_player_request_push_snowball(play, &ball_a, 0, 2), 0);
}

TEST_F(PlayerChange, PlaceOverrideMovesOnlyTheMaskedPartsForOneStep) {
    // A frame that applies the override and moves nothing else.
    m_player_action_main_table[3] = [](PlayerActor* a, PlayState* play) { m_player_apply_place_override(a, play); };
    // go_to already runs the replaced main step once, with no override set. The positions are
    // therefore written after it.
    go_to(3);
    p->actor.world.pos = {1.0f, 2.0f, 3.0f};
    p->actor.world.angle = {10, 20, 30};
    p->actor.shape_angle = {11, 21, 31};
    const Vec3f pos = {50.0f, 60.0f, 70.0f};
    const RotAngles angles = {500, 600, 700};
    // 0x12 sets two bits, 0x02 and 0x10. Together they pick the x of the position and the x of the
    // angles, the latter written to both the world and the shape angle. All other parts keep their
    // old values.
    p->service_table.set_place_override(shell->play(), &pos, &angles, 0x12);
    shell->move();
    EXPECT_FLOAT_EQ(p->actor.world.pos.x, 50.0f);
    EXPECT_FLOAT_EQ(p->actor.world.pos.y, 2.0f);
    EXPECT_FLOAT_EQ(p->actor.world.pos.z, 3.0f);
    EXPECT_EQ(p->actor.world.angle.x, 500);
    EXPECT_EQ(p->actor.world.angle.y, 20);
    EXPECT_EQ(p->actor.shape_angle.x, 500);
    EXPECT_EQ(p->place_override.mask, 0);
    // The mask was cleared by the step before, so a second frame must not pull x back to 50.
    p->actor.world.pos.x = 9.0f;
    shell->move();
    EXPECT_FLOAT_EQ(p->actor.world.pos.x, 9.0f);
}

TEST_F(PlayerChange, DeferredRequestsBecomeRequestsInThePlayersOwnFrame) {
    go_to(7);
    // The deferred fanfare still gets through with the bar raised to 30. Until the player's own
    // move it waits in a record outside the player.
    p->request_priority = 30;
    player_lib_defer_fanfare();
    EXPECT_EQ(player_lib_has_deferred(), 1);
    shell->move();
    EXPECT_EQ(p->action, 118);
    int32_t kind;
    std::memcpy(&kind, p->request_data.bytes, 4);
    EXPECT_EQ(kind, 3);
    EXPECT_EQ(player_lib_has_deferred(), 0);

    // A held request without a deferred procedure stays unchanged.
    player_deferred_request.action = 8;
    player_deferred_request.pending = 1;
    shell->move();
    EXPECT_EQ(player_deferred_request.action, 8);
    EXPECT_EQ(player_deferred_request.pending, 1);
}

TEST_F(PlayerCore, FaceStepByActionFlagAndAnimation) {
    PlayerShell shell(fakes);
    PlayerActor* p = shell.player();
    // Both entries of a track are equal, so the result does not depend on which frame is picked.
    static const uint8_t eye_track[2] = {3, 3};
    static const uint8_t mouth_track[2] = {4, 4};
    // Indexed by animation number; a null entry means that the animation has no track.
    static const uint8_t* eyes[157] = {};
    static const uint8_t* mouths[157] = {};
    for (int a : {110, 118, 111, 129, 0}) eyes[a] = eye_track, mouths[a] = mouth_track;
    player_lib_set_face_tracks(eyes, mouths);
    p->anime_main.frame.current = 1.0f;
    p->anime_main.frame.count = 2.0f;
    // "track" shows the tracks (eye 3, mouth 4); "blink" starts a pause (eye 0) and keeps the
    // mouth unless noted; "fixed" is eye 6 and mouth 5.
    struct Case {
        int32_t action;
        bool flag;
        int32_t animation;
        uint8_t new_player;
        int32_t eye, mouth;
    };
    const Case cases[] = {
        {11, false, 0, 0, 3, 4},   {56, false, 0, 0, 3, 4},   {56, true, 0, 0, 0, 9},    {97, true, 0, 1, 9, 9},
        {97, true, 0, 0, 0, 9},    {47, false, 129, 0, 3, 4}, {47, false, 0, 0, 0, 9},   {65, false, 118, 0, 3, 4},
        {65, false, 111, 0, 6, 5}, {65, false, 0, 0, 0, 0},   {99, false, 118, 0, 0, 0}, {94, false, 0, 0, 6, 4},
        {7, false, 0, 0, 0, 9},
    };
    ScriptedRandom random;
    for (const Case& c : cases) {
        p->action = c.action;
        p->anime_main_index = c.animation;
        common_data.rt.player.new_player_flag = c.new_player;
        // 9 is a value no rule writes, so a 9 in the expected columns means that the texture was
        // left alone. For action 97 with the flag set and a new player, that is both of them.
        p->eye_texture = 9;
        p->mouth_texture = 9;
        // A timer of 0 makes a blink call start a new series at once, which opens the eyes and
        // draws two random numbers. All queued numbers are 0, so a row that draws none does not
        // upset the next.
        p->blink_timer = 0.0f;
        p->blink_count = 0;
        random.queue({0.0f, 0.0f});
        m_player_face_step(p, c.flag);
        EXPECT_EQ(p->eye_texture, c.eye) << c.action << " " << c.flag << " " << c.animation;
        EXPECT_EQ(p->mouth_texture, c.mouth) << c.action << " " << c.flag << " " << c.animation;
    }
    // Takes the test's tables out again, so later tests do not read these tracks.
    player_lib_set_face_tracks(nullptr, nullptr);
}

} // namespace
