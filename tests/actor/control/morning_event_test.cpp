// The morning event control: its phases by the clock, the scene change at 8:00, the summons at the
// kind-4 block retried until it succeeds, the signals and the finished scene; the event-14 value
// with its jitter by frame parity, hold mask, clamp and cycle counter.
#include "support/game/effect_harness.h"

#include "actor/control/ac_morning_event.h"
#include "actor/special/ac_morning_gathering.h"
#include "game/common_block.h"
#include "game/graph.h"
#include "game/m_bgm.h"
#include "game/m_clock.h"
#include "game/m_event.h"
#include "game/m_field_info.h"
#include "game/play.h"
#include "game/service_tables.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

using namespace orv::game_test;

// Script and log for the fake services. The two refused counters are scripts: each refused call
// takes one off, so 1 means the first call fails and the second succeeds. The rest is what the
// fakes saw, refused calls included.
struct EventFakes {
    int grants_refused = 0;
    int goto_calls = 0;
    const Actor* manager = nullptr;
    int32_t request_flag_seen = -1;
    int summons_refused = 0;
    std::vector<std::array<int32_t, 5>> summons; // name, block x, block z, unit x, unit z
    std::vector<void*> attention;
};
// The service tables hold plain function pointers, which carry no context, so the fakes reach the
// running test's data through this pointer. SetUp must set it before a control moves.
EventFakes* g_fakes = nullptr;

int32_t fake_goto(Actor* manager, int32_t type, int32_t value, int32_t door) {
    g_fakes->goto_calls++;
    EXPECT_EQ(manager, g_fakes->manager) << "called on the table's owner";
    // Read during the call, through the published record, because a granted request is back at 0
    // once the frame is over. A control must be alive here, or the pointer is null.
    g_fakes->request_flag_seen = service_table_pointers().morning_event->scene_request;
    EXPECT_EQ(type, 7);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(door, 4);
    // The comma expression counts down and then returns 0, so the refusal is used up by this call.
    if (g_fakes->grants_refused > 0) return g_fakes->grants_refused--, 0;
    return 1;
}
int32_t fake_make_npc(PlayState*, uint16_t name, int32_t, int32_t, int32_t, int32_t bx, int32_t bz, int32_t ux,
                      int32_t uz) {
    // Logged before the refusal is decided, so a refused summons also leaves an entry.
    g_fakes->summons.push_back({name, bx, bz, ux, uz});
    if (g_fakes->summons_refused > 0) return g_fakes->summons_refused--, 0;
    return 1;
}
void fake_attention(uint8_t kind, void* object, const Vec3f*) {
    EXPECT_EQ(kind, 1);
    g_fakes->attention.push_back(object);
}

// Installs the fake services and one kind-4 block before each test and takes them out afterwards,
// since the tables, the town map and the clock are global and would carry over into the next test.
class MorningEventTest : public ::testing::Test {
protected:
    EffectShell fx;
    EventFakes fakes;
    Actor manager{};
    event_manager_service_table events{&manager, &fake_goto};
    npc_service_table npc{};
    // Copied while the fixture is built, before a test sets the time, so TearDown can put the old
    // clock back.
    GameClock saved_clock = game_clock();
    Actor host{}, summoned{};

    void SetUp() override {
        common_block_clear();
        bgm_list_clear();
        g_fakes = &fakes;
        fakes.manager = &manager;
        npc.make_npc = &fake_make_npc;
        npc.post_attention = &fake_attention;
        service_table_pointers().event_manager_service = &events;
        service_table_pointers().npc = &npc;
        // The map is indexed as x + 7 * z, so this is block x 3, z 2, the block the summons must
        // name.
        field_town_kind_flags[3 + 7 * 2] = 4;
        host.name_id = kMorningHost;
        summoned.name_id = kMorningSummoned;
    }
    void TearDown() override {
        service_table_pointers().event_manager_service = nullptr;
        service_table_pointers().npc = nullptr;
        field_town_kind_flags[3 + 7 * 2] = 0;
        // The list points at actors that belong to the fixture, so it is emptied before they are
        // destroyed.
        fx.play()->actors.lists[kPartVillagers] = {};
        game_clock() = saved_clock;
        g_fakes = nullptr;
    }
    // Sets the clock in seconds since midnight: 7:59:59 is 28799 and 8:00 is 28800.
    static void at(int h, int m, int s = 0) { game_clock().day_seconds = h * 3600 + m * 60 + s; }
    // Rebuilds the villager list from nothing, in the given order. Both links of each actor are
    // rewritten, so an actor from an earlier list can be used again; an empty list leaves a null
    // head and a count of 0.
    void villagers(std::initializer_list<Actor*> list) {
        Actor* prev = nullptr;
        ActorList& l = fx.play()->actors.lists[kPartVillagers];
        l = {};
        for (Actor* a : list) {
            a->prev = prev;
            a->next = nullptr;
            if (prev != nullptr)
                prev->next = a;
            else
                l.head = a;
            prev = a;
            l.count++;
        }
    }
};

