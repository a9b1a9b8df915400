// The boatman under a director record and a boat: the ride matrix from the boat's place, the
// message rule, the trip's states raising the director's stage, the first-trip name entry and
// the later trips, the trip questions' answers, the arrival counts and his turn to the player.
#include "actor/control/ac_island_transfer.h"
#include "actor/npc/ac_npc_ctrl.h"
#include "actor/special/ac_boatman.h"
#include "actor/structure/ac_boat.h"
#include "game/keyframe.h"
#include "static/gamemath/matrix.h"
#include "game/common_block.h"
#include "game/m_clock.h"
#include "game/m_demo.h"
#include "game/m_island.h"
#include "game/m_message.h"
#include "game/play.h"
#include "game/m_time.h"
#include "game/player_records.h"
#include "support/game/game_harness.h"
#include "support/game/shop_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

std::vector<std::string> g_calls_log;
// The demo manager's talk words as the start callbacks set them.
std::map<std::string, int32_t> g_talk;
std::vector<uint32_t> g_counts;
BoatmanCalls recording_calls() {
    BoatmanCalls c = boatman_default_calls();
    c.clear_player_counter = [] { g_calls_log.push_back("clear_counter"); };
    c.note_resident_items = [] { g_calls_log.push_back("note_items"); };
    c.island_keep = [](uint8_t*) { g_calls_log.push_back("keep"); };
    c.island_sync = [] { g_calls_log.push_back("sync"); };
    c.name_entry = [](PlayState*, uint8_t*) { g_calls_log.push_back("name_entry"); };
    c.activity_count = [](uint32_t mask) { g_counts.push_back(mask); };
    return c;
}

// The boatman made under a director record (not an actor of the scene) with a boat actor.
struct BoatmanRig : ShopFloorRig {
    island_transfer_actor d{};
    Actor boat{};
    BoatmanCalls calls = recording_calls();
    Actor* a = nullptr;
    boatman_actor* b = nullptr;

    explicit BoatmanRig(int32_t on_island = 0) {
        m_actor_register_profile(kBoatmanProfile, &boatman_profile);
        boatman_set_calls(&calls);
        g_calls_log.clear();
        g_counts.clear();
        d.on_island = on_island;
        d.boat = &boat;
        demo_board_clear();
        std::memset(common_data.save.island + kIslRecord18CA, 0, 8);
        g_talk.clear();
        demo_talk_observer = [](const char* name, int32_t value) { g_talk[name] = value; };
        for (int n : {12409, 12478}) msgs.messages[n] = "m" + std::to_string(n) + kMsgEnd;
        msgs.install();
    }
    ~BoatmanRig() {
        boatman_set_calls(nullptr);
        demo_board_clear();
        demo_talk_observer = nullptr;
    }
    bool make() {
        PlayState* p = world.play();
        a = m_actor_spawn(&p->actors, p, kBoatmanProfile, 100.0f, 0.0f, 100.0f, 0, 0, 0, 1, 1, -1, kBoatmanId, -1, 255,
                          -1);
        if (a == nullptr || a->move == nullptr) return false;
        a->parent = &d.actor;
        d.boatman = a;
        b = boatman_of(a);
        world.frame();
        return true;
    }
    void think() { reinterpret_cast<void (*)(Actor*, PlayState*, int32_t)>(b->npc.own_think)(a, world.play(), 1); }
    // The director at step n, then one think frame.
    void at_step(int32_t n) {
        d.step = n;
        think();
    }
    // The talk offered now started and run to its end.
    void talk() {
        fakes.demo_start = nullptr;
        b->npc.talk_request(a, world.play());
        ASSERT_NE(fakes.demo_start, nullptr);
        fakes.demo_start(a, world.play());
        fakes.demo_running = 0;
        b->npc.talk_end(a);
    }
    void talk_proc() { b->talk_proc(a, world.play()); }
    uint8_t* player() { return common_data.rt.player_record; }
};

