// The arrival directors: the move-in by train through all its steps and from a house (the house
// character placed at the house with its offsets), the player without the moving-in flag, the
// hand-over of the house (the player's event flags, the narrowed block edges and the shop's work
// in the errand), the closing song after both music players fall idle, the closing that ends the
// move-in, the train arrival director's steps and the director records set while they live, and
// the real player's door exit out of the empty house ending in the move-in's music pose.
#include "actor/control/ac_arrival_director.h"
#include "actor/structure/ac_train.h"
#include "game/common_block.h"
#include "game/m_bgm.h"
#include "game/m_collision_bg.h"
#include "game/m_demo.h"
#include "game/m_player_lib.h"
#include "game/m_errand.h"
#include "game/m_event.h"
#include "game/m_house.h"
#include "game/m_player.h"
#include "game/m_player_sound.h"
#include "game/m_post_office.h"
#include "game/m_train.h"
#include "game/play.h"
#include "game/player_records.h"
#include "support/game/structure_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

std::vector<std::string> g_arrival_requests;
std::vector<std::string> g_made;
int32_t g_make_answer = 1;
Actor g_house_character{};
Actor g_station_character{};

class ArrivalDirectors : public ::testing::Test {
protected:
    FakeNeighbours fakes;
    StructureWorld world{fakes, 5, 3};
    npc_service_table npc{};
    ArrivalDirector d{};

    void SetUp() override {
        town_with_players(2, false);
        world.start_controls(false);
        world.set_time(10);
        g_arrival_requests.clear();
        g_made.clear();
        g_make_answer = 1;
        PlayerServiceTable& t = world.player()->service_table;
        t.request_demo_wait = [](PlayState*, int32_t) {
            g_arrival_requests.push_back("79");
            return 1;
        };
        t.request_demo_walk = [](PlayState*, float x, float z, float ratio, int32_t, int32_t) {
            g_arrival_requests.push_back("75(" + std::to_string(int(x)) + "," + std::to_string(int(z)) + "," +
                                         std::to_string(int(ratio * 10)) + ")");
            return 1;
        };
        t.request_wait_timed = [](PlayState*, int32_t, float, int32_t) {
            g_arrival_requests.push_back("4");
            return 1;
        };
        t.request_talk = [](PlayState*, int32_t, void*, int32_t) {
            g_arrival_requests.push_back("74");
            return 1;
        };
        t.request_demo_go_and_talk = [](PlayState*, const Vec3f*, uint16_t, int32_t) {
            g_arrival_requests.push_back("78");
            return 1;
        };
        npc.make_npc = [](PlayState* play, uint16_t name, int32_t a, int32_t b, int32_t extra, int32_t c, int32_t third,
                          int32_t ux, int32_t uz) -> int32_t {
            g_made.push_back(std::to_string(name) + "," + std::to_string(a) + "," + std::to_string(b) + "," +
                             std::to_string(extra) + "," + std::to_string(c) + "," + std::to_string(third) + "," +
                             std::to_string(ux) + "," + std::to_string(uz));
            if (g_make_answer != 1) return g_make_answer;
            g_house_character = Actor{};
            g_house_character.name_id = name;
            g_house_character.world.pos = {1000.0f, 0.0f, 1000.0f};
            m_actor_link(&play->actors, &g_house_character, kPartVillagers);
            return 1;
        };
        service_table_pointers().npc = &npc;
        train_record = {};
    }
    void TearDown() override {
        for (Actor* a : {&g_house_character, &g_station_character})
            if (a->prev != nullptr || world.play()->actors.lists[kPartVillagers].head == a)
                m_actor_unlink(&world.play()->actors, a);
        service_table_pointers().npc = nullptr;
        service_table_pointers().director_12 = nullptr;
        train_record = {};
    }
    PlayState* play() { return world.play(); }
    void make(int16_t profile) {
        d = ArrivalDirector{};
        d.actor.profile_id = profile;
        d.actor.move = &arrival_director_move;
        if (profile == kMoveInDirectorProfile)
            move_in_director_ct(&d.actor, play());
        else
            train_arrival_director_ct(&d.actor, play());
    }
    void move() { arrival_director_move(&d.actor, play()); }
    // The train pulls in: the engine and the car made by the train control, the car in state s.
    TrainActor* car_in_state(int32_t s) {
        world.place_player(2000.0f, 800.0f);
        train_record.pos = {2300.0f, 180.0f, 740.0f};
        train_record.phase = static_cast<uint8_t>(s);
        train_spawn_pending = 1;
        train_place_actors(play());
        auto* car = reinterpret_cast<TrainActor*>(world.find(kTrainCarName));
        if (car != nullptr) car->s.action = s;
        return car;
    }
};