TEST_F(MorningEventTest, PhasesByTheClock) {
    struct Case {
        int h, m, s, phase;
    };
    // A phase includes its first second: 7:44:59 is still phase 1 and 7:45:00 is already 2.
    const Case cases[] = {{7, 29, 59, 0}, {7, 30, 0, 1}, {7, 44, 59, 1}, {7, 45, 0, 2}, {7, 55, 0, 3},
                          {7, 58, 59, 3}, {7, 59, 0, 4}, {7, 59, 59, 4}, {8, 0, 0, 5},  {12, 0, 0, 5}};
    for (const Case& c : cases) EXPECT_EQ(morning_event_phase(c.h * 3600 + c.m * 60 + c.s), c.phase) << c.h << c.m;
}

TEST_F(MorningEventTest, MadeAt8ItDoesNothingAndPublishesItsRecordWhileItLives) {
    at(8, 0);
    {
        // The inner scope destroys the control at its closing brace, so the check after it sees
        // the record withdrawn.
        LoneActor control(fx.play(), morning_event_profile, {0.0f, 0.0f, 0.0f});
        auto* c = control.as<MorningEventControl>();
        EXPECT_EQ(c->state, 8);
        ASSERT_EQ(service_table_pointers().morning_event, &c->record);
        EXPECT_EQ(service_table_pointers().morning_event->phase, 5);
        control.move(10);
        EXPECT_EQ(fakes.goto_calls, 0);
    }
    EXPECT_EQ(service_table_pointers().morning_event, nullptr);
}

