// The effect controller: slot choice, the step loop's sub-steps, the kills, renewal, the single
// instance test, culling, the light request and the controller's life in a scene.
#include "support/game/effect_harness.h"

#include "effect/ef_util.h"
#include "game/common_block.h"
#include "game/m_player_neighbours.h"
#include "game/service_tables.h"
#include "game/svc_port.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using orv::game_test::EffectShell;

// All 100 slots live at `priority`, the ring at `ring`.
void fill_pool(uint8_t priority, int32_t ring) {
    // effect_active has one byte a slot, holding the priority of the live effect or 0 when free,
    // so a memset fills all slots with the same priority.
    std::memset(effect_active, priority, sizeof effect_active);
    effect_ring_position = ring;
}

// The rows give the search order: free slots from the ring to the end, then free slots before it,
// then live ones by priority. The slot just before the ring belongs to the last spawn and is left
// out. In the final row slots 0 to 4 hold 2 and are passed over by the priority-3 request, which
// gets slot 5, holding 3.
TEST(EffectSlotChoice, PassesByRingAndPriority) {
    EffectShell fx;
    EXPECT_EQ(effect_pick_slot(1), 0) << "right after construction the search starts at slot 0";
    struct Case {
        const char* what;
        uint8_t fill;
        std::vector<std::pair<int, uint8_t>> slots; // slot, priority (0 free)
        int32_t ring;
        int32_t priority;
        int32_t expected;
    };
    const Case cases[] = {
        {"a priority-3 request replaces the first lower slot from the ring", 2, {}, 50, 3, 50},
        {"a priority-1 request finds nothing among priority-2 slots", 2, {}, 50, 1, -1},
        {"a free slot from the ring on comes first", 2, {{70, 0}, {10, 0}}, 50, 1, 70},
        {"then a free slot before the ring", 2, {{10, 0}}, 50, 1, 10},
        {"the slot of the last spawn is never taken, free or not", 2, {{49, 0}}, 50, 1, -1},
        {"the ring at 100 searches only before it", 2, {{98, 0}}, 100, 2, 98},
        {"before the ring a priority-1 slot goes to a priority-1 request", 2, {{7, 1}}, 50, 1, 7},
        {"a priority-3 slot before the ring is kept from a priority-1 request", 2, {{5, 3}}, 50, 1, -1},
        {"and from a priority-2 request", 2, {{5, 3}}, 50, 2, -1},
        {"a priority-3 request may take it", 3, {{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}}, 50, 3, 5},
    };
    for (const Case& c : cases) {
        fill_pool(c.fill, c.ring);
        // Exceptions are written over the uniform fill, so a row lists only the slots that differ.
        for (auto [slot, priority] : c.slots) effect_active[slot] = priority;
        EXPECT_EQ(effect_pick_slot(c.priority), c.expected) << c.what;
    }
    // The slots marked above hold no spawned effects, so they are freed again before the shell
    // goes.
    effect_pool_clear();
}

// Probe types put into rows of the table while a test runs.
struct Probe {
    // Results and settings shared by the probe callbacks, which have no other way to reach the
    // test. timer is an input: probe_ct copies it into the new instance, so it must be set before
    // make. The other fields are outputs.
    int moves = 0;
    int emitted = 0;
    int16_t timer = 20;
    int16_t work_at_ct[6] = {};
};
Probe g_probe;

int32_t probe_make(Vec3f* position, int32_t priority, int16_t, PlayState* play, uint16_t argument, int16_t a,
                   int16_t b) {
    // The first argument is the type and must match the table row that holds this function: 0
    // here, 1 in probe_once_make.
    return ef_spawn(0, position, nullptr, play, nullptr, argument, priority, a, b);
}
int32_t probe_once_make(Vec3f* position, int32_t priority, int16_t, PlayState* play, uint16_t argument, int16_t a,
                        int16_t b) {
    return ef_spawn(1, position, nullptr, play, nullptr, argument, priority, a, b);
}
void probe_ct(effect_instance* e, PlayState*, const void*) {
    // Copies as many bytes as e->work has, so work_at_ct must be at least that large. Taken before
    // anything is written, it shows what the spawn left in the slot.
    std::memcpy(g_probe.work_at_ct, e->work, sizeof e->work);
    e->timer = g_probe.timer;
}
void probe_move(effect_instance*, PlayState*) { g_probe.moves++; }
// An emitter by the rule of the heart emitter: f x 100 a sub-step, one emission per 800.
void probe_emit(effect_instance* e, PlayState* play) {
    e->work[0] = static_cast<int16_t>(e->work[0] + static_cast<int32_t>(effect_frame_factor(play) * 100.0f));
    if (e->work[0] >= 800) {
        // Subtracting 800 instead of clearing keeps any surplus for the next emission, so the mean
        // rate stays right when the step doesn't divide 800.
        e->work[0] = static_cast<int16_t>(e->work[0] - 800);
        g_probe.emitted++;
    }
    // Keeps the emitter alive: the renewal takes effect only once the timer has nearly run down,
    // so calling it each sub-step is harmless.
    ef_renew_timer(e, 100);
}

