// The morning gathering's two characters: the leader's opening, talk, closing and leaving with
// its signal, his weather lines and his removal; the partner's first mode by time, slot and
// stage, his lines by stage and weather, the silent mode after a chat at stage 4, his gathering
// line at the control's talk state with its signal, and his flags by the leader's presence.
#include "actor/control/ac_morning_event.h"
#include "actor/special/ac_morning_gathering.h"
#include "actor/special/special_think.h"
#include "effect/ef_service.h"
#include "game/common_block.h"
#include "game/m_clock.h"
#include "game/m_event.h"
#include "game/service_tables.h"
#include "support/game/game_harness.h"
#include "support/game/shop_harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace orv::game_test;

// Runs two frames before returning, so the character's set-up and first frames are already behind
// him when a test reads his fields. The result can be null, which is why each test asserts it
// before use.
Actor* spawn(ShopFloorRig& rig, int16_t profile, uint16_t name_id) {
    PlayState* p = rig.world.play();
    Actor* a = m_actor_spawn(&p->actors, p, profile, 300, 0, 300, 0, 0, 0, 1, 1, -1, name_id, -1, 255, -1);
    rig.world.frames(2);
    return a;
}

// Compares addresses without reading through the pointer, so a test can still ask about a
// character after his removal.
bool alive(ShopFloorRig& rig, Actor* a) {
    for (Actor* v : rig.world.villagers())
        if (v == a) return true;
    return false;
}

// The control's published record and a stand-in control actor as the characters' parent.
struct Gathering {
    MorningEventControl control{};
    // Copied while the object is being built, before a test sets its own time, so the destructor
    // can put the clock back.
    GameClock saved_clock = game_clock();
    // Publishes the address of this object's own record, so a test can change phase, summoned
    // leader or state afterwards and the characters see it at once. The object must outlive each
    // frame that may read the record.
    explicit Gathering(int32_t phase) {
        control.actor.profile_id = kMorningEventProfile;
        control.record.phase = phase;
        service_table_pointers().morning_event = &control.record;
    }
    // The pointer goes back to null, not to an earlier value, because the record it names ends
    // with this object. Declared after the rig, the object is destroyed first, so the pointer is
    // already null when the rig goes.
    ~Gathering() {
        service_table_pointers().morning_event = nullptr;
        game_clock() = saved_clock;
    }
};

// The effect service's makes and kills, by type.
struct EffectLog {
    // Static because the table holds plain function pointers, and a lambda that captures nothing
    // cannot reach an instance. The lists therefore outlive a log, and the constructor empties
    // them.
    static inline std::vector<int32_t> made, killed;
    effect_service_table table{};
    effect_service_table* saved = service_table_pointers().effect_service;
    EffectLog() {
        made.clear();
        killed.clear();
        table.make = [](int32_t type, const Vec3f*, int32_t, int16_t, PlayState*, uint16_t, int16_t, int16_t) {
            made.push_back(type);
            return 1;
        };
        table.kill = [](int32_t type, uint16_t argument) {
            EXPECT_EQ(argument, 0xFFFF);
            killed.push_back(type);
        };
        table.kill_by_owner = [](uint16_t) {};
        // The table is a member, so its address is valid just as long as the log; the destructor
        // puts the saved service back.
        service_table_pointers().effect_service = &table;
    }
    ~EffectLog() { service_table_pointers().effect_service = saved; }
};

// Calls the start function directly, without a talk request. Resetting the message to -1 first
// keeps an earlier talk's number from passing for this one's.
int32_t shown_message(ShopFloorRig& rig, void (*start)(Actor*, PlayState*), Actor* a) {
    rig.talk_message = -1;
    start(a, rig.world.play());
    return rig.talk_message;
}

