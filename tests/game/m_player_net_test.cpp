// The net and rod actions through the real move procedure: the swing's catch and wall tests, the
// catch, the show with its answers and the catch message, the rod's water probe, the float's
// reports while waiting and the landed fish.
#include "support/game/game_harness.h"

#include "game/common_block.h"
#include "game/m_collision_bg.h"
#include "game/m_demo.h"
#include "game/m_message.h"
#include "game/m_player.h"
#include "game/m_player_act.h"
#include "game/m_player_anime.h"
#include "game/m_player_lib.h"
#include "game/m_player_main_net.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/svc_messages.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

// What the neighbours of the net and rod actions were asked, and their answers.
struct ToolFakes {
    std::vector<std::string> calls;
    std::map<int32_t, int32_t> completes[2]; // answers of the record-complete test by list and id
    int32_t insect_number = 3;
    uint16_t insect_item = 0x2D03;
    int32_t report = 0;
    int32_t fish_kind = -1;
    uint16_t fish_item = 0x2E10;
    Actor* fish_actor = nullptr;
};
ToolFakes* tool = nullptr;

void note_net(const std::string& s) { tool->calls.push_back(s); }
std::string hex(uint32_t v) {
    char t[16];
    std::snprintf(t, sizeof t, "%X", v);
    return t;
}

void install_tool_fakes() {
    PlayerActNeighbours& n = player_act_neighbours;
    n.insect_place = [](Actor*, int32_t held, const Vec3f*) { note_net("place(" + std::to_string(held) + ")"); };
    n.insect_scale = [](Actor*, float) { note_net("scale"); };
    n.insect_release = [](Actor*, PlayState*, PlayerActor*) { note_net("release"); };
    n.insect_set_free = [](Actor*, float speed) { note_net("free(" + std::to_string(static_cast<int>(speed)) + ")"); };
    n.insect_number = [](Actor*) { return tool->insect_number; };
    n.insect_item = [](Actor*) { return tool->insect_item; };
    n.collection_completes = [](int32_t list, int32_t id) {
        note_net("completes(" + std::to_string(list) + "," + std::to_string(id) + ")");
        const auto it = tool->completes[list].find(id);
        return it != tool->completes[list].end() ? it->second : 0;
    };
    n.collection_set = [](int32_t list, int32_t id) {
        note_net("set(" + std::to_string(list) + "," + std::to_string(id) + ")");
    };
    player_neighbours.pocket_menu_request = [](PlayState*, uint16_t item, int16_t, const Vec3f*) {
        note_net("pocket_menu(" + hex(item) + ")");
    };
    n.float_report = [](Actor*) { return tool->report; };
    n.float_command = [](Actor*, int32_t c) { note_net("command(" + std::to_string(c) + ")"); };
    n.float_fish_kind = [](Actor*) { return tool->fish_kind; };
    n.float_fish_item = [](Actor*) { return tool->fish_item; };
    n.float_fish_actor = [](Actor*) { return tool->fish_actor; };
}

class PlayerTools : public ::testing::Test {
protected:
    void SetUp() override {
        rig.start(fakes, anims, {220.0f, 0.0f, 100.0f});
        shell->tool_kind = 9;
        p->net_target_id = -1;
        p->tool_kind_set = 9;
        tool = &fakes_tool;
        install_tool_fakes();
        choice_get_window()->chosen_answer = -1;
        demo_board_clear();
    }
    void TearDown() override {
        player_act_neighbours = player_act_neighbours_program_table();
        tool = nullptr;
        player_lib_event_flag_clear();
        demo_board_clear();
    }
    void frame() { m_player_move(&p->actor, play); }
    void start_in(int32_t action) {
        m_player_request_action(play, action, 45);
        frame();
        ASSERT_EQ(p->action, action);
    }
    // Frames until the action changes (at most the limit); answers the new action.
    int32_t run_until_change(int limit = 200) {
        const int32_t from = p->action;
        for (int i = 0; i < limit && p->action == from; ++i) frame();
        return p->action;
    }
    void fill_pockets() {
        for (int slot = 0; slot < 15; ++slot) player_pocket_set(common_data.rt.player_record, slot, 0x2100, 0);
    }
    bool called(const std::string& s) const {
        for (const auto& c : fakes_tool.calls)
            if (c == s) return true;
        return false;
    }
    FakeNeighbours fakes;
    ToolFakes fakes_tool;
    PlayerAnimationSet anims{{0, 33}, {22, 24}, {30, 20}, {38, 16}, {68, 20}, {65, 30}, {66, 16}, {71, 12}, {64, 12}};
    PlayerFieldRig rig;
    std::unique_ptr<CollisionField>& field = rig.field;
    std::unique_ptr<PlayerShell>& shell = rig.shell;
    PlayerActor*& p = rig.p;
    PlayState*& play = rig.play;
};