// Word 1 of the event flags: player 0's bits of groups A (2), B (6) and C (10).
constexpr uint32_t kGroupA = 1u << 2, kGroupB = 1u << 6, kGroupC = 1u << 10;
uint32_t player_groups() { return common_data.rt.events.flag_words[1] & (kGroupA | kGroupB | kGroupC); }

TEST_F(ArrivalDirectors, ThePlayerMovesInByTrain) {
    fakes.event_flag_b = 1;
    // A new player: moving in (A) and still to arrive (B), no errand yet.
    event_player_a_set();
    event_player_b_set();
    quest_clear_list_big(errand_delivery(0), 5);
    SceneActorEntry start{0, 100, 0, 100, 0, 0, 0, 0};
    play()->placement.player = &start;
    play()->event_record[0] = 5;
    make(kMoveInDirectorProfile);
    // The player starts on the platform.
    EXPECT_EQ(start.x, 1970);
    EXPECT_EQ(start.z, 760);
    ASSERT_NE(service_table_pointers().director_12, nullptr);
    EXPECT_EQ(service_table_pointers().director_12->actor, &d.actor);
    EXPECT_EQ(service_table_pointers().director_12->kind, 1);
    EXPECT_EQ(d.step, 0);
    move();
    EXPECT_EQ(train_record.request, 3);
    EXPECT_EQ(d.step, 1);
    // No car yet: the director waits, the player kept waiting.
    g_arrival_requests.clear();
    move();
    EXPECT_EQ(d.step, 1);
    EXPECT_EQ(g_arrival_requests, std::vector<std::string>{"79"});
    TrainActor* car = car_in_state(4);
    ASSERT_NE(car, nullptr);
    move();
    EXPECT_EQ(d.step, 2);
    EXPECT_EQ(d.train_car, &car->s.actor);
    EXPECT_EQ(car->ride_request[0], 1);
    move();
    EXPECT_EQ(d.step, 2);
    car->s.action = 5;
    g_station_character = Actor{};
    g_station_character.name_id = kStationCharacterId;
    m_actor_link(&play()->actors, &g_station_character, kPartVillagers);
    g_arrival_requests.clear();
    move();
    EXPECT_EQ(d.step, 3);
    EXPECT_EQ(d.station_character, &g_station_character);
    EXPECT_EQ(car->ride_request[0], 0);
    // Kept waiting by step 2, then asked to stand and talk where it is.
    EXPECT_EQ(g_arrival_requests, (std::vector<std::string>{"79", "78"}));
    // The station character's talk starts and ends.
    move();
    EXPECT_EQ(d.step, 3);
    fakes.demo_running_types.insert(8);
    move();
    EXPECT_EQ(d.talk_started, 1);
    fakes.demo_running_types.clear();
    g_arrival_requests.clear();
    move();
    EXPECT_EQ(d.step, 4);
    EXPECT_EQ(g_arrival_requests, std::vector<std::string>{"75(2220,840,25)"});
    // Walking down the platform, then on to z 970.
    world.place_player(2220.0f, 839.0f);
    move();
    EXPECT_EQ(d.step, 4);
    world.place_player(2220.0f, 840.0f);
    move();
    EXPECT_EQ(d.step, 5);
    world.place_player(2220.0f, 969.0f);
    move();
    EXPECT_EQ(d.step, 5);
    world.place_player(2220.0f, 970.0f);
    move();
    EXPECT_EQ(d.step, 6);
    EXPECT_EQ(d.next_step, 7);
    // The house character of the shop's level comes out of the station.
    move();
    EXPECT_EQ(d.step, 7);
    ASSERT_EQ(g_made.size(), 1u);
    EXPECT_EQ(g_made[0], std::to_string(move_in_house_character[0]) + ",255,-1,0,3,1,8,15");
    EXPECT_EQ(d.house_character, &g_house_character);
    EXPECT_FLOAT_EQ(g_house_character.world.pos.x, 1000.0f);
    d.arrived = 1;
    move();
    EXPECT_EQ(d.step, 8);
    EXPECT_EQ(d.arrived, 0);
    g_house_character.speed = 2.0f;
    move();
    EXPECT_EQ(d.step, 8);
    g_house_character.speed = 0.0f;
    EXPECT_EQ(m_collision_bg_inner_area(), 0);
    move();
    EXPECT_EQ(d.step, 10);
    EXPECT_EQ(common_data.rt.player.player_event_flag, 1);
    EXPECT_EQ(player_lib_demo_mode(), 1) << "the player's walks out of the area only signal";
    EXPECT_EQ(m_collision_bg_inner_area(), 1) << "flagged blocks keep 40 inside their edges";
    // The player picked house 1; the character reaches it.
    d.house_number = 1;
    d.arrived = 1;
    move();
    EXPECT_EQ(d.step, 11);
    EXPECT_EQ(d.music_state, 1);
    move();
    EXPECT_EQ(d.step, 11);
    // The character leaves: the hand-over.
    d.house_character = nullptr;
    move();
    EXPECT_EQ(d.step, 12);
    EXPECT_EQ(house_owner_player(1), 0);
    int32_t loan = 0;
    std::memcpy(&loan, ::player_record(0) + kPrLoan, sizeof loan);
    EXPECT_EQ(loan, kMoveInLoan);
    EXPECT_EQ(common_data.rt.player.player_event_flag, 0);
    EXPECT_EQ(player_lib_demo_mode(), 0);
    EXPECT_EQ(m_collision_bg_inner_area(), 0);
    EXPECT_EQ(player_groups(), kGroupA) << "moved in: group B cleared, the work (A) goes on";
    // The active errand waits as the shop's work: a delivery (kind 2, no villager slot) of type
    // 14 at step 0.
    const uint8_t* job = quest_find_active();
    ASSERT_EQ(job, errand_delivery(0));
    EXPECT_EQ(errand_state(job), kErrandDelivery);
    EXPECT_EQ(errand_type(job), 14);
    EXPECT_EQ(errand_step(job), 0);
    EXPECT_EQ(job[kDeliverySlotKind], 2 << 5 | 31);
    // The closing song waits for both music players to fall idle.
    move();
    EXPECT_EQ(d.music_state, 1);
    fakes.music_players_idle = 1;
    move();
    EXPECT_EQ(d.music_state, 2);
    // Done: the director goes; its record is withdrawn by the dt.
    EXPECT_EQ(common_data.rt.player.player_intro_stage, 0);
    d.done = 1;
    move();
    EXPECT_EQ(d.actor.move, nullptr);
    EXPECT_TRUE(errand_is_empty(errand_delivery(0)));
    EXPECT_EQ(player_groups(), kGroupC) << "the move-in is over: group A moved to C";
    EXPECT_EQ(common_data.rt.player.player_intro_stage, 1);
    EXPECT_EQ(play()->event_record[0], 0);
    move_in_director_dt(&d.actor, play());
    EXPECT_EQ(service_table_pointers().director_12, nullptr);
    play()->placement.player = nullptr;
}

