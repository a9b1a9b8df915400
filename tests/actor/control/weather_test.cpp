// The weather actor over a play state: the kind change by 180-frame level steps that waits for the
// last particle, the immediate set, the rain option, summer thunder, the suspend and resume of the
// ambience with its queue, the spawn counts per level, the same particles on every window, the box round the camera,
// the changing flag the game core reads, and the particles' models drawn in the play state's draw walk.
#include "support/game/game_harness.h"

#include "actor/control/ac_weather.h"
#include "actor/control/control_actors.h"
#include "effect/ef_service.h"
#include "game/game_arena.h"
#include "game/gfx_list.h"
#include "game/graph.h"
#include "game/keyframe.h"
#include "game/m_clock.h"
#include "game/m_environment.h"
#include "game/m_field_near.h"
#include "game/m_weather.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "game/svc_control.h"
#include "port/core/globals.h"
#include "static/gamemath/matrix.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

std::vector<std::string>* g_lights = nullptr;
int32_t record_light(uint32_t colour, int16_t rise, int16_t end, int32_t user) {
    g_lights->push_back(std::to_string(colour) + "," + std::to_string(rise) + "," + std::to_string(end) + "," +
                        std::to_string(user));
    return 1;
}

class WeatherTest : public ::testing::Test {
protected:
    FakeNeighbours fakes;
    PlayShell shell;
    CollisionField field{2, 2};
    std::vector<uint8_t> arena = std::vector<uint8_t>(1u << 18);
    std::vector<std::string> lights;
    effect_service_table effects{};
    WeatherActor* w = nullptr;

    void SetUp() override {
        fresh_town();
        game_arena_init(arena.data(), static_cast<uint32_t>(arena.size()));
        m_actor_profiles_clear();
        install_control_actors();
        install_control_services(control_program_table());
        shell.remove_player();
        g_lights = &lights;
        effects.set_light_colour = &record_light;
        service_table_pointers().effect_service = &effects;
        play()->camera.center = {640.0f, 0.0f, 640.0f};
        play()->camera.eye = {640.0f, 100.0f, 900.0f};
        play()->scene = 6;
        game_clock().now.month = 4;
        env_state.weather_now = env_state.weather_next = 0;
    }
    void TearDown() override {
        if (w != nullptr) m_actor_delete(&play()->actors, &w->actor, play());
        m_actor_profiles_clear();
        game_arena_cleanup();
        service_table_pointers().effect_service = nullptr;
        pc_override_weather = -1;
        pc_override_weather_level = 3;
        g_lights = nullptr;
    }
    PlayState* play() { return shell.play(); }
    void make(uint8_t packed) {
        common_data.save.weather = packed;
        common_data.rt.weather_kind = static_cast<int16_t>(packed >> 4);
        common_data.rt.weather_level = static_cast<int16_t>(packed & 0xF);
        w = reinterpret_cast<WeatherActor*>(
            m_actor_spawn(&play()->actors, play(), kWeatherProfile, 0, 0, 0, 0, 0, 0, 255, 255, -1, 0, -1, 255, -1));
        ASSERT_NE(w, nullptr);
    }
    void frame() { w->actor.move(&w->actor, play()); }
    int live() const {
        int n = 0;
        for (int i = 0; i < kWeatherParticles; i++) n += w->pool[i].in_use;
        return n;
    }
    // Frames until the condition holds; -1 past the limit.
    template <typename F>
    int frames_until(F done, int limit = 5000) {
        for (int n = 1; n <= limit; n++) {
            frame();
            env_state.weather_now = env_state.weather_next; // the light cross-fade is not under test
            if (done()) return n;
        }
        return -1;
    }
};

