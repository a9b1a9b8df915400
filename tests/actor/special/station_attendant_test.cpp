// The station attendant: his first row by the player's flags and number, the platform music
// stopped once beyond z 970, the countdown before he looks for the train, the side he leads the
// player to the car door from, the departure and his first talk with a player he has not met.
#include "actor/control/ac_arrival_director.h"
#include "actor/control/ac_first_meeting.h"
#include "actor/special/ac_station_attendant.h"
#include "actor/structure/ac_station.h"
#include "actor/structure/ac_train.h"
#include "game/common_block.h"
#include "game/m_bgm.h"
#include "game/m_clock.h"
#include "game/m_demo.h"
#include "game/m_player.h"
#include "game/m_scene.h"
#include "game/m_train.h"
#include "game/play.h"
#include "support/game/shop_harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

namespace {

using namespace orv::game_test;

struct AttendantRig : ShopFloorRig {
    StationAttendant* a = nullptr;
    Actor* actor = nullptr;

    bool make(float x = 2200.0f, float z = 860.0f) {
        place_player(x, z + 60.0f);
        actor = reinterpret_cast<Actor*>(spawn(kStationAttendantProfile, kStationAttendantId, x, z));
        a = actor != nullptr ? station_attendant_of(actor) : nullptr;
        return a != nullptr;
    }
    // One think step with his action over.
    void think() {
        a->npc.action_state = kNpcNone;
        reinterpret_cast<void (*)(Actor*, PlayState*, int32_t)>(a->npc.own_think)(actor, world.play(), 1);
    }
    void row(int32_t n) { station_attendant_set_row(actor, world.play(), n); }
};

TEST(StationAttendant, TheFirstRowFollowsThePlayer) {
    // In the title demo's playback (demo number above 0) he keeps his place.
    const struct {
        int flag_a, flag_b;
        uint8_t player;
        int demo;
        int row;
        float dx;
    } cases[] = {
        {0, 1, 0, 0, 0, 0.0f}, {1, 0, 0, 0, 5, 0.0f}, {0, 0, 0, 0, 8, 40.0f}, {0, 0, 4, 0, 9, 40.0f},
        {1, 1, 4, 0, 0, 0.0f}, {0, 0, 0, 2, 8, 0.0f}, {0, 0, 4, 1, 9, 0.0f},  {0, 0, 0, -1, 8, 40.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " demo " << c.demo);
        AttendantRig rig;
        rig.fakes.event_flag_a = c.flag_a;
        rig.fakes.event_flag_b = c.flag_b;
        rig.fakes.demo_play_no = c.demo;
        common_data.rt.player_no = c.player;
        ASSERT_TRUE(rig.make());
        EXPECT_EQ(rig.a->think.state, c.row);
        EXPECT_FLOAT_EQ(rig.actor->world.pos.x, 2200.0f + c.dx);
        common_data.rt.player_no = 0;
    }
}

TEST(StationAttendant, AVillagerBesideHimIsNotPairedWithHimForAChat) {
    AttendantRig rig;
    ASSERT_TRUE(rig.make(400.0f, 400.0f));
    npc_actor* v = rig.world.idle(430.0f, 400.0f);
    ASSERT_NE(v, nullptr);
    v->chat_cooldown = 0.0f;
    rig.world.frames(3);
    EXPECT_EQ(rig.a->npc.chat_partner, nullptr);
    EXPECT_NE(v->chat_partner, &rig.a->npc);
}

TEST(StationAttendant, PlatformMusicStopsOnceBeyond970) {
    for (int16_t song : {47, 72}) {
        SCOPED_TRACE(song);
        AttendantRig rig;
        ASSERT_TRUE(rig.make());
        rig.row(8);
        rig.a->talk.second_song = song;
        rig.place_player(2200.0f, 960.0f);
        rig.think();
        EXPECT_EQ(rig.a->talk.second_song, song);
        rig.place_player(2200.0f, 975.0f);
        bgm_list_clear();
        rig.think();
        EXPECT_EQ(rig.a->talk.second_song, 0);
        // The music comes back through a silent category-2 entry: cut fade 900, 300 frames, and
        // the start's usual place among its category (priority 255).
        const int32_t quiet = bgm_find(2, kBgmNoSong, 0, 0);
        ASSERT_GE(quiet, 0);
        EXPECT_EQ(bgm_entry_at(quiet)->cut_fade, 900);
        EXPECT_EQ(bgm_entry_at(quiet)->lifetime, 300);
        EXPECT_EQ(bgm_entry_at(quiet)->priority, 255);
        // Another song is left alone.
        rig.a->talk.second_song = 50;
        rig.think();
        EXPECT_EQ(rig.a->talk.second_song, 50);
    }
}

TEST(StationAttendant, HeCountsDownSixtyStepsBeforeLookingForTheTrain) {
    AttendantRig rig;
    ASSERT_TRUE(rig.make());
    rig.row(10);
    EXPECT_EQ(rig.a->countdown, 60);
    int steps = 0;
    while (rig.a->think.state == 10 && steps < 200) {
        rig.think();
        steps++;
    }
    EXPECT_EQ(steps, 60);
    // No train at the station: he keeps looking in row 11.
    EXPECT_EQ(rig.a->think.state, 11);
    EXPECT_EQ(rig.a->talk.train_car, nullptr);
}

TEST(StationAttendant, WhileWaitingForTheTrainTheStationMusicStartsWithItsArrivalSignal) {
    // Rows 11 (looking for the car, having called the train) and 12 (the car found, not yet
    // stopped) start station music 63 only in the frame of the train's arrival signal: the called
    // train gives it when it is set up, the scheduled one when it sets out at 14:14:50.
    for (int32_t r : {11, 12}) {
        SCOPED_TRACE(r);
        AttendantRig rig;
        ASSERT_TRUE(rig.make());
        const GameClock kept = game_clock();
        game_clock().now = rtc_at(2003, 12, 10, 14, 14, 40);
        train_day_step();
        rig.row(r);
        rig.a->talk.current_song = 0;
        rig.think();
        EXPECT_NE(rig.a->talk.current_song, 63) << "no signal yet";
        game_clock().now = rtc_at(2003, 12, 10, 14, 14, 50);
        train_step(rig.world.play());
        ASSERT_EQ(train_record.signal, 1) << "the train's arrival signal";
        rig.a->talk.train_car = nullptr;
        rig.think();
        EXPECT_EQ(rig.a->talk.current_song, 63);
        train_day_step();
        game_clock() = kept;
    }
}

TEST(StationAttendant, HeLeadsThePlayerFromTheSideThePlayerStandsOn) {
    for (int16_t angle : {-0x2000, 0x2000}) {
        SCOPED_TRACE(angle);
        AttendantRig rig;
        ASSERT_TRUE(rig.make());
        Actor car{};
        car.world.pos = {2000.0f, 0.0f, 740.0f};
        rig.a->talk.train_car = &car;
        rig.actor->angle_to_player = angle;
        rig.row(14);
        const float side = angle < 0 ? 40.0f : -40.0f;
        EXPECT_FLOAT_EQ(rig.a->side_offset, side);
        EXPECT_FLOAT_EQ(rig.a->door_x, rig.actor->home.pos.x + 40.0f + side);
        EXPECT_FLOAT_EQ(rig.a->door_z, 820.0f);
        rig.a->talk.train_car = nullptr;
    }
}

// A train called for a passenger waits at the platform with its hold set (hold and the wanted
// hold both 1). Once the player has boarded (row 20) the attendant clears the hold, and the next
// train step finds it differing from the wanted hold: the doors close and the train departs.
TEST(StationAttendant, OnceThePlayerBoardedTheHeldTrainDeparts) {
    AttendantRig rig;
    ASSERT_TRUE(rig.make());
    train_record = {};
    train_record.phase = 5;
    train_record.hold = train_record.hold_wanted = 1;
    train_record.standing = 1;
    train_record.day = game_clock().now.day;
    train_record.pos = {2167.0f, 180.0f, 740.0f};
    // Held, the train stays however long it waits.
    train_move(rig.world.play(), -1);
    ASSERT_EQ(train_record.phase, 5);
    rig.row(20);
    train_move(rig.world.play(), -1);
    EXPECT_EQ(train_record.phase, 6);
    EXPECT_EQ(train_record.standing, 0);
    EXPECT_EQ(train_record.timer, 84);
    EXPECT_EQ(train_record.hold, 1);
    train_record = {};
}

// Boarded (row 20), the player leaves with the train: the car carries the player's position (2
// along, 16 up, 20 towards the platform) wherever it goes; the facing stays the player's.
TEST(StationAttendant, TheBoardedPlayerLeavesWithTheCar) {
    AttendantRig rig;
    ASSERT_TRUE(rig.make());
    PlayState* play = rig.world.play();
    PlayerActor* p = rig.player();
    m_player_fill_service_table(&p->service_table);
    TrainActor car{};
    car.s.actor.profile_id = kTrainCarProfile;
    car.s.actor.world.pos = car.s.actor.home.pos = {2167.0f, 180.0f, 740.0f};
    train_car_ct(&car.s.actor, play);
    rig.a->talk.train_car = &car.s.actor;
    train_record = {};
    rig.row(20);
    p->actor.shape_angle.y = p->actor.world.angle.y = -0x8000;
    for (float x : {2167.0f, 2230.0f, 2400.0f}) {
        SCOPED_TRACE(x);
        car.s.actor.world.pos.x = x;
        train_car_move(&car.s.actor, play);
        m_player_apply_place_override(p, play);
        EXPECT_FLOAT_EQ(p->actor.world.pos.x, x + 2.0f);
        EXPECT_FLOAT_EQ(p->actor.world.pos.y, 196.0f);
        EXPECT_FLOAT_EQ(p->actor.world.pos.z, 760.0f);
        EXPECT_EQ(p->actor.shape_angle.y, -0x8000);
    }
    rig.a->talk.train_car = nullptr;
    train_car_dt(&car.s.actor, play);
    train_record = {};
}

TEST(StationAttendant, HeSendsThePlayerUpTheCarStepsUntilThePlayerIsOnThem) {
    AttendantRig rig;
    ASSERT_TRUE(rig.make());
    Actor car{};
    car.world.pos = {2000.0f, 4.0f, 740.0f};
    rig.a->talk.train_car = &car;
    rig.row(18);
    PlayerActor* p = rig.player();
    m_player_fill_service_table(&p->service_table);
    p->requested_action = 0;
    rig.think();
    // The car's steps: 40 beside his home, 20 above the car and 80 in front of it, facing -z.
    EXPECT_EQ(p->requested_action, 76);
    EXPECT_EQ(p->request_priority, 19);
    int16_t facing;
    std::memcpy(&facing, p->request_data.bytes, sizeof facing);
    EXPECT_EQ(facing, -32768);
    Vec3f point;
    std::memcpy(&point, p->request_data.bytes + 4, sizeof point);
    EXPECT_FLOAT_EQ(point.x, 2240.0f);
    EXPECT_FLOAT_EQ(point.y, 24.0f);
    EXPECT_FLOAT_EQ(point.z, 820.0f);
    EXPECT_EQ(rig.a->think.state, 18);
    // On the steps he lets the player board.
    p->action = 76;
    rig.think();
    EXPECT_EQ(rig.a->think.state, 19);
    rig.a->talk.train_car = nullptr;
}

TEST(StationAttendant, TheDepartureChangesTheScene) {
    {
        AttendantRig rig;
        ASSERT_TRUE(rig.make());
        scene_pending = {};
        common_data.rt.next_transition = 0xFF;
        rig.a->talk.travel = 1;
        rig.row(21);
        EXPECT_EQ(scene_pending.scene_plus_1, 49 + 1);
        EXPECT_EQ(scene_door_data.x, 120);
        EXPECT_EQ(scene_door_data.z, 340);
        // Leaving with wipe 5, the train scene fading in with wipe 3.
        EXPECT_EQ(scene_door_data.transition, 5);
        EXPECT_EQ(common_data.rt.next_transition, 3);
        common_data.rt.next_transition = 0xFF;
    }
    {
        AttendantRig rig;
        ASSERT_TRUE(rig.make());
        scene_pending = {};
        rig.a->talk.travel = 0;
        rig.row(21);
        EXPECT_EQ(scene_pending.scene_plus_1, 0);
        EXPECT_EQ(rig.world.play()->scene_word, 1285u);
    }
}

TEST(StationAttendant, TheFirstTalkWithAStrangerIsTheFirstMeeting) {
    AttendantRig rig;
    first_meeting_service_table first{};
    first.seen = [](uint16_t) { return 0; };
    first.message = [](uint16_t id, int32_t) { return id == kStationAttendantId ? 15285 : -1; };
    service_table_pointers().first_meeting = &first;
    common_data.save.last_growth = game_clock().now; // the day's town growth has run
    ASSERT_TRUE(rig.make());
    rig.row(8);
    rig.fakes.log.clear();
    rig.a->npc.talk_request(rig.actor, rig.world.play());
    ASSERT_NE(rig.fakes.demo_start, nullptr);
    static std::map<std::string, int32_t> words;
    words.clear();
    demo_talk_observer = [](const char* name, int32_t value) { words[name] = value; };
    rig.fakes.demo_start(rig.actor, rig.world.play());
    demo_talk_observer = nullptr;
    EXPECT_EQ(words["demo_set_talk_message"], 15285);
    EXPECT_EQ(words["demo_set_talk_camera"], 3);
    // Met already: the row's talk (2371) with the station's ask-travel process.
    first.seen = [](uint16_t) { return 1; };
    words.clear();
    demo_talk_observer = [](const char* name, int32_t value) { words[name] = value; };
    rig.fakes.demo_start(rig.actor, rig.world.play());
    demo_talk_observer = nullptr;
    EXPECT_EQ(words["demo_set_talk_message"], 2371);
    service_table_pointers().first_meeting = nullptr;
}

// The platform talk (row 8, talk 2) asks the station's travel question only once the day's town
// growth has run since the last 06:00; before, the attendant says 2373 and the talk has no
// process. The first meeting still comes first, and the other rows' talks keep theirs.
TEST(StationAttendant, BeforeTheDaysGrowthThePlatformTalkIsTheNotReadyLine) {
    struct Case {
        const char* name;
        int32_t row;
        RtcDateTime last_growth;
        int32_t message;
        bool process;
    };
    // 10:00 on Tuesday 6 May 2003.
    const RtcDateTime now{0, 0, 10, 6, 2, 5, 2003};
    const RtcDateTime none{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFFFF};
    const Case cases[] = {
        {"grown at 07:00 today", 8, {0, 0, 7, 6, 2, 5, 2003}, 2371, true},
        {"grown yesterday evening", 8, {0, 0, 20, 5, 1, 5, 2003}, 2373, false},
        {"never grown", 8, none, 2373, false},
        {"grown at 05:00 today, before 06:00", 8, {0, 0, 5, 6, 2, 5, 2003}, 2373, false},
        {"a visitor's row, not grown", 9, {0, 0, 20, 5, 1, 5, 2003}, 2396, true},
    };
    static StationTalk* installed;
    station_service_table station{};
    station.set_talk_process = [](StationTalk* talk, int32_t) -> int32_t {
        installed = talk;
        talk->talk_proc = [](StationTalk*, PlayState*) {};
        return 1;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AttendantRig rig;
        service_table_pointers().station_service = &station;
        set_game_now(now);
        common_data.save.last_growth = c.last_growth;
        ASSERT_TRUE(rig.make());
        rig.row(c.row);
        rig.a->npc.talk_request(rig.actor, rig.world.play());
        ASSERT_NE(rig.fakes.demo_start, nullptr);
        static std::map<std::string, int32_t> words;
        words.clear();
        installed = nullptr;
        rig.a->talk.talk_proc = nullptr;
        demo_talk_observer = [](const char* name, int32_t value) { words[name] = value; };
        rig.fakes.demo_start(rig.actor, rig.world.play());
        demo_talk_observer = nullptr;
        EXPECT_EQ(words["demo_set_talk_message"], c.message);
        EXPECT_EQ(words["demo_set_talk_camera"], 3);
        EXPECT_EQ(rig.a->talk.talk_proc != nullptr, c.process);
        EXPECT_EQ(installed != nullptr, c.process);
        service_table_pointers().station_service = nullptr;
    }
}

} // namespace