TEST(GatheringLeader, OpensTalksClosesSignalsAndLeaves) {
    ShopFloorRig rig;
    install_morning_gathering();
    Gathering gathering(5);
    EffectLog effects;
    Actor* a = spawn(rig, kGatheringLeaderProfile, kGatheringLeaderId);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(EffectLog::made, std::vector<int32_t>{93});
    // The signal reaches the control through his parent, so the parent must be set before the
    // closing step runs. The record's summoned leader is set too, so that his removal has
    // something to clear.
    a->parent = &gathering.control.actor;
    gathering.control.record.summoned = a;
    gathering_character* g = gathering_of(a);
    EXPECT_EQ(g->npc.look_fixed, 1);
    EXPECT_EQ(g->npc.talk_pose_mode, 2);
    EXPECT_EQ(g->npc.override_20, 78);
    EXPECT_EQ(g->npc.override_21, 78);
    EXPECT_EQ(g->npc.chat_cooldown, -1.0f);
    // Opening: no talk until the opening animation has ended.
    EXPECT_EQ(g->mode, 0);
    EXPECT_EQ(g->npc.animation, 79);
    EXPECT_EQ(g->npc.talk_request, &special_no_talk);
    // A play state of 0 stands for an animation still running and 1 for one that has ended.
    // Setting it by hand and calling the step directly tests the wait without playing the
    // animation.
    g->npc.play_state = 0;
    g->step(g, rig.world.play());
    EXPECT_EQ(g->mode, 0);
    g->npc.play_state = 1;
    g->step(g, rig.world.play());
    EXPECT_EQ(g->mode, 1);
    EXPECT_EQ(g->npc.animation, 78);
    // The talk is a type 10 one; it closes once its cut-scene has ended.
    rig.fakes.demo_start = nullptr;
    g->npc.talk_request(a, rig.world.play());
    EXPECT_EQ(rig.fakes.demo_start, &gathering_leader_start);
    // The list names the demo types now running. With 10 in it the talk goes on; with just 7 it
    // counts as ended, so an unrelated demo does not hold him in mode 1.
    rig.fakes.demo_running_types = {10};
    EXPECT_EQ(g->npc.talk_end(a), 0);
    EXPECT_EQ(g->mode, 1);
    rig.fakes.demo_running_types = {7};
    EXPECT_EQ(g->npc.talk_end(a), 1);
    EXPECT_EQ(g->mode, 2);
    EXPECT_EQ(g->npc.animation, 80);
    EXPECT_EQ(g->npc.talk_request, &special_no_talk);
    // Closing: the signal and the leaving wait for the animation's end.
    g->npc.play_state = 0;
    g->step(g, rig.world.play());
    EXPECT_EQ(gathering.control.signal, 0);
    g->npc.play_state = 1;
    g->step(g, rig.world.play());
    EXPECT_EQ(gathering.control.signal, 1);
    // His removal is carried out by the world's frames, not inside the step that signals, so
    // frames must pass before he is gone and effect 93 is killed.
    rig.world.frames(2);
    EXPECT_FALSE(alive(rig, a));
    EXPECT_EQ(gathering.control.record.summoned, nullptr) << "his removal clears the record's leader";
    EXPECT_EQ(EffectLog::killed, std::vector<int32_t>{93});
}

TEST(GatheringLeader, LineByWeather) {
    ShopFloorRig rig;
    ScriptedRandom random;
    struct Case {
        int16_t weather;
        float r;
        int32_t message;
    };
    // Weather 0 runs from 15791 at r = 0 to 15793 at r = 0.99, and weather 2 starts at 15794.
    // Weathers 1 and 3 stay at 15791 even at r = 0.99, so the draw does not move their line.
    const Case cases[] = {{0, 0.0f, 15791}, {0, 0.99f, 15793}, {2, 0.0f, 15794},
                          {2, 0.5f, 15795}, {1, 0.99f, 15791}, {3, 0.99f, 15791}};
    for (const Case& c : cases) {
        common_data.rt.weather_kind = c.weather;
        random.clear();
        random.queue({c.r});
        EXPECT_EQ(shown_message(rig, &gathering_leader_start, nullptr), c.message) << c.weather << " " << c.r;
    }
    // The weather is global state shared with other tests, so it is put back to 0.
    common_data.rt.weather_kind = 0;
}

