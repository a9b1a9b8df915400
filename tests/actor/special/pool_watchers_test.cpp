// The pool-side watchers: facings by pool type for the edge watcher (with its shifts) and each
// member, the pose held in the own action with its look ahead, the lines by kind, member and the
// pool event with the present members' names, and a town without a pool block.
#include "actor/npc/npc_event_file.h"
#include "actor/special/ac_pool_watchers.h"
#include "game/m_field_info.h"
#include "game/m_message.h"
#include "game/m_npc_record.h"
#include "game/m_npc_schedule.h"
#include "game/play.h"
#include "static/gamemath/gamemath.h"
#include "support/game/game_harness.h"
#include "support/game/shop_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using namespace orv::game_test;

// Value handed out by the random source while a Pool exists. It is shared by the tests and keeps
// its last setting, so a test that checks which line is chosen sets it right before the greeting.
float g_r = 0.0f;
float fixed_r() { return g_r; }

// Differs from all the facings in the tables below, 0 included, so a watcher that never took its
// facing from the pool type shows up at once.
constexpr int16_t kSpawnFacing = 0x1234;

// One town with at most one pool block. The town arrays, event slots and random source are global,
// so they are reset on the way in and on the way out. The rig, being a member, is built before the
// constructor body and outlives the destructor body.
struct Pool {
    ShopFloorRig rig;
    // The pool block of type k at block (2, 2); -1 for a town without one.
    explicit Pool(int k) {
        install_pool_watchers();
        clear_town();
        if (k >= 0) {
            // Both arrays take the same index, 2 + 7 * 2 = 16: column 2 of row 2 in rows of seven.
            // Kinds 69 to 75 give pool types 0 to 6; type 3, for example, is written as 72.
            field_town_kind_flags[2 + 7 * 2] = 0x8000;
            field_town_kinds[2 + 7 * 2] = static_cast<uint8_t>(69 + k);
        }
        npc_event_slots_clear_all();
        random_set_source(&fixed_r);
    }
    ~Pool() {
        random_set_source(nullptr);
        npc_event_slots_clear_all();
        clear_town();
    }
    static void clear_town() {
        std::fill(std::begin(field_town_kind_flags), std::end(field_town_kind_flags), 0u);
        std::fill(std::begin(field_town_kinds), std::end(field_town_kinds), 0);
    }
    PlayState* play() { return rig.world.play(); }
    // Runs two frames before returning, so callers see the actor after its first moves and not
    // just after its creation. The pointer may be null, which callers assert on.
    Actor* spawn(int16_t profile, uint16_t name_id, float x = 300.0f, float z = 300.0f) {
        PlayState* p = play();
        Actor* a = m_actor_spawn(&p->actors, p, profile, x, 0, z, 0, kSpawnFacing, 0, 1, 1, -1, name_id, -1, 255, -1);
        rig.world.frames(2);
        return a;
    }
    // Calls the greeting directly, without a talk request. The message is first set to -1, so a
    // greeting that chooses no line cannot pass with the number of the talk before it.
    int32_t greet(void (*start)(Actor*, PlayState*), Actor* a) {
        rig.talk_message = -1;
        start(a, play());
        return rig.talk_message;
    }
};

// Angles are signed 16-bit values, so 0xA000 is held as -24576. Compared unconverted, the table's
// 40960 would never equal it.
int16_t s16(uint16_t v) { return static_cast<int16_t>(v); }

