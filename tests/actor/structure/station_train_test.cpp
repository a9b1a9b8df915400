// The station and the train: the travel conversation's check, picker and save steps with their
// messages, the station's service table and clock hands, the coupler slack, the engine's smoke,
// the car's door and platform, the train door's sounds, the window's sky, the engine and car
// that the train control makes and links, the engine running where the schedule takes it, and
// the conductor it makes and carries.
#include "structure_test_support.h"

#include "actor/structure/ac_station.h"
#include "actor/structure/ac_train.h"
#include "effect/ef_service.h"
#include "game/game_arena.h"
#include "game/m_collision_bg.h"
#include "game/m_field_info.h"
#include "game/m_light.h"
#include "game/m_start_data.h"
#include "game/m_message.h"
#include "game/m_train.h"
#include "game/play.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace orv::game_test;

struct PortScript {
    int32_t check = 0, save = 0, flag = -1, towns = 0, listed = 0, accept = 1, poll = 0, poll_index = -1;
    int opens = 0;
    std::vector<int32_t> selected;
    std::string saved_with;
};
PortScript g_port;

StationPort scripted_port() {
    StationPort p{};
    p.check = [](int32_t* flag) {
        *flag = g_port.flag;
        return g_port.check;
    };
    p.save_next_land = [](int32_t* flag) {
        g_port.saved_with = "next_land";
        *flag = g_port.flag;
        return g_port.save;
    };
    p.save_passport = [](int32_t* flag) {
        g_port.saved_with = "passport";
        *flag = g_port.flag;
        return g_port.save;
    };
    p.count_towns = [] { return g_port.towns; };
    p.listed_towns = [] { return g_port.listed; };
    p.select_destination = [](int32_t index) {
        g_port.selected.push_back(index);
        return g_port.accept;
    };
    p.stub_ok = [](int32_t) { return 0; };
    p.open_picker = [] {
        g_port.opens++;
        return 1;
    };
    p.poll_picker = [](int* index) {
        *index = g_port.poll_index;
        return g_port.poll;
    };
    return p;
}

std::vector<int32_t> g_effects;
effect_service_table g_effect_table{};

class StationTrain : public BuildingTest {
protected:
    ScriptedMessages msgs{fakes};
    StationPort saved_port = station_port();
    StationTalk talk{};

    // Five blocks wide: the platform unit (2180, 820) is in the fourth column.
    StationTrain() : BuildingTest(5) {}

    void SetUp() override {
        BuildingTest::SetUp();
        msgs.strings[1741] = "Harbour";
        msgs.strings[1742] = "Elsewhere";
        msgs.install();
        g_port = {};
        station_port() = scripted_port();
        g_effects.clear();
        g_effect_table.make = [](int32_t type, const Vec3f*, int32_t, int16_t, PlayState*, uint16_t, int16_t, int16_t) {
            g_effects.push_back(type);
            return 1;
        };
        service_table_pointers().effect_service = &g_effect_table;
        train_record = {};
    }
    void TearDown() override {
        station_port() = saved_port;
        service_table_pointers().effect_service = nullptr;
        train_record = {};
    }
    message_window* window() { return mMsg_get_window(); }
    void run(int32_t process) {
        station_set_talk_process(&talk, process);
        talk.talk_proc(&talk, world.play());
    }
    // The car at the platform: made through the table and left in `state`.
    TrainActor* make_car(int32_t state = 5) {
        auto* car = reinterpret_cast<TrainActor*>(make(kTrainCarName, 40, 18));
        if (car != nullptr) car->s.action = state;
        return car;
    }
};

TEST_F(StationTrain, TheCheckResultPicksTheMessageAndTheNextStep) {
    const struct {
        int32_t r;
        bool car;
        int32_t message, process, call_state;
    } cases[] = {
        {1, false, 2371 + 8, 4, 4},   {1, true, 2371 + 18, 5, 2},   {0, true, 2371 + 12, 5, 2},
        {2, false, 2371 + 10, 15, 0}, {9, false, 2401, 15, 0},      {17, false, 2371 + 9, 15, 0},
        {23, false, 2371 + 3, 15, 0}, {42, false, 2371 + 4, 15, 0}, {4, false, 2371 + 19, 10, 0},
        {5, false, 2371 + 11, 10, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.r);
        TrainActor* car = c.car ? make_car() : nullptr;
        train_record.request = 0;
        talk = {};
        g_port.check = c.r;
        mMsg_lock_advance(window());
        run(14);
        EXPECT_EQ(window()->next_message, c.message);
        EXPECT_EQ(talk.process, c.process);
        EXPECT_EQ(talk.check_result, c.r);
        EXPECT_EQ(window()->advance_locked, 0u);
        EXPECT_EQ(train_record.request, c.call_state);
        if (c.r == 4 || c.r == 5) EXPECT_EQ(talk.failure_kind, c.r);
        if (car != nullptr) {
            EXPECT_EQ(talk.train_car, &car->s.actor);
            m_actor_delete(&world.play()->actors, &car->s.actor, world.play());
        }
    }
    // 25: the check is still running; nothing changes.
    talk = {};
    g_port.check = 25;
    window()->next_message = -7;
    run(14);
    EXPECT_EQ(talk.process, 14);
    EXPECT_EQ(window()->next_message, -7);
}