TEST(GatheringPartner, FirstModeByTimeSlotAndStage) {
    Gathering gathering(0);
    common_block_clear();
    service_table_pointers().morning_event = &gathering.control.record;
    struct Case {
        int32_t seconds;
        int32_t slot; // -1: no slot
        bool record;
        int32_t phase;
        int32_t mode;
    };
    // 28800 seconds is 8:00. From then on the slot decides: value 1 gives mode 2, value 0 or no
    // slot gives mode 4, with or without a record. Before 8:00 the record decides: stage 4 gives
    // mode 1 up to 28799, earlier stages give mode 0, and without a record a phase of 4 counts for
    // nothing.
    const Case cases[] = {
        {28800, 1, true, 5, 2},  {28800, 0, true, 5, 4},  {30000, -1, false, 0, 4},
        {30000, 1, false, 0, 2}, {28740, -1, true, 4, 1}, {28799, 1, true, 4, 1},
        {28500, -1, true, 3, 0}, {20000, -1, true, 0, 0}, {28740, -1, false, 4, 0},
    };
    for (const Case& c : cases) {
        // Cleared before the clock and slot are written, so a slot opened for one case cannot
        // answer for a later case that has none.
        common_block_clear();
        game_clock().day_seconds = c.seconds;
        if (c.slot >= 0) {
            uint8_t* slot = event_slot_b_open(7, 0);
            ASSERT_NE(slot, nullptr);
            // The slot is raw bytes, so the value is copied into its first four bytes instead of
            // being written through a cast pointer.
            std::memcpy(slot, &c.slot, sizeof c.slot);
        }
        gathering.control.record.phase = c.phase;
        service_table_pointers().morning_event = c.record ? &gathering.control.record : nullptr;
        EXPECT_EQ(gathering_partner_first_mode(), c.mode) << c.seconds << " " << c.slot << " " << c.record;
    }
}

TEST(GatheringPartner, ChatLinesByStageAndWeather) {
    ShopFloorRig rig;
    ScriptedRandom random;
    Gathering gathering(0);
    struct Case {
        bool record;
        int32_t phase;
        int16_t weather;
        float r;
        int32_t message;
    };
    // Each group spans five lines: at stages 0 and 3 15798 to 15802, at stage 5 15803 to 15807.
    // Without a record, weather 2 starts at 15808, and r = 0.5 gives floor(0.5 x 5) = 2, so 15810.
    // Weather 1 there stays at 15803 even at r = 0.99.
    const Case cases[] = {
        {true, 0, 1, 0.0f, 15798},  {true, 3, 1, 0.99f, 15802}, {true, 5, 0, 0.0f, 15803},   {true, 5, 0, 0.99f, 15807},
        {false, 0, 2, 0.0f, 15808}, {false, 0, 2, 0.5f, 15810}, {false, 0, 1, 0.99f, 15803},
    };
    for (const Case& c : cases) {
        gathering.control.record.phase = c.phase;
        service_table_pointers().morning_event = c.record ? &gathering.control.record : nullptr;
        common_data.rt.weather_kind = c.weather;
        random.clear();
        random.queue({c.r});
        EXPECT_EQ(shown_message(rig, &gathering_chat_start, nullptr), c.message)
            << c.record << " " << c.phase << " " << c.weather;
    }
    common_data.rt.weather_kind = 0;
}

