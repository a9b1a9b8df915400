// The structure control and its table: the profile of each structure item, the unit a structure
// takes and gives back, the 32 instance slots, the palettes by season, the door request of the
// building the player came out of, and the train made through the table.
#include "support/game/structure_world.h"

#include "actor/structure/ac_structure.h"
#include "actor/structure/structure_service.h"
#include "game/m_clock.h"
#include "game/m_field_info.h"
#include "game/m_scene.h"
#include "game/m_train.h"
#include "game/service_tables.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace orv::game_test;

// Exercises the service table that the structure control publishes when the controls start. A test
// lays an item on a field unit and asks the table for a structure there; the table looks up the
// profile, lends a slot and marks the unit as taken, and deletion undoes this. Palettes and banks
// are served from the same table. The door request takes another path: the control holds it and
// hands it to the matching building during a frame. Controls must be started before the table is
// used.
constexpr uint16_t kShop = 0x5804;

class StructureTable : public ::testing::Test {
protected:
    // Declared before the world, which is built with a reference to it.
    FakeNeighbours fakes;
    StructureWorld world{fakes};

    // Looked up on every call, because the pointer changes as controls come and go.
    structure_service_table* table() { return service_table_pointers().structure; }
    // The unit centre of field unit (ux, uz).
    static Vec3f unit(int ux, int uz) { return at_unit(ux, uz); }
    // Does not lay the item down: a test that checks the unit afterwards puts the item there
    // first.
    Actor* make(uint16_t item, int ux, int uz) {
        const Vec3f at = unit(ux, uz);
        return table()->make_structure(world.play(), item, -1, at.x, at.z);
    }
    uint16_t item_at(int ux, int uz) { return *field_item_ptr_at_unit(ux, uz); }
};

TEST_F(StructureTable, ItemsMakeTheProfilesOfTheirRowsAndOtherCodesAreRefused) {
    const struct {
        uint16_t item;
        int16_t profile;
    } cases[] = {
        {0x5000, 40},
        {0x5004, 40},
        {0x50ED, 40},
        {0x5800, 43},
        {0x5803, 43},
        {0x5804, 42},
        {0x5809, 60},
        {0x5810, 63},
        {0x5824, 63},
        {0x5852, 63},
        {0x583E, 169},
        {0x5849, 243},
        // Never placed in the field: past the villager houses and around the 83 rows.
        {0x50EE, -1},
        {0x57FF, -1},
        {0x5853, -1},
        {0x5FFF, -1},
    };
    // Codes from 0x5800 index the rows directly: 0x5852 is row 82, the last of 83, and 0x5853 is
    // already refused. The codes from 0x5000 to 0x50ED share one profile instead of having a row
    // each.
    for (const auto& c : cases) EXPECT_EQ(structure_profile_of(c.item), c.profile) << std::hex << c.item;
    // The palette column runs along the ranges that list a range of palettes.
    EXPECT_EQ(structure_profile_table[0x5802 - 0x5800].palette, 27);
    // Row 0x3F, that is 63, lies inside such a range.
    EXPECT_EQ(structure_profile_table[0x583F - 0x5800].palette, 85);

    world.start_controls();
    ASSERT_NE(table(), nullptr);
    world.field().item(5, 5, 0x50EE);
    EXPECT_EQ(make(0x50EE, 5, 5), nullptr);
    EXPECT_EQ(item_at(5, 5), 0x50EE); // the unit keeps its code
}

// While the structure stands, its unit reads 0xFFFF instead of the item. The item has to come back
// on deletion, or the building could not be made from the field again.
TEST_F(StructureTable, AStructureHoldsItsUnitAndGivesItsItemBackWhenDeleted) {
    world.start_controls(false);
    world.field().item(6, 6, kShop);
    Actor* shop = make(kShop, 6, 6);
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->name_id, kShop);
    EXPECT_EQ(shop->profile_id, 42);
    EXPECT_EQ(shop->block_x, 0);
    EXPECT_EQ(shop->block_z, 0);
    EXPECT_EQ(item_at(6, 6), 0xFFFF);
    // Its storage is one of the table's slots.
    const auto* bytes = reinterpret_cast<const uint8_t*>(shop);
    EXPECT_GE(bytes, &structure_instance_slots[0][0]);
    // One past the last slot's final byte, so the whole pool is covered.
    EXPECT_LT(bytes, &structure_instance_slots[kStructureSlots - 1][kStructureSlotBytes]);
    m_actor_delete_request(shop);
    // The request only marks the actor; the frame carries out the deletion and gives the unit
    // back.
    world.frame();
    EXPECT_EQ(world.find(kShop), nullptr);
    EXPECT_EQ(item_at(6, 6), kShop);
}

