// The field item layer: building a block's draw record, refreshing the records when the near
// blocks move or the items change, the budgets that move with their blocks, and the draw walk
// with its palettes, one material call per kind and block, and the inline shadow list.
#include "support/game/field_item_harness.h"
#include "support/game/game_data_file.h"
#include "support/log_capture.h"

#include "game/m_collision_bg.h"
#include "game/m_field_near.h"
#include "game/service_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using namespace orv::game_test;

// The vertex command of the synthetic shadows (120 vertices).
constexpr uint32_t kVertexWord = (120u + 4096u) << 12 | 120u << 1;

// The chain of a kind in a block record, from its head.
std::vector<int> chain(const field_item_block_draw& b, int kind) {
    std::vector<int> out;
    for (int e = b.heads[kind]; e > 0; e += b.entries[e].next) out.push_back(e);
    return out;
}

Vec3f position_of(const field_item_draw_entry& e) { return {e.matrix.m[3][0], e.matrix.m[3][1], e.matrix.m[3][2]}; }

// The record that holds the block of near slot s.
const field_item_block_draw& record_of(FieldItemShell& items, int s) {
    return items.data().blocks[items.data().draw_of_slot[s]];
}

TEST(FieldItemLayer, BuildsABlockRecordInReverseUnitOrder) {
    FakeNeighbours fakes;
    FieldItemShell items(fakes);
    CollisionField& f = items.field();
    // Block (1, 1): two stones of kind 16, a weed at unit (5, 6), a flower, a buried goods item.
    f.item(16 + 3, 16 + 2, 0x06A);
    f.item(16 + 7, 16 + 9, 0x06A);
    f.item(16 + 5, 16 + 6, 0x008);
    f.item(16 + 0, 16 + 0, 0x845);
    f.item(16 + 1, 16 + 15, 0x2801);
    uint16_t flags[16] = {};
    flags[15] = 1u << 1;
    f.block(1, 1).unit_flags = flags;
    f.item(16 + 2, 16 + 15, 0x900); // never drawn
    items.construct();
    items.move();
    const field_item_block_draw& b = record_of(items, 0);
    ASSERT_EQ(b.active, 1);
    EXPECT_EQ(b.column, 1);
    EXPECT_EQ(b.row, 1);
    // Entry 1 + row x 16 + column; the chain runs from the highest unit down.
    EXPECT_EQ(chain(b, 16), (std::vector<int>{1 + 9 * 16 + 7, 1 + 2 * 16 + 3}));
    const Vec3f stone = position_of(b.entries[1 + 2 * 16 + 3]);
    EXPECT_FLOAT_EQ(stone.x, 640.0f + 140.0f);
    EXPECT_FLOAT_EQ(stone.y, 1.0f);
    EXPECT_FLOAT_EQ(stone.z, 640.0f + 100.0f);
    EXPECT_FLOAT_EQ(b.entries[1 + 2 * 16 + 3].matrix.m[0][0], 0.01f);
    // The weed is jittered by entry 6: +2.5 in x, 0 in z.
    ASSERT_EQ(chain(b, 6), (std::vector<int>{1 + 6 * 16 + 5}));
    const Vec3f weed = position_of(b.entries[1 + 6 * 16 + 5]);
    EXPECT_FLOAT_EQ(weed.x, 640.0f + 220.0f + 2.5f);
    EXPECT_FLOAT_EQ(weed.z, 640.0f + 260.0f);
    EXPECT_EQ(chain(b, 34), (std::vector<int>{1}));
    // The buried item is a buried mark with the unit's shape as variant.
    const uint32_t word = f.at(16 + 1, 16 + 15);
    ASSERT_EQ(chain(b, 13), (std::vector<int>{1 + 15 * 16 + 1}));
    EXPECT_EQ(b.entries[1 + 15 * 16 + 1].variant, m_collision_bg_unit_shape(&word));
    EXPECT_EQ(std::count_if(b.heads, b.heads + 123, [](uint16_t h) { return h != 0; }), 4);
    // A block without items: active, every head 0.
    const field_item_block_draw& empty = record_of(items, 1);
    EXPECT_EQ(empty.active, 1);
    EXPECT_TRUE(std::all_of(empty.heads, empty.heads + 123, [](uint16_t h) { return h == 0; }));
}