TEST_F(MorningEventTest, TheWholeMorning) {
    at(7, 59, 59);
    fakes.grants_refused = 1;
    villagers({&host});
    {
        // Made one second before 8:00, the control starts in state 0; made at 8:00 without a slot
        // word it would start in the finished state 8.
        LoneActor control(fx.play(), morning_event_profile, {0.0f, 0.0f, 0.0f});
        auto* c = control.as<MorningEventControl>();
        EXPECT_EQ(c->state, 0);
        EXPECT_EQ(c->record.phase, 4);
        control.move();
        EXPECT_EQ(fakes.goto_calls, 0) << "not before 8:00";
        EXPECT_EQ(c->record.host, &host);
        EXPECT_EQ(fakes.attention, (std::vector<void*>{&host}));
        at(8, 0);
        control.move();
        EXPECT_EQ(fakes.goto_calls, 1);
        EXPECT_EQ(fakes.request_flag_seen, 1);
        EXPECT_EQ(c->record.scene_request, 1) << "refused: still asking";
        control.move();
        EXPECT_EQ(fakes.goto_calls, 2);
        EXPECT_EQ(c->record.scene_request, 0);
        EXPECT_EQ(c->record.phase, 5);
        // The granted request is the gathering slot's 1: the partner starts the gathering (mode 2).
        EXPECT_EQ(gathering_partner_first_mode(), 2);
    }
    // The scene is rebuilt: the new control goes on from the slot word.
    fakes.summons_refused = 1;
    fakes.attention.clear();
    // The slot word outlived the first control, which is why this one starts in state 1 although
    // the clock already stands at 8:00.
    LoneActor control(fx.play(), morning_event_profile, {0.0f, 0.0f, 0.0f});
    auto* c = control.as<MorningEventControl>();
    EXPECT_EQ(c->state, 1);
    // The wait is 600 frames: 599 leave state 1 in place and the next one ends it.
    control.move(599);
    EXPECT_EQ(c->state, 1);
    control.move();
    EXPECT_EQ(c->state, 2);
    // The fake summons creates no actor, so the test puts the summoned villager into the list
    // itself for the control to find.
    villagers({&host, &summoned});
    control.move();
    EXPECT_EQ(c->state, 2) << "the refused summons is retried";
    control.move();
    ASSERT_EQ(fakes.summons.size(), 2u);
    // Entry 0 is the refused call. Blocks 3 and 2 come from the landmark set in SetUp, at index 3
    // + 7 * 2 = 17.
    EXPECT_EQ(fakes.summons[1], (std::array<int32_t, 5>{kMorningSummoned, 3, 2, 5, 8}));
    EXPECT_EQ(c->state, 4);
    EXPECT_EQ(c->record.summoned, &summoned);
    EXPECT_EQ(c->summoned_active, 1);
    uint8_t* slot = event_slot_b_data(7, 0);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot[0] | slot[1] | slot[2] | slot[3], 0) << "the slot word cleared";
    EXPECT_EQ(gathering_partner_first_mode(), 4) << "the leader is made: the partner no longer gathers";
    control.move(240);
    EXPECT_EQ(c->state, 3);
    EXPECT_EQ(fakes.attention.back(), &summoned);
    // State 3 ignores signal 2, though the same signal later ends state 6. It is cleared with the
    // frame, so it has to be sent again there.
    morning_event_signal(2);
    control.move();
    EXPECT_EQ(c->state, 3) << "waits for signal 1";
    morning_event_signal(1);
    control.move();
    EXPECT_EQ(c->state, 5);
    EXPECT_EQ(c->summoned_active, 0);
    EXPECT_EQ(c->signal, 0) << "cleared after every frame";
    control.move(60);
    EXPECT_EQ(c->state, 6);
    EXPECT_EQ(fakes.attention.back(), &host);
    morning_event_signal(2);
    control.move();
    EXPECT_EQ(c->state, 7);
    // The last wait is 20 frames; the scene must not be marked finished on the 19th.
    control.move(19);
    EXPECT_EQ(common_data.rt.events.scene_exit.ready, 0);
    control.move();
    EXPECT_EQ(c->state, 8);
    EXPECT_EQ(common_data.rt.events.scene_exit.ready, 1) << "the event scene is marked finished";
    // The music is released: a silent category-2 entry that fades over 360 frames and removes
    // itself after 60, so the town music comes back.
    const int32_t silence = bgm_find(2, kBgmNoSong, 0, 0);
    ASSERT_GE(silence, 0);
    EXPECT_EQ(bgm_entry_at(silence)->cut_fade, 360);
    EXPECT_EQ(bgm_entry_at(silence)->lifetime, 60);
    EXPECT_NE(bgm_entry_at(silence)->flags & kBgmSilent, 0);
}

TEST_F(MorningEventTest, WithoutServicesOrLandmarkItWaits) {
    at(9, 0);
    uint8_t* slot = event_slot_b_open(7, 0);
    ASSERT_NE(slot, nullptr);
    const int32_t one = 1;
    // A slot word of 1 starts the control in state 1, as after the scene change, without playing
    // the first half of the morning.
    std::memcpy(slot, &one, sizeof one);
    // Both fake services stay installed, so the absent landmark alone holds the control in state
    // 2. The empty summons list shows that no call was made, not that one was refused.
    field_town_kind_flags[3 + 7 * 2] = 0;
    LoneActor control(fx.play(), morning_event_profile, {0.0f, 0.0f, 0.0f});
    auto* c = control.as<MorningEventControl>();
    control.move(600);
    EXPECT_EQ(c->state, 2);
    control.move(5);
    EXPECT_EQ(c->state, 2);
    EXPECT_TRUE(fakes.summons.empty());
}

// The slot is raw bytes, so values are copied in and out with memcpy, which needs no alignment and
// breaks no aliasing rule.
float f32_at(const uint8_t* slot, int offset) {
    float v;
    std::memcpy(&v, slot + offset, sizeof v);
    return v;
}
void put_f32(uint8_t* slot, int offset, float v) { std::memcpy(slot + offset, &v, sizeof v); }
void put_u16(uint8_t* slot, int offset, uint16_t v) { std::memcpy(slot + offset, &v, sizeof v); }
uint16_t u16_at(const uint8_t* slot, int offset) {
    uint16_t v;
    std::memcpy(&v, slot + offset, sizeof v);
    return v;
}

