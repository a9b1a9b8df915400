// The fortune-teller tent and the travelling sale room's sale-item actor: the tent's door test,
// its closed talk and opening on the event's flag, the walk in, the night light, the unit in
// front of the entrance and the keep-alive test; the goods put on their display units and taken
// away through the room's service table.
#include "structure_test_support.h"

#include "actor/furniture/furniture_manager.h"
#include "actor/special/tent_shop_record.h"
#include "actor/structure/ac_buggy.h"
#include "actor/structure/ac_room_sale.h"
#include "game/common_block.h"
#include "game/m_field_info.h"
#include "game/m_scene.h"
#include "game/m_snowman.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

using Tent = BuildingTest;

TEST_F(Tent, TheDoorTestAnswersByDistanceAndFacing) {
    StructureActor* tent = make(kTentItem, 8, 8);
    ASSERT_NE(tent, nullptr);
    const struct {
        float dz;
        int16_t facing;
        int32_t test;
    } cases[] = {
        {20.0f, static_cast<int16_t>(0x8000), 2}, // 20 in front of the door point, facing north
        {20.0f, 0x4000, 1},                       // the same facing east
        {21.0f, static_cast<int16_t>(0x6001), 2}, // 441 < 480
        {22.0f, static_cast<int16_t>(0x8000), 1}, // 484
        {34.0f, 0x4000, 1},                       // 1,156 < 1,200
        {40.0f, static_cast<int16_t>(0x8000), 0}, // 1,600
    };
    for (const auto& c : cases) {
        near(tent, 0.0f, 60.0f + c.dz, c.facing);
        EXPECT_EQ(tent_door_test(tent, world.play()), c.test) << c.dz << " " << c.facing;
    }
}

TEST_F(Tent, ClosedItTalksWithinFortyFiveDegreesAndOpensOnlyWithTheEventFlag) {
    StructureActor* tent = make(kTentItem, 8, 8);
    ASSERT_NE(tent, nullptr);
    // In front (angle 0) and 40 degrees off: the talk; 50 degrees off: none.
    const struct {
        float dx, dz;
        bool talk;
    } places[] = {{0.0f, 200.0f, true}, {168.0f, 200.0f, true}, {240.0f, 200.0f, false}};
    for (const auto& p : places) {
        near(tent, p.dx, p.dz, static_cast<int16_t>(0x8000));
        fakes.log.clear();
        world.frame();
        EXPECT_EQ(fakes.log.has("demo_queue_request(7)"), p.talk) << p.dx;
        EXPECT_EQ(tent->action, kTentClosed);
    }
    // The talk's start: message 2005, not voiced, the window colour.
    static std::map<std::string, int32_t> words;
    words.clear();
    demo_talk_observer = [](const char* name, int32_t value) { words[name] = value; };
    fakes.demo_start(&tent->actor, world.play());
    demo_talk_observer = nullptr;
    EXPECT_EQ(words["demo_set_talk_message"], 2005);
    EXPECT_EQ(words["demo_set_talk_voiced"], 0);
    EXPECT_EQ(talk_window_rgba(words), (WindowRgba{145, 60, 40, 255}));
    // At the door without the flag the door stays shut; with it the door opens and stays open.
    near(tent, 0.0f, 80.0f, static_cast<int16_t>(0x8000));
    world.frames(3);
    EXPECT_EQ(tent->action, kTentClosed);
    fakes.event_flag_numbers.insert(kTentFlag);
    world.frame();
    EXPECT_EQ(tent->action, kTentOpening);
    // Sixteen frames of the door animation at half speed.
    const int frames = frames_until_action(tent, kTentOpen);
    EXPECT_GE(frames, 32);
    EXPECT_LE(frames, 33);
}