// Puts two probe profiles into rows 0 and 1 of the global table. The rows point at members of this
// fixture, so TearDown must put the old pointers back before the fixture is destroyed.
class EffectStepLoop : public ::testing::Test {
protected:
    void SetUp() override {
        g_probe = {};
        saved_[0] = effect_profile_table[0];
        saved_[1] = effect_profile_table[1];
        // Type 0 is stepped each sub-step, type 1 once a frame.
        effect_profile_table[0] = &per_step_;
        effect_profile_table[1] = &per_frame_;
    }
    void TearDown() override {
        effect_profile_table[0] = saved_[0];
        effect_profile_table[1] = saved_[1];
        port_speed_mode = 0;
    }
    // The two profiles differ only in their make function; whether a type is stepped per sub-step
    // or per frame therefore follows from its number, not from its row.
    effect_profile per_step_{probe_make, probe_ct, probe_move, effect_proc_none, -2, kEffectNoChain, 800.0f};
    effect_profile per_frame_{probe_once_make, probe_ct, probe_move, effect_proc_none, -2, kEffectNoChain, 800.0f};
    const effect_profile* saved_[2]{};
};

TEST_F(EffectStepLoop, APerStepTypeWithTimer20LivesTwentyFramesAndMovesTwentyTimes) {
    EffectShell fx;
    ASSERT_EQ(fx.make(0, {}), 1) << "slot 0, handed back as 1";
    // The sub-step that uses up the timer still moves the instance: after 19 the timer is 1 and it
    // lives, and the 20th moves it and frees it.
    fx.move(19);
    EXPECT_EQ(fx.live(0).size(), 1u);
    fx.move();
    EXPECT_TRUE(fx.live(0).empty());
    EXPECT_EQ(g_probe.moves, 20);
}

TEST_F(EffectStepLoop, SubStepsByFrameFactor) {
    struct Case {
        double factor;
        bool speed_mode;
        int frames;
        int expected_moves;
        float fraction;
    };
    // Whole steps are taken from a running sum and the rest is carried. At 2.5 the first frame
    // makes 2 steps and keeps 0.5; the second has 3.0, makes 3 and keeps 0, so 5 in all.
    const Case cases[] = {
        {0.5, false, 1, 0, 0.5f},
        {0.5, false, 2, 1, 0.0f},
        {2.5, false, 1, 2, 0.5f},
        {2.5, false, 2, 5, 0.0f},
        // Four sub-steps at most: the two whole steps over are lost, the fraction kept.
        {6.5, false, 1, 4, 0.5f},
        // In speed mode the factor is ten times larger and ten sub-steps are allowed.
        {40.0, true, 1, 10, 0.0f},
    };
    for (const Case& c : cases) {
        g_probe = {};
        g_probe.timer = 100;
        port_speed_mode = c.speed_mode ? 1 : 0;
        // A new shell for each row, because the expected fractions count from zero; a carried 0.5
        // from the row before would shift them.
        EffectShell fx(c.factor);
        fx.make(0, {});
        fx.move(c.frames);
        EXPECT_EQ(g_probe.moves, c.expected_moves) << c.factor << " x" << c.frames;
        EXPECT_FLOAT_EQ(effect_step_fraction, c.fraction) << c.factor;
    }
}

