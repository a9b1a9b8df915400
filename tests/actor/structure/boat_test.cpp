// The boat: its start by block row, the waypoints passed by z, the yaw rate and its steps, the
// speed while rowing, the roll settling back, the bob's floor, the water layer's alpha, a second
// boat, boarding and leaving through the player's actions with the director's stages, and whole
// trips with the real director and boatman.
#include "actor/special/ac_boatman.h"
#include "actor/control/ac_island_transfer.h"
#include "actor/special/special_think.h"
#include "actor/structure/ac_boat.h"
#include "game/common_block.h"
#include "game/game.h"
#include "game/m_island.h"
#include "game/m_clock.h"
#include "game/m_time.h"
#include "game/m_collision_bg.h"
#include "game/m_demo.h"
#include "game/m_message.h"
#include "game/svc_messages.h"
#include "game/m_player.h"
#include "game/m_player_lib.h"
#include "game/play.h"
#include "support/game/game_harness.h"
#include "support/game/structure_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

std::vector<std::string>* g_requests = nullptr;

// A boat built in place (not through the structure table) with a director record as its parent.
struct BoatRig {
    FakeNeighbours fakes;
    StructureWorld world{fakes, 7, 10};
    alignas(16) uint8_t storage[kStructureSlotBytes]{};
    island_transfer_actor director{};
    std::vector<std::string> requests;
    boat_actor* boat = reinterpret_cast<boat_actor*>(storage);

    explicit BoatRig(int8_t block_z = 6, Vec3f at = {3420.0f, 0.0f, 4260.0f}) {
        g_requests = &requests;
        PlayerServiceTable& t = world.player()->service_table;
        t.request_demo_walk = [](PlayState*, float x, float z, float ratio, int32_t value, int32_t) -> int32_t {
            g_requests->push_back("walk(" + std::to_string(int(x)) + "," + std::to_string(int(z)) + "," +
                                  std::to_string(ratio) + "," + std::to_string(value) + ")");
            return 1;
        };
        t.request_scene_move_a = [](PlayState*, const Vec3f* p, uint16_t angle, int32_t) -> int32_t {
            g_requests->push_back("board(" + std::to_string(int(p->x)) + "," + std::to_string(int(p->z)) + "," +
                                  std::to_string(angle) + ")");
            return 1;
        };
        t.request_scene_turn_a = [](PlayState*, const Vec3f* p, uint16_t angle, int32_t) -> int32_t {
            g_requests->push_back("leave(" + std::to_string(int(p->x)) + "," + std::to_string(int(p->y)) + "," +
                                  std::to_string(int(p->z)) + "," + std::to_string(angle) + ")");
            return 1;
        };
        t.request_wait_timed = [](PlayState*, int32_t next, float, int32_t) -> int32_t {
            g_requests->push_back("wait(" + std::to_string(next) + ")");
            return 1;
        };
        t.set_place_override = [](PlayState*, const Vec3f* p, const RotAngles* a, uint8_t mask) {
            g_requests->push_back("pose(" + std::to_string(int(p->x)) + "," + std::to_string(int(p->z)) + "," +
                                  std::to_string(uint16_t(a->y)) + "," + std::to_string(mask) + ")");
        };
        director.actor.profile_id = kIslandTransferProfile;
        director.boat = &boat->s.actor;
        Actor& a = boat->s.actor;
        a.profile_id = kBoatProfile;
        a.name_id = kBoatItem;
        a.block_z = block_z;
        a.world.pos = at;
        a.scale = {1.0f, 1.0f, 1.0f};
        a.move = &boat_move;
        m_actor_link(&play()->actors, &a, kPartStructures);
        boat_profile.construct(&a, play());
        a.parent = &director.actor;
    }
    ~BoatRig() {
        boat_profile.destroy(&boat->s.actor, play());
        m_actor_unlink(&play()->actors, &boat->s.actor);
        g_requests = nullptr;
    }
    PlayState* play() { return world.play(); }
    Actor& actor() { return boat->s.actor; }
    void move(int n = 1) {
        for (int i = 0; i < n; ++i) boat_move(&actor(), play());
    }
    void state(int32_t n) { boat_set_state(boat, play(), n); }
};

