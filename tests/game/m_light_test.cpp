// Point lights: the node pool, the lights that reach a position and their fall-off, the
// record's commands.
#include "assets/data_file.h"
#include "support/game/game_data_file.h"
#include "support/game/game_harness.h"

#include "game/m_light.h"
#include "game/play.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace orv::game_test;

// light_list_add is given no context, so the nodes come from a pool shared by all tests. The reset
// of the game core and light_context_init in SetUp give each test its starting state before it
// adds lights.
class LightTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_game_core();
        light_context_init(&context_);
    }
    LightContext context_{};
};

TEST_F(LightTest, ContextStartsWithDefaults) {
    EXPECT_EQ(context_.ambient[0], 80);
    EXPECT_EQ(context_.fog_near, 996);
    EXPECT_EQ(context_.fog_far, 1600);
    EXPECT_EQ(context_.list, nullptr);
}

// Red 200 at (0, 0, 0) with radius 100; the position at a distance along +x.
TEST_F(LightTest, PointFallsOffWithSquaredDistance) {
    // The factor is 1 - (distance / radius)²: at 50 it is 0.75, so red is 150, and at 90 it is
    // 0.19, so red is 38. At exactly the radius the light no longer counts. The direction points
    // from the position back to the light, hence a negative x, and is 0 when both coincide.
    const struct {
        float distance;
        int count;
        int red;
        int8_t dir_x;
    } cases[] = {{100.0f, 0, 0, 0}, {150.0f, 0, 0, 0}, {50.0f, 1, 150, -120}, {0.0f, 1, 200, 0}, {90.0f, 1, 38, -120}};
    for (const auto& c : cases) {
        PointLight light{};
        light_init_point(&light, 0, 0, 0, 200, 100, 0, 100);
        LightNode* list = nullptr;
        light_list_add(nullptr, &list, &light);
        LightsRecord record{};
        const Vec3f pos{c.distance, 0.0f, 0.0f};
        light_collect(&record, list, &pos);
        ASSERT_EQ(record.count, c.count) << c.distance;
        if (c.count) {
            // A collected light carries its colour twice, at bytes 0 and 4, and both copies must
            // hold the reduced value.
            EXPECT_EQ(record.lights[0].bytes[0], c.red);
            EXPECT_EQ(record.lights[0].bytes[4], c.red);
            EXPECT_EQ(static_cast<int8_t>(record.lights[0].bytes[8]), c.dir_x);
        }
        // The list is local to this pass, so its node is not removed through light_list_remove;
        // the context is set up again before the next case.
        light_context_init(&context_);
    }
}

TEST_F(LightTest, OnlySevenLightsInListOrder) {
    PointLight lights[8];
    for (int i = 0; i < 8; i++) {
        // Red is the light's number, 1 to 8, so the record shows which lights were taken and in
        // what order.
        light_init_directional(&lights[i], 0, 127, 0, static_cast<uint8_t>(i + 1), 0, 0);
        ASSERT_NE(light_list_add(nullptr, &context_.list, &lights[i]), nullptr);
    }
    LightsRecord record{};
    light_collect(&record, context_.list, nullptr);
    ASSERT_EQ(record.count, 7);
    // The most recently added come first: 8, 7, ..., 2.
    for (int i = 0; i < 7; i++) EXPECT_EQ(record.lights[i].bytes[0], 8 - i);
}

TEST_F(LightTest, PoolReusesRemovedNodesAndRefusesThe33rd) {
    PointLight light{};
    std::vector<LightNode*> nodes;
    for (int i = 0; i < kLightNodeCount; i++) nodes.push_back(light_list_add(nullptr, &context_.list, &light));
    EXPECT_EQ(light_list_add(nullptr, &context_.list, &light), nullptr);
    light_list_remove(&context_.list, nodes[5]);
    light_list_remove(&context_.list, nullptr);
    // The pool was full, so the node just removed is the only one that can be handed out.
    EXPECT_EQ(light_list_add(nullptr, &context_.list, &light), nodes[5]);
    // Walking the list shows that removing a node from the middle kept its neighbours linked, and
    // that the refused add did not enter the list.
    int linked = 0;
    for (LightNode* n = context_.list; n != nullptr; n = n->next) linked++;
    EXPECT_EQ(linked, kLightNodeCount);
}

