// Balloon presents by the clock's minute and their chance; the train's schedule, its run from the
// arrival to the departure, the called and player-arrival trains, the title demo's train and the
// placing of the engine and car.
#include "support/game/game_harness.h"

#include "actor/structure/structure_actor.h"
#include "game/game_arena.h"
#include "game/m_actor.h"
#include "game/module_entry_points.h"
#include "game/m_balloon.h"
#include "game/m_clock.h"
#include "game/m_town_eval.h"
#include "game/m_train.h"
#include "game/player_records.h"
#include "game/service_tables.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

void no_proc(Actor*, PlayState*) {}

class TownTimers : public ::testing::Test {
protected:
    void SetUp() override {
        reset_game_core();
        common_block_clear();
        game_arena_init(arena_.data(), static_cast<uint32_t>(arena_.size()));
        m_actor_profiles_clear();
        std::memset(actor_alloc_registry, 0, sizeof actor_alloc_registry);
        balloon_ =
            ActorProfile{kBalloonProfile, 4, 0, 0, 0, sizeof(Actor), no_proc, no_proc, no_proc, no_proc, no_proc};
        town_luck_a = 0;
        town_eval_update(); // an empty town: rank 0, whatever earlier tests evaluated
        set_time(14, 0, 0);
        train_day_step();
    }
    void TearDown() override {
        shell.remove_player();
        m_actor_delete_all(&shell.play()->actors, shell.play());
        m_actor_profiles_clear();
        game_arena_cleanup();
        service_table_pointers().structure = nullptr;
    }
    void set_time(int h, int m, int s, int day = 10) { game_clock().now = rtc_at(2003, 12, day, h, m, s); }
    void set_seconds(double t, int day = 10) {
        const int s = static_cast<int>(t);
        set_time(s / 3600, s / 60 % 60, s % 60, day);
    }
    // Play frames with the clock stepping 1/60 s from t until the phase is reached; the seconds
    // of the day at that frame, or -1.
    double run_until(double& t, int phase, int limit = 60 * 600) {
        for (int i = 0; i < limit; i++) {
            t += 1.0 / 60.0;
            set_seconds(t);
            train_step(shell.play());
            if (train_record.phase == phase) return t;
        }
        return -1;
    }
    FakeNeighbours fakes;
    PlayShell shell;
    ScriptedRandom rnd;
    ActorProfile balloon_{};
    std::vector<uint8_t> arena_ = std::vector<uint8_t>(1 << 20);
};

TEST_F(TownTimers, BalloonChecksOncePerFifthMinuteAndItsChanceMoves) {
    m_actor_register_profile(kBalloonProfile, &balloon_);
    balloon_init(shell.play());
    set_time(9, 3, 0);
    rnd.queue({0.5f, 0.0f}); // a miss, then the increment's draw
    balloon_step(shell.play());
    EXPECT_EQ(balloon_record.state, 1);
    EXPECT_EQ(balloon_record.last_minute, 3);
    EXPECT_FLOAT_EQ(balloon_record.chance, 0.05f + 0.025f);
    balloon_step(shell.play()); // the same minute: nothing drawn
    EXPECT_FLOAT_EQ(balloon_record.chance, 0.075f);
    set_time(9, 4, 0); // not a check minute
    balloon_step(shell.play());
    EXPECT_FLOAT_EQ(balloon_record.chance, 0.075f);

    // A chance of 1.2 always spawns and falls to -0.02.
    balloon_record.chance = 1.2f;
    set_time(9, 8, 0);
    rnd.queue({0.999f});
    balloon_step(shell.play());
    EXPECT_EQ(balloon_record.state, 2);
    EXPECT_NEAR(balloon_record.chance, -0.02f, 1e-6f);
    EXPECT_EQ(balloon_marker_flag, 1);
    EXPECT_NE(m_actor_find_profile(&shell.play()->actors, kBalloonProfile, 4), nullptr);
    set_time(9, 13, 0); // a balloon is out: no check
    balloon_step(shell.play());
    EXPECT_EQ(balloon_record.last_minute, 8);

    // The balloon ended near the player: the next check adds 0.25 before drawing.
    balloon_set_near_end();
    rnd.queue({0.9f, 0.0f});
    balloon_step(shell.play());
    EXPECT_NEAR(balloon_record.chance, -0.02f + 0.25f + 0.025f, 1e-6f);
}