// Two clocks run side by side. Over two frames at 0.5, time_left goes down by 0.5 twice and timer
// by 1 once, for the single whole sub-step, so both reach 19 by different ways while move ran
// twice.
TEST_F(EffectStepLoop, OncePerFrameTypesMoveEveryFrameWhileSubStepsWait) {
    EffectShell fx(0.5);
    fx.make(1, {});
    fx.move();
    EXPECT_EQ(g_probe.moves, 1);
    fx.move();
    EXPECT_EQ(g_probe.moves, 2);
    EXPECT_FLOAT_EQ(fx.first(1)->time_left, 19.0f) << "time_left loses the factor once a frame";
    EXPECT_EQ(fx.first(1)->timer, 19) << "timer loses one a sub-step";
}

TEST_F(EffectStepLoop, APerStepEmitterSendsAtTheRatesOfItsFrameFactor) {
    // The table points at per_step_ itself, so changing the member changes the live row. It needs
    // no undoing, as each test gets a new fixture.
    per_step_.move = probe_emit;
    {
        EffectShell fx(1.0);
        fx.make(0, {});
        fx.move(7);
        EXPECT_EQ(g_probe.emitted, 0);
        fx.move();
        EXPECT_EQ(g_probe.emitted, 1) << "one after 8 sub-steps at factor 1";
        fx.move(8);
        EXPECT_EQ(g_probe.emitted, 2);
    }
    g_probe = {};
    {
        EffectShell fx(2.0);
        fx.make(0, {});
        // Two frames at factor 2 are 4 sub-steps, and each adds the whole factor, 200, so 800 is
        // reached. Per frame that is four times the rate at factor 1: one in 2 frames against one
        // in 8.
        fx.move(2);
        EXPECT_EQ(g_probe.emitted, 1) << "at factor 2 each sub-step adds 200: one per 4 sub-steps";
        fx.move(2);
        EXPECT_EQ(g_probe.emitted, 2);
    }
}

TEST_F(EffectStepLoop, AReusedSlotStartsWithZeroWorkingValues) {
    EffectShell fx;
    // Slot 0 is the one the next make takes in a new shell, so the marks of 77 are what the
    // constructor would see if the spawn didn't clear them.
    for (int16_t& w : effect_pool[0].work) w = 77;
    fx.make(0, {});
    for (int16_t w : g_probe.work_at_ct) EXPECT_EQ(w, 0);
}

// Real rows: 13 (72-frame ending, chains 14), 14 (freed at once), 16 (left alone, chains 17), 17
// (freed at once), 0 (left alone).
TEST(EffectKill, ByTimerAndChain) {
    EffectShell fx;
    for (int type : {13, 14, 16, 17, 0}) fx.make(type, {}, 2, 0, 5);
    // A second 14 with owner 6 shows that the chain from 13 matches the owner as well as the type.
    fx.make(14, {}, 2, 0, 6);
    fx.service()->kill(13, 5);
    effect_instance* glow = fx.first(13);
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->timer, 72);
    EXPECT_FLOAT_EQ(glow->time_left, 72.0f);
    EXPECT_EQ(glow->state, kEffectEnding);
    ASSERT_EQ(fx.live(14).size(), 1u) << "14 of the same owner freed at once, another owner's kept";
    EXPECT_EQ(fx.live(14)[0]->argument, 6);
    fx.service()->kill(16, 5);
    EXPECT_EQ(fx.live(16).size(), 1u);
    EXPECT_EQ(fx.live(17).size(), 1u) << "16 is left alone and so never reaches 17";
    fx.service()->kill(0, 5);
    EXPECT_EQ(fx.first(0)->state, kEffectRunning);
    // Killed directly, 17 goes at once, so it survived above only because the chain stopped at 16.
    fx.service()->kill(17, 5);
    EXPECT_TRUE(fx.live(17).empty());
}

TEST(EffectKill, ByOwnerEndsEveryTypeOfThatOwner) {
    EffectShell fx;
    fx.make(14, {}, 2, 0, 5);
    fx.make(0, {}, 2, 0, 5);
    fx.make(0, {}, 2, 0, 9);
    // Differs from kill by type, which left type 0 running in the test above: here even a kill
    // timer of -2 ends the instance, by setting its timer to 0 so that the next sub-step frees it.
    fx.service()->kill_by_owner(5);
    EXPECT_TRUE(fx.live(14).empty()) << "kill timer -1: freed at once";
    ASSERT_EQ(fx.live(0).size(), 2u);
    effect_instance* mine = fx.live(0)[0];
    EXPECT_EQ(mine->state, kEffectEnding) << "a -2 type is ended too";
    EXPECT_EQ(mine->timer, 0);
    fx.move();
    ASSERT_EQ(fx.live(0).size(), 1u) << "at its next sub-step";
    EXPECT_EQ(fx.live(0)[0]->argument, 9);
}