TEST(FieldItemLayer, BuriedMarkInGroupB) {
    FakeNeighbours fakes;
    FieldItemShell items(fakes);
    items.field().set_word(16 + 4, 16 + 4, CollisionField::word(22, 0, 0, 0, 0, 0));
    items.field().item(16 + 4, 16 + 4, 0x2801);
    uint16_t flags[16] = {};
    flags[4] = 1u << 4;
    items.field().block(1, 1).unit_flags = flags;
    items.construct();
    items.move();
    EXPECT_EQ(chain(record_of(items, 0), 14), (std::vector<int>{1 + 4 * 16 + 4}));
}

TEST(FieldItemLayer, RefreshKeepsOrReassignsRecords) {
    FakeNeighbours fakes;
    FieldItemShell items(fakes);
    items.field().item(16 + 1, 16 + 1, 0x06A); // block (1, 1)
    items.field().item(32 + 1, 16 + 1, 0x06B); // block (2, 1)
    items.construct();
    items.move();
    field_item_data& d = items.data();
    EXPECT_EQ((std::vector<int>(d.draw_of_slot, d.draw_of_slot + 4)), (std::vector<int>{0, 1, 2, 3}));
    // Request 1 (items changed) rebuilds every slot's record in place.
    items.field().item(16 + 2, 16 + 1, 0x06A);
    field_mark_changed();
    items.move();
    EXPECT_EQ(chain(record_of(items, 0), 16).size(), 2u);
    EXPECT_EQ((std::vector<int>(d.draw_of_slot, d.draw_of_slot + 4)), (std::vector<int>{0, 1, 2, 3}));
    // The player walks into block (2, 1): it becomes slot 0 and keeps its record (1); the new
    // block (3, 1) is absent, (1, 1) keeps record 0.
    const int record_21 = d.draw_of_slot[1];
    items.shell().place_player(32 * 40 + 20.0f, 0.0f, 660.0f);
    items.near_blocks({{2, 1}, {1, 1}, {2, 2}, {2, 0}});
    field_set_near_blocks_changed();
    items.move();
    EXPECT_EQ(d.near.views[0].column, 2);
    EXPECT_EQ(d.draw_of_slot[0], record_21);
    EXPECT_EQ(chain(record_of(items, 0), 17), (std::vector<int>{1 + 16 + 1})) << "its items stay";
    EXPECT_EQ(d.near.views[1].column, 1);
    EXPECT_EQ(d.draw_of_slot[1], 0);
    // The two new blocks take the free records 2 and 3 in order.
    EXPECT_EQ(d.draw_of_slot[2], 2);
    EXPECT_EQ(d.draw_of_slot[3], 3);
    EXPECT_EQ(d.blocks[2].row, d.near.views[2].row);
}

TEST(FieldItemLayer, BudgetsMoveWithTheirBlockAndNewBlocksLoseHoles) {
    FakeNeighbours fakes;
    FieldItemShell items(fakes);
    items.field().item(32 + 4, 16 + 4, 0x804); // a grown tree in block (2, 1), near slot 1
    items.field().item(16 + 5, 16 + 5, 20);    // a hole in block (1, 1): cleared at construction
    items.construct();
    items.move();
    EXPECT_EQ(items.field().block(1, 1).items[5 + 16 * 5], 0);
    field_item_service_table* s = items.service();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->take_shake_budget(items.play(), 32 + 4, 16 + 4), 2);
    // Block (0, 1) gets a hole and a honeycomb while far away.
    items.field().item(0 + 3, 16 + 3, 93);
    items.field().item(0 + 4, 16 + 3, 98);
    // The player walks to block (2, 1) (slot 1 -> slot 0); (0, 1) leaves and comes back as new.
    items.shell().place_player(32 * 40 + 20.0f, 0.0f, 660.0f);
    items.near_blocks({{2, 1}, {1, 1}, {2, 2}});
    field_set_near_blocks_changed();
    items.move();
    EXPECT_EQ(s->take_shake_budget(items.play(), 32 + 4, 16 + 4), 1) << "the taken budget moved along";
    items.shell().place_player(660.0f, 0.0f, 660.0f);
    items.near_blocks({{1, 1}, {0, 1}, {2, 1}});
    field_set_near_blocks_changed();
    items.move();
    EXPECT_EQ(items.field().block(0, 1).items[3 + 16 * 3], 0) << "a new block loses its holes";
    EXPECT_EQ(items.field().block(0, 1).items[4 + 16 * 3], 0) << "and its honeycombs";
    EXPECT_EQ(s->take_shake_budget(items.play(), 32 + 4, 16 + 4), 0);
}