TEST(PoolWatchers, FacingsByPoolTypeAndTheEdgeWatchersShifts) {
    // Table A: the edge watcher's facing and shifts; table B: the members' facings.
    const uint16_t edge_facing[7] = {0xA000, 0x2000, 0x6000, 0xE000, 0xE000, 0x2000, 0xA000};
    // Indexed by pool type and added to the spawn point (300, 300): type 1 puts the edge watcher
    // at (339, 339), type 2 at (339, 301).
    const float shift_x[7] = {1, 39, 39, 1, 1, 39, 1};
    const float shift_z[7] = {1, 39, 1, 39, 39, 39, 1};
    // Rows are members, columns pool types. Rows 1 and 2 are equal and the last is all 0, which
    // the two checks after the member loop state again.
    const uint16_t member_facing[5][7] = {
        {0xC000, 0x4000, 0xA000, 0x8000, 0xE000, 0xC000, 0x2000},
        {0x2000, 0xA000, 0xE000, 0x2000, 0xE000, 0xE000, 0xC000},
        {0x2000, 0xA000, 0xE000, 0x2000, 0xE000, 0xE000, 0xC000},
        {0xE000, 0xE000, 0, 0, 0x2000, 0x6000, 0xE000},
        {0, 0, 0, 0, 0, 0, 0},
    };
    for (int k = 0; k < 7; k++) {
        SCOPED_TRACE(k);
        // A fresh town for each type; its destructor removes the pool block before the next type
        // is laid.
        Pool t(k);
        ASSERT_EQ(field_town_layout_block_type_no(), k);
        Actor* edge = t.spawn(kPoolEdgeWatcherProfile, 0xD03E);
        ASSERT_NE(edge, nullptr);
        EXPECT_EQ(edge->shape_angle.y, s16(edge_facing[k]));
        EXPECT_EQ(edge->world.angle.y, s16(edge_facing[k]));
        EXPECT_EQ(npc_of(edge)->target_facing, s16(edge_facing[k]));
        EXPECT_FLOAT_EQ(edge->world.pos.x, 300.0f + shift_x[k]);
        EXPECT_FLOAT_EQ(edge->world.pos.z, 300.0f + shift_z[k]);
        int16_t seen[5] = {};
        for (int m = 0; m < 5; m++) {
            SCOPED_TRACE(m);
            Actor* a =
                t.spawn(kPoolWatcherProfile, static_cast<uint16_t>(kPoolFirstMemberId + m), 100.0f + 100 * m, 560.0f);
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(pool_watcher_of(a)->member, m);
            seen[m] = a->shape_angle.y;
            EXPECT_EQ(seen[m], s16(member_facing[m][k]));
            EXPECT_EQ(npc_of(a)->target_facing, seen[m]);
            // The members stay where they were made.
            EXPECT_FLOAT_EQ(a->world.pos.x, 100.0f + 100 * m);
        }
        EXPECT_EQ(seen[2], seen[1]); // 0xD041 faces as 0xD040
        EXPECT_EQ(seen[4], 0);       // 0xD043 faces 0 whatever the type
    }
}