TEST_F(StructureTable, TheThirtyThirdStructureWaitsForAFreeSlot) {
    world.start_controls(false);
    std::vector<Actor*> made;
    for (int n = 0; n < kStructureSlots; n++) {
        // Sixteen to a row, on rows 0 and 2: number 20 stands at column 4, row 2.
        world.field().item(n % 16, 2 * (n / 16), kShop);
        made.push_back(make(kShop, n % 16, 2 * (n / 16)));
        ASSERT_NE(made.back(), nullptr) << n;
    }
    world.field().item(8, 20, kShop);
    // With no slot left, the call returns null and leaves the unit's item in place, so the same
    // call can succeed later.
    EXPECT_EQ(make(kShop, 8, 20), nullptr);
    EXPECT_EQ(item_at(8, 20), kShop);
    // Any one of the 32 will do; its slot is what lets the waiting structure be made.
    m_actor_delete_request(made[7]);
    world.frame();
    EXPECT_NE(make(kShop, 8, 20), nullptr);
    EXPECT_EQ(item_at(8, 20), 0xFFFF);
}

// Buffers are lent in order while none has come back. A release is honoured only if the data
// pointer is one of the table's own buffers, and it empties the borrower's pointer.
TEST_F(StructureTable, BanksAreLentOnceAndOnlyTheirOwnBuffersComeBack) {
    world.start_controls();
    ActorProfileSlot a{}, b{}, stranger{};
    for (int n = 0; n < kStructureSlots; n++) {
        ActorProfileSlot slot{};
        table()->acquire_bank(&slot);
        ASSERT_EQ(slot.data, structure_bank_buffers[n]) << n;
        // Keeps a copy of the fourth loan, so that one known buffer can be returned later.
        if (n == 3) a = slot;
    }
    table()->acquire_bank(&b);
    EXPECT_EQ(b.data, nullptr); // all 32 lent
    uint8_t other[16];
    stranger.data = other;
    table()->release_bank(&stranger, 0);
    // A pointer from elsewhere is left as it was.
    EXPECT_EQ(stranger.data, other);
    table()->release_bank(&a, 0);
    EXPECT_EQ(a.data, nullptr);
    table()->acquire_bank(&b);
    // Buffer 3 is the only free one, so it must be the one lent again.
    EXPECT_EQ(b.data, structure_bank_buffers[3]);
}

TEST_F(StructureTable, PalettesFollowTheSeasonOnEveryCall) {
    world.start_controls();
    game_clock().season = 3;
    EXPECT_EQ(table()->model_of(37), StructureWorld::palette(1, 37));
    // Only season 3 uses the second palette table; the other three share the first.
    for (int season : {0, 1, 2}) {
        game_clock().season = season;
        EXPECT_EQ(table()->model_of(37), StructureWorld::palette(0, 37)) << season;
    }
    EXPECT_EQ(table()->model_of(-1), nullptr);
    // The count itself is one past the last valid index, so it gives null, as -1 does.
    EXPECT_EQ(table()->model_of(kStructurePalettes), nullptr);
}

TEST_F(StructureTable, TheControlPublishesTheTableOnceAndWithdrawsIt) {
    world.start_controls();
    structure_service_table* first = table();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->slots[5], structure_instance_slots[5]);
    EXPECT_EQ(first->banks[31].buffer, structure_bank_buffers[31]);
    // A second control keeps the table there.
    PlayState* play = world.play();
    // Spawned by hand next to the control that start_controls made.
    Actor* second =
        m_actor_spawn(&play->actors, play, kStructureControlProfile, 0, 0, 0, 0, 0, 0, 255, 255, -1, 0, -1, 255, -1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(table(), first);
    m_actor_delete(&play->actors, second, play);
    // Deleting a control withdraws the table, so a pointer kept from earlier must not be used
    // after that.
    EXPECT_EQ(table(), nullptr);
}

// state_after is the door state one frame after the building is made: 4 or 5 by exit kind, and 0
// where no request reaches it.
struct DoorCase {
    const char* name;
    uint16_t door_name;
    uint8_t exit_kind;
    int32_t state_after;
};