TEST_F(StationTrain, TheTownWordsFollowTheTownFlag) {
    const auto word = [&](int slot) {
        return std::string(reinterpret_cast<const char*>(window()->insert_words[slot]), 16);
    };
    for (int32_t flag : {0, 1}) {
        g_port.check = 2;
        g_port.flag = flag;
        run(14);
        EXPECT_EQ(talk.town_flag, flag);
        const std::string other = flag == 0 ? "Elsewhere" : "Harbour", own = flag == 0 ? "Harbour" : "Elsewhere";
        EXPECT_EQ(word(3).substr(0, other.size()), other);
        EXPECT_EQ(word(5).substr(0, own.size()), own);
        EXPECT_EQ(word(4).substr(0, own.size()), own);
    }
    // Another flag leaves the words alone.
    g_port.flag = 2;
    talk.town_flag = 7;
    run(14);
    EXPECT_EQ(talk.town_flag, 7);
    EXPECT_EQ(word(3).substr(0, 7), "Harbour");
}

TEST_F(StationTrain, ThePickerOpensOnlyForSeveralTowns) {
    // No town, or exactly one: no picker; the one town is chosen at once.
    g_port.towns = 0;
    EXPECT_EQ(station_choose_destination(), 0);
    g_port.towns = 1;
    g_port.listed = 1;
    EXPECT_EQ(station_choose_destination(), 0);
    EXPECT_EQ(g_port.selected, std::vector<int32_t>{0});
    EXPECT_EQ(g_port.opens, 0);
    // Yes to travel with one town goes straight to the confirmation.
    message_waits_at_continue(2371, 0);
    run(0);
    EXPECT_EQ(talk.process, 1);
    // Several: the picker opens and the window waits locked.
    g_port.towns = g_port.listed = 3;
    message_waits_at_continue(2371, 0);
    run(0);
    EXPECT_EQ(g_port.opens, 1);
    EXPECT_EQ(talk.process, 16);
    EXPECT_NE(window()->advance_locked, 0u);
    // Still open: stay. Chosen and accepted: unlock, confirm.
    talk.talk_proc(&talk, world.play());
    EXPECT_EQ(talk.process, 16);
    g_port.poll = 1;
    g_port.poll_index = 2;
    talk.talk_proc(&talk, world.play());
    EXPECT_EQ(talk.process, 1);
    EXPECT_EQ(g_port.selected.back(), 2);
    EXPECT_EQ(window()->advance_locked, 0u);
    // Refused by the card, or cancelled: the conversation ends.
    for (int poll : {1, 2}) {
        g_port.poll = poll;
        g_port.accept = 0;
        mMsg_lock_advance(window());
        run(16);
        EXPECT_EQ(talk.process, 15) << poll;
        EXPECT_EQ(window()->advance_locked, 0u);
        EXPECT_NE(window()->hold_at_continue, 0u);
    }
    // No is the end.
    message_waits_at_continue(2371, 1);
    run(0);
    EXPECT_EQ(talk.process, 15);
}