TEST_F(ArrivalDirectors, FromAHouseTheCharacterWaitsAtThatHouse) {
    const struct {
        int house;
        bool owned;
        const char* made;
        float dx;
    } cases[] = {
        {0, false, ",255,-1,1,3,2,6,5", 10.0f},
        {1, true, ",255,-1,2,3,2,9,5", -10.0f},
        {3, false, ",255,-1,1,3,2,9,12", -10.0f},
    };
    fakes.event_flag_b = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.house);
        g_made.clear();
        if (c.owned) house_set_owner(house_record(c.house), 1);
        common_data.rt.last_field = static_cast<uint16_t>(0x6000 + c.house);
        make(kMoveInDirectorProfile);
        EXPECT_EQ(d.step, 6);
        EXPECT_EQ(d.from_house, 1);
        EXPECT_EQ(d.next_step, 10);
        g_make_answer = 0; // refused: retried next frame
        move();
        EXPECT_EQ(d.step, 6);
        g_make_answer = 1;
        move();
        EXPECT_EQ(d.step, 10);
        EXPECT_EQ(d.house_number, c.house);
        ASSERT_EQ(g_made.size(), 2u);
        EXPECT_EQ(g_made[1], std::to_string(move_in_house_character[0]) + c.made);
        EXPECT_FLOAT_EQ(g_house_character.world.pos.x, 1000.0f + c.dx);
        EXPECT_FLOAT_EQ(g_house_character.world.pos.z, 1008.0f);
        m_actor_unlink(&play()->actors, &g_house_character);
        move_in_director_dt(&d.actor, play());
    }
}

