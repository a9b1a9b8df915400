// Furniture drawing: the row order, furniture 1052 last, the mode words, the model matrix of a
// settling and of a carried piece, the held-item models by variant, and the frame's lists as
// the walker follows them into every piece's model.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "effect/ef_flying_assets.h"
#include "game/gfx_list.h"
#include "game/graph.h"
#include "game/play.h"
#include "static/gamemath/matrix.h"
#include "support/game/furniture_room.h"
#include "support/game/game_data_file.h"

using namespace orv::game_test;
using namespace orv::game_test::furniture_fixture;

namespace {

struct Drawn {
    uint16_t number;
    Vec3f origin; // the model matrix's translation
    Vec3f x_axis; // where its x axis points (normalised)
};
std::vector<Drawn>& drawn() {
    static std::vector<Drawn> list;
    return list;
}

void note_draw(FurnitureSlot* s, FurnitureManager*, PlayState*, uint8_t*) {
    Drawn d{s->furniture, {}, {}};
    mtxstk_translation(&d.origin);
    Vec3f x;
    mtxstk_transform_x_offset(100.0f, &x);
    const float dx = x.x - d.origin.x, dy = x.y - d.origin.y, dz = x.z - d.origin.z;
    const float len = std::sqrt(dx * dx + dy * dy + dz * dz);
    d.x_axis = {dx / len, dy / len, dz / len};
    drawn().push_back(d);
}

const FurnitureProcs kDrawingProcs = {nullptr, nullptr, &note_draw, nullptr, nullptr};

FurnitureRecord drawing_record(uint8_t size_kind, float top = 15.7f) {
    FurnitureRecord r{};
    r.top_height = top;
    r.model_scale = 0.01f;
    r.size_kind = size_kind;
    r.collision_kind = size_kind == 5 ? 5 : 0;
    r.procs = &kDrawingProcs;
    return r;
}

// Numbers 1020 (mode value 96), 1030 (drawn between the second mode's words), 1052, a table and a
// small piece, a two-unit piece and plain one-unit pieces.
struct DrawTables {
    FurnitureRecord one = drawing_record(4), two = drawing_record(3), table = drawing_record(5, 30.0f);
    const FurnitureRecord* records[kFurnitureNumbers] = {};
    uint8_t top_kinds[kFurnitureNumbers] = {};
    DrawTables() {
        for (int n : {int{kLamp}, int{kSmall}, int{kPlain}, 1020, 1030, 1052}) records[n] = &one;
        records[kStorage] = &two;
        records[kTable] = &table;
        top_kinds[kTable] = 1;
        top_kinds[kSmall] = 2;
    }
};

struct DrawRoom {
    FakeNeighbours fakes;
    FurnishedRoom room{fakes};
    DrawTables tables;
    DrawRoom() {
        furniture_install_records(tables.records, tables.top_kinds);
        drawn().clear();
    }
    void draw() {
        TwoEndArena* a = graph_list(graph_context(), kListOpaque);
        TwoEndArena* b = graph_list(graph_context(), kListTranslucent);
        a->head = a->base;
        b->head = b->base;
        drawn().clear();
        furniture_manager_profile.draw(&room.manager()->actor, room.play());
    }
    std::vector<uint32_t> mode_words() {
        const TwoEndArena* a = graph_list(graph_context(), kListOpaque);
        std::vector<uint32_t> words;
        for (auto* c = reinterpret_cast<const GfxCommand*>(a->base); c < reinterpret_cast<const GfxCommand*>(a->head);
             c++)
            if ((c->w0 >> 24) == 0xCE || (c->w0 >> 24) == 0xD5) words.push_back(c->w0);
        return words;
    }
};

TEST(FurnitureDraw, RowsFromTheBackInIndexOrderAndFurniture1052Last) {
    DrawRoom r;
    r.room.put(0, 4, 3, code(kLamp));   // slot 0, row 3
    r.room.put(0, 2, 10, code(1020));   // slot 1, row 10
    r.room.put(0, 7, 10, code(1030));   // slot 2, row 10
    r.room.put(0, 5, 12, code(1052));   // slot 3, row 12
    r.room.put(0, 9, 14, code(kPlain)); // slot 4, row 14
    r.room.construct();
    r.draw();
    std::vector<uint16_t> order;
    for (const Drawn& d : drawn()) order.push_back(d.number);
    EXPECT_EQ(order, (std::vector<uint16_t>{kPlain, 1020, 1030, kLamp, 1052}));
    const std::vector<uint32_t> expect = {
        0xCE00007F,                         // the first walk
        0xCE00007F,                         // row 14
        0xCE000060,                         // 1020
        0xCE00007F, 0xD5020001, 0xD5020000, // 1030 between the second mode's words
        0xCE00007F, 0xCE000090,             // row 3, end
        0xCE00007F, 0xCE00007F, 0xCE000090, // 1052 alone
    };
    EXPECT_EQ(r.mode_words(), expect);
}

TEST(FurnitureDraw, ASettlingTwoUnitPieceScalesAboutAPointTwentyAlong) {
    DrawRoom r;
    r.room.put(0, 5, 6, code(kStorage));
    r.room.put(0, 8, 6, code(kLamp));
    r.room.construct();
    for (int n = 0; n < 2; n++) {
        FurnitureSlot* s = &furniture_slots[n];
        s->state = 13;
        s->scale_xyz[0] = s->scale_xyz[1] = s->scale_xyz[2] = 0.5f;
    }
    r.draw();
    ASSERT_EQ(drawn().size(), 2u);
    // The two-unit piece: 20 - 20 x 0.5 = 10 further along x; the one-unit lamp stays put.
    EXPECT_NEAR(drawn()[0].origin.x, 220.0f + 10.0f, 1e-3f);
    EXPECT_NEAR(drawn()[1].origin.x, 340.0f, 1e-3f);
}

TEST(FurnitureDraw, ACarriedPieceIsDrawnAtTheTablesTurnAndOnItsOwnAfterwards) {
    DrawRoom r;
    r.room.put(0, 5, 5, code(kTable));
    r.room.put(1, 5, 5, code(kSmall));
    r.room.construct();
    FurnitureManager* m = r.room.manager();
    FurnitureSlot* table = r.room.slot_at(5, 5, 0);
    FurnitureSlot* small = r.room.slot_at(5, 5, 1);
    r.room.player()->actor.world.pos = {245.0f, 0.0f, 295.0f};
    r.room.player()->actor.shape_angle.y = static_cast<int16_t>(0x8000);
    m->interaction = 6;
    m->stick_released = 1;
    r.room.play()->state.pads[0].now.buttons = 0x8000;
    r.room.play()->stick.x = 1.0f;
    r.room.play()->stick.strength = 1.0f;
    r.room.move(10);
    ASSERT_EQ(table->state, 9);
    r.draw();
    const float t = (table->angle - m->carry_angle) * (3.14159265f / 32768.0f);
    const Drawn& d = drawn()[1];
    ASSERT_EQ(d.number, kSmall);
    EXPECT_NEAR(d.origin.x, 240.0f - 20.0f * std::cos(t) - 20.0f * std::sin(t), 0.05f);
    EXPECT_NEAR(d.origin.z, 240.0f - 20.0f * std::cos(t) + 20.0f * std::sin(t), 0.05f);
    EXPECT_NEAR(d.x_axis.x, std::cos(t), 1e-3f);
    EXPECT_NEAR(d.x_axis.z, -std::sin(t), 1e-3f);
    r.room.move(40);
    ASSERT_EQ(table->state, 0);
    r.draw();
    const Drawn& after = drawn()[1];
    EXPECT_NEAR(after.origin.x, small->position.x, 1e-3f);
    EXPECT_NEAR(after.origin.z, small->position.z, 1e-3f);
    EXPECT_NEAR(after.x_axis.z, -1.0f, 1e-3f); // its own quarter turn
}

// Every piece has a model list of its own whose first command names it; the walker follows the
// frame's lists into them.
struct MarkedModels {
    static constexpr uint32_t kMarker = 0xF00D0000u;
    static constexpr uint32_t kXluMarker = 0xF00E0000u;
    std::vector<uint16_t> numbers;
    std::vector<std::array<GfxCommand, 2>> opaque, xlu;
    std::vector<FurnitureRecord> records;
    const FurnitureRecord* table[kFurnitureNumbers] = {};
    explicit MarkedModels(std::vector<uint16_t> list) : numbers(std::move(list)) {
        opaque.resize(numbers.size());
        xlu.resize(numbers.size());
        records.resize(numbers.size());
        for (size_t i = 0; i < numbers.size(); i++) {
            opaque[i] = {GfxCommand{kGfxPrimColour, kMarker | numbers[i], 0}, GfxCommand{kGfxEndList, 0, 0}};
            xlu[i] = {GfxCommand{kGfxPrimColour, kXluMarker | numbers[i], 0}, GfxCommand{kGfxEndList, 0, 0}};
            records[i] = drawing_record(4);
            records[i].procs = &kNoProcs;
            records[i].dl_opaque_a = opaque[i].data();
            table[numbers[i]] = &records[i];
        }
    }
    void with_translucent(uint16_t number) {
        for (size_t i = 0; i < numbers.size(); i++)
            if (numbers[i] == number) records[i].dl_xlu_a = xlu[i].data();
    }
    static constexpr FurnitureProcs kNoProcs = {nullptr, nullptr, nullptr, nullptr, nullptr};
};

// The mode words and the pieces' markers as the walker meets them in one of the frame's lists;
// for each marker also the translation of the matrix loaded just before its call.
struct WalkedDraw {
    std::vector<uint32_t> events;
    std::vector<Vec3f> places;
};
WalkedDraw walk_list(GraphList which, uint32_t marker) {
    TwoEndArena* list = graph_list(graph_context(), which);
    gfx_list_append(list, kGfxEndList, 0, nullptr);
    const std::vector<GfxCommand> walked = walk_gfx(reinterpret_cast<const GfxCommand*>(list->base));
    WalkedDraw out;
    for (size_t i = 0; i < walked.size(); i++) {
        const GfxCommand& c = walked[i];
        if (opcode(c) == 0xCE || opcode(c) == 0xD5) out.events.push_back(c.w0);
        if (c.w0 != kGfxPrimColour || (c.w1 & 0xFFFF0000u) != marker) continue;
        out.events.push_back(c.w1);
        Vec3f place{-1.0f, -1.0f, -1.0f};
        if (i >= 2 && walked[i - 1].w0 == kGfxCallList && walked[i - 2].w0 == kGfxLoadModelMatrix) {
            Matrix4f m;
            mtx_fixed_to_float(reinterpret_cast<const Q64Mtx*>(walked[i - 2].ptr), &m);
            place = {m.m[3][0], m.m[3][1], m.m[3][2]};
        }
        out.places.push_back(place);
    }
    return out;
}

TEST(FurnitureDraw, TheWalkerMeetsEveryPieceRowByRowAtItsPlace) {
    MarkedModels models({400, 1052, 1020, 1030, 65, 915}); // outlives the room
    DrawRoom r;
    models.with_translucent(65);
    furniture_install_records(models.table, nullptr);
    // Slots are made in unit order, so the front rows hold the low indices.
    r.room.put(0, 4, 3, code(400));   // slot 0, row 3
    r.room.put(0, 2, 7, code(1052));  // slot 1, row 7
    r.room.put(0, 6, 7, code(1020));  // slot 2, row 7, mode value 96
    r.room.put(0, 9, 7, code(1030));  // slot 3, row 7, between the second mode's words
    r.room.put(0, 5, 14, code(65));   // slot 4, row 14, mode value 11, also a translucent list
    r.room.put(0, 11, 14, code(915)); // slot 5, row 14, mode value 250
    r.room.construct();
    graph_setup_lists(graph_context());
    furniture_manager_profile.draw(&r.room.manager()->actor, r.room.play());

    constexpr uint32_t M = MarkedModels::kMarker, X = MarkedModels::kXluMarker;
    const WalkedDraw opaque = walk_list(kListOpaque, M);
    const std::vector<uint32_t> expect_opaque = {
        0xCE00007F,                                                           // the walk without 1052
        0xCE00000B, M | 65,     0xCE0000FA, M | 915,                          // row 14
        0xCE000060, M | 1020,   0xCE00007F, 0xD5020001, M | 1030, 0xD5020000, // row 7
        0xCE00007F, M | 400,                                                  // row 3
        0xCE000090,                                                           // its end
        0xCE00007F, 0xCE00007F, M | 1052,   0xCE000090,                       // the walk of 1052 alone
    };
    EXPECT_EQ(opaque.events, expect_opaque);
    // Each model call follows its own matrix: the centre of the piece's unit.
    const std::vector<std::pair<int, int>> units = {{5, 14}, {11, 14}, {6, 7}, {9, 7}, {4, 3}, {2, 7}};
    ASSERT_EQ(opaque.places.size(), units.size());
    for (size_t i = 0; i < units.size(); i++) {
        EXPECT_NEAR(opaque.places[i].x, units[i].first * 40.0f + 20.0f, 1e-2f) << i;
        EXPECT_NEAR(opaque.places[i].z, units[i].second * 40.0f + 20.0f, 1e-2f) << i;
    }

    // The translucent list carries the same mode words; only furniture 65 has a model in it.
    const WalkedDraw xlu = walk_list(kListTranslucent, X);
    const std::vector<uint32_t> expect_xlu = {
        0xCE00007F, 0xCE00000B, X | 65,     0xCE0000FA, 0xCE000060, 0xCE00007F, 0xD5020001,
        0xD5020000, 0xCE00007F, 0xCE000090, 0xCE00007F, 0xCE00007F, 0xCE000090,
    };
    EXPECT_EQ(xlu.events, expect_xlu);
    ASSERT_EQ(xlu.places.size(), 1u);
    EXPECT_NEAR(xlu.places[0].x, 220.0f, 1e-2f);
    EXPECT_NEAR(xlu.places[0].z, 580.0f, 1e-2f);
}

TEST(FurnitureDraw, HeldItemModelsByVariant) {
    GfxCommand lists[12] = {};
    for (int i = 0; i < 6; i++) {
        furniture_flight_models.lists[i][0] = &lists[i];
        furniture_flight_models.lists[i][1] = &lists[6 + i];
    }
    EXPECT_EQ(furniture_variant_dl_a(9), &lists[5]);
    EXPECT_EQ(furniture_variant_dl_b(9), &lists[11]);
    EXPECT_EQ(furniture_variant_dl_a(-1), &lists[0]);
    EXPECT_EQ(furniture_variant_dl_b(2), &lists[8]);
    DrawRoom r;
    r.room.construct();
    FurnitureManager* m = r.room.manager();
    m->model_request = 1;
    m->model_position = {100.0f, 0.0f, 100.0f};
    m->model_scale = 0.01f;
    m->target_variant = 3;
    r.draw();
    EXPECT_EQ(m->model_request, 0u);
    const TwoEndArena* a = graph_list(graph_context(), kListOpaque);
    std::vector<const GfxCommand*> called;
    for (auto* c = reinterpret_cast<const GfxCommand*>(a->base); c < reinterpret_cast<const GfxCommand*>(a->head); c++)
        if (c->w0 == kGfxCallList) called.push_back(reinterpret_cast<const GfxCommand*>(c->ptr));
    ASSERT_GE(called.size(), 2u);
    EXPECT_EQ(called[called.size() - 2], &lists[3]);
    EXPECT_EQ(called.back(), &lists[9]);
    furniture_flight_models = {};
}

TEST(FurnitureDraw, AFurnitureWithoutARecordOfItsOwnShowsThePlaceholderModel) {
    // The default record's second opaque list is the game data's placeholder model; a number with
    // a record of its own (the lamp, no lists) does not take it.
    GameDataFile data(data_list("placeholder", 0x258) + "table furniture_placeholder_model\n  @placeholder\nend\n");
    ASSERT_TRUE(data.applied()) << data.error();
    DrawRoom r;
    r.room.put(0, 4, 3, code(700)); // no record here
    r.room.put(0, 6, 3, code(kLamp));
    r.room.construct();
    graph_setup_lists(graph_context());
    furniture_manager_profile.draw(&r.room.manager()->actor, r.room.play());
    TwoEndArena* opaque = graph_list(graph_context(), kListOpaque);
    gfx_list_append(opaque, kGfxEndList, 0, nullptr);
    EXPECT_EQ(called_markers(walk_gfx(reinterpret_cast<const GfxCommand*>(opaque->base))),
              std::vector<uint32_t>{0x258});
    ASSERT_NE(furniture_default_record()->dl_opaque_b, nullptr);
    EXPECT_EQ(furniture_default_record()->dl_opaque_a, nullptr);
}

} // namespace