TEST_F(LightTest, PointWithoutPositionGetsAttenuation) {
    const struct {
        int16_t radius;
        int attenuation;
    } cases[] = {{1000, 20}, {100, 255}, {300, 50}};
    // Without a position no light can be out of range, so each one is collected, and its reach is
    // passed on as a byte that grows as the radius shrinks: 20 for 1000, 50 for 300, and 255, the
    // largest a byte can hold, for 100.
    for (const auto& c : cases) {
        PointLight light{};
        light_init_point(&light, 10, -20, 30, 1, 2, 3, c.radius);
        LightNode* list = nullptr;
        light_context_init(&context_);
        light_list_add(nullptr, &list, &light);
        LightsRecord record{};
        light_collect(&record, list, nullptr);
        ASSERT_EQ(record.count, 1);
        EXPECT_EQ(record.lights[0].bytes[3], 8);
        EXPECT_EQ(record.lights[0].bytes[7], 255);
        EXPECT_EQ(record.lights[0].bytes[14], c.attenuation) << c.radius;
    }
}

TEST_F(LightTest, EmitWritesCountLightsAndAmbient) {
    PlayShell shell;
    LightsRecord record{};
    record.count = 2;
    light_emit(&record, graph_context());
    for (GraphList l : {kListOpaque, kListTranslucent}) {
        auto* end = reinterpret_cast<GfxCommand*>(graph_list(graph_context(), l)->head);
        // Two lights make four commands at the end of each list: the count, one per light, and the
        // ambient colour.
        const GfxCommand* c = end - 4;
        EXPECT_EQ(c[0].w0, 0xDB020000u);
        // 48 is 2 lights at 24 bytes each. The byte that selects the slot climbs by 3 per light,
        // 0x06, 0x09, 0x0C, so the ambient colour takes the slot right after the last light.
        EXPECT_EQ(c[0].w1, 48u);
        EXPECT_EQ(c[1].w0, 0xDC08060Au);
        EXPECT_EQ(c[2].w0, 0xDC08090Au);
        EXPECT_EQ(c[3].w0, 0xDC080C0Au);
        // The command points into the record itself, so the record has to stay in place until the
        // list has been run.
        EXPECT_EQ(c[3].ptr, reinterpret_cast<uintptr_t>(record.ambient));
    }
}

TEST_F(LightTest, TheDataFileGivesTheHaloLists) {
    PlayShell shell;
    PlayState* play = shell.play();
    PointLight glow{};
    light_init_point(&glow, 10, 20, 30, 200, 100, 50, 100);
    glow.kind = kLightGlow;
    // The halo flag is set by hand, as nothing in this test runs a step that would set it before
    // light_draw_halos reads it.
    glow.point.halo = 1;
    LightNode* node = light_list_add(play, &play->lights.list, &glow);
    ASSERT_NE(node, nullptr);
    // Returns what one light_draw_halos call appended to the translucent list, by noting the head
    // before and walking up to the head after. A called list is represented by the second word of
    // its first command, a colour command by its colour.
    auto drawn = [&] {
        std::vector<uint32_t> out;
        TwoEndArena* list = graph_list(play->state.graph, kListTranslucent);
        auto* start = reinterpret_cast<GfxCommand*>(list->head);
        light_draw_halos(play);
        for (auto* c = start; c < reinterpret_cast<GfxCommand*>(list->head); c++) {
            if (c->w0 == kGfxCallList) out.push_back(reinterpret_cast<const GfxCommand*>(c->ptr)->w1);
            if (c->w0 == 0xFA000000u) out.push_back(c->w1);
        }
        return out;
    };
    {
        // One record holds two short lists of two commands: a first command with a recognisable
        // second word, then the end of the list. The tables point at entries 0 and 2, the starts
        // of the two lists.
        GameDataFile game_data("orvelan-game-data 1\n"
                               "record halo_lists GfxCommand 4\n"
                               "  0xE0000000 0x4A1 -  0xDF000000 0 -\n"
                               "  0xE0000000 0x4A2 -  0xDF000000 0 -\n"
                               "end\n"
                               "table light_halo_setup_list\n  @halo_lists[0]\nend\n"
                               "table light_halo_list\n  @halo_lists[2]\nend\n");
        ASSERT_TRUE(game_data.applied());
        // The set-up once, then per glowing light its colour at alpha 50 and the sprite.
        EXPECT_EQ(drawn(), (std::vector<uint32_t>{0x4A1, 0xC8643232u, 0x4A2}));
    }
    // game_data has gone out of scope here and its tables with it; with no lists to call, nothing
    // may be drawn, although the glowing light is still in the list.
    EXPECT_TRUE(drawn().empty());
    light_list_remove(&play->lights.list, node);
}

} // namespace