TEST_F(WeatherTest, HeavyRainToSnowStepsDownWaitsForTheLastDropThenRisesFromOne) {
    make(0x13);
    for (int n = 0; n < 20; n++) frame();
    ASSERT_GT(live(), 0);
    w->service.change(&w->actor, 2, 2);
    EXPECT_EQ(w->change_pending, 1);
    EXPECT_EQ(weather_is_changing(), 1);
    EXPECT_EQ(w->target_level, 0);
    // Three steps of 180 frames down: 3 -> 2 -> 1 -> 0.
    EXPECT_EQ(frames_until([&] { return w->level == 2; }), 180);
    EXPECT_EQ(frames_until([&] { return w->level == 1; }), 180);
    EXPECT_EQ(frames_until([&] { return w->level == 0; }), 180);
    // The last drops fall their ten frames and the splashes their eight; the kind waits for them.
    EXPECT_EQ(w->kind, 1);
    const int wait = frames_until([&] { return w->kind == 2; });
    EXPECT_GE(wait, 1);
    EXPECT_LE(wait, 20);
    EXPECT_EQ(w->level, 1);
    EXPECT_EQ(w->target_level, 2);
    EXPECT_EQ(w->change_pending, 0);
    EXPECT_EQ(weather_is_changing(), 0);
    EXPECT_EQ(common_data.rt.weather_kind, 2);
    EXPECT_EQ(common_data.rt.weather_level, 2);
    EXPECT_EQ(frames_until([&] { return w->level == 2; }), 180);
}

TEST_F(WeatherTest, SetChangesAtOnceWithoutParticlesAndWaitsWithThem) {
    make(0x00);
    EXPECT_EQ(w->service.set(&w->actor, 3, 2), 0);
    EXPECT_EQ(w->kind, 3);
    EXPECT_EQ(w->level, 2);
    EXPECT_EQ(w->target_level, 2);
    EXPECT_EQ(w->change_pending, 0);
    EXPECT_EQ(common_data.rt.weather_kind, 3);
    EXPECT_EQ(common_data.rt.weather_level, 2);
    for (int n = 0; n < 30; n++) frame();
    const int alive = live();
    ASSERT_GT(alive, 0);
    EXPECT_EQ(w->service.set(&w->actor, 0, 0), alive);
    EXPECT_EQ(w->change_pending, 1);
    EXPECT_EQ(w->level, 0);
}

TEST_F(WeatherTest, TheRainOptionForcesRainAndStopsTheDailyDecision) {
    pc_override_weather = 1;
    pc_override_weather_level = 2;
    make(0x00);
    EXPECT_EQ(w->kind, 1);
    EXPECT_EQ(w->level, 2);
    EXPECT_EQ(common_data.rt.weather_kind, 1);
    EXPECT_EQ(common_data.rt.weather_level, 2);
    EXPECT_TRUE(fakes.log.has("Vx_SubMusicStart(8)"));
    clock_flags_set();
    frame();
    EXPECT_TRUE(clock_flag_test(0)); // no decision taken
    EXPECT_EQ(common_data.save.weather, 0x00);
}

TEST_F(WeatherTest, HeavySummerRainFlashesAtNAndNPlusTwentyAndThundersAtNPlusSixtyFive) {
    struct Case {
        uint8_t month;
        uint8_t packed;
        bool thunders;
    } cases[] = {{7, 0x13, true}, {6, 0x13, true}, {8, 0x13, true}, {9, 0x13, false}, {7, 0x12, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.month * 100 + c.packed);
        game_clock().now.month = c.month;
        make(c.packed);
        lights.clear();
        fakes.log.clear();
        std::vector<int> flashes;
        int thunder = -1;
        for (int n = 1; n <= 96; n++) {
            const size_t before = lights.size();
            frame();
            if (lights.size() > before) flashes.push_back(n);
            if (thunder < 0 && fakes.log.has("Vx_SystemSeStart(1060)")) thunder = n;
        }
        if (c.thunders) {
            EXPECT_EQ(flashes, (std::vector<int>{30, 50}));
            EXPECT_EQ(thunder, 95);
            ASSERT_FALSE(lights.empty());
            EXPECT_EQ(lights[0], std::to_string(0xFFA04646u) + ",2,35,0");
            EXPECT_GE(w->thunder_next, 100.0f);
            EXPECT_LT(w->thunder_next, 600.0f);
        } else {
            EXPECT_TRUE(flashes.empty());
            EXPECT_EQ(thunder, -1);
        }
        m_actor_delete(&play()->actors, &w->actor, play());
        w = nullptr;
    }
}

