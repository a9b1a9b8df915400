// The rope contest's participants: their places and facings by name id, the start on the host's
// signal, the pulls drawn at the key frames, the straining row chosen by the rope's offset, the
// effects and sounds of the strain, their talks (during which the rope stands still), and their
// leaving once the contest is over. The contest's control is the real event-14 step.
#include "actor/control/ac_morning_event.h"
#include "actor/prop/ac_event_rope.h"
#include "actor/special/ac_rope_host.h"
#include "actor/special/ac_rope_participant.h"
#include "actor/special/rope_contest_slot.h"
#include "actor/special/special_think.h"
#include "effect/ef_service.h"
#include "game/play.h"
#include "support/game/game_harness.h"
#include "support/game/shop_harness.h"

#include <gtest/gtest.h>

#include <tuple>
#include <utility>
#include <vector>

namespace {

using namespace orv::game_test;

// One recorded call of the service's make. The third and the last argument are not kept, so a test
// cannot check them here.
struct RopeMade {
    int32_t type;
    Vec3f at;
    int16_t angle;
    uint16_t argument;
    int16_t a;
};

// The effect service's makes and kills, with their arguments.
struct RopeEffectLog {
    // Static because the table holds plain function pointers: the lambdas below can capture
    // nothing and have no log object to write to. All logs therefore share these two lists, and
    // the constructor empties them so that one test's calls don't count in the next.
    static inline std::vector<RopeMade> made;
    static inline std::vector<std::pair<int32_t, uint16_t>> killed;
    effect_service_table table{};
    // Read before the constructor's body puts the new table in place, so this is the table that
    // was in force earlier.
    effect_service_table* saved = service_table_pointers().effect_service;
    RopeEffectLog() {
        made.clear();
        killed.clear();
        table.make = [](int32_t type, const Vec3f* at, int32_t, int16_t angle, PlayState*, uint16_t argument, int16_t a,
                        int16_t) {
            made.push_back({type, *at, angle, argument, a});
            return 1;
        };
        table.kill = [](int32_t type, uint16_t argument) { killed.emplace_back(type, argument); };
        // Does nothing and leaves no entry, so `killed` holds just the kills made by type and
        // argument. Entries of the table that are not assigned here stay null.
        table.kill_by_owner = [](uint16_t) {};
        service_table_pointers().effect_service = &table;
    }
    // The table is a member of this object. Without putting the old pointer back, the service
    // would point into a destroyed log.
    ~RopeEffectLog() { service_table_pointers().effect_service = saved; }
};

// A shop floor with the participants installed and a contest slot the test owns. The slot starts
// zeroed, and tests write its state, pulls and offset directly to play the part of the host and
// the control.
struct Rope {
    ShopFloorRig rig;
    RopeContestSlot slot{};
    Rope() {
        install_rope_participant();
        // The slot is entered before anything is spawned, so a participant can find it from its
        // first frame on.
        rig.fakes.event_slots[{kRopeSlotType, kRopeSlotKind}] = reinterpret_cast<uint8_t*>(&slot);
    }
    PlayState* play() { return rig.world.play(); }
    // Runs two frames after the spawn, so the caller gets a participant that is already set up, or
    // null if the spawn failed. The position passed in is not where it ends up: each one moves to
    // its own place beside it.
    rope_participant* spawn(uint16_t id, float x = 500.0f, float z = 600.0f) {
        PlayState* p = play();
        Actor* a = m_actor_spawn(&p->actors, p, kRopeParticipantProfile, x, 0, z, 0, 0, 0, 1, 1, -1, id, -1, 255, -1);
        rig.world.frames(2);
        return a != nullptr ? rope_participant_of(a) : nullptr;
    }
    // Runs the think step alone, not a whole frame of the world, so the animation frames a test
    // has just set are still the ones the step sees.
    void think(rope_participant* p) { rope_participant_think(npc_base(&p->npc), play()); }
    // The animation moved from `from` to `to` this frame.
    static void frames(rope_participant* p, float from, float to) {
        // A key frame counts as passed when it lies between these two values: 5.5 to 6.5 passes 6,
        // and so does 5 to 6, which lands on it. Play state 0 means the animation has not ended;
        // tests set 1 for its end.
        p->npc.anime[0].frame.previous = from;
        p->npc.anime[0].frame.current = to;
        p->npc.play_state = 0;
    }
    // Searches the villagers by address instead of asking the participant for its state, because
    // it may already be removed when a test calls this.
    bool alive(rope_participant* p) {
        for (Actor* v : rig.world.villagers())
            if (v == npc_base(&p->npc)) return true;
        return false;
    }
};

TEST(RopeParticipant, StandsOnItsSideFacingByNameId) {
    Rope t;
    struct Case {
        uint16_t id;
        int n, side;
        int16_t facing;
        float x, z;
    };
    // All are spawned at (500, 600). Side 1 stands at x + 85 and x + 95 with z + 5, side -1 at x -
    // 95 and x - 85 with z - 5, so the teams face each other across the middle. 0xC000 does not
    // fit a signed 16-bit angle as a positive number, hence the cast; it is the half turn from
    // 0x4000.
    for (const Case& c : {Case{0xD060, 1, 1, 0x4000, 585.0f, 605.0f}, Case{0xD061, 2, 1, 0x4000, 595.0f, 605.0f},
                          Case{0xD062, 3, -1, static_cast<int16_t>(0xC000), 405.0f, 595.0f},
                          Case{0xD063, 4, -1, static_cast<int16_t>(0xC000), 415.0f, 595.0f}}) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(rope_participant_number(c.id), c.n);
        rope_participant* p = t.spawn(c.id);
        ASSERT_NE(p, nullptr);
        Actor* a = npc_base(&p->npc);
        EXPECT_EQ(p->side, c.side);
        EXPECT_EQ(a->shape_angle.y, c.facing);
        EXPECT_EQ(a->world.angle.y, c.facing);
        EXPECT_FLOAT_EQ(a->home.pos.x, c.x);
        EXPECT_FLOAT_EQ(a->home.pos.z, c.z);
        EXPECT_FLOAT_EQ(a->world.pos.z, c.z);
        EXPECT_EQ(a->collision.weight, 254);
        EXPECT_EQ(p->npc.look_fixed, 1);
        EXPECT_EQ(p->npc.talk_pose_mode, 2);
        EXPECT_EQ(p->row, 0);
        EXPECT_EQ(p->message_base, 6532);
        EXPECT_EQ(p->npc.talk_request, &special_no_talk);
    }
}