TEST(GatheringPartner, ModeAfterAChat) {
    ShopFloorRig rig;
    install_morning_gathering();
    Gathering gathering(0);
    // Set before the spawn because the first mode is chosen from the time: 20000 seconds lies
    // before 8:00 and the stage is 0, which gives mode 0.
    game_clock().day_seconds = 20000;
    Actor* a = spawn(rig, kGatheringPartnerProfile, kGatheringPartnerId);
    ASSERT_NE(a, nullptr);
    gathering_character* g = gathering_of(a);
    EXPECT_EQ(g->mode, 0);
    EXPECT_EQ(g->npc.talk_pose_mode, 2);
    EXPECT_EQ(a->collision.weight, 254);
    struct Case {
        bool record;
        int32_t phase;
        int32_t mode;
    };
    // The stage 4 case must stay last, because the checks after the loop use the mode 1 it leaves
    // behind.
    const Case cases[] = {{true, 0, 0}, {true, 3, 0}, {true, 5, 4}, {false, 0, 4}, {true, 4, 1}};
    for (const Case& c : cases) {
        gathering_partner_set_mode(g, 0);
        gathering.control.record.phase = c.phase;
        service_table_pointers().morning_event = c.record ? &gathering.control.record : nullptr;
        // A chat is a type 7 talk, so here 7 holds it open and 10 lets it end, the reverse of the
        // gathering line.
        rig.fakes.demo_running_types = {7};
        EXPECT_EQ(g->npc.talk_end(a), 0);
        EXPECT_EQ(g->mode, 0);
        rig.fakes.demo_running_types = {10};
        EXPECT_EQ(g->npc.talk_end(a), 1);
        EXPECT_EQ(g->mode, c.mode) << c.record << " " << c.phase;
    }
    // Silent after a chat at stage 4: no talk, no step, for as long as he exists.
    EXPECT_EQ(g->npc.talk_request, &special_no_talk);
    EXPECT_EQ(g->step, nullptr);
    // Stage 5 would lead to mode 4 after a chat. The mode staying at 1 shows that nothing reads
    // the stage any more.
    gathering.control.record.phase = 5;
    rig.world.frames(3);
    EXPECT_EQ(g->mode, 1);
}

TEST(GatheringPartner, GatheringLineAtTheTalkStateSignalsTwo) {
    ShopFloorRig rig;
    install_morning_gathering();
    Gathering gathering(5);
    Actor* a = spawn(rig, kGatheringPartnerProfile, kGatheringPartnerId);
    ASSERT_NE(a, nullptr);
    a->parent = &gathering.control.actor;
    gathering_character* g = gathering_of(a);
    gathering_partner_set_mode(g, 2);
    EXPECT_EQ(g->npc.look_fixed, 0);
    // The states 5 and 7 on both sides of 6 show that the step waits for exactly that state, not
    // for reaching or passing it.
    for (int32_t state : {0, 4, 5, 7}) {
        gathering.control.state = state;
        g->step(g, rig.world.play());
        EXPECT_EQ(g->mode, 2) << state;
    }
    gathering.control.state = 6;
    g->step(g, rig.world.play());
    EXPECT_EQ(g->mode, 3);
    EXPECT_EQ(g->npc.look_fixed, 1);
    rig.fakes.demo_start = nullptr;
    g->npc.talk_request(a, rig.world.play());
    EXPECT_EQ(rig.fakes.demo_start, &gathering_partner_start);
    rig.talk_camera = -1;
    EXPECT_EQ(shown_message(rig, &gathering_partner_start, a), 15797);
    EXPECT_EQ(rig.talk_camera, 13);
    // The gathering line is a type 10 talk: while it runs no signal is sent, and its end both
    // signals 2 and moves him to mode 4.
    rig.fakes.demo_running_types = {10};
    EXPECT_EQ(g->npc.talk_end(a), 0);
    EXPECT_EQ(gathering.control.signal, 0);
    rig.fakes.demo_running_types = {7};
    EXPECT_EQ(g->npc.talk_end(a), 1);
    EXPECT_EQ(gathering.control.signal, 2);
    EXPECT_EQ(g->mode, 4);
}

TEST(GatheringPartner, FlagsFollowTheLeader) {
    ShopFloorRig rig;
    install_morning_gathering();
    Gathering gathering(5);
    Actor* a = spawn(rig, kGatheringPartnerProfile, kGatheringPartnerId);
    ASSERT_NE(a, nullptr);
    // A blank actor outside the world is enough, since the test needs a leader's address in the
    // record and no living character.
    Actor leader{};
    gathering.control.record.summoned = &leader;
    rig.world.frames(2);
    EXPECT_EQ(npc_of(a)->flags, 55u);
    gathering.control.record.summoned = nullptr;
    rig.world.frames(2);
    // 311 is 55 + 256, so the leader's absence adds the one bit 0x100 and leaves the others as
    // they were.
    EXPECT_EQ(npc_of(a)->flags, 311u);
}

} // namespace