TEST_F(WeatherTest, SuspendStopsTheAmbienceAndResumeQueuesItAgain) {
    make(0x12);
    EXPECT_EQ(w->sound, 8);
    fakes.log.clear();
    EXPECT_EQ(w->service.suspend(), 1);
    EXPECT_EQ(w->service.suspend(), 0);
    frame();
    EXPECT_EQ(fakes.log.starting("Vx_SubMusic"), (std::vector<std::string>{"Vx_SubMusicStop(8)"}));
    fakes.log.clear();
    EXPECT_EQ(w->service.resume(), 0);
    EXPECT_EQ(w->suspend_state, 2);
    EXPECT_EQ(w->sound, 8);
    frame();
    EXPECT_EQ(w->suspend_state, 0);
    EXPECT_EQ(fakes.log.starting("Vx_SubMusic"), (std::vector<std::string>{"Vx_SubMusicStart(8)"}));
    // A stop of the sound queued to start cancels the start: only the first stop is sent.
    fakes.log.clear();
    w->service.suspend();
    w->service.resume();
    w->service.suspend();
    frame();
    EXPECT_EQ(fakes.log.starting("Vx_SubMusic"), (std::vector<std::string>{"Vx_SubMusicStop(8)"}));
}

TEST_F(WeatherTest, SpawnCountsFollowTheLevelAndTheWideFactor) {
    // Rain: W x level drops a frame step with the fraction carried; over 9 frames (all drops
    // still alive, as they live 10 frames) W = 1 gives 9 x level.
    for (int level = 1; level <= 3; level++) {
        SCOPED_TRACE(level);
        make(static_cast<uint8_t>(0x10 + level));
        for (int n = 0; n < 9; n++) frame();
        EXPECT_EQ(live(), 9 * level);
        m_actor_delete(&play()->actors, &w->actor, play());
        w = nullptr;
    }
}

// The particles draw from the game's one random sequence: on a 16:9 window (wide factor 4/3) the
// air fills, the drops and flakes come and the sequence advances exactly as on a 4:3 window, so the
// rest of the game draws the same numbers.
TEST_F(WeatherTest, AWideWindowLeavesTheParticlesAndTheRandomSequenceAsOnA43Window) {
    struct Run {
        int live;
        uint32_t next_random;
    };
    const auto play_weather = [&](int32_t width, uint8_t packed) {
        hmts_render_size[0] = width;
        hmts_render_size[1] = 480;
        random_set_seed(12345);
        make(packed);
        for (int n = 0; n < 30; n++) frame();
        const Run r{live(), random_u32()};
        m_actor_delete(&play()->actors, &w->actor, play());
        w = nullptr;
        return r;
    };
    for (const uint8_t packed : {uint8_t{0x13}, uint8_t{0x22}, uint8_t{0x31}}) {
        SCOPED_TRACE(+packed);
        const Run square = play_weather(640, packed), wide = play_weather(854, packed);
        EXPECT_GT(square.live, 0);
        EXPECT_EQ(wide.live, square.live);
        EXPECT_EQ(wide.next_random, square.next_random);
    }
    hmts_render_size[0] = 640;
}

TEST_F(WeatherTest, FlakesArriveOncePerPeriodOfFrameSteps) {
    // Snow level 1: one flake every 8 steps; level 3: every 2. Petals at level 2: every 4.
    struct Case {
        uint8_t packed;
        int frames, expected;
    } cases[] = {{0x21, 80, 10}, {0x23, 80, 40}, {0x32, 80, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.packed);
        make(c.packed);
        const int filled = live(); // the air filled at construction
        for (int n = 0; n < c.frames; n++) frame();
        EXPECT_EQ(live() - filled, c.expected);
        m_actor_delete(&play()->actors, &w->actor, play());
        w = nullptr;
    }
}