TEST(RopeParticipant, StartsOnTheHostsSignalAndFollowsTheOffset) {
    Rope t;
    rope_participant* p = t.spawn(0xD061);
    ASSERT_NE(p, nullptr);
    Actor* a = npc_base(&p->npc);
    // The slot's state is still 0 here: an offset and a pull alone must not start anyone.
    t.slot.shared_offset = 4.0f;
    t.slot.next_pull = 7.0f;
    t.rig.world.frames(2);
    EXPECT_EQ(p->row, 0);
    // The animation starts at half the frame counter, 30 / 2 = 15, not at 0. Participants that
    // start at different moments are thereby in step with each other.
    t.slot.frame_counter = 30;
    t.slot.state = kRopeStarts;
    p->npc.action_state = 255;
    t.think(p);
    ASSERT_EQ(p->row, 1);
    EXPECT_NE(a->flags & 0x10u, 0u);
    EXPECT_FLOAT_EQ(t.slot.next_pull, 0.0f);
    EXPECT_EQ(p->npc.animation, 109);
    EXPECT_EQ(p->npc.override_21, 109);
    EXPECT_EQ(p->npc.anime[0].frame.mode, 0);
    EXPECT_FLOAT_EQ(p->npc.anime[0].frame.current, 15.0f);
    // Pulling: every participant stands at its home plus the shared offset.
    Rope::frames(p, 2.0f, 3.0f);
    // Moved away on purpose: the step must write z back from the home, 605, and x as home plus
    // offset, 595 + 4 = 599.
    a->world.pos.z = 0.0f;
    t.think(p);
    EXPECT_FLOAT_EQ(a->world.pos.x, 599.0f);
    EXPECT_FLOAT_EQ(a->world.pos.z, 605.0f);
    t.slot.shared_offset = -2.5f;
    t.rig.world.frames(1);
    EXPECT_FLOAT_EQ(a->world.pos.x, 592.5f);
}