// ---- The swing's hit test --------------------------------------------------------------------

TEST(NetSphereHit, CandidatesWithinTheAllowanceOfTheSegment) {
    struct Row {
        Vec3f segment;
        float reach;
        Vec3f position;
        float radius;
        bool hit;
    };
    const Vec3f zero{0.0f, 0.0f, 0.0f};
    const Row rows[] = {
        // A zero-length segment: caught within 15 + radius of the head, the bound included.
        {zero, 50.0f, {19.0f, 0.0f, 0.0f}, 4.0f, true},
        {zero, 50.0f, {19.01f, 0.0f, 0.0f}, 4.0f, false},
        {zero, 50.0f, {0.0f, 0.0f, 0.0f}, 4.0f, true}, // the centre on the head itself
        // The second net's reach of 60 allows 21 + radius.
        {zero, 60.0f, {0.0f, 25.0f, 0.0f}, 4.0f, true},
        {zero, 60.0f, {0.0f, 25.1f, 0.0f}, 4.0f, false},
        // Along a segment of length 50: off its side by more than 19 misses.
        {{50.0f, 0.0f, 0.0f}, 50.0f, {25.0f, 19.5f, 0.0f}, 4.0f, false},
        {{50.0f, 0.0f, 0.0f}, 50.0f, {25.0f, 18.5f, 0.0f}, 4.0f, true},
        // Past the end: (53 - 4) x 50 = 2450 is within 50 x 50, (60 - 4) x 50 = 2800 is not.
        {{50.0f, 0.0f, 0.0f}, 50.0f, {53.0f, 0.0f, 0.0f}, 4.0f, true},
        {{50.0f, 0.0f, 0.0f}, 50.0f, {60.0f, 0.0f, 0.0f}, 4.0f, false},
        // Behind the start: a sphere over the start is caught, one wholly behind it is not.
        {{50.0f, 0.0f, 0.0f}, 50.0f, {2.0f, 0.0f, 0.0f}, 4.0f, true},
        {{50.0f, 0.0f, 0.0f}, 50.0f, {-10.0f, 0.0f, 0.0f}, 4.0f, false},
    };
    const Vec3f start{0.0f, 0.0f, 0.0f};
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        const Vec3f scaled{r.segment.x / r.reach, r.segment.y / r.reach, r.segment.z / r.reach};
        EXPECT_EQ(m_player_net_sphere_hit(&start, &r.segment, &scaled, &r.position, r.reach * r.reach, r.radius), r.hit)
            << "row " << i;
    }
}

