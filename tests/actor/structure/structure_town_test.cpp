// The structures in a small town: on a field of 3 x 3 blocks the player walks from block to block
// while the block spawner makes the buildings ahead and lets those left behind go (their items
// back in their units), walks into the shop, and, coming back out after closing time in the next
// scene, sees the shop's door shut behind it.
#include "support/game/structure_world.h"

#include "actor/structure/shop_building.h"
#include "game/m_field_info.h"
#include "game/m_scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using namespace orv::game_test;

constexpr uint16_t kTownShop = 0x5804, kTownPostOffice = 0x5808, kTownStore = 0x5805;

// Walks the player in steps of 10 units to a point of the field, one frame a step.
void walk_to(StructureWorld& world, float x, float z) {
    const Vec3f from = world.player_actor()->world.pos;
    const float dx = x - from.x, dz = z - from.z;
    const int steps = static_cast<int>(std::ceil(std::hypot(dx, dz) / 10.0f));
    for (int i = 1; i <= steps; i++) {
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        world.place_player(from.x + dx * t, from.z + dz * t, 0, 2.0f, 0);
        world.frame();
    }
}
// The centre of block (column, row).
Vec3f block_centre(int column, int row) { return at_unit(column * 16 + 7, row * 16 + 7); }
bool standing(StructureWorld& world, uint16_t item) {
    const Actor* a = world.find(item);
    return a != nullptr && a->move != nullptr;
}

TEST(StructureTown, BuildingsComeAndGoWithThePlayerAndTheShopsDoorShutsBehindIt) {
    FakeNeighbours fakes;
    SceneExit back{};
    {
        EventNeighbourFakes player;
        StructureWorld world{fakes};
        fakes.player_action = 7;
        world.field().item(8, 8, kTownPostOffice);      // block (0, 0)
        world.field().item(16 + 8, 16 + 8, kTownShop);  // block (1, 1)
        world.field().item(32 + 8, 32 + 8, kTownStore); // block (2, 2)
        const Vec3f start = block_centre(0, 0);
        world.place_player(start.x, start.z);
        world.start_controls();
        world.frame();
        EXPECT_TRUE(standing(world, kTownPostOffice));
        EXPECT_FALSE(standing(world, kTownShop));
        const Vec3f b10 = block_centre(1, 0), b11 = block_centre(1, 1), b21 = block_centre(2, 1);
        walk_to(world, b10.x, b10.z);
        walk_to(world, b11.x, b11.z);
        EXPECT_TRUE(standing(world, kTownShop));
        EXPECT_TRUE(standing(world, kTownPostOffice)); // the row just left is kept
        walk_to(world, b21.x, b21.z);
        world.frame();
        EXPECT_EQ(world.find(kTownPostOffice), nullptr); // culled and deleted
        EXPECT_EQ(*field_item_ptr_at_unit(8, 8), kTownPostOffice);
        const Vec3f b22 = block_centre(2, 2);
        walk_to(world, b22.x, b22.z);
        EXPECT_TRUE(standing(world, kTownStore));
        EXPECT_TRUE(standing(world, kTownShop));

        // Back to the shop at noon: into its door area, facing and walking in.
        walk_to(world, b11.x, b11.z);
        auto* shop = reinterpret_cast<StructureActor*>(world.find(kTownShop));
        ASSERT_NE(shop, nullptr);
        EXPECT_EQ(shop->action, kShopActionOpen);
        const Vec3f& at = shop->actor.world.pos;
        world.place_player(at.x - 38.0f, at.z + 42.0f, 0x6000, 2.0f, 0x6000);
        world.frame();
        ASSERT_EQ(shop->action, kShopActionEntering);
        player.door_actor = &shop->actor;
        world.frame();
        EXPECT_EQ(scene_pending.scene_plus_1, 9 + 1);
        back = scene_return_record;
    }
    // The interior's exit brings the player back out after closing time, on the door spot.
    EventNeighbourFakes player;
    StructureWorld world{fakes};
    scene_pending.scene_plus_1 = back.scene + 1;
    scene_pending.record = back;
    fakes.player_action = 7;
    world.set_time(22, 30);
    world.field().item(16 + 8, 16 + 8, kTownShop);
    world.place_player(back.x, back.z);
    world.start_controls();
    fakes.log.clear();
    world.frame();
    auto* shop = reinterpret_cast<StructureActor*>(world.find(kTownShop));
    ASSERT_NE(shop, nullptr);
    world.frame();
    EXPECT_EQ(shop->door_state, 4); // the structure control's word; the shop decided at construction
    EXPECT_EQ(shop->action, kShopActionClosing);
    for (int n = 0; n < 40 && shop->action != kShopActionClosed; n++) world.frame();
    EXPECT_EQ(shop->action, kShopActionClosed);
    std::vector<std::string> sounds;
    for (const std::string& call : fakes.log.starting("Vx_SourceSeStart(")) sounds.push_back(call.substr(17, 2));
    EXPECT_EQ(sounds, (std::vector<std::string>{"8,", "9,"}));
}

} // namespace
