// The music routine group: the step change at the end phases, the sub-phase frames, the members'
// lag, the one wrong step at a time and its recovery, the silent music, the resynchronisation
// after a gap, the event host's special move, the greetings and the group's leaving.
#include "actor/npc/npc_event_file.h"
#include "actor/special/ac_music_routine.h"
#include "game/common_block.h"
#include "game/m_calendar.h"
#include "game/m_clock.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "static/gamemath/gamemath.h"
#include "support/game/game_harness.h"
#include "support/game/shop_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <vector>

namespace {

using namespace orv::game_test;

// The routine music's scripted position.
struct ScriptedRoutine {
    static inline SoundRoutineRecord now{};
    ScriptedRoutine() { sound_routine_set_source(nullptr); }
    ~ScriptedRoutine() { sound_routine_set_source(nullptr); }
    static int32_t read(SoundRoutineRecord* out) {
        *out = now;
        return 0;
    }
    void at(int32_t step, float phase) { now = {static_cast<uint8_t>(step), phase, 120}; }
};

// random_float01 answers from the queue (0.99 once it is empty).
struct ScriptedRandom {
    static inline std::deque<float> values;
    explicit ScriptedRandom(std::initializer_list<float> v = {}) {
        values = v;
        random_set_source(&next);
    }
    ~ScriptedRandom() { random_set_source(nullptr); }
    static float next() {
        if (values.empty()) return 0.99f;
        const float v = values.front();
        values.pop_front();
        return v;
    }
    void then(std::initializer_list<float> v) { values.insert(values.end(), v); }
};

struct Group {
    ShopFloorRig rig;
    ScriptedRoutine music;
    // The music stays silent while the world runs its frames; only tick() plays it. The player
    // stands in the dancers' block.
    Group() {
        install_music_routine();
        routine_group_reset();
        rig.world.play()->player_block_x = 1;
        rig.world.play()->player_block_z = 1;
    }
    ~Group() { routine_group_reset(); }
    routine_dancer* spawn(uint16_t name_id, float x = 300.0f) {
        PlayState* p = rig.world.play();
        Actor* a =
            m_actor_spawn(&p->actors, p, kMusicRoutineProfile, x, 0, 300, 0, 0, 0, 1, 1, -1, name_id, -1, 255, -1);
        rig.world.frames(2);
        return a != nullptr ? dancer_of(a) : nullptr;
    }
    // A dancer following the music in `step`, its new step taken, its frame spanning 0-20.
    void following(routine_dancer* d, int32_t step, int32_t sub_phase = 0) {
        d->step = static_cast<uint8_t>(step);
        d->mode = kRoutineFollowing;
        d->new_step = 0;
        d->lag = 0;
        d->offset = 0.0f;
        d->sub_phase = sub_phase;
        set_frame(d, 0.0f, 20.0f);
    }
    static void set_frame(routine_dancer* d, float start, float end) {
        d->npc.anime[0].frame.start = start;
        d->npc.anime[0].frame.end = end;
    }
    // One routine frame at the music's position, no frame skipped.
    void tick(routine_dancer* d, int32_t step, float phase) {
        music.at(step, phase);
        PlayState* p = rig.world.play();
        d->last_tick = static_cast<int32_t>(p->frame_counter);
        sound_routine_set_source(&ScriptedRoutine::read);
        routine_step(d, p);
        sound_routine_set_source(nullptr);
    }
    int32_t message(void (*start)(Actor*, PlayState*), routine_dancer* d) {
        rig.talk_message = -1;
        start(npc_base(&d->npc), rig.world.play());
        return rig.talk_message;
    }
};

TEST(MusicRoutine, StepChangesAtTheEndPhaseToTheNextStepModTen) {
    Group g;
    routine_dancer* leader = g.spawn(kRoutineLeaderId);
    ASSERT_NE(leader, nullptr);
    struct Case {
        int32_t step;
        float phase;
        int32_t expected;
    };
    // Step 0 ends at 0.9358, the others at 0.9688; step 9 wraps to 0.
    const Case cases[] = {{0, 0.93f, 0}, {0, 0.936f, 1}, {3, 0.96f, 3}, {3, 0.97f, 4}, {9, 0.97f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        ScriptedRandom r;
        g.following(leader, c.step);
        g.tick(leader, c.step, c.phase);
        EXPECT_EQ(leader->step, c.expected);
        EXPECT_EQ(leader->new_step, c.expected != c.step ? 1 : 0);
        EXPECT_EQ(leader->lag, 0); // the leader never lags
    }
    // The new step's first frame of the record's new step clears the flag only.
    g.tick(leader, 0, 0.01f);
    EXPECT_EQ(leader->step, 0);
    EXPECT_EQ(leader->new_step, 0);
}

// While a new step is taken, the skeleton's blend is numerator / (phase - end phase) of the
// record's step, at most 1; the first frame of the new step in the music ends it (blend 0).
TEST(MusicRoutine, ANewStepBlendsTheSkeletonUntilTheMusicReachesIt) {
    Group g;
    routine_dancer* leader = g.spawn(kRoutineLeaderId);
    ASSERT_NE(leader, nullptr);
    ScriptedRandom r;
    g.following(leader, 9);
    g.tick(leader, 9, 0.97f);
    ASSERT_EQ(leader->step, 0);
    ASSERT_EQ(leader->new_step, 1);
    // Step 0's numerator 0.0302 over (0.97 - 0.9688) passes 1.
    EXPECT_FLOAT_EQ(leader->npc.anime[0].morph, 1.0f);
    g.tick(leader, 9, 0.9999f);
    EXPECT_NEAR(leader->npc.anime[0].morph, 0.0302f / (0.9999f - 0.9688f), 1e-4f);
    g.tick(leader, 0, 0.01f);
    EXPECT_EQ(leader->new_step, 0);
    g.tick(leader, 0, 0.02f);
    EXPECT_EQ(leader->npc.anime[0].morph, 0.0f);
}

TEST(MusicRoutine, FramesFollowTheSubPhasesAndMembersLag) {
    Group g;
    ASSERT_NE(g.spawn(kRoutineLeaderId, 250.0f), nullptr);
    routine_dancer* d = g.spawn(0xD04F);
    ASSERT_NE(d, nullptr);
    struct Case {
        int32_t step, sub_phase;
        float phase, start, frame;
    };
    // frame = (phase - threshold[sub]) x (end - start) / length + start.
    const Case cases[] = {
        {0, 0, 0.25f, 0.0f, 10.0f}, // (0.25 - 0) x 20 / 0.5
        {1, 1, 0.3f, 0.0f, 4.0f},   // (0.3 - 0.25) x 20 / 0.25
        {6, 1, 0.75f, 5.0f, 12.5f}, // (0.75 - 0.5) x 15 / 0.5 + 5
        {9, 0, 0.5f, 0.0f, 10.0f},  // (0.5 - 0) x 20 / 1.0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        g.following(d, c.step, c.sub_phase);
        Group::set_frame(d, c.start, 20.0f);
        g.tick(d, c.step, c.phase);
        EXPECT_EQ(d->sub_phase, c.sub_phase);
        EXPECT_NEAR(d->npc.anime[0].frame.current, c.frame, 1e-3f);
        EXPECT_EQ(d->npc.anime[0].morph, 0.0f);
    }
    // Passing the next threshold raises the sub-phase and plays base + 1 (step 1: 83 + 1).
    g.following(d, 1, 0);
    g.tick(d, 1, 0.3f);
    EXPECT_EQ(d->sub_phase, 1);
    EXPECT_EQ(d->npc.animation, 84);
    // A lagging member dances at phase x 0.8, keeping phase x 0.2 as its offset.
    g.following(d, 1, 1);
    d->lag = 3;
    g.tick(d, 1, 0.5f);
    EXPECT_EQ(d->lag, 2);
    EXPECT_NEAR(d->offset, 0.1f, 1e-6f);
    EXPECT_NEAR(d->npc.anime[0].frame.current, 12.0f, 1e-3f); // (0.4 - 0.25) x 20 / 0.25
    // After a member's step change it trails by floor(r x 48) frames.
    ScriptedRandom r({0.5f, 0.5f});
    g.following(d, 2);
    g.tick(d, 2, 0.97f);
    EXPECT_EQ(d->step, 3);
    EXPECT_EQ(d->lag, 24);
}

TEST(MusicRoutine, OneWrongStepAtATimeNeverIntoZeroOrNineThenRecovered) {
    Group g;
    routine_dancer* leader = g.spawn(kRoutineLeaderId, 250.0f);
    routine_dancer* fourth = g.spawn(0xD052, 300.0f);
    routine_dancer* third = g.spawn(0xD051, 350.0f);
    ASSERT_TRUE(leader && fourth && third);
    Actor* fourth_actor = npc_base(&fourth->npc);
    // Chances by name id.
    EXPECT_EQ(routine_wrong_step_chance(kRoutineLeaderId), 0.0f);
    EXPECT_NEAR(routine_wrong_step_chance(0xD052), 0.30f, 1e-6f);
    EXPECT_EQ(routine_wrong_step_chance(kRoutineEventHostId), 0.0f);
    {
        // The leader never: r = 0 is not below a chance of 0.
        ScriptedRandom r({0.0f});
        g.following(leader, 2);
        g.tick(leader, 2, 0.97f);
        EXPECT_EQ(leader->step, 3);
        EXPECT_EQ(routine_group().wrong_step, nullptr);
    }
    for (int32_t record_step : {8, 9}) {
        // Into steps 9 and 0 no one dances wrong (no chance drawn).
        ScriptedRandom r({0.0f});
        g.following(fourth, record_step);
        g.tick(fourth, record_step, 0.97f);
        EXPECT_EQ(fourth->step, (record_step + 1) % 10);
        EXPECT_EQ(routine_group().wrong_step, nullptr);
    }
    {
        // 0.1 < 0.30: a wrong step; 1 + floor(0.25 x 8) = 3 is the right one, drawn again: 5.
        ScriptedRandom r({0.1f, 0.25f, 0.5f});
        g.following(fourth, 2);
        g.tick(fourth, 2, 0.97f);
        EXPECT_EQ(fourth->step, 5);
        EXPECT_EQ(fourth->mode, kRoutineWrongStep);
        EXPECT_EQ(routine_group().wrong_step, fourth_actor);
    }
    {
        // Another member meanwhile keeps to the routine.
        ScriptedRandom r({0.0f});
        g.following(third, 2);
        g.tick(third, 2, 0.97f);
        EXPECT_EQ(third->step, 3);
        EXPECT_EQ(third->mode, kRoutineFollowing);
    }
    // Recovering: once the next step began, then the recovery move at half phase.
    g.tick(fourth, 3, 0.1f);
    EXPECT_EQ(fourth->mode, kRoutineRecovering);
    EXPECT_EQ(fourth->new_step, 0);
    g.tick(fourth, 3, 0.4f);
    EXPECT_EQ(fourth->step, 5);
    g.tick(fourth, 3, 0.6f);
    EXPECT_EQ(fourth->step, 10);
    EXPECT_EQ(fourth->npc.animation, 94);
    fourth->npc.play_state = 1;
    g.tick(fourth, 3, 0.8f);
    EXPECT_EQ(fourth->sub_phase, 1);
    EXPECT_EQ(fourth->npc.animation, 95);
    g.tick(fourth, 3, 0.97f);
    EXPECT_EQ(fourth->step, 4);
    EXPECT_EQ(fourth->mode, kRoutineFollowing);
    EXPECT_EQ(routine_group().wrong_step, nullptr);
}

TEST(MusicRoutine, SilentMusicDoesNothingAndAGapResynchronises) {
    Group g;
    routine_dancer* d = g.spawn(0xD050);
    ASSERT_NE(d, nullptr);
    PlayState* p = g.rig.world.play();
    g.following(d, 2);
    d->last_tick = 7;
    routine_step(d, p);
    EXPECT_EQ(d->step, 2);
    EXPECT_EQ(d->last_tick, 7);
    sound_routine_set_source(&ScriptedRoutine::read);
    // Three frames skipped: step 5 at 0.6 lies in sub-phase 2 (0.5 passed, 0.75 not).
    g.music.at(5, 0.6f);
    d->new_step = 1;
    d->last_tick = static_cast<int32_t>(p->frame_counter) - 3;
    routine_step(d, p);
    sound_routine_set_source(nullptr);
    EXPECT_EQ(d->step, 5);
    EXPECT_EQ(d->sub_phase, 2);
    EXPECT_EQ(d->new_step, 0);
    EXPECT_EQ(d->npc.animation, 91);
    EXPECT_EQ(d->last_tick, static_cast<int32_t>(p->frame_counter) + 1);
}

TEST(MusicRoutine, EventHostDancesItsSpecialMoveAtRBelowTwoTenths) {
    Group g;
    routine_dancer* host = g.spawn(kRoutineEventHostId);
    ASSERT_NE(host, nullptr);
    ScriptedRandom r({0.5f, 0.1f});
    g.following(host, 3);
    g.tick(host, 3, 0.97f);
    EXPECT_EQ(host->step, 12);
    EXPECT_EQ(host->mode, kRoutineSpecialMove);
    EXPECT_EQ(host->npc.animation, 105);
    g.tick(host, 4, 0.1f);
    EXPECT_EQ(host->mode, kRoutineEntering);
    g.tick(host, 4, 0.97f);
    EXPECT_EQ(host->step, 5);
    EXPECT_EQ(host->mode, kRoutineFollowing);
    // At r = 0.2 it keeps to the routine.
    r.then({0.5f, 0.2f});
    g.following(host, 3);
    g.tick(host, 3, 0.97f);
    EXPECT_EQ(host->step, 4);
}

TEST(MusicRoutine, GreetingsByLeaderAndMemberKind) {
    Group g;
    routine_dancer* leader = g.spawn(kRoutineLeaderId, 250.0f);
    routine_dancer* member = g.spawn(0xD050, 350.0f);
    ASSERT_TRUE(leader && member);
    const int32_t kind = npc_actor_kind(&member->npc);
    ASSERT_GE(kind, 0);
    ASSERT_LE(kind, 5);
    const int32_t with_event[6] = {6716, 6731, 6701, 6746, 6761, 6776};
    const int32_t without_event[6] = {6806, 6821, 6791, 6836, 6851, 6866};
    {
        ScriptedRandom r({0.7f, 0.7f});
        EXPECT_EQ(g.message(&routine_greeting_start, leader), 9832 + 2);
        member->step = 4;
        EXPECT_EQ(g.message(&routine_greeting_start, member), without_event[kind] + 6 + 1);
    }
    g.rig.fakes.event_flags[35] = 1;
    {
        ScriptedRandom r({0.1f});
        EXPECT_EQ(g.message(&routine_greeting_start, leader), 9829);
        member->step = 10; // the recovery move: always the third line
        EXPECT_EQ(g.message(&routine_greeting_start, member), with_event[kind] + 6 + 2);
    }
    // Talk ready frees the wrong step of the member spoken to; the talk lasts while its demo runs.
    routine_group().wrong_step = npc_base(&member->npc);
    EXPECT_EQ(routine_talk_ready(npc_base(&member->npc), g.rig.world.play()), 1);
    EXPECT_EQ(routine_group().wrong_step, nullptr);
    g.rig.fakes.demo_running_types = {7};
    EXPECT_EQ(routine_talk_end(npc_base(&member->npc)), 0);
    g.rig.fakes.demo_running_types = {};
    EXPECT_EQ(routine_talk_end(npc_base(&member->npc)), 1);
}

TEST(MusicRoutine, EventHostRecordsTheAttendanceOfTownPlayersOnly) {
    Group g;
    routine_dancer* host = g.spawn(kRoutineEventHostId);
    ASSERT_NE(host, nullptr);
    const GameClock saved = game_clock();
    const int32_t saved_player = common_data.rt.player_no;
    game_clock().now.year = 2026;
    game_clock().now.month = 5;
    game_clock().now.day = 12;
    Actor* a = npc_base(&host->npc);
    for (int32_t player : {4, 0}) {
        SCOPED_TRACE(player);
        common_data.rt.player_no = player;
        calendar_clear(0);
        host->event_index = 3;
        host->host.talk_state = 9;
        EXPECT_EQ(routine_talk_ready(a, g.rig.world.play()), 1);
        common_data.rt.player_no = 0;
        EXPECT_EQ(calendar_is_marked(2026, 5, 12, 0, 3), player == 4 ? 0 : 1);
        EXPECT_EQ(calendar_is_marked(2026, 5, 11, 0, 3), 0);
    }
    common_data.rt.player_no = saved_player;
    game_clock() = saved;
}

TEST(MusicRoutine, GroupSharesItsLeaderAndLeavesOnceTheLeaderIsOutOfSight) {
    Group g;
    routine_dancer* member = g.spawn(0xD050, 350.0f);
    routine_dancer* leader = g.spawn(kRoutineLeaderId, 250.0f);
    ASSERT_TRUE(leader && member);
    EXPECT_EQ(routine_group().smallest_id, kRoutineLeaderId);
    EXPECT_EQ(routine_group().count, 2);
    EXPECT_EQ(npc_base(&leader->npc)->shape_angle.y, static_cast<int16_t>(0x8000));
    EXPECT_EQ(npc_base(&member->npc)->shape_angle.y, 0);
    // Still in the player's block: no leaving.
    PlayState* p = g.rig.world.play();
    Actor* la = npc_base(&leader->npc);
    p->player_block_x = la->block_x;
    p->player_block_z = la->block_z;
    la->flags &= ~static_cast<uint32_t>(kActorInView);
    g.rig.world.frames(1);
    EXPECT_EQ(routine_group().ended, 0);
    // Out of view in another block: the group ends, both leave and the last dt resets it.
    p->player_block_x = static_cast<int8_t>(la->block_x + 1);
    for (int i = 0; i < 4 && !g.rig.world.villagers().empty(); i++) {
        for (Actor* v : g.rig.world.villagers())
            if (v == la) la->flags &= ~static_cast<uint32_t>(kActorInView);
        g.rig.world.frames(1);
    }
    EXPECT_TRUE(g.rig.world.villagers().empty());
    EXPECT_EQ(routine_group().count, 0);
    EXPECT_EQ(routine_group().ended, 0);
    EXPECT_EQ(routine_group().smallest_id, kRoutineNoLeader);
}

// The music played by the play frame counter: a step every 40 frames (each step's last 1/32
// lasts at least a frame).
PlayState* g_music_play = nullptr;
int32_t music_by_frame(SoundRoutineRecord* out) {
    const float beats = static_cast<float>(g_music_play->frame_counter) / 40.0f;
    out->step = static_cast<uint8_t>(static_cast<int32_t>(beats) % 10);
    out->phase = beats - std::floor(beats);
    out->tempo = 120;
    return 0;
}

TEST(MusicRoutine, GroupDancesTenStepsInTimeRecoversAWrongStepAndLeaves) {
    Group g;
    random_set_seed(7);
    std::vector<routine_dancer*> group;
    const uint16_t ids[] = {kRoutineLeaderId, 0xD04F, 0xD050, 0xD051, 0xD052, kRoutineEventHostId};
    float x = 200.0f;
    for (uint16_t id : ids) {
        routine_dancer* d = g.spawn(id, x);
        ASSERT_NE(d, nullptr);
        group.push_back(d);
        x += 40.0f;
    }
    EXPECT_EQ(routine_group().count, 6);
    PlayState* p = g.rig.world.play();
    g_music_play = p;
    sound_routine_set_source(&music_by_frame);
    bool wrong_seen = false, recovered = false;
    int32_t in_time = 0, samples = 0;
    for (int frame = 0; frame < 440; frame++) {
        g.rig.world.frames(1);
        const Actor* wrong = routine_group().wrong_step;
        if (wrong != nullptr) wrong_seen = true;
        if (wrong_seen && wrong == nullptr) recovered = true;
        SoundRoutineRecord now{};
        music_by_frame(&now);
        if (frame < 80 || now.phase < 0.2f || now.phase > 0.9f) continue;
        // Mid-step every dancer not dancing a wrong or special step is in the music's step.
        for (routine_dancer* d : group) {
            if (d->mode != kRoutineFollowing || d->step >= 10) continue;
            samples++;
            if (d->step == now.step) in_time++;
        }
    }
    sound_routine_set_source(nullptr);
    EXPECT_EQ(group[0]->npc.action_kind, 22);
    EXPECT_GT(samples, 100);
    EXPECT_EQ(in_time, samples);
    EXPECT_TRUE(wrong_seen);
    EXPECT_TRUE(recovered);
    // The player walks off to another block and the leader is out of sight: the group leaves.
    p->player_block_x = 3;
    Actor* la = npc_base(&group[0]->npc);
    for (int i = 0; i < 4 && !g.rig.world.villagers().empty(); i++) {
        for (Actor* v : g.rig.world.villagers())
            if (v == la) la->flags &= ~static_cast<uint32_t>(kActorInView);
        g.rig.world.frames(1);
    }
    EXPECT_TRUE(g.rig.world.villagers().empty());
    EXPECT_EQ(routine_group().count, 0);
}

} // namespace