TEST_F(Tent, ThePlayerWalksInAndComesOutAtTheOpenDoor) {
    fakes.event_flag_numbers.insert(kTentFlag);
    StructureActor* tent = make(kTentItem, 8, 8);
    ASSERT_NE(tent, nullptr);
    near(tent, 0.0f, 80.0f, static_cast<int16_t>(0x8000));
    world.frame();
    ASSERT_GE(frames_until_action(tent, kTentOpen), 0);
    // Standing still at the door: no entry; walking in: the door request.
    player_fakes.log.clear();
    world.frame();
    EXPECT_TRUE(player_fakes.log.all().empty());
    near(tent, 0.0f, 80.0f, static_cast<int16_t>(0x8000), 1.0f, static_cast<int16_t>(0x8000));
    world.frame();
    const Vec3f at = tent->actor.world.pos;
    EXPECT_EQ(player_fakes.log.all(),
              std::vector<std::string>{"enter_door(" + std::to_string(std::lround(at.x)) + "," +
                                       std::to_string(std::lround(at.z + 64.0f)) + ",32768,1,7)"});
    player_fakes.door_actor = &tent->actor;
    world.frame();
    EXPECT_EQ(scene_pending.scene_plus_1, 18 + 1);
    EXPECT_EQ(scene_return_record.direction, 0);
    EXPECT_EQ(scene_return_record.argument, 3);
    EXPECT_EQ(scene_return_record.x, static_cast<int16_t>(at.x));
    EXPECT_EQ(scene_return_record.z, static_cast<int16_t>(at.z + 100.0f));
    EXPECT_EQ(scene_return_record.door_name, kTentItem);
    player_fakes.door_actor = nullptr;
    // Made again with the player just out of the door, the tent starts open.
    m_actor_delete(&world.play()->actors, &tent->actor, world.play());
    world.place_player(at.x, at.z + 100.0f);
    StructureActor* again = make(kTentItem, 8, 8);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->action, kTentOpen);
}

TEST_F(Tent, TheWindowLightFollowsTheNight) {
    const struct {
        int h, m, s;
        bool night;
    } times[] = {{4, 59, 59, true}, {5, 0, 0, false}, {17, 59, 59, false}, {18, 0, 0, true}};
    for (const auto& t : times) {
        world.set_time(t.h, t.m, t.s);
        EXPECT_EQ(tent_is_night(), t.night) << t.h;
    }
    world.set_time(12);
    StructureActor* tent = make(kTentItem, 8, 8);
    ASSERT_NE(tent, nullptr);
    EXPECT_EQ(tent->light.value, 0.0f);
    near(tent, 0.0f, 200.0f);
    world.set_time(18);
    int frames = 0;
    while (tent->light.value < 1.0f && frames < 100) {
        world.frame();
        frames++;
    }
    EXPECT_EQ(frames, 52);
}

TEST_F(Tent, TheEntranceUnitIsReservedAndFreedAndASnowmanLeavesNoLostItem) {
    fakes.pickup_results[50] = 0x2101;
    world.field().item(8, 10, 50);
    StructureActor* first = make(kTentItem, 8, 8);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(*field_item_ptr_at_unit(8, 10), 0xFFFF);
    EXPECT_EQ(common_data.save.lost_and_found[0], 0x2101);
    m_actor_delete(&world.play()->actors, &first->actor, world.play());
    EXPECT_EQ(*field_item_ptr_at_unit(8, 10), 0);

    common_data.save.lost_and_found[0] = 0;
    world.field().item(8, 42, kSnowmanFirst);
    StructureActor* second = make(kTentItem, 8, 40);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(*field_item_ptr_at_unit(8, 42), 0xFFFF);
    EXPECT_EQ(common_data.save.lost_and_found[0], 0);
}

TEST_F(Tent, ItGoesOnceThePlayerLeavesItsBlockUnlessAScenePlays) {
    StructureActor* tent = make(kTentItem, 8, 8);
    ASSERT_NE(tent, nullptr);
    near(tent, 0.0f, 200.0f);
    world.frames(2);
    EXPECT_EQ(world.find(kTentItem), &tent->actor);
    const Vec3f away = at_unit(8, 24);
    world.place_player(away.x, away.z);
    fakes.demo_running_types = {5};
    world.frame();
    EXPECT_EQ(world.find(kTentItem), &tent->actor);
    fakes.demo_running_types.clear();
    world.frames(2);
    EXPECT_EQ(world.find(kTentItem), nullptr);
}

// The room's furniture by unit (x, z) with its slot; removals recorded.
std::map<std::pair<int, int>, std::pair<uint16_t, int>> room_furniture;
std::vector<int> removed_slots;

class RoomSale : public BuildingTest {
protected:
    furniture_service_table furniture{};
    Actor* sale = nullptr;

