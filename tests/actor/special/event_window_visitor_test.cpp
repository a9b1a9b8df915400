// The event-window visitor: the first talk by the event window and the met flag it sets, the
// later talks, the wander circle, and the talk offer skipping the frame after a state start.
#include "actor/special/ac_event_window_visitor.h"
#include "actor/special/special_think.h"
#include "game/m_clock.h"
#include "game/m_event_talk.h"
#include "game/m_lighthouse.h"
#include "game/m_time.h"
#include "game/play.h"
#include "static/gamemath/gamemath.h"
#include "support/game/game_harness.h"
#include "support/game/shop_harness.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace orv::game_test;

// Handed to the random source for as long as a Visitor exists. It keeps its last value from one
// case to the next, so a test that depends on a roll sets it first.
float g_r = 0.0f;
float fixed_r() { return g_r; }

struct Visitor {
    ShopFloorRig rig;
    event_window_visitor* v = nullptr;
    // The profile is installed before the spawn that asks for it, and the week is cleared so each
    // visitor starts with no window recorded. If the spawn fails, v stays null, so tests assert on
    // it before calling actor().
    Visitor() {
        install_event_window_visitor();
        lighthouse_week_clear();
        random_set_source(&fixed_r);
        PlayState* p = rig.world.play();
        Actor* a = m_actor_spawn(&p->actors, p, kEventWindowVisitorProfile, 300, 0, 320, 0, 0, 0, 1, 1, -1,
                                 kEventWindowVisitorId, -1, 255, -1);
        rig.world.frames(3);
        if (a != nullptr) v = event_window_visitor_of(a);
    }
    // The random source and the week record outlive the fixture, so both are reset for the next
    // test.
    ~Visitor() {
        random_set_source(nullptr);
        lighthouse_week_clear();
    }
    Actor* actor() { return npc_base(&v->npc); }
    // Starts from -1 so that a message left by an earlier talk can't pass for this one.
    int32_t greet() {
        rig.talk_message = -1;
        event_window_visitor_greeting(actor(), rig.world.play());
        return rig.talk_message;
    }
    // The special-event window's record starting on 2027-03-10, today `days` after it.
    static void window_days(int32_t days) {
        // The record is written as raw bytes: the year in the first two, in the host's byte order,
        // then the month and the day.
        uint8_t* w = lighthouse_week();
        const uint16_t year = 2027;
        std::memcpy(w, &year, 2);
        w[2] = 3;
        w[3] = 10;
        RtcDateTime today{};
        today.year = 2027;
        today.month = 3;
        today.day = 10;
        rtc_add_days(&today, days);
        game_clock().now.year = today.year;
        game_clock().now.month = today.month;
        game_clock().now.day = today.day;
    }
};

TEST(EventWindowVisitor, TheFirstTalkByTheEventWindowThenTheLaterTalks) {
    struct Case {
        int32_t days; // -1: no window recorded
        int32_t first;
    };
    // The window is the lighthouse week's days 1-7 after its start.
    const Case cases[] = {{-1, 15100}, {0, 15100}, {1, 15106}, {7, 15106}, {8, 15100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.days);
        Visitor t;
        ASSERT_NE(t.v, nullptr);
        if (c.days >= 0) Visitor::window_days(c.days);
        ASSERT_EQ(player_event_told_32(), 0);
        // A later talk would give 15103 + floor(2.7) = 15105 at this roll, which matches neither
        // first message.
        g_r = 0.9f;
        EXPECT_EQ(t.greet(), c.first);
        // The met flag and the talk request are checked only after both the greeting and this
        // call.
        EXPECT_EQ(event_window_visitor_talk_ready(t.actor(), t.rig.world.play()), 1);
        EXPECT_EQ(player_event_told_32(), 1);
        EXPECT_EQ(t.v->npc.talk_request, &special_no_talk);
        // The same player afterwards: 15103 + floor(3 r), inside the window or not.
        const float rs[] = {0.0f, 0.34f, 0.99f};
        // The products are 0, 1.02 and 2.97, so the messages run 15103, 15104, 15105.
        for (int i = 0; i < 3; i++) {
            g_r = rs[i];
            EXPECT_EQ(t.greet(), 15103 + i);
        }
    }
}

TEST(EventWindowVisitor, WandersWithinSixtyOfItsHome) {
    Visitor t;
    ASSERT_NE(t.v, nullptr);
    npc_actor* npc = &t.v->npc;
    EXPECT_FLOAT_EQ(npc->walk_radius, kEventWindowWanderRadius);
    EXPECT_FLOAT_EQ(npc->home_x, 300.0f);
    EXPECT_FLOAT_EQ(npc->home_z, 320.0f);
    EXPECT_EQ(npc->inside_circle, 1);
    // Its one state hands it to the framework's standard mode 5.
    EXPECT_EQ(npc->talk_process, 5);
    EXPECT_EQ(t.actor()->collision.weight, 80);
    EXPECT_FLOAT_EQ(npc->chat_cooldown, -1.0f);
}

TEST(EventWindowVisitor, OffersItsTalkAfterTheStateStartAndReturnsToItAfterwards) {
    Visitor t;
    ASSERT_NE(t.v, nullptr);
    // Starting the state again makes skip 1, whatever the constructor's frames did to it.
    event_window_visitor_set_state(t.v, t.rig.world.play(), 0);
    EXPECT_EQ(t.v->skip, 1);
    t.rig.fakes.demo_start = nullptr;
    // The first request is passed over because of skip; the second makes the offer, with the
    // greeting as its start.
    t.v->npc.talk_request(t.actor(), t.rig.world.play());
    EXPECT_EQ(t.rig.fakes.demo_start, nullptr);
    t.v->npc.talk_request(t.actor(), t.rig.world.play());
    EXPECT_EQ(t.rig.fakes.demo_start, &event_window_visitor_greeting);
    // Puts the visitor in its talking state, so the end of the talk has something to restore.
    event_window_visitor_talk_ready(t.actor(), t.rig.world.play());
    // The talk isn't over while a demo of either type runs.
    for (int32_t type : {7, 8}) {
        t.rig.fakes.demo_running_types = {type};
        EXPECT_EQ(event_window_visitor_talk_end(t.actor()), 0);
    }
    t.rig.fakes.demo_running_types = {};
    EXPECT_EQ(event_window_visitor_talk_end(t.actor()), 1);
    EXPECT_NE(t.v->npc.talk_request, &special_no_talk);
    EXPECT_EQ(t.v->skip, 1);
    EXPECT_EQ(t.v->think_state, 0);
}

} // namespace
