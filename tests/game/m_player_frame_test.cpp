// The player's frame services: the front probe with the door and exit demos, the camera
// buttons, the foot effect, the touched-unit memory, the tool quick switch with the pointer
// wheel, the sun level's raise and fade, and the body glow's colours and fog range.
#include "player_tools_fixture.h"

#include "game/common_block.h"
#include "game/gfx_list.h"
#include "game/graph.h"
#include "game/m_bgm.h"
#include "game/m_clock.h"
#include "game/m_player.h"
#include "game/m_player_act.h"
#include "game/m_player_frame.h"
#include "game/m_player_item.h"
#include "game/m_player_lib.h"
#include "game/m_player_neighbours.h"
#include "game/padmgr.h"
#include "game/play.h"
#include "game/player_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

// Shared set-up for the frame-service tests: a player in a free action, an idle scene and a reset
// tool ring. The tests call one service at a time and read the outcome from the player's fields,
// the play state or the fakes' log.
class FrameServices : public PlayerToolsTest {
protected:
    void SetUp() override {
        PlayerToolsTest::SetUp();
        // Action 7 counts as a free action. Both fields must agree, because a service such as the
        // tool switch also holds back when just the requested action is another one.
        p->action = p->requested_action = 7;
        for (int i = 0; i < 3; ++i) p->touch_unit_x[i] = p->touch_unit_z[i] = -1; // as constructed
        play->scene_busy = 0;
        // The ring's index and direction are globals, so values left by an earlier test would
        // shift where the next search begins.
        tool_cycle_index = 0;
        tool_cycle_direction = 0;
        // One test swaps in a pointer source of its own. The old one is kept here so that TearDown
        // can put it back, whichever way the test ends.
        saved_pointer = pad_pointer_source;
    }
    void TearDown() override { pad_pointer_source = saved_pointer; }
    // Counts the logged calls whose text begins with the prefix. The log keeps growing until it is
    // cleared, so the figure covers everything since the last clear.
    int count(const std::string& prefix) const { return static_cast<int>(fakes.log.starting(prefix).size()); }
    const hmts::GamePointerState* (*saved_pointer)(void) = nullptr;
};

// ---- Front probe -------------------------------------------------------------------------------

TEST_F(FrameServices, FrontProbeReadsTheUnitTwentyAhead) {
    p->actor.shape_angle.y = 0x4000; // facing +x: (445, 425) lies in unit (11, 10)
    field->item(11, 10, 0x0007);
    press(0x8000);
    m_player_front_probe(p, play);
    EXPECT_NEAR(p->front_position[0], 445.0f, 0.01f);
    EXPECT_NEAR(p->front_position[2], 425.0f, 0.01f);
    EXPECT_EQ(p->front_item, 0x0007);
    EXPECT_EQ(p->action_button_pressed, 1);
    // The probe rewrites the flag and does not latch it: with the button up, the 1 left by the
    // first probe goes back to 0.
    press(0);
    m_player_front_probe(p, play);
    EXPECT_EQ(p->action_button_pressed, 0);
}

TEST_F(FrameServices, DoorAndExitCodesAheadQueueTheirDemos) {
    p->actor.shape_angle.y = 0x4000;
    // 0x4001 is a door and 0x4080 the exit. The neighbouring code 0x4081 and the code 0x3001 ask
    // for nothing, and a set lock holds back even a valid door.
    struct Case {
        uint16_t code;
        uint8_t lock;
        int demos;
    } cases[] = {{0x4001, 0, 1}, {0x4080, 0, 1}, {0x4081, 0, 0}, {0x4001, 1, 0}, {0x3001, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code);
        fakes.log.clear();
        field->item(11, 10, c.code);
        // A nonzero first byte means that a scene change is already asked for, so the probe must
        // not queue another demo on top of it.
        play->scene_change_request[0] = c.lock;
        m_player_front_probe(p, play);
        EXPECT_EQ(count("demo_queue_request(2)"), c.demos);
    }
    // The exit demo's start having run, the next exit demo clears the flag.
    play->scene_change_request[0] = 0;
    field->item(11, 10, 0x4080);
    // The flag is set by hand to stand for an exit demo that has already started. The probe has to
    // bring it back to 0 while it queues the new demo, and it also sets scene mode 14.
    p->scene_change_started = 1;
    fakes.log.clear();
    m_player_front_probe(p, play);
    EXPECT_EQ(p->scene_change_started, 0);
    EXPECT_TRUE(fakes.log.has("Vx_SetSceneMode(14)"));
}

