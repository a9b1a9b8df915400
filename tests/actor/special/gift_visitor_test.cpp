// The gift visitor: the passing line or (r < 0.35) the longer one that asks the player to wait,
// the gesture and the story he calls the player for; the present with a free pocket slot (9220,
// then 9222) or without (9224, given at a later talk with 9221 and 9223); a visitor made after the
// present removes itself that day but not on next week's event day nor in another town the
// player travels to; one made after the story starts afterwards; the ground attributes 25 and 26
// shift his place by 10.
#include "actor/control/ac_island_transfer.h"
#include "actor/special/ac_gift_visitor.h"
#include "game/common_block.h"
#include "game/game.h"
#include "game/m_collision_bg.h"
#include "game/m_demo.h"
#include "game/m_event.h"
#include "game/m_event_local.h"
#include "game/m_message.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/m_time.h"
#include "game/save_bridge.h"
#include "game/svc_messages.h"
#include "port/save/home_town.h"
#include "port/save/travel.h"
#include "static/gamemath/gamemath.h"
#include "support/game/save_folder.h"
#include "support/game/shop_harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace orv::game_test;

constexpr uint16_t kPresent = 0x1A07;
float g_r = 0.0f;
int g_wait_requests = 0;

struct GiftRig : ShopFloorRig {
    GoodsFixture goods;
    uint8_t slot[16]{};
    GiftVisitor* v = nullptr;
    Actor* a = nullptr;

    GiftRig() {
        install_gift_visitor();
        goods.list(0, 12, {kPresent});
        fakes.event_slots[{kGiftVisitorEvent, kGiftVisitorSlotKind}] = slot;
        common_data.rt.visitor_flags = 0;
        common_data.rt.runtime_mode = 0;
        g_r = 0.0f;
        random_set_source([] { return g_r; });
        demo_board_clear();
        game_current_state = &world.play()->state;
        g_wait_requests = 0;
        player()->service_table.request_talk = [](PlayState*, int32_t, void*, int32_t) {
            g_wait_requests++;
            return 1;
        };
    }
    ~GiftRig() {
        game_current_state = nullptr;
        random_set_source(nullptr);
        common_data.rt.visitor_flags = 0;
        common_data.rt.runtime_mode = 0;
        demo_board_clear();
    }
    bool make(float x = 300.0f, float z = 300.0f) {
        a = spawn_character(kGiftVisitorProfile, kGiftVisitorId, x, z);
        v = a != nullptr ? gift_visitor_of(a) : nullptr;
        return v != nullptr;
    }
    void flags(uint16_t f) { std::memcpy(slot, &f, 2); }
    // The talk the visitor's offer queues, started: its first message (-1: none queued).
    int32_t offer() {
        talk_message = -1;
        fakes.demo_start = nullptr;
        fakes.log.clear();
        v->npc.talk_request(a, world.play());
        if (fakes.demo_start == nullptr) return -1;
        fakes.demo_start(a, world.play());
        v->npc.talk_start(a, world.play());
        return talk_message;
    }
    int32_t end_talk() {
        fakes.demo_running = 0;
        return v->npc.talk_end(a);
    }
    int32_t next() { return mMsg_get_window()->next_message; }
    void fill_pockets() {
        for (int32_t i = 0; i < kPockets; i++) player_pocket_set(player_current(), i, 0x2101, 0);
    }
    void run() { v->talk_proc(a, world.play()); }
    // The visit keeps its bytes in the event's own slot, released, with no demo player chosen.
    void use_the_events_own_slot() {
        fakes.event_slots.clear();
        message_services().event_slot_data = &event_slot_data_real;
        event_slot_release(kGiftVisitorEvent, kGiftVisitorSlotKind);
        event_set_demo_play_no(0);
    }
    // He is made at the row where he has called the player, tells his story and gives the present
    // (9220) into a free pocket slot.
    void give_the_present() {
        ASSERT_TRUE(make());
        gift_visitor_set_row(a, world.play(), 3);
        offer();
        offer();
        message_waits_at_continue(9214);
        run();
        mMsg_get_window()->state = kMsgTyping;
        run();
        message_waits_at_continue(9220);
        run();
    }
};

