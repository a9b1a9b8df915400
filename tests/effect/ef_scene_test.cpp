// The controller in a played scene and the landed player's effect calls reaching its table.
#include "support/game/effect_harness.h"
#include "support/game/town_play.h"

#include "effect/ef_assets.h"
#include "effect/ef_hanabi.h"
#include "effect/ef_hanabi_assets.h"
#include "game/m_field_info.h"
#include "game/m_player.h"
#include "game/m_player_act.h"
#include "game/m_clock.h"
#include "game/m_player_frame.h"
#include "game/service_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

using namespace orv::game_test;

// Compares node addresses, so a copy of the node would not count. A null node gives false, because
// the walk stops before null is ever compared.
bool in_light_list(const PlayState* play, const LightNode* node) {
    for (const LightNode* n = play->lights.list; n != nullptr; n = n->next)
        if (n == node) return true;
    return false;
}

// Follows the controller from start to teardown: the service pointer is published from inside the
// actor, a ring made through it is drawn and runs out, and the pointers are gone when the scene
// is.
TEST(EffectScene, TheControllerLivesAsAControlActorOfTheScene) {
    // Declared outside the inner block so that it outlives the town, which takes it by reference.
    FakeNeighbours fakes;
    {
        // The town lives in its own block so that its teardown has run before the two null checks
        // at the end of the test.
        TownPlay town(fakes);
        effect_control_install();
        town.controls = {kEffectControlProfile};
        town.start({});
        town.frame();
        const Actor* control = m_actor_find_profile(&town.play()->actors, kEffectControlProfile, kPartControllers);
        ASSERT_NE(control, nullptr);
        effect_service_table* service = service_table_pointers().effect_service;
        ASSERT_NE(service, nullptr);
        // The published pointer must be the address of the table inside this actor. The cast
        // relies on the generic actor being at the start of EffectControlActor. Since the table
        // lives in the actor, it must be withdrawn before the actor's storage goes.
        EXPECT_EQ(service, &reinterpret_cast<const EffectControlActor*>(control)->service);
        EXPECT_TRUE(in_light_list(town.play(), effect_light_node));
        const Actor* player = player_lib_get_actor(town.play());
        ASSERT_NE(player, nullptr);
        service->make(WATER_RING, &player->world.pos, 1, 0, town.play(), 0, 0, 0);
        // The ring was made between frames, so one more frame has to run before its model can be
        // in the translucent list.
        town.frame();
        EXPECT_FLOAT_EQ(control->world.pos.x, player->world.pos.x) << "the controller follows the player";
        bool drawn = false;
        // The list holds raw addresses, so the ring is recognised by the address of its model's
        // display list.
        for (const GfxCommand& c : walk_gfx(graph_context()->list_start[kListTranslucent]))
            drawn = drawn || c.ptr == reinterpret_cast<uintptr_t>(effect_models.water_ring.list);
        EXPECT_TRUE(drawn) << "the ring in the frame's translucent list";
        for (int i = 0; i < 40; i++) town.frame();
        // Each element is nonzero while its slot is in use, so the OR is zero when both slots are
        // free.
        EXPECT_EQ(effect_active[0] | effect_active[1], 0) << "the ring ran out";
    }
    EXPECT_EQ(service_table_pointers().effect_service, nullptr) << "withdrawn with the scene";
    EXPECT_EQ(effect_light_node, nullptr);
}

// The villager table of a fireworks night: records the attention posts.
std::vector<std::pair<uint8_t, Vec3f>> night_attention;
// Stores the position by value, so the record stays good whatever the caller later does with the
// vector it pointed to. The second argument is ignored.
void record_night_attention(uint8_t kind, void*, const Vec3f* position) {
    night_attention.emplace_back(kind, *position);
}

// HANABI_SET, HANABI_SWITCH and HANABI_DUMMY are left out on purpose: the set and the dummy have
// their own counters in the test below, and counting them here would spoil the five bursts.
bool burst_type(int type) {
    return type == HANABI_Y || type == HANABI_B || type == HANABI_B_DOUBLE || type == HANABI_H;
}