// The commands of the draw, for the block records only (the animations draw nothing here).
TEST(FieldItemLayer, DrawsPalettesOneMaterialPerKindAndInlineShadows) {
    FakeNeighbours fakes;
    FieldItemShell items(fakes);
    uint8_t palettes[11][32] = {};
    for (int i = 0; i < 11; i++) field_current->palettes[i] = palettes[i];
    items.field().item(16 + 3, 16 + 2, 0x06A);
    items.field().item(16 + 7, 16 + 9, 0x06A);
    items.field().item(16 + 8, 16 + 9, 0x845);
    items.construct();
    items.move();
    items.play()->env.shadow_direction = 0.5f;
    items.play()->env.shadow_strength = 0x60;
    items.play()->env.current.shadow_colour[0] = 10;
    items.play()->env.current.shadow_colour[1] = 20;
    items.play()->env.current.shadow_colour[2] = 30;
    items.draw();
    const std::vector<GfxCommand> opaque = items.commands(kListOpaque);
    // The nine palette loads: slots 0-3 and 6-8 from the field's set (0-3, 5-7).
    std::vector<std::pair<uint32_t, const void*>> loads;
    for (const GfxCommand& c : opaque)
        if ((c.w0 & 0xFF00FFFFu) == 0xF0004010u) loads.push_back({c.w0, reinterpret_cast<const void*>(c.ptr)});
    ASSERT_EQ(loads.size(), 9u);
    const int field_palette[9] = {0, 1, 2, 3, -1, -1, 5, 6, 7};
    for (uint32_t i = 0; i < 9; i++) {
        EXPECT_EQ(loads[i].first, 0xF0804010u + (i << 16));
        if (field_palette[i] >= 0) EXPECT_EQ(loads[i].second, palettes[field_palette[i]]) << i;
    }
    // One material call for the two stones, two geometry calls (variant 0: list 1), the flower's.
    const std::vector<uint32_t> markers = FieldItemShell::markers_of(opaque);
    EXPECT_EQ(std::count(markers.begin(), markers.end(), field_item_marker(16, 0)), 1);
    EXPECT_EQ(std::count(markers.begin(), markers.end(), field_item_marker(16, 1)), 2);
    EXPECT_EQ(std::count(markers.begin(), markers.end(), field_item_marker(34, 0)), 1);
    // The shadow list calls the inline list of the block; it holds the stones' shadow.
    std::vector<const GfxCommand*> inline_lists;
    const TwoEndArena* arena = graph_list(graph_context(), kListOpaque);
    const auto* opaque_begin = reinterpret_cast<const GfxCommand*>(arena->base);
    const auto* opaque_end = reinterpret_cast<const GfxCommand*>(arena->head);
    for (const GfxCommand& c : items.commands(kListShadow)) {
        const auto* target = reinterpret_cast<const GfxCommand*>(c.ptr);
        if (c.w0 == 0xDE000000u && target >= opaque_begin && target < opaque_end) inline_lists.push_back(target);
    }
    ASSERT_FALSE(inline_lists.empty());
    const GfxCommand* l = inline_lists.front();
    std::vector<GfxCommand> in;
    for (; l->w0 != 0xDF000000u; l++) in.push_back(*l);
    ASSERT_GE(in.size(), 2u);
    EXPECT_EQ(FieldItemShell::markers_of({in[0]}), (std::vector<uint32_t>{field_item_marker(16, 40)}));
    EXPECT_EQ(in[1].w0, 0xFA000060u);
    EXPECT_EQ(in[1].w1, 0x0A141EFFu);
    int vertex_commands = 0;
    for (const GfxCommand& c : in) {
        if (c.w0 != (kVertexWord)) continue;
        vertex_commands++;
        const auto* v = reinterpret_cast<const GfxVertex*>(c.ptr);
        // Flagged vertices move by int(0.5 x 30) = 15.
        EXPECT_EQ(v[0].x, 115);
        EXPECT_EQ(v[1].x, 115);
        EXPECT_EQ(v[2].x, 100);
    }
    EXPECT_EQ(vertex_commands, 2) << "one per stone";
    // The mode commands open and close each list.
    for (GraphList list : {kListOpaque, kListShadow, kListTranslucent}) {
        const std::vector<GfxCommand> cs = items.commands(list);
        EXPECT_TRUE(std::any_of(cs.begin(), cs.end(), [](const GfxCommand& c) { return c.w0 == 0xD5020001u; }));
        EXPECT_EQ(cs.back().w0, 0xD5020000u);
    }
}