TEST(Boat, StartsByBlockRow) {
    struct Case {
        int8_t row;
        uint16_t facing;
        int32_t direction, first;
    };
    for (const Case& c : {Case{6, 0xE000, 0, 1}, Case{7, 0x6000, 1, 6}, Case{2, 0x6000, 1, 6}}) {
        SCOPED_TRACE(c.row);
        BoatRig rig(c.row);
        EXPECT_EQ(static_cast<uint16_t>(rig.actor().world.angle.y), c.facing);
        EXPECT_EQ(static_cast<uint16_t>(rig.actor().shape_angle.y), c.facing);
        EXPECT_EQ(rig.boat->direction, c.direction);
        EXPECT_EQ(rig.boat->roll_speed, 200);
        EXPECT_EQ(rig.boat->s.action, 0);
        EXPECT_FLOAT_EQ(rig.actor().home.pos.y, m_collision_bg_water_height(&rig.actor().home.pos) + 1.0f);
        rig.state(8);
        EXPECT_EQ(rig.boat->waypoint, c.first);
    }
}

TEST(Boat, WaypointsPassedByZAloneSeveralInAFrame) {
    struct Case {
        int8_t row;
        float z;
        int32_t from, to;
    };
    // Inward the waypoints of z above the boat's go by (6, 5, 4 and 3 at z 4500); outward those below.
    for (const Case& c :
         {Case{7, 4500.0f, 6, 2}, Case{7, 5310.0f, 6, 6}, Case{6, 5000.0f, 1, 5}, Case{6, 4200.0f, 1, 1}}) {
        SCOPED_TRACE(c.z);
        BoatRig rig(c.row, {3500.0f, 0.0f, c.z});
        rig.boat->waypoint = c.from;
        boat_steer(rig.boat);
        EXPECT_EQ(rig.boat->waypoint, c.to);
    }
}

TEST(Boat, YawRateStepsAndLimits) {
    struct Case {
        float rate;
        int32_t diff;
        float after;
    };
    const Case cases[] = {
        {0.0f, 200, 1.0f},    // near: step 2
        {0.0f, 1000, 7.0f},   // (14000 - 3584) / 768 + 2 = 15
        {0.0f, 3000, 8.0f},   // the step is at most 16
        {10.0f, -100, 2.0f},  // against the turn: step 16
        {-10.0f, 100, -2.0f}, // against the turn: step 16
        {36.0f, 5000, 38.0f}, // never above 38
        {-37.0f, -5000, -38.0f}, {5.0f, 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.diff);
        BoatRig rig;
        rig.boat->yaw_rate = c.rate;
        boat_yaw_rate_update(rig.boat, c.diff);
        EXPECT_FLOAT_EQ(rig.boat->yaw_rate, c.after);
    }
    // Steering at a waypoint far round never leaves -38..38.
    BoatRig rig(6, {3300.0f, 0.0f, 4200.0f});
    rig.state(8);
    for (int i = 0; i < 300; ++i) {
        rig.boat->waypoint = 4;
        boat_steer(rig.boat);
        EXPECT_LE(std::fabs(rig.boat->yaw_rate), 38.0f);
    }
}

TEST(Boat, SpeedWhileRowingAndOnTheLastLeg) {
    BoatRig rig(7, {3660.0f, 0.0f, 5340.0f});
    rig.state(1);
    EXPECT_FLOAT_EQ(rig.actor().speed, 0.0f);
    rig.state(8);
    rig.move(30);
    EXPECT_NEAR(rig.actor().speed, 0.30f, 1e-4f);
    rig.move(40);
    EXPECT_FLOAT_EQ(rig.actor().speed, 0.625f);
    // The last leg: down by 0.0017 a frame.
    rig.actor().world.pos = {3420.0f, rig.actor().world.pos.y, 4265.0f};
    rig.boat->waypoint = 0;
    rig.state(9);
    rig.actor().speed = 0.625f;
    rig.move();
    EXPECT_NEAR(rig.actor().speed, 0.625f - 0.0017f, 1e-6f);
    EXPECT_EQ(rig.director.stage, 4);
}