TEST(Boatman, RideMatrixFromTheBoatsPlaceAndAngles) {
    struct Case {
        int16_t boat_y;
        Vec3f expected; // the seat (-8, 20, -34) turned by the boat's heading
    } cases[] = {{0, {-8.0f, 20.0f, -34.0f}}, {0x4000, {-34.0f, 20.0f, 8.0f}}, {-0x8000, {8.0f, 20.0f, 34.0f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.boat_y);
        BoatmanRig rig;
        ASSERT_TRUE(rig.make());
        rig.boat.world.pos = {500.0f, 10.0f, 700.0f};
        rig.boat.shape_angle = {0x100, c.boat_y, 0};
        rig.b->npc.record_move(rig.a, rig.world.play());
        EXPECT_NEAR(rig.a->world.pos.x, 500.0f + c.expected.x, 0.05f);
        EXPECT_NEAR(rig.a->world.pos.y, 10.0f + c.expected.y, 0.05f);
        EXPECT_NEAR(rig.a->world.pos.z, 700.0f + c.expected.z, 0.05f);
        EXPECT_EQ(rig.b->base_angle.x, 0x100);
        EXPECT_EQ(rig.b->base_angle.y, c.boat_y);
        const Matrix4f& m = boatman_ride_matrix();
        EXPECT_NEAR(m.m[3][0], rig.a->world.pos.x, 0.05f);
        EXPECT_NEAR(m.m[3][2], rig.a->world.pos.z, 0.05f);
    }
    // Without the boat, or without the director, the position is left alone.
    for (bool parent : {true, false}) {
        BoatmanRig rig;
        ASSERT_TRUE(rig.make());
        rig.d.boat = nullptr;
        if (!parent) rig.a->parent = nullptr;
        rig.a->world.pos = {123.0f, 4.0f, 56.0f};
        rig.b->npc.record_move(rig.a, rig.world.play());
        EXPECT_NEAR(rig.a->world.pos.x, 123.0f, 0.5f);
        EXPECT_NEAR(rig.a->world.pos.z, 56.0f, 0.5f);
    }
}

// The boat itself (not a stand-in) rowing under the rig's director record: it rocks and turns
// towards its first waypoint while the boatman rides it. His body is drawn under the ride matrix
// at his own size: its up axis leans by the boat's roll as the boat rocks, its front turns with
// the boat's heading plus his own, its axes are his scale long.
TEST(Boatman, HisBodyRocksAndTurnsWithTheBoat) {
    BoatmanRig rig;
    PlayState* play = rig.world.play();
    alignas(16) static uint8_t storage[kStructureSlotBytes];
    std::memset(storage, 0, sizeof storage);
    auto* boat = reinterpret_cast<boat_actor*>(storage);
    Actor& a = boat->s.actor;
    a.profile_id = kBoatProfile;
    a.name_id = kBoatItem;
    a.block_z = 6;
    a.world.pos = {900.0f, 0.0f, 900.0f};
    a.scale = {1.0f, 1.0f, 1.0f};
    a.flags = boat_profile.flags; // moved every frame by the actor manager
    a.move = &boat_move;
    m_actor_link(&play->actors, &a, kPartStructures);
    boat_profile.construct(&a, play);
    rig.d.actor.profile_id = kIslandTransferProfile;
    a.parent = &rig.d.actor;
    rig.d.boat = &a;
    ASSERT_TRUE(rig.make());
    boat_set_state(boat, play, 8);
    constexpr float kUnitsPerRadian = 65536.0f / 6.2831853f;
    int leaning = 0, turned = 0;
    for (int frame = 0; frame < 90; frame++) {
        rig.world.frame(); // the boat moves, then he rides it and is drawn
        const TwoEndArena* opaque = graph_list(play->state.graph, kListOpaque);
        const GfxCommand* root = nullptr;
        for (const GfxCommand* c = reinterpret_cast<const GfxCommand*>(opaque->base);
             c < reinterpret_cast<const GfxCommand*>(opaque->head) && root == nullptr; c++)
            if (c->w0 == kGfxLoadModelMatrix) root = c;
        ASSERT_NE(root, nullptr) << frame;
        Matrix4f m;
        mtx_fixed_to_float(reinterpret_cast<const Q64Mtx*>(root->ptr), &m);
        auto length = [&](int row) {
            return std::sqrt(m.m[row][0] * m.m[row][0] + m.m[row][1] * m.m[row][1] + m.m[row][2] * m.m[row][2]);
        };
        EXPECT_NEAR(length(0), rig.a->scale.x, 1e-4f) << frame;
        EXPECT_NEAR(length(1), rig.a->scale.y, 1e-4f) << frame;
        EXPECT_NEAR(length(2), rig.a->scale.z, 1e-4f) << frame;
        const float lean = std::atan2(std::hypot(m.m[1][0], m.m[1][2]), m.m[1][1]) * kUnitsPerRadian;
        const int16_t roll = a.shape_angle.z;
        // The drawn matrix is fixed point: at the body's scale one step of its fraction turns an
        // axis by some 18 angle units.
        EXPECT_NEAR(lean, std::abs(static_cast<float>(roll)), 54.0f) << frame;
        const auto front = static_cast<int16_t>(std::atan2(m.m[2][0], m.m[2][2]) * kUnitsPerRadian);
        const auto heading = static_cast<int16_t>(a.shape_angle.y + rig.a->shape_angle.y);
        EXPECT_LT(std::abs(static_cast<int16_t>(front - heading)), 200) << frame;
        EXPECT_NEAR(m.m[3][0], rig.a->world.pos.x, 0.5f) << frame;
        EXPECT_NEAR(m.m[3][2], rig.a->world.pos.z, 0.5f) << frame;
        if (std::abs(roll) > 200) leaning++;
        if (a.shape_angle.y != static_cast<int16_t>(0xE000)) turned++;
    }
    EXPECT_GT(leaning, 10) << "the boat rocked";
    EXPECT_GT(turned, 10) << "the boat turned";
    rig.d.boat = nullptr;
    boat_profile.destroy(&a, play);
    m_actor_unlink(&play->actors, &a);
}

// Sitting in the boat he casts no shadow of his own: the shadow drawer finds it off.
TEST(Boatman, NoShadowOfHisOwn) {
    BoatmanRig rig;
    ASSERT_TRUE(rig.make());
    EXPECT_EQ(rig.a->shadow_on & 1, 0);
}

TEST(Boatman, MessageRule) {
    struct Case {
        int32_t n, island, form, director, expected;
    } cases[] = {
        {12403, 0, 0, 0, 12403},     {12403, 0, 1, 0, 12613},     {12478, 1, 1, 0, 12688},
        {12433, 0, 0, 12435, 12435}, {12433, 0, 0, 12438, 12433}, // outside the five of the base
        {12433, 0, 1, 12643, 12643}, {12433, 0, 1, 12647, 12647}, {12433, 0, 1, 12648, 12643},
        {12438, 1, 0, 12442, 12442}, {12438, 1, 0, 12437, 12438}, {12438, 1, 1, 12650, 12650},
        {12433, 1, 1, 0, 12648}, // the song messages are never raised by 210
    };
    for (const Case& c : cases)
        EXPECT_EQ(boatman_message(c.n, c.island, c.form, c.director), c.expected) << c.n << " " << c.director;
}

TEST(Boatman, FirstStateAndProfile) {
    {
        BoatmanRig rig;
        ASSERT_TRUE(rig.make());
        EXPECT_EQ(rig.b->think_state, 0);
        EXPECT_EQ(rig.a->shape_angle.y, kBoatmanStartFacing);
        EXPECT_EQ(rig.a->talk_range, 60.0f);
        EXPECT_EQ(rig.a->collision.weight, 254);
        EXPECT_EQ(rig.b->npc.flags, 0x3A77u);
        EXPECT_EQ(rig.b->npc.animation, 124);
    }
    {
        BoatmanRig rig(1);
        ASSERT_TRUE(rig.make());
        EXPECT_EQ(rig.b->think_state, 2);
    }
    EXPECT_EQ(boatman_profile.id, 196);
    EXPECT_EQ(boatman_profile.name_id, static_cast<int16_t>(0xD072));
    // The director's make_npc of 0xD072 reaches this profile.
    EXPECT_EQ(npc_profile_of(kBoatmanId, nullptr), kBoatmanProfile);
}

// Town to island: the talk's answer 0 leads through the link step to the first-visit check;
// the states then follow the director's steps and raise stages 1, 3 and 6.
TEST(Boatman, TripStatesRaiseTheStages) {
    for (int32_t island : {0, 1}) {
        SCOPED_TRACE(island);
        BoatmanRig rig(island);
        ASSERT_TRUE(rig.make());
        boatman_set_state(rig.a, rig.world.play(), 3);
        EXPECT_EQ(rig.d.stage, 1);
        rig.at_step(2);
        EXPECT_EQ(rig.b->think_state, 3);
        rig.at_step(3);
        EXPECT_EQ(rig.b->think_state, island ? 6 : 5);
        EXPECT_EQ(g_calls_log, island ? std::vector<std::string>{} : std::vector<std::string>{"clear_counter"});
        EXPECT_EQ(rig.b->npc.voice[0], 0);
        rig.talk();
        EXPECT_EQ(rig.b->think_state, 7);
        EXPECT_EQ(rig.d.stage, 3);
        EXPECT_EQ(rig.b->npc.animation, 123);
        rig.at_step(6);
        EXPECT_EQ(rig.b->think_state, island ? 9 : 8);
        // The song talk: the director's song message, kept once it reaches step 10.
        rig.d.message = island ? 12440 : 12434;
        rig.fakes.demo_start = nullptr;
        rig.b->npc.talk_request(rig.a, rig.world.play());
        rig.fakes.demo_start(rig.a, rig.world.play());
        EXPECT_EQ(g_talk["demo_set_talk_message"], rig.d.message);
        rig.fakes.demo_running = 1;
        rig.d.step = 9;
        EXPECT_EQ(rig.b->npc.talk_end(rig.a), 0);
        rig.d.step = 10;
        EXPECT_EQ(rig.b->npc.talk_end(rig.a), 0);
        EXPECT_EQ(rig.b->npc.animation, 124);
        rig.fakes.demo_running = 0;
        EXPECT_EQ(rig.b->npc.talk_end(rig.a), 1);
        EXPECT_EQ(rig.b->think_state, 11);
        rig.at_step(11);
        EXPECT_EQ(rig.b->think_state, island ? 13 : 12);
        rig.talk();
        EXPECT_EQ(rig.b->think_state, 14);
        EXPECT_EQ(rig.d.stage, 6);
        rig.at_step(12);
        EXPECT_EQ(rig.b->think_state, 14);
        rig.at_step(13);
        EXPECT_EQ(rig.b->think_state, island ? 16 : 15);
        EXPECT_EQ(rig.b->npc.voice[0], 282);
        if (island) {
            EXPECT_EQ(rig.b->npc.animation, 125);
            EXPECT_EQ(g_calls_log.back(), "sync");
        }
    }
}

TEST(Boatman, ArrivalCountsByFortuneAndForm) {
    struct Case {
        uint8_t fortune, form;
        std::vector<uint32_t> masks;
    } cases[] = {
        {0, 0, {0x10000000}},
        {1, 0, {0x800000, 0x10000000}},
        {3, 1, {0x2000000, 0x20000000}},
        {5, 1, {0x8000000, 0x20000000}},
        {6, 2, {}},
    };
    for (const Case& c : cases) {
        BoatmanRig rig;
        uint8_t record[0x1200] = {};
        record[kPrFortune] = c.fortune;
        record[kPrSex] = c.form;
        boatman_arrival_counts(record);
        EXPECT_EQ(g_counts, c.masks) << int(c.fortune) << " " << int(c.form);
    }
}

// Today's date as the game clock's frame step takes it from the clock the game follows.
void set_today(uint16_t year, uint8_t month) {
    const RtcDateTime day{0, 0, 12, 1, 0, month, year};
    rtc_set_now(&day);
    clock_update();
}

TEST(Boatman, FirstTripNamesTheIslandLaterTripsDoNot) {
    BoatmanRig rig;
    ASSERT_TRUE(rig.make());
    // The trip question: answers other than 0 and 1 wait.
    boatman_set_talk_process(rig.b, 2);
    rig.window_waits(12403, 2);
    rig.talk_proc();
    EXPECT_EQ(rig.b->talk_index, 2);
    rig.window_waits(12403, 0);
    rig.talk_proc();
    EXPECT_EQ(rig.b->talk_index, 16);
    rig.talk_proc();
    EXPECT_EQ(rig.b->talk_index, 17);
    rig.talk_proc();
    EXPECT_EQ(rig.b->talk_index, 3);
    EXPECT_EQ(demo_board_get(4, 9), 1);
    // Year 0: the date set and the name entry.
    demo_record.running.type = 7; // the talk runs: its end mode is taken
    demo_record.params.end_mode = 0;
    set_today(2031, 4);
    rig.talk_proc();
    EXPECT_EQ(boatman_transfer_date(common_data.save.island).year, 2031);
    EXPECT_EQ(boatman_transfer_date(common_data.save.island).month, 4);
    EXPECT_EQ(rig.b->after_talk_state, 3);
    EXPECT_EQ(demo_record.params.end_mode, 1);
    EXPECT_EQ(mMsg_get_window()->text->message_no, 12409);
    EXPECT_EQ(rig.b->talk_index, 4);
    EXPECT_EQ(demo_board_get(4, 9), 0);
    demo_board_set(4, 9, 1);
    rig.talk_proc();
    EXPECT_EQ(rig.b->talk_index, 5);
    mMsg_get_window()->state = kMsgSuspended;
    rig.talk_proc();
    EXPECT_EQ(g_calls_log, std::vector<std::string>{"name_entry"});
    rig.world.play()->submenu.menu_open = 1;
    rig.talk_proc();
    EXPECT_EQ(rig.b->talk_index, 6);
    rig.world.play()->submenu.menu_open = 0;
    rig.talk_proc();
    EXPECT_EQ(g_calls_log.back(), "keep");
    EXPECT_EQ(rig.b->talk_index, 7);

    // A later trip: 12478 at once, the date kept.
    g_calls_log.clear();
    set_today(2032, 4);
    boatman_set_talk_process(rig.b, 3);
    rig.b->after_talk_state = 0;
    rig.talk_proc(); // no mark yet
    EXPECT_EQ(rig.b->after_talk_state, 0);
    demo_board_set(4, 9, 1);
    rig.talk_proc();
    EXPECT_EQ(mMsg_get_window()->text->message_no, 12478);
    EXPECT_EQ(boatman_transfer_date(common_data.save.island).year, 2031);
    EXPECT_EQ(g_calls_log, std::vector<std::string>{"keep"});
    EXPECT_EQ(rig.b->talk_index, 0);
    EXPECT_EQ(rig.b->after_talk_state, 3);
}

TEST(Boatman, ReturnQuestionOnTheIsland) {
    struct Case {
        int32_t answer;
        int32_t after, next_message;
        std::vector<std::string> log;
    } cases[] = {{0, 3, 12419, {"note_items"}}, {1, 2, 12417, {}}};
    for (const Case& c : cases) {
        BoatmanRig rig(1);
        ASSERT_TRUE(rig.make());
        boatman_set_talk_process(rig.b, 8);
        rig.window_waits(12416, 3);
        rig.talk_proc();
        EXPECT_EQ(rig.b->talk_index, 8);
        rig.window_waits(12416, c.answer);
        rig.talk_proc();
        EXPECT_EQ(rig.b->talk_index, 0);
        EXPECT_EQ(rig.b->after_talk_state, c.after);
        EXPECT_EQ(mMsg_get_window()->next_message, c.next_message);
        EXPECT_EQ(g_calls_log, c.log);
    }
}

TEST(Boatman, FirstMeetingGreetingThenTheQuestionAndForm1Messages) {
    BoatmanRig rig;
    ASSERT_TRUE(rig.make());
    first_meeting_service_table meet{};
    meet.seen = [](uint16_t) -> int32_t { return 0; };
    meet.message = [](uint16_t id, int32_t mark) -> int32_t { return id == kBoatmanId ? 9000 + mark : -1; };
    first_meeting_service_table* saved = service_table_pointers().first_meeting;
    service_table_pointers().first_meeting = &meet;
    rig.player()[kPrSex] = 1;
    rig.fakes.demo_start = nullptr;
    rig.b->npc.talk_request(rig.a, rig.world.play());
    rig.fakes.demo_start(rig.a, rig.world.play());
    EXPECT_EQ(g_talk["demo_set_talk_message"], 9001); // the greeting is not raised
    EXPECT_EQ(rig.b->talk_index, 0);
    EXPECT_EQ(rig.b->npc.talk_pose_mode, 0);
    meet.seen = [](uint16_t) -> int32_t { return 1; };
    rig.fakes.demo_start = nullptr;
    rig.b->npc.talk_request(rig.a, rig.world.play());
    rig.fakes.demo_start(rig.a, rig.world.play());
    EXPECT_EQ(g_talk["demo_set_talk_message"], 12403 + 210);
    EXPECT_EQ(rig.b->talk_index, 2);
    EXPECT_EQ(rig.b->npc.talk_pose_mode, 1);
    service_table_pointers().first_meeting = saved;
    rig.player()[kPrSex] = 0;
}

TEST(Boatman, TurnMeasuredAgainstTheBoatsHeading) {
    BoatmanRig rig;
    ASSERT_TRUE(rig.make());
    rig.b->base_angle.y = 0x4000;
    rig.a->shape_angle.y = 0x1234;
    struct Case {
        uint8_t mode;
        int16_t to_player, expected;
    } cases[] = {{0, 0x6000, 0x2000}, {0, 0x0000, -0x4000}, {1, 0x6000, 0x1234}, {2, 0x6000, 0x1234}};
    for (const Case& c : cases) {
        rig.b->npc.talk_pose_mode = c.mode;
        EXPECT_EQ(boatman_facing_turn(rig.b, c.to_player), c.expected) << int(c.mode);
    }
}

TEST(Boatman, DtClearsTheDirectorsPointer) {
    for (bool director_lives : {true, false}) {
        SCOPED_TRACE(director_lives);
        BoatmanRig rig;
        ASSERT_TRUE(rig.make());
        PlayState* p = rig.world.play();
        if (director_lives) m_actor_link(&p->actors, &rig.d.actor, kPartControllers);
        Actor* const was = rig.a;
        m_actor_delete(&p->actors, rig.a, p);
        // A director already gone is not written.
        EXPECT_EQ(rig.d.boatman, director_lives ? nullptr : was);
        if (director_lives) m_actor_unlink(&p->actors, &rig.d.actor);
    }
}

} // namespace