// Each list starts with the items' own set-up: a call of the set-up list of its kind (told by the
// render mode it sets), then for the opaque and translucent lists a white primitive colour.
TEST(FieldItemLayer, DrawStartsEachListWithTheItemSetUp) {
    FakeNeighbours fakes;
    FieldItemShell items(fakes);
    items.field().item(16 + 3, 16 + 2, 0x06A);
    items.construct();
    items.move();
    items.draw();
    struct Case {
        GraphList list;
        uint32_t render_mode;
        bool white;
    };
    const Case cases[] = {
        {kListOpaque, 0xC8113078u, true}, {kListTranslucent, 0xC8104340u, true}, {kListShadow, 0xC8104F50u, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        const std::vector<GfxCommand> cs = items.commands(c.list);
        ASSERT_GE(cs.size(), 3u);
        ASSERT_EQ(cs[0].w0, 0xDE000000u);
        uint32_t mode = 0;
        for (const auto* l = reinterpret_cast<const GfxCommand*>(cs[0].ptr); l->w0 != 0xDF000000u; l++)
            if ((l->w0 >> 24) == 0xEF) mode = l->w1;
        EXPECT_EQ(mode, c.render_mode);
        if (c.white) {
            EXPECT_EQ(cs[2].w0, 0xFA000080u);
            EXPECT_EQ(cs[2].w1, 0xFFFFFFFFu);
        }
    }
}

TEST(FieldItemLayer, ModelsAndHolePalettesComeFromTheGameDataFile) {
    // Kind 16 (the stone) a model of one body part and a shadow of four vertices, two of them
    // skewed; kind 34 (the flower) a part whose procedure number is past the table; kinds 6-15
    // nothing; the first hole palette.
    const char* text = R"(orvelan-game-data 1
record stone_lists GfxCommand 8
  0xE0000000 0xD1 -  0xDF000000 0 -  0xE0000000 0xD2 -  0xDF000000 0 -
  0xE0000000 0xD3 -  0xDF000000 0 -  0xE0000000 0xD4 -  0xDF000000 0 -
end
record stone_segments field_item_segment 4
  @stone_lists[0] @stone_lists[2] @stone_lists[4] @stone_lists[6]
end
record stone_parts field_item_model_part 2
  0 0 1
  1 2 3
end
record stone_part_list field_item_part_ref 1
  @stone_parts[0]
end
record stone_shadow GfxVertex 4
  100 0 0 0 0 0 0 0 0 0
  100 0 0 0 0 0 0 0 0 0
  100 0 0 0 0 0 0 0 0 0
  100 0 0 0 0 0 0 0 0 0
end
record stone_flags u8 4
  1 0 1 0
end
record stone field_item_model 1
  @stone_segments 1 @stone_part_list 4 @stone_shadow 30.0 @stone_flags @stone_parts[1]
end
record odd_lists GfxCommand 4
  0xE0000000 0xD5 -  0xDF000000 0 -  0xE0000000 0xD6 -  0xDF000000 0 -
end
record odd_segments field_item_segment 2
  @odd_lists[0] @odd_lists[2]
end
record odd_parts field_item_model_part 1
  9 0 1
end
record odd_part_list field_item_part_ref 1
  @odd_parts
end
record odd field_item_model 1
  @odd_segments 1 @odd_part_list 0 - 0.0 - -
end
record hole_palette u8 32
  1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32
end
table field_item_draw_kinds_plain 6 11
  - 0  - 0  - 0  - 0  - 0  - 0  - 0  - 0  - 0  - 0
  @stone 0
end
table field_item_draw_kinds_plain 34 1
  @odd 0
end
table field_item_hole_palettes
  @hole_palette -
end
)";
    FakeNeighbours fakes;
    FieldItemShell items(fakes);
    {
        GameDataFile file(text);
        ASSERT_TRUE(file.applied()) << file.error();
        EXPECT_EQ(field_item_draw_kinds_plain[6].flags, 2) << "the jittered kinds keep their mark";
        items.field().item(16 + 3, 16 + 2, 0x06A);
        items.field().item(16 + 8, 16 + 9, 0x845);
        items.construct();
        items.move();
        items.play()->env.shadow_direction = 0.5f;
        items.draw();
        const std::vector<GfxCommand> opaque = items.commands(kListOpaque);
        std::vector<uint32_t> markers;
        for (uint32_t m : FieldItemShell::markers_of(opaque))
            if ((m & 0xFFFFFFF0u) == 0xD0u) markers.push_back(m);
        // The body's material and geometry, then the inline shadow's material and geometry; nothing
        // of the flower.
        EXPECT_EQ(markers, (std::vector<uint32_t>{0xD1, 0xD2, 0xD3, 0xD4}));
        const void* hole_palette = nullptr;
        const GfxVertex* skewed = nullptr;
        for (const GfxCommand& c : opaque) {
            if (c.w0 == 0xF0844010u) hole_palette = reinterpret_cast<const void*>(c.ptr);
            if (c.w0 == ((4u + 4096u) << 12 | 4u << 1)) skewed = reinterpret_cast<const GfxVertex*>(c.ptr);
        }
        ASSERT_NE(hole_palette, nullptr) << "palette slot 4";
        EXPECT_EQ(static_cast<const uint8_t*>(hole_palette)[31], 0x20);
        ASSERT_NE(skewed, nullptr);
        // Flagged vertices move by int(0.5 x 30) = 15.
        EXPECT_EQ(skewed[0].x, 115);
        EXPECT_EQ(skewed[1].x, 100);
        EXPECT_EQ(skewed[2].x, 115);
        EXPECT_EQ(skewed[3].x, 100);
        items.destruct();
    }
    // The file's records are gone again; the jitter marks stay.
    EXPECT_EQ(field_item_draw_kinds_plain[16].model, nullptr);
    EXPECT_EQ(field_item_hole_palettes[0], nullptr);
    EXPECT_EQ(field_item_draw_kinds_plain[6].flags, 2);
    EXPECT_EQ(field_item_draw_kinds_plain[92].flags, 2);
}

