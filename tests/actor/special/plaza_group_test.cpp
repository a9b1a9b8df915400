// The plaza group: facings by member and layout variant with member 0's shift, the loop of the
// one animation at the kind's speed, the held tool, the lines naming the members present, the
// member table starting empty, and a town without a pool block.
#include "actor/npc/npc_event_file.h"
#include "actor/special/ac_plaza_group.h"
#include "game/m_field_info.h"
#include "game/m_message.h"
#include "game/m_npc_record.h"
#include "game/play.h"
#include "game/villager_record.h"
#include "static/gamemath/gamemath.h"
#include "support/game/game_harness.h"
#include "support/game/shop_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using namespace orv::game_test;

// The value each random draw returns while a Plaza lives. It sits at namespace scope because
// random_set_source is handed a plain function that can carry no state. No rig resets it, so a
// test whose result depends on the draw sets it first.
float g_r = 0.0f;
float fixed_r() { return g_r; }

// Not a value of the facing table below, so a member that kept its spawn facing can be told from
// one that was turned.
constexpr int16_t kSpawnFacing = 0x1234;

struct Plaza {
    ShopFloorRig rig;
    // The pool block of layout variant v at block (2, 2); -1 for a town without one.
    explicit Plaza(int v) {
        // The group table and the town arrays are globals that outlive a test, so both ends of the
        // rig's life reset them.
        install_plaza_group();
        plaza_group() = {};
        clear_town();
        if (v >= 0) {
            field_town_kind_flags[2 + 7 * 2] = 0x8000;
            // Blocks are indexed as column + 7 * row, here 2 + 14 = 16. Variants 0 to 6 become
            // kinds 69 to 75. With no such entry field_town_layout_block_type_no() gives -1, which
            // the last test relies on.
            field_town_kinds[2 + 7 * 2] = static_cast<uint8_t>(69 + v);
        }
        random_set_source(&fixed_r);
    }
    ~Plaza() {
        // The actors go while the table still lists them: removing a member clears its entry and
        // lowers the live count, which must not happen after the reset.
        rig.world.delete_actors();
        plaza_group() = {};
        random_set_source(nullptr);
        clear_town();
    }
    static void clear_town() {
        std::fill(std::begin(field_town_kind_flags), std::end(field_town_kind_flags), 0u);
        std::fill(std::begin(field_town_kinds), std::end(field_town_kinds), 0);
    }
    PlayState* play() { return rig.world.play(); }
    // Puts member m at x = 100 + 110 m and z = 400, so member 2 starts at x = 320, and runs some
    // frames before returning so that its set-up has taken effect. The id carries the member
    // number. A failed spawn gives null, which callers check before use.
    plaza_member* spawn(int m, int frames = 2) {
        PlayState* p = play();
        const float x = 100.0f + 110.0f * m;
        Actor* a = m_actor_spawn(&p->actors, p, kPlazaGroupProfile, x, 0, 400, 0, kSpawnFacing, 0, 1, 1, -1,
                                 static_cast<uint16_t>(kPlazaFirstMemberId + m), -1, 255, -1);
        rig.world.frames(frames);
        return a != nullptr ? plaza_member_of(a) : nullptr;
    }
};

TEST(PlazaGroup, FacingsByMemberAndVariantAndMemberZerosShift) {
    // Rows are members and columns are variants: facing[3][2] = 0x8000 is member 3 in variant 2.
    // The casts below are needed because the angles are signed, so 0xA000 is compared as -24576.
    const uint16_t facing[5][7] = {
        {0xA000, 0x2000, 0x6000, 0xE000, 0xE000, 0x2000, 0xA000},
        {0x2000, 0xA000, 0x2000, 0x2000, 0xE000, 0xE000, 0xC000},
        {0x2000, 0xA000, 0x2000, 0x2000, 0xE000, 0xE000, 0xC000},
        {0xE000, 0xE000, 0x8000, 0x0000, 0x2000, 0x4000, 0xE000},
        {0x4000, 0x0000, 0x0000, 0xA000, 0xA000, 0x6000, 0x6000},
    };
    for (int v = 0; v < 7; v++) {
        SCOPED_TRACE(v);
        // Built anew for each variant, so the town entry exists before the first spawn and the
        // live count starts from 0 instead of adding up over the variants.
        Plaza t(v);
        for (int m = 0; m < 5; m++) {
            SCOPED_TRACE(m);
            plaza_member* p = t.spawn(m);
            ASSERT_NE(p, nullptr);
            Actor* a = npc_base(&p->npc);
            EXPECT_EQ(a->shape_angle.y, static_cast<int16_t>(facing[m][v]));
            EXPECT_EQ(a->world.angle.y, static_cast<int16_t>(facing[m][v]));
            EXPECT_EQ(p->npc.target_facing, static_cast<int16_t>(facing[m][v]));
            // Member 0 moves 20 towards +x and +z; the others stay.
            const float shift = m == 0 ? 20.0f : 0.0f;
            EXPECT_FLOAT_EQ(a->world.pos.x, 100.0f + 110.0f * m + shift);
            EXPECT_FLOAT_EQ(a->world.pos.z, 400.0f + shift);
        }
        EXPECT_EQ(plaza_group().live, 5);
    }
}