TEST_F(StationTrain, APickerThatCannotOpenEndsTheConversation) {
    StationPort port = scripted_port();
    port.open_picker = nullptr;
    port.poll_picker = nullptr;
    station_port() = port;
    g_port.towns = g_port.listed = 2;
    testing::internal::CaptureStdout();
    EXPECT_EQ(station_choose_destination(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[PC] Station: town picker unavailable; ending conversation\n");
    run(16);
    EXPECT_EQ(talk.process, 15);
}

TEST_F(StationTrain, TheSaveSendsThePlayerOffOrExplainsWhyNot) {
    const struct {
        int32_t check_result, d;
        bool car;
        int32_t message, process, end_mode;
        const char* saved_with;
    } cases[] = {
        {1, 0, true, 2384, 8, 13, "next_land"},  {0, 0, false, 2404, 8, 10, "passport"},
        {1, 2, true, 2381, 9, 8, "next_land"},   {0, 17, false, 2380, 9, 8, "passport"},
        {1, 23, false, 2374, 9, 8, "next_land"}, {1, 4, false, 2390, 10, 8, "next_land"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.d);
        talk = {};
        talk.check_result = c.check_result;
        talk.current_song = 71;
        TrainActor* car = c.car ? make_car() : nullptr;
        talk.train_car = car != nullptr ? &car->s.actor : nullptr;
        train_record.request = 2;
        g_port.save = c.d;
        mMsg_lock_advance(window());
        run(6);
        EXPECT_EQ(g_port.saved_with, c.saved_with);
        EXPECT_EQ(window()->next_message, c.message);
        EXPECT_EQ(talk.process, c.process);
        EXPECT_EQ(talk.end_mode, c.end_mode);
        EXPECT_EQ(window()->advance_locked, 0u);
        if (c.d != 0) {
            EXPECT_EQ(talk.current_song, 0);
            // Without a car the train is no longer called.
            EXPECT_EQ(train_record.request, c.car ? 2 : 0);
        }
        if (car != nullptr) m_actor_delete(&world.play()->actors, &car->s.actor, world.play());
    }
    // 25: the save goes on.
    talk = {};
    g_port.save = 25;
    run(6);
    EXPECT_EQ(talk.process, 6);
}

TEST_F(StationTrain, TheStationPublishesItsServiceAndTurnsTheClockHands) {
    common_data.save.start_byte = 7; // model 1, colour 2
    StructureActor* s = make(kStationItem, 8, 8);
    ASSERT_NE(s, nullptr);
    ASSERT_NE(service_table_pointers().station_service, nullptr);
    EXPECT_EQ(s->work[0], 1);
    EXPECT_EQ(s->work[1], 49);
    EXPECT_FLOAT_EQ(s->actor.world.pos.x, s->actor.home.pos.x - 20.0f);
    EXPECT_EQ(service_table_pointers().station_service->set_talk_process(&talk, 3), 1);
    EXPECT_EQ(talk.talk_proc, station_talk_process_table[3]);
    world.frame();
    const uint16_t* unit = field_item_ptr_at_pos(&s->actor.home.pos);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(*unit, kStationMarker);
    game_clock().hour_hand = 0x2000;
    game_clock().minute_hand = 0x0100;
    for (int32_t joint : {1, 2, 3, 4}) {
        RotAngles r{0, 0, 0x10};
        station_clock_hands(world.play(), &s->anime, joint, nullptr, nullptr, s, &r, nullptr);
        const int16_t expected = joint == 2 ? 0x10 - 0x2000 : joint == 4 ? 0x10 - 0x0100 : 0x10;
        EXPECT_EQ(r.z, expected) << joint;
    }
    world.draw(&s->actor);
    EXPECT_TRUE(fakes.log.has("draw_shadow(1)"));
    m_actor_delete(&world.play()->actors, &s->actor, world.play());
    EXPECT_EQ(service_table_pointers().station_service, nullptr);
    common_data.save.start_byte = 0;
}

// A new town draws its station's look (0-14) once; the station stands as model look / 5 with
// palette 42 + look from then on.
TEST_F(StationTrain, ANewTownsStationTakesTheLookTheTownDrew) {
    ScriptedRandom random(5);
    ASSERT_EQ(start_data_start(nullptr, 0, 0), 1);
    const int32_t look = common_data.save.start_byte;
    ASSERT_GE(look, 5) << "the seed draws a look of the second or third model";
    ASSERT_LE(look, 14);
    StructureActor* s = make(kStationItem, 8, 8);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->work[0], look / 5);
    EXPECT_EQ(s->work[1], 42 + look);
    m_actor_delete(&world.play()->actors, &s->actor, world.play());
}

TEST_F(StationTrain, TheStationTakesTheLightsThatReachAPointHighAboveIt) {
    StructureActor* s = make(kStationItem, 8, 8);
    ASSERT_NE(s, nullptr);
    const Vec3f& at = s->actor.world.pos;
    // A lamp at the station itself does not reach 1,000 above it; one up there does.
    PointLight low{}, high{};
    light_init_point(&low, static_cast<int16_t>(at.x), static_cast<int16_t>(at.y), static_cast<int16_t>(at.z), 255, 200,
                     100, 300);
    light_init_point(&high, static_cast<int16_t>(at.x), static_cast<int16_t>(at.y + 1000.0f),
                     static_cast<int16_t>(at.z + 100.0f), 100, 200, 255, 300);
    LightNode*& list = world.play()->lights.list;
    LightNode* nodes[2] = {light_list_add(world.play(), &list, &low), light_list_add(world.play(), &list, &high)};
    world.draw(&s->actor);
    std::vector<uint32_t> counts;
    for (const GfxCommand& c : written_commands(graph_list(world.play()->state.graph, kListOpaque)))
        if (c.w0 == 0xDB020000u) counts.push_back(c.w1 / 24);
    EXPECT_EQ(counts, std::vector<uint32_t>{1});
    for (LightNode* n : nodes) light_list_remove(&list, n);
}

TEST(TrainSlack, TheCouplerPullsPushesOrEases) {
    const struct {
        float c, v, x, speed;
        float c_after, v_after;
    } cases[] = {
        // Behind the rear point (x - 125 = 5): pushed up to it.
        {0.0f, 0.0f, 130.0f, 1.0f, 5.0f, 1.8f},  // still: speed + 0.8
        {0.0f, 0.5f, 130.0f, 1.0f, 5.0f, 0.75f}, // slower: half-way to the speed
        {0.0f, 2.0f, 130.0f, 1.0f, 5.0f, 1.0f},  // faster: the speed
        // More than 2 ahead: pulled back to 2 ahead.
        {10.0f, 0.0f, 130.0f, 0.0f, 7.0f, -0.23f}, // the train stands: -0.23
        {10.0f, 0.0f, 130.0f, 1.5f, 7.0f, 1.5f},
        // In the slack: coasts on while the velocity eases toward 0.
        {6.0f, 0.01f, 130.0f, 1.0f, 6.005f, 0.0075f},
        {6.0f, -0.001f, 130.0f, 1.0f, 5.9995f, 0.0f},
    };
    for (const auto& k : cases) {
        float c = k.c, v = k.v;
        train_slack(&c, &v, k.x, k.speed);
        EXPECT_NEAR(c, k.c_after, 1e-5f) << k.c << " " << k.v << " " << k.speed;
        EXPECT_NEAR(v, k.v_after, 1e-5f) << k.c << " " << k.v << " " << k.speed;
    }
}

TEST(TrainWindow, TheSkyFollowsTheHourAndThePaletteTheDate) {
    const struct {
        int32_t seconds;
        float level;
    } sky[] = {{0, 100.0f}, {6 * 3600, 63.75f}, {12 * 3600, 255.0f}, {18 * 3600, 63.75f}, {21 * 3600, 25.0f}};
    for (const auto& k : sky) EXPECT_NEAR(train_window_sky_level(k.seconds), k.level, 1e-3f) << k.seconds;
    const struct {
        int32_t month, day, term;
    } terms[] = {{1, 1, 0}, {2, 3, 0}, {2, 4, 1}, {4, 8, 4}, {7, 23, 6}, {12, 11, 13}, {12, 31, 14}};
    for (const auto& k : terms) EXPECT_EQ(train_window_term_index(k.month, k.day), k.term) << k.month << "/" << k.day;
}

TEST_F(StationTrain, TheTrainControlMakesAndLinksEngineAndCarOnce) {
    world.place_player(1904.0f, 740.0f);
    train_record.pos = {1904.0f, 180.0f, 740.0f};
    train_record.phase = 3;
    train_spawn_pending = 1;
    train_place_actors(world.play());
    auto* engine = reinterpret_cast<TrainActor*>(world.find(kTrainEngineName));
    auto* car = reinterpret_cast<TrainActor*>(world.find(kTrainCarName));
    ASSERT_TRUE(engine != nullptr && car != nullptr);
    EXPECT_EQ(engine->partner, car);
    EXPECT_EQ(car->partner, engine);
    const int structures = world.count(kPartStructures);
    train_spawn_pending = 1;
    train_place_actors(world.play());
    EXPECT_EQ(world.count(kPartStructures), structures);
    EXPECT_EQ(engine->partner, car);
    // Far from the player the engine takes itself, the car and the conductor away.
    world.place_player(20.0f, 20.0f);
    world.frames(2);
    EXPECT_EQ(world.find(kTrainEngineName), nullptr);
    EXPECT_EQ(world.find(kTrainCarName), nullptr);
}

// The schedule moves the train along the track; every frame the engine takes the schedule's x and
// z as its own place, so its smoke (+36 x, +110 y) rises where the train is now.
TEST_F(StationTrain, TheEngineRunsWhereTheScheduleTakesTheTrain) {
    world.place_player(1904.0f, 740.0f);
    train_record.pos = {1904.0f, 180.0f, 740.0f};
    train_record.phase = 2;
    train_record.speed = 2.0f;
    train_spawn_pending = 1;
    train_place_actors(world.play());
    Actor* engine = world.find(kTrainEngineName);
    ASSERT_NE(engine, nullptr);
    static std::vector<Vec3f> smoke;
    smoke.clear();
    g_effect_table.make = [](int32_t type, const Vec3f* at, int32_t, int16_t, PlayState*, uint16_t, int16_t, int16_t) {
        if (type == 35) smoke.push_back(*at);
        return 1;
    };
    for (int frame = 0; frame < 30; frame++) {
        train_step(world.play());
        world.frame();
        ASSERT_EQ(world.find(kTrainEngineName), engine);
        EXPECT_FLOAT_EQ(engine->world.pos.x, train_record.pos.x) << frame;
        EXPECT_FLOAT_EQ(engine->world.pos.z, 740.0f) << frame;
    }
    EXPECT_GT(train_record.pos.x, 1904.0f + 20.0f); // the schedule did move the train
    ASSERT_FALSE(smoke.empty());
    EXPECT_FLOAT_EQ(smoke.back().x, engine->world.pos.x + 36.0f);
    EXPECT_GT(smoke.back().x, 1904.0f + 36.0f);
    EXPECT_FLOAT_EQ(smoke.back().z, 740.0f);
}

// The conductor (0xD067) is made once through the villager table (spawn byte 255, every other value
// -1), rides at (x - 40, y + 47, z + 20) of the engine every frame, and goes with the train.
TEST_F(StationTrain, TheEngineMakesItsConductorAndCarriesIt) {
    static std::vector<std::vector<int32_t>> asked;
    asked.clear();
    static const ActorProfile kConductor = {29,
                                            kPartVillagers,
                                            0,
                                            0,
                                            0,
                                            sizeof(NpcActorHead),
                                            [](Actor*, PlayState*) {},
                                            [](Actor*, PlayState*) {},
                                            [](Actor*, PlayState*) {},
                                            nullptr,
                                            nullptr};
    m_actor_register_profile(29, &kConductor);
    // A villager table that makes the conductor's actor (in the game arena) and keeps no models.
    npc_service_table npc{};
    npc.alloc_actor_slot = [](uint32_t size, const char*, int32_t) { return game_arena_alloc(size); };
    npc.free_actor_slot = [](void* storage, Actor*) { game_arena_free(storage); };
    npc.release_bank = [](ActorProfileSlot*, int32_t) {};
    npc.get_character_data = [](NpcCharacterData* out, uint16_t) { *out = {}; };
    npc.make_npc = [](PlayState* play, uint16_t name_id, int32_t spawn, int32_t a, int32_t b, int32_t bx, int32_t bz,
                      int32_t ux, int32_t uz) -> int32_t {
        asked.push_back({name_id, spawn, a, b, bx, bz, ux, uz});
        return m_actor_spawn(&play->actors, play, 29, 0, 0, 0, 0, 0, 0, 255, 255, -1, name_id, -1, 255, -1) != nullptr
                   ? 1
                   : 0;
    };
    npc_service_table* saved = service_table_pointers().npc;
    service_table_pointers().npc = &npc;
    world.place_player(1904.0f, 740.0f);
    train_record.pos = {1904.0f, 180.0f, 740.0f};
    train_record.phase = 3;
    train_spawn_pending = 1;
    train_place_actors(world.play());
    Actor* engine = world.find(kTrainEngineName);
    ASSERT_NE(engine, nullptr);
    world.frames(3);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], (std::vector<int32_t>{0xD067, 255, -1, -1, -1, -1, -1, -1}));
    Actor* conductor = world.find(0xD067, kPartVillagers);
    ASSERT_NE(conductor, nullptr);
    EXPECT_FLOAT_EQ(conductor->world.pos.x, engine->world.pos.x - 40.0f);
    EXPECT_FLOAT_EQ(conductor->world.pos.y, engine->world.pos.y + 47.0f);
    EXPECT_FLOAT_EQ(conductor->world.pos.z, engine->world.pos.z + 20.0f);
    // Far from the player the engine takes the conductor away with the train.
    world.place_player(20.0f, 20.0f);
    world.frames(2);
    EXPECT_EQ(world.find(kTrainEngineName), nullptr);
    EXPECT_EQ(world.find(0xD067, kPartVillagers), nullptr);
    EXPECT_EQ(asked.size(), 1u);
    service_table_pointers().npc = saved;
    m_actor_register_profile(29, nullptr);
}