TEST_F(TownTimers, BalloonMissIncrementFollowsLuckAndRank) {
    balloon_init(shell.play());
    struct Case {
        int16_t luck;
        float r2, added;
    } cases[] = {{-30, 0.0f, 0.01f}, {0, 0.0f, 0.025f}, {50, 1.0f, 0.075f}};
    for (const Case& c : cases) {
        town_luck_a = c.luck;
        balloon_record.chance = 0.0f;
        rnd.queue({0.5f, c.r2});
        balloon_try_chance(shell.play());
        EXPECT_NEAR(balloon_record.chance, c.added, 1e-6f) << c.luck;
    }
}

TEST_F(TownTimers, BalloonSkipsIndoorsUnderFlagBAndRetriesAFailedSpawn) {
    balloon_init(shell.play());
    set_time(9, 3, 0);
    fakes.event_flag_b = 1;
    balloon_step(shell.play());
    EXPECT_EQ(balloon_record.state, 0);
    EXPECT_EQ(balloon_record.last_minute, 0);
    fakes.event_flag_b = 0;
    // No profile 178: the spawn fails and is retried in every frame.
    balloon_record.chance = 2.0f;
    rnd.queue({0.0f});
    balloon_step(shell.play());
    EXPECT_EQ(balloon_record.state, 4);
    m_actor_register_profile(kBalloonProfile, &balloon_);
    balloon_step(shell.play());
    EXPECT_EQ(balloon_record.state, 2);
}

TEST_F(TownTimers, ScheduledTrainStartsAtFourteenFiftyWithTheSignal) {
    set_time(14, 14, 49);
    train_day_step();
    EXPECT_EQ(train_record.time, 14u * 3600 + 14 * 60 + 50);
    train_step(shell.play());
    EXPECT_EQ(train_record.phase, 0);
    EXPECT_FALSE(fakes.log.has("Vx_TrainSoundMode(1)"));
    set_time(14, 14, 50);
    train_step(shell.play());
    EXPECT_EQ(train_record.phase, 1);
    EXPECT_EQ(train_record.signal, 1);
    EXPECT_TRUE(fakes.log.has("Vx_TrainSoundMode(1)"));
    EXPECT_FLOAT_EQ(train_record.pos.x, 320.0f + 3.0f);
    EXPECT_FLOAT_EQ(train_record.pos.z, 740.0f);
    train_step(shell.play());
    EXPECT_EQ(train_record.signal, 0);

    // Not in a dark scene, nor in a recorded demo other than 1, nor without the player.
    train_day_step();
    for (int i = 0; i < 3; i++) {
        common_data.rt.lighting_kind = i == 0 ? 2 : 0;
        fakes.demo_play_no = i == 1 ? 2 : 0;
        if (i == 2) shell.remove_player();
        train_step(shell.play());
        EXPECT_EQ(train_record.phase, 0) << i;
    }
}

TEST_F(TownTimers, NextArrivalAfterTheLastTrainWrapsAtTheDayChange) {
    set_time(23, 20, 10, 10);
    EXPECT_EQ(train_next_arrival(), 87290u);
    train_record.time = 87290;
    train_record.day = 10;
    set_time(0, 0, 1, 11);
    train_step(shell.play());
    EXPECT_EQ(train_record.time, 890u);
    EXPECT_EQ(train_record.day, 11);
    EXPECT_EQ(train_record.phase, 0);
}