TEST(GiftVisitor, ThePassingLineOrTheLongerOne) {
    const struct {
        float r;
        int32_t message, after_row;
    } cases[] = {{0.0f, 9208, 2}, {0.34f, 9208, 2}, {0.35f, 9210, 1}, {0.5f, 9211, 1}, {0.99f, 9213, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.r);
        GiftRig rig;
        ASSERT_TRUE(rig.make());
        ASSERT_EQ(rig.v->row, 1);
        // The offer skips the frame after the row start.
        EXPECT_EQ(rig.offer(), -1);
        g_r = c.r;
        EXPECT_EQ(rig.offer(), c.message);
        EXPECT_TRUE(rig.fakes.log.has("demo_queue_request(7)"));
        EXPECT_EQ(rig.talk_camera, 3);
        EXPECT_EQ(rig.v->after_talk_row, c.after_row);
        EXPECT_EQ(gift_visitor_talk_proc(rig.v), c.after_row == 2 ? 1 : 0);
        EXPECT_EQ(rig.end_talk(), 1);
        EXPECT_EQ(rig.v->row, c.after_row);
    }
}

TEST(GiftVisitor, TheWaitTheGestureAndTheStory) {
    GiftRig rig;
    ASSERT_TRUE(rig.make());
    rig.offer();
    g_r = 0.1f;
    ASSERT_EQ(rig.offer(), 9208);
    // While the talk runs nothing is asked; then the player is asked to wait (action 74).
    rig.fakes.demo_running = 1;
    EXPECT_EQ(rig.v->npc.talk_end(rig.a), 0);
    EXPECT_EQ(g_wait_requests, 0);
    rig.player()->action = 0;
    EXPECT_EQ(rig.end_talk(), 1);
    EXPECT_EQ(g_wait_requests, 1);
    EXPECT_EQ(rig.v->row, 2);
    EXPECT_EQ(rig.v->npc.override_21, 117);
    EXPECT_EQ(rig.v->npc.talk_pose_mode, 2);
    // The gesture plays to its end, then he calls the player.
    rig.v->npc.play_state = 0;
    rig.v->main_step(rig.a, rig.world.play());
    EXPECT_EQ(rig.v->row, 2);
    rig.v->npc.play_state = 1;
    rig.v->main_step(rig.a, rig.world.play());
    EXPECT_EQ(rig.v->row, 3);
    EXPECT_EQ(rig.a->collision.weight, 50);
    EXPECT_EQ(rig.v->npc.override_21, 21);
    EXPECT_EQ(rig.offer(), -1);
    g_r = 0.5f;
    rig.v->npc.voice[0] = 9;
    EXPECT_EQ(rig.offer(), 9217);
    EXPECT_TRUE(rig.fakes.log.has("demo_queue_request(8)"));
    EXPECT_NE(gift_visitor_flags() & kGiftStoryTold, 0);
    EXPECT_EQ(rig.v->npc.voice[0], 0); // the melody is kept quiet during the story
    EXPECT_EQ(gift_visitor_talk_proc(rig.v), 2);
    EXPECT_EQ(rig.end_talk(), 1);
    EXPECT_EQ(rig.v->row, 4);
    EXPECT_EQ(rig.v->npc.voice[0], 9);
}