TEST(Boat, RollSettlesBackAtTwoStepsAFrame) {
    BoatRig rig;
    rig.state(1);
    rig.move(10);
    EXPECT_EQ(rig.boat->roll_speed, 200);
    rig.boat->roll_speed += 800;
    rig.move(399);
    EXPECT_EQ(rig.boat->roll_speed, 202);
    rig.move();
    EXPECT_EQ(rig.boat->roll_speed, 200);
    EXPECT_LE(std::abs(rig.actor().shape_angle.z), 1024);
}

TEST(Boat, NeverSinksMoreThan16BelowHome) {
    BoatRig rig;
    rig.state(1);
    rig.actor().velocity.y = -40.0f;
    rig.actor().max_fall = -40.0f;
    rig.move();
    EXPECT_FLOAT_EQ(rig.actor().world.pos.y, rig.actor().home.pos.y - 1.6f);
    // Below home the bob turns upward on the next frame.
    rig.move();
    EXPECT_FLOAT_EQ(rig.actor().max_fall, 0.1f);
    EXPECT_GE(rig.actor().world.pos.y, rig.actor().home.pos.y - 1.6f);
}

TEST(Boat, WaterAlphaBySpeed) {
    EXPECT_EQ(boat_water_alpha(0.0f), 0);
    EXPECT_EQ(boat_water_alpha(0.3125f), 75);
    EXPECT_EQ(boat_water_alpha(0.625f), 150);
    EXPECT_EQ(boat_water_alpha(0.9f), 150);
}

TEST(Boat, ASecondBoatDeletesItself) {
    BoatRig rig;
    alignas(16) uint8_t second_storage[kStructureSlotBytes]{};
    auto* second = reinterpret_cast<boat_actor*>(second_storage);
    second->s.actor.name_id = kBoatItem;
    second->s.actor.profile_id = kBoatProfile;
    second->s.actor.move = &boat_move;
    m_actor_link(&rig.play()->actors, &second->s.actor, kPartStructures);
    boat_profile.construct(&second->s.actor, rig.play());
    EXPECT_EQ(second->s.actor.move, nullptr);
    EXPECT_NE(rig.actor().move, nullptr);
    m_actor_unlink(&rig.play()->actors, &second->s.actor);
}