// A fireworks night in the played town: the lake is the player's block (2, 2), the show's switch
// is asked of the controller and runs its volleys through it; the villagers are a fake table.
TEST(EffectScene, AFireworksNightPlaysItsVolleysOverTheLake) {
    FakeNeighbours fakes;
    TownPlay town(fakes);
    effect_control_install();
    town.controls = {kEffectControlProfile};
    town.start({});
    town.frame();
    // Every block's flags are cleared first so that the one set next is the single candidate for
    // the lake.
    std::fill(std::begin(field_town_kind_flags), std::end(field_town_kind_flags), 0u);
    // The table is indexed by column plus row times the column count, so this is column 2 of row
    // 2.
    field_town_kind_flags[2 + TownPlay::kColumns * 2] = 0x8000;
    // Value-initialised, so the entries other than post_attention are null; the show may call
    // nothing else through this table.
    npc_service_table villagers{};
    villagers.post_attention = &record_night_attention;
    // The villager table is a local of this test, so the old pointer is kept and put back before
    // the test ends.
    npc_service_table* const saved = service_table_pointers().npc;
    service_table_pointers().npc = &villagers;
    night_attention.clear();

    effect_service_table* service = service_table_pointers().effect_service;
    ASSERT_NE(service, nullptr);
    Vec3f anywhere{0.0f, 0.0f, 0.0f};
    ASSERT_NE(service->make(HANABI_SWITCH, &anywhere, 3, 0, town.play(), 0xFFFF, 0, 0), 0);
    Vec3f lake;
    ASSERT_TRUE(hanabi_lake_position(&lake));
    // Two whole blocks of 640 make 1280, and half a block, 320, reaches the middle: the lake
    // stands at 1600 on both axes, though the switch was made at the origin.
    EXPECT_FLOAT_EQ(lake.x, 1280.0f + 320.0f);
    EXPECT_FLOAT_EQ(lake.z, 1280.0f + 320.0f);

    // A burst is new where its slot was free, held another type or had less time left.
    struct Slot {
        // What a slot held after the previous frame. The pool has no counter of effects made, so
        // new ones are found by comparing each slot with this record.
        bool live;
        int16_t type;
        float left;
    } before[kEffectPoolSize]{};
    int sets = 0, bursts = 0, dummies = 0, drawn = 0, lit = 0;
    // Stays -1 if no volley is seen, which cannot be mistaken for a frame number.
    int first_set = -1;
    // Runs frames numbered first to first + frames - 1 and adds to the shared counters. The number
    // is just a label, so successive calls must carry on from each other: 1 to 298, 299 to 345,
    // then 346.
    const auto play = [&](int frames, int first) {
        for (int frame = first; frame < first + frames; frame++) {
            town.frame();
            for (int i = 0; i < kEffectPoolSize; i++) {
                const effect_instance& e = effect_pool[i];
                const bool live = effect_active[i] != 0;
                // The time left falls while an effect runs, so a rise within the same type means
                // the slot was reused. A slot that goes from 3 left to 20 left between two frames
                // counts as a new effect.
                const bool fresh =
                    live && (!before[i].live || before[i].type != e.type || e.time_left > before[i].left);
                // The increment is reached for fresh sets alone, and the old value is 0 just once,
                // so first_set keeps the frame of the first volley when later ones come.
                if (fresh && e.type == HANABI_SET && sets++ == 0) first_set = frame;
                if (fresh && burst_type(e.type)) bursts++;
                if (fresh && e.type == HANABI_DUMMY) dummies++;
                // Recorded for idle slots too, so that a slot which empties and fills again is
                // seen as new.
                before[i] = {live, e.type, e.time_left};
            }
            for (const GfxCommand& c : walk_gfx(graph_context()->list_start[kListTranslucent]))
                if (c.ptr == reinterpret_cast<uintptr_t>(effect_hanabi_models.b.list) ||
                    c.ptr == reinterpret_cast<uintptr_t>(effect_hanabi_models.h.list) ||
                    c.ptr == reinterpret_cast<uintptr_t>(effect_hanabi_models.y.list)) {
                    drawn++;
                    // Stops at the first burst model found, so drawn counts frames that show a
                    // burst and not the bursts themselves.
                    break;
                }
            // Counts the frames in which a light is requested, not the number of flashes.
            lit += effect_light_request.status != 0 ? 1 : 0;
        }
    };
    play(298, 1); // the first cycle
    EXPECT_EQ(first_set, 40) << "the volley at frame 40 of the cycle";
    EXPECT_EQ(sets, 1);
    EXPECT_EQ(bursts, 5) << "a pattern of the first three hours has five bursts";
    EXPECT_EQ(dummies, 0) << "the lake block is in view";
    EXPECT_GT(drawn, 0) << "bursts drawn in the translucent list";
    EXPECT_GT(lit, 0) << "the bursts' flashes light the scene";
    EXPECT_EQ(night_attention.size(), 239u) << "the villagers look up for frames 1-239 of the cycle";
    for (const auto& [kind, at] : night_attention) EXPECT_EQ(kind, 2);
    // The size check above lets the test go on after a failure, so this one stops it before back()
    // is called on an empty vector.
    ASSERT_FALSE(night_attention.empty());
    EXPECT_FLOAT_EQ(night_attention.back().second.y, lake.y + 200.0f);

    // Frames 299 to 345. The total goes from 1 to 2, so exactly one volley falls in this stretch.
    play(47, 299);
    EXPECT_EQ(sets, 2) << "the next cycle's volley";
    // The switch starts the volleys and the set carries one, so both are killed; the frame after
    // it lets the pool settle before it is searched for the switch.
    service->kill(HANABI_SWITCH, 0xFFFF);
    service->kill(HANABI_SET, 0xFFFF);
    play(1, 346);
    for (int i = 0; i < kEffectPoolSize; i++)
        EXPECT_FALSE(effect_active[i] != 0 && effect_pool[i].type == HANABI_SWITCH);
    // The pointer must not be left on the local table once the test returns.
    service_table_pointers().npc = saved;
    std::fill(std::begin(field_town_kind_flags), std::end(field_town_kind_flags), 0u);
}