class ShopFrame : public FrameServices {
protected:
    void SetUp() override {
        // The id is set before the base SetUp, so that the whole set-up already runs with the
        // shop's field id.
        field_id = 0x3002; // a shop whose song is 25
        FrameServices::SetUp();
    }
};

// Through a door to scene 30 the music manager counts the change: the next scene, a shop again,
// does not start its song anew, and until its first frame no category-1 silence is taken.
TEST_F(ShopFrame, ADoorToScene30KeepsTheNextShopFromStartingItsSongAnew) {
    SceneExit doors[2] = {};
    // The door's number is its item code less 0x4000, so code 0x4001 picks entry 1 and entry 0
    // stays unused.
    doors[1].scene = 30;
    play->doors = doors;
    play->door_count = 2;
    struct Case {
        bool door;
        bool song;
    } cases[] = {{true, false}, {false, true}};
    // The two cases differ just in whether the door demo runs first. The case without a door shows
    // that the same calls do start song 25 when no change was counted.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.door);
        // The music manager is booted again for each case, or the change counted with the door
        // would still hold in the case without one.
        bgm_boot();
        play->transition_state = 0;
        if (c.door) {
            p->front_item = 0x4001;
            m_player_door_demo_start(&p->actor, play);
            ASSERT_EQ(play->next_scene, 30);
        }
        // These calls play out a scene change in order: a last music frame, the end of the old
        // scene's state, then the start of the next one.
        bgm_main();
        bgm_state_end();
        bgm_state_start();
        bgm_start_kind1(405);
        // Looked up before the next bgm_main, since the question is whether the silence is taken
        // before the new scene's first frame. After the door it is not; without the door it is.
        EXPECT_EQ(bgm_find(1, kBgmNoSong, 0, 0) >= 0, !c.door);
        bgm_main();
        EXPECT_EQ(bgm_find(6, 25, 0, 0) >= 0, c.song);
    }
    // The door array lives on this function's stack, so the play state must let go of it before
    // the test returns.
    play->doors = nullptr;
    play->door_count = 0;
}

class HouseFrame : public FrameServices {
protected:
    void SetUp() override {
        // As in the shop fixture, the id has to be in place before the base SetUp runs.
        field_id = 0x6000; // a player's house
        FrameServices::SetUp();
    }
};

TEST_F(HouseFrame, InsideTheHouseTheDoorDemoStartsOnlyFromASlope) {
    p->actor.shape_angle.y = 0x4000;
    field->item(11, 10, 0x4002);
    m_player_front_probe(p, play); // flat unit under the player
    EXPECT_EQ(count("demo_queue_request(2)"), 0);
    // Unit (10, 10) is the one the player stands on. Only its ground changes and the door code
    // ahead stays, so the request that now appears comes from the slope. The log is not cleared
    // between the probes, so the count of 1 covers both.
    field->set_word(10, 10, CollisionField::word(0, 1, 0, 0, 1, 1));
    m_player_front_probe(p, play);
    EXPECT_EQ(count("demo_queue_request(2)"), 1);
}

TEST_F(FrameServices, TheDoorDemoStartChangesSceneThroughTheDoorAhead) {
    SceneExit doors[3] = {};
    doors[1].scene = 30;
    doors[2].scene = 5;
    play->doors = doors;
    play->door_count = 3;
    // Code 0x4001 leads through doors[1] to scene 30 with transition 12 and counts a change for
    // the music. Code 0x4002 leads through doors[2] to scene 5 with transition 3, leaves the
    // counter at 0 and takes the silence instead.
    struct Case {
        uint16_t code;
        int next;
        uint8_t transition;
        int counter;
        bool silence; // the category-1 silence of song 585
    } cases[] = {{0x4001, 30, 12, 1, false}, {0x4002, 5, 3, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.next);
        // Booting sets the counter back, so the 1 from scene 30 cannot reach the second case,
        // which expects 0. The transition state is cleared as well, because a running transition
        // refuses a change.
        bgm_boot();
        play->transition_state = 0;
        // The demo start reads the item the probe stored, so setting it directly spares placing
        // the code in the field.
        p->front_item = c.code;
        m_player_door_demo_start(&p->actor, play);
        EXPECT_EQ(play->next_scene, c.next);
        EXPECT_EQ(play->transition_type, c.transition);
        EXPECT_EQ(bgm_play_mode_counter(), c.counter);
        const int32_t silence = bgm_find(1, kBgmNoSong, 0, 0);
        EXPECT_EQ(silence >= 0, c.silence);
        if (c.silence) EXPECT_EQ(bgm_entry_at(silence)->cut_fade, 585);
    }
    // A door number beyond the scene's doors is refused: the player stays.
    play->next_scene = -1;
    // Code 0x4005 asks for door 5 while the scene has 3 doors, numbers 0 to 2.
    p->front_item = 0x4005;
    m_player_door_demo_start(&p->actor, play);
    EXPECT_EQ(play->next_scene, -1);
    play->doors = nullptr;
    play->door_count = 0;
}