// Each hole palette is loaded as 16 entries of two bytes: a file whose hole palette holds fewer
// than 32 bytes is refused whole, naming its line; one of 32 is taken.
TEST(FieldItemLayer, AHolePaletteShorterThanItsSixteenEntriesIsRefused) {
    const struct {
        int bytes;
        bool taken;
    } cases[] = {{16, false}, {31, false}, {32, true}};
    for (const auto& c : cases) {
        std::string values;
        for (int i = 0; i < c.bytes; i++) values += "7 ";
        GameDataFile file("record hole_palette u8 " + std::to_string(c.bytes) + "\n  " + values +
                          "\nend\ntable field_item_hole_palettes\n  - @hole_palette\nend\n");
        EXPECT_EQ(static_cast<bool>(file.applied()), c.taken) << c.bytes << ": " << file.error();
        if (!c.taken)
            EXPECT_NE(file.error().find("leads to " + std::to_string(c.bytes) + " bytes where 32 are read"),
                      std::string::npos)
                << file.error();
        EXPECT_EQ(field_item_hole_palettes[1] != nullptr, c.taken) << c.bytes;
    }
}

TEST(FieldItemLayer, AVariantPastTheModelsListsDrawsNothingAndIsLoggedOnce) {
    // Kind 6 (codes 0x008-0x00A, variants 0-2) a model of two lists: material 0, geometry 1. The
    // item of variant 0 draws list 1; the one of variant 2 would take list 3, past the two.
    const char* text = R"(orvelan-game-data 1
record weed_lists GfxCommand 4
  0xE0000000 0xD1 -  0xDF000000 0 -  0xE0000000 0xD2 -  0xDF000000 0 -
end
record weed_segments field_item_segment 2
  @weed_lists[0] @weed_lists[2]
end
record weed_parts field_item_model_part 1
  0 0 1
end
record weed_part_list field_item_part_ref 1
  @weed_parts[0]
end
record weed field_item_model 1
  @weed_segments 1 @weed_part_list 0 - 0.0 - -
end
table field_item_draw_kinds_plain 6 1
  @weed 0
end
)";
    FakeNeighbours fakes;
    FieldItemShell items(fakes);
    GameDataFile file(text);
    ASSERT_TRUE(file.applied()) << file.error();
    orv::test::LogCapture log;
    items.field().item(16 + 3, 16 + 2, 0x008);
    items.field().item(16 + 8, 16 + 9, 0x00A);
    items.construct();
    items.move();
    for (int frame = 0; frame < 2; frame++) {
        items.draw();
        std::vector<uint32_t> markers;
        for (uint32_t m : FieldItemShell::markers_of(items.commands(kListOpaque)))
            if ((m & 0xFFFFFFF0u) == 0xD0u) markers.push_back(m);
        EXPECT_EQ(markers, (std::vector<uint32_t>{0xD1, 0xD2}));
    }
    int logged = 0;
    for (const std::string& t : log.texts()) logged += t.find("field item model's list read") != std::string::npos;
    EXPECT_EQ(logged, 1);
    items.destruct();
}