TEST(EffectKill, RenewRefusesAnEndingInstance) {
    EffectShell fx;
    fx.make(0, {});
    effect_instance* e = fx.first(0);
    e->timer = 5;
    e->time_left = 5.0f;
    fx.service()->renew_timer(e, 60);
    EXPECT_EQ(e->timer, 5) << "not run down yet";
    // A timer of 1 counts as run down, so the renewal is accepted; at 5 it was ignored. Both
    // clocks are set together.
    e->timer = 1;
    fx.service()->renew_timer(e, 60);
    EXPECT_EQ(e->timer, 60);
    EXPECT_FLOAT_EQ(e->time_left, 60.0f);
    EXPECT_EQ(e->state, kEffectRenewed);
    // With the timer at 1 again, only the ending state can be the reason for the refusal. Without
    // that rule an emitter renewing itself would never finish after a kill.
    e->state = kEffectEnding;
    e->timer = 1;
    fx.service()->renew_timer(e, 60);
    EXPECT_EQ(e->timer, 1);
}

TEST(EffectMake, SingleInstancePerOwnerAndTypeRange) {
    EffectShell fx;
    EXPECT_NE(fx.make(3, {}, 2, 0, 5), 0);
    EXPECT_EQ(fx.make(3, {}, 2, 0, 5), 0) << "LAUGH lives already for that owner";
    EXPECT_NE(fx.make(3, {}, 2, 0, 6), 0) << "another owner's is accepted";
    // Valid types run from 0 to 125. A refused make answers 0 and takes no slot, so just the two
    // accepted ones are live at the end.
    EXPECT_EQ(fx.make(126, {}), 0);
    EXPECT_EQ(fx.make(-1, {}), 0);
    EXPECT_EQ(fx.live().size(), 2u);
}

TEST(EffectCull, BoxAroundThePlayer) {
    EffectShell fx;
    fx.make(0, {800.1f, 0.0f, 0.0f});
    // About 990 from the origin in a straight line, but no more than 800 on either axis, so it
    // stays: the test is a box, not a sphere. The next one shows that height counts too.
    fx.make(0, {700.0f, 0.0f, 700.0f});
    fx.make(0, {0.0f, -900.0f, 0.0f});
    fx.make(38, {5000.0f, 0.0f, 0.0f}); // never culled
    fx.move();
    ASSERT_EQ(fx.live(0).size(), 1u);
    EXPECT_FLOAT_EQ(fx.live(0)[0]->pos.x, 700.0f);
    EXPECT_EQ(fx.live(38).size(), 1u);
    // Without a player nothing is measured: the instance stays.
    fx.shell().remove_player();
    fx.make(0, {5000.0f, 0.0f, 0.0f});
    fx.move();
    EXPECT_EQ(fx.live(0).size(), 2u);
}

TEST(EffectLight, RequestRisesThenFallsThenResets) {
    EffectShell fx;
    // Red 200, green 100, blue 50: red in the low byte.
    fx.service()->set_light_colour(0x003264C8u, 10, 40, 1);
    uint8_t colour[4];
    int32_t user = -1;
    const auto step = [&] {
        // One frame and then one reading, so the first call sees frame 0 and the n-th sees frame n
        // - 1; the loops below count on this.
        fx.move();
        return fx.service()->get_light_colour(colour, &user);
    };
    EXPECT_EQ(step(), 1);
    EXPECT_EQ(colour[0], 0) << "from black at frame 0";
    for (int t = 1; t < 10; t++) step();
    EXPECT_EQ(step(), 2) << "frame 10";
    EXPECT_EQ(colour[0], 200);
    EXPECT_EQ(colour[1], 100);
    EXPECT_EQ(colour[2], 50);
    EXPECT_EQ(colour[3], 0);
    EXPECT_EQ(user, 1);
    EXPECT_EQ(step(), 3);
    // One frame past the peak: 200 x 29 / 30 = 193.3, cut to 193.
    EXPECT_EQ(colour[0], 193) << "200 falling over 30 frames";
    for (int t = 12; t < 40; t++) step();
    EXPECT_EQ(step(), 3) << "frame 40";
    EXPECT_EQ(colour[0], 0);
    EXPECT_EQ(step(), 0) << "past the end: reset";
    EXPECT_EQ(user, 0);
    EXPECT_EQ(effect_light.dir.colour[0], 0);
}

