// The event rope: its three raised units, the marked vertices that slide by the event-14 value
// (the low 16 bits kept), unshifted without the slot, and its draw with the shadow.
#include "support/game/effect_harness.h"
#include "support/game/game_data_file.h"

#include "actor/prop/ac_event_rope.h"
#include "game/common_block.h"
#include "game/m_collision_bg.h"
#include "game/m_event.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

using namespace orv::game_test;

// The rope's model is a global that points at this fixture's vertices and lists, so SetUp fills it
// and TearDown empties it before they go away.
class EventRopeTest : public ::testing::Test {
protected:
    PlayShell shell;
    CollisionField field{2, 2};
    GfxVertex vertices[kEventRopeVertices]{};
    GfxCommand list[1] = {{kGfxEndList, 0, 0}}, shadow[1] = {{kGfxEndList, 0, 0}};

    void SetUp() override {
        // Drops an event slot opened by an earlier test, which would otherwise give the rope a
        // shift before this test has set a value.
        common_block_clear();
        // An x of ten times the index makes vertices easy to tell apart: index 16 sits at 160 and
        // is at 210 after a shift of 50.
        for (int i = 0; i < kEventRopeVertices; i++) vertices[i].x = static_cast<int16_t>(i * 10);
        // Close enough to the int16_t maximum of 32767 that a shift of 50 runs over it.
        vertices[20].x = 32760;
        event_rope_model = {vertices, list, shadow};
    }
    void TearDown() override { event_rope_model = {}; }
    // Uses the open slot if there is one, so a test can change the value again. The slot is raw
    // bytes, and the float is copied to its start.
    static void set_value(float v) {
        uint8_t* slot = event_slot_data(14, 9);
        if (slot == nullptr) slot = event_slot_open(14, 9);
        ASSERT_NE(slot, nullptr);
        std::memcpy(slot, &v, sizeof v);
    }
    static float ground(float x, float z) {
        const Vec3f at{x, 100.0f, z};
        return m_collision_bg_ground_height(nullptr, &at, 0.0f);
    }
};

TEST_F(EventRopeTest, MarkedVertices) {
    int moving = 0;
    for (int i = 0; i < kEventRopeVertices; i++) moving += event_rope_vertex_moves(i) ? 1 : 0;
    EXPECT_EQ(moving, 22);
    // The samples sit at the edges of the marked runs, with their unmarked neighbours below. Runs
    // of 16 to 27, 29 to 30, 51 to 52 and 54 to 59 give 12 + 2 + 2 + 6 = 22.
    for (int i : {16, 27, 29, 30, 51, 52, 54, 59}) EXPECT_TRUE(event_rope_vertex_moves(i)) << i;
    for (int i : {0, 15, 28, 31, 50, 53}) EXPECT_FALSE(event_rope_vertex_moves(i)) << i;
}

TEST_F(EventRopeTest, SlidesByTheValueTimes100KeepingTheLow16Bits) {
    EXPECT_EQ(event_rope_shift(), 0) << "no slot: unshifted";
    set_value(0.5f);
    EXPECT_EQ(event_rope_shift(), 50);
    GfxVertex out[kEventRopeVertices];
    event_rope_shifted(out, vertices, 50);
    EXPECT_EQ(out[16].x, 210);
    EXPECT_EQ(out[15].x, 150);
    // 32760 + 50 = 32810 does not fit in 16 bits and wraps to -32726.
    EXPECT_EQ(out[20].x, static_cast<int16_t>(32760 + 50 - 65536));
    set_value(-0.25f);
    EXPECT_EQ(event_rope_shift(), -25);
}

TEST_F(EventRopeTest, RaisesItsThreeUnitsWhileItStands) {
    // Measured before the rope exists, as the height to compare with while it stands and after it
    // is gone.
    const float flat = ground(100.0f, 100.0f);
    {
        // Placed at 105, off the middle of its unit, and still the units around 60, 100 and 140
        // rise. The raised row runs along x: the next unit in x, at 180, and the one beside it in
        // z, at 140, stay flat.
        LoneActor rope(shell.play(), event_rope_profile, {105.0f, 0.0f, 100.0f});
        for (float x : {60.0f, 100.0f, 140.0f}) EXPECT_GT(ground(x, 100.0f), flat) << x;
        EXPECT_FLOAT_EQ(ground(180.0f, 100.0f), flat);
        EXPECT_FLOAT_EQ(ground(100.0f, 140.0f), flat);
    }
    // The rope ended with the block above, and its units are back at the flat height.
    for (float x : {60.0f, 100.0f, 140.0f}) EXPECT_FLOAT_EQ(ground(x, 100.0f), flat) << x;
}