TEST(PoolWatchers, HoldTheirPoseAndLookAheadButTheLastMember) {
    Pool t(3);
    struct Case {
        int16_t profile;
        uint16_t id;
        int32_t animation, talk_override, pose_mode;
        float look_dy; // 0: no look request
    };
    const Case cases[] = {
        {kPoolEdgeWatcherProfile, 0xD03E, 77, 77, 1, -30.0f},
        {kPoolWatcherProfile, 0xD03F, 5, 72, 1, 30.0f},
        {kPoolWatcherProfile, 0xD042, 5, 72, 1, 30.0f},
        {kPoolWatcherProfile, 0xD043, 76, 76, 2, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Actors of earlier cases stay in the same world, so each gets its own place from its id:
        // 0xD03E at x 200, 0xD03F at 260, 0xD042 at 440 and 0xD043 at 500.
        Actor* a = t.spawn(c.profile, c.id, 200.0f + 60.0f * (c.id - 0xD03E));
        ASSERT_NE(a, nullptr);
        a->flags |= kActorDrawAlways; // drawn by the game's view, where a draw turns the head
        t.rig.world.frames(3);
        npc_actor* npc = npc_of(a);
        EXPECT_EQ(npc->action_kind, 22);
        EXPECT_EQ(npc->animation, c.animation);
        EXPECT_EQ(npc->override_21, c.talk_override);
        EXPECT_EQ(npc->talk_pose_mode, c.pose_mode);
        EXPECT_EQ(npc->flags, 311u);
        EXPECT_EQ(npc->ground_check_mode, c.profile == kPoolEdgeWatcherProfile ? 1 : 0);
        // The pose ends: the own action starts again with its animation.
        npc->action_state = 255;
        t.rig.world.frame();
        EXPECT_EQ(npc->action_kind, 22);
        // The animation number would read the same had nothing happened; the state having left 255
        // is what shows the restart.
        EXPECT_NE(npc->action_state, 255);
        EXPECT_EQ(npc->animation, c.animation);
        // The look: 40 ahead of the eye along the facing, 30 below or above it.
        const int16_t f = a->shape_angle.y;
        // With facing 0 the sine is 0 and the cosine 1, so the point lies 40 along +z; with 0x8000
        // it lies 40 along -z.
        const Vec3f ahead = {a->eye.pos.x + 40.0f * angle_sin_f32(f), a->eye.pos.y + c.look_dy,
                             a->eye.pos.z + 40.0f * angle_cos_f32(f)};
        const bool looks = npc->applied_mode == 2 && std::fabs(npc->applied_position.x - ahead.x) < 0.01f &&
                           std::fabs(npc->applied_position.y - ahead.y) < 0.01f &&
                           std::fabs(npc->applied_position.z - ahead.z) < 0.01f;
        EXPECT_EQ(looks, c.look_dy != 0.0f);
    }
}

TEST(PoolWatchers, LinesByKindMemberAndThePoolEvent) {
    Pool t(0);
    Actor* edge = t.spawn(kPoolEdgeWatcherProfile, 0xD03E);
    Actor* second = t.spawn(kPoolWatcherProfile, 0xD040, 250.0f);
    Actor* last = t.spawn(kPoolWatcherProfile, 0xD043, 350.0f);
    ASSERT_NE(edge, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(last, nullptr);
    // First line for each actor kind. The kinds' blocks are 15 lines apart, and the event set lies
    // 8342 above the quiet one.
    const int32_t quiet[6] = {7856, 7871, 7841, 7886, 7901, 7916};
    const int32_t running[6] = {16198, 16213, 16183, 16228, 16243, 16258};
    for (bool event : {false, true}) {
        SCOPED_TRACE(event);
        t.rig.fakes.event_flags[kPoolEvent] = event ? 1 : 0;
        const int32_t* set = event ? running : quiet;
        g_r = 0.7f; // floor(3 r) = 2
        EXPECT_EQ(t.greet(&pool_edge_greeting, edge), set[npc_actor_kind(npc_of(edge))] + 2);
        // 0xD040 is member 1 and starts 3 lines into the block: a first line of 7856 gives 7856 +
        // 3 + 2 = 7861.
        EXPECT_EQ(t.greet(&pool_member_greeting, second), set[npc_actor_kind(npc_of(second))] + 3 + 2);
        g_r = 0.0f;
        // 0xD043 is member 4 and starts 12 lines in; with three lines to choose from, its highest
        // is 14, still inside the block of 15.
        EXPECT_EQ(t.greet(&pool_last_member_greeting, last), set[npc_actor_kind(npc_of(last))] + 12);
    }
    // The offer chooses the last member's own greeting.
    t.rig.fakes.demo_start = nullptr;
    npc_of(last)->talk_request(last, t.play());
    EXPECT_EQ(t.rig.fakes.demo_start, &pool_last_member_greeting);
    // The pointer still holds the last member's greeting here, so this request has to replace it.
    npc_of(second)->talk_request(second, t.play());
    EXPECT_EQ(t.rig.fakes.demo_start, &pool_member_greeting);
}

TEST(PoolWatchers, NamesOfTheMembersWhoseEventSlotsExist) {
    Pool t(1);
    // Members 0xD03F and 0xD041 have event slots and stand; 0xD042 has a slot but no actor.
    ASSERT_EQ(npc_event_slot_set(0xD03F, 0, 0xE001, 0), 1);
    ASSERT_EQ(npc_event_slot_set(0xD041, 0, 0xE002, 0), 1);
    ASSERT_EQ(npc_event_slot_set(0xD042, 0, 0xE003, 0), 1);
    Actor* first = t.spawn(kPoolWatcherProfile, 0xD03F, 200.0f);
    Actor* third = t.spawn(kPoolWatcherProfile, 0xD041, 300.0f);
    // 0xD043 is the reverse of 0xD042: an actor without an event slot. Insert word 5 must
    // therefore stay as preset, since a name needs both.
    Actor* last = t.spawn(kPoolWatcherProfile, 0xD043, 400.0f);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(third, nullptr);
    ASSERT_NE(last, nullptr);
    // Names are eight bytes without a terminator, so the length is given explicitly.
    auto name_of = [](Actor* a) {
        uint8_t name[8];
        npc_actor_name(name, a);
        return std::string(reinterpret_cast<const char*>(name), 8);
    };
    // The window's insert words 1-5 preset; a greeting overwrites only the present members'.
    message_window* w = mMsg_get_window();
    auto preset = [w] {
        for (int slot = 1; slot <= 5; slot++)
            mMsg_set_insert_word(w, slot, reinterpret_cast<const uint8_t*>("kept    "), 8);
    };
    auto word = [w](int slot) { return std::string(reinterpret_cast<const char*>(w->insert_words[slot]), 8); };
    preset();
    t.greet(&pool_member_greeting, third);
    EXPECT_EQ(word(1), name_of(first));
    EXPECT_EQ(word(2), "kept    ");
    EXPECT_EQ(word(3), name_of(third));
    EXPECT_EQ(word(4), "kept    "); // a slot without its actor
    EXPECT_EQ(word(5), "kept    ");
    // The last member names nobody; the edge watcher names them as the members do.
    preset();
    t.greet(&pool_last_member_greeting, last);
    for (int slot = 1; slot <= 5; slot++) EXPECT_EQ(word(slot), "kept    ");
    Actor* edge = t.spawn(kPoolEdgeWatcherProfile, 0xD03E, 500.0f);
    ASSERT_NE(edge, nullptr);
    // No new preset is needed: the loop above has just shown all five words still reading as kept.
    t.greet(&pool_edge_greeting, edge);
    EXPECT_EQ(word(1), name_of(first));
    EXPECT_EQ(word(2), "kept    ");
    EXPECT_EQ(word(3), name_of(third));
}

TEST(PoolWatchers, WithoutAPoolBlockKeepTheirSpawnFacingAndPlaceAndStillTalk) {
    // With -1 the constructor writes no block, so the type reads back as -1, which must not be
    // used to index the facing and shift tables.
    Pool t(-1);
    ASSERT_EQ(field_town_layout_block_type_no(), -1);
    Actor* edge = t.spawn(kPoolEdgeWatcherProfile, 0xD03E);
    Actor* member = t.spawn(kPoolWatcherProfile, 0xD040, 250.0f, 560.0f);
    ASSERT_NE(edge, nullptr);
    ASSERT_NE(member, nullptr);
    for (Actor* a : {edge, member}) {
        EXPECT_EQ(a->shape_angle.y, kSpawnFacing);
        EXPECT_EQ(npc_of(a)->target_facing, kSpawnFacing);
    }
    // Even the smallest shift would show here, as 301.
    EXPECT_FLOAT_EQ(edge->world.pos.x, 300.0f);
    EXPECT_FLOAT_EQ(edge->world.pos.z, 300.0f);
    t.rig.world.frames(3);
    EXPECT_EQ(npc_of(edge)->action_kind, 22);
    EXPECT_EQ(npc_of(edge)->animation, 77);
    EXPECT_EQ(npc_of(member)->action_kind, 22);
    t.rig.fakes.demo_start = nullptr;
    npc_of(edge)->talk_request(edge, t.play());
    EXPECT_EQ(t.rig.fakes.demo_start, &pool_edge_greeting);
    EXPECT_EQ(pool_watcher_talk_ready(edge, t.play()), 1);
    // The talk counts as ended only once no talk demo runs: 0 while type 7 is running, 1 when the
    // list is empty.
    t.rig.fakes.demo_running_types = {7};
    EXPECT_EQ(pool_watcher_talk_end(edge), 0);
    t.rig.fakes.demo_running_types = {};
    EXPECT_EQ(pool_watcher_talk_end(edge), 1);
}

} // namespace