TEST(Boat, BoardingAndLeavingThroughThePlayersActions) {
    BoatRig rig(6, {3420.0f, 0.0f, 4260.0f});
    Actor* player = rig.world.player_actor();
    player->world.pos = {3400.0f, 0.0f, 4200.0f};
    rig.state(1);
    rig.director.step = 2;
    rig.world.place_player(3400.0f, 4200.0f);
    rig.move();
    ASSERT_EQ(rig.boat->s.action, 2);
    // Not yet walking over: the walk is asked for, to the point 56 units to the side.
    rig.fakes.player_action = 7;
    rig.move();
    ASSERT_EQ(rig.requests.size(), 1u);
    EXPECT_EQ(rig.requests[0].rfind("walk(", 0), 0u);
    rig.fakes.player_action = 75;
    rig.move();
    EXPECT_EQ(rig.boat->s.action, 3);
    player_lib_set_board_9(1);
    rig.move();
    EXPECT_EQ(rig.boat->s.action, 4);
    rig.fakes.player_action = 7;
    rig.move();
    EXPECT_EQ(rig.requests.back().rfind("board(", 0), 0u);
    // 0xE000 - 0x4000 = 0xA000.
    EXPECT_NE(rig.requests.back().find(",40960)"), std::string::npos);
    rig.fakes.player_action = 112;
    rig.move();
    rig.fakes.player_action = 113;
    rig.move();
    ASSERT_EQ(rig.boat->s.action, 6);
    EXPECT_EQ(rig.actor().child, player);
    EXPECT_FLOAT_EQ(rig.director.passenger_offset.x, player->world.pos.x - 3420.0f);
    EXPECT_GT(rig.boat->roll_speed, 900);
    // Carried: the player's pose follows the boat, facing away from its heading.
    rig.requests.clear();
    rig.move();
    ASSERT_FALSE(rig.requests.empty());
    EXPECT_EQ(rig.requests.back(), "pose(3400,4200," + std::to_string(uint16_t(0xE000 - 0x8000)) + ",46)");
    rig.fakes.player_action = 114;
    rig.move();
    EXPECT_EQ(rig.boat->s.action, 7);
    EXPECT_EQ(rig.director.stage, 2);
    rig.move(3);
    EXPECT_EQ(rig.boat->s.action, 7);
    rig.director.step = 4;
    rig.move();
    EXPECT_EQ(rig.boat->s.action, 8);
    // Docked: stage 5, then the director's step 12 lets the player off.
    rig.state(11);
    EXPECT_EQ(rig.director.stage, 5);
    rig.director.step = 12;
    rig.fakes.player_action = 7;
    rig.move();
    EXPECT_EQ(rig.boat->s.action, 12);
    EXPECT_EQ(rig.actor().child, nullptr);
    rig.move();
    EXPECT_EQ(rig.requests.back().rfind("leave(", 0), 0u);
    EXPECT_NE(rig.requests.back().find(",40,"), std::string::npos);
    rig.fakes.player_action = 116;
    const int32_t roll = rig.boat->roll_speed;
    rig.move();
    EXPECT_EQ(rig.boat->s.action, 13);
    EXPECT_GE(rig.boat->roll_speed, roll + 800 - 2);
    rig.fakes.player_action = 74;
    rig.move();
    EXPECT_EQ(rig.boat->s.action, 14);
    EXPECT_EQ(rig.director.stage, 7);
    EXPECT_EQ(rig.requests.back(), "wait(7)");
}

TEST(Boat, OutOfTheCurrentBlockEndsIt) {
    BoatRig rig;
    rig.state(14);
    rig.world.place_player(100.0f, 100.0f);
    rig.move();
    EXPECT_EQ(rig.boat->s.action, -1);
    EXPECT_EQ(rig.actor().move, nullptr);
}

// A whole trip with the real director, boat and boatman. The boatman is made in place, outside
// the villager framework this world lacks: each frame runs his ride step and think, his talks
// run as the demo manager would run them, and the player says yes to the trip question.
struct TripWorld {
    BoatRig rig;
    std::unique_ptr<boatman_actor> man = std::make_unique<boatman_actor>();
    IslandTransferCalls calls{};
    BoatmanCalls man_calls{};
    npc_service_table npc{};
    std::vector<int32_t> stages, talk_states;
    int world_switches[2] = {0, 0};
    bool started = false, talking = false;
    GameState* saved_state = nullptr;
    static TripWorld* active;

    Actor* boatman() { return &man->npc.head.actor; }

    // The player's side of the boatman's talk processes.
    void answer() {
        switch (man->talk_index) {
        case 2: message_waits_at_continue(12403, 0); break;
        case 8: message_waits_at_continue(12416, 0); break;
        case 3:
        case 4: demo_board_set(4, 9, 1); break;
        case 5: mMsg_get_window()->state = kMsgSuspended; break;
        case 7: mMsg_get_window()->state = kMsgWaiting; break;
        default: break;
        }
        // The talk runs until its process is over; the song talk until he is sent to state 11.
        const bool over = man->talk_index == 0 || (man->talk_index == 1 && man->after_talk_state == 11);
        rig.fakes.demo_running = over ? 0 : 1;
    }
    static void boatman_frame(Actor* self, PlayState* play) {
        TripWorld* w = active;
        if (!w->started) { // the director sets the parent once he is made
            w->started = true;
            boatman_think(self, play, 0);
            return;
        }
        boatman_ride_step(self, play);
        if (w->talking) {
            w->answer();
            if (boatman_talk_step(self)) w->talking = false;
            return;
        }
        boatman_think(self, play, 1);
        npc_actor* n = npc_of(self);
        if (n->talk_request == nullptr || n->talk_request == &special_no_talk) return;
        w->rig.fakes.demo_start = nullptr;
        n->talk_request(self, play);
        if (w->rig.fakes.demo_start == nullptr) return;
        w->rig.fakes.demo_start(self, play);
        w->talk_states.push_back(w->man->think_state);
        w->talking = true;
    }