// At the house the move-in song stops and a silence of 720 frames follows; the closing song,
// asked for once both players are idle, is heard when the silence has run out.
TEST_F(ArrivalDirectors, TheSilenceAtTheHouseEndsAndTheClosingSongIsHeard) {
    fakes.event_flag_b = 1;
    make(kMoveInDirectorProfile);
    bgm_boot();
    bgm_start_kind3(50, 360);
    bgm_list_step();
    ASSERT_EQ(bgm_current_song(), 50);
    d.house_character = &g_house_character; // still walking: the hand-over waits
    arrival_director_set_step(&d, play(), 11);
    bgm_list_step();
    EXPECT_EQ(bgm_current_song(), -1) << "the move-in song stopped, the silence leads";
    fakes.music_players_idle = 1;
    move();
    EXPECT_EQ(d.music_state, 2);
    for (int i = 1; i < 720; i++) bgm_list_step();
    EXPECT_EQ(bgm_current_song(), -1) << "720 frames of silence";
    bgm_list_step();
    EXPECT_EQ(bgm_current_song(), 51);
    d.house_character = nullptr;
    move_in_director_dt(&d.actor, play());
}

TEST_F(ArrivalDirectors, WithoutTheMovingInFlagOrIndoorsTheDirectorRests) {
    fakes.event_flag_b = 0;
    make(kMoveInDirectorProfile);
    EXPECT_EQ(d.step, 12);
    move_in_director_dt(&d.actor, play());
    fakes.event_flag_b = 1;
    common_data.rt.place_kind = 2;
    make(kMoveInDirectorProfile);
    EXPECT_EQ(d.step, 9);
    move();
    EXPECT_EQ(d.step, 9);
    move_in_director_dt(&d.actor, play());
    common_data.rt.place_kind = 0;
}

TEST_F(ArrivalDirectors, TheTrainArrivalEndsOnThePlatform) {
    SceneActorEntry start{0, 100, 0, 100, 0, 0, 0, 0};
    play()->placement.player = &start;
    make(kTrainArrivalDirectorProfile);
    EXPECT_EQ(start.x, 1970);
    EXPECT_EQ(start.z, 760);
    play()->placement.player = nullptr;
    ASSERT_NE(service_table_pointers().director_12, nullptr);
    EXPECT_EQ(service_table_pointers().director_12->kind, 2);
    move();
    TrainActor* car = car_in_state(5);
    ASSERT_NE(car, nullptr);
    g_station_character = Actor{};
    g_station_character.name_id = kStationCharacterId;
    m_actor_link(&play()->actors, &g_station_character, kPartVillagers);
    move(); // the car found
    move(); // in state 5: the station character found
    EXPECT_EQ(d.step, 3);
    fakes.demo_running_types.insert(8);
    move();
    fakes.demo_running_types.clear();
    move();
    EXPECT_EQ(d.step, 4);
    world.place_player(2220.0f, 840.0f);
    g_station_character.speed = 1.0f;
    move();
    EXPECT_NE(d.actor.move, nullptr); // the station character still walks
    g_station_character.speed = 0.0f;
    g_arrival_requests.clear();
    move();
    EXPECT_EQ(d.actor.move, nullptr);
    EXPECT_EQ(g_arrival_requests, std::vector<std::string>{"4"});
    train_arrival_director_dt(&d.actor, play());
    EXPECT_EQ(service_table_pointers().director_12, nullptr);
}