TEST(RopeParticipant, DrawsThePullsAtTheKeyFrames) {
    Rope t;
    rope_participant* first = t.spawn(0xD060);
    rope_participant* second = t.spawn(0xD062, 800.0f);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    t.slot.state = kRopeStarts;
    for (rope_participant* p : {first, second}) {
        p->npc.action_state = 255;
        t.think(p);
        ASSERT_EQ(p->row, 1);
    }
    ScriptedRandom random;
    // Both pass key frame 6 in the same frame: both copy the same next pull.
    t.slot.next_pull = 11.0f;
    // The first one sets the pulling bit and copies the pull. The second finds the bit already set
    // and must leave the same pull in force.
    for (rope_participant* p : {first, second}) {
        Rope::frames(p, 5.5f, 6.5f);
        t.think(p);
        EXPECT_NE(t.slot.bits & kRopePulling, 0);
        EXPECT_FLOAT_EQ(t.slot.current_pull, 11.0f);
    }
    // Past key frame 24 the pull ends and a new one is drawn; the later participant overwrites.
    struct Draw {
        float r, r2, pull;
    };
    // The first number picks the direction: below 0.45 plus, below 0.9 minus, from 0.9 on no pull
    // at all. The second gives the strength, 3 + 20 * r2: 0.5 gives 13, 1.0 gives 23 and 0.0 gives
    // 3. In the last case 0.7 would give 17, but the pull is 0.
    for (const Draw& d : {Draw{0.2f, 0.5f, 13.0f}, Draw{0.44f, 1.0f, 23.0f}, Draw{0.45f, 0.5f, -13.0f},
                          Draw{0.89f, 0.0f, -3.0f}, Draw{0.9f, 0.7f, 0.0f}}) {
        // Clears the queue first, so that a number one case did not use cannot shift the draws of
        // the next.
        random.clear();
        random.queue({d.r, d.r2});
        // The extra bit must survive: ending a pull clears the pulling bit and no other.
        t.slot.bits = kRopePulling | 0x0002;
        Rope::frames(first, 23.5f, 24.5f);
        t.think(first);
        EXPECT_EQ(t.slot.bits, 0x0002) << d.r;
        EXPECT_FLOAT_EQ(t.slot.next_pull, d.pull) << d.r;
    }
    // The pulling bit is already clear from the last case, yet the second participant still draws,
    // and its 3 replaces the 0 the first one left.
    random.clear();
    random.queue({0.2f, 0.0f});
    Rope::frames(second, 23.5f, 24.5f);
    t.think(second);
    EXPECT_FLOAT_EQ(t.slot.next_pull, 3.0f);
}

TEST(RopeParticipant, TheRopesOffsetChoosesTheStrainAtEachAnimationsEnd) {
    Rope t;
    rope_participant* plus = t.spawn(0xD060);
    rope_participant* minus = t.spawn(0xD062, 800.0f);
    ASSERT_NE(plus, nullptr);
    ASSERT_NE(minus, nullptr);
    t.slot.state = kRopeStarts;
    struct Case {
        rope_participant* p;
        float offset, next_pull;
        int animation;
    };
    // Read offset and next pull times the side. Above 5 the rope is on the participant's own side:
    // 110. Below -5 it is losing: 111, unless the next pull also goes against it, then 109. For
    // side -1, offset 6 is -6, and a next pull of 4 is -4, so 109. Exactly 5 or -5 is still the
    // middle, 109, however strong the pull.
    const Case cases[] = {
        {minus, 6.0f, 0.0f, 111}, {minus, 6.0f, -4.0f, 111}, {minus, 6.0f, 4.0f, 109},  {minus, -6.0f, 0.0f, 110},
        {plus, 6.0f, 0.0f, 110},  {plus, -6.0f, 4.0f, 111},  {plus, -6.0f, 0.0f, 111},  {plus, -6.0f, -4.0f, 109},
        {plus, 5.0f, -9.0f, 109}, {plus, -5.0f, 9.0f, 109},  {minus, 5.0f, -9.0f, 109}, {minus, -5.0f, 9.0f, 109},
        {minus, 0.0f, 0.0f, 109},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p->side << " offset " << c.offset << " next " << c.next_pull);
        // Each case starts again from row 1. The slot is written afterwards, since a participant's
        // start clears the next pull.
        rope_participant_set_row(c.p, t.play(), 1);
        t.slot.shared_offset = c.offset;
        t.slot.next_pull = c.next_pull;
        // Beyond key frame 24, so this step neither takes a pull into force nor draws a new one
        // over the case's value.
        Rope::frames(c.p, 30.0f, 31.0f);
        c.p->npc.action_state = 255;
        t.think(c.p);
        EXPECT_EQ(c.p->row, 1) << "not before the animation's end";
        c.p->npc.play_state = 1;
        t.think(c.p);
        EXPECT_EQ(c.p->npc.animation, c.animation);
        // Rows 1, 2 and 3 play animations 109, 110 and 111.
        EXPECT_EQ(c.p->row, c.animation - 108);
    }
}