TEST(GiftVisitor, ThePresentWithAFreeSlot) {
    GiftRig rig;
    ASSERT_TRUE(rig.make());
    gift_visitor_set_row(rig.a, rig.world.play(), 3);
    rig.offer();
    ASSERT_GE(rig.offer(), 9214);
    rig.run(); // the story still being told
    EXPECT_EQ(gift_visitor_talk_proc(rig.v), 2);
    message_waits_at_continue(9214);
    rig.run();
    EXPECT_EQ(rig.next(), 9220);
    EXPECT_NE(gift_visitor_flags() & kGiftPromised, 0);
    EXPECT_EQ(gift_visitor_talk_proc(rig.v), 3);
    // Still at the story's continue point: the present waits for the next one.
    rig.run();
    EXPECT_EQ(demo_board_get(4, 1), 0);
    mMsg_get_window()->state = kMsgTyping;
    rig.run();
    message_waits_at_continue(9220);
    rig.run();
    EXPECT_EQ(demo_board_get(4, 1), 2);
    EXPECT_EQ(demo_board_get(5, 0), kPresent);
    EXPECT_EQ(demo_board_get(5, 1), 7);
    EXPECT_EQ(demo_board_get(5, 2), 0);
    EXPECT_GE(player_pocket_find(player_current(), kPresent), 0);
    EXPECT_NE(gift_visitor_flags() & kGiftPresentGiven, 0);
    EXPECT_EQ(common_data.rt.runtime_mode, 1);
    EXPECT_EQ(rig.next(), 9222);
    EXPECT_EQ(gift_visitor_talk_proc(rig.v), 0);
    // Later talks after the present.
    rig.end_talk();
    rig.offer();
    g_r = 0.99f;
    EXPECT_EQ(rig.offer(), 9231);
}

TEST(GiftVisitor, WithFullPocketsThePresentComesAtALaterTalk) {
    GiftRig rig;
    ASSERT_TRUE(rig.make());
    rig.fill_pockets();
    gift_visitor_set_row(rig.a, rig.world.play(), 3);
    rig.offer();
    rig.offer();
    message_waits_at_continue(9214);
    rig.run();
    EXPECT_EQ(rig.next(), 9224);
    EXPECT_EQ(gift_visitor_talk_proc(rig.v), 0);
    EXPECT_EQ(rig.end_talk(), 1);
    ASSERT_EQ(rig.v->row, 4);
    rig.offer();
    EXPECT_EQ(rig.offer(), 9225);
    rig.end_talk();
    player_pocket_set(player_current(), 6, 0, 0);
    rig.offer();
    EXPECT_EQ(rig.offer(), 9221);
    EXPECT_EQ(gift_visitor_flags() & kGiftPromised, 0);
    mMsg_get_window()->state = kMsgTyping;
    rig.run();
    message_waits_at_continue(9221);
    rig.run();
    EXPECT_EQ(player_pocket_item(player_current(), 6), kPresent);
    EXPECT_EQ(rig.next(), 9223);
}

TEST(GiftVisitor, WhatEarlierVisitsLeaveDecidesHowANewOneStarts) {
    {
        GiftRig rig;
        rig.flags(kGiftStoryTold);
        ASSERT_TRUE(rig.make());
        EXPECT_EQ(rig.v->row, 4); // no gesture again
        EXPECT_NE(common_data.rt.visitor_flags & kIslandVisitorSpawnedBit, 0);
    }
    {
        GiftRig rig;
        common_data.rt.runtime_mode = 1; // the present was given
        PlayState* p = rig.world.play();
        Actor* a = m_actor_spawn(&p->actors, p, kGiftVisitorProfile, 300.0f, 0.0f, 300.0f, 0, 0, 0, 1, 1, -1,
                                 kGiftVisitorId, -1, 255, -1);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->move, nullptr);
    }
}

TEST(GiftVisitor, GroundAttributes25And26ShiftHisPlace) {
    const struct {
        uint32_t attribute;
        float dx;
    } cases[] = {{25, -10.0f}, {26, 10.0f}, {0, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attribute);
        GiftRig rig;
        const Vec3f at{300.0f, 0.0f, 300.0f};
        uint32_t* word = m_collision_bg_set_attr_at(&at, c.attribute);
        ASSERT_NE(word, nullptr);
        ASSERT_EQ(m_collision_bg_attr_at(&at), c.attribute);
        PlayState* p = rig.world.play();
        Actor* a = m_actor_spawn(&p->actors, p, kGiftVisitorProfile, at.x, 0.0f, at.z, 0, 0, 0, 1, 1, -1,
                                 kGiftVisitorId, -1, 255, -1);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->world.pos.x, at.x + c.dx);
        EXPECT_EQ(gift_visitor_of(a)->npc.goal_z, at.z - 10.0f);
        EXPECT_EQ(static_cast<uint16_t>(a->shape_angle.y), 0x8000); // facing north
        m_collision_bg_set_attr_at(&at, 0);
    }
}