// The request is matched by the building's item code and outlasts the frames before the building
// exists. Names that are empty or not a structure's are dropped, so the control's door_name ends
// at 0 in all four cases.
TEST_F(StructureTable, TheDoorRequestReachesTheBuildingOnceItStandsIdle) {
    const DoorCase cases[] = {
        {"walked out", kShop, 0, 4},
        {"exit kind 1", kShop, 1, 5},
        {"no building", 0, 0, 0},
        {"not a structure", 0x4000, 0, 0},
    };
    for (const DoorCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each case, with the door data already written when its controls start.
        StructureWorld w{fakes};
        scene_door_data.door_name = c.door_name;
        scene_door_data.exit_kind = c.exit_kind;
        w.start_controls();
        auto* control = reinterpret_cast<StructureControl*>(w.find(0, kPartControllers));
        ASSERT_NE(control, nullptr);
        w.frames(2); // the building is made two frames later
        const Vec3f at = unit(6, 6);
        w.field().item(6, 6, kShop);
        auto* shop = reinterpret_cast<StructureActor*>(
            service_table_pointers().structure->make_structure(w.play(), kShop, -1, at.x, at.z));
        ASSERT_NE(shop, nullptr);
        w.frame();
        EXPECT_EQ(shop->door_state, c.state_after);
        EXPECT_EQ(control->door_name, 0);
        // Delivered at most once.
        shop->door_state = 0;
        // With the door idle again, a request still held would be delivered in this frame.
        w.frame();
        EXPECT_EQ(shop->door_state, 0);
    }
}

TEST_F(StructureTable, TheDoorRequestWaitsOutsideTheTownAndForABusyDoor) {
    scene_door_data.door_name = kShop;
    scene_door_data.exit_kind = 0;
    world.start_controls();
    world.field().item(6, 6, kShop);
    auto* shop = reinterpret_cast<StructureActor*>(make(kShop, 6, 6));
    ASSERT_NE(shop, nullptr);
    // A field id other than the town's: the request is kept but not delivered, however many frames
    // pass.
    field_current->id = 0x1000;
    world.frames(3);
    EXPECT_EQ(shop->door_state, 0);
    field_current->id = 0;
    // A door in the middle of another state is not overwritten; the request arrives on the first
    // frame that finds it at 0.
    shop->door_state = 3;
    world.frame();
    EXPECT_EQ(shop->door_state, 3);
    shop->door_state = 0;
    world.frame();
    EXPECT_EQ(shop->door_state, 4);
}

// The train's engine and car as the town's train schedule makes them: through the table into
// structure slots.
void train_ct(Actor*, PlayState*) {}
void train_move(Actor*, PlayState*) {}
// Bare profiles with empty functions: the test looks at where the two actors are stored and
// placed, not at what they do.
const ActorProfile kEngine{72,       kPartStructures, 0,          0,       3,      sizeof(Actor),
                           train_ct, nullptr,         train_move, nullptr, nullptr};
const ActorProfile kCar{73, kPartStructures, 0, 0, 3, sizeof(Actor), train_ct, nullptr, train_move, nullptr, nullptr};

TEST_F(StructureTable, TheTrainsEngineAndCarAreMadeThroughTheTable) {
    m_actor_register_profile(72, &kEngine);
    m_actor_register_profile(73, &kCar);
    world.start_controls();
    // Blocks are 640 wide, so the player is in block (2, 1), the same as the train: 1904 lies
    // between 1280 and 1920, and 740 between 640 and 1280.
    world.place_player(2 * 640 + 20, 640 + 20);
    common_data.rt.place_kind = 0;
    train_spawn_pending = 1;
    train_record.pos = {1904.0f, 0.0f, 740.0f};
    train_place_actors(world.play());
    Actor* engine = world.find(0x580A);
    Actor* car = world.find(0x580B);
    ASSERT_NE(engine, nullptr);
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(train_spawn_pending, 0);
    // The train's actors carry block -1, unlike the shop, which takes the block of its unit.
    EXPECT_EQ(engine->block_x, -1);
    EXPECT_EQ(car->block_z, -1);
    EXPECT_FLOAT_EQ(car->world.pos.x, 1904.0f - 250.0f);
    const auto* slots_begin = &structure_instance_slots[0][0];
    const auto* slots_end = slots_begin + sizeof structure_instance_slots;
    for (const Actor* a : {engine, car}) {
        const auto* p = reinterpret_cast<const uint8_t*>(a);
        // Both must lie in the structure slots, which shows they were made through the table and
        // not stored elsewhere.
        EXPECT_TRUE(p >= slots_begin && p < slots_end);
    }
}

} // namespace