TEST_F(FrameServices, AnAcceptedExitMarksTheStart) {
    // The neighbour table holds plain function pointers, and a lambda that captures cannot become
    // one. The record and the counter below are static so that the lambdas can reach them.
    static SceneExit exit{};
    exit.scene = 7;
    player_neighbours.scene_exit_record = [](PlayState*) -> const SceneExit* { return &exit; };
    static int before_change = 0;
    // A static is initialised once per process, so it is set to 0 again here in case the test is
    // run repeatedly.
    before_change = 0;
    player_neighbours.furniture_before_scene_change = []() { ++before_change; };
    p->scene_change_started = 0;
    play->transition_state = 0;
    m_player_exit_demo_start(&p->actor, play);
    EXPECT_EQ(play->next_scene, 7);
    EXPECT_EQ(before_change, 1);
    EXPECT_EQ(p->scene_change_started, 1);
}

TEST_F(FrameServices, ARefusedExitKeepsThePlayerAndMarksTheStart) {
    // A transition still runs: the change is refused.
    p->scene_change_started = 0;
    // Any state but 0 would do less clearly here: 1 makes the change refused, and next_scene keeps
    // the -1 set below as proof.
    play->transition_state = 1;
    play->next_scene = -1;
    m_player_exit_demo_start(&p->actor, play);
    EXPECT_EQ(play->next_scene, -1);
    // The start is marked even though the change was refused, so this flag tells that the demo
    // start ran, not that a scene change is under way.
    EXPECT_EQ(p->scene_change_started, 1);
    play->transition_state = 0;
}

TEST_F(FrameServices, TheExitLeadsBackToTheRecordTheBuildingRemembered) {
    // This takes the exit lookup from the program's own table, so the exit is read from
    // scene_return_record and not from a stub.
    player_neighbours.scene_exit_record = player_neighbours_program_table().scene_exit_record;
    scene_return_record = {};
    scene_return_record.scene = 7;
    scene_return_record.direction = 7;
    scene_return_record.argument = 3;
    scene_return_record.x = 1230;
    scene_return_record.y = 40;
    scene_return_record.z = 2210;
    play->transition_state = 0;
    play->next_scene = -1;
    m_player_exit_demo_start(&p->actor, play);
    EXPECT_EQ(play->next_scene, 7);
    // The pending scene is stored one higher than its number, so scene 7 reads as 8 here. The rest
    // of the record is carried over unchanged.
    EXPECT_EQ(scene_pending.scene_plus_1, 8);
    EXPECT_EQ(scene_pending.record.direction, 7);
    EXPECT_EQ(scene_pending.record.argument, 3);
    EXPECT_EQ(scene_pending.record.x, 1230);
    EXPECT_EQ(scene_pending.record.y, 40);
    EXPECT_EQ(scene_pending.record.z, 2210);
    // Both records are globals. They are emptied so that a later test does not find this exit
    // still pending.
    scene_pending = {};
    scene_return_record = {};
}

// ---- Pitfall probe -----------------------------------------------------------------------------

