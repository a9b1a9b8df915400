// The field item service table: installation and ownership, and each slot's edge cases.
#include "support/game/field_item_harness.h"

#include "game/game_arena.h"
#include "game/m_field_info.h"
#include "game/m_field_item.h"
#include "game/service_tables.h"
#include "actor/npc/svc_npc.h"

#include <gtest/gtest.h>

namespace {

using namespace orv::game_test;

TEST(FieldItemService, InstalledWithEverySlotAndOwnedByItsLayer) {
    FakeNeighbours fakes;
    FieldItemShell items(fakes);
    items.construct();
    field_item_service_table* s = items.service();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->data, &items.data());
    EXPECT_EQ(s->owner, &items.layer()->actor);
    EXPECT_EQ(s->unused_9, nullptr);
    EXPECT_EQ(s->unused_17, nullptr);
    EXPECT_EQ(s->unused_18, nullptr);
    // The casts to void* let one loop check function pointers of different signatures. Nothing
    // ties this list to the struct, so a slot added to the table has to be added here by hand.
    const void* slots[] = {
        reinterpret_cast<void*>(s->draw_shadow),          reinterpret_cast<void*>(s->draw_item),
        reinterpret_cast<void*>(s->take_shake_budget),    reinterpret_cast<void*>(s->open_hole_at),
        reinterpret_cast<void*>(s->close_hole_at),        reinterpret_cast<void*>(s->grow_item),
        reinterpret_cast<void*>(s->cancel_grow),          reinterpret_cast<void*>(s->sink_item),
        reinterpret_cast<void*>(s->item_anchor),          reinterpret_cast<void*>(s->hit_rock),
        reinterpret_cast<void*>(s->drop_items_from_tree), reinterpret_cast<void*>(s->start_item_throw),
        reinterpret_cast<void*>(s->shake_tree),           reinterpret_cast<void*>(s->drop_item_at_unit),
        reinterpret_cast<void*>(s->put_item_at),          reinterpret_cast<void*>(s->fade_item_at)};
    for (const void* slot : slots) EXPECT_NE(slot, nullptr);
    // A second layer keeps the first table; its destructor leaves the table alone.
    auto second = items.another_layer(80);
    // The second layer is built by calling the constructor directly, so items.layer() still names
    // the first one and the owner check below compares against the layer that installed the table.
    field_item_layer_ct(&second->actor, items.play());
    EXPECT_EQ(items.service(), s);
    EXPECT_EQ(s->owner, &items.layer()->actor);
    field_item_layer_dt(&second->actor, items.play());
    EXPECT_EQ(items.service(), s);
    EXPECT_EQ(s->data, &items.data());
    items.destruct();
    EXPECT_EQ(items.service(), nullptr);
}

TEST(FieldItemService, NothingIsInstalledWhenTheArenaIsFull) {
    FakeNeighbours fakes;
    FieldItemShell items(fakes);
    // The 4096-byte blocks are taken first and the 16-byte ones after them, so gaps too small for
    // a large block go as well and construct() finds no room for its table.
    std::vector<void*> taken;
    while (void* p = game_arena_alloc(4096)) taken.push_back(p);
    while (void* p = game_arena_alloc(16)) taken.push_back(p);
    items.construct();
    EXPECT_EQ(items.service(), nullptr);
    for (void* p : taken) game_arena_free(p);
}

TEST(FieldItemService, ShakeBudgetsRunOut) {
    FakeNeighbours fakes;
    FieldItemShell items(fakes);
    // Units are counted across the whole field, 16 to a block, so 16 + 2 is the third unit of
    // block 1.
    items.field().item(16 + 2, 16 + 2, 0x804);
    items.field().item(16 + 3, 16 + 2, 0x801);
    items.construct();
    field_item_service_table* s = items.service();
    std::vector<int> grown, young;
    for (int i = 0; i < 4; i++) grown.push_back(s->take_shake_budget(items.play(), 16 + 2, 16 + 2));
    for (int i = 0; i < 2; i++) young.push_back(s->take_shake_budget(items.play(), 16 + 3, 16 + 2));
    // The call returns what is left after this shake, not what was there before. Code 0x804 has a
    // budget of 3, giving 2, 1, 0 and then 0 again; 0x801 has a budget of 1 and gives 0 at once.
    // The last paid shake and an exhausted tree therefore look the same to the caller.
    EXPECT_EQ(grown, (std::vector<int>{2, 1, 0, 0}));
    EXPECT_EQ(young, (std::vector<int>{0, 0}));
    // Block (1, 0) is not near: 0, and nothing changes.
    items.field().item(16 + 2, 2, 0x804);
    EXPECT_EQ(s->take_shake_budget(items.play(), 16 + 2, 2), 0);
    EXPECT_EQ(s->take_shake_budget(items.play(), 16 + 4, 16 + 4), 0) << "an empty unit has none";
}

TEST(FieldItemService, ItemAnchorMovesJitteredCodes) {
    FakeNeighbours fakes;
    FieldItemShell items(fakes);
    items.field().item(5, 6, 9);
    items.field().item(6, 6, 0x804);
    items.construct();
    field_item_service_table* s = items.service();
    Vec3f out;
    const Vec3f weed = unit_centre(5, 6);
    EXPECT_EQ(s->item_anchor(&out, &weed), 1);
    // Unit (5, 6) has jitter index (6 & 3) + (5 & 3) x 4 = 6, whose offsets are 2.5 in x and 0 in
    // z. The tree below is not jittered and keeps its unit's centre.
    EXPECT_FLOAT_EQ(out.x, weed.x + 2.5f);
    EXPECT_FLOAT_EQ(out.z, weed.z);
    const Vec3f tree = unit_centre(6, 6);
    EXPECT_EQ(s->item_anchor(&out, &tree), 1);
    EXPECT_FLOAT_EQ(out.x, tree.x);
    const Vec3f outside = {-100.0f, 0.0f, 5.0f};
    EXPECT_EQ(s->item_anchor(&out, &outside), 0);
    // out still held the tree's x from the call before, so the 0 shows that a refused call clears
    // the position as well as returning 0.
    EXPECT_EQ(out.x, 0.0f);
}