TEST_F(WeatherTest, FlakesLeavingTheBoxComeBackOnTheOtherSide) {
    make(0x00);
    w->service.set(&w->actor, 2, 1);
    const int32_t i = w->service.free_particle(&w->actor);
    ASSERT_EQ(i, 0);
    const Vec3f right = {640.0f + 99.0f, 100.0f, 640.0f};
    const Vec3f fast = {2.0f, 0.0f, 0.0f};
    WeatherParticle* p = w->service.start_particle(2, 280.0f, &right, &fast, &w->actor, i);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(w->service.start_particle(2, 280.0f, &right, &fast, &w->actor, i), nullptr); // in use
    EXPECT_EQ(w->service.start_particle(2, 280.0f, &right, &fast, &w->actor, 100), nullptr);
    EXPECT_EQ(w->service.start_particle(2, 280.0f, &right, &fast, &w->actor, -1), nullptr);
    w->wind = {0.0f, 0.0f, 0.0f};
    w->level = w->target_level = 0; // no new flakes
    frame();
    EXPECT_NEAR(p->position.x, 640.0f + 101.0f - 200.0f, 0.01f);
    p->position.z = 640.0f + 181.0f;
    p->velocity = {0.0f, 0.0f, 0.0f};
    frame();
    EXPECT_NEAR(p->position.z, 640.0f + 181.0f - 380.0f, 0.01f);
    w->service.end_particle(&w->actor, i);
    EXPECT_EQ(p->in_use, 0);
}

TEST_F(WeatherTest, TheChangingFlagFollowsTheActorAndItsService) {
    EXPECT_EQ(weather_is_changing(), 0);
    make(0x00);
    EXPECT_EQ(service_table_pointers().weather_service, &w->service);
    EXPECT_EQ(w->service.owner, &w->actor);
    w->service.change(&w->actor, 1, 2);
    EXPECT_EQ(weather_is_changing(), 1);
    m_actor_delete(&play()->actors, &w->actor, play());
    w = nullptr;
    EXPECT_EQ(service_table_pointers().weather_service, nullptr);
    EXPECT_EQ(weather_is_changing(), 0);
}

TEST_F(WeatherTest, TheDailyDecisionTakesTheEventsWeatherAndStoresThePackedByte) {
    struct Case {
        int16_t forced;
        uint8_t expected;
    } cases[] = {{2, 0x23}, {0, 0x03}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.forced);
        make(0x10);
        fakes.weather_override = c.forced;
        clock_flags_set();
        frame();
        EXPECT_FALSE(clock_flag_test(0));
        EXPECT_EQ(common_data.save.weather, c.expected);
        m_actor_delete(&play()->actors, &w->actor, play());
        w = nullptr;
    }
}

// The saved byte carries the day's weather both ways: the kind in the high nibble and the level
// in the low one. The day step's decision (the event's snow, level 3) is what the actor starts
// with; the actor's own decision on a new day is what a later play start takes as today's.
TEST_F(WeatherTest, TheSavedDaysWeatherPassesBetweenTheDayStepAndTheActor) {
    fakes.weather_override = 2;
    weather_save_today();
    EXPECT_EQ(common_data.save.weather, 0x23);
    common_data.rt.weather_kind = common_data.rt.weather_level = 0;
    w = reinterpret_cast<WeatherActor*>(
        m_actor_spawn(&play()->actors, play(), kWeatherProfile, 0, 0, 0, 0, 0, 0, 255, 255, -1, 0, -1, 255, -1));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->kind, 2);
    EXPECT_EQ(w->level, 3);

    fakes.weather_override = 0; // the event's fine weather, level 3
    clock_flags_set();
    frame();
    EXPECT_EQ(common_data.save.weather, 0x03);
    common_data.rt.weather_kind = 2;
    common_data.rt.weather_level = 1;
    weather_new_day(); // no new day left: today's weather comes from the byte
    EXPECT_EQ(common_data.rt.weather_kind, 0);
    EXPECT_EQ(common_data.rt.weather_level, 3);
}