    TripWorld(int8_t row, Vec3f pier, bool island) : rig(row, pier) {
        active = this;
        m_actor_register_profile(kIslandTransferProfile, &island_transfer_profile);
        npc.make_npc = [](PlayState* play, uint16_t name_id, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                          int32_t) -> int32_t {
            if (name_id != kBoatmanNameId) return 0;
            Actor* b = active->boatman();
            b->name_id = name_id;
            b->move = &TripWorld::boatman_frame;
            m_actor_link(&play->actors, b, kPartVillagers);
            return 1;
        };
        npc.main_move = [](Actor*, PlayState*) {};
        npc.set_animation = [](Actor* a, int32_t animation, int32_t) { npc_of(a)->animation = animation; };
        service_table_pointers().npc = &npc;
        man_calls = boatman_default_calls();
        man_calls.clear_player_counter = [] {};
        man_calls.note_resident_items = [] {};
        man_calls.island_keep = [](uint8_t*) {};
        man_calls.island_sync = [] {};
        man_calls.name_entry = [](PlayState*, uint8_t*) {};
        man_calls.activity_count = [](uint32_t) {};
        boatman_set_calls(&man_calls);
        // The real message window under the fakes' services: the talks' questions wait in it.
        message_services().mMsg_get_window = &message_window_record;
        saved_state = game_current_state;
        game_current_state = &rig.play()->state;
        demo_board_clear();
        calls = island_transfer_default_calls();
        calls.bgm_start_kind8 = [](int16_t) {};
        calls.bgm_stop_kind8 = [] {};
        calls.bgm_start_kind0 = [](int32_t, int16_t) {};
        calls.bgm_start_kind3 = [](int32_t, int16_t) {};
        calls.bgm_stop_kind3 = [](int32_t, int16_t) {};
        calls.current_message_no = [] {
            const DirectorRecord* r = service_table_pointers().director_35;
            return r != nullptr ? reinterpret_cast<island_transfer_actor*>(r->actor)->message : -1;
        };
        calls.set_next_message = [](int32_t) {};
        calls.message_quiet = [](int32_t) {};
        calls.sound_at = [](uint16_t, const Vec3f*) {};
        calls.world_switch = [](int32_t to_island) { active->world_switches[to_island]++; };
        calls.resident_remove = [] { return 1; };
        calls.resident_place = [] { return 1; };
        island_transfer_set_calls(&calls);
        // The boat was built before the director existed: its parent comes from the director.
        rig.actor().parent = nullptr;
        if (island) rig.world.field().kind_flags(5, row, kIslandBlockFlag);
        rig.world.place_player(pier.x - 20.0f, pier.z - 40.0f);
        player_lib_set_board_9(0);
    }
    ~TripWorld() {
        if (const DirectorRecord* r = service_table_pointers().director_35)
            m_actor_delete(&rig.play()->actors, r->actor, rig.play());
        m_actor_unlink(&rig.play()->actors, boatman());
        island_transfer_set_calls(nullptr);
        boatman_set_calls(nullptr);
        demo_board_clear();
        rig.fakes.demo_running = 0;
        game_current_state = saved_state;
        service_table_pointers().npc = nullptr;
        m_actor_register_profile(kIslandTransferProfile, nullptr);
        active = nullptr;
    }
    // The player's side: each boat state's awaited action, and the ride on the boat.
    void player_answers() {
        static const int32_t kAction[15] = {7, 7, 75, 75, 112, 113, 114, 114, 114, 114, 114, 114, 116, 74, 7};
        const int32_t st = rig.boat->s.action;
        if (st >= 0 && st < 15) rig.fakes.player_action = kAction[st];
        if (st == 3) player_lib_set_board_9(1);
        const DirectorRecord* r = service_table_pointers().director_35;
        if (rig.actor().child != nullptr && r != nullptr) {
            const Vec3f& o = reinterpret_cast<island_transfer_actor*>(r->actor)->passenger_offset;
            rig.world.place_player(rig.actor().world.pos.x + o.x, rig.actor().world.pos.z + o.z);
        }
    }
    // Frames until the boat reaches state 14 (at most a limit); the director's stages recorded.
    bool run(int limit) {
        for (int i = 0; i < limit; ++i) {
            player_answers();
            rig.world.frame();
            const DirectorRecord* r = service_table_pointers().director_35;
            if (r != nullptr) {
                const int32_t stage = reinterpret_cast<island_transfer_actor*>(r->actor)->stage;
                if (stages.empty() || stages.back() != stage) stages.push_back(stage);
            }
            if (rig.boat->s.action == 14) return true;
        }
        return false;
    }
};
TripWorld* TripWorld::active = nullptr;

