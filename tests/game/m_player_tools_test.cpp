// The player's tool actions frame by frame through the real move procedure: the tree shake with
// its target search and the bee wait, the axe swings and their chain windows, the shovel's dig
// decision and its actions, the tool take-out and put-away, the fan and the stick gestures.
#include "support/game/effect_harness.h"
#include "support/game/game_harness.h"

#include "actor/tool/held_tool.h"

#include "game/common_block.h"
#include "game/m_collision_bg.h"
#include "game/module_entry_points.h"
#include "game/m_player.h"
#include "game/m_player_act.h"
#include "game/m_player_anime.h"
#include "game/m_player_check.h"
#include "game/m_player_item.h"
#include "game/m_player_lib.h"
#include "game/m_message.h"
#include "game/menu_runtime.h"
#include "game/m_player_neighbours.h"
#include "game/m_player_tools.h"
#include "game/m_roll.h"
#include "game/m_rumble.h"
#include "game/m_field_info.h"
#include "game/play.h"
#include "game/player_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

std::vector<std::string>* tool_log = nullptr;
// Bees come out on this poll of a bee tree (0: never); the polls are counted.
int bees_on_poll = 0;
int polls = 0;
int32_t dig_state_answer = 0;
uint16_t buried_answer = 0;
Actor* actor_27 = nullptr;
// The field's answer to the shovel's dig test (1: the hole opens).
int32_t dig_test_answer = 1;
// The field's chop answer (positive: the tree still stands) and the tree effects asked for.
int32_t chop_answer = 1;
std::vector<std::string> tree_effects;

void note_tool(const std::string& s) { tool_log->push_back(s); }
std::string num(float v) { return std::to_string(static_cast<int>(v)); }

PlayerToolNeighbours recording_tools() {
    PlayerToolNeighbours n = player_tool_neighbours_program_table();
    n.put_item_at = [](uint16_t item, const Vec3f*, const Vec3f* spot) {
        note_tool("put(" + std::to_string(item) + "," + num(spot->x) + "," + num(spot->z) + ")");
    };
    n.dig_up = [](uint16_t item, const Vec3f*, int32_t effect, int32_t frames) {
        note_tool("dig_up(" + std::to_string(item) + "," + std::to_string(effect) + "," + std::to_string(frames) + ")");
    };
    n.dig_state = [](uint16_t* item, const Vec3f*, int32_t) {
        *item = buried_answer;
        return dig_state_answer;
    };
    n.line_blocked = [](const Vec3f*, const Vec3f*) { return 0; };
    n.actor_27_near = [](PlayState*, const Vec3f*) { return actor_27; };
    n.bgm_start_kind2 = [](int16_t v) { note_tool("bgm_start_kind2(" + std::to_string(v) + ")"); };
    n.bgm_stop_kind2 = []() { note_tool("bgm_stop_kind2"); };
    n.bgm_start_kind4 = [](int32_t song, int16_t v) {
        note_tool("bgm_start_kind4(" + std::to_string(song) + "," + std::to_string(v) + ")");
    };
    n.bgm_stop_kind0 = [](int32_t song, int16_t v) {
        note_tool("bgm_stop_kind0(" + std::to_string(song) + "," + std::to_string(v) + ")");
    };
    n.bgm_stop_kind3 = [](int32_t song, int16_t v) {
        note_tool("bgm_stop_kind3(" + std::to_string(song) + "," + std::to_string(v) + ")");
    };
    return n;
}

// The field item service and the pocket menu of the player's neighbours.
void record_field(PlayerNeighbours& n) {
    n.field_items_present = []() -> int32_t { return 1; };
    n.field_shake = [](uint16_t item, int32_t ux, int32_t uz) {
        note_tool("shake_tree(" + std::to_string(item) + "," + std::to_string(ux) + "," + std::to_string(uz) + ")");
    };
    n.field_chop = [](int32_t, int32_t) { return chop_answer; };
    n.tree_effect_registered = []() -> int32_t { return 1; };
    n.tree_effect_request = [](PlayState*, int32_t mode, int32_t kind, const Vec3f* at) {
        tree_effects.push_back(std::to_string(mode) + "," + std::to_string(kind) + "," + num(at->x) + "," + num(at->z));
    };
    n.field_bee_point = [](uint16_t, int32_t, int32_t, Vec3f* out) {
        ++polls;
        *out = bees_on_poll != 0 && polls >= bees_on_poll ? Vec3f{340.0f, 0.0f, 400.0f} : Vec3f{-1.0f, 0.0f, -1.0f};
    };
    n.field_drop_item_at_unit = [](uint16_t item, const Vec3f* unit) {
        note_tool("drop(" + std::to_string(item) + "," + num(unit->x) + "," + num(unit->z) + ")");
    };
    n.field_dig_test = [](uint16_t item, const Vec3f* point) {
        note_tool("dig_test(" + std::to_string(item) + "," + num(point->x) + "," + num(point->z) + ")");
        return dig_test_answer;
    };
    n.field_dig = [](uint16_t item, const Vec3f* point, int16_t angle) {
        note_tool("dig(" + std::to_string(item) + "," + num(point->x) + "," + num(point->z) + "," +
                  std::to_string(angle) + ")");
    };
    n.pocket_menu_request = [](PlayState*, uint16_t item, int16_t, const Vec3f*) {
        note_tool("pocket_menu(" + std::to_string(item) + ")");
    };
}

