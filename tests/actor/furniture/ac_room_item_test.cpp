// The room item models: the thrown item's arc, bounce and landing, its sound, the nine records,
// taken units, the destructor's landing, the model rows and the upper layer's turns.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "actor/furniture/ac_room_item.h"
#include "game/gfx_list.h"
#include "game/graph.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "support/game/game_data_file.h"
#include "support/game/furniture_room.h"

using namespace orv::game_test;
using namespace orv::game_test::furniture_fixture;

namespace {

// Runs the room item actor inside a synthetic furnished room and checks what its service table
// does. A test throws an item with toss, steps the actor with frames, then reads the falling
// record, the room's item field and the sound log. The fixture builds the room first, stands the
// player at the throw's start, and constructs the actor last on zeroed memory. Its destructor
// destroys the actor while the room still exists, unless a test has already done so and emptied
// the pointer.
struct ItemRoom {
    FakeNeighbours fakes;
    FurnishedRoom room{fakes};
    std::unique_ptr<RoomItemsActor> items;
    ItemRoom() {
        room.construct();
        room.stand(7, 7, 0); // (300, 0, 300)
        items = std::make_unique<RoomItemsActor>();
        std::memset(static_cast<void*>(items.get()), 0, sizeof(RoomItemsActor));
        room_items_profile.construct(&items->actor, room.play());
    }
    ~ItemRoom() {
        if (items != nullptr) room_items_profile.destroy(&items->actor, room.play());
    }
    room_item_service_table* service() { return service_table_pointers().room_item_service; }
    int32_t toss(uint16_t item, int ux, int uz, int layer = 0, int delay = 0) {
        return service()->throw_item(room.play(), item, ux, uz, layer, delay);
    }
    void frames(int n) {
        for (int i = 0; i < n; i++) room_items_profile.move(&items->actor, room.play());
    }
    size_t sounds(int number) { return fakes.log.starting("Vx_SourceSeStart(" + std::to_string(number) + ",").size(); }
};

TEST(RoomItems, AThrownItemFliesItsArcBouncesOnceAndLands) {
    ItemRoom r;
    ASSERT_NE(r.service(), nullptr);
    // Unit (7, 9) has its centre at 7 x 40 + 20 = 300 and 9 x 40 + 20 = 380, so the throw runs
    // purely along z.
    ASSERT_EQ(r.toss(0x2000, 7, 9), 1);
    EXPECT_EQ(r.room.at(0, 7, 9), 0xFFFF); // reserved at once
    EXPECT_EQ(r.room.manager()->interaction_off, 1u);
    // A reference, not a copy: the later checks see each frame's changes to the first record.
    const FallingItem& f = r.items->falling[0];
    // Start 50 above the player, target the unit centre (300, 380) on the ground:
    // v = (target y - 50 + 203 x 1.2) / 28.
    EXPECT_FLOAT_EQ(f.target.x, 300.0f);
    EXPECT_FLOAT_EQ(f.target.z, 380.0f);
    // With the target at y 0 this is 193.6 / 28, about 6.914. The item is still 25 up after 28
    // frames, which is why the ground comes later, in frame 33.
    const float v0 = (f.target.y - 50.0f + 243.6f) / 28.0f;
    EXPECT_NEAR(f.velocity, v0, 1e-4f);
    r.frames(1);
    EXPECT_NEAR(f.velocity, v0 - 0.6f, 1e-4f);
    // Gravity of 0.6 is taken off before the move, and the height changes by half the new
    // velocity.
    EXPECT_NEAR(f.position.y, 50.0f + (v0 - 0.6f) * 0.5f, 1e-3f);
    EXPECT_NEAR(f.position.z, 300.0f + 80.0f / 30.0f, 1e-3f);
    // With 27 of 28 steps left, the scale is 0.0702 x 0.9 + 0.1, about 0.163; it grows towards 1
    // on a quadratic curve.
    EXPECT_NEAR(f.scale, (1.0f - (27.0f / 28.0f) * (27.0f / 28.0f)) * 0.9f + 0.1f, 1e-5f);
    EXPECT_FLOAT_EQ(f.time, 2.0f);
    r.frames(25); // time 27 comes in the next frame
    EXPECT_EQ(r.sounds(296), 0u);
    r.frames(1);
    EXPECT_EQ(r.sounds(296), 1u);
    // y after n frames, 50 + (n v - 0.3 n (n + 1)) / 2, reaches the ground in frame 33.
    r.frames(5);
    // 27 + 5 = 32 frames have run, and the item is still about 2 above the ground.
    EXPECT_EQ(f.bounces, 0);
    r.frames(1);
    EXPECT_EQ(f.bounces, 1);
    // The uncapped rebound would be (19.8 - 6.914) / 4, about 3.22, so this case exercises the
    // cap.
    EXPECT_FLOAT_EQ(f.velocity, 3.0f); // min(-(v - 33 x 0.6) / 4, 3)
    EXPECT_FLOAT_EQ(f.scale, 1.0f);
    EXPECT_FLOAT_EQ(f.position.z, 380.0f);
    r.frames(12);
    EXPECT_EQ(r.sounds(296), 1u);
    EXPECT_FLOAT_EQ(f.time, 0.0f);
    // The reservation 0xFFFF gives way to the real item code at the landing, and interaction is
    // allowed again.
    EXPECT_EQ(r.room.at(0, 7, 9), 0x2000);
    EXPECT_EQ(r.room.manager()->interaction_off, 0u);
}

TEST(RoomItems, TheTenthThrowIsRefusedAndTakenUnitsGiveMinusOne) {
    ItemRoom r;
    // No frame runs in this test, so all nine records stay in use after the loop.
    for (int i = 0; i < 9; i++) EXPECT_EQ(r.toss(0x2100, 2 + i, 3), 1) << i;
    EXPECT_EQ(r.toss(0x2100, 2, 5), 0);
    // A refusal for want of a record must leave the unit unreserved.
    EXPECT_EQ(r.room.at(0, 2, 5), 0);
    r.room.put(0, 4, 6, 0x2101);
    // The records are still full here, so -1 rather than 0 shows that a taken unit is reported
    // ahead of a lack of records.
    EXPECT_EQ(r.toss(0x2100, 4, 6), -1);
    EXPECT_EQ(r.toss(0x2100, 2, 3), -1); // reserved by a flight
}

TEST(RoomItems, LeavingTheRoomLandsEveryItemStillInFlight) {
    ItemRoom r;
    r.room.put(0, 5, 5, code(kTable));
    // The fixture has already constructed the room, so it is rebuilt to take in the table before
    // anything is thrown onto layer 1.
    r.room.destruct();
    r.room.construct();
    // The delay of 10 outlasts the 3 frames run below, so the landing is tested for a delayed
    // throw as well as an undelayed one.
    ASSERT_EQ(r.toss(0x2A05, 3, 3, 0, 10), 1);
    ASSERT_EQ(r.toss(0x2103, 5, 5, 1), 1);
    EXPECT_EQ(r.room.at(1, 5, 5), 0xFFFF);
    r.frames(3);
    room_items_profile.destroy(&r.items->actor, r.room.play());
    // Emptying the pointer keeps the fixture's destructor from destroying the actor a second time.
    r.items.reset();
    EXPECT_EQ(r.room.at(0, 3, 3), 0x2A05);
    EXPECT_EQ(r.room.at(1, 5, 5), 0x2103);
    EXPECT_EQ(service_table_pointers().room_item_service, nullptr);
}

TEST(RoomItems, ModelRowsAreSearchedInOrderAndFirstMatchWins) {
    struct Case {
        uint16_t item;
        uint16_t first; // 0: no row
        uint32_t turns;
    };
    // Neighbouring codes probe the ends of rows: 0x2A36 still belongs to the row starting at
    // 0x2A00, while 0x2A37 has none.
    const Case cases[] = {{0x2201, 0x2201, 1}, {0x2240, 0x223D, 1}, {0x2B05, 0x2B05, 1}, {0x2512, 0x2512, 0},
                          {0x2806, 0x2806, 0}, {0xFE0E, 0xFE0E, 0}, {0xFE0F, 0, 0},      {0x2513, 0, 0},
                          {0x2450, 0x2400, 0}, {0x2A36, 0x2A00, 0}, {0x2A37, 0, 0}};
    for (const Case& c : cases) {
        const RoomItemModelRow* row = room_item_row(c.item);
        if (c.first == 0) {
            EXPECT_EQ(row, nullptr) << c.item;
            continue;
        }
        ASSERT_NE(row, nullptr) << c.item;
        EXPECT_EQ(row->first, c.first);
        EXPECT_EQ(row->flags & 1, c.turns);
    }
}

TEST(RoomItems, UpperLayerTurnsAreKeptOnlyForLayerOne) {
    ItemRoom r;
    r.service()->set_upper_angle(3, 4, 1, 0x1234);
    // Same unit, other layer: this write must neither be stored nor disturb the 0x1234 of layer 1.
    r.service()->set_upper_angle(3, 4, 0, 0x0777);
    EXPECT_EQ(r.service()->upper_angle(3, 4, 1), 0x1234);
    EXPECT_EQ(r.service()->upper_angle(3, 4, 0), 0);
    r.room.put(0, 5, 5, code(kTable));
    r.room.destruct();
    r.room.construct();
    ASSERT_EQ(r.toss(0x2100, 5, 5, 1), 1);
    EXPECT_EQ(r.service()->upper_angle(5, 5, 1), 0); // a throw onto the unit clears its turn
}

TEST(RoomItems, AnItemWithoutARowDrawsOnlyTheModeWords) {
    ItemRoom r;
    TwoEndArena* list = graph_list(graph_context(), kListOpaque);
    // Rewinding the list makes everything between base and head the output of this one draw.
    list->head = list->base;
    const Vec3f at = {100.0f, 0.0f, 100.0f};
    r.service()->draw_model(r.room.play(), 0x2513, &at, 0.01f, 0, 0);
    const auto* c = reinterpret_cast<const GfxCommand*>(list->base);
    ASSERT_EQ(reinterpret_cast<const GfxCommand*>(list->head) - c, 2);
    EXPECT_EQ(c[0].w0, 0xD5020001u);
    EXPECT_EQ(c[1].w0, 0xD5020000u);
}

} // namespace