TEST(EffectLight, WithoutARequestTheStatusCycles) {
    EffectShell fx;
    uint8_t colour[4];
    int32_t user;
    std::vector<int32_t> statuses;
    for (int i = 0; i < 13; i++) {
        fx.move();
        statuses.push_back(fx.service()->get_light_colour(colour, &user));
        EXPECT_EQ(colour[0] | colour[1] | colour[2], 0);
    }
    // The cycle is 12 frames long: one 2, ten 3s and one 0. The 13th reading is there to show it
    // starting again.
    EXPECT_EQ(statuses, (std::vector<int32_t>{2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 0, 2}));
}

TEST(EffectController, PublishesItsTableAndLightForItsLife) {
    // Must be set before the shell is built, since the controller makes the lamp while it is
    // constructed.
    common_data.save.header.scene = 51;
    {
        EffectShell fx;
        EXPECT_EQ(service_table_pointers().effect_service, fx.service());
        EXPECT_EQ(fx.service()->unused_9, nullptr);
        EXPECT_EQ(fx.service()->unused_10, nullptr);
        ASSERT_NE(effect_light_node, nullptr);
        EXPECT_EQ(fx.play()->lights.list, effect_light_node);
        EXPECT_EQ(effect_light.kind, kLightDirectional);
        EXPECT_EQ(effect_light.dir.y, 127);
        EXPECT_EQ(effect_appear_light_handle, -1);
        ASSERT_NE(fx.first(TENT_LAMP), nullptr) << "scene 51 lights its tent lamp";
        EXPECT_EQ(fx.first(TENT_LAMP)->priority, 3);
        fx.shell().place_player(10.0f, 20.0f, 30.0f);
        fx.move();
        EXPECT_FLOAT_EQ(fx.controller()->world.pos.z, 30.0f);
        common_data.save.header.scene = 0;
    }
    EXPECT_EQ(service_table_pointers().effect_service, nullptr);
}

// The player's adapter: every make carries owner 0xFFFF, a kill ends that owner's instances of the
// type, and make's answer (slot + 1) comes back unchanged.
TEST(EffectPlayerAdapter, MakesAndKillsThroughThePublishedTable) {
    // Fetched before any controller exists and used again after one does, so the adapter has to
    // look up the published service at each call.
    const PlayerNeighbours n = player_neighbours_program_table();
    const Vec3f at{};
    EXPECT_EQ(n.effect_make(30, &at, 2, 0, nullptr, -1, 0, 0), 0) << "no controller: nothing";
    EffectShell fx;
    const int32_t handle = n.effect_make(30, &at, 2, 0, fx.play(), -1, 0, 0);
    ASSERT_EQ(handle, 1);
    // The handle is the slot plus 1, which leaves 0 free to mean that nothing was made; subtract 1
    // before indexing the pool.
    EXPECT_EQ(effect_pool[handle - 1].argument, 0xFFFF);
    n.effect_kill(30, 0);
    EXPECT_TRUE(fx.live(30).empty()) << "COLD_SWEAT of the player ended";
    const int32_t puff = n.effect_make(103, &at, 1, 0, fx.play(), -1, 0, 0);
    ASSERT_GT(puff, 0);
    EXPECT_EQ(effect_pool[puff - 1].type, DUST_PUFF_EMITTER);
    EXPECT_EQ(effect_pool[puff - 1].priority, 1);
    n.effect_kill(103, puff);
    EXPECT_EQ(fx.live(103).size(), 1u) << "its kill timer -2: the emitter runs out by itself";
    fx.move(39);
    EXPECT_EQ(fx.live(103).size(), 1u);
    fx.move();
    EXPECT_TRUE(fx.live(103).empty()) << "after its 40 frames";
}

} // namespace