TEST_F(StationTrain, TheEngineSmokesByItsSpeed) {
    world.place_player(1904.0f, 740.0f);
    train_record.pos = {1904.0f, 180.0f, 740.0f};
    train_record.phase = 3;
    train_spawn_pending = 1;
    train_place_actors(world.play());
    ASSERT_NE(world.find(kTrainEngineName), nullptr);
    const struct {
        float speed;
        int puffs;
    } cases[] = {{2.0f, 4}, {1.0f, 2}, {0.5f, 2}, {0.007f, 0}};
    for (const auto& c : cases) {
        train_record.speed = c.speed;
        auto* engine = reinterpret_cast<TrainActor*>(world.find(kTrainEngineName));
        engine->s.work[0] = 0;
        g_effects.clear();
        world.frames(24);
        EXPECT_EQ(std::count(g_effects.begin(), g_effects.end(), 35), c.puffs) << c.speed;
    }
    // No smoke during the title demo.
    train_record.speed = 2.0f;
    fakes.demo_play_no = 1;
    g_effects.clear();
    world.frames(24);
    EXPECT_EQ(std::count(g_effects.begin(), g_effects.end(), 35), 0);
    fakes.demo_play_no = 0;
}

TEST_F(StationTrain, TheCarOpensItsDoorAndMarksThePlatform) {
    const Vec3f platform{2180.0f, 0.0f, 820.0f};
    const auto ground = [&] { return *m_collision_bg_set_attr_at(&platform, 100) >> 26; };
    world.place_player(1904.0f, 740.0f);
    train_record.pos = {2300.0f, 180.0f, 740.0f};
    train_record.phase = 5;
    train_spawn_pending = 1;
    train_place_actors(world.play());
    auto* car = reinterpret_cast<TrainActor*>(world.find(kTrainCarName));
    ASSERT_NE(car, nullptr);
    // Made in state 5: the platform is marked 7 for the player to board.
    EXPECT_EQ(ground(), 7u);
    sounds();
    // Opening on the first frame (door flag 1): no sound, the animation at its end.
    car->s.light.value = 1.0f;
    train_car_set_state(car, 4);
    EXPECT_TRUE(sounds().empty());
    EXPECT_FLOAT_EQ(car->s.anime.frame.current, 24.0f);
    car->s.light.value = 0.0f;
    for (int32_t state : {4, 6}) {
        train_car_set_state(car, state);
        EXPECT_EQ(sounds(), std::vector<int>{43}) << state;
        EXPECT_FLOAT_EQ(car->s.anime.frame.current, 1.0f);
        EXPECT_FLOAT_EQ(car->s.anime.frame.speed, 0.5f);
    }
    EXPECT_EQ(ground(), 32u);
    // With the current player's group-1 event flag set the platform is left alone.
    m_collision_bg_set_attr_at(&platform, 0);
    fakes.event_flag_b = 1;
    train_car_set_state(car, 5);
    EXPECT_EQ(ground(), 0u);
    fakes.event_flag_b = 0;
    // The engine's state reaches the car on its next move (the engine copies it first).
    train_record.phase = 6;
    sounds();
    world.frames(2);
    EXPECT_EQ(car->s.action, 6);
    EXPECT_EQ(sounds(), std::vector<int>{43});
}

