// The rope contest's host: waiting for the slot, laying out the rope (again on the next frame
// when it cannot be made), the slot's reset, the step aside, its tool and talk, and the end of
// the contest at its removal.
#include "actor/prop/ac_event_rope.h"
#include "actor/special/ac_rope_host.h"
#include "actor/special/rope_contest_slot.h"
#include "actor/special/special_think.h"
#include "game/play.h"
#include "support/game/game_harness.h"
#include "support/game/shop_harness.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

using namespace orv::game_test;

struct Host {
    ShopFloorRig rig;
    RopeContestSlot slot{};
    rope_host* h = nullptr;
    Actor* a = nullptr;
    Host() {
        install_rope_host();
        m_actor_register_profile(kRopeProfile, &event_rope_profile);
        PlayState* p = play();
        a = m_actor_spawn(&p->actors, p, kRopeHostProfile, 300, 0, 400, 0, 0, 0, 1, 1, -1, kRopeHostId, -1, 255, -1);
        rig.world.frames(2);
        if (a != nullptr) h = rope_host_of(a);
    }
    ~Host() { m_actor_register_profile(kRopeProfile, &event_rope_profile); }
    PlayState* play() { return rig.world.play(); }
    void think() { rope_host_think(a, play()); }
    void give_slot() { rig.fakes.event_slots[{kRopeSlotType, kRopeSlotKind}] = reinterpret_cast<uint8_t*>(&slot); }
    int ropes() { return static_cast<int>(rig.world.play()->actors.lists[event_rope_profile.part].count); }
};

TEST(RopeHost, WithoutTheSlotItWaitsAndCannotBeSpokenTo) {
    Host t;
    ASSERT_NE(t.h, nullptr);
    EXPECT_EQ(t.h->npc.look_fixed, 1);
    EXPECT_EQ(t.h->npc.talk_pose_mode, 2);
    EXPECT_EQ(t.h->npc.override_21, 112);
    EXPECT_FLOAT_EQ(t.a->talk_range, 85.0f);
    EXPECT_FLOAT_EQ(t.h->npc.chat_cooldown, -1.0f);
    EXPECT_EQ(t.a->collision.weight, 255);
    EXPECT_EQ(t.rig.fakes.log.starting("make_tool(45,4)").size(), 1u);
    const int ropes = t.ropes();
    for (int i = 0; i < 5; i++) t.think();
    EXPECT_EQ(t.h->row, 1);
    EXPECT_EQ(t.h->rope, nullptr);
    EXPECT_EQ(t.ropes(), ropes);
    EXPECT_FLOAT_EQ(t.a->world.pos.x, 300.0f);
    EXPECT_FLOAT_EQ(t.a->world.pos.z, 400.0f);
    EXPECT_EQ(t.h->npc.talk_request, &special_no_talk);
}

TEST(RopeHost, LaysOutTheRopeOnceItCanBeMadeThenStartsThePullingAndStepsAside) {
    Host t;
    ASSERT_NE(t.h, nullptr);
    t.give_slot();
    t.slot.rope_position = 4.5f;
    t.slot.shared_offset = -7.0f;
    t.slot.current_pull = 12.0f;
    t.slot.state = 2;
    t.slot.bits = 0x8022;
    t.slot.frame_counter = 30;
    // The rope cannot be made: nothing changes, and the next frame tries again.
    m_actor_register_profile(kRopeProfile, nullptr);
    const int ropes = t.ropes();
    t.think();
    EXPECT_EQ(t.h->row, 1);
    EXPECT_EQ(t.h->rope, nullptr);
    EXPECT_FLOAT_EQ(t.slot.shared_offset, -7.0f);
    EXPECT_EQ(t.slot.state, 2);
    EXPECT_FLOAT_EQ(t.a->world.pos.z, 400.0f);
    m_actor_register_profile(kRopeProfile, &event_rope_profile);
    t.think();
    ASSERT_NE(t.h->rope, nullptr);
    EXPECT_EQ(t.ropes(), ropes + 1);
    EXPECT_EQ(t.h->rope->profile_id, kRopeProfile);
    EXPECT_FLOAT_EQ(t.h->rope->world.pos.x, 320.0f);
    EXPECT_FLOAT_EQ(t.h->rope->world.pos.z, 445.0f);
    // The slot: rope position and offset 0, the pulling starts with no participant bits; the
    // pulls and the frame counter are the control's.
    EXPECT_FLOAT_EQ(t.slot.rope_position, 0.0f);
    EXPECT_FLOAT_EQ(t.slot.shared_offset, 0.0f);
    EXPECT_EQ(t.slot.state, kRopeStarts);
    EXPECT_EQ(t.slot.bits, 0);
    EXPECT_FLOAT_EQ(t.slot.current_pull, 12.0f);
    EXPECT_EQ(t.slot.frame_counter, 30);
    // The host stands 75 towards -z from the rope, in its pose, ready to talk.
    EXPECT_FLOAT_EQ(t.a->world.pos.x, 320.0f);
    EXPECT_FLOAT_EQ(t.a->world.pos.z, 370.0f);
    EXPECT_FLOAT_EQ(t.h->rope->world.pos.z - t.a->world.pos.z, 75.0f);
    EXPECT_EQ(t.h->npc.collider.cylinder.radius, 60);
    EXPECT_EQ(t.h->row, 0);
    EXPECT_EQ(t.h->npc.animation, 112);
    EXPECT_EQ(t.h->npc.request_kind, 0);
    // Row 0 stays; no second rope.
    for (int i = 0; i < 3; i++) t.think();
    EXPECT_EQ(t.h->row, 0);
    EXPECT_EQ(t.ropes(), ropes + 1);
}