TEST(FieldItemService, DropOntoAUnit) {
    FakeNeighbours fakes;
    FieldItemShell items(fakes);
    items.field().item(16 + 1, 16 + 1, 0x804);
    items.construct();
    items.field().item(16 + 3, 16 + 1, 20); // holes are cleared at construction
    field_item_service_table* s = items.service();
    // A started drop returns exactly 1. Callers have to compare with 1, because a refusal can be
    // negative and would pass a plain truth test.
    EXPECT_EQ(s->drop_item_at_unit(items.play(), 0x2800, 16 + 1, 16 + 1, 0), -1) << "a tree: refused";
    EXPECT_LT(s->drop_item_at_unit(items.play(), 0x2800, 500, 500, 0), 0) << "outside the field";
    EXPECT_EQ(s->drop_item_at_unit(items.play(), 0x2800, 16 + 2, 16 + 1, 0), 1);
    EXPECT_EQ(code_at(16 + 2, 16 + 1), 0xFFFF) << "the empty unit is reserved";
    EXPECT_EQ(s->drop_item_at_unit(items.play(), 0x2800, 16 + 3, 16 + 1, 0), 1);
    EXPECT_EQ(code_at(16 + 3, 16 + 1), 20) << "a hole keeps its code";
    // The item lands: 14 half-steps down plus the bounce of 3.
    items.move(80);
    // The landing is what writes the item's code. Until then the unit reads 0xFFFF, which also
    // keeps a second drop off it.
    EXPECT_EQ(code_at(16 + 2, 16 + 1), 0x2800);
    // 19 records: the 20th drop is refused with 0.
    int started = 0;
    // i % 4 walks second coordinates 20 to 23 and comes back to them. Calls 0 to 3 start a drop
    // each; calls 4 to 19 find their unit reserved and add 0.
    for (int i = 0; i < 20; i++)
        started += s->drop_item_at_unit(items.play(), 0x2800, 16 + 4, 16 + 4 + (i % 4), 0) == 1;
    EXPECT_EQ(started, 4) << "each unit can be dropped on once: the next sees 0xFFFF";
}

TEST(FieldItemService, OpenHoleRefusedKeepsTheBuriedItem) {
    FakeNeighbours fakes;
    FieldItemShell items(fakes);
    // Sixteen 16-bit words give one bit for each unit of a 16 x 16 block. A buried item is a code
    // on the unit together with its bit set here, so both are prepared for each of the two units.
    uint16_t flags[16] = {};
    items.field().block(1, 1).unit_flags = flags;
    items.field().item(16 + 2, 16 + 2, 0x2801);
    field_unit_flag_set_at(16 + 2, 16 + 2);
    items.field().item(16 + 5, 16 + 5, 0x2802);
    field_unit_flag_set_at(16 + 5, 16 + 5);
    items.construct();
    field_item_service_table* s = items.service();
    const Vec3f first = unit_centre(16 + 2, 16 + 2), second = unit_centre(16 + 5, 16 + 5);
    EXPECT_EQ(s->open_hole_at(0, &first, 12, 40), 1);
    EXPECT_EQ(code_at(16 + 2, 16 + 2), 0xFFFF);
    EXPECT_EQ(field_unit_flag_test_at(16 + 2, 16 + 2), 0);
    // No move runs between the two calls, so the first hole still holds the record. The refusal
    // has to come before the unit's code or bit is touched, or the second item would be lost.
    EXPECT_EQ(s->open_hole_at(0, &second, 12, 0), 0) << "the pop record is busy";
    EXPECT_EQ(code_at(16 + 5, 16 + 5), 0x2802) << "the refused unit keeps its item";
    EXPECT_EQ(field_unit_flag_test_at(16 + 5, 16 + 5), 1) << "and its buried mark";
}

} // namespace

// The villagers reach the layer through their neighbour table: a flower they stand on becomes its
// trampled form (code + 25) at once, and the item animation of kind 4 sinks the unit's item,
// which is reserved while it goes.
TEST(FieldItemService, VillagersTrampleAndSinkThroughTheLayer) {
    FakeNeighbours fakes;
    FieldItemShell items(fakes);
    items.field().item(16 + 3, 16 + 3, 42);
    items.field().item(16 + 6, 16 + 3, 0x06A);
    items.construct();
    items.move();
    npc_neighbours.field_item_trample(42, 16 + 3, 16 + 3, 0x2001);
    // The code is read back with no move in between, which is what proves the change is immediate:
    // 42 + 25 = 67.
    EXPECT_EQ(code_at(16 + 3, 16 + 3), 42 + 25);
    npc_neighbours.field_item_animate(16 + 6, 16 + 3, 4);
    EXPECT_EQ(code_at(16 + 6, 16 + 3), 0xFFFF);
    items.move(200);
    // Once the sinking has ended the 0xFFFF reservation gives way to 0, the code of an empty unit,
    // so the unit can be used again.
    EXPECT_EQ(code_at(16 + 6, 16 + 3), 0);
}