TEST(FieldItemLayer, AFullTailDrawsTheShadowUnskewed) {
    FakeNeighbours fakes;
    FieldItemShell items(fakes);
    items.field().item(16 + 3, 16 + 2, 0x06A);
    items.construct();
    items.move();
    items.play()->env.shadow_direction = 0.5f;
    items.draw();
    TwoEndArena* opaque = graph_list(graph_context(), kListOpaque);
    const auto commands = static_cast<uint32_t>(opaque->head - opaque->base);
    const auto tail_used = static_cast<uint32_t>(opaque->base + opaque->size - opaque->tail);
    // Room for everything but the copy of the 120 shadow vertices (1,920 bytes).
    items.shell().new_frame();
    opaque->tail = opaque->base + commands + tail_used - 1920 + 512;
    field_item_layer_draw(&items.layer()->actor, items.play());
    ASSERT_FALSE(two_end_arena_overflowed(opaque));
    int found = 0;
    for (const GfxCommand& c : items.commands(kListOpaque))
        if (c.w0 == (kVertexWord)) {
            found++;
            EXPECT_EQ(reinterpret_cast<const GfxVertex*>(c.ptr), FieldItemShell::shadow_vertices());
        }
    EXPECT_EQ(found, 1);
}

TEST(FieldItemLayer, FestiveLightsBlinkEvery32Frames) {
    FakeNeighbours fakes;
    FieldItemShell items(fakes, 81);
    items.field().item(16 + 3, 16 + 5, 0x060);
    items.field().item(16 + 4, 16 + 5, 0x060);
    items.construct();
    items.move();
    ASSERT_EQ(chain(record_of(items, 0), 33), (std::vector<int>{1 + 5 * 16 + 4, 1 + 5 * 16 + 3}));
    const uint32_t kYellow = 0xFFFF64FFu, kCyan = 0x64FFFFFFu, kMagenta = 0xFF64FFFFu;
    const uint32_t order[3] = {kYellow, kCyan, kMagenta};
    auto colours = [&]() {
        std::vector<uint32_t> out;
        for (const GfxCommand& c : items.commands(kListOpaque))
            if (c.w0 == 0xFA000080u && c.w1 != 0xFFFFFFFFu) out.push_back(c.w1);
        return out;
    };
    auto index = [&](uint32_t c) { return std::find(order, order + 3, c) - order; };
    std::vector<std::vector<uint32_t>> seen;
    for (double frames : {0.0, 31.0, 32.0, 64.0, 96.0}) {
        graph_context()->total_frames = frames;
        items.move();
        items.draw();
        seen.push_back(colours());
        ASSERT_EQ(seen.back().size(), 2u);
        // (4, 5) is drawn first (the later unit) and is one colour ahead of (3, 5).
        EXPECT_EQ(index(seen.back()[0]), (index(seen.back()[1]) + 1) % 3);
    }
    EXPECT_EQ(seen[0], seen[1]) << "no change within 32 frames";
    EXPECT_NE(seen[1], seen[2]);
    // Unit (3, 5): base (3 + 5) mod 3 = 2; at frame 0 colour 2 (magenta), at 32 (2 + 32) mod 3 = 1.
    EXPECT_EQ(seen[0][1], kMagenta);
    EXPECT_EQ(seen[0][0], kYellow);
    EXPECT_EQ(seen[2][1], kCyan);
    EXPECT_EQ(seen[3][1], kYellow);
    EXPECT_EQ(seen[4][1], kMagenta);
}

} // namespace