TEST(RopeParticipant, StrainEffectsAndSounds) {
    Rope t;
    RopeEffectLog effects;
    rope_participant* even = t.spawn(0xD062, 800.0f); // side -1
    rope_participant* odd = t.spawn(0xD061);          // side +1
    ASSERT_NE(even, nullptr);
    ASSERT_NE(odd, nullptr);
    t.slot.state = kRopeStarts;
    // Row 3: effect 30 between the hand and the body from key frame 6, ended at key frame 24.
    rope_participant_set_row(even, t.play(), 3);
    Actor* a = npc_base(&even->npc);
    a->world.pos.y = 2.0f;
    // The hand is 10 to the side of the body, so the effect's x is halfway, at 5. Its height is
    // not halfway: it rises from the body by three times the hand's lead, 2 + 3 * (20 - 2) = 56.
    // The hand's z of 0 is ignored in favour of the home's.
    even->npc.umbrella_position = {a->home.pos.x + 10.0f, 20.0f, 0.0f};
    Rope::frames(even, 5.0f, 6.0f);
    t.think(even);
    ASSERT_EQ(effects.made.size(), 1u);
    EXPECT_EQ(effects.made[0].type, 30);
    EXPECT_FLOAT_EQ(effects.made[0].at.x, a->home.pos.x + 5.0f);
    EXPECT_FLOAT_EQ(effects.made[0].at.y, 3.0f * 20.0f - 2.0f * 2.0f);
    EXPECT_FLOAT_EQ(effects.made[0].at.z, a->home.pos.z);
    EXPECT_EQ(effects.made[0].angle, 0);
    EXPECT_EQ(effects.made[0].argument, 0xD062);
    EXPECT_EQ(even->effect_shown, 1);
    Rope::frames(even, 23.0f, 24.0f);
    t.think(even);
    ASSERT_EQ(effects.killed.size(), 1u);
    EXPECT_EQ(effects.killed[0], (std::pair<int32_t, uint16_t>{30, 0xD062}));
    EXPECT_EQ(even->effect_shown, 0);
    // Outside row 3, a strong pull the participant's way raises dust at key frames 12 and 18; the
    // even name id also calls at 12.
    effects.made.clear();
    struct Case {
        rope_participant* p;
        float pull, from, to;
        size_t dust;
        size_t calls;
    };
    // The pull times the side must be more than 8: for side -1 a pull of -9 is enough and -8 is
    // not, while 9 pulls the other way. The frames avoid key frame 6, where the pull in force
    // would be replaced by the next one.
    const Case cases[] = {
        {even, -9.0f, 11.5f, 12.5f, 1, 1}, {even, -9.0f, 17.5f, 18.5f, 1, 0}, {even, -8.0f, 11.5f, 12.5f, 0, 0},
        {even, 9.0f, 11.5f, 12.5f, 0, 0},  {odd, 9.0f, 11.5f, 12.5f, 1, 0},   {odd, 9.0f, 14.0f, 15.0f, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p->side << " pull " << c.pull << " at " << c.to);
        rope_participant_set_row(c.p, t.play(), 1);
        t.slot.current_pull = c.pull;
        effects.made.clear();
        // The log keeps growing through the test, so the case compares the count before and after
        // its step.
        const size_t calls = t.rig.fakes.log.starting("Vx_SourceSeStart(262,").size();
        Rope::frames(c.p, c.from, c.to);
        t.think(c.p);
        EXPECT_EQ(effects.made.size(), c.dust);
        if (!effects.made.empty()) {
            EXPECT_EQ(effects.made[0].type, 31);
            EXPECT_EQ(effects.made[0].argument, npc_base(&c.p->npc)->name_id);
        }
        EXPECT_EQ(t.rig.fakes.log.starting("Vx_SourceSeStart(262,").size(), calls + c.calls);
    }
    // In row 3 no dust even with a strong pull.
    rope_participant_set_row(even, t.play(), 3);
    t.slot.current_pull = -20.0f;
    effects.made.clear();
    // Key frame 6 is not passed either, so row 3's own effect cannot appear and the list must stay
    // empty.
    Rope::frames(even, 11.5f, 12.5f);
    t.think(even);
    EXPECT_TRUE(effects.made.empty());
}