TEST(PlazaGroup, LoopsItsAnimationAtTheKindsSpeed) {
    Plaza t(2);
    plaza_member* p = t.spawn(1);
    ASSERT_NE(p, nullptr);
    uint8_t record[0x20] = {};
    uint8_t* saved = p->npc.town_record;
    // The kind is read through this pointer, so swapping in a local buffer lets one member take on
    // all six kinds without a new spawn.
    p->npc.town_record = record;
    const float speed[6] = {0.5f, 0.525f, 0.5f, 0.55f, 0.6f, 0.45f};
    for (int kind = 0; kind < 6; kind++) {
        SCOPED_TRACE(kind);
        record[kVidKind] = static_cast<uint8_t>(kind);
        // Cleared each time, so the 1 expected below must come from this call and not from the
        // kind before.
        p->npc.has_fixed_play_speed = 0;
        plaza_member_start_action(p);
        EXPECT_EQ(p->npc.has_fixed_play_speed, 1);
        EXPECT_FLOAT_EQ(p->npc.fixed_play_speed, speed[kind]);
        EXPECT_EQ(p->npc.animation, kPlazaAnimation);
    }
    // The buffer is declared after t and so ends its life first. The old pointer must be back
    // before t's destructor deletes the actor.
    p->npc.town_record = saved;
    // The loop counter is 1 + floor(2 r); the action ends on the completed loop after it reaches 0.
    struct Case {
        float r;
        int counter, loops;
    };
    // For r = 0.49, 2 r is 0.98 and the counter is 1; for r = 0.5 it is 2. One more loop than the
    // counter is needed, because the loop that brings it to 0 does not yet end the action.
    const Case cases[] = {{0.0f, 1, 2}, {0.49f, 1, 2}, {0.5f, 2, 3}, {0.99f, 2, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.r);
        g_r = c.r;
        plaza_member_start_action(p);
        EXPECT_EQ(p->npc.loop_counter, c.counter);
        EXPECT_EQ(p->npc.action_state, 0);
        p->npc.play_state = 0; // mid-loop frames count nothing
        p->step(p, t.play());
        EXPECT_EQ(p->npc.loop_counter, c.counter);
        p->npc.play_state = 2;
        // The play state stays at 2 because no world frame runs in between, so each step counts as
        // a completed loop. With a counter of 2, two steps leave the state at 0 and the third sets
        // 255.
        for (int loop = 1; loop < c.loops; loop++) p->step(p, t.play());
        EXPECT_EQ(p->npc.action_state, 0);
        p->step(p, t.play());
        EXPECT_EQ(p->npc.action_state, 255);
    }
}

TEST(PlazaGroup, HoldsItsToolAndLoopsWithoutEnd) {
    Plaza t(0);
    plaza_member* p = t.spawn(2, 4);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(t.rig.fakes.log.starting("make_tool(47,4)").size(), 1u);
    EXPECT_NE(p->npc.held_tool_actor, nullptr);
    EXPECT_EQ(p->npc.action_kind, 22);
    EXPECT_EQ(p->npc.override_21, kPlazaAnimation);
    EXPECT_EQ(p->npc.talk_pose_mode, 1);
    // The action ending starts it again.
    p->npc.action_state = 255;
    // 255 is the state in which the step leaves a finished action. One frame must be enough to
    // restart it, and the tool already held is not made a second time.
    t.rig.world.frame();
    EXPECT_EQ(p->npc.action_kind, 22);
    EXPECT_NE(p->npc.action_state, 255);
    EXPECT_EQ(p->npc.animation, kPlazaAnimation);
    EXPECT_EQ(t.rig.fakes.log.starting("make_tool(47,4)").size(), 1u);
}