TEST_F(FrameServices, APitfallWithinNineteenUnitsDropsThePlayer) {
    // The callbacks cannot capture the local vector, so they reach it through this static pointer,
    // which is set back to null before the vector goes away.
    static std::vector<std::string>* log = nullptr;
    std::vector<std::string> calls;
    log = &calls;
    player_act_neighbours.pitfall_offered = []() -> int32_t { return 1; };
    player_act_neighbours.pitfall_start = [](uint16_t item, const Vec3f* unit) {
        log->push_back("start(" + std::to_string(item) + "," + std::to_string(int(unit->x)) + ")");
    };
    player_act_neighbours.pitfall_end_offered = []() -> int32_t { return 1; };
    player_act_neighbours.pitfall_end = [](uint16_t item, const Vec3f*) {
        log->push_back("end(" + std::to_string(item) + ")");
    };
    // The limit is compared as a square, 19 * 19 = 361. At (433, 433) the player is 13 away on
    // both axes, 169 + 169 = 338, and falls in; 225 + 144 = 369 does not.
    struct Case {
        Vec3f position;
        int action;
        uint16_t item;
        bool drops;
    } cases[] = {
        {{425.0f, 0.0f, 425.0f}, 7, 42, true},   // 5 units from the centre (420, 420)
        {{433.0f, 0.0f, 433.0f}, 8, 66, true},   // 18.4 units
        {{435.0f, 0.0f, 432.0f}, 8, 50, false},  // 15 and 12 away: 369 is above 361
        {{425.0f, 0.0f, 425.0f}, 7, 41, false},  // no pitfall code
        {{425.0f, 0.0f, 425.0f}, 74, 42, false}, // not a free action
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position.x << "," << c.position.z << " item " << c.item);
        calls.clear();
        field->item(10, 10, c.item);
        p->actor.world.pos = c.position;
        p->action = c.action;
        // A case that drops leaves a request and a pending effect behind. Clearing them, priority
        // included, keeps the next case from being judged on old state.
        p->request_pending = 0;
        p->request_priority = 0;
        p->item_effect_pending = 0;
        m_player_pitfall_probe(p, play);
        EXPECT_EQ(p->item_effect_pending, c.drops ? 1 : 0);
        // The fall is asked for as action 92. The pending flag is tested along with it, since
        // requested_action alone may still hold the number from an earlier case.
        EXPECT_EQ(p->requested_action == 92 && p->request_pending, c.drops);
        EXPECT_EQ(calls.size(), c.drops ? 1u : 0u);
        // The start is given the unit's centre, 420, and not the player's own x of 425.
        if (c.drops) EXPECT_EQ(calls[0], "start(" + std::to_string(c.item) + ",420)");
    }
    // The next frame ends the effect for an item in 67-91 at the remembered point.
    calls.clear();
    field->item(10, 10, 67);
    p->item_effect_pending = 1;
    p->item_effect_position = {420.0f, 0.0f, 420.0f};
    // Action 74 is not free, so no new fall can begin, yet the effect still ends: that step does
    // not wait for a free action.
    p->action = 74;
    m_player_pitfall_probe(p, play);
    EXPECT_EQ(calls, std::vector<std::string>{"end(67)"});
    EXPECT_EQ(p->item_effect_pending, 0);
    log = nullptr;
}

// ---- Camera buttons ----------------------------------------------------------------------------