TEST(RopeHost, TalksWithALineByKindAndStandsAgain) {
    Host t;
    ASSERT_NE(t.h, nullptr);
    t.give_slot();
    t.think();
    ASSERT_EQ(t.h->row, 0);
    t.rig.fakes.demo_start = nullptr;
    t.h->npc.talk_request(t.a, t.play());
    EXPECT_EQ(t.rig.fakes.demo_start, nullptr);
    t.h->npc.talk_request(t.a, t.play());
    EXPECT_EQ(t.rig.fakes.demo_start, &rope_host_greeting_start);
    ScriptedRandom random;
    EXPECT_EQ(t.h->base_message, 6532); // villager kind 0
    for (const auto& [r, message] : {std::pair{0.0f, 6532}, std::pair{0.4f, 6533}, std::pair{0.99f, 6534}}) {
        random.queue({r});
        t.rig.talk_message = -1;
        rope_host_greeting_start(t.a, t.play());
        EXPECT_EQ(t.rig.talk_message, message) << r;
    }
    EXPECT_EQ(t.rig.talk_camera, 3);
    EXPECT_EQ(special_talk_ready_quiet(t.a, t.play()), 1);
    EXPECT_EQ(t.h->npc.talk_request, &special_no_talk);
    t.rig.fakes.demo_running_types = {8};
    EXPECT_EQ(rope_host_talk_end(t.a), 0);
    t.rig.fakes.demo_running_types = {};
    t.h->npc.action_kind = 3;
    EXPECT_EQ(rope_host_talk_end(t.a), 1);
    EXPECT_EQ(t.h->row, 0);
    EXPECT_EQ(t.h->npc.action_kind, 0);
    // Row 0 again: its offer skips one frame, then offers the talk anew.
    t.rig.fakes.demo_start = nullptr;
    t.h->npc.talk_request(t.a, t.play());
    EXPECT_EQ(t.rig.fakes.demo_start, nullptr);
    t.h->npc.talk_request(t.a, t.play());
    EXPECT_EQ(t.rig.fakes.demo_start, &rope_host_greeting_start);
}

TEST(RopeHost, ItsRemovalEndsTheContestAndTakesTheRopeAway) {
    Host t;
    ASSERT_NE(t.h, nullptr);
    t.give_slot();
    t.think();
    ASSERT_NE(t.h->rope, nullptr);
    const int ropes = t.ropes();
    t.slot.bits = 0x8012;
    t.slot.shared_offset = 3.0f;
    m_actor_delete_request(t.a);
    t.rig.world.frames(3);
    // The pull and the talks are over; the marks of the participants already gone stay.
    EXPECT_EQ(t.slot.state, kRopeOver);
    EXPECT_EQ(t.slot.bits, 0x12);
    EXPECT_FLOAT_EQ(t.slot.shared_offset, 3.0f);
    EXPECT_EQ(t.ropes(), ropes - 1);
}

} // namespace