namespace {

TEST(FieldItemLayer, ASettledCameraHidesATreeNotAFlower) {
    FakeNeighbours fakes;
    FieldItemShell items(fakes);
    items.field().item(16 + 5, 16 + 5, 0x804); // grown tree, kind 26, at x 860
    items.field().item(16 + 6, 16 + 5, 0x845); // flower, kind 34, at x 900
    items.construct();
    Camera& camera = items.shell().camera();
    camera.mode = 3;
    camera.work.look.a = items.shell().player();
    camera.work.look.b = nullptr;
    camera.work.look.flags = 0;
    camera.eye.x = 880.0f;
    camera.center.z = 0.0f;
    items.shell().place_player(860.0f, 0.0f, 660.0f);
    const field_item_draw_entry& tree = items.data().blocks[0].entries[1 + 5 * 16 + 5];
    const field_item_draw_entry& flower = items.data().blocks[0].entries[1 + 5 * 16 + 6];
    for (float counter : {0.0f, 15.0f}) {
        camera.work.look.counter = counter;
        items.move();
        ASSERT_EQ(items.data().draw_of_slot[0], 0);
        const bool settled = counter >= 15.0f;
        EXPECT_EQ(tree.culled, settled ? 1 : 0) << counter;
        EXPECT_EQ(flower.culled, 0) << counter;
    }
}

} // namespace

// Construction in every layer, the winter one filling its near set a second time: the budgets are
// filled once each, holes of the near blocks go, and the set still counts as moved, so that the
// first frame builds the block records.
TEST(FieldItemLayer, EveryLayerStartsWithFilledBudgetsAndBuildsOnItsFirstFrame) {
    for (const int16_t profile : {1, 79, 80, 81}) {
        SCOPED_TRACE(profile);
        FakeNeighbours fakes;
        FieldItemShell items(fakes, profile);
        items.field().item(16 + 2, 16 + 2, 0x804); // a grown tree
        items.field().item(16 + 5, 16 + 5, 20);    // a hole
        items.construct();
        EXPECT_EQ(items.field().block(1, 1).items[5 + 16 * 5], 0);
        EXPECT_TRUE(field_near_blocks_changed());
        items.move();
        const field_item_block_draw& b = record_of(items, 0);
        EXPECT_EQ(b.active, 1);
        EXPECT_EQ(b.column, 1);
        EXPECT_EQ(b.row, 1);
        field_item_service_table* s = items.service();
        ASSERT_NE(s, nullptr);
        std::vector<int> taken;
        for (int i = 0; i < 3; i++) taken.push_back(s->take_shake_budget(items.play(), 16 + 2, 16 + 2));
        EXPECT_EQ(taken, (std::vector<int>{2, 1, 0}));
    }
}