TEST_F(StationTrain, TheTrainDoorOpensOnRequestWithItsSounds) {
    Actor* a = m_actor_spawn(&world.play()->actors, world.play(), kTrainDoorProfile, 100.0f, 0.0f, 100.0f, 0, 0, 0, 0,
                             0, -1, kTrainDoorItem, 0, 0xFF, -1);
    ASSERT_NE(a, nullptr);
    auto* door = reinterpret_cast<TrainDoor*>(a);
    sounds();
    world.frames(5);
    EXPECT_TRUE(sounds().empty());
    door->open_request = 1;
    world.frame();
    EXPECT_EQ(door->open_request, 0);
    std::vector<int> heard;
    for (int n = 0; n < 120; n++) {
        world.frame();
        for (int s : sounds()) heard.push_back(s);
    }
    EXPECT_EQ(heard, (std::vector<int>{1042, 1043}));
    EXPECT_FLOAT_EQ(door->s.anime.frame.current, 1.0f);
    EXPECT_FLOAT_EQ(door->s.anime.frame.speed, 0.0f);
}

TEST_F(StationTrain, TheStationModelAndWindowPalettesAGameDataFileGivesAreTheOnesUsed) {
    // Station model 1 (town bytes 5-9) with a seven-joint skeleton; the window palette of the
    // term that ends on 22 July.
    GameDataFile file(R"(orvelan-game-data 1
record part GfxCommand 1
  0xDF000000 7 -
end
record joints SkeletonJoint 7
  @part 6 0 0 0 0   @part 0 0 0 0 0   @part 0 0 0 0 0   @part 0 0 0 0 0
  @part 0 0 0 0 0   @part 0 0 0 0 0   @part 0 0 0 0 0
end
record skeleton Skeleton 1
  7 7 @joints
end
record flags u8 8
  0 0 0 0 0 0 0 0
end
record still i16 24
  0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0
end
record animation KeyAnimation 1
  @flags - - @still 0 60
end
record station StructureModels 1
  @skeleton @skeleton   @animation @animation @animation @animation   - -   @part @part   -   - -
end
record window u16 1
  0x7C1F
end
table station_models 1 1
  @station
end
table train_window_palettes 5 1
  @window
end
)");
    ASSERT_TRUE(file.applied());
    common_data.save.start_byte = 7;
    StructureActor* s = make(kStationItem, 8, 8);
    ASSERT_NE(s, nullptr);
    ASSERT_NE(station_models[1], nullptr);
    EXPECT_EQ(s->anime.skeleton, station_models[1]->skeleton[0]);
    EXPECT_EQ(s->anime.skeleton->joint_count, 7);
    m_actor_delete(&world.play()->actors, &s->actor, world.play());
    common_data.save.start_byte = 0;

    // The window on 10 July draws with the palette of the term ending 22 July.
    world.set_time(12, 0, 0, 7, 10);
    TrainWindow window{};
    window.actor.draw = &train_window_draw;
    train_window_ct(&window.actor, world.play());
    world.draw(&window.actor);
    const std::vector<const void*> palettes = segment_addresses(graph_list(world.play()->state.graph, kListOpaque), 10);
    ASSERT_EQ(palettes.size(), 1u);
    EXPECT_EQ(*static_cast<const uint16_t*>(palettes[0]), 0x7C1F);
}

} // namespace