    void SetUp() override {
        BuildingTest::SetUp();
        room_furniture.clear();
        removed_slots.clear();
        furniture.furniture_at_unit = [](uint16_t* code, int32_t* slot, int32_t x, int32_t z, int32_t) {
            const auto it = room_furniture.find({x, z});
            if (it == room_furniture.end()) return false;
            *code = it->second.first;
            *slot = it->second.second;
            return true;
        };
        furniture.remove_slot = [](int32_t slot) { removed_slots.push_back(slot); };
        service_table_pointers().furniture_service = &furniture;
    }
    void TearDown() override {
        if (sale != nullptr) m_actor_delete(&world.play()->actors, sale, world.play());
        service_table_pointers().furniture_service = nullptr;
        for (int i = 0; i < 3; i++) sale_stock_items()[i] = 0;
    }
    void make_sale() {
        PlayState* p = world.play();
        sale = m_actor_spawn(&p->actors, p, kRoomSaleProfile, 0.0f, 0.0f, 0.0f, 0, 0, 0, 0, 0, -1, 0, -1, 255, -1);
    }
    uint16_t& unit(int x, int z) { return field_block_items(0, 0)[z * 16 + x]; }
    room_sale_service_table* table() { return service_table_pointers().room_sale_service; }
};

TEST_F(RoomSale, TheStockGoesOnItsDisplayUnitsWhileTheSaleRuns) {
    unit(2, 2) = unit(4, 2) = unit(2, 4) = 0x1234;
    sale_stock_items()[0] = 0;
    sale_stock_items()[1] = 0x3105;
    sale_stock_items()[2] = 0x2101; // not furniture
    make_sale();
    ASSERT_NE(sale, nullptr);
    ASSERT_NE(table(), nullptr);
    // Without the sale's event flag 2 nothing is placed.
    EXPECT_EQ(unit(2, 2), 0x1234);
    m_actor_delete(&world.play()->actors, sale, world.play());
    EXPECT_EQ(table(), nullptr);
    fakes.event_flag_numbers.insert(kRoomSaleFlag);
    make_sale();
    EXPECT_EQ(unit(2, 2), kEmptyDisplayUnit);
    EXPECT_EQ(unit(4, 2), 0x3105);
    EXPECT_EQ(unit(2, 4), 0x1234);
}

TEST_F(RoomSale, AUnitAnswersItsFurnitureAndATakenItemLeavesTheStock) {
    sale_stock_items()[0] = 0x1100;
    sale_stock_items()[1] = 0x3105;
    sale_stock_items()[2] = 0x1100;
    make_sale();
    room_furniture[{2, 2}] = {0x1100, 4};
    room_furniture[{4, 2}] = {0x3105, 7};
    room_furniture[{6, 6}] = {0x2101, 9}; // not furniture
    EXPECT_EQ(table()->item_at_unit(2, 2), 0x1100);
    EXPECT_EQ(table()->item_at_unit(18, 2), 0x1100); // units wrap at 16
    EXPECT_EQ(table()->item_at_unit(6, 6), 0xFFFF);
    EXPECT_EQ(table()->item_at_unit(3, 3), 0xFFFF);
    // The first of two equal entries is sold.
    EXPECT_EQ(table()->take_item(2, 2), 1);
    EXPECT_EQ(sale_stock_items()[0], 0);
    EXPECT_EQ(sale_stock_items()[2], 0x1100);
    EXPECT_EQ(unit(2, 2), kEmptyDisplayUnit);
    EXPECT_EQ(removed_slots, std::vector<int>{4});
    // Nothing to take at a unit without furniture.
    EXPECT_EQ(table()->take_item(6, 6), 0);
    EXPECT_EQ(removed_slots.size(), 1u);
    // An item no longer in stock: the unit is emptied and its furniture removed, but 0.
    sale_stock_items()[1] = 0;
    unit(4, 2) = 0x3105;
    EXPECT_EQ(table()->take_item(4, 2), 0);
    EXPECT_EQ(unit(4, 2), kEmptyDisplayUnit);
    EXPECT_EQ(removed_slots, (std::vector<int>{4, 7}));
    // Without the furniture service nothing is answered.
    service_table_pointers().furniture_service = nullptr;
    EXPECT_EQ(table()->item_at_unit(2, 2), 0xFFFF);
}

} // namespace