class PlayerTools : public ::testing::Test {
protected:
    void SetUp() override {
        rig.start(fakes, anims, {350.0f, 0.0f, 340.0f});
        play->camera.angles.y = 0x4000;
        face(0x4000);
        saved_tools = player_tool_neighbours;
        player_tool_neighbours = recording_tools();
        record_field(player_neighbours);
        tool_log = &log;
        bees_on_poll = 0;
        polls = 0;
        dig_state_answer = 0;
        buried_answer = 0;
        actor_27 = nullptr;
        dig_test_answer = 1;
        chop_answer = 1;
        tree_effects.clear();
        for (int i = 0; i < 3; ++i) p->touch_unit_x[i] = p->touch_unit_z[i] = -1;
    }
    void TearDown() override {
        player_tool_neighbours = saved_tools;
        tool_log = nullptr;
        player_lib_set_demo_mode(0);
    }
    void frame() { m_player_move(&p->actor, play); }
    void face(int16_t angle) {
        p->actor.shape_angle.y = angle;
        p->actor.world.angle.y = angle;
    }
    void stick(float strength) {
        play->stick.strength = strength;
        play->stick.angle = 0;
    }
    void tool_button(bool pressed) { play->state.pads[0].on.buttons = pressed ? 0x8000 : 0; }
    void start_standing() {
        m_player_request_stand(play, -5.0f, 0.0f, 0, 45);
        frame();
        ASSERT_EQ(p->action, 7);
    }
    template <class T>
    void start_with(int32_t action, const T& data) {
        ASSERT_EQ(act_request(play, action, 45, &data, sizeof data), 1);
        frame();
        ASSERT_EQ(p->action, action);
    }
    // Frames until the player asks for an action (at most n); the frame count, or -1.
    int until_request(int32_t action, int n) {
        for (int i = 1; i <= n; ++i) {
            frame();
            if (p->request_pending && p->requested_action == action) return i;
        }
        return -1;
    }
    struct Decision {
        int32_t action;
        Vec3f point;
        uint16_t item;
        Actor* actor;
    };
    Decision decide() {
        Decision d{};
        d.action = m_player_shovel_decision(p, play, false, &d.point, &d.item, &d.actor);
        return d;
    }
    bool logged(const std::string& s) const {
        for (const auto& l : log)
            if (l == s) return true;
        return false;
    }
    int count(const std::string& prefix) const {
        int n = 0;
        for (const auto& l : log) n += l.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
    FakeNeighbours fakes;
    PlayerAnimationSet anims{{0, 33},   {1, 17},   {14, 20},  {17, 20},  {31, 40},  {60, 40},  {61, 40},
                             {74, 20},  {78, 40},  {79, 50},  {80, 40},  {85, 20},  {86, 30},  {87, 20},
                             {88, 60},  {89, 60},  {96, 40},  {110, 20}, {111, 20}, {126, 30}, {140, 20},
                             {141, 20}, {142, 40}, {144, 30}, {155, 30}};
    PlayerFieldRig rig;
    std::unique_ptr<CollisionField>& field = rig.field;
    std::unique_ptr<PlayerShell>& shell = rig.shell;
    PlayerActor*& p = rig.p;
    PlayState*& play = rig.play;
    PlayerToolNeighbours saved_tools{};
    std::vector<std::string> log;
};

// ---- Tree shake ------------------------------------------------------------------------------------

// The player stands 30 units west of the centre of unit (9, 8), which holds the tree.
TEST_F(PlayerTools, ShakeTargetNeedsATreeWithin40UnitsHeight10And45Degrees) {
    struct Case {
        const char* name;
        uint16_t code;
        float x, y;
        int16_t facing;
        uint16_t expected;
    } cases[] = {
        {"tree ahead", 2049, 350.0f, 0.0f, 0x4000, 2049},
        {"bee tree", 94, 350.0f, 0.0f, 0x4000, 94},
        {"2053 is no tree", 2053, 350.0f, 0.0f, 0x4000, 0},
        {"ground 10 above", 2049, 350.0f, -10.0f, 0x4000, 2049},
        {"ground 10.5 above", 2049, 350.0f, -10.5f, 0x4000, 0},
        {"ground 10 below", 2049, 350.0f, 10.0f, 0x4000, 2049},
        {"39 units away", 2049, 341.0f, 0.0f, 0x4000, 2049},
        {"40 units away", 2049, 340.0f, 0.0f, 0x4000, 0},
        {"facing off by 8191", 2049, 350.0f, 0.0f, 0x4000 + 8191, 2049},
        {"facing off by 8192", 2049, 350.0f, 0.0f, 0x4000 + 8192, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        field->item(9, 8, c.code);
        p->actor.world.pos = {c.x, c.y, 340.0f};
        // The facing relative to the direction towards the tree, east.
        face(static_cast<int16_t>(angle_atan2_s16(0.0f, 380.0f - c.x) + (c.facing - 0x4000)));
        Vec3f point{};
        EXPECT_EQ(m_player_shake_target(p, &point), c.expected);
        if (c.expected == 0) continue;
        EXPECT_FLOAT_EQ(point.x, 380.0f);
        EXPECT_FLOAT_EQ(point.z, 340.0f);
    }
}

TEST_F(PlayerTools, ShakeTargetTakesTheTreeNearestTheFacing) {
    // From the centre's south-east quarter two trees 28 units away: east and south.
    field->item(9, 8, 2050);
    field->item(8, 9, 2051);
    p->actor.world.pos = {352.0f, 0.0f, 352.0f};
    face(0x4000 - 100); // nearly east
    Vec3f point{};
    EXPECT_EQ(m_player_shake_target(p, &point), 2050);
    face(100); // nearly south (+z)
    EXPECT_EQ(m_player_shake_target(p, &point), 2051);
    EXPECT_FLOAT_EQ(point.z, 380.0f);
}

TEST_F(PlayerTools, ShakeCheckAsksAt5OnlyForAFreeUnitAndNoAxe) {
    struct Case {
        const char* name;
        int32_t tool;
        float touched_timer;
        bool requested;
    } cases[] = {
        {"no tool", -1, 0.0f, true},   {"an umbrella", 20, 0.0f, true},     {"an axe", 3, 0.0f, false},
        {"a shovel", 53, 0.0f, false}, {"touched 16 ago", -1, 16.0f, true}, {"touched 16.5", -1, 16.5f, false},
    };
    field->item(9, 8, 2049);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_standing();
        shell->tool_kind = c.tool;
        p->touch_unit_x[0] = 9;
        p->touch_unit_z[0] = 8;
        p->touch_timers[0] = c.touched_timer;
        tool_button(true);
        EXPECT_EQ(m_player_shake_check(play), c.requested);
        tool_button(false);
        if (!c.requested) continue;
        EXPECT_EQ(p->requested_action, 89);
        EXPECT_EQ(p->request_priority, 5);
        EXPECT_EQ(act_get<int32_t>(p->request_data.bytes, 16), 9);
        EXPECT_EQ(act_get<int32_t>(p->request_data.bytes, 20), 8);
        EXPECT_EQ(static_cast<uint16_t>(act_get<int16_t>(p->request_data.bytes, 12)), 2049);
    }
}

TEST_F(PlayerTools, TheToolButtonInStandOrWalkShakesTheTreeAhead) {
    field->item(9, 8, 2049);
    for (int32_t gait : {7, 8}) {
        SCOPED_TRACE(gait);
        start_standing();
        if (gait == 8) {
            ASSERT_EQ(m_player_request_walk(play, nullptr, -5.0f, 4, 45), 1);
            frame();
            ASSERT_EQ(p->action, 8);
        }
        p->actor.world.pos = {350.0f, 0.0f, 340.0f};
        face(0x4000);
        tool_button(true);
        frame();
        tool_button(false);
        ASSERT_TRUE(p->request_pending);
        EXPECT_EQ(p->requested_action, 89);
        EXPECT_EQ(p->request_priority, 5);
        frame();
        EXPECT_EQ(p->action, 89);
    }
}

// Shakes a tree at (9, 8) from the standing player; answers the frame of the first poll.
PlayerShakeWork shake_request(uint16_t code) {
    PlayerShakeWork w{};
    w.point = {380.0f, 0.0f, 340.0f};
    w.item = static_cast<int16_t>(code);
    w.ux = 9;
    w.uz = 8;
    return w;
}

TEST_F(PlayerTools, AShakenTreeWithoutBeesShakesOnceAtFrame10AndWalksFrom30) {
    start_standing();
    start_with(89, shake_request(2049));
    EXPECT_EQ(p->anime_main_index, 96);
    while (p->anime_main.frame.current < 10.0f) {
        EXPECT_EQ(count("shake_tree"), 0);
        frame();
    }
    EXPECT_EQ(log, std::vector<std::string>{"shake_tree(2049,9,8)"});
    // The unit is remembered as shaken by hand for 84 frames.
    EXPECT_EQ(p->touch_unit_x[0], 9);
    EXPECT_EQ(p->touch_unit_z[0], 8);
    EXPECT_EQ(p->touch_bumped[0], 0);
    EXPECT_GE(p->touch_timers[0], 83.0f);
    EXPECT_LE(p->touch_timers[0], 84.0f);
    stick(1.0f);
    const int frames = until_request(8, 200);
    ASSERT_GT(frames, 0);
    EXPECT_FLOAT_EQ(p->anime_main.frame.current, 30.0f);
    EXPECT_EQ(count("shake_tree"), 1);
}

TEST_F(PlayerTools, ARememberedUnitIsNotShakenAgain) {
    start_standing();
    p->touch_unit_x[1] = 9;
    p->touch_unit_z[1] = 8;
    p->touch_timers[1] = 20.0f;
    start_with(89, shake_request(2049));
    for (int i = 0; i < 40; ++i) frame();
    EXPECT_EQ(count("shake_tree"), 0);
}

TEST_F(PlayerTools, BeeTreeIsPolledForItsCountdownOf5ByTheFrameFactor) {
    struct Case {
        double factor;
        int polls;
    } cases[] = {{1.0, 5}, {2.0, 3}, {0.5, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.factor);
        log.clear();
        polls = 0;
        for (int i = 0; i < 3; ++i) p->touch_unit_x[i] = p->touch_unit_z[i] = -1;
        start_standing();
        // Each case shakes an unregistered tree: the touched-unit memory starts empty.
        for (int k = 0; k < 3; ++k) {
            p->touch_timers[k] = 0.0f;
            p->touch_unit_x[k] = p->touch_unit_z[k] = -1;
        }
        shell->set_frame_factor(c.factor);
        start_with(89, shake_request(94));
        for (int i = 0; i < 400 && p->action == 89; ++i) frame();
        EXPECT_EQ(polls, c.polls);
        EXPECT_EQ(p->action, 7); // no bees: the shake ends standing
        shell->set_frame_factor(1.0);
    }
}

TEST_F(PlayerTools, BeesOutOfAShakenTreeBringTheWaitWithTheBeeSong) {
    bees_on_poll = 3;
    start_standing();
    start_with(89, shake_request(129));
    const int frames = until_request(99, 200);
    ASSERT_GT(frames, 0);
    EXPECT_EQ(polls, 3);
    EXPECT_FLOAT_EQ(p->anime_main.frame.current, 30.0f);
    EXPECT_EQ(p->request_priority, 21);
    EXPECT_FLOAT_EQ(act_get<float>(p->request_data.bytes, 0), 24.0f);
    // The bees came out at (340, 400): straight ahead in +z from (350, 340) but a little west.
    const auto toward = static_cast<int16_t>(act_get<uint16_t>(p->request_data.bytes, 4));
    EXPECT_LT(toward, 0);
    EXPECT_GT(toward, -2000);
    EXPECT_EQ(act_get<uint8_t>(p->request_data.bytes, 6), 1);
    EXPECT_EQ(act_get<int32_t>(p->request_data.bytes, 8), 0);
    frame();
    ASSERT_EQ(p->action, 99);
    // Without the axe flag the bee song waits for the leave: 24 + 44 frames, then stand.
    const int to_stand = until_request(7, 200); // from the wait's second frame
    EXPECT_EQ(to_stand, 67);
    // The one silence is the shake's, at its frame 18; the wait adds none without the axe flag.
    EXPECT_EQ(count("bgm_start_kind2"), 1);
    EXPECT_EQ(p->anime_main_index, 111);
    frame();
    EXPECT_EQ(p->bee_music_on, 1);
    EXPECT_TRUE(logged("bgm_stop_kind2"));
    EXPECT_TRUE(logged("bgm_start_kind4(67,360)"));
}

// Bees out of a shaken tree silence the music when the shake passes frame 18; a tree without bees
// leaves it playing.
TEST_F(PlayerTools, BeesOutOfAShakenTreeSilenceTheMusicAtFrame18) {
    for (const int on_poll : {3, 0}) {
        SCOPED_TRACE(on_poll);
        bees_on_poll = on_poll;
        polls = 0;
        for (int k = 0; k < 3; ++k) {
            p->touch_timers[k] = 0.0f;
            p->touch_unit_x[k] = p->touch_unit_z[k] = -1;
        }
        start_standing();
        log.clear();
        start_with(89, shake_request(129));
        while (p->action == 89 && p->anime_main.frame.current < 18.0f) {
            EXPECT_EQ(count("bgm_start_kind2"), 0) << p->anime_main.frame.current;
            frame();
        }
        ASSERT_FLOAT_EQ(p->anime_main.frame.current, 18.0f);
        EXPECT_EQ(count("bgm_start_kind2(0)"), on_poll != 0 ? 1 : 0);
        for (int i = 0; i < 100 && p->action == 89; ++i) frame();
        EXPECT_EQ(count("bgm_start_kind2"), on_poll != 0 ? 1 : 0);
    }
}

TEST_F(PlayerTools, TheWaitLooksUpAtItsTimeAndStartsTheMusicAt12OnlyAfterAnAxe) {
    struct Case {
        uint8_t music;
        int32_t axe;
        int kind2;
        bool song;
    } cases[] = {{1, 1, 1, true}, {1, 0, 0, true}, {0, 1, 0, false}, {0, 0, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.music) + "," + std::to_string(c.axe));
        log.clear();
        start_standing();
        ASSERT_EQ(m_player_request_watch_bees(play, 20.0f, 0, c.music, c.axe, 45), 1);
        frame();
        ASSERT_EQ(p->action, 99);
        for (int i = 2; i <= 11; ++i) frame();
        EXPECT_EQ(count("bgm_start_kind2"), 0);
        frame(); // timer 12
        EXPECT_EQ(count("bgm_start_kind2"), c.kind2);
        for (int i = 13; i <= 19; ++i) frame();
        EXPECT_NE(p->anime_main_index, 110);
        frame(); // timer 20: looks up
        EXPECT_EQ(p->anime_main_index, 110);
        EXPECT_EQ(until_request(7, 100), 44);
        EXPECT_EQ(count("bgm_start_kind2"), c.kind2);
        frame();
        EXPECT_EQ(logged("bgm_start_kind4(67,360)"), c.song);
        p->bee_music_on = 0;
    }
}