TEST(BoatTrip, TownToIslandAndBack) {
    struct Case {
        const char* name;
        int8_t row;
        Vec3f pier;
        bool island;
        int to_island;
        Vec3f far_pier;
    };
    const Case cases[] = {{"to the island", 6, boat_waypoints[0], false, 1, boat_waypoints[7]},
                          {"to the town", 8, boat_waypoints[7], true, 0, boat_waypoints[0]}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TripWorld trip(c.row, c.pier, c.island);
        std::memset(common_data.save.island + kIslRecord18CA, 0, 8);
        const RtcDateTime today{0, 0, 12, 1, 0, 4, 2031};
        rtc_set_now(&today);
        clock_update();
        ASSERT_TRUE(trip.run(20000));
        // The first trip from the town dates the island (through the name entry).
        EXPECT_EQ(boatman_transfer_date(common_data.save.island).year, c.island ? 0 : 2031);
        EXPECT_EQ(trip.stages, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
        EXPECT_EQ(trip.world_switches[c.to_island], 1);
        EXPECT_EQ(trip.world_switches[1 - c.to_island], 0);
        // The boatman's talks: the question, aboard, the song and the approach.
        ASSERT_GE(trip.talk_states.size(), 4u);
        const std::vector<int32_t> talks(trip.talk_states.begin(), trip.talk_states.begin() + 4);
        EXPECT_EQ(talks, c.island ? (std::vector<int32_t>{2, 6, 9, 13}) : (std::vector<int32_t>{0, 5, 8, 12}));
        // He rides in the boat: his seat is 35 units from the boat's place.
        const Vec3f& m = trip.boatman()->world.pos;
        const Vec3f& bp = trip.rig.actor().world.pos;
        EXPECT_NEAR(std::hypot(m.x - bp.x, m.z - bp.z), std::hypot(8.0f, 34.0f), 1.0f);
        // Set down at the far pier: the boat docked on its last waypoint, the player beside it.
        EXPECT_NEAR(trip.rig.actor().world.pos.x, c.far_pier.x, 0.1f);
        EXPECT_NEAR(trip.rig.actor().world.pos.z, c.far_pier.z, 0.1f);
        const Vec3f& player = trip.rig.world.player_actor()->world.pos;
        EXPECT_LT(std::fabs(player.x - c.far_pier.x) + std::fabs(player.z - c.far_pier.z), 120.0f);
        EXPECT_EQ(trip.rig.actor().child, nullptr);
    }
}

} // namespace