TEST_F(WeatherTest, ConstructionTakesTheTitleDemosWeatherAndKeepsTheAmbienceOverAnEventSceneChange) {
    // Title demo 2: rain at level 2 without its ambience.
    fakes.demo_play_no = 2;
    make(0x00);
    EXPECT_EQ(w->kind, 1);
    EXPECT_EQ(w->level, 2);
    EXPECT_EQ(w->sound, kWeatherSoundNone);
    EXPECT_TRUE(fakes.log.starting("Vx_SubMusic").empty());
    m_actor_delete(&play()->actors, &w->actor, play());
    w = nullptr;
    fakes.demo_play_no = 0;
    common_data.rt.previous_scene = 0;
    struct Case {
        uint8_t wipe;
        int16_t sound;
        bool started;
    } cases[] = {{6, 9, false}, {3, 9, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wipe);
        fakes.log.clear();
        play()->transition_type = c.wipe;
        common_data.rt.weather_sound_kept = 9;
        make(0x13);
        EXPECT_EQ(w->mode, 0);
        EXPECT_EQ(w->sound, c.sound);
        EXPECT_EQ(fakes.log.has("Vx_SubMusicStart(9)"), c.started);
        m_actor_delete(&play()->actors, &w->actor, play());
        w = nullptr;
    }
}

} // namespace