// ---- Axe -----------------------------------------------------------------------------------------

TEST_F(PlayerTools, AxeSwingsWalkOnAStickOnlyFromTheirChainFrame) {
    struct Case {
        int32_t action;
        int32_t animation;
        float lowered, window;
    } cases[] = {{38, 61, 35.5f, 36.0f}, {39, 60, 30.5f, 31.0f}, {37, 31, 16.5f, 17.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        start_standing();
        PlayerAxeWork w{};
        w.point = {380.0f, 0.0f, 340.0f};
        w.item = 2049;
        w.axe = 0x2201;
        w.target.unit = {9, 8};
        if (c.action == 39) w.target.actor = nullptr; // the hard swing carries its actor (none: a hard unit)
        start_with(c.action, w);
        EXPECT_EQ(p->anime_main_index, c.animation);
        stick(1.0f);
        float lowered_at = -1.0f;
        for (int i = 0; i < 200; ++i) {
            frame();
            if (p->request_priority_lowered && lowered_at < 0.0f) {
                lowered_at = p->anime_main.frame.current;
                EXPECT_EQ(p->action_flag_b, 1);
            }
            if (p->request_pending && p->requested_action == 8) break;
        }
        EXPECT_GE(lowered_at, c.lowered);
        EXPECT_LE(lowered_at, c.window);
        EXPECT_EQ(p->requested_action, 8);
        EXPECT_FLOAT_EQ(p->anime_main.frame.current, c.window);
        stick(0.0f);
    }
}

// The shovel strike (60) turns toward the struck spot east of the player, starting from a facing
// to the south: the facing eases by 0.29289323 of the difference (at most 2500, at least 50 a
// frame) all through the strike; the walking direction follows it only while the strike's frame
// is below 13 (from then on the strike's recoil owns it).
TEST_F(PlayerTools, TheShovelStrikeTurnsTowardTheSpotAndSteersOnlyBeforeFrame13) {
    start_standing();
    p->actor.world.pos = {350.0f, 0.0f, 340.0f};
    face(0);
    start_with(60, PlayerDigWork{{380.0f, 0.0f, 340.0f}, 0, nullptr}); // the spot lies due east
    // Expected facing, frame by frame, from the easing rule.
    int32_t expected = p->actor.shape_angle.y;
    int early_frames = 0;
    for (int i = 0; i < 40 && p->action == 60; ++i) {
        const bool early = p->anime_main.frame.current < 13.0f;
        const int32_t left = 0x4000 - expected;
        const int32_t step = std::clamp(static_cast<int32_t>(left * 0.29289323f), 50, 2500);
        expected = left <= step ? 0x4000 : expected + step;
        frame();
        EXPECT_EQ(p->actor.shape_angle.y, expected) << "frame " << i;
        // The recoil at frame 13 takes the walking direction over in the frame that reaches it.
        if (!early || p->anime_main.frame.current >= 13.0f) continue;
        ++early_frames;
        EXPECT_EQ(p->actor.world.angle.y, expected) << "frame " << i;
    }
    EXPECT_GT(early_frames, 5);
    EXPECT_EQ(p->action, 60);
    EXPECT_EQ(p->actor.shape_angle.y, 0x4000);
    EXPECT_NE(p->actor.world.angle.y, 0x4000);
}

// The breaking swing (40) turns toward its target while its swing is below frame 15, then to the
// front; the digging up (62) turns toward the spot until its talk is due after 86 frames, then to
// the front. The walking direction follows the facing.
TEST_F(PlayerTools, TheBreakingSwingAndTheDigUpTurnToTheTargetThenToTheFront) {
    struct Case {
        int32_t action;
        int frames;
    } cases[] = {{40, 70}, {62, 110}};
    const Vec3f spot{380.0f, 0.0f, 340.0f}; // due east of the player: 0x4000
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        start_standing();
        p->actor.world.pos = {350.0f, 0.0f, 340.0f};
        face(0x7000);
        if (c.action == 40) {
            PlayerAxeWork w{};
            w.point = spot;
            w.item = 2049;
            w.target.unit = {9, 8};
            start_with(40, w);
        } else {
            field->item(9, 8, 92);
            start_with(62, PlayerDigWork{spot, 0x2A10, nullptr});
        }
        int16_t expected = p->actor.shape_angle.y;
        int toward_spot = 0, toward_front = 0;
        for (int i = 0; i < c.frames && p->action == c.action; ++i) {
            const bool early = c.action == 40 ? p->anime_main_index == 141 && p->anime_main.frame.current < 15.0f
                                              : i + 1 < 86; // the talk timer counted i + 1 frames so far
            (early ? toward_spot : toward_front)++;
            expected = player_facing_eased(expected, early ? 0x4000 : 0);
            frame();
            ASSERT_EQ(p->actor.shape_angle.y, expected) << "frame " << i;
            // The swing's recoil cue may take the walking direction over in its frame (40).
            if (c.action == 62) ASSERT_EQ(p->actor.world.angle.y, expected) << "frame " << i;
        }
        EXPECT_EQ(p->actor.world.angle.y, 0);
        EXPECT_GT(toward_spot, 5);
        EXPECT_GT(toward_front, 15);
        EXPECT_EQ(p->actor.shape_angle.y, 0);
    }
}

// Digging (58), filling (59) and burying (64) turn the player toward the spot by the facing ease,
// the walking direction following.
TEST_F(PlayerTools, DiggingFillingAndBuryingTurnTowardTheSpot) {
    struct BuryRequest {
        Vec3f point;
        uint16_t item;
        int32_t fanfare;
    };
    const Vec3f spot{380.0f, 0.0f, 340.0f}; // due east of the player: 0x4000
    for (const int32_t action : {58, 59, 64}) {
        SCOPED_TRACE(action);
        start_standing();
        p->actor.world.pos = {350.0f, 0.0f, 340.0f};
        face(0x6000);
        if (action == 64)
            start_with(64, BuryRequest{spot, 0, 0});
        else
            start_with(action, PlayerDigWork{spot, 0, nullptr});
        int16_t expected = p->actor.shape_angle.y;
        EXPECT_NE(expected, 0x6000); // the first frame turned already
        for (int i = 0; i < 20 && p->action == action; ++i) {
            expected = player_facing_eased(expected, 0x4000);
            frame();
            ASSERT_EQ(p->actor.shape_angle.y, expected) << "frame " << i;
            ASSERT_EQ(p->actor.world.angle.y, expected) << "frame " << i;
        }
        EXPECT_EQ(p->actor.shape_angle.y, 0x4000);
    }
}