// Offsets used here: 0 is the resulting float, 4 the value under it, 8 its speed, 18 the flags and
// 22 the cycle counter. A step adds speed * 0.025, so 4.0 moves the value by 0.1 and -2.0 by
// -0.05.
TEST(Event14Control, JittersByFrameParityMovesUnlessHeldAndClamps) {
    uint8_t d[44]{};
    put_f32(d, 4, 9.95f);
    put_f32(d, 8, 4.0f);
    put_u16(d, 18, 0x8000);
    // 9.95 + 0.1 is 10.05, cut to 10.0; odd frame 7 then adds 0.3 to the result only, and even
    // frame 8 takes 0.3 away.
    event14_step(d, 7);
    EXPECT_FLOAT_EQ(f32_at(d, 4), 10.0f) << "9.95 + 0.1, clamped";
    EXPECT_FLOAT_EQ(f32_at(d, 8), 0.0f) << "stopped at the clamp";
    EXPECT_FLOAT_EQ(f32_at(d, 0), 10.3f) << "odd frame";
    event14_step(d, 8);
    EXPECT_FLOAT_EQ(f32_at(d, 0), 9.7f) << "even frame";
    // The clamp set the speed to 0, so a new one is needed to tell a held value from one that has
    // no speed.
    put_f32(d, 8, -2.0f);
    put_u16(d, 18, 0x8000 | 0x0040); // a hold bit
    event14_step(d, 9);
    EXPECT_FLOAT_EQ(f32_at(d, 4), 10.0f) << "held";
    put_u16(d, 18, 0x8000);
    event14_step(d, 9);
    EXPECT_FLOAT_EQ(f32_at(d, 4), 9.95f);
    // The speed is still -2.0, so a value that stays at 9.95 instead of falling to 9.90 shows that
    // the cleared flag stops the motion.
    put_u16(d, 18, 0);
    event14_step(d, 9);
    EXPECT_FLOAT_EQ(f32_at(d, 0), 9.95f) << "no jitter while inactive";
    EXPECT_FLOAT_EQ(f32_at(d, 4), 9.95f) << "nor motion";
    // The flags are still 0: the counter runs on even while motion and jitter are off.
    put_u16(d, 22, 63);
    event14_step(d, 1);
    EXPECT_EQ(u16_at(d, 22), 64);
    event14_step(d, 1);
    EXPECT_EQ(u16_at(d, 22), 2) << "back to 2 after 64";
}

TEST(Event14Control, OpensItsSlotClearedAndStepsAt60HzAtAnyFrameFactor) {
    common_block_clear();
    EffectShell fx(2.5);
    uint8_t* pre = event_slot_open(14, 9);
    ASSERT_NE(pre, nullptr);
    // Fills the slot with non-zero bytes before releasing it, so the zeros read below must come
    // from the control clearing it on opening.
    std::memset(pre, 0x55, 44);
    event_slot_release(14, 9);
    LoneActor control(fx.play(), event14_control_profile, {0.0f, 0.0f, 0.0f});
    uint8_t* d = event_slot_data(14, 9);
    ASSERT_NE(d, nullptr);
    EXPECT_FLOAT_EQ(f32_at(d, 0), 0.0f);
    EXPECT_FLOAT_EQ(f32_at(d, 4), 0.0f);
    EXPECT_EQ(u16_at(d, 18), 0);
    EXPECT_EQ(u16_at(d, 20), 0);
    put_f32(d, 8, 4.0f);
    put_u16(d, 18, 0x8000);
    const uint32_t frame = fx.play()->frame_counter;
    control.move(2); // 2.5 + 2.5 frames: 5 steps
    // Five steps of 0.1 each; the tolerance allows for rounding in the repeated float additions.
    EXPECT_NEAR(f32_at(d, 4), 0.5f, 1e-5f);
    EXPECT_EQ(fx.play()->frame_counter, frame) << "restored after the steps";
}

} // namespace