TEST_F(FrameServices, CameraLevelsStayWithinZeroToTwo) {
    // Button 0x0008 lowers the distance level and 0x0004 raises it; 0x0002 lowers the yaw level
    // and 0x0001 raises it. A press at the end of a range changes nothing and stays silent. Sound
    // 1038 belongs to raising the distance level, 1037 to the other three steps.
    struct Case {
        int32_t zoom, angle;
        uint16_t buttons;
        int32_t zoom_after, angle_after;
        const char* sound;
    } cases[] = {
        {0, 1, 0x0008, 0, 1, nullptr}, {1, 1, 0x0008, 0, 1, "Vx_SystemSeStart(1037)"},
        {2, 1, 0x0004, 2, 1, nullptr}, {1, 1, 0x0004, 2, 1, "Vx_SystemSeStart(1038)"},
        {1, 0, 0x0002, 1, 0, nullptr}, {1, 1, 0x0002, 1, 0, "Vx_SystemSeStart(1037)"},
        {1, 2, 0x0001, 1, 2, nullptr}, {1, 1, 0x0001, 1, 2, "Vx_SystemSeStart(1037)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.buttons << std::dec << " from " << c.zoom << "," << c.angle);
        play->camera.distance_level = c.zoom;
        play->camera.yaw_level = c.angle;
        press(c.buttons);
        fakes.log.clear();
        m_player_camera_buttons(p, play);
        EXPECT_EQ(play->camera.distance_level, c.zoom_after);
        EXPECT_EQ(play->camera.yaw_level, c.angle_after);
        // The count is checked as well as the name, so that a second sound or a sound at the end
        // of a range would fail the test.
        EXPECT_EQ(count("Vx_SystemSeStart("), c.sound != nullptr ? 1 : 0);
        if (c.sound != nullptr) EXPECT_TRUE(fakes.log.has(c.sound));
    }
    // Outside the free actions nothing changes.
    p->action = 74;
    play->camera.distance_level = 1;
    press(0x0008);
    m_player_camera_buttons(p, play);
    EXPECT_EQ(play->camera.distance_level, 1);
}

// ---- Foot effect -------------------------------------------------------------------------------

TEST_F(FrameServices, FootEffectEveryEighthFrameAlternatingFeet) {
    std::vector<float> xs;
    static std::vector<float>* g_xs = nullptr;
    g_xs = &xs;
    // The stub keeps the x of type 96 effects. The two feet get x 1 and 2 below, so the list shows
    // which foot each effect was made at.
    player_neighbours.effect_make = [](int32_t type, const Vec3f* pos, int32_t, int16_t, PlayState*, int32_t, int32_t,
                                       int32_t) {
        if (type == 96) g_xs->push_back(pos->x);
        return 1;
    };
    p->foot_a_position = {1.0f, 0.0f, 0.0f};
    p->foot_b_position = {2.0f, 0.0f, 0.0f};
    p->foot_effect_side = 1;
    for (int frame = 1; frame <= 24; ++frame) {
        m_player_foot_effect(p, play);
        // Integer division gives the effects expected so far: 0 up to frame 7, 1 from frame 8, 2
        // from frame 16 and 3 at frame 24.
        EXPECT_EQ(xs.size(), static_cast<size_t>(frame / 8)) << frame;
    }
    // Side 1 begins with foot A, and the side flips after each effect, which gives A, B, A.
    EXPECT_EQ(xs, (std::vector<float>{1.0f, 2.0f, 1.0f}));
    EXPECT_FLOAT_EQ(p->foot_effect_timer, 0.0f);
    g_xs = nullptr;
}

// ---- Touched-unit memory -----------------------------------------------------------------------

TEST_F(FrameServices, BumpedTreesRestSixteenFramesAndToolHitsEightyFour) {
    // The last argument chooses the kind of entry: 1 is a bump with 16 frames, 0 a tool hit with
    // 84. The two numbers before it are the unit, and a result of 1 means that the entry was
    // taken.
    ASSERT_EQ(m_player_cooldown_register(p, play, 2050, 12, 12, 1), 1);
    EXPECT_FLOAT_EQ(p->touch_timers[0], 16.0f);
    EXPECT_EQ(p->touch_bumped[0], 1);
    // Bumping the same tree again is refused while its timer runs.
    EXPECT_EQ(m_player_cooldown_register(p, play, 2050, 12, 12, 1), 0);
    for (int i = 0; i < 16; ++i) m_player_cooldown_tick(p);
    // A timer that has run out does not empty its slot: the unit stays there until the bump step
    // frees it, which the next registration relies on.
    EXPECT_FLOAT_EQ(p->touch_timers[0], 0.0f);
    // A shake of the unit while it is held takes the same slot for 84 frames.
    ASSERT_EQ(m_player_cooldown_register(p, play, 2050, 12, 12, 0), 1);
    EXPECT_FLOAT_EQ(p->touch_timers[0], 84.0f);
    EXPECT_EQ(p->touch_bumped[0], 0);
    // Slot 1 is still empty, so the second entry for unit (12, 12) replaced the first one in slot
    // 0 and took no further slot.
    EXPECT_EQ(p->touch_unit_x[1], -1);
    // Three units fill the memory; a fourth finds no slot.
    ASSERT_EQ(m_player_cooldown_register(p, play, 2050, 13, 12, 0), 1);
    ASSERT_EQ(m_player_cooldown_register(p, play, 2050, 14, 12, 0), 1);
    EXPECT_EQ(m_player_cooldown_register(p, play, 2050, 15, 12, 0), 0);
    // Expired slots of other units are freed by the bump step.
    for (int i = 0; i < 84; ++i) m_player_cooldown_tick(p);
    m_player_tree_bump(p, play);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(p->touch_unit_x[i], -1) << i;
    EXPECT_TRUE(m_player_bump_sound_tree(2050));
    EXPECT_FALSE(m_player_bump_sound_tree(2049));
    EXPECT_TRUE(m_player_bump_sound_tree(130));
}

// ---- Tool quick switch -------------------------------------------------------------------------

TEST_F(FrameServices, CyclingForwardTakesTheNextToolAndLeavesTheOldOneInItsSlot) {
    equip(0x2201);
    player_pocket_set(record, 3, 0x2200, 0);
    player_pocket_set(record, 9, 0x2203, 0);
    // The search runs upward from slot 5, so it meets the tool in slot 9 before it could wrap
    // round to the one in slot 3. The index then rests one past the slot used, at 10.
    tool_cycle_index = 5;
    press(0x0100);
    m_player_tool_switch(p, play);
    EXPECT_EQ(equipped(), 0x2203);
    EXPECT_EQ(player_pocket_item(record, 9), 0x2201);
    EXPECT_EQ(tool_cycle_index, 10);
    EXPECT_EQ(tool_cycle_direction, 1);
    EXPECT_EQ(p->requested_action, 72);
    EXPECT_EQ(p->request_priority, 37);
    // Backward from there: the index first steps back, so slot 9 (now the axe) comes first.
    p->request_pending = 0;
    p->request_priority = 0;
    // Going back, the index steps from 10 to 9, takes the tool there and steps on to 8, ready for
    // the next press.
    press(0x0200);
    m_player_tool_switch(p, play);
    EXPECT_EQ(equipped(), 0x2201);
    EXPECT_EQ(player_pocket_item(record, 9), 0x2203);
    EXPECT_EQ(tool_cycle_index, 8);
    EXPECT_EQ(tool_cycle_direction, -1);
}

TEST_F(FrameServices, ToolsInPoorConditionAreSkippedAndEmptyHandsTakeTheIndexedTool) {
    equip(0);
    // This tool is passed over because its condition is not 0, which leaves slot 4 as the one
    // usable tool.
    player_pocket_set(record, 2, 0x2200, 1); // not in condition 0
    player_pocket_set(record, 4, 0x2202, 0);
    tool_cycle_index = 4;
    press(0x0100);
    m_player_tool_switch(p, play);
    EXPECT_EQ(equipped(), 0x2202);
    // The hand was empty, so no tool goes back in exchange and the slot is left empty.
    EXPECT_EQ(player_pocket_item(record, 4), 0);
    EXPECT_EQ(p->requested_action, 72);
    // Nothing usable but the worn net: the full ring finds nothing.
    equip(0);
    // The first half left a request for action 72. It is wiped so that the 7 checked below shows
    // that the failed search asked for nothing.
    p->request_pending = 0;
    p->request_priority = 0;
    p->requested_action = 7;
    tool_cycle_index = 2;
    m_player_tool_switch(p, play);
    EXPECT_EQ(equipped(), 0);
    EXPECT_EQ(p->requested_action, 7);
}

TEST_F(FrameServices, PuttingAwayNeedsAFreePocket) {
    equip(0x2200);
    // Every pocket holds an item, so the put-away has no slot to use. It plays sound 4106, and the
    // tool stays in the hand with no action requested.
    for (int s = 0; s < kPockets; ++s) player_pocket_set(record, s, 0x2100, 0);
    press(0x0400);
    m_player_tool_switch(p, play);
    EXPECT_TRUE(fakes.log.has("Vx_SystemSeStart(4106)"));
    EXPECT_EQ(equipped(), 0x2200);
    EXPECT_EQ(p->request_pending, 0);
    // With slot 6 free the tool goes there and 73 follows.
    player_pocket_set(record, 6, 0, 0);
    m_player_tool_switch(p, play);
    EXPECT_EQ(player_pocket_item(record, 6), 0x2200);
    EXPECT_EQ(equipped(), 0);
    EXPECT_EQ(tool_cycle_index, 6);
    EXPECT_EQ(p->requested_action, 73);
    EXPECT_EQ(p->request_priority, 37);
    // A design umbrella leaves the hand without taking a pocket.
    equip(0x2224);
    p->request_pending = 0;
    p->request_priority = 0;
    // Slot 6 is emptied again, so a free pocket is at hand. That it stays empty shows the umbrella
    // was not stored there.
    player_pocket_set(record, 6, 0, 0);
    m_player_tool_put_away(p, play);
    EXPECT_EQ(equipped(), 0);
    EXPECT_EQ(player_pocket_item(record, 6), 0);
}

TEST_F(FrameServices, ThePointerWheelCyclesAndPutsAwayAtTheFirstFreeSlot) {
    static hmts::GamePointerState pointer{};
    pointer = {};
    pointer.inside = 1;
    // One wheel step forward acts like the forward button, except that the wheel also stops at the
    // first free slot. The buttons are left up below, so the change comes from the wheel.
    pointer.wheel_steps = 1;
    pad_pointer_source = []() -> const hmts::GamePointerState* { return &pointer; };
    equip(0x2201);
    for (int s = 0; s < kPockets; ++s) player_pocket_set(record, s, 0x2100, 0);
    player_pocket_set(record, 2, 0, 0);      // the first free slot
    player_pocket_set(record, 7, 0x2202, 0); // a tool beyond it
    tool_cycle_index = 1;
    press(0);
    m_player_tool_switch(p, play);
    // The wheel reaches the free slot before the shovel: the axe is put away there.
    EXPECT_EQ(player_pocket_item(record, 2), 0x2201);
    EXPECT_EQ(equipped(), 0);
    // Slot 2 was used, and the index moves on to 3, just as it does after a tool is taken.
    EXPECT_EQ(tool_cycle_index, 3);
    EXPECT_EQ(p->requested_action, 73);
    // Without the pointer over the picture the wheel does nothing.
    pointer.inside = 0;
    p->request_pending = 0;
    equip(0x2201);
    m_player_tool_switch(p, play);
    EXPECT_EQ(equipped(), 0x2201);
    EXPECT_EQ(p->request_pending, 0);
}

TEST_F(FrameServices, TheSwitchWaitsForAFreeOutdoorFrame) {
    equip(0x2201);
    // A usable tool lies in slot 1 and the forward button stays down throughout, so a switch would
    // happen in each case but for the state being tested.
    player_pocket_set(record, 1, 0x2200, 0);
    press(0x0100);
    struct Case {
        const char* name;
        int action, requested;
        uint8_t busy, menu;
    } cases[] = {
        {"talking", 74, 74, 0, 0},
        {"a talk asked for", 7, 74, 0, 0},
        {"busy", 7, 7, 1, 0},
        {"menu open", 7, 7, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        p->action = c.action;
        p->requested_action = c.requested;
        play->scene_busy = c.busy;
        play->submenu.process_state = c.menu;
        m_player_tool_switch(p, play);
        EXPECT_EQ(equipped(), 0x2201);
    }
}

// ---- Sun level ---------------------------------------------------------------------------------

class SunLevel : public FrameServices {
protected:
    void SetUp() override {
        FrameServices::SetUp();
        // The fields run from seconds up to the year: noon, day 10, weekday 1, month 8. The fade
        // tests count their days back from this date.
        game_clock().now = {0, 0, 12, 10, 1, 8, 2026}; // noon, 10 August 2026
        sun_counter = 54000;
    }
    // Writes the sun fields straight into the player's record. The date is copied bytewise because
    // the record is a plain byte buffer.
    void set_sun(int8_t level, int8_t grace, PackedDate date) {
        record[0x23C8] = static_cast<uint8_t>(level);
        record[0x23C9] = static_cast<uint8_t>(grace);
        std::memcpy(record + 0x23C4, &date, sizeof date);
    }
    int8_t level() const { return static_cast<int8_t>(record[0x23C8]); }
    PackedDate date() const {
        PackedDate d;
        std::memcpy(&d, record + 0x23C4, sizeof d);
        return d;
    }
};

TEST_F(SunLevel, AReachedCounterRaisesTheLevelOnlyAtDestruction) {
    set_sun(3, 0, {2026, 8, 1});
    p->sun_reached = 1; // the counter passed 54000 outdoors at an August noon
    // Stepping frames with the flag set does not raise the level, so it cannot change in the
    // middle of a scene.
    for (int i = 0; i < 5; ++i) m_player_sun_step(p, play);
    EXPECT_EQ(level(), 3);
    m_player_sun_end(p, play);
    EXPECT_EQ(level(), 4);
    // Raising the level also grants two days of grace from today, which the fade takes off before
    // it lowers anything.
    EXPECT_EQ(record[0x23C9], 2);
    EXPECT_EQ(date().month, 8);
    EXPECT_EQ(date().day, 10);
    EXPECT_EQ(sun_counter, 0);
    EXPECT_EQ(p->sun_reached, 0);
    // At 8 it stays.
    set_sun(8, 0, {2026, 8, 1});
    p->sun_reached = 1;
    m_player_sun_end(p, play);
    EXPECT_EQ(level(), 8);
}

TEST_F(SunLevel, FadeDropsByTheDaysPastTheGrace) {
    // The drop is the days since the date less the grace: 10 - 5 = 5 days, less 2, takes level 5
    // to 2. From 1 August it is 9 days, which stops at 0. From 8 August the 2 days are covered by
    // the grace, so the result is 0.
    struct Case {
        int8_t level, grace;
        PackedDate since;
        int8_t after;
        int32_t result;
    } cases[] = {
        {5, 2, {2026, 8, 5}, 2, 1}, // 5 days, 2 of grace: down 3
        {2, 0, {2026, 8, 1}, 0, 1}, // not below 0
        {5, 2, {2026, 8, 8}, 5, 0}, // within the grace
        {0, 0, {2026, 8, 9}, 0, 1}, // already 0: still a change of the date
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.level) << " since " << int(c.since.day));
        set_sun(c.level, c.grace, c.since);
        p->sun_fade_pending = 1;
        EXPECT_EQ(m_player_sun_fade_apply(p), c.result);
        EXPECT_EQ(level(), c.after);
        if (c.result == 1) {
            EXPECT_EQ(date().day, 10);
            EXPECT_EQ(p->sun_fade_pending, 1); // cleared by the next call
            // The fade moved the date to today, so the second call finds no days to count, returns
            // 0 and clears the flag. Without that new date the same days would be taken off twice.
            EXPECT_EQ(m_player_sun_fade_apply(p), 0);
        }
        EXPECT_EQ(p->sun_fade_pending, 0);
    }
    // Nothing pending: nothing happens.
    set_sun(5, 0, {2026, 7, 1});
    // The date lies 40 days back with no grace, so the pending flag being 0 is what keeps the
    // level at 5.
    EXPECT_EQ(m_player_sun_fade_apply(p), 0);
    EXPECT_EQ(level(), 5);
}