TEST_F(PlayerTools, SwingCatchesNothingUpToFrameSixThenKeepsItsFirstCatch) {
    start_in(44);
    Actor bug{}, other{};
    const Vec3f head{220.0f, 30.0f, 140.0f};
    std::vector<float> frames;
    int caught_at = -1;
    for (int i = 0; i < 14 && caught_at < 0; ++i) {
        p->net_head_point = p->net_swing_points[0] = p->net_swing_points[1] = head;
        const Vec3f at{head.x + 19.0f, head.y, head.z}; // exactly 15 + 4 from the head
        ASSERT_EQ(p->service_table.net_add_candidate(p, play, &bug, 0, &at, 4.0f), 1);
        const float before = p->anime_main.frame.current;
        frame();
        EXPECT_EQ(p->net_candidate_count, 0) << "the catch test empties the list every frame";
        if (p->net_target != nullptr)
            caught_at = static_cast<int>(before * 2.0f);
        else
            EXPECT_LE(before, 6.0f);
    }
    // The test sees the frame before this frame's step: the first frame above 6 is 6.5.
    EXPECT_EQ(caught_at, 13);
    EXPECT_EQ(p->net_target, &bug);
    EXPECT_EQ(p->net_target_kind, 0);
    EXPECT_EQ(p->net_target_id, 3); // the insect's own number
    // The swing timer grew by 0.5 once the test ran.
    EXPECT_FLOAT_EQ(p->service_table.ask_swing_timer(p, play), 0.5f);
    // A second creature right on the head cannot replace the first.
    p->net_swing_points[0] = p->net_swing_points[1] = head;
    EXPECT_EQ(p->service_table.net_add_candidate(p, play, &other, 0, &head, 4.0f), 1);
    EXPECT_EQ(m_player_net_catch(p), 2);
    EXPECT_EQ(p->net_target, &bug);
}

TEST_F(PlayerTools, CatchIdsAndTheDirectTarget) {
    Actor bee{}, frog{}, bug{};
    bee.profile_id = 164;
    frog.profile_id = 40;
    EXPECT_EQ(m_player_net_catch_id(&bee, 1), 8);
    EXPECT_EQ(m_player_net_catch_id(&frog, 1), 38);
    EXPECT_EQ(m_player_net_catch_id(&bug, 0), 3);
    EXPECT_EQ(m_player_net_catch_id(nullptr, 0), -1);
    // Without candidates (or with more than 8) only the direct target can be caught.
    p->anime_main.frame.current = 7.0f;
    for (int32_t count : {0, 9}) {
        p->net_target = nullptr;
        p->net_candidate_count = count;
        EXPECT_EQ(m_player_net_catch(p), 0) << count;
    }
    p->net_candidate_count = 9;
    p->net_override = &bee;
    p->net_override_kind = 1;
    EXPECT_EQ(m_player_net_catch(p), 1);
    EXPECT_EQ(p->net_target, &bee);
    EXPECT_EQ(p->net_target_id, 8);
    EXPECT_EQ(p->net_override, nullptr);
    // The second net's wider allowance: a creature 25 from the head with radius 4.
    p->net_swing_points[0] = p->net_swing_points[1] = {0.0f, 0.0f, 0.0f};
    for (int32_t kind : {9, 10}) {
        shell->tool_kind = kind;
        p->net_candidate_count = 1;
        p->net_candidates[0] = &bug;
        p->net_candidate_position[0] = {0.0f, 0.0f, 25.0f};
        p->net_candidate_radius[0] = 4.0f;
        Actor* found = nullptr;
        uint8_t found_kind = 0;
        EXPECT_EQ(m_player_net_find(p, &found, &found_kind), kind == 10) << kind;
    }
}

TEST_F(PlayerTools, OutsideCallersSetTheTargetOnlyInTheCatchActionsAndUnlocked) {
    Actor bee{};
    bee.profile_id = 164;
    struct Row {
        int32_t action;
        uint8_t locked;
        int32_t taken;
    } rows[] = {{44, 0, 1}, {45, 0, 1}, {47, 0, 1}, {48, 0, 1}, {46, 0, 0}, {7, 0, 0}, {45, 1, 0}};
    for (const Row& r : rows) {
        p->action = r.action;
        p->net_target = nullptr;
        p->net_target_id = -1;
        p->net_target_locked = r.locked;
        EXPECT_EQ(p->service_table.set_net_target(p, &bee, 1), r.taken) << r.action;
        EXPECT_EQ(p->net_target, r.taken ? &bee : nullptr) << r.action;
        EXPECT_EQ(p->net_target_id, r.taken ? 8 : -1) << r.action;
    }
}