TEST_F(TownTimers, ScheduledTrainStopsAndLeavesAtTwentyPastUnlessHeld) {
    double t = 14 * 3600 + 14 * 60 + 49.99;
    set_seconds(t);
    train_day_step();
    ASSERT_GT(run_until(t, 4), 0);
    EXPECT_EQ(train_record.standing, 1);
    EXPECT_EQ(train_record.speed, 0.0f);
    EXPECT_TRUE(fakes.log.has("Vx_TrainSoundMode(2)"));
    EXPECT_GT(train_record.pos.x, 2165.0f);
    ASSERT_GT(run_until(t, 5), 0);
    EXPECT_EQ(train_record.time, 14u * 3600 + 20 * 60);
    const double leave = run_until(t, 6);
    EXPECT_EQ(static_cast<int>(leave), 14 * 3600 + 20 * 60);
    EXPECT_EQ(train_record.standing, 0);
    ASSERT_GT(run_until(t, 7), 0);
    EXPECT_TRUE(fakes.log.has("Vx_TrainSoundMode(3)"));
    ASSERT_GT(run_until(t, 8), 0);
    ASSERT_GT(run_until(t, 0), 0);
    EXPECT_TRUE(fakes.log.has("Vx_TrainSoundMode(4)"));
    EXPECT_EQ(train_record.time, 15u * 3600 + 14 * 60 + 50);

    // A passenger's hold keeps the next train standing past 15:20:00 until the hold is let go.
    t = 15 * 3600 + 14 * 60 + 49.99;
    ASSERT_GT(run_until(t, 5), 0);
    train_record.request = 2;
    train_step(shell.play());
    EXPECT_EQ(train_record.request, 0);
    EXPECT_EQ(train_record.hold, 1);
    t = 15 * 3600 + 25 * 60;
    EXPECT_LT(run_until(t, 6, 600), 0);
    train_record.hold = 0; // the attendant lets it go
    EXPECT_GT(run_until(t, 6, 2), 0);
    EXPECT_EQ(train_record.hold, 1); // back to the wanted value
}

TEST_F(TownTimers, PlayerArrivalDepartsTwentySecondsLater) {
    double t = 10 * 3600 + 40 * 60;
    set_seconds(t);
    train_record.request = 3;
    train_step(shell.play());
    EXPECT_EQ(train_record.phase, 2);
    EXPECT_EQ(train_record.request, 0);
    EXPECT_FLOAT_EQ(train_record.pos.x, 2037.0f + 1.0f);
    EXPECT_TRUE(fakes.log.has("Vx_TrainSoundMode(0)"));
    EXPECT_EQ(train_record.time, static_cast<uint32_t>(t) - 290);
    const double arrival = t;
    const double leave = run_until(t, 6);
    EXPECT_NEAR(leave, arrival + 20.0, 1.0 / 60.0 + 1e-6);
}

TEST_F(TownTimers, RideRequestWaitsWhileTheLeavingTrainIsInView) {
    shell.play()->player_block_x = 3;
    shell.play()->player_block_z = 1;
    train_record.phase = 8;
    train_record.speed = 6.0f;
    train_record.pos = {2500.0f, 180.0f, 740.0f}; // block (3, 1)
    train_record.request = 2;
    train_step(shell.play());
    EXPECT_EQ(train_record.request, 2);
    EXPECT_EQ(train_record.phase, 8);
    train_record.pos.x = 3300.0f; // block 5: out of the neighbourhood
    train_step(shell.play());
    EXPECT_EQ(train_record.phase, 2);
    EXPECT_EQ(train_record.hold, 1);
    EXPECT_FLOAT_EQ(train_record.pos.x, 1904.0f + 0.01f * 0.5f); // the first chase step moved it
    EXPECT_TRUE(fakes.log.has("Vx_TrainSoundMode(1)"));
}

TEST_F(TownTimers, TitleDemoTrainStandsWhileTheHoldsAgree) {
    fakes.demo_play_no = 1;
    train_step(shell.play());
    EXPECT_EQ(train_record.phase, 5);
    EXPECT_EQ(train_record.standing, 1);
    EXPECT_FLOAT_EQ(train_record.pos.x, 2367.0f);
    double t = 14 * 3600 + 30 * 60;
    EXPECT_LT(run_until(t, 6, 600), 0);
}