TEST_F(SunLevel, BoardingResetsOnlyTheCounter) {
    set_sun(3, 1, {2026, 8, 9});
    p->sun_step_fraction = 0.5f;
    m_player_sun_counter_reset(p);
    // SetUp left the counter at 54000, so the 0 comes from this reset. The fraction goes with it,
    // or half a step would carry over into the new count.
    EXPECT_EQ(sun_counter, 0);
    EXPECT_FLOAT_EQ(p->sun_step_fraction, 0.0f);
    EXPECT_EQ(level(), 3);
}

// ---- Glow --------------------------------------------------------------------------------------

TEST_F(FrameServices, GlowColoursByPhaseAndTheFogRangeFromTheCamera) {
    play->camera.eye = {0.0f, 0.0f, 0.0f};
    play->camera.center = {0.0f, 0.0f, 100.0f};
    p->actor.world.pos = {0.0f, 0.0f, 50.0f};
    int32_t colour[3], fog[2];
    // While the glow is off the call returns 0, and a caller must then not use the colour or the
    // range.
    p->glow_active = 0;
    EXPECT_EQ(m_player_glow_fog(p, play, colour, fog), 0);
    p->glow_active = 1;
    // The colour changes every 20 units of the timer, four colours up to 80. Within one colour the
    // fog range switches between the computed one and 1, 1: at 9.95 it is still computed, at 9.96
    // it is 1, 1.
    struct Case {
        float timer;
        int32_t r, g, b;
        bool odd;
    } cases[] = {
        {0.0f, 255, 100, 255, false},  {9.95f, 255, 100, 255, false}, {9.96f, 255, 100, 255, true},
        {20.0f, 255, 255, 255, false}, {40.0f, 100, 100, 100, false}, {60.0f, 100, 255, 255, false},
        {79.0f, 100, 255, 255, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timer);
        p->glow_timer = c.timer;
        ASSERT_EQ(m_player_glow_fog(p, play, colour, fog), 1);
        EXPECT_EQ(colour[0], c.r);
        EXPECT_EQ(colour[1], c.g);
        EXPECT_EQ(colour[2], c.b);
        if (c.odd) {
            EXPECT_EQ(fog[0], 1);
            EXPECT_EQ(fog[1], 1);
        } else {
            // e = 100, d = 50: near = int(0.5 + 210); far = near + int(-17.87 + 780 + 1.77).
            EXPECT_EQ(fog[0], 210);
            // Both sums are cut to whole numbers before they are added: 210.5 gives 210 and 763.9
            // gives 763, so far is 973.
            EXPECT_EQ(fog[1], 210 + 763);
        }
    }
    // A camera without a look direction gives the range 1, 1.
    play->camera.center = play->camera.eye;
    // At timer 0 the range would be 210 and 973 with a proper camera, so the 1, 1 below comes from
    // the eye and centre being the same point.
    p->glow_timer = 0.0f;
    m_player_glow_fog(p, play, colour, fog);
    EXPECT_EQ(fog[0], 1);
    EXPECT_EQ(fog[1], 1);
}