TEST_F(PlayerTools, WallStepsTheSwingBackByHalfAFrame) {
    field->flat_rect(0, 0, 10, 5, 0, 3); // a step wall at z 240 facing +z
    start_in(44);
    while (p->anime_main.frame.current <= 6.0f) frame();
    // The shaft from in front of the wall into it is blocked: the frame goes back by 0.5 and the
    // swing ends as a miss.
    p->net_handle_points[0] = {220.0f, 15.0f, 250.0f};
    p->net_handle_points[1] = {220.0f, 15.0f, 230.0f};
    const float before = p->anime_main.frame.current;
    frame();
    EXPECT_FLOAT_EQ(p->anime_main.frame.current, before - 0.5f);
    frame();
    EXPECT_EQ(p->action, 46);
    // At or before frame 6 the net is never stopped.
    p->anime_main.frame.current = 6.0f;
    Actor* touched = nullptr;
    EXPECT_FALSE(m_player_net_wall(p, play, &touched));
}

TEST_F(PlayerTools, WallTestByActorAndTheSplashBand) {
    Actor villager{};
    p->anime_main.frame.current = 7.0f;
    Actor* touched = nullptr;
    // A shaft crossing 19-21 in the open makes effect 57 but is not blocked.
    p->net_handle_points[0] = {600.0f, 30.0f, 600.0f};
    p->net_handle_points[1] = {600.0f, 10.0f, 600.0f};
    fakes.log.clear();
    EXPECT_FALSE(m_player_net_wall(p, play, &touched));
    EXPECT_EQ(fakes.log.count("effect_make(57)"), 1);
    // The net head's collider touching an actor stops the net and names the actor.
    p->tris_collider_net.head.flags_a |= 2;
    p->tris_collider_net.head.partner = &villager;
    EXPECT_TRUE(m_player_net_wall(p, play, &touched));
    EXPECT_EQ(touched, &villager);
}

// ---- Caught, show, message ---------------------------------------------------------------------

TEST_F(PlayerTools, SwingEndsInCatchOrMiss) {
    // Nothing caught: the miss at 26; a caught creature: the catch.
    start_in(44);
    EXPECT_EQ(run_until_change(), 46);
    start_in(44);
    Actor bug{};
    p->net_target = &bug;
    p->net_target_kind = 0;
    EXPECT_EQ(run_until_change(), 45);
    EXPECT_EQ(p->request_priority, 26);
}

struct ShowRow {
    const char* name;
    uint8_t kind; // 0 insect, 1 an actor of its own
    int16_t profile;
    bool full; // pockets full
    int32_t answer;
    int32_t next;     // the action after 47
    const char* menu; // the pocket menu asked by 48, or ""
};

TEST_F(PlayerTools, ShowPocketsOrAsksAndLeadsToMessageOrRelease) {
    const ShowRow rows[] = {
        {"insect pocketed", 0, 0, false, -1, 48, ""},
        {"insect, room made", 0, 0, true, 0, 48, "pocket_menu(2D03)"},
        {"insect let go", 0, 0, true, 1, 83, ""},
        {"bee, room made", 1, 164, true, 0, 48, "pocket_menu(2D08)"},
        {"fish-like actor, room made", 1, 40, true, 0, 48, "pocket_menu(2D26)"},
        {"bee let go", 1, 164, true, 1, 7, ""},
    };
    for (const ShowRow& r : rows) {
        SCOPED_TRACE(r.name);
        fakes_tool.calls.clear();
        for (int slot = 0; slot < 15; ++slot) player_pocket_set(common_data.rt.player_record, slot, 0, 0);
        if (r.full) fill_pockets();
        Actor creature{};
        creature.profile_id = r.profile;
        p->net_target = &creature;
        p->net_target_kind = r.kind;
        p->net_target_id = m_player_net_catch_id(&creature, r.kind);
        choice_get_window()->chosen_answer = -1;
        fakes.demo_running = 1;
        ASSERT_EQ(m_player_request_net_show(play, 0, 45), 1);
        frame();
        ASSERT_EQ(p->action, 47);
        EXPECT_EQ(p->actor.shape_angle.y, 0); // turned towards the camera
        for (int i = 0; i < 4; ++i) frame();
        EXPECT_EQ(p->action, 47) << "waits for the answer or the talk";
        if (r.answer >= 0) choice_get_window()->chosen_answer = r.answer;
        frame();
        fakes.demo_running = 0;
        EXPECT_EQ(run_until_change(10), r.next);
        if (r.next == 48) {
            run_until_change();
            if (*r.menu) {
                EXPECT_TRUE(called(r.menu));
            } else {
                EXPECT_EQ(p->action, 7);
            }
        }
        if (r.next == 83) {
            EXPECT_TRUE(called("free(100)")); // the leave hook set the insect free
        }
        // Pocketed only with room: the insect's own item, a bee 0x2D08.
        const uint16_t first = player_pocket_item(common_data.rt.player_record, 0);
        EXPECT_EQ(first, r.full ? 0x2100 : 0x2D03);
        m_player_request_stand(play, -5.0f, 0.0f, 0, 45);
        frame();
    }
}