// Digging, filling and burying bend the body toward a spot below the player until their limit
// frame (21, 42 and 49): the spot 30 units ahead and 30 below lies at a depression of 45 degrees
// (0x2000), eased at most 273 a frame; from the limit on the body straightens the same way.
TEST_F(PlayerTools, DiggingFillingAndBuryingBendTowardTheSpotUntilTheirLimitFrame) {
    struct BuryRequest {
        Vec3f point;
        uint16_t item;
        int32_t fanfare;
    };
    const Vec3f spot{380.0f, -30.0f, 340.0f};
    struct Case {
        int32_t action;
        float limit;
    } cases[] = {{58, 21.0f}, {59, 42.0f}, {64, 49.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        start_standing();
        p->actor.world.pos = {350.0f, 0.0f, 340.0f};
        p->actor.shape_angle.x = 0;
        face(0x4000);
        if (c.action == 64)
            start_with(64, BuryRequest{spot, 0, 0});
        else
            start_with(c.action, PlayerDigWork{spot, 0, nullptr});
        int16_t lean = p->actor.shape_angle.x;
        EXPECT_EQ(lean, 273); // the first frame bent already, by the largest step
        int16_t deepest = lean;
        while (p->action == c.action && p->anime_main.frame.current < c.limit) {
            frame();
            const int16_t now = p->actor.shape_angle.x;
            if (p->anime_main.frame.current < c.limit) {
                EXPECT_GE(now, lean) << p->anime_main.frame.current;
                EXPECT_LE(now - lean, 273);
                EXPECT_LE(now, 0x2000);
            } else {
                EXPECT_LE(now, lean) << "straightening from the limit";
                EXPECT_LE(lean - now, 273);
            }
            deepest = std::max(deepest, now);
            lean = now;
        }
        EXPECT_GT(deepest, 0x2000 - 16); // close to the 45 degrees before the limit
        ASSERT_EQ(p->action, c.action);
        for (int i = 0; i < 10 && p->action == c.action; ++i) {
            frame();
            EXPECT_LE(p->actor.shape_angle.x, lean);
            lean = p->actor.shape_angle.x;
        }
        EXPECT_LT(lean, deepest);
    }
}

// The axe in hand: its item code in the current record and the wear counter.
class PlayerAxe : public PlayerTools {
protected:
    void SetUp() override {
        PlayerTools::SetUp();
        shell->tool_kind = 0;
        m_player_axe_wear_counter() = 0;
    }
    void equip(uint16_t item) { std::memcpy(common_data.rt.player_record + 0x4A4, &item, sizeof item); }
    uint16_t equipped() const {
        uint16_t item;
        std::memcpy(&item, common_data.rt.player_record + 0x4A4, sizeof item);
        return item;
    }
    // One press of the tool button while standing at (350, 340) facing (9, 8).
    void press_tool() {
        start_standing();
        p->actor.world.pos = {350.0f, 0.0f, 340.0f};
        face(0x2000);
        tool_button(true);
        frame();
        tool_button(false);
    }
    // One press; the action it started, played to its end.
    int32_t swing() {
        press_tool();
        const int32_t action = p->request_pending ? p->requested_action : -1;
        for (int i = 0; i < 400 && (p->action != 7 || p->request_pending); ++i) frame();
        return action;
    }
    // A press of the tool button before the tree `code` at (9, 8): the tree hit's first frame.
    void start_tree_hit(uint16_t code) {
        field->item(9, 8, code);
        equip(0x2201);
        press_tool();
        ASSERT_EQ(p->requested_action, 37);
        frame();
        ASSERT_EQ(p->action, 37);
    }
};

TEST_F(PlayerAxe, ThreeHardOrNineTreeHitsWearTheAxeOneStage) {
    struct Case {
        uint16_t target;
        int32_t action;
        int hits;
    } cases[] = {{0x63, 39, 3}, {0x801, 37, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        field->item(9, 8, c.target);
        equip(0x2201);
        m_player_axe_wear_counter() = 0;
        for (int hit = 1; hit <= c.hits; ++hit) {
            EXPECT_EQ(swing(), c.action) << hit;
            EXPECT_EQ(equipped(), hit < c.hits ? 0x2201 : 0x223D) << hit;
        }
        EXPECT_EQ(m_player_axe_wear_counter(), 0);
    }
}

TEST_F(PlayerAxe, TheLastStageBreaksIntoTheBreakingSwing) {
    field->item(9, 8, 0x63);
    equip(0x2243);
    m_player_axe_wear_counter() = 6;
    start_standing();
    face(0x2000);
    tool_button(true);
    frame();
    tool_button(false);
    ASSERT_TRUE(p->request_pending);
    EXPECT_EQ(p->requested_action, 40);
    frame();
    ASSERT_EQ(p->action, 40);
    for (int i = 0; i < 40; ++i) frame();
    EXPECT_EQ(equipped(), 0); // broken at frame 15
}

TEST_F(PlayerAxe, TheAxeThatDoesNotWearStopsItsCounterAt127) {
    field->item(9, 8, 0x63);
    equip(0x223A);
    for (int hit = 1; hit <= 50; ++hit) ASSERT_EQ(swing(), 39) << hit;
    EXPECT_EQ(equipped(), 0x223A);
    EXPECT_EQ(m_player_axe_wear_counter(), 127);
}

TEST_F(PlayerAxe, NothingAheadOrAUnitCornerSwingsInTheAir) {
    struct Case {
        float x, z;
        uint16_t item;
    } cases[] = {{350.0f, 340.0f, 0}, {360.0f, 360.0f, 0x63}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        field->item(9, 8, c.item);
        field->item(9, 9, c.item);
        equip(0x2201);
        start_standing();
        p->actor.world.pos = {c.x, 0.0f, c.z};
        face(0x2000);
        tool_button(true);
        frame();
        tool_button(false);
        EXPECT_EQ(p->requested_action, 38);
    }
}

// The felling reaction at the unit (9, 8) of a tree hit: the chop answer decides whether the tree
// stands; a felled tree becomes the stump of its group and stage, falls to the side away from the
// player and rumbles long, a standing one rumbles hard with side 0; the effect is the struck code's.
TEST_F(PlayerAxe, AFelledTreeBecomesItsStumpAndFallsAwayFromThePlayer) {
    struct Case {
        uint16_t code;
        int32_t chop;
        float player_x;
        uint16_t after;
        int32_t hold_frames, mode;
    } cases[] = {
        {2052, 0, 350.0f, 4, 36, 1},   // first group, stage 0: stump 4, the tree lies east
        {2052, 0, 410.0f, 4, 36, 2},   // the player east of the tree
        {2049, 0, 350.0f, 1, 36, 1},   // fourth group, stage 0: stump 1
        {2133, 1, 350.0f, 2133, 9, 0}, // the chop still holds: the tree stands
        {2053, 0, 350.0f, 2053, 9, 0}, // no stump of its own: stands, hard rumble
        {128, 0, 350.0f, 126, 36, 1},  // stage 3 of the first group: stump 126
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        log.clear();
        tree_effects.clear();
        chop_answer = c.chop;
        field->item(9, 8, c.code);
        p->actor.world.pos = {c.player_x, 0.0f, 340.0f};
        PlayerAxeWork w{};
        w.point = {380.0f, 0.0f, 340.0f};
        w.item = c.code;
        std::memcpy(p->action_work, &w, sizeof w);
        rumble_clear();
        m_player_dig_result(p, play);
        EXPECT_EQ(*field_item_ptr_at_unit(9, 8), c.after);
        ASSERT_EQ(rumble.count, 1);
        EXPECT_EQ(rumble.envelopes[0].phases[1].frames, c.hold_frames);
        ASSERT_EQ(tree_effects.size(), 1u);
        EXPECT_EQ(tree_effects[0],
                  std::to_string(c.mode) + "," + std::to_string(m_player_tree_effect_kind(c.code)) + ",380,340");
        EXPECT_EQ(log, std::vector<std::string>{"shake_tree(" + std::to_string(c.code) + ",9,8)"});
    }
    // Without the field-item service nothing is felled.
    player_neighbours.field_items_present = []() -> int32_t { return 0; };
    chop_answer = 0;
    field->item(9, 8, 2052);
    act_put(p->action_work, offsetof(PlayerAxeWork, item), uint16_t{2052});
    m_player_dig_result(p, play);
    EXPECT_EQ(*field_item_ptr_at_unit(9, 8), 2052);
    // A point outside the field reacts in no way.
    tree_effects.clear();
    rumble_clear();
    act_put(p->action_work, 0, Vec3f{-50.0f, 0.0f, 340.0f});
    m_player_dig_result(p, play);
    EXPECT_EQ(rumble.count, 0);
    EXPECT_TRUE(tree_effects.empty());
    rumble_clear();
}

// A bee tree is not shaken: in free play, with no drop yet, its countdown of 5 starts instead.
TEST_F(PlayerAxe, ABeeTreeStartsTheDropCountdownOnlyInFreePlay) {
    struct Case {
        uint16_t code;
        int32_t drop_flag, chase;
        float countdown;
        int shakes;
    } cases[] = {{94, 0, 0, 5.0f, 0},  {122, 0, 0, 5.0f, 0}, {129, 0, 0, 5.0f, 0},
                 {129, 1, 0, 0.0f, 0}, {94, 0, 1, 0.0f, 0},  {95, 0, 0, 0.0f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        log.clear();
        field->item(9, 8, c.code);
        common_data.rt.player.player_bee_chase = static_cast<uint8_t>(c.chase);
        PlayerAxeWork w{};
        w.point = {380.0f, 0.0f, 340.0f};
        w.item = c.code;
        w.drop_flag = c.drop_flag;
        std::memcpy(p->action_work, &w, sizeof w);
        m_player_dig_item(p, play, 9, 8, c.code);
        EXPECT_FLOAT_EQ(act_get<float>(p->action_work, 40), c.countdown);
        EXPECT_EQ(count("shake_tree"), c.shakes);
    }
    common_data.rt.player.player_bee_chase = 0;
    rumble_clear();
}

// Through the tree hit itself: the reaction runs once, when frame 15 is passed, with the swing's
// sound at 10 and the unit's 1054 at 15; a felled tree leaves its stump for the next swing.
TEST_F(PlayerAxe, TheTreeHitFellsAtFrame15Once) {
    chop_answer = 0;
    start_tree_hit(2052);
    fakes.log.clear();
    while (p->action == 37 && p->anime_main.frame.current < 14.5f) {
        EXPECT_EQ(*field_item_ptr_at_unit(9, 8), 2052);
        frame();
    }
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(*field_item_ptr_at_unit(9, 8), 4);
    EXPECT_EQ(tree_effects.size(), 1u);
    EXPECT_EQ(fakes.log.starting("Vx_SourceSeStart(90,").size(), 1u);
    EXPECT_EQ(fakes.log.starting("Vx_SourceSeStart(1054,").size(), 1u);
    for (int i = 0; i < 400 && (p->action != 7 || p->request_pending); ++i) frame();
    EXPECT_EQ(tree_effects.size(), 1u);
    rumble_clear();
}

// A bee tree struck with the axe: the countdown started at frame 15 polls the tree, and the bees
// coming out bring the bee watch.
TEST_F(PlayerAxe, BeesOutOfAStruckTreeBringTheWatch) {
    bees_on_poll = 2;
    start_tree_hit(94);
    EXPECT_GT(until_request(99, 200), 0);
    EXPECT_EQ(polls, 2);
    EXPECT_EQ(count("shake_tree"), 0);
}

TEST_F(PlayerTools, TheHardHitTurnsToItsTargetOnlyBeforeFrame15) {
    start_standing();
    face(0);
    PlayerAxeWork w{};
    w.point = {400.0f, 0.0f, 340.0f}; // due east: 0x4000
    w.axe = 0x223A;
    start_with(39, w);
    while (p->anime_main.frame.current < 15.0f) frame();
    const int16_t at15 = p->actor.shape_angle.y;
    EXPECT_GT(at15, 0x3000);
    face(0);
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(p->actor.shape_angle.y, 0);
}

TEST_F(PlayerTools, TheBreakingSwingTalksAfter80UnitsAndStandsAfterTheTalk) {
    start_standing();
    PlayerAxeWork w{};
    w.point = {380.0f, 0.0f, 340.0f};
    w.target.unit = {9, 8};
    ASSERT_EQ(m_player_request_axe_break_field(play, &w.point, 2049, 9, 8, 45), 1);
    frame();
    ASSERT_EQ(p->action, 40);
    EXPECT_EQ(p->anime_main_index, 141);
    // The swing of 20 frames goes over into the holding of the broken handle.
    for (int i = 2; i <= 50; ++i) frame();
    EXPECT_EQ(p->anime_main_index, 142);
    for (int i = 51; i <= 80; ++i) frame();
    EXPECT_EQ(fakes.log.count("demo_queue_request(9)"), 0);
    frame();
    EXPECT_EQ(fakes.log.count("demo_queue_request(9)"), 1);
    fakes.demo_running = 1;
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_FALSE(p->request_pending);
    fakes.demo_running = 0;
    frame(); // the talk has ended
    EXPECT_FALSE(p->request_pending);
    frame();
    EXPECT_EQ(p->requested_action, 7);
    frame();
    EXPECT_TRUE(logged("bgm_stop_kind3(125,360)"));
}

// The breaking swing throws the broken axe through the effect controller: the two halves of
// the handle and a blade fragment, one request each.
TEST_F(PlayerTools, TheBreakingSwingThrowsTheHandleHalvesAndABladeFragment) {
    const PlayerNeighbours program = player_neighbours_program_table();
    player_neighbours.effect_make = program.effect_make;
    player_neighbours.effect_kill = program.effect_kill;
    EffectController effects(play);
    start_standing();
    PlayerAxeWork w{};
    w.point = {380.0f, 0.0f, 340.0f};
    ASSERT_EQ(m_player_request_axe_break_field(play, &w.point, 2049, 9, 8, 45), 1);
    // The pieces fly at frame 15 of the swing.
    frame();
    ASSERT_EQ(p->action, 40);
    for (int i = 2; i <= 40 && p->anime_main_index == 141; ++i) frame();
    std::vector<int> pieces;
    for (const effect_instance* e : effects.live(AXE_PIECES)) pieces.push_back(e->param_a);
    std::sort(pieces.begin(), pieces.end());
    EXPECT_EQ(pieces, (std::vector<int>{0, 1, 2}));
}

// ---- Shovel ----------------------------------------------------------------------------------------

TEST_F(PlayerTools, TheDigDecisionFollowsTheDigStateItemAndActor) {
    Actor someone{};
    struct Case {
        const char* name;
        uint16_t item;
        int32_t state;
        bool actor;
        int32_t expected;
    } cases[] = {
        {"nothing to dig", 0, 0, false, 61},           {"a hole", 0, 2, false, 59},
        {"a hole item in a hole", 106, 2, false, 60},  {"plain ground", 0, 3, false, 58},
        {"plain ground 4", 0, 4, false, 58},           {"plain ground by an actor", 0, 3, true, 60},
        {"a hole item on ground", 111, 4, false, 60},  {"a buried item", 0, 5, false, 62},
        {"a buried item by an actor", 0, 5, true, 60}, {"another state", 0, 7, false, 60},
        {"a hole with an actor", 0, 2, true, 60},      {"a tree", 2049, 3, false, 60},
        {"the special unit", 0xF102, 3, false, 60},    {"nothing by an actor", 0, 0, true, 61},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        field->item(9, 8, c.item);
        dig_state_answer = c.state;
        buried_answer = 0x2A10;
        actor_27 = c.actor ? &someone : nullptr;
        const Decision t = decide();
        EXPECT_EQ(t.action, c.expected);
        EXPECT_FLOAT_EQ(t.point.x, 380.0f);
        EXPECT_FLOAT_EQ(t.point.z, 340.0f);
        if (c.expected == 62) {
            EXPECT_EQ(t.item, 0x2A10);
        }
        if (c.expected == 60 && c.actor) {
            EXPECT_EQ(t.actor, &someone);
        }
    }
}

TEST_F(PlayerTools, TheProgramTableReadsTheFieldsDigStateAndFindsARollingObjectAtTheSpot) {
    // The program's own calls: the field's unit classification and the search for a profile-27
    // object (no size reader: reach min(10, 19) + 19 = 29 across, 35 in height).
    player_tool_neighbours = player_tool_neighbours_program_table();
    field->item(9, 8, 0);
    Decision t = decide();
    EXPECT_EQ(t.action, 58) << "an empty unit of plain ground is dug";
    Actor ball{};
    ball.profile_id = 27;
    ball.part = kPartObjects;
    struct Case {
        Vec3f at;
        int32_t expected;
    } cases[] = {
        {{380.0f, 0.0f, 340.0f}, 60},  // on the spot: struck
        {{380.0f, 34.0f, 368.9f}, 60}, // 28.9 across, 34 up: still there
        {{380.0f, 0.0f, 369.1f}, 58},  // 29.1 across: out of reach
        {{380.0f, 35.0f, 340.0f}, 58}, // 35 up: out of reach
    };
    ActorList& objects = play->actors.lists[kPartObjects];
    for (const Case& c : cases) {
        ball.world.pos = c.at;
        objects.head = &ball;
        objects.count = 1;
        t = decide();
        objects.head = nullptr;
        objects.count = 0;
        EXPECT_EQ(t.action, c.expected) << c.at.y << " " << c.at.z;
        EXPECT_EQ(t.actor, c.expected == 60 ? &ball : nullptr);
    }
    // A larger object reaches further, up to min(20 x 0.5 + 10, 19) + 19 = 38 across.
    roll_set_size_reader([](const Actor*) { return 0.5f; });
    for (const float z : {377.9f, 378.1f}) {
        ball.world.pos = {380.0f, 0.0f, z};
        objects.head = &ball;
        objects.count = 1;
        t = decide();
        objects.head = nullptr;
        objects.count = 0;
        EXPECT_EQ(t.action, z < 378.0f ? 60 : 58) << z;
    }
    roll_set_size_reader(nullptr);
}

TEST_F(PlayerTools, TheShovelButtonInStandDigsTheSpotAheadAt4) {
    struct Case {
        int32_t tool;
        int32_t state;
        int32_t action;
    } cases[] = {{53, 3, 58}, {54, 2, 59}, {53, 0, 61}, {-1, 3, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        dig_state_answer = c.state;
        shell->tool_kind = c.tool;
        start_standing();
        face(0x4000);
        tool_button(true);
        frame();
        tool_button(false);
        if (c.action < 0) {
            EXPECT_FALSE(p->request_pending && p->requested_action >= 58 && p->requested_action <= 62);
            continue;
        }
        ASSERT_TRUE(p->request_pending);
        EXPECT_EQ(p->requested_action, c.action);
        EXPECT_EQ(p->request_priority, 4);
        frame();
        EXPECT_EQ(p->action, c.action);
    }
}

TEST_F(PlayerTools, ADigSpotTooHighStrikesAndTooLowFindsNothing) {
    dig_state_answer = 3;
    struct Case {
        float player_y;
        int32_t expected;
    } cases[] = {{-63.0f, 58}, {-63.5f, 60}, {63.0f, 58}, {63.5f, 61}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.player_y);
        p->actor.world.pos.y = c.player_y;
        const Decision t = decide();
        EXPECT_EQ(t.action, c.expected);
    }
}

TEST_F(PlayerTools, ACornerSpotAtTheReachOfTheShovelGivesWayToTheNearestSide) {
    dig_state_answer = 3;
    struct Case {
        float x, z;
        float spot_x, spot_z;
    } cases[] = {
        {340.0f, 340.0f, 380.0f, 380.0f}, // corner 56.6 away: kept
        {330.0f, 336.0f, 340.0f, 380.0f}, // 66.6 away: the south side lies nearer the facing than the east
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        p->actor.world.pos = {c.x, 0.0f, c.z};
        face(static_cast<int16_t>(angle_atan2_s16(380.0f - c.z, 380.0f - c.x))); // at the corner (9, 9)
        const Decision t = decide();
        EXPECT_EQ(t.action, 58);
        EXPECT_FLOAT_EQ(t.point.x, c.spot_x);
        EXPECT_FLOAT_EQ(t.point.z, c.spot_z);
    }
}

TEST_F(PlayerTools, DiggingAPlantMovesTheCancelWindow20FramesLater) {
    struct Case {
        uint16_t item;
        int32_t animation;
        float window;
    } cases[] = {{0, 78, 35.0f}, {3, 88, 55.0f}, {114, 88, 55.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        start_standing();
        PlayerDigWork w{{380.0f, 0.0f, 340.0f}, static_cast<int16_t>(c.item), nullptr};
        start_with(58, w);
        EXPECT_EQ(p->anime_main_index, c.animation);
        stick(1.0f);
        ASSERT_GT(until_request(8, 300), 0);
        EXPECT_FLOAT_EQ(p->anime_main.frame.current, c.window);
        stick(0.0f);
    }
}

// The shovel's hit changes the field at frame 20 of the dig (40 of the plant dig): the field is asked
// to open the hole at the spot; when it does, a temporary obstacle grows there from radius 0 to 19
// over 12 frames and a dug item other than 0 and 92 flies off along the player's facing. Digging up
// (62) puts the same obstacle at frame 20 while the field item service exists.
TEST_F(PlayerTools, TheShovelsHitOpensTheHoleAndLeavesAGrowingObstacle) {
    struct Case {
        const char* name;
        int32_t action;
        uint16_t item;
        int32_t accepts;
        int32_t field_present;
        float hit_frame;
        bool asks, obstacle, flies;
    } cases[] = {
        {"plain ground", 58, 0, 1, 1, 20.0f, true, true, false},
        {"the buried mark", 58, 92, 1, 1, 20.0f, true, true, false},
        {"a plant", 58, 3, 1, 1, 40.0f, true, true, true},
        {"an item the field refuses", 58, 3, 0, 1, 40.0f, true, false, false},
        {"digging up", 62, 0x2A10, 1, 1, 20.0f, false, true, false},
        {"digging up without the field items", 62, 0x2A10, 1, 0, 20.0f, false, false, false},
    };
    const Vec3f spot{380.0f, 0.0f, 340.0f};
    const std::string asked = "dig_test(";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_standing();
        m_collision_bg_clear_temp_obstacles();
        dig_test_answer = c.accepts;
        player_neighbours.field_items_present = c.field_present ? +[]() -> int32_t { return 1; }
                                                                : +[]() -> int32_t { return 0; };
        log.clear();
        start_with(c.action, PlayerDigWork{spot, static_cast<int16_t>(c.item), nullptr});
        const int16_t facing = p->actor.shape_angle.y;
        while (p->action == c.action && p->anime_main.frame.current < c.hit_frame - 0.5f) {
            ASSERT_EQ(count(asked), 0) << p->anime_main.frame.current;
            ASSERT_EQ(m_collision_bg_temp_obstacle(0)->active, 0) << p->anime_main.frame.current;
            frame();
        }
        ASSERT_EQ(p->action, c.action);
        frame();
        EXPECT_EQ(count(asked), c.asks ? 1 : 0);
        if (c.asks) EXPECT_TRUE(logged("dig_test(" + std::to_string(c.item) + ",380,340)"));
        EXPECT_EQ(count("dig(" + std::to_string(c.item) + ","), c.flies ? 1 : 0);
        if (c.flies) EXPECT_TRUE(logged("dig(3,380,340," + std::to_string(facing) + ")"));
        const BgTempObstacle* o = m_collision_bg_temp_obstacle(0);
        ASSERT_EQ(o->active != 0, c.obstacle);
        if (c.obstacle) {
            EXPECT_FLOAT_EQ(o->position.x, spot.x);
            EXPECT_FLOAT_EQ(o->position.z, spot.z);
            EXPECT_FLOAT_EQ(o->start_radius, 0.0f);
            EXPECT_FLOAT_EQ(o->end_radius, 19.0f);
            EXPECT_EQ(o->duration, 12);
            EXPECT_EQ(m_collision_bg_temp_obstacle(1)->active, 0) << "one obstacle per dig";
        }
        for (int i = 0; i < 10 && p->action == c.action; ++i) frame();
        EXPECT_EQ(count(asked), c.asks ? 1 : 0) << "once per dig";
        player_neighbours.field_items_present = []() -> int32_t { return 1; };
    }
}

TEST_F(PlayerTools, DiggingUpIntoTheSecondPocketShowsTheItemAfterTheTalk) {
    uint8_t* record = common_data.rt.player_record;
    for (int s = 0; s < 15; ++s) player_pocket_set(record, s, s == 0 ? 0x2100 : 0, 0);
    field->item(9, 8, 92);
    start_standing();
    start_with(62, PlayerDigWork{{380.0f, 0.0f, 340.0f}, 0x2A10, nullptr});
    EXPECT_TRUE(logged("dig_up(92,12,40)"));
    EXPECT_EQ(player_pocket_item(record, 1), 0x2A10);
    for (int i = 2; i <= 86; ++i) frame();
    EXPECT_EQ(fakes.log.count("demo_queue_request(9)"), 0);
    frame();
    EXPECT_EQ(fakes.log.count("demo_queue_request(9)"), 1);
    fakes.demo_running = 1;
    for (int i = 0; i < 40; ++i) frame();
    fakes.demo_running = 0;
    ASSERT_GT(until_request(63, 5), 0);
    EXPECT_EQ(p->request_priority, 21);
    EXPECT_EQ(act_get<int32_t>(p->request_data.bytes, 16), 0);
    frame();
    ASSERT_EQ(p->action, 63);
    EXPECT_FALSE(logged("put(10768,380,340)"));
}

TEST_F(PlayerTools, WithFullPocketsTheAnswerKeepsTheItemOrBuriesItAgain) {
    struct Case {
        int32_t answer;
        int32_t next;
        bool handed_back;
    } cases[] = {{0, 63, false}, {1, 64, true}};
    uint8_t* record = common_data.rt.player_record;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        log.clear();
        for (int s = 0; s < 15; ++s) player_pocket_set(record, s, 0x2100, 0);
        choice_get_window()->chosen_answer = -1;
        start_standing();
        start_with(62, PlayerDigWork{{380.0f, 0.0f, 340.0f}, 0x2A10, nullptr});
        EXPECT_TRUE(logged("dig_up(10768,12,40)"));
        fakes.demo_running = 1;
        for (int i = 0; i < 120; ++i) frame();
        EXPECT_FALSE(p->request_pending); // waiting for the answer
        choice_get_window()->chosen_answer = c.answer;
        frame();
        fakes.demo_running = 0;
        ASSERT_GT(until_request(c.next, 5), 0);
        EXPECT_EQ(p->request_priority, 21);
        if (c.next == 63) {
            EXPECT_EQ(act_get<int32_t>(p->request_data.bytes, 16), 1);
        }
        if (c.next == 64) {
            EXPECT_EQ(act_get<uint16_t>(p->request_data.bytes, 12), 0);
        }
        frame();
        EXPECT_EQ(logged("put(10768,380,340)"), c.handed_back);
        EXPECT_TRUE(logged("bgm_stop_kind0(40,360)"));
        fakes.demo_running = 0;
    }
}

TEST_F(PlayerTools, ShowingTheSecondShovelOwesItsFanfareOnce) {
    struct Case {
        uint16_t item;
        int32_t keep;
        uint8_t seen;
        int32_t next;
        bool menu;
    } cases[] = {
        {0x223B, 0, 0x00, 118, false},
        {0x223B, 0, 0x08, 7, false},
        {0x2A10, 0, 0x00, 7, false},
        {0x223B, 1, 0x00, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        log.clear();
        common_data.rt.player_record[0x23DA] = c.seen;
        start_standing();
        ASSERT_EQ(m_player_request_dig_up_show(play, &p->actor.world.pos, c.item, c.keep, 45), 1);
        frame();
        ASSERT_EQ(p->action, 63);
        EXPECT_EQ(p->anime_main_index, 87);
        int32_t asked = -1;
        for (int i = 0; i < 80 && asked < 0; ++i) {
            frame();
            if (p->request_pending) asked = p->requested_action;
        }
        EXPECT_EQ(asked, c.next);
        EXPECT_EQ(logged("pocket_menu(" + std::to_string(c.item) + ")"), c.menu);
        if (c.next == 118) {
            EXPECT_EQ(p->request_priority, 34);
        }
    }
}

// A dug-up item kept with full pockets opens the pocket window with the dug spot as its data, so
// that an item put down in the window is buried where the kept one came from.
TEST_F(PlayerTools, KeepingADugUpItemOpensThePocketsWithTheSpot) {
    player_neighbours.pocket_menu_request = player_neighbours_program_table().pocket_menu_request;
    start_standing();
    p->actor.shape_angle.y = 0x1234;
    const Vec3f spot{380.0f, 2.0f, 340.0f};
    ASSERT_EQ(m_player_request_dig_up_show(play, &spot, 0x2A10, 1, 45), 1);
    frame();
    ASSERT_EQ(p->action, 63);
    for (int i = 0; i < 80 && play->submenu.requested_kind != kSubmenuPocket; ++i) frame();
    ASSERT_EQ(play->submenu.requested_kind, kSubmenuPocket);
    EXPECT_EQ(play->submenu.arg_a, 13);
    EXPECT_EQ(play->submenu.arg_b, 0x2A10);
    EXPECT_EQ(play->submenu.extra, 0x1234);
    ASSERT_NE(play->submenu.data, nullptr);
    const Vec3f at = *static_cast<const Vec3f*>(play->submenu.data);
    EXPECT_FLOAT_EQ(at.x, 380.0f);
    EXPECT_FLOAT_EQ(at.y, 2.0f);
    EXPECT_FLOAT_EQ(at.z, 340.0f);
}

TEST_F(PlayerTools, BuryingDropsAGivenItemAndEndsInTheFanfareWhenOwed) {
    struct Case {
        uint16_t item;
        int32_t fanfare;
        int32_t next;
    } cases[] = {{0, 0, 7}, {0x2A10, 0, 7}, {0x2A10, 1, 118}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fanfare);
        log.clear();
        start_standing();
        const Vec3f spot{380.0f, 0.0f, 340.0f};
        ASSERT_EQ(m_player_request_bury(play, &spot, c.item, c.fanfare, 45), 1);
        frame();
        ASSERT_EQ(p->action, 64);
        EXPECT_EQ(p->anime_main_index, 89);
        EXPECT_EQ(logged("drop(10768,380,340)"), c.item != 0);
        int32_t asked = -1;
        for (int i = 0; i < 200 && asked < 0; ++i) {
            frame();
            if (p->request_pending) asked = p->requested_action;
        }
        EXPECT_EQ(asked, c.next);
    }
}

// ---- Tool change -----------------------------------------------------------------------------------

TEST_F(PlayerTools, TakingOutGrowsTheToolFrom36To54ThenResumesTheRequestAt37) {
    shell->tool_kind = 3;
    start_standing();
    const Vec3f there{300.0f, 0.0f, 300.0f};
    ASSERT_EQ(m_player_request_walk(play, &there, -5.0f, 2, 20), 1);
    ASSERT_EQ(m_player_request_take_out_tool(play, 30), 1);
    frame();
    ASSERT_EQ(p->action, 72);
    EXPECT_EQ(p->anime_main_index, 14);
    struct Row {
        int frame;
        float scale;
    } rows[] = {{36, 0.0f}, {45, 0.5f}, {53, 17.0f / 18.0f}};
    int f = 1;
    for (const Row& r : rows) {
        while (f < r.frame) {
            frame();
            ++f;
        }
        EXPECT_NEAR(p->item_scale, r.scale, 1e-6f) << r.frame;
        EXPECT_FALSE(p->request_pending) << r.frame;
    }
    frame(); // timer 54
    EXPECT_FLOAT_EQ(p->item_scale, 1.0f);
    ASSERT_TRUE(p->request_pending);
    EXPECT_EQ(p->requested_action, 8);
    EXPECT_EQ(p->request_priority, 37);
    frame();
    EXPECT_EQ(p->action, 8);
    EXPECT_FLOAT_EQ(p->actor.world.pos.x, 300.0f); // the walk's own position came back
}

TEST_F(PlayerTools, PuttingAwayShrinksOver18AndResumesAtTheEnd) {
    shell->tool_kind = 53;
    start_standing();
    ASSERT_EQ(m_player_request_talk(play, 7, nullptr, 20), 1);
    ASSERT_EQ(m_player_request_put_away_tool(play, 30), 1);
    frame();
    ASSERT_EQ(p->action, 73);
    for (int i = 2; i <= 9; ++i) frame();
    EXPECT_NEAR(p->item_scale, 1.0f - 9.0f / 18.0f, 1e-5f);
    for (int i = 10; i <= 20; ++i) frame();
    EXPECT_FLOAT_EQ(p->item_scale, 0.0f);
    ASSERT_GT(until_request(74, 60), 0);
    EXPECT_EQ(p->request_priority, 37);
    EXPECT_EQ(act_get<int32_t>(p->request_data.bytes, 0), 7);
}

TEST_F(PlayerTools, AnUmbrellaOpensAndClosesWithItsOwnAnimationsAndResumesAtTheirEnd) {
    HeldToolActor umbrella{};
    umbrella.head.tool_index = 20 - 11; // the design of tool kind 20
    struct Case {
        int32_t action;
        int32_t animation;
        bool held;
    } cases[] = {{72, 17, false}, {73, 74, true}, {73, 74, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        fakes.log.clear();
        shell->tool_kind = 20;
        start_standing();
        p->umbrella_actor = c.held ? &umbrella.head.actor : nullptr;
        p->item_scale = 1.0f;
        ASSERT_EQ(m_player_request_talk(play, 3, nullptr, 20), 1);
        ASSERT_EQ(c.action == 72 ? m_player_request_take_out_tool(play, 30) : m_player_request_put_away_tool(play, 30),
                  1);
        frame();
        ASSERT_EQ(p->action, c.action);
        EXPECT_EQ(p->anime_main_index, c.animation);
        EXPECT_EQ(p->umbrella_state, c.action == 72 ? 1 : (c.held ? 0 : 2));
        const int frames = until_request(74, 100);
        // 20 frames at half speed: the resume comes with the animation's end, not a timer.
        EXPECT_GE(frames, 36);
        EXPECT_FLOAT_EQ(p->item_scale, 1.0f);
        EXPECT_EQ(p->request_priority, 37);
        p->umbrella_actor = nullptr;
        p->umbrella_state = 0;
    }
}

// ---- Umbrella and fan --------------------------------------------------------------------------------

TEST_F(PlayerTools, SpinAndFanOpenTheirWindowsAt20And8) {
    struct Case {
        int32_t action;
        int32_t animation;
        float window;
    } cases[] = {{103, 126, 20.0f}, {109, 140, 8.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        start_standing();
        int32_t first = 1;
        ASSERT_EQ(act_request(play, c.action, 45, &first, sizeof first), 1);
        frame();
        ASSERT_EQ(p->action, c.action);
        EXPECT_EQ(p->anime_main_index, c.animation);
        stick(1.0f);
        ASSERT_GT(until_request(8, 100), 0);
        EXPECT_FLOAT_EQ(p->anime_main.frame.current, c.window);
        stick(0.0f);
    }
}

TEST_F(PlayerTools, TheFanStandsHalfAFrameBeforeItsEndWithThePartFrame) {
    start_standing();
    int32_t first = 1;
    ASSERT_EQ(act_request(play, 109, 45, &first, sizeof first), 1);
    frame();
    ASSERT_GT(until_request(7, 100), 0);
    EXPECT_GE(p->anime_main.frame.current, 19.5f);
    EXPECT_EQ(act_get<uint32_t>(p->request_data.bytes, 8), 2u);
    EXPECT_FLOAT_EQ(act_get<float>(p->request_data.bytes, 4), p->anime_part.frame.current);
}

// ---- Gestures ----------------------------------------------------------------------------------------

TEST(PlayerGestureSectors, BoundsOfTheEightSectors) {
    struct Case {
        float value;
        int16_t angle;
        int32_t sector;
    } cases[] = {
        {0.6f, 0x2000, 0},  {0.61f, 0, 6},      {0.61f, 4095, 6},   {0.61f, 4096, 7},   {0.61f, 12287, 7},
        {0.61f, 12288, 1},  {0.61f, 20479, 1},  {0.61f, 20480, 4},  {0.61f, 28671, 4},  {0.61f, 28672, 3},
        {0.61f, 32767, 3},  {0.61f, -4095, 6},  {0.61f, -4096, 8},  {0.61f, -12287, 8}, {0.61f, -12288, 2},
        {0.61f, -20479, 2}, {0.61f, -20480, 5}, {0.61f, -28671, 5}, {0.61f, -28672, 3}, {1.0f, -32768, 3},
    };
    for (const Case& c : cases) EXPECT_EQ(m_player_sector_of(c.value, c.angle), c.sector) << c.value << " " << c.angle;
}

class PlayerGestures : public PlayerTools {
protected:
    void SetUp() override {
        PlayerTools::SetUp();
        player_frame_hooks.gesture_place = [](PlayerActor*) { return 1; };
        for (auto& e : p->gesture_inputs) e = -1;
        p->tool_kind_set = -1;
        p->gesture_pos = 0;
        p->gesture_hold = 0;
        p->gesture_next = -1;
        p->gesture_delay = 0.0f;
    }
    // Writes the codes into the history, oldest first.
    void draw(std::initializer_list<int8_t> codes) {
        for (int8_t c : codes) {
            p->gesture_pos = (p->gesture_pos + 7) & 7;
            p->gesture_inputs[p->gesture_pos] = c;
        }
    }
};

TEST_F(PlayerGestures, AHeldDirectionIsOneEntryFor51FramesAndANewOneOnThe52nd) {
    start_standing();
    // The idle stick records sector 0 while the gesture place holds.
    m_player_record_gesture_input(p, play, 0);
    const int32_t first = p->gesture_pos;
    EXPECT_EQ(p->gesture_inputs[first], 0);
    for (int i = 2; i <= 51; ++i) m_player_record_gesture_input(p, play, 0);
    EXPECT_EQ(p->gesture_pos, first);
    EXPECT_EQ(p->gesture_hold, 50);
    m_player_record_gesture_input(p, play, 0);
    EXPECT_EQ(p->gesture_pos, (first + 7) & 7);
    EXPECT_EQ(p->gesture_inputs[p->gesture_pos], 0);
    EXPECT_EQ(p->gesture_hold, 0);
    // Suppressed frames write 255, each one a new entry.
    m_player_record_gesture_input(p, play, 1);
    m_player_record_gesture_input(p, play, 1);
    EXPECT_EQ(p->gesture_pos, (first + 5) & 7);
    EXPECT_EQ(static_cast<uint8_t>(p->gesture_inputs[p->gesture_pos]), 255);
}

TEST_F(PlayerGestures, APatternWithoutFollowerIsRequestedAt4AtOnce) {
    start_standing();
    draw({6, 0, 3});
    EXPECT_TRUE(m_player_gesture_check(play, false));
    EXPECT_EQ(p->requested_action, 111);
    EXPECT_EQ(p->request_priority, 4);
    EXPECT_EQ(act_get<int32_t>(p->request_data.bytes, 0), 0);
}

TEST_F(PlayerGestures, ABrokenHistoryOrAnotherPlaceMatchesNothing) {
    start_standing();
    draw({6, -1, 0, 3});
    EXPECT_FALSE(m_player_gesture_check(play, false));
    EXPECT_EQ(p->gesture_next, -1);
    draw({6, 0, 3});
    player_frame_hooks.gesture_place = [](PlayerActor*) { return 0; };
    EXPECT_FALSE(m_player_gesture_check(play, false));
    EXPECT_EQ(p->gesture_next, -1);
}

TEST_F(PlayerGestures, GestureOneWaitsSixFramesForItsCircleAndIgnoresOthers) {
    start_standing();
    draw({1, 4, 3, 5, 2});
    for (int i = 1; i <= 6; ++i) {
        EXPECT_FALSE(m_player_gesture_check(play, false)) << i;
        EXPECT_EQ(p->gesture_next, 1);
        if (i == 3) draw({3, 0, 3}); // gesture 3 is not 1's follower
    }
    EXPECT_TRUE(m_player_gesture_check(play, false));
    EXPECT_EQ(act_get<int32_t>(p->request_data.bytes, 0), 1);
}

TEST_F(PlayerGestures, TheCircleInsideTheWindowChainsIntoSeventeen) {
    start_standing();
    draw({1, 4, 3, 5, 2});
    EXPECT_FALSE(m_player_gesture_check(play, false));
    EXPECT_FALSE(m_player_gesture_check(play, false));
    draw({6, 7, 1, 4, 3, 5, 2, 8});
    EXPECT_TRUE(m_player_gesture_check(play, false));
    EXPECT_EQ(p->gesture_next, 17);
    EXPECT_EQ(act_get<int32_t>(p->request_data.bytes, 0), 17);
    frame();
    ASSERT_EQ(p->action, 111);
    EXPECT_EQ(p->anime_main_index, 155);
    EXPECT_EQ(p->gesture_next, -1);
}

TEST_F(PlayerGestures, AGestureEndsStandingOrInThePendingOne) {
    start_standing();
    ASSERT_EQ(m_player_request_gesture(play, 40, 0.5f, 45), 1); // out of range: gesture 0
    frame();
    ASSERT_EQ(p->action, 111);
    EXPECT_EQ(p->anime_main_index, 144);
    // The music step eases the requested 0.5 toward 0.25 (no tempo: 0.5 x the factor 0.5).
    frame();
    EXPECT_LT(p->anime_main.frame.speed, 0.5f);
    EXPECT_GT(p->anime_main.frame.speed, 0.25f);
    EXPECT_EQ(p->anime_part.frame.speed, p->anime_main.frame.speed);
    ASSERT_GT(until_request(7, 200), 0);
    EXPECT_EQ(act_get<uint32_t>(p->request_data.bytes, 8), 4u);
    // Again, with gesture 0 drawn while it listens near its end.
    ASSERT_EQ(m_player_request_gesture(play, 0, 0.5f, 45), 1);
    frame();
    ASSERT_EQ(p->action, 111);
    EXPECT_EQ(p->gesture_next, -1);
    p->gesture_next = 3; // pending with its window run out
    // Without music the speed eases toward 0.5 x 0.5, so the animation runs longer.
    int32_t asked = -1;
    for (int i = 0; i < 400 && asked < 0; ++i) {
        frame();
        if (p->request_pending) asked = p->requested_action;
    }
    EXPECT_EQ(asked, 111);
    EXPECT_EQ(act_get<int32_t>(p->request_data.bytes, 0), 3);
    EXPECT_EQ(p->request_priority, 4);
}

} // namespace