// The present given on this week's event day keeps a visitor made again that day away, and
// only that day: next week's visitor, made after the calendar's first scene start of his day,
// stays and tells his story again (a new visit slot).
TEST(GiftVisitor, APresentGivenLastWeekDoesNotSendThisWeeksVisitorAway) {
    GiftRig rig;
    rig.use_the_events_own_slot();
    EventManagerRecord record{};
    // A scene start at the moment given: the calendar's daily build for that day.
    const auto scene_start = [&](int day, int hour) {
        set_game_now(rtc_at(2026, 5, day, hour, 0, 0, rtc_weekday(2026, 5, day)));
        event_init(&record, 1);
    };
    const auto made_again = [&]() -> Actor* {
        PlayState* p = rig.world.play();
        return m_actor_spawn(&p->actors, p, kGiftVisitorProfile, 300.0f, 0.0f, 300.0f, 0, 0, 0, 1, 1, -1,
                             kGiftVisitorId, -1, 255, -1);
    };
    scene_start(12, 10);
    ASSERT_NO_FATAL_FAILURE(rig.give_the_present());
    ASSERT_GE(player_pocket_find(player_current(), kPresent), 0);
    ASSERT_EQ(common_data.rt.runtime_mode, 1);
    m_actor_delete(&rig.world.play()->actors, rig.a, rig.world.play());

    // Back from a house the same day: he has left.
    scene_start(12, 11);
    Actor* again = made_again();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->move, nullptr);
    EXPECT_NE(common_data.rt.visitor_flags & kIslandVisitorSpawnedBit, 0);

    // Next week's event day: nothing of last week's visit is left before he is made.
    scene_start(19, 10);
    EXPECT_EQ(common_data.rt.runtime_mode, 0);
    EXPECT_EQ(common_data.rt.visitor_flags & kIslandVisitorSpawnedBit, 0) << "the boat may bring him";
    ASSERT_TRUE(rig.make());
    EXPECT_NE(rig.a->move, nullptr);
    EXPECT_EQ(rig.v->row, 1);
    EXPECT_EQ(gift_visitor_flags(), 0);
}

// A present given at home, then the train to another town whose calendar last built today (its
// owner played it this morning): the other town's gift visitor stays, since the town left
// behind takes its visitors' bytes with it.
TEST(GiftVisitor, APresentGivenAtHomeDoesNotSendAnotherTownsVisitorAway) {
    GiftRig rig;
    rig.use_the_events_own_slot();
    SaveFolder folder("gift_travel");
    install_save_bridge();
    pc_keep_blocks_alloc();
    hmts::save::home_state().save_allowed = true;
    set_game_now(rtc_at(2026, 5, 12, 10, 0, 0, 2));
    EventManagerRecord record{};
    // The other town, played this morning.
    common_data.save.header.game_code = kGameCodeQHWE;
    common_data.save.header.town_id = common_data.save.town.town_id = 0x3052;
    event_init(&record, 1);
    const std::string visited = folder.data("save/card_b/QHW-far.tsi");
    ASSERT_TRUE(pc_save_town_to(visited.c_str()));
    // At home the present is given.
    common_data.save.header.town_id = common_data.save.town.town_id = 0x3001;
    ASSERT_NO_FATAL_FAILURE(rig.give_the_present());
    ASSERT_EQ(common_data.rt.runtime_mode, 1);
    m_actor_delete(&rig.world.play()->actors, rig.a, rig.world.play());

    ASSERT_TRUE(pc_load_visit_town(visited.c_str()));
    toNextLand();
    ASSERT_EQ(common_data.save.town.town_id, 0x3052);
    event_init(&record, 1);
    ASSERT_TRUE(rig.make());
    EXPECT_NE(rig.a->move, nullptr);
    EXPECT_EQ(rig.v->row, 1);
}

} // namespace