TEST(RopeParticipant, ATalkHoldsTheRopeAndKeepsTheAnimationInStep) {
    Rope t;
    RopeEffectLog effects;
    rope_participant* p = t.spawn(0xD063);
    ASSERT_NE(p, nullptr);
    Actor* a = npc_base(&p->npc);
    t.slot.state = kRopeStarts;
    rope_participant_set_row(p, t.play(), 3);
    p->effect_shown = 1;
    // The offer skips the row's first frame.
    t.rig.fakes.demo_start = nullptr;
    p->npc.talk_request(a, t.play());
    EXPECT_EQ(t.rig.fakes.demo_start, nullptr);
    p->npc.talk_request(a, t.play());
    EXPECT_EQ(t.rig.fakes.demo_start, &rope_participant_talk_start);
    ScriptedRandom random;
    // The line is base + 3 + 3 * choice + the whole part of 3 * r, from base 6532: choice 1 with
    // 0.5 gives 6532 + 3 + 3 + 1 = 6539. The first three lines from the base are thus not used
    // here.
    for (const auto& [choice, r, message] :
         {std::tuple{0, 0.0f, 6535}, std::tuple{1, 0.5f, 6539}, std::tuple{2, 0.99f, 6543}}) {
        p->message_choice = static_cast<uint8_t>(choice);
        random.queue({r});
        t.rig.talk_message = -1;
        rope_participant_talk_start(a, t.play());
        EXPECT_EQ(t.rig.talk_message, message) << choice;
    }
    p->message_choice = 2;
    EXPECT_EQ(rope_participant_talk_ready(a, t.play()), 1);
    // The talk bit is the participant's number plus 5, here 4 + 5 = 9, apart from the bits at the
    // number itself that mark who is gone.
    EXPECT_EQ(t.slot.bits, 1 << (4 + 5));
    EXPECT_EQ(effects.killed.size(), 1u);
    EXPECT_EQ(p->effect_shown, 0);
    // The real contest control: the pull in force moves the rope only while nobody talks.
    t.slot.bits |= kRopePulling;
    t.slot.current_pull = 10.0f;
    t.slot.shared_offset = 1.0f;
    auto* data = reinterpret_cast<uint8_t*>(&t.slot);
    // With the talk bit set, a pull of 10 leaves the offset at 1. The same four steps after the
    // talk, further down, bring it to 2.
    for (uint32_t f = 0; f < 4; f++) event14_step(data, f);
    EXPECT_FLOAT_EQ(t.slot.shared_offset, 1.0f);
    // While talking the animation follows the counter and the participant keeps its home z.
    t.rig.fakes.demo_running_types = {7};
    // Half the counter again, 40 / 2 = 20, as at the start, so the participant is in step with the
    // others when it goes back to pulling.
    t.slot.frame_counter = 40;
    a->world.pos.z = 0.0f;
    EXPECT_EQ(rope_participant_talk_end(a), 0);
    EXPECT_FLOAT_EQ(p->npc.anime[0].frame.current, 20.0f);
    EXPECT_FLOAT_EQ(a->world.pos.z, a->home.pos.z);
    t.rig.fakes.demo_running_types = {};
    // Ending the talk returns to the row it interrupted and clears the talk bit only; the pull
    // still in force carries on.
    EXPECT_EQ(rope_participant_talk_end(a), 1);
    EXPECT_EQ(p->row, 3);
    EXPECT_EQ(t.slot.bits, kRopePulling);
    for (uint32_t f = 0; f < 4; f++) event14_step(data, f);
    EXPECT_FLOAT_EQ(t.slot.shared_offset, 2.0f);
}