TEST(PlazaGroup, LinesNameOnlyTheMembersPresent) {
    Plaza t(4);
    plaza_member* first = t.spawn(0);
    plaza_member* fourth = t.spawn(3);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(fourth, nullptr);
    EXPECT_EQ(plaza_group().member[0], npc_base(&first->npc));
    EXPECT_EQ(plaza_group().member[3], npc_base(&fourth->npc));
    auto name_of = [](plaza_member* p) {
        uint8_t name[8];
        npc_actor_name(name, npc_base(&p->npc));
        return std::string(reinterpret_cast<const char*>(name), 8);
    };
    message_window* w = mMsg_get_window();
    // Filling all five slots first shows which ones the talk start leaves alone.
    for (int slot = 1; slot <= 5; slot++)
        mMsg_set_insert_word(w, slot, reinterpret_cast<const uint8_t*>("kept    "), 8);
    auto word = [w](int slot) { return std::string(reinterpret_cast<const char*>(w->insert_words[slot]), 8); };
    g_r = 0.7f; // floor(3 r) = 2
    t.rig.talk_message = -1;
    plaza_member_start(npc_base(&fourth->npc), t.play());
    EXPECT_EQ(word(1), name_of(first));
    EXPECT_EQ(word(4), name_of(fourth));
    for (int slot : {2, 3, 5}) EXPECT_EQ(word(slot), "kept    ");
    const int32_t base[6] = {7946, 7961, 7931, 7976, 7991, 8006};
    // Each kind has 15 lines, 3 for each of the 5 members. Member 3 with draw 2 adds 9 + 2 = 11,
    // so kind 0 gives 7957.
    EXPECT_EQ(t.rig.talk_message, base[npc_actor_kind(&fourth->npc)] + 3 * 3 + 2);
    // The offer and the talk's end.
    t.rig.fakes.demo_start = nullptr;
    fourth->npc.talk_request(npc_base(&fourth->npc), t.play());
    EXPECT_EQ(t.rig.fakes.demo_start, &plaza_member_start);
    t.rig.fakes.demo_running_types = {7};
    EXPECT_EQ(plaza_member_talk_end(npc_base(&fourth->npc)), 0);
    t.rig.fakes.demo_running_types = {};
    EXPECT_EQ(plaza_member_talk_end(npc_base(&fourth->npc)), 1);
    // A member removed leaves the table.
    m_actor_delete(&t.play()->actors, npc_base(&first->npc), t.play());
    EXPECT_EQ(plaza_group().member[0], nullptr);
    EXPECT_EQ(plaza_group().live, 1);
}

TEST(PlazaGroup, TheFirstMemberAfterAllWereRemovedStartsFromAnEmptyTable) {
    Plaza t(1);
    Actor stale{};
    // A live count of 0: the stale entries are cleared first.
    plaza_group().member[2] = &stale;
    plaza_group().live = 0;
    ASSERT_NE(t.spawn(0), nullptr);
    EXPECT_EQ(plaza_group().member[2], nullptr);
    EXPECT_EQ(plaza_group().live, 1);
    // With members live, the table is kept.
    plaza_group().member[2] = &stale;
    ASSERT_NE(t.spawn(4), nullptr);
    EXPECT_EQ(plaza_group().member[2], &stale);
    EXPECT_EQ(plaza_group().live, 2);
    // The stale actor is destroyed before t, so its address must be out of the table when t's
    // destructor runs.
    plaza_group().member[2] = nullptr;
}

TEST(PlazaGroup, WithoutAPoolBlockKeepsTheSpawnFacingAndPlaceAndStillTalks) {
    Plaza t(-1);
    ASSERT_EQ(field_town_layout_block_type_no(), -1);
    // Member 0 is the one that shifts when there is a layout, so its unchanged position shows that
    // the shift depends on the pool block too.
    plaza_member* p = t.spawn(0, 4);
    ASSERT_NE(p, nullptr);
    Actor* a = npc_base(&p->npc);
    EXPECT_EQ(a->shape_angle.y, kSpawnFacing);
    EXPECT_EQ(p->npc.target_facing, kSpawnFacing);
    EXPECT_FLOAT_EQ(a->world.pos.x, 100.0f);
    EXPECT_FLOAT_EQ(a->world.pos.z, 400.0f);
    EXPECT_EQ(p->npc.action_kind, 22);
    EXPECT_EQ(p->npc.animation, kPlazaAnimation);
    t.rig.fakes.demo_start = nullptr;
    p->npc.talk_request(a, t.play());
    EXPECT_EQ(t.rig.fakes.demo_start, &plaza_member_start);
}

} // namespace