namespace {

// The first-meeting control and the station publish their own tables: a stranger's first talk is
// the first meeting with the station's process 15, which marks the attendant met, so the next
// talk on the platform is the row's travel question with the station's process 0.
TEST(StationAttendant, TheFirstMeetingAndTheStationsProcessesComeFromTheirOwnActors) {
    AttendantRig rig;
    PlayState* p = rig.world.play();
    m_actor_register_profile(kFirstMeetingProfile, &first_meeting_profile);
    m_actor_register_profile(kStationProfile, &station_profile);
    alignas(4) uint8_t met[16]{}; // the met flags' event slot (type 17, kind 0)
    rig.fakes.event_slots[{17, 0}] = met;
    Actor* meeting = m_actor_spawn(&p->actors, p, kFirstMeetingProfile, 0, 0, 0, 0, 0, 0, 255, 255, -1, 0, -1, 255, -1);
    Actor* station =
        m_actor_spawn(&p->actors, p, kStationProfile, 2200, 0, 700, 0, 0, 0, 255, 255, -1, kStationItem, -1, 255, -1);
    ASSERT_NE(meeting, nullptr);
    ASSERT_NE(station, nullptr);
    ASSERT_NE(service_table_pointers().first_meeting, nullptr);
    ASSERT_NE(service_table_pointers().station_service, nullptr);
    common_data.save.last_growth = game_clock().now; // the day's town growth has run
    ASSERT_TRUE(rig.make());
    rig.row(8);
    static std::map<std::string, int32_t> words;
    const struct {
        int32_t message;
        int32_t process;
    } talks[] = {{15285, 15}, {2371, 0}};
    for (const auto& t : talks) {
        SCOPED_TRACE(t.message);
        rig.a->npc.talk_request(rig.actor, p);
        ASSERT_NE(rig.fakes.demo_start, nullptr);
        words.clear();
        rig.a->talk.talk_proc = nullptr;
        demo_talk_observer = [](const char* name, int32_t value) { words[name] = value; };
        rig.fakes.demo_start(rig.actor, p);
        demo_talk_observer = nullptr;
        EXPECT_EQ(words["demo_set_talk_message"], t.message);
        EXPECT_EQ(rig.a->talk.talk_proc, station_talk_process_table[t.process]);
    }
    uint16_t player0 = 0;
    std::memcpy(&player0, met, sizeof player0);
    EXPECT_EQ(player0, 1); // player 0 has met him (bit 0)
    m_actor_delete(&p->actors, station, p);
    m_actor_delete(&p->actors, meeting, p);
    EXPECT_EQ(service_table_pointers().first_meeting, nullptr);
    EXPECT_EQ(service_table_pointers().station_service, nullptr);
}

} // namespace