TEST(RopeParticipant, LeaveOnceTheContestIsOver) {
    Rope t;
    rope_participant* a = t.spawn(0xD060);
    rope_participant* b = t.spawn(0xD061);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    t.slot.state = kRopeStarts;
    t.rig.world.frames(2);
    EXPECT_TRUE(t.alive(a));
    EXPECT_TRUE(t.alive(b));
    // Participant 2's bit set: it stays; participant 1 leaves and its removal sets its bit.
    t.slot.state = kRopeOver;
    // A participant whose own bit is set counts as gone already, so the end of the contest does
    // not send it away.
    t.slot.bits = 1 << 2;
    t.rig.world.frames(3);
    EXPECT_FALSE(t.alive(a));
    EXPECT_TRUE(t.alive(b));
    EXPECT_EQ(t.slot.bits & 0x1F, 1 << 1 | 1 << 2);
}

// The town built anew while the contest goes on (a scene's end removes every character, the
// last made first, and the next scene makes them again): the host and the four participants are
// back at the rope and pull again, whichever of them was made first. The host's removal alone
// still ends the contest: every participant there leaves.
TEST(RopeParticipant, TheTeamsAreAtTheRopeAgainWhenTheTownIsBuiltAnewAndLeaveWithTheHost) {
    // Both orders matter. With the host made last, the participants are made while the slot still
    // says the contest is over, and they must not take that as the order to leave.
    for (const bool host_first : {true, false}) {
        SCOPED_TRACE(host_first ? "the host made first" : "the host made last");
        Rope t;
        install_rope_host();
        m_actor_register_profile(kRopeProfile, &event_rope_profile);
        PlayState* p = t.play();
        const auto make_all = [&] {
            const auto host = [&] {
                m_actor_spawn(&p->actors, p, kRopeHostProfile, 500, 0, 550, 0, 0, 0, 1, 1, -1, kRopeHostId, -1, 255,
                              -1);
            };
            if (host_first) host();
            for (uint16_t id = 0xD060; id <= 0xD063; id++)
                m_actor_spawn(&p->actors, p, kRopeParticipantProfile, 500, 0, 600, 0, 0, 0, 1, 1, -1, id, -1, 255, -1);
            if (!host_first) host();
            // No frame runs until all five are made; these frames then give the host time to lay
            // out the rope and the participants time to start.
            t.rig.world.frames(20);
        };
        const auto pulling = [&] {
            int n = 0;
            for (Actor* v : t.rig.world.villagers())
                if (v->profile_id == kRopeParticipantProfile && rope_participant_of(v)->row != 0) n++;
            return n;
        };
        const auto remove = [&](bool participants) {
            ActorList& list = p->actors.lists[kPartVillagers];
            for (Actor* a = list.head; a != nullptr;) {
                // Read before the delete, after which the actor's own link can no longer be relied
                // on.
                Actor* next = a->next;
                if (a->profile_id == kRopeHostProfile || (participants && a->profile_id == kRopeParticipantProfile))
                    m_actor_delete(&p->actors, a, p);
                a = next;
            }
            t.rig.world.frames(3);
        };
        make_all();
        ASSERT_EQ(t.slot.state, kRopeStarts);
        ASSERT_EQ(pulling(), 4);
        // The slot belongs to the test and is not reset here, so the second town begins with the
        // state and bits the first one left behind.
        remove(true);
        EXPECT_EQ(t.slot.state, kRopeOver);
        make_all();
        EXPECT_EQ(t.slot.state, kRopeStarts);
        EXPECT_EQ(pulling(), 4) << "the teams left the rope of the rebuilt town";
        // Only the host is deleted by hand. The participants must notice the end of the contest
        // and leave by themselves within the three frames.
        remove(false);
        EXPECT_EQ(t.slot.state, kRopeOver);
        EXPECT_EQ(pulling(), 0) << "participants stay after the host";
        // Every bit of the mask must be set, so each participant has left its mark on the way out.
        EXPECT_EQ(t.slot.bits & kRopeGone, kRopeGone);
    }
}

} // namespace