TEST_F(PlayerTools, OnlyTheFortyEntriesOfTheRecordAreTouched) {
    Actor creature{};
    creature.profile_id = 40;
    struct Row {
        int32_t id;
        bool completes;
        int32_t flag; // the record-complete flag 45 hands to 47
    } rows[] = {{39, true, 1}, {12, false, 0}, {40, true, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        fakes_tool.calls.clear();
        fakes_tool.completes[1][r.id] = r.completes ? 1 : 0;
        p->net_target = &creature;
        p->net_target_kind = 0;
        p->net_target_id = r.id;
        start_in(45);
        EXPECT_EQ(act_get<int32_t>(p->action_work, 4), r.flag);
        const bool touched = r.id < 40;
        EXPECT_EQ(called("completes(1," + std::to_string(r.id) + ")"), touched);
        m_player_request_net_show(play, r.flag, 45);
        frame();
        EXPECT_EQ(called("set(1," + std::to_string(r.id) + ")"), touched);
        m_player_request_stand(play, -5.0f, 0.0f, 0, 45);
        frame();
    }
}

TEST_F(PlayerTools, CaughtTalksAfterFiftyAndShowsAtTheEnd) {
    Actor bug{};
    p->net_target = &bug;
    p->net_target_kind = 0;
    p->net_target_id = 5;
    fakes_tool.completes[1][5] = 1;
    start_in(45);
    int first_request = -1;
    for (int i = 1; i <= 60 && first_request < 0; ++i) {
        frame();
        if (fakes.log.count("demo_queue_request(9)") > 0) first_request = i;
    }
    // The timer counts one per frame from the setup's frame and reaches 50 on frame 49 after it.
    EXPECT_EQ(first_request, 49);
    EXPECT_EQ(p->action, 45);
    fakes.demo_running = 1;
    EXPECT_EQ(run_until_change(), 47);
    EXPECT_EQ(act_get<int32_t>(p->action_work, 12), 1); // the record-complete flag reached 47
}

TEST_F(PlayerTools, ReadyNetSwingsWhenTheButtonIsReleasedAndDropsWithTheTool) {
    play->state.pads[0].now.buttons = 0;
    start_in(42);
    EXPECT_EQ(run_until_change(3), 44);
    EXPECT_EQ(p->request_priority, 22);
    // Out of a dash: without a net shown it stands again at once.
    shell->tool_kind = 255;
    start_in(41);
    EXPECT_EQ(run_until_change(3), 7);
    shell->tool_kind = 9;
    // The dust puffs come in two frames of four, while the timer's whole part is even.
    m_player_request_action(play, 41, 45);
    fakes.log.clear();
    frame(); // setup and the first frame: timer 0.5
    for (int i = 0; i < 3; ++i) m_player_action_main_table[41](p, play);
    // Timers 0.5, 1.0, 1.5, 2.0: whole parts 0, 1, 1, 2 puff at 0.5 and 2.0.
    EXPECT_EQ(fakes.log.count("effect_make(55)"), 2);
}

TEST_F(PlayerTools, HoldingTheButtonReadiesTheNetAndReleasingItSwings) {
    play->state.pads[0].now.buttons = 0x8000;
    m_player_request_stand(play, -5.0f, 0.0f, 0, 45);
    frame();
    ASSERT_EQ(p->action, 7);
    EXPECT_EQ(run_until_change(3), 42);
    // Pushing the stick walks with the net ready; letting it go brakes and readies again.
    play->stick.strength = 1.0f;
    EXPECT_EQ(run_until_change(3), 43);
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(p->action, 43);
    // The full stick's net walk stays at 1.8 (less while still turning), never the run speeds.
    EXPECT_GT(p->actor.speed, 1.5f);
    EXPECT_LE(p->actor.speed, 1.8f);
    play->stick.strength = 0.0f;
    EXPECT_EQ(run_until_change(20), 42);
    EXPECT_FLOAT_EQ(p->actor.speed, 0.0f);
    play->state.pads[0].now.buttons = 0;
    EXPECT_EQ(run_until_change(3), 44);
}

// ---- Rod ---------------------------------------------------------------------------------------

TEST_F(PlayerTools, RodProbesFivePointsAheadForWaterBelowSixty) {
    // The player at (220, 0, 100) facing +z: the point is (220, 200); the probes fall in unit
    // (5, 5) (the centre and the two far ones) and unit (5, 4) (the two near ones).
    struct Row {
        const char* name;
        uint32_t far_attribute, near_attribute;
        int far_height; // the flat height byte (10 units each); water stands 20 above
        bool cast;
    } rows[] = {
        {"open water", 12, 12, 0, true},    {"one near probe dry", 12, 0, 0, false},
        {"surface at 50", 12, 12, 3, true}, {"surface at 60", 12, 12, 4, false},
        {"sea water", 24, 24, 0, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        field->flat(5, 5, r.far_attribute, r.far_height);
        field->flat(5, 4, r.near_attribute, 0);
        Vec3f point{};
        EXPECT_EQ(m_player_rod_cast_point(p, &point), r.cast);
        if (r.cast) {
            EXPECT_NEAR(point.x, 220.0f, 1e-3);
            EXPECT_NEAR(point.z, 200.0f, 1e-3);
        }
    }
}

TEST_F(PlayerTools, ReadyRodProbesFromFrameTenAndCastsOrSwingsDry) {
    shell->tool_kind = 51;
    field->flat(5, 5, 12, 0);
    field->flat(5, 4, 12, 0);
    start_in(49);
    float last = 0.0f;
    while (p->action == 49) {
        last = p->anime_main.frame.current;
        frame();
    }
    EXPECT_EQ(p->action, 50);
    EXPECT_GE(last, 10.0f);
    EXPECT_LT(last, 10.5f + 0.01f);
    EXPECT_NEAR(act_get<Vec3f>(p->action_work, 0).z, 200.0f, 1e-3); // the landing point
    field->flat(5, 4, 0, 0);
    start_in(49);
    EXPECT_EQ(run_until_change(), 51);
}

std::vector<int32_t>* float_modes = nullptr;

TEST_F(PlayerTools, EachRodActionGivesTheFloatItsMode) {
    shell->tool_kind = 51;
    Actor float_actor{};
    p->float_actor = &float_actor;
    std::vector<int32_t> modes;
    float_modes = &modes;
    player_neighbours.float_set_mode = [](Actor*, int32_t mode) { float_modes->push_back(mode); };
    // The rod's held-item states: ready 2, cast 3, dry swing 4, the reel-ins and the lift 6, the
    // show 5; the wait leaves the mode to the float.
    const std::pair<int32_t, int32_t> rows[] = {{49, 2}, {50, 3}, {51, 4}, {53, 6}, {54, 6}, {55, 6}, {57, 5}};
    for (const auto& [action, mode] : rows) {
        modes.clear();
        start_in(action);
        ASSERT_FALSE(modes.empty()) << action;
        EXPECT_EQ(modes.back(), mode) << action;
    }
    modes.clear();
    start_in(52);
    EXPECT_TRUE(modes.empty());
    float_modes = nullptr;
    p->float_actor = nullptr;
}

TEST_F(PlayerTools, WaitTurnsFloatReportsIntoCommandsAndRequests) {
    shell->tool_kind = 51;
    Actor float_actor{};
    float_actor.world.pos = {220.0f, 0.0f, 200.0f};
    p->float_actor = &float_actor;
    struct Row {
        const char* name;
        int32_t report;
        bool event;
        int32_t sting; // 0 none, 1 a bee's sting, 2 an insect's bite asked during the wait
        std::vector<std::string> commands;
        int32_t next;
    } rows[] = {
        {"bite", 3, false, 0, {"command(3)"}, 52},
        {"bite in an event", 3, true, 0, {"command(8)"}, 52},
        {"hooked", 5, false, 0, {}, 54},
        {"empty", 6, false, 0, {}, 53},
        {"empty in an event", 6, true, 0, {"command(8)", "command(7)"}, 52},
        {"quiet", 0, false, 0, {}, 52},
        {"quiet after a sting", 0, false, 1, {"command(8)"}, 52},
        {"quiet after a bite", 0, false, 2, {"command(8)"}, 52},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        fakes_tool.report = 0;
        start_in(52);
        // A sting or a bite asked during the wait is refused and only marks the wait.
        if (r.sting == 1) {
            EXPECT_EQ(m_player_request_stung(play, 25), 0);
        } else if (r.sting == 2) {
            EXPECT_EQ(m_player_request_hit_start(play, nullptr, 25), 0);
        }
        if (r.event) player_lib_event_flag_set();
        fakes_tool.calls.clear();
        fakes_tool.report = r.report;
        frame();
        EXPECT_EQ(fakes_tool.calls, r.commands);
        fakes_tool.report = 0;
        frame();
        EXPECT_EQ(p->action, r.next);
        player_lib_event_flag_clear();
    }
}

TEST_F(PlayerTools, LandingPocketsTheFishAndKindFortyTouchesNoRecord) {
    shell->tool_kind = 51;
    Actor float_actor{}, fish{};
    p->float_actor = &float_actor;
    fakes_tool.fish_actor = &fish;
    struct Row {
        int32_t kind;
        bool full;
        int32_t answer;
        int32_t next;
        const char* menu;
    } rows[] = {
        {12, false, -1, 57, ""},
        {40, false, -1, 57, ""},
        {12, true, 0, 57, "pocket_menu(2E10)"},
        {12, true, 1, 83, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.kind);
        fakes_tool.calls.clear();
        for (int slot = 0; slot < 15; ++slot) player_pocket_set(common_data.rt.player_record, slot, 0, 0);
        if (r.full) fill_pockets();
        fakes_tool.fish_kind = r.kind;
        choice_get_window()->chosen_answer = r.answer;
        fakes.demo_running = 0;
        m_player_request_fish_catch(play, 0x1234, 45);
        frame();
        ASSERT_EQ(p->action, 56);
        const bool record = r.kind < 40;
        EXPECT_EQ(called("completes(0," + std::to_string(r.kind) + ")"), record);
        EXPECT_EQ(called("set(0," + std::to_string(r.kind) + ")"), record);
        EXPECT_EQ(player_pocket_item(common_data.rt.player_record, 0), r.full ? 0x2100 : 0x2E10);
        // Nothing happens before the timer has counted 42.
        for (int i = 0; i < 40; ++i) frame();
        EXPECT_EQ(fakes.log.count("demo_queue_request(9)"), 0);
        EXPECT_EQ(run_until_change(), r.next);
        if (r.next == 57) {
            EXPECT_EQ(act_get<int16_t>(p->action_work, 4), 0x1234); // the facing handed on
            run_until_change();
            if (*r.menu) {
                EXPECT_TRUE(called(r.menu));
            } else {
                EXPECT_EQ(p->action, 7);
            }
        }
        fakes.log.clear();
        m_player_request_stand(play, -5.0f, 0.0f, 0, 45);
        frame();
    }
    fakes_tool.fish_actor = nullptr;
    p->float_actor = nullptr;
}

// The message window as the show and landing steps see it: waiting at a continue code.
class WaitingWindow {
public:
    WaitingWindow() : w_(message_window_record()), saved_(*w_) {
        text_.text[0] = 0x7F;
        text_.text[1] = 1; // a continue code at the cursor
        w_->text = &text_;
        w_->text_position = 0;
        w_->state = kMsgWaiting;
        w_->next_message = -1;
        message_services().mMsg_get_window = message_window_record;
    }
    ~WaitingWindow() { *w_ = saved_; }
    message_window* window() { return w_; }
    void stop_waiting() { w_->state = kMsgClosed; }

private:
    message_window* w_;
    message_window saved_;
    message_text text_{};
};

TEST_F(PlayerTools, CompletingTheNetRecordSwitchesToItsMessageAndPose) {
    WaitingWindow window;
    Actor bug{};
    p->net_target = &bug;
    p->net_target_kind = 0;
    p->net_target_id = 7;
    act_pose(p, play, 22, 0.0f, false); // the catch's animation, played to its end below
    p->anime_main.frame.current = p->anime_main.frame.end;
    fakes.demo_running = 1;
    ASSERT_EQ(m_player_request_net_show(play, 1, 45), 1);
    for (int i = 0; i < 4 && window.window()->next_message != 2639; ++i) frame();
    EXPECT_EQ(window.window()->next_message, 2639);
    EXPECT_EQ(window.window()->advance_locked, 0u);
    // While the window still waits nothing more happens; once it no longer waits: the net talk
    // pose 129 and the advance locked again.
    frame();
    EXPECT_NE(p->anime_main_index, 129);
    window.stop_waiting();
    frame();
    EXPECT_EQ(p->anime_main_index, 129);
    EXPECT_EQ(window.window()->advance_locked, 1u);
    frame();
    // Pocketed: the window holds at the continue code and the action waits for the talk's end.
    EXPECT_EQ(window.window()->hold_at_continue, 1u);
    frame();
    EXPECT_EQ(p->action, 47);
    fakes.demo_running = 0;
    EXPECT_EQ(run_until_change(5), 48);
}

TEST_F(PlayerTools, CompletingTheFishRecordSwitchesToItsMessageWithTheCatchEffect) {
    WaitingWindow window;
    shell->tool_kind = 51;
    Actor float_actor{}, fish{};
    p->float_actor = &float_actor;
    fakes_tool.fish_actor = &fish;
    fakes_tool.fish_kind = 34; // the kind that shows effect 112 in the hand
    fakes_tool.completes[0][34] = 1;
    fakes.demo_running = 1;
    m_player_request_fish_catch(play, 0, 45);
    frame();
    ASSERT_EQ(p->action, 56);
    int guard = 0;
    while (window.window()->next_message != 4938 && guard++ < 100) frame();
    EXPECT_EQ(window.window()->next_message, 4938);
    EXPECT_EQ(fakes.log.count("effect_make(112)"), 1);
    window.stop_waiting();
    frame();
    EXPECT_EQ(p->anime_main_index, 129);
    EXPECT_EQ(fakes.log.count("effect_kill(112)"), 1);
    // Pocketed: after the pose the window holds at the continue; the talk's end shows the fish.
    for (int i = 0; i < 60 && window.window()->hold_at_continue == 0; ++i) frame();
    EXPECT_EQ(window.window()->hold_at_continue, 1u);
    EXPECT_EQ(fakes.log.count("effect_make(112)"), 1); // not shown again with the record message
    fakes.demo_running = 0;
    EXPECT_EQ(run_until_change(5), 57);
}

} // namespace