// The player arrives in the train: from the director's step 1 the car it found carries the player
// at its door (60 along, 20 up, 20 towards the platform) with the facing the ride began with,
// wherever the train takes the car; once the station character is found (step 3) the player is let
// off where the car stopped.
TEST_F(ArrivalDirectors, ThePlayerRidesTheCarIntoTheStation) {
    PlayerServiceTable real{};
    m_player_fill_service_table(&real);
    PlayerActor* player = world.player();
    player->service_table.set_place_override = real.set_place_override;
    player->service_table.forced_placement = real.forced_placement;
    g_make_answer = 0; // no conductor
    make(kTrainArrivalDirectorProfile);
    move();
    TrainActor* car = car_in_state(4);
    ASSERT_NE(car, nullptr);
    player->actor.world.pos = {1970.0f, 0.0f, 760.0f};
    player->actor.shape_angle.y = player->actor.world.angle.y = 0x1234;
    move(); // the car found: its ride flag set
    ASSERT_EQ(d.step, 2);
    for (float x : {2300.0f, 2260.0f, 2240.0f}) {
        SCOPED_TRACE(x);
        train_record.pos.x = x;
        world.frame();
        // The player's own frame puts it where the car asked.
        player->actor.shape_angle.y = 0;
        m_player_apply_place_override(player, play());
        const Vec3f& at = car->s.actor.world.pos;
        EXPECT_FLOAT_EQ(player->actor.world.pos.x, at.x + 60.0f);
        EXPECT_FLOAT_EQ(player->actor.world.pos.y, at.y + 20.0f);
        EXPECT_FLOAT_EQ(player->actor.world.pos.z, at.z + 20.0f);
        EXPECT_EQ(player->actor.shape_angle.y, 0x1234);
    }
    car->s.action = 5;
    g_station_character = Actor{};
    g_station_character.name_id = kStationCharacterId;
    g_station_character.move = [](Actor*, PlayState*) {};
    m_actor_link(&play()->actors, &g_station_character, kPartVillagers);
    move();
    ASSERT_EQ(d.step, 3);
    const Vec3f off = player->actor.world.pos;
    train_record.pos.x = 2100.0f;
    world.frame();
    m_player_apply_place_override(player, play());
    EXPECT_FLOAT_EQ(player->actor.world.pos.x, off.x);
    EXPECT_FLOAT_EQ(player->actor.world.pos.z, off.z);
    train_arrival_director_dt(&d.actor, play());
}

// Out of the empty house the move-in gives them, the player's door exit ends in the music pose: the
// move-in's song 73 and its line 6070, with the house character still waiting for the free player.
// Out of a house that has an owner, or off the train, the door exit ends in the plain stand.
TEST(MoveInDoorExit, OutOfTheEmptyHouseThePlayerStrikesTheMusicPose) {
    const struct {
        const char* name;
        uint16_t last_field;
        bool owned;
        int32_t action;
    } cases[] = {
        {"the empty house", 0x6001, false, 105},
        {"an owned house", 0x6001, true, 5},
        {"off the train", 0x0000, false, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeNeighbours fakes;
        PlayerAnimationSet anims{{57, 40}, {128, 20}};
        PlayerFieldRig rig;
        rig.start(fakes, anims, {2240.0f, 0.0f, 1500.0f});
        static std::vector<std::string> talks;
        talks.clear();
        struct Watch {
            Watch() {
                demo_talk_observer = [](const char* name, int32_t value) {
                    talks.push_back(std::string(name) + "(" + std::to_string(value) + ")");
                };
            }
            ~Watch() { demo_talk_observer = nullptr; }
        } watch;
        fakes.event_flag_b = 1;
        common_data.rt.place_kind = 0;
        common_data.rt.last_field = c.last_field;
        if (c.owned)
            house_set_owner(house_record(1), 0);
        else
            player_id_clear(house_record(1) + kHouseOwner);
        // The scene's move-in director, made before the player and gone with the scene.
        struct Director {
            ArrivalDirector d{};
            PlayState* play;
            explicit Director(PlayState* p) : play(p) {
                d.actor.profile_id = kMoveInDirectorProfile;
                move_in_director_ct(&d.actor, play);
            }
            ~Director() {
                move_in_director_dt(&d.actor, play);
                common_data.rt.player.player_special_state = 0;
                common_data.rt.last_field = 0;
            }
        } director(rig.play);
        // The scene starts with the player coming out through the door.
        m_player_request_exit_door(rig.play, 0, 0, 45);
        m_player_move(&rig.p->actor, rig.play);
        ASSERT_EQ(rig.p->action, 17);
        for (int i = 0; i < 80 && !rig.p->request_pending; ++i) m_player_move(&rig.p->actor, rig.play);
        EXPECT_EQ(rig.p->requested_action, c.action);
        if (c.action == 105) {
            m_player_move(&rig.p->actor, rig.play);
            ASSERT_EQ(rig.p->action, 105);
            EXPECT_EQ(m_player_exit_song(), 73);
            fakes.demo_start = nullptr;
            for (int i = 0; i < 120 && fakes.demo_start == nullptr; ++i) m_player_move(&rig.p->actor, rig.play);
            ASSERT_NE(fakes.demo_start, nullptr);
            fakes.demo_start(&rig.p->actor, rig.play);
            EXPECT_NE(std::find(talks.begin(), talks.end(), "demo_set_talk_message(6070)"), talks.end());
        }
    }
}

} // namespace
