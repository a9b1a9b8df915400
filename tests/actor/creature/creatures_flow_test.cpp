// The creatures together: the insect set fills a block that the manager culls once the player has
// gone; the player's slots reach the insects and the float; a river fish from the fish set bites,
// is landed and let go, flies back as a released fish and ends as a shadow.
#include <gtest/gtest.h>

#include "actor/creature/ac_gyo_behaviour.h"
#include "actor/creature/ac_gyo_kage.h"
#include "actor/creature/ac_set_ovl.h"
#include "game/common_block.h"
#include "game/m_clock.h"
#include "game/m_collision_bg.h"
#include "game/m_player_act.h"
#include "game/m_player_neighbours.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "support/game/creature_rig.h"

namespace {
using namespace orv::game_test;

struct FlowRig {
    FreshTown town;
    CreatureRig rig;
    ScriptedRandom random;
    SpawnSetControl control{};
};

TEST(CreatureFlow, TheInsectSetFillsABlockThatIsCulledOnceThePlayerLeaves) {
    FlowRig f;
    game_clock().now = rtc_at(2003, 9, 10, 16, 0, 0);
    f.random.queue({0.0f, 0.01f, 0.5f, 0.0f}); // a swarm of six dragonflies
    ASSERT_NE(insect_spawn_set_run(&f.control, f.rig.play()), 0);
    int live = 0;
    for (const InsectRecord& r : f.rig.insects->records) live += r.in_use;
    EXPECT_EQ(live, 6);
    f.rig.insect_frame();
    for (const InsectRecord& r : f.rig.insects->records)
        if (r.in_use) {
            EXPECT_EQ(r.item, 0x2D0A); // the module's pocket item
        }
    // The player walks two blocks away and the view turns from the block.
    f.rig.shell.place_player(1500.0f, 0.0f, 1500.0f);
    f.rig.play()->player_block_x = 1;
    f.rig.play()->player_block_z = 1;
    f.rig.play()->view_projection[0].m[3][0] = 5000.0f;
    f.rig.insect_frame();
    live = 0;
    for (const InsectRecord& r : f.rig.insects->records) live += r.in_use;
    EXPECT_EQ(live, 0);
}

TEST(CreatureFlow, ThePlayersSlotsReachTheInsectsAndTheFloat) {
    FlowRig f;
    const PlayerNeighbours n = player_neighbours_program_table();
    const PlayerActNeighbours act = player_act_neighbours_program_table();
    EXPECT_EQ(n.insect_disturbance_offered(), 1);
    n.insect_set_disturbance(2, 9, 10);
    EXPECT_EQ(service_table_pointers().insect->disturbance_unit_x, 9);
    const Vec3f at = {200.0f, 0.0f, 200.0f};
    Actor* let_go = n.insect_make_at(f.rig.play(), 5, &at); // the number the pockets let go
    ASSERT_EQ(let_go, &f.rig.insects->records[8].actor);
    f.rig.insect_frame();
    EXPECT_EQ(act.insect_number(let_go), 5);
    EXPECT_EQ(act.insect_item(let_go), 0x2D05);
    const Vec3f head = {210.0f, 30.0f, 190.0f};
    act.insect_place(let_go, 0, &head);
    EXPECT_EQ(f.rig.insects->records[8].held, 1);
    EXPECT_EQ(let_go->world.pos.y, 30.0f);
    act.insect_scale(let_go, 0.5f);
    EXPECT_FLOAT_EQ(let_go->scale.x, 0.005f);
    EXPECT_EQ(n.shown_actor_done(let_go, 0), 0);
    act.insect_release(let_go, f.rig.play(), nullptr);
    EXPECT_EQ(f.rig.insects->records[8].in_use, 0);
    EXPECT_EQ(n.shown_actor_done(let_go, 0), 1);
    // The float: the rod's mode is its command, its stage the player's report.
    FishingFloat* fl = f.rig.spawn_float({0, 0, 0}, 0);
    n.float_set_mode(&fl->actor, 6);
    EXPECT_EQ(fl->command, 6);
    act.float_command(&fl->actor, 3);
    EXPECT_EQ(fl->command, 3);
    const float target[3] = {1, 2, 3};
    n.float_set(&fl->actor, kFloatTarget, target);
    EXPECT_EQ(fl->cast_target.z, 3.0f);
    const float scale[3] = {0.02f, 0.02f, 0.02f};
    n.float_set(&fl->actor, kFloatScale, scale);
    EXPECT_FLOAT_EQ(fl->hooked_scale / 100.0f, 0.02f);
    fl->sub_state = 5;
    EXPECT_EQ(n.float_mode(&fl->actor), 5);
    EXPECT_EQ(act.float_report(&fl->actor), 5);
    fl->hooked_kind = 12;
    EXPECT_EQ(act.float_fish_kind(&fl->actor), 12);
    EXPECT_EQ(act.float_fish_item(&fl->actor), 0x230C);
    // The shown fish of an item: a released fish.
    f.rig.play()->submenu.release_position = {300, 0, 300};
    Actor* shown = n.display_actor_spawn(f.rig.play(), 0x2301, 0, &at);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->profile_id, kReleasedFishProfile);
    EXPECT_EQ(n.shown_actor_done(shown, 1), 0);
}