namespace {

using namespace orv::game_test;

// The window made by the actor manager in the ride scene (scene 15, where it starts at its first
// state), or null.
TrainWindow* make_window(StructureWorld& world, int32_t scene = 15) {
    PlayState* play = world.play();
    play->scene = scene;
    return reinterpret_cast<TrainWindow*>(m_actor_spawn(&play->actors, play, kTrainWindowProfile, 0.0f, 0.0f, 0.0f, 0,
                                                        0, 0, 0, 0, -1, kTrainWindowItem, 0, 255, -1));
}

// The tile a tile list's first command gives: its x (13 bits), y, width and height.
struct Tile {
    int32_t x, y, width, height;
};
Tile tile_of(const void* at) {
    const auto* c = static_cast<const GfxCommand*>(at);
    return {static_cast<int32_t>(c->w0 >> 11 & 0x1FFF), static_cast<int32_t>(c->w1 >> 11 & 0x1FFF),
            static_cast<int32_t>((c->w0 & 0x3FF) + 1), static_cast<int32_t>((c->w1 & 0x3FF) + 1)};
}

// The scroll counter starts at 500 and the window's move adds 5 a frame, scaled by the frame
// factor; the draw gives the counter to the scroll tile (128 x 32) of segment 8 in the
// translucent list.
TEST_F(StationTrain, TheWindowsMoveScrollsTheTileItsDrawGives) {
    TrainWindow* window = make_window(world);
    ASSERT_NE(window, nullptr);
    struct Step {
        double factor;
        int frames;
        int32_t x;
    } const steps[] = {{1.0, 0, 500}, {1.0, 1, 505}, {1.0, 10, 555}, {2.0, 3, 585}, {0.5, 2, 590}};
    for (const Step& s : steps) {
        world.set_frame_factor(s.factor);
        world.frames(s.frames);
        world.draw(&window->actor);
        const std::vector<const void*> tiles =
            segment_addresses(graph_list(world.play()->state.graph, kListTranslucent), 8);
        ASSERT_EQ(tiles.size(), 1u) << s.x;
        const Tile t = tile_of(tiles[0]);
        EXPECT_EQ(t.x, s.x);
        EXPECT_EQ(t.y, 0);
        EXPECT_EQ(t.width, 128);
        EXPECT_EQ(t.height, 32);
        EXPECT_TRUE(segment_addresses(graph_list(world.play()->state.graph, kListOpaque), 8).empty());
    }
    world.set_frame_factor(1.0);
}

// The layer tiles (segments 11 and 12, 64 x 32 and 64 x 8) in both lists follow the states the
// draw runs: in the ride scene from layer position 0 through the wait to the scroll-in, 15 a draw
// up to 1000; in scene 16 at 1000 from the first draw.
TEST_F(StationTrain, TheWindowsDrawRunsItsStatesAndGivesTheLayerTiles) {
    struct Case {
        int32_t scene;
        std::vector<int32_t> positions; // the layers' x over the first draws
    } const cases[] = {
        {15, {0, 0, 15, 30, 45}},
        {16, {1000, 1000, 1000}},
    };
    for (const Case& c : cases) {
        TrainWindow* window = make_window(world, c.scene);
        ASSERT_NE(window, nullptr);
        for (size_t d = 0; d < c.positions.size(); d++) {
            world.draw(&window->actor);
            for (GraphList l : {kListOpaque, kListTranslucent}) {
                const TwoEndArena* list = graph_list(world.play()->state.graph, l);
                for (uint32_t segment : {11u, 12u}) {
                    const std::vector<const void*> tiles = segment_addresses(list, segment);
                    ASSERT_EQ(tiles.size(), 1u) << c.scene << " draw " << d << " segment " << segment;
                    const Tile t = tile_of(tiles[0]);
                    EXPECT_EQ(t.x, c.positions[d]) << c.scene << " draw " << d << " segment " << segment;
                    EXPECT_EQ(t.width, 64);
                    EXPECT_EQ(t.height, segment == 11 ? 32 : 8);
                }
            }
        }
        m_actor_delete(&world.play()->actors, &window->actor, world.play());
    }
    // The scroll-in ends at 1000 and the layers stay there.
    TrainWindow* window = make_window(world);
    for (int d = 0; d < 80; d++) world.draw(&window->actor);
    EXPECT_EQ(tile_of(segment_addresses(graph_list(world.play()->state.graph, kListOpaque), 11)[0]).x, 1000);
    EXPECT_EQ(window->state, kWindowRunning);
}

// The view of a game data file: lists 3 and 4 in the opaque list at levels 43 and 127, lists 1,
// 2 and 5 in the translucent one at 127, the environment's ambient shifted by (-80, -70, -160) at
// 27, and the sun level; each in the scene's ambient light with the sky level as alpha. List 2
// comes after the scroll tile; the file's texture animation sets its segment (9) first.
TEST_F(StationTrain, TheWindowDrawsTheViewOfTheGameDataInItsColours) {
    GameDataFile file(R"(orvelan-game-data 1
record list1 GfxCommand 1
  0xDF000000 1 -
end
record list2 GfxCommand 1
  0xDF000000 2 -
end
record list3 GfxCommand 1
  0xDF000000 3 -
end
record list4 GfxCommand 1
  0xDF000000 4 -
end
record list5 GfxCommand 1
  0xDF000000 5 -
end
record scroll TexAnimScroll2 1
  1 2 32 32  3 4 16 16
end
record anim TexAnimEntry 1
  -2 1 @scroll
end
table train_window_models
  @list1 @list2 @list3 @list4 @list5 @anim
end
)");
    ASSERT_TRUE(file.applied());
    PlayState* play = world.play();
    // 06:00: the sky level (6:00 - 4:00) / 8 h x 255 = 63.75, the sun 160 x 2 h / 8 h = 40.
    world.set_time(6, 0, 0);
    TrainWindow* window = make_window(world, 16);
    ASSERT_NE(window, nullptr);
    world.frames(120);
    const uint8_t ambient[3] = {100, 90, 200};
    std::copy(std::begin(ambient), std::end(ambient), play->lights.ambient);
    const uint8_t environment[3] = {100, 200, 150};
    std::copy(std::begin(environment), std::end(environment), play->env.current.ambient);
    world.draw(&window->actor);

    struct Drawn {
        uint32_t mark;
        uint32_t level;
        uint32_t rgb;
        uint32_t alpha;
    };
    // Each marked list called with the last primitive colour before it.
    const auto drawn = [](const TwoEndArena* list) {
        std::vector<Drawn> out;
        uint32_t w0 = 0, w1 = 0;
        for (const GfxCommand& c : written_commands(list)) {
            if ((c.w0 & 0xFF000000u) == kGfxPrimColour) w0 = c.w0, w1 = c.w1;
            const auto* called = reinterpret_cast<const GfxCommand*>(c.ptr);
            if (c.w0 == kGfxCallList && called != nullptr && called->w1 != 0)
                out.push_back({called->w1, w0 & 0xFF, w1 >> 8, w1 & 0xFF});
        }
        return out;
    };
    const uint32_t lit = 100u << 16 | 90u << 8 | 200u;
    const uint32_t shifted = 20u << 16 | 130u << 8 | 0u;
    const std::vector<Drawn> opaque = drawn(graph_list(play->state.graph, kListOpaque));
    const std::vector<Drawn> translucent = drawn(graph_list(play->state.graph, kListTranslucent));
    struct Expect {
        const std::vector<Drawn>* in;
        size_t at;
        uint32_t mark, level, rgb;
    } const expected[] = {
        {&opaque, 0, 3, 43, lit},          {&opaque, 1, 4, 127, lit},     {&translucent, 0, 1, 127, lit},
        {&translucent, 1, 2, 27, shifted}, {&translucent, 2, 5, 40, lit},
    };
    ASSERT_EQ(opaque.size(), 2u);
    ASSERT_EQ(translucent.size(), 3u);
    for (const Expect& e : expected) {
        const Drawn& d = (*e.in)[e.at];
        EXPECT_EQ(d.mark, e.mark);
        EXPECT_NEAR(static_cast<double>(d.level), e.level, 1.0) << e.mark;
        EXPECT_EQ(d.rgb, e.rgb) << e.mark;
        EXPECT_NEAR(static_cast<double>(d.alpha), 63.0, 1.0) << e.mark;
    }
    // The scroll tile is given before list 2 is called; the animation's segment before the lists.
    const std::vector<GfxCommand> commands = written_commands(graph_list(play->state.graph, kListTranslucent));
    const auto position = [&](auto&& is) {
        return std::find_if(commands.begin(), commands.end(), is) - commands.begin();
    };
    const auto tile = position([](const GfxCommand& c) { return c.w0 == (kSegmentCommand | 8 * 4); });
    const auto list2 = position([](const GfxCommand& c) {
        const auto* called = reinterpret_cast<const GfxCommand*>(c.ptr);
        return c.w0 == kGfxCallList && called != nullptr && called->w1 == 2;
    });
    EXPECT_LT(tile, list2);
    for (GraphList l : {kListOpaque, kListTranslucent})
        EXPECT_EQ(segment_addresses(graph_list(play->state.graph, l), 9).size(), 1u) << l;
}

} // namespace