namespace {

TEST(RoomItems, TheDataFilesListsFillTheRowsAndGoWithTheFile) {
    // The first row (items 0x2000-0x20FF): its opaque a list of column 1 and translucent b of column 0.
    {
        // The table is 90 rows of eight entries. In the first row, entry 1 fills opaque_a[1] and
        // entry 6 fills xlu_b[0]; a dash leaves a null list.
        GameDataFile data(data_list("row0_opaque", 0x810) + data_list("row0_xlu", 0x811) +
                          "table room_item_model_lists\n  - @row0_opaque - - - - @row0_xlu - " +
                          data_repeat("-", 89 * 8) + "\nend\n");
        ASSERT_TRUE(data.applied()) << data.error();
        const RoomItemModelRow* row = room_item_row(0x2040);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->first, 0x2000);
        ASSERT_NE(row->opaque_a[1], nullptr);
        EXPECT_EQ(row->opaque_a[1]->w1, 0x810u);
        ASSERT_NE(row->xlu_b[0], nullptr);
        EXPECT_EQ(row->xlu_b[0]->w1, 0x811u);
        EXPECT_EQ(row->opaque_a[0], nullptr);
    }
    // The data file object has gone out of scope, so this lookup shows what remains of the row
    // without it.
    const RoomItemModelRow* row = room_item_row(0x2040);
    ASSERT_NE(row, nullptr) << "the rows' codes stay";
    EXPECT_EQ(row->last, 0x20FF);
    EXPECT_EQ(row->opaque_a[1], nullptr) << "the lists go with the file";
    EXPECT_EQ(row->xlu_b[0], nullptr);
}

} // namespace