// The player's own play state with the controller in it and the player's real effect calls.
class PlayerEffects : public ::testing::Test {
protected:
    // The rig starts first, since the controller's construction needs its play state. The order of
    // TearDown mirrors this.
    void SetUp() override {
        rig.start(fakes, anims, {100.0f, 0.0f, 100.0f});
        // Just the make and kill entries are replaced by the program's own; the rest of the
        // neighbour table stays as the rig left it.
        const PlayerNeighbours program = player_neighbours_program_table();
        player_neighbours.effect_make = program.effect_make;
        player_neighbours.effect_kill = program.effect_kill;
        // Raw storage aligned to 16, cleared by hand and then set up by effect_control_ct, since
        // no C++ constructor runs. It has to be released by the delete that takes the same
        // alignment.
        control = static_cast<EffectControlActor*>(::operator new (sizeof(EffectControlActor), std::align_val_t{16}));
        std::memset(static_cast<void*>(control), 0, sizeof(EffectControlActor));
        effect_control_ct(&control->actor, rig.play);
    }
    void TearDown() override {
        // Runs before the storage is released, because the service table the controller publishes
        // is part of that storage.
        effect_control_dt(&control->actor, rig.play);
        ::operator delete (control, std::align_val_t{16});
    }
    // Gives the live effects of one type in slot order, which need not be the order they were made
    // in. The pointers lead into the pool itself, so they are good until the slot is reused or the
    // pool cleared.
    std::vector<const effect_instance*> live(int type) {
        std::vector<const effect_instance*> out;
        for (int i = 0; i < kEffectPoolSize; i++)
            if (effect_active[i] != 0 && effect_pool[i].type == type) out.push_back(&effect_pool[i]);
        return out;
    }
    FakeNeighbours fakes;
    PlayerAnimationSet anims{};
    PlayerFieldRig rig;
    EffectControlActor* control = nullptr;
};