TEST_F(FrameServices, TheGlowingBodyDrawsWithTheGlowFogThenTheScenesFog) {
    play->camera.eye = {0.0f, 0.0f, 0.0f};
    play->camera.center = {0.0f, 0.0f, 100.0f};
    play->lights.fog_colour[0] = 1;
    play->lights.fog_colour[1] = 2;
    play->lights.fog_colour[2] = 3;
    play->lights.fog_near = 990;
    play->lights.fog_far = 1000;
    struct Case {
        int32_t active;
        std::vector<uint32_t> colours;
    } cases[] = {{0, {}}, {1, {0xFF64FFFFu, 0x01020300u}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.active);
        p->glow_active = c.active;
        p->glow_timer = 0.0f;
        TwoEndArena* list = graph_list(play->state.graph, kListOpaque);
        // The cursor is taken before the draw, so the loop below reads just the commands this draw
        // added and not those of the earlier case.
        const GfxCommand* start = gfx_list_cursor(list);
        m_player_body_draw(p, play);
        std::vector<uint32_t> colours;
        for (const GfxCommand* cmd = start; cmd < gfx_list_cursor(list); ++cmd)
            if ((cmd->w0 >> 24) == 0xF8) colours.push_back(cmd->w1);
        // Comparing the whole list also checks the order, glow first and scene second, and that a
        // body without glow leaves the fog colour alone.
        EXPECT_EQ(colours, c.colours);
    }
}

} // namespace