TEST(CreatureFlow, ARiverFishIsHookedLandedLetGoAndEndsAsAShadow) {
    FlowRig f;
    game_clock().now = rtc_at(2003, 9, 10, 12, 0, 0); // period 16, time class 2
    f.rig.field.kind_flags(0, 0, 0x80);
    f.rig.water_rect(0, 0, 15, 15);
    // The marker's new lead, kind 0 (the first entry) at rank 0, the unit, then the idle's time.
    f.random.queue({0.0f, 0.99f, 0.0f, 0.5f});
    ASSERT_EQ(fish_spawn_set_run(&f.control, f.rig.play()), 1);
    FishRecord& fish = f.rig.fish->records[0];
    ASSERT_EQ(fish.live, 1);
    EXPECT_EQ(fish.kind, 0);
    const Vec3f start = fish.actor.world.pos;
    EXPECT_EQ(start.x, 80.0f); // the unit (2, 2)'s first water point
    const float water = m_collision_bg_water_height(&start);
    FishingFloat* fl = f.rig.spawn_float({start.x, water - 4.0f, start.z - 30.0f}, 3);
    fl->phase = 1;
    for (int i = 0; i < 200 && fish.state != 4; ++i) f.rig.fish_frame();
    ASSERT_EQ(fish.state, 4);
    fl->phase = 2;
    f.random.queue_repeat(0.1f, 4); // a 1-in-4 bite; the rubbish draw misses
    for (int i = 0; i < 100 && fish.state != 5; ++i) f.rig.fish_frame();
    ASSERT_EQ(fish.state, 5);
    fl->phase = 5;
    f.rig.fish_frame();
    f.rig.fish_frame();
    f.rig.fish_frame();
    EXPECT_EQ(fish.draw_mode, 1);
    // Let go toward the catch point on the water.
    f.rig.play()->submenu.release_position = {start.x, water, start.z + 20.0f};
    fish.actor.world.pos.y = water + 30.0f;
    fl->rest_point = fish.actor.world.pos;
    fl->phase = 8;
    f.rig.fish_frame();
    EXPECT_EQ(fish.live, 0);
    Actor* released = fl->hooked_fish;
    ASSERT_NE(released, nullptr);
    for (int i = 0; i < 200 && released->move != nullptr; ++i) released_fish_move(released, f.rig.play());
    EXPECT_EQ(released->move, nullptr);
    Actor* shadow = f.rig.find_profile(kFishShadowProfile);
    ASSERT_NE(shadow, nullptr);
    int frames = 0;
    while (shadow->move != nullptr && frames < 200) {
        fish_shadow_move(shadow, f.rig.play());
        ++frames;
    }
    EXPECT_EQ(frames, 100);
}

} // namespace