TEST_F(PlayerEffects, TheFootEffectRingsInShallowWater) {
    // Covers units 0 to 31 both ways with ground kind 11, so the player at (100, 100) stands on
    // it.
    rig.field->flat_rect(0, 0, 31, 31, 11, 0);
    rig.p->foot_effect_timer = 8.0f;
    rig.p->foot_effect_side = 1;
    rig.p->foot_a_position = {100.0f, 0.0f, 100.0f};
    m_player_foot_effect(rig.p, rig.play);
    // Two links are checked: the player's call makes the STEP_RING with the ground kind in
    // param_a, and that effect in turn asks for the WATER_RING with param_a 3.
    ASSERT_EQ(live(STEP_RING).size(), 1u);
    const effect_instance* step = live(STEP_RING)[0];
    EXPECT_EQ(step->argument, 0xFFFF);
    EXPECT_EQ(step->priority, 2);
    EXPECT_EQ(step->param_a, 11);
    ASSERT_EQ(live(WATER_RING).size(), 1u) << "kind 11 rings";
    EXPECT_EQ(live(WATER_RING)[0]->param_a, 3);
}

TEST_F(PlayerEffects, TheNetSwingReachesTheTable) {
    rig.p->actor.shape_angle.y = 0;
    rig.p->anime_main.frame.current = 8.75f;
    // The swing's effect is made by the leave routine of action 44, so neither its setup nor its
    // main routine has to run.
    m_player_action_leave_table[44](rig.p, rig.play);
    ASSERT_EQ(live(NET_SWING_SET).size(), 1u);
    const effect_instance* set = live(NET_SWING_SET)[0];
    EXPECT_EQ(set->argument, 0xFFFF);
    // With the yaw at 0 the player faces +z, so 50 ahead of z 100 is 150.
    EXPECT_FLOAT_EQ(set->pos.z, 150.0f) << "50 ahead of the player";
    EXPECT_EQ(set->timer, 0);
}

// The player starting a dash, running on and stopping on sand, snow and shallow water: the
// ground burst of the start, the footstep spray and the footprint of the stop come from the
// ground under it; the foot effect rings in the shallow water.
TEST_F(PlayerEffects, ADashOnSandSnowAndShallowWaterLeavesDropsSpraysAndPrints) {
    struct Case {
        uint32_t ground;
        int32_t season;
        // Runs parallel to the types list: {2, 0, 0, 0, 0, 1, 0} is two SAND_SPLASH and one
        // STEP_FOOTPRINT. A new type must be added at the same place in the list and in all cases.
        std::vector<int> made; // counts of the types below
        int16_t print_sand;
    };
    const std::vector<int> types{SAND_SPLASH, YUKIDAMA, SNOW_SPLASH, MIZUTAMA, WATER_SPRAY, STEP_FOOTPRINT, WATER_RING};
    const Case cases[] = {
        {22, 1, {2, 0, 0, 0, 0, 1, 0}, 1},
        {0, 3, {0, 5, 1, 0, 0, 1, 0}, 0},
        {11, 1, {0, 0, 0, 5, 1, 1, 1}, 1},
    };
    for (const Case& c : cases) {
        // Without this the effects of the previous ground would be counted again.
        effect_pool_clear();
        rig.field->flat_rect(0, 0, 31, 31, c.ground, 0);
        game_clock().season = c.season;
        common_data.rt.weather_kind = 0;
        rig.p->actor.world.pos = {100.0f, 0.0f, 100.0f};
        rig.p->foot_a_position = {100.0f, 0.0f, 100.0f};
        rig.p->actor.shape_angle.y = 0;
        // Setup and main make the start's burst, the foot effect adds the step, and leave adds the
        // stop's print. No effect moves in between, so all of them are still live when counted.
        m_player_action_setup_table[41](rig.p, rig.play);
        m_player_action_main_table[41](rig.p, rig.play);
        rig.p->foot_effect_timer = 8.0f;
        rig.p->foot_effect_side = 1;
        m_player_foot_effect(rig.p, rig.play);
        m_player_action_leave_table[41](rig.p, rig.play);
        std::vector<int> made;
        for (const int type : types) made.push_back(static_cast<int>(live(type).size()));
        EXPECT_EQ(made, c.made) << "ground " << c.ground;
        ASSERT_EQ(live(STEP_FOOTPRINT).size(), 1u);
        // The fourth work value is 1 on sand and in shallow water and 0 on snow.
        EXPECT_EQ(live(STEP_FOOTPRINT)[0]->work[3], c.print_sand) << "ground " << c.ground;
        EXPECT_EQ(live(STEP_FOOTPRINT)[0]->timer, 160);
    }
    game_clock().season = 0;
}

} // namespace