namespace {

// The daily decision is not taken on a block whose kind flags hold 0x400000; in a special area
// (block flag 0x100000, scenes 47 and 48) it is taken and stored but does not change the weather,
// while an ordinary room does change it.
TEST_F(WeatherTest, TheDecisionSkipsMarkedBlocksAndLeavesSpecialAreasUnchanged) {
    struct Case {
        const char* name;
        uint32_t flags;
        int32_t scene;
        uint16_t field_id;
        bool decided, changed;
    } cases[] = {
        {"town block", 0, 6, 0, true, true},
        {"block with 0x400000", 0x400000, 6, 0, false, false},
        {"special-area block", 0x100000, 6, 0, true, false},
        {"scene 47", 0, 47, 0, true, false},
        {"scene 48", 0, 48, 0, true, false},
        {"a room", 0, 6, 0x6000, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CollisionField room(2, 2, c.field_id);
        room.kind_flags(0, 0, c.flags);
        const Vec3f on_block{100.0f, 0.0f, 100.0f};
        field_move(&on_block);
        play()->scene = c.scene;
        common_data.save.header.scene = static_cast<uint32_t>(c.scene);
        make(0x10);
        fakes.weather_override = 2; // the event's snow at level 3
        clock_flags_set();
        frame();
        EXPECT_EQ(clock_flag_test(0), !c.decided);
        EXPECT_EQ(common_data.save.weather, c.decided ? 0x23 : 0x10);
        EXPECT_EQ(w->change_pending, c.changed ? 1 : 0);
        EXPECT_EQ(w->target_kind, c.changed ? 2 : 1);
        m_actor_delete(&play()->actors, &w->actor, play());
        w = nullptr;
    }
}

// The weather's models, filled by the test: per kind a set-up list and five model lists, each a
// list of its own.
struct WeatherModelLists {
    GfxCommand lists[5][1 + kWeatherModelSlots][2];
    WeatherModelLists() {
        for (int k = 0; k < 5; k++)
            for (int m = 0; m <= kWeatherModelSlots; m++) {
                lists[k][m][0] = gfx_command(kGfxNoOp, static_cast<uint32_t>(k * 16 + m), nullptr);
                lists[k][m][1] = gfx_command(kGfxEndList, 0, nullptr);
            }
    }
    const GfxCommand* setup(int kind) const { return lists[kind][0]; }
    const GfxCommand* model(int kind, int m) const { return lists[kind][1 + m]; }
    void install() const {
        for (int k = 1; k < 5; k++) {
            weather_models[k].setup = setup(k);
            for (int m = 0; m < kWeatherModelSlots; m++) weather_models[k].models[m] = model(k, m);
        }
    }
};

// What the draw walk put in the translucent list: the weather's lists called (a matrix load as
// null) and the matrices loaded.
struct WeatherDrawn {
    std::vector<const void*> calls;
    std::vector<Matrix4f> matrices;
};

class WeatherDrawTest : public WeatherTest {
protected:
    WeatherModelLists lists;
    void SetUp() override {
        WeatherTest::SetUp();
        // The screen spans x 440-840 and y -100 to 300 round the camera centre; the camera faces
        // the other way round y.
        Matrix4f& vp = play()->view_projection[0];
        mtxf_identity(&vp);
        vp.m[0][0] = vp.m[1][1] = 1.0f / 200.0f;
        vp.m[3][0] = -640.0f / 200.0f;
        vp.m[3][1] = -100.0f / 200.0f;
        mtxf_identity(&play()->billboard);
        play()->billboard.m[0][0] = play()->billboard.m[2][2] = -1.0f;
    }
    void TearDown() override {
        for (WeatherKindModels& m : weather_models) m = {};
        WeatherTest::TearDown();
    }
    // The weather of `kind` with no particle but those the test starts.
    void weather_of(int16_t kind) {
        make(0x00);
        ASSERT_EQ(w->service.set(&w->actor, kind, 1), 0);
        w->level = w->target_level = 0;
    }
    WeatherParticle* start(int kind, float life, Vec3f at) {
        const int32_t i = w->service.free_particle(&w->actor);
        return w->service.start_particle(kind, life, &at, nullptr, &w->actor, i);
    }
    bool ours(const void* target) const {
        const auto* g = static_cast<const GfxCommand*>(target);
        return g >= &lists.lists[0][0][0] && g < &lists.lists[0][0][0] + sizeof lists.lists / sizeof(GfxCommand);
    }
    WeatherDrawn draw_walk() {
        shell.new_frame();
        TwoEndArena* list = graph_list(graph_context(), kListTranslucent);
        uint8_t* before = list->head;
        m_actor_draw_all(play(), &play()->actors);
        gfx_list_append(list, kGfxEndList, 0, nullptr);
        WeatherDrawn d;
        for (const GfxCommand& g : walk_gfx(reinterpret_cast<const GfxCommand*>(before))) {
            const void* target = reinterpret_cast<const void*>(g.ptr);
            if (g.w0 == kGfxLoadModelMatrix) {
                d.calls.push_back(nullptr);
                Matrix4f m;
                mtx_fixed_to_float(static_cast<const Q64Mtx*>(target), &m);
                d.matrices.push_back(m);
            } else if (g.w0 == kGfxCallList && ours(target)) {
                d.calls.push_back(target);
            }
        }
        return d;
    }
};

// The matrix's diagonal and its move.
void expect_matrix(const Matrix4f& m, Vec3f diagonal, Vec3f at) {
    EXPECT_NEAR(m.m[0][0], diagonal.x, 2e-5);
    EXPECT_NEAR(m.m[1][1], diagonal.y, 2e-5);
    EXPECT_NEAR(m.m[2][2], diagonal.z, 2e-5);
    EXPECT_NEAR(m.m[3][0], at.x, 1e-3);
    EXPECT_NEAR(m.m[3][1], at.y, 1e-3);
    EXPECT_NEAR(m.m[3][2], at.z, 1e-3);
}

// Each kind draws its set-up list once, then per live particle its matrix and model: a drop turned
// by the camera angle (a half turn here) at scale (0.0003, 0.035, 0.01); a flake six units round
// its swirl, facing the camera (the billboard's half turn) at 0.00196, shrinking over the last 20
// units above the player's height + 40; a petal at 0.05 and each leaf model at 0.005.
TEST_F(WeatherDrawTest, EachKindDrawsItsSetUpThenEachParticlesModelAtItsPlace) {
    lists.install();
    struct Case {
        const char* name;
        int16_t kind;
        Vec3f position;
        int16_t swirl;
        uint8_t variant;
        int model;
        Vec3f diagonal, at;
    } cases[] = {
        {"drop", 1, {600, 50, 620}, 0, 0, 0, {-0.0003f, 0.035f, -0.01f}, {600, 50, 620}},
        {"high flake", 2, {600, 150, 620}, 0x4000, 0, 0, {-0.00196f, 0.00196f, -0.00196f}, {606, 150, 620}},
        {"low flake", 2, {600, 50, 620}, 0, 0, 0, {-0.00098f, 0.00098f, -0.00098f}, {600, 50, 626}},
        {"petal", 3, {600, 50, 620}, 0, 0, 0, {0.05f, 0.05f, 0.05f}, {600, 50, 626}},
        {"leaf 0", 4, {600, 50, 620}, 0, 0, 0, {0.005f, 0.005f, 0.005f}, {600, 50, 626}},
        {"leaf 1", 4, {600, 50, 620}, 0, 1, 1, {0.005f, 0.005f, 0.005f}, {600, 50, 626}},
        {"leaf 2", 4, {600, 50, 620}, 0, 2, 2, {0.005f, 0.005f, 0.005f}, {600, 50, 626}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        weather_of(c.kind);
        w->camera_angle = static_cast<int16_t>(0x8000);
        WeatherParticle* p = start(c.kind, 100.0f, c.position);
        ASSERT_NE(p, nullptr);
        p->values[0] = c.swirl;
        p->variant = c.variant;
        const WeatherDrawn d = draw_walk();
        EXPECT_EQ(d.calls, (std::vector<const void*>{lists.setup(c.kind), nullptr, lists.model(c.kind, c.model)}));
        ASSERT_EQ(d.matrices.size(), 1u);
        expect_matrix(d.matrices[0], c.diagonal, c.at);
        m_actor_delete(&play()->actors, &w->actor, play());
        w = nullptr;
    }
}

// A splash lives 8 frames and shows frame (8 - life) / 2 of its four, facing the camera at
// 0.0033, where it stands.
TEST_F(WeatherDrawTest, ASplashShowsTheFrameItsLifeHasReached) {
    lists.install();
    struct Case {
        float life;
        int frame;
    } cases[] = {{8.0f, 0}, {7.0f, 0}, {6.0f, 1}, {4.5f, 1}, {4.0f, 2}, {2.0f, 3}, {0.5f, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.life);
        weather_of(1);
        WeatherParticle* p = start(1, c.life, {610, 0, 630});
        ASSERT_NE(p, nullptr);
        p->values[0] = 1; // a splash
        const WeatherDrawn d = draw_walk();
        EXPECT_EQ(d.calls, (std::vector<const void*>{lists.setup(1), nullptr, lists.model(1, 1 + c.frame)}));
        ASSERT_EQ(d.matrices.size(), 1u);
        expect_matrix(d.matrices[0], {-0.0033f, 0.0033f, -0.0033f}, {610, 0, 630});
        m_actor_delete(&play()->actors, &w->actor, play());
        w = nullptr;
    }
}

// Flakes, petals and leaves off the screen are not drawn (drops are); with the tables empty the
// particles live on and nothing is drawn.
TEST_F(WeatherDrawTest, ParticlesOffTheScreenAndEmptyTablesDrawNothing) {
    for (const int16_t kind : {int16_t{1}, int16_t{2}, int16_t{3}, int16_t{4}}) {
        SCOPED_TRACE(kind);
        lists.install();
        weather_of(kind);
        ASSERT_NE(start(kind, 100.0f, {600, 50, 620}), nullptr);
        ASSERT_NE(start(kind, 100.0f, {900, 50, 620}), nullptr);  // right of the screen
        ASSERT_NE(start(kind, 100.0f, {600, 320, 620}), nullptr); // above it
        const size_t drawn = kind == 1 ? 3 : 1;
        EXPECT_EQ(draw_walk().matrices.size(), drawn);
        for (WeatherKindModels& m : weather_models) m = {};
        const WeatherDrawn none = draw_walk();
        EXPECT_TRUE(none.calls.empty());
        EXPECT_EQ(live(), 3);
        m_actor_delete(&play()->actors, &w->actor, play());
        w = nullptr;
    }
}

} // namespace