// Indoors the train is heard from the door of the building the player went in by: the spot that
// its structure left in the return exit, raised by 240 and moved 77 towards the tracks.
TEST_F(TownTimers, IndoorsTheTrainIsHeardFromTheDoorOfTheBuildingEntered) {
    StructureActor station{};
    station.actor.name_id = 0x5806;
    // Raised and moved, the spot (323, -60, 363) lies 300 short of the engine at (323, 180, 740).
    structure_fill_return_exit(&station, shell.play(), 0, 3, Vec3f{323.0f, -60.0f, 363.0f});
    common_data.rt.place_kind = 3;
    set_time(14, 14, 50);
    train_step(shell.play());
    ASSERT_EQ(train_record.phase, 1);
    ASSERT_FLOAT_EQ(train_record.pos.x, 323.0f);
    const std::vector<std::string> levels = fakes.log.starting("Vx_TrainSoundLevel(");
    ASSERT_EQ(levels.size(), 1u);
    int speed = 0, engine_angle = 0, engine_distance = 0, car_angle = 0, car_distance = 0;
    ASSERT_EQ(std::sscanf(levels[0].c_str(), "Vx_TrainSoundLevel(%d,%d,%d,%d,%d)", &speed, &engine_angle,
                          &engine_distance, &car_angle, &car_distance),
              5);
    EXPECT_EQ(engine_distance, 300);
    // The car 250 behind the engine: the square root of 250 x 250 + 300 x 300, whole units.
    EXPECT_EQ(car_distance, 390);
}

Actor g_engine{}, g_car{};
int g_make_calls = 0;
bool g_car_fails = false;

TEST_F(TownTimers, EngineAndCarAreMadeNearThePlayerAndPlacedAfterwards) {
    static structure_service_table table{};
    table.make_structure = [](PlayState* play, uint16_t name, int32_t, float x, float z) -> Actor* {
        g_make_calls++;
        if (name == kTrainCarName && g_car_fails) return nullptr;
        Actor* a = name == kTrainEngineName ? &g_engine : &g_car;
        *a = Actor{};
        a->name_id = name;
        a->world.pos = {x, 0.0f, z};
        m_actor_link(&play->actors, a, 1);
        return a;
    };
    service_table_pointers().structure = &table;
    shell.play()->player_block_x = 3;
    shell.play()->player_block_z = 1;
    train_spawn_pending = 1;
    train_record.pos = {1904.0f, 180.0f, 740.0f};
    g_car_fails = true;
    train_place_actors(shell.play());
    EXPECT_EQ(train_spawn_pending, 1);
    EXPECT_EQ(g_engine.move, nullptr); // deletion requested
    m_actor_unlink(&shell.play()->actors, &g_engine);
    g_car_fails = false;
    train_place_actors(shell.play());
    EXPECT_EQ(train_spawn_pending, 0);
    EXPECT_EQ(g_engine.block_x, -1);
    EXPECT_EQ(g_car.block_z, -1);
    EXPECT_FLOAT_EQ(g_car.world.pos.x, 1904.0f - 250.0f);
    // Made once; later the engine is moved with the train.
    const int made = g_make_calls;
    train_spawn_pending = 1;
    train_record.pos.x = 2000.0f;
    train_place_actors(shell.play());
    EXPECT_EQ(g_make_calls, made);
    EXPECT_FLOAT_EQ(g_engine.world.pos.x, 2000.0f);
    EXPECT_FLOAT_EQ(g_car.world.pos.x, 1750.0f);
    // Far from the player nothing is made.
    train_spawn_pending = 1;
    train_record.pos.x = 300.0f;
    m_actor_unlink(&shell.play()->actors, &g_engine);
    m_actor_unlink(&shell.play()->actors, &g_car);
    train_place_actors(shell.play());
    EXPECT_EQ(g_make_calls, made);
}

} // namespace
