// Three town villagers made through make_npc live 300 frames on a town field, then are saved and
// destroyed: their records, homes, clothing entries and instance slots come back.
#include "actor/npc/ac_npc_ctrl.h"
#include "actor/npc/npc_clothing.h"
#include "actor/npc/npc_procs.h"
#include "game/common_block.h"
#include "game/m_npc_fields.h"
#include "game/m_npc_schedule.h"
#include "support/game/game_harness.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace orv::game_test;

int clothing_users(uint16_t item) {
    for (const npc_clothing_bank& e : npc_controller_instance->clothing)
        if (e.item == item) return e.users;
    return -1;
}

TEST(NpcTown, ThreeVillagersWalkThreeHundredFramesAndGoBackToTheirRecords) {
    FakeNeighbours fakes;
    ScriptedRandom random; // the same draws whatever ran before
    VillagerWorld world(fakes, 4, 4);
    world.start();
    struct Resident {
        int slot, number, block_x, block_z;
        uint16_t clothing;
        uint8_t status, hours;
    } residents[] = {{0, 10, 1, 1, 0x2401, 0, 0}, {1, 20, 2, 1, 0x2402, 1, 2}, {2, 30, 1, 2, 0x2401, 0, 0}};
    for (const Resident& r : residents) {
        uint8_t* record = world.town.put(r.slot, r.number, r.block_x, r.block_z, 4, 5);
        set_u16(record + kVrClothing, r.clothing);
        record[kVrTalkState] = r.status;
        record[kVrActorByte] = r.hours;
    }
    npc_fill_home_positions();
    std::vector<Actor*> actors;
    for (const Resident& r : residents) {
        Actor* v = world.make(static_cast<uint16_t>(0xE000 + r.number), r.slot, r.block_x, r.block_z, 8, 8);
        ASSERT_NE(v, nullptr) << r.number;
        actors.push_back(v);
    }
    world.frame();
    for (Actor* v : actors) {
        npc_actor* npc = npc_of(v);
        npc->requested_hidden = 0;
        npc_set_row(npc, 5); // walking
        npc_set_walk_target(v, v->world.pos.x + 200.0f, v->world.pos.z + 100.0f);
    }
    EXPECT_EQ(clothing_users(0x2401), 2);
    EXPECT_EQ(clothing_users(0x2402), 1);

    const Vec3f start = actors[0]->world.pos;
    const Vec3f target{start.x + 200.0f, start.y, start.z + 100.0f};
    Vec3f at20{}, at60{};
    for (int f = 0; f < 300; f++) {
        world.frame();
        if (f == 20) at20 = actors[0]->world.pos;
        if (f == 60) at60 = actors[0]->world.pos;
        for (size_t i = 0; i < actors.size(); i++) {
            const Actor* v = actors[i];
            ASSERT_NE(v->move, nullptr) << i;
            // Kept inside their own blocks, on the ground.
            EXPECT_GE(v->world.pos.x, residents[i].block_x * 640.0f) << i << " frame " << f;
            EXPECT_LT(v->world.pos.x, residents[i].block_x * 640.0f + 640.0f) << i << " frame " << f;
            EXPECT_GE(v->world.pos.z, residents[i].block_z * 640.0f) << i << " frame " << f;
            EXPECT_LT(v->world.pos.z, residents[i].block_z * 640.0f + 640.0f) << i << " frame " << f;
            EXPECT_EQ(v->world.pos.y, 0.0f) << i << " frame " << f;
        }
    }
    // Up to speed, walking at speed 1 (half a unit a frame) towards the walk target: 20 units in 40
    // frames. (Later the villager's own wandering may pick other targets.)
    const float dx = at60.x - at20.x, dz = at60.z - at20.z;
    EXPECT_NEAR(std::hypot(dx, dz), 20.0f, 0.5f);
    const float tx = target.x - at20.x, tz = target.z - at20.z;
    EXPECT_GT((dx * tx + dz * tz) / (std::hypot(dx, dz) * std::hypot(tx, tz)), 0.99f) << "towards the target";
    EXPECT_EQ(actors[0]->shape_angle.y, npc_of(actors[0])->target_facing);
    EXPECT_EQ(npc_of(actors[0])->animation, 1);
    EXPECT_NE(npc_of(actors[0])->anime[0].frame.current, 1.0f);

    // The scene ends: every villager saves, then goes.
    std::vector<Vec3f> last;
    for (Actor* v : actors) last.push_back(v->world.pos);
    fakes.log.clear();
    m_actor_save_all(world.play());
    for (Actor* v : actors) m_actor_delete(&world.play()->actors, v, world.play());
    npc_service_table* t = service_table_pointers().npc;
    for (int i = 0; i < 9; i++) EXPECT_EQ(t->slot_in_use[i], 0u) << i;
    EXPECT_EQ(clothing_users(0x2401), 0);
    EXPECT_EQ(clothing_users(0x2402), 0);
    for (size_t i = 0; i < actors.size(); i++) {
        const Resident& r = residents[i];
        const uint8_t* record = common_data.save.villagers[r.slot];
        EXPECT_EQ(u16_at(record + kVrClothing), r.clothing) << i;
        EXPECT_EQ(npc_runtime().homes[r.slot].current[0], last[i].x) << i;
        EXPECT_EQ(npc_runtime().homes[r.slot].current[2], last[i].z) << i;
        EXPECT_TRUE(fakes.log.has("effect_kill_by_owner(" + std::to_string(0xE000 + r.number) + ")")) << i;
    }
    // The second villager's two hours of status have 300 frames less: one whole hour is left.
    EXPECT_EQ(common_data.save.villagers[1][kVrTalkState], 1);
    EXPECT_EQ(common_data.save.villagers[1][kVrActorByte], 1);
    EXPECT_EQ(common_data.save.villagers[0][kVrTalkState], 0);
    EXPECT_TRUE(world.villagers().empty());
}

} // namespace