TEST_F(EventRopeTest, DrawsTheShiftedCopyAndItsShadow) {
    set_value(0.5f);
    LoneActor rope(shell.play(), event_rope_profile, {100.0f, 0.0f, 100.0f});
    shell.new_frame();
    rope.draw();
    // The draw hands its vertices to the list through segment 8, so the pointer set there shows
    // which vertices are used.
    const void* drawn = segment_pointer(
        [] {
            const TwoEndArena* a = graph_list(graph_context(), kListOpaque);
            return std::vector<GfxCommand>(reinterpret_cast<const GfxCommand*>(a->base),
                                           reinterpret_cast<const GfxCommand*>(a->head));
        }(),
        8);
    ASSERT_NE(drawn, nullptr);
    // If the shift were written into the model's own vertices, each further draw would add another
    // 50 to them.
    ASSERT_NE(drawn, vertices) << "a shifted copy";
    const auto* copy = static_cast<const GfxVertex*>(drawn);
    // Index 17 is marked, 170 + 50 = 220, while index 0 is not and stays at 0.
    EXPECT_EQ(copy[17].x, 220);
    EXPECT_EQ(copy[0].x, 0);
    const TwoEndArena* s = graph_list(graph_context(), kListShadow);
    const std::vector<GfxCommand> shadows(reinterpret_cast<const GfxCommand*>(s->base),
                                          reinterpret_cast<const GfxCommand*>(s->head));
    EXPECT_EQ(calls_of(shadows, shadow), 1);
}

} // namespace

namespace {
using namespace orv::game_test;

TEST_F(EventRopeTest, TheDataFilesRopeIsTheOneDrawn) {
    // The file's 60 vertices at x = 3i, its list and its shadow.
    std::string body = "record rope_vertices GfxVertex 60\n";
    // Ten numbers a row, x first. The step of 3 differs from the fixture's 10, so 51 at index 17
    // can come only from the file.
    for (int i = 0; i < kEventRopeVertices; i++) body += "  " + std::to_string(3 * i) + " 0 0 0 0 0 0 0 0 0\n";
    body += "end\n" + data_list("rope_list", 0x300) + data_list("rope_shadow", 0x301);
    body += "table event_rope_model\n  @rope_vertices @rope_list @rope_shadow\nend\n";
    // Takes the place of the model set in SetUp, and has to outlive the draw that reads it.
    GameDataFile data(body);
    ASSERT_TRUE(data.applied()) << data.error();
    set_value(0.5f);
    LoneActor rope(shell.play(), event_rope_profile, {100.0f, 0.0f, 100.0f});
    shell.new_frame();
    rope.draw();
    const TwoEndArena* a = graph_list(graph_context(), kListOpaque);
    const std::vector<GfxCommand> opaque(reinterpret_cast<const GfxCommand*>(a->base),
                                         reinterpret_cast<const GfxCommand*>(a->head));
    const auto* copy = static_cast<const GfxVertex*>(segment_pointer(opaque, 8));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy[17].x, 51 + 50) << "a marked vertex, shifted";
    EXPECT_EQ(copy[15].x, 45);
    // The file's list is the single marked one among the opaque commands, and its shadow turns up
    // in the shadow list instead.
    EXPECT_EQ(called_markers(opaque), std::vector<uint32_t>{0x300});
    const TwoEndArena* s = graph_list(graph_context(), kListShadow);
    EXPECT_EQ(called_markers(std::vector<GfxCommand>(reinterpret_cast<const GfxCommand*>(s->base),
                                                     reinterpret_cast<const GfxCommand*>(s->head))),
              std::vector<uint32_t>{0x301});
}

} // namespace
